// The message pump of long computations: waiting events are dispatched, and a quit request stops the computation
// while staying posted for the main loop.

#include "app/base/PumpPendingMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include "support/GuiApplication.h"
#include "support/app/AppFixture.h"

namespace {

// Counts the events of one custom type it receives.
class EventCounter : public QObject
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 24);
    bool event(QEvent* event) override
    {
        if (event->type() != kType)
            return QObject::event(event);
        ++count;
        return true;
    }
    int count = 0;
};

class PumpPendingMessagesTest : public AppFixture
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("app_document_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
    }
};

TEST_F(PumpPendingMessagesTest, DispatchesEveryWaitingEventAndGoesOn)
{
    EventCounter counter;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::postEvent(&counter, new QEvent(EventCounter::kType));
    EXPECT_EQ(counter.count, 0);
    EXPECT_TRUE(PumpPendingMessages());
    EXPECT_EQ(counter.count, 3);
    // An empty queue: nothing to do, go on.
    EXPECT_TRUE(PumpPendingMessages());
}

TEST_F(PumpPendingMessagesTest, AQuitArrivingDuringThePumpStopsTheComputationAndStaysPosted)
{
    // The quit arrives as one of the waiting events (the main frame closing).
    struct Quitter : QObject
    {
        bool event(QEvent* event) override
        {
            if (event->type() != EventCounter::kType)
                return QObject::event(event);
            App::Get().PostQuitMessage(0);
            return true;
        }
    } quitter;
    QCoreApplication::postEvent(&quitter, new QEvent(EventCounter::kType));
    EXPECT_FALSE(PumpPendingMessages());
    EXPECT_TRUE(app.IsQuitPosted());
    // And so on for every later call, until the main loop has ended the program.
    EXPECT_FALSE(PumpPendingMessages());
    EXPECT_TRUE(app.IsQuitPosted());
}

} // namespace
