// The walkthrough window: input handed to the input target (wheel steps,
// activity, keys, points mapped to the back buffer), the hidden cursor, a
// close that ends the walkthrough and keeps the window, the system keys that
// leave full screen.

#include "engine/window/LiveviewWin.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWindow>

#include "engine/window/InputTarget.h"
#include "engine/window/LiveviewHost.h"
#include "platform/input/QtWheelSteps.h"
#include "support/FatalError.h"
#include "support/GuiApplication.h"
#include "tests/engine/DeviceFixture.h"
#include "tests/engine/window/FullscreenTurn.h"

namespace {

using Journal = std::vector<std::string>;

// Records what reaches the application.
class RecordingTarget : public InputTarget
{
public:
    bool IsActive() const override { return active; }
    bool OnLButtonDown(const ScreenPoint& p) override { return Note("LDown", p); }
    bool OnLButtonUp(const ScreenPoint& p) override { return Note("LUp", p); }
    bool OnMButtonDown(const ScreenPoint& p) override { return Note("MDown", p); }
    bool OnMButtonUp(const ScreenPoint& p) override { return Note("MUp", p); }
    bool OnRButtonDown(const ScreenPoint& p) override { return Note("RDown", p); }
    bool OnRButtonUp(const ScreenPoint& p) override { return Note("RUp", p); }
    bool OnMouseMove(const ScreenPoint& p) override { return Note("Move", p); }
    bool OnMouseWheel(int lines) override
    {
        journal.push_back("Wheel " + std::to_string(lines));
        return true;
    }
    bool OnKeyDown(int key) override
    {
        journal.push_back("KeyDown " + std::to_string(key));
        return true;
    }
    bool OnKeyUp(int key) override
    {
        journal.push_back("KeyUp " + std::to_string(key));
        return true;
    }

    bool active = true;
    // Calls in the order they came, one entry each. Tests clear it between steps so that a
    // comparison covers only the latest input.
    Journal journal;

private:
    bool Note(const char* what, const ScreenPoint& p)
    {
        journal.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        return true;
    }
};

void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Counts what the window asks of the walkthrough.
class CountingLiveviewHost : public LiveviewHost
{
public:
    // Only counts and leaves the walkthrough flag alone, so a second close during the walkthrough
    // is counted again.
    void StopWalkthrough() override { ++stops; }
    void MinimizeMainFrame() override { ++minimised; }
    int stops = 0;
    int minimised = 0;
};

class LiveviewWinTest : public DeviceFixture
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    // The application is stopped with the suite because the last test in the file needs to run
    // without one.
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Comes before the window is made, since creating a LiveviewWin without a GUI application
        // is a fatal error.
        BRELLOW_REQUIRE_GUI();
        turn = std::make_unique<FullscreenTurn>();
        targetInstall.Install(&target);
        // The query is shared by the whole program, so the old one is kept for TearDown. With an
        // empty query the count comes from the style hints, fixed at 3 on the next line whatever
        // the desktop is set to.
        previousLines = QtWheelSteps::SetScrollLinesQuery({});
        QGuiApplication::styleHints()->setWheelScrollLines(3);
        liveview = std::make_unique<LiveviewWin>();
        window = liveview->GetWindow();
    }

    void TearDown() override
    {
        // The window goes first, so that input during its destruction still finds the target
        // installed; the turn is kept until the window is gone.
        liveview.reset();
        QtWheelSteps::SetScrollLinesQuery(std::move(previousLines));
        targetInstall.Restore();
        turn.reset();
        DeviceFixture::TearDown();
    }

    // sendEvent delivers before it returns, so the journal can be read straight after a call. The
    // type lets a test send a double click through the same path.
    void Press(Qt::MouseButton button, QPointF at, QEvent::Type type = QEvent::MouseButtonPress)
    {
        QMouseEvent event(type, at, window->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    void Release(Qt::MouseButton button, QPointF at)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), button, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    void Move(QPointF at)
    {
        QMouseEvent event(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    void Wheel(int delta)
    {
        // The angle is in eighths of a degree, where 120 is one notch of a usual wheel; the pixel
        // delta stays empty, as with a plain mouse.
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(window, &event);
    }

    std::unique_ptr<FullscreenTurn> turn;
    RecordingTarget target;
    // Declared after target, so it is destroyed before the object it was given.
    ScopedInstall<InputTarget> targetInstall;
    QtWheelSteps::ScrollLinesQuery previousLines;
    std::unique_ptr<LiveviewWin> liveview;
    QWindow* window = nullptr;
};

TEST_F(LiveviewWinTest, IsAHiddenBorderlessWindowOfItsOwn)
{
    EXPECT_EQ(liveview->GetWindowHandle(), static_cast<GfxWindow>(window));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(0, 0, 100, 100));
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
}

TEST_F(LiveviewWinTest, TheCursorIsHidden)
{
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
    liveview->ShowFullscreen(640, 480);
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
    liveview->Hide();
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
}

TEST_F(LiveviewWinTest, WheelNotchesGiveTheDesktopsLines)
{
    Wheel(120);
    EXPECT_EQ(target.journal, (Journal{"Wheel 3"}));
    target.journal.clear();
    Wheel(30);
    EXPECT_TRUE(target.journal.empty()) << "a delta of 30 alone gives nothing";
    // By lines alone, 30 would be 0.75 of a line and 60 would be 1.5, enough for one. The journal
    // shows a single 3 after all four, so the window must save up a whole notch of 120 before it
    // reports.
    Wheel(30);
    Wheel(30);
    Wheel(30);
    EXPECT_EQ(target.journal, (Journal{"Wheel 3"})) << "four of them give 3";
    target.journal.clear();
    // The sum was used up by the full notch, so a turn the other way starts from nothing and gives
    // -3.
    Wheel(-120);
    EXPECT_EQ(target.journal, (Journal{"Wheel -3"}));
}

TEST_F(LiveviewWinTest, PageScrollingGivesTen)
{
    QtWheelSteps::SetScrollLinesQuery([] { return QtWheelSteps::kPageScroll; });
    Wheel(120);
    // In page mode a quarter notch counts as much as a full one: nothing is saved up, and the 3
    // lines from the style hints play no part.
    Wheel(30);
    EXPECT_EQ(target.journal, (Journal{"Wheel 10", "Wheel 10"}));
}

TEST_F(LiveviewWinTest, MovesWhileInactiveReachNobodyButPressesDo)
{
    target.active = false;
    // The window has not been shown full screen yet, so points arrive unscaled. Only the move is
    // missing from the journal: a press and its release must get through to an inactive
    // application.
    Move(QPointF(10, 20));
    Press(Qt::LeftButton, QPointF(10, 20));
    Release(Qt::LeftButton, QPointF(11, 21));
    EXPECT_EQ(target.journal, (Journal{"LDown 10,20", "LUp 11,21"}));
    target.journal.clear();
    target.active = true;
    Move(QPointF(12, 22));
    EXPECT_EQ(target.journal, (Journal{"Move 12,22"}));
}

TEST_F(LiveviewWinTest, ButtonsGoToTheirHandlersAndADoubleClickIsASecondPress)
{
    Press(Qt::MiddleButton, QPointF(1, 2));
    Release(Qt::MiddleButton, QPointF(1, 2));
    Press(Qt::RightButton, QPointF(3, 4));
    Release(Qt::RightButton, QPointF(3, 4));
    Press(Qt::LeftButton, QPointF(5, 6));
    Release(Qt::LeftButton, QPointF(5, 6));
    // Qt delivers the second press of a double click, then the double click.
    Press(Qt::LeftButton, QPointF(5, 6));
    // The press just before already stands for the second click, so this event must add nothing;
    // passing both on would give LDown twice before the last LUp.
    Press(Qt::LeftButton, QPointF(5, 6), QEvent::MouseButtonDblClick);
    Release(Qt::LeftButton, QPointF(5, 6));
    EXPECT_EQ(target.journal, (Journal{"MDown 1,2", "MUp 1,2", "RDown 3,4", "RUp 3,4", "LDown 5,6", "LUp 5,6",
                                       "LDown 5,6", "LUp 5,6"}));
}

TEST_F(LiveviewWinTest, KeysGoAsVirtualKeys)
{
    Key(Qt::Key_Left);
    Key(Qt::Key_Left, Qt::NoModifier, QEvent::KeyRelease);
    Key(Qt::Key_Escape);
    // The keypad modifier decides the code: 107 is the virtual key of the keypad's plus.
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    Key(Qt::Key_Adiaeresis);
    EXPECT_EQ(target.journal, (Journal{"KeyDown 37", "KeyUp 37", "KeyDown 27", "KeyDown 107"}));
}

// The release of a key let go while another window had the keyboard never comes: losing the focus lets go of every
// key still held, once, so that the walker stops.
TEST_F(LiveviewWinTest, LosingTheFocusReleasesTheKeysStillHeld)
{
    Key(Qt::Key_Up);
    Key(Qt::Key_W);
    Key(Qt::Key_W, Qt::NoModifier, QEvent::KeyRelease);
    Key(Qt::Key_Shift, Qt::ShiftModifier);
    target.journal.clear();
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window, &out);
    // Shift is 16 and Up is 38: the releases come in order of key code, not in the order pressed,
    // and W is missing because it was already let go.
    EXPECT_EQ(target.journal, (Journal{"KeyUp 16", "KeyUp 38"}));
    target.journal.clear();
    QCoreApplication::sendEvent(window, &out);
    EXPECT_TRUE(target.journal.empty()) << "each key once";
}

TEST_F(LiveviewWinTest, ClosingDuringTheWalkthroughStopsItAndTheWindowStays)
{
    CountingLiveviewHost walk;
    ScopedInstall<LiveviewHost> install(&walk);
    const int& stops = walk.stops;
    host.walkthrough = true;
    liveview->ShowFullscreen(640, 480);
    ProcessEventsFor(50);
    QCloseEvent close;
    // A close event starts out accepted, so the check below shows that the window itself refused
    // it.
    QCoreApplication::sendEvent(window, &close);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(close.isAccepted());
    // This goes through Qt's own way of closing, which sends a second close event; that is why the
    // count reaches 2.
    EXPECT_FALSE(window->close()) << "the window refuses to close";
    EXPECT_EQ(stops, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(liveview->GetWindow(), window);

    host.walkthrough = false;
    QCloseEvent idle;
    QCoreApplication::sendEvent(window, &idle);
    EXPECT_EQ(stops, 2) << "nothing to stop outside the walkthrough";
    EXPECT_TRUE(window->isVisible());

    // Before the scene exists nothing is installed: nothing happens.
    install.Restore();
    // The flag is on with no host installed, so a close must neither fail nor take the window
    // away.
    host.walkthrough = true;
    QCloseEvent early;
    QCoreApplication::sendEvent(window, &early);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LiveviewWinTest, ASystemKeyLeavesFullScreenAndMinimisesTheMainFrame)
{
    ASSERT_TRUE(InitDevice());
    CountingLiveviewHost walk;
    ScopedInstall<LiveviewHost> install(&walk);
    const int& minimised = walk.minimised;
    device->SetFullscreen(true);
    ASSERT_TRUE(device->Fullscreen);

    // 115 is the virtual key of F4 and 18, further down, that of Alt. Each counts as a system key,
    // is logged with its number and is kept from the target.
    Key(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(device->Fullscreen);
    EXPECT_EQ(minimised, 1);
    EXPECT_EQ(LogCount("LiveviewWin: Sys key 115 pressed. Minimizing app"), 1);
    EXPECT_TRUE(target.journal.empty()) << "system keys are not the tools' keys";

    device->SetFullscreen(true);
    Key(Qt::Key_Alt);
    EXPECT_FALSE(device->Fullscreen);
    EXPECT_EQ(LogCount("LiveviewWin: Sys key 18 pressed. Minimizing app"), 1);

    device->SetFullscreen(true);
    // Has a log line of its own without a key number, yet minimises the main frame as well, which
    // brings the count to 3.
    Key(Qt::Key_Super_L);
    EXPECT_FALSE(device->Fullscreen);
    EXPECT_EQ(LogCount("LiveviewWin: TaskList requested."), 1);
    EXPECT_EQ(minimised, 3);
    EXPECT_TRUE(target.journal.empty());
}

TEST_F(LiveviewWinTest, FullScreenCoversTheDesktopAndMapsPointsToTheBackBuffer)
{
    liveview->ShowFullscreen(800, 600);
    ProcessEventsFor(100);
    EXPECT_EQ(LogCount("LiveviewWin: Setting size to 800x600"), 1);
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    int32_t width = 0;
    int32_t height = 0;
    LiveviewWin::GetDesktopSize(width, height);
    EXPECT_EQ(width, desktop.width());
    EXPECT_EQ(height, desktop.height());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), desktop);

    // The picture is scaled by the smaller ratio and centred between bars.
    const double scale = std::min(desktop.width() / 800.0, desktop.height() / 600.0);
    const double shownWidth = std::round(800 * scale);
    const double shownHeight = std::round(600 * scale);
    const double left = std::floor((desktop.width() - shownWidth) / 2);
    const double top = std::floor((desktop.height() - shownHeight) / 2);
    // On a 1920 x 1080 desktop the scale is 1.8, so the picture is 1440 wide and starts at 240.
    // The first point, 240,0, maps to 0,0 and the centre to (960 - 240) / 1.8 = 400.
    EXPECT_EQ(liveview->ToBackBuffer(static_cast<int32_t>(left), static_cast<int32_t>(top)), ScreenPoint(0, 0));
    EXPECT_EQ(liveview->ToBackBuffer(desktop.width() / 2, desktop.height() / 2), ScreenPoint(400, 300));
    // With the same numbers x = 1919 lies in the right bar and is held to 799, while y = 1079 /
    // 1.8 gives 599.
    EXPECT_EQ(liveview->ToBackBuffer(desktop.width() - 1, desktop.height() - 1), ScreenPoint(799, 599));
    EXPECT_EQ(liveview->ToBackBuffer(0, 0), ScreenPoint(0, 0)) << "the bars go to the nearest edge";
    Press(Qt::LeftButton, QPointF(desktop.width() / 2, desktop.height() / 2));
    EXPECT_EQ(target.journal, (Journal{"LDown 400,300"}));

    liveview->Hide();
    EXPECT_FALSE(window->isVisible());
}

// Without a GUI application there is no window to make.
TEST(LiveviewWinWithoutApplication, IsFatal)
{
    // The constructor can fail as expected only when no application exists, which depends on the
    // suites run before in this process.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "a GUI application of another suite is still running";
    try {
        LiveviewWin liveview;
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Error creating liveview window");
    }
}

} // namespace
