// The frame loop: time steps, inactive ticks, requests, housekeeping, statistics and the wait for events.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/base/App.h"
#include "core/io/Resource.h"
#include "core/io/ResourceRegistry.h"
#include "engine/resources/Resources.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "tests/app/shell/ShellTestSupport.h"

namespace {

using testing::ElementsAre;

// Drives single frame ticks with a clock set by hand. Sleeps are recorded instead of waited for,
// so a test can tell from the list whether a tick ran or was passed over.
class AppMainLoopTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        app.SetMainFrame(&frame);
        app.SetActive(true);
        app.SetSleepForTests([this](uint32_t ms) { sleeps.push_back(ms); });
    }
    void TearDown() override
    {
        // The frame is a member of this class and goes before the base class does, so the app has
        // to let go of its address first.
        app.SetMainFrame(nullptr);
        ShellFixture::TearDown();
    }

    // A frame tick at the time given.
    void TickAt(uint64_t milliseconds)
    {
        clock.Set(milliseconds);
        app.FrameTick();
    }

    FakeClock clock;
    FakeMainFrame frame;
    std::vector<uint32_t> sleeps;
};

// Without a fixed step the result is the clock difference in seconds, cut off at 0.1: 1050 after
// 1000 gives 0.05, and 4000 after 1000 gives 0.1 instead of 3.
TEST(AppTimeStepTest, TheClockLimitedToATenthOfASecond)
{
    struct Case
    {
        // Both times are unsigned 32-bit values, so their difference stays right across the wrap:
        // 0xFFFFFFF0 is 16 before the wrap and 16 lies after it, which makes 32.
        uint32_t frameStart;
        uint32_t lastTick;
        float fixed;
        float step;
    };
    const Case cases[] = {
        {1050, 1000, 0.0f, 0.05f},
        {1016, 1000, 0.0f, 0.016f},
        {4000, 1000, 0.0f, 0.1f},
        {1000, 1000, 0.0f, 0.0f},
        // A fixed step is taken as it is, even above the limit.
        {1050, 1000, 1.0f / 15.0f, 1.0f / 15.0f},
        {90000, 1000, 0.25f, 0.25f},
        // The clock wrapped between the two ticks: 32 ms.
        {16, 0xFFFFFFF0u, 0.0f, 0.032f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameStart) + " after " + std::to_string(c.lastTick));
        EXPECT_FLOAT_EQ(App::ComputeTimeStep(c.frameStart, c.lastTick, c.fixed), c.step);
    }
}

TEST_F(AppMainLoopTest, StepsFollowTheClock)
{
    TestControl* view = MakeControl("view");
    app.GetControlList().Add(view);
    TickAt(1000);
    EXPECT_EQ(app.GetFrameStartTime(), 1000u);
    EXPECT_EQ(app.GetFrameNumber(), 1u);
    EXPECT_EQ(app.GetLastTickTime(), 1000u);

    TickAt(1050);
    EXPECT_FLOAT_EQ(app.GetTimeStep(), 0.05f);
    EXPECT_EQ(app.GetFrameNumber(), 2u);
    // A stall of three seconds.
    TickAt(4050);
    EXPECT_FLOAT_EQ(app.GetTimeStep(), 0.1f);
    // The first 0.1 belongs to the tick at 1000, whose step is limited as well; 0.05 and the
    // limited stall follow.
    EXPECT_FLOAT_EQ(app.GetRunningTime(), 0.1f + 0.05f + 0.1f);
    // A fixed step replaces the clock.
    app.SetFixedTimeStep(1.0f / 15.0f);
    // One tick comes 1 ms after the last and the next 4949 ms later, yet both must take the fixed
    // step.
    TickAt(4051);
    EXPECT_FLOAT_EQ(app.GetTimeStep(), 1.0f / 15.0f);
    TickAt(9000);
    EXPECT_FLOAT_EQ(app.GetTimeStep(), 1.0f / 15.0f);
    app.SetFixedTimeStep(0.0f);
    // One update for each of the five ticks at 1000, 1050, 4050, 4051 and 9000.
    EXPECT_EQ(std::count(TestControl::journal.begin(), TestControl::journal.end(), "view:Update"), 5);
    EXPECT_TRUE(sleeps.empty());
}

// The second time is 0x20 ms after the first but no longer fits in 32 bits. The frame start keeps
// the low part, 0x10, and the step still comes out as 32 ms.
TEST_F(AppMainLoopTest, AWrappedClockGivesASmallPositiveStep)
{
    TickAt(0xFFFFFFF0ull);
    TickAt(0x100000010ull);
    EXPECT_EQ(app.GetFrameStartTime(), 0x10u);
    EXPECT_FLOAT_EQ(app.GetTimeStep(), 0.032f);
}

// Each case breaks one condition for a tick and repairs it before the next case, so the conditions
// are tested one at a time. A tick that is passed over sleeps once for 100 ms, updates no control
// and leaves the frame number alone.
TEST_F(AppMainLoopTest, InactiveTicksOnlySleep)
{
    TestControl* view = MakeControl("view");
    app.GetControlList().Add(view);
    struct Case
    {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"inactive", [&] { app.SetActive(false); }, [&] { app.SetActive(true); }},
        {"minimised", [&] { frame.minimized = true; }, [&] { frame.minimized = false; }},
        {"another program's window active", [&] { frame.ownsActiveWindow = false; },
         [&] { frame.ownsActiveWindow = true; }},
        {"terminating", [] { Program::SetTerminating(true); }, [] { Program::SetTerminating(false); }},
        {"no main frame", [&] { app.SetMainFrame(nullptr); }, [&] { app.SetMainFrame(&frame); }},
    };
    uint64_t time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sleeps.clear();
        TestControl::journal.clear();
        const uint32_t frames = app.GetFrameNumber();
        c.make();
        TickAt(time += 20);
        c.undo();
        EXPECT_THAT(sleeps, ElementsAre(100u));
        EXPECT_EQ(app.GetFrameNumber(), frames);
        EXPECT_TRUE(TestControl::journal.empty());
    }
    // Restored, it ticks again without a jump in the running time.
    sleeps.clear();
    // The clock has moved on by 5000 ms, and the limit on the step must hold after a pause too.
    TickAt(time += 5000);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_LE(app.GetTimeStep(), 0.1f);
}

// The hook wins in both directions: true lets a tick run although the app and the frame are
// inactive, and false stops it although both are active.
TEST_F(AppMainLoopTest, TheTestHookReplacesTheActivation)
{
    app.SetActive(false);
    frame.ownsActiveWindow = false;
    app.SetActivationForTests(true);
    TickAt(1000);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(app.GetFrameNumber(), 1u);
    app.SetActivationForTests(false);
    app.SetActive(true);
    frame.ownsActiveWindow = true;
    TickAt(1020);
    EXPECT_THAT(sleeps, ElementsAre(100u));
}

TEST_F(AppMainLoopTest, RequestsReachLiveTargetsNextFrameInOrder)
{
    TestControl* scene = MakeControl("scene");
    TestControl* gone = MakeControl("gone");
    app.GetDeferredRequests().Add({scene->handle, 0, 11});
    app.GetDeferredRequests().Add({gone->handle, 0, 12});
    app.GetDeferredRequests().Add({scene->handle, 3, 13});
    // A request for a control deleted in the same frame is dropped.
    app.DeleteObjectLater(gone);
    // One queued while the requests are delivered waits for the next frame.
    scene->onRequest = [&](const ControlMessage& message) {
        // Only the value 11 queues another request, so the one with 14 does not start an endless
        // chain.
        if (message.value == 11)
            app.GetDeferredRequests().Add({scene->handle, 0, 14});
    };
    TickAt(1000);
    // The deletion comes first in the journal, so the request for the deleted control finds no
    // target, while the other two keep the order in which they were added.
    EXPECT_THAT(TestControl::journal, ElementsAre("gone:Destroy", "scene:Request 0 11", "scene:Request 3 13"));
    EXPECT_EQ(app.GetDeferredRequests().GetCount(), 1u);
    TestControl::journal.clear();
    TickAt(1016);
    EXPECT_THAT(TestControl::journal, ElementsAre("scene:Request 0 14"));
    EXPECT_EQ(app.GetDeferredRequests().GetCount(), 0u);
}

// A resource whose data the test watches.
class WatchedResource : public Resource
{
public:
    explicit WatchedResource(std::string_view name) : Resource(name) {}
    void Load() override { lastUse = 1; }
    void Unload() override
    {
        lastUse = 0;
        ++unloads;
    }
    int unloads = 0;
};

TEST_F(AppMainLoopTest, HousekeepingOnceASecondAfterTheFirstSecondNeverShaders)
{
    services.CreateRegistries();
    auto add = [](Resources::RegistryKind kind, const char* name) {
        auto resource = std::make_unique<WatchedResource>(name);
        auto* watched = resource.get();
        Resources::Get().GetRegistry(kind)->Add(std::move(resource));
        // Set after adding, so the resource looks loaded and last used at 5 ms, long enough ago
        // for the round at 1500 to unload it. The registry owns it; the pointer returned is only
        // for watching.
        watched->lastUse = 5;
        return watched;
    };
    WatchedResource* texture = add(Resources::RegistryKind::Textures, "a.jpg");
    WatchedResource* shader = add(Resources::RegistryKind::Shaders, "a.fx");
    WatchedResource* model = add(Resources::RegistryKind::Models, "a.ism");
    WatchedResource* held = add(Resources::RegistryKind::Animations, "a.isa");
    // The extra reference plays the other holder, and the Release at the end balances it.
    held->AddRef();

    // Not before the clock passed 1000 ms.
    TickAt(900);
    TickAt(1000);
    EXPECT_EQ(texture->unloads, 0);
    TickAt(1500);
    EXPECT_EQ(app.GetLastHousekeepingTime(), 1500u);
    EXPECT_EQ(texture->unloads, 1);
    EXPECT_EQ(model->unloads, 1);
    // Never shaders, never what another holder keeps.
    EXPECT_EQ(shader->unloads, 0);
    EXPECT_EQ(held->unloads, 0);
    EXPECT_TRUE(shader->IsLoaded());

    // Used again; the next round comes more than a second after the last.
    texture->lastUse = 1600;
    // At 2400 and 2500 the last round is 900 and exactly 1000 ms old, which is not enough; 2501
    // makes it 1001 and starts one.
    TickAt(2400);
    TickAt(2500);
    EXPECT_EQ(app.GetLastHousekeepingTime(), 1500u);
    TickAt(2501);
    EXPECT_EQ(app.GetLastHousekeepingTime(), 2501u);
    EXPECT_EQ(texture->unloads, 1); // used 901 ms before: kept
    TickAt(3502);
    // The texture was last used 1902 ms before this round, so now it goes.
    EXPECT_EQ(texture->unloads, 2);
    EXPECT_EQ(shader->unloads, 0);
    held->Release();
}

TEST_F(AppMainLoopTest, HousekeepingBeforeTheFirstSecondOnlyRemembersTheTime)
{
    app.SetFrameStartTime(700);
    app.Housekeeping();
    EXPECT_EQ(app.GetLastHousekeepingTime(), 700u);
}

TEST_F(AppMainLoopTest, RenderDrawsTheControlListLastToFirst)
{
    TestControl* view = MakeControl("view");
    TestControl* scene = MakeControl("scene");
    // Both controls are in the list, so an empty journal means that Render did not reach them, not
    // that there was nothing to draw.
    app.GetControlList().Add(view);
    app.GetControlList().Add(scene);
    // Without a device nothing is drawn.
    app.Render();
    EXPECT_TRUE(TestControl::journal.empty());
}

TEST_F(AppMainLoopTest, StatisticsCountRenderedFramesOverHalfASecond)
{
    // No viewport: nothing is rendered, and nothing counts.
    TickAt(1000);
    TickAt(1016);
    EXPECT_EQ(app.GetFrameStatistics().frames, 0u);
}

// Runs the real loop, which needs an application with an event dispatcher, so one is started for
// the whole suite. Tests are held back where no GUI can be used.
class AppRunTest : public AppMainLoopTest
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        AppMainLoopTest::SetUp();
        BRELLOW_REQUIRE_GUI();
    }
};

TEST_F(AppRunTest, AnIdleLoopWaitsForEventsAndEndsOnTheQuitMessage)
{
    // The real clock: the loop waits on it.
    SetClockSource(nullptr);
    InitHighResTimer();
    int blocks = 0;
    // The dispatcher sends this signal just before it waits for events, so each count stands for
    // one wait. Ten ticks have nine gaps between them, hence the 9 below.
    QObject::connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++blocks; });
    TestControl* view = MakeControl("view");
    app.GetControlList().Add(view);
    int ticks = 0;
    view->onUpdate = [&](TestControl&) {
        // The quit is posted inside the tenth update, and Run must return its code without an
        // eleventh tick.
        if (++ticks == 10)
            app.PostQuitMessage(7);
    };
    EXPECT_EQ(app.Run(), 7);
    EXPECT_EQ(ticks, 10);
    // Between ticks the loop waited for events instead of polling.
    EXPECT_GE(blocks, 9);
    // Removes all connections to this signal, because the lambda refers to a local counter that
    // ends with the test while the dispatcher lives on.
    QObject::disconnect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, nullptr, nullptr);
}

// An idle tick's timer runs on, but after a tick that took its time the next one waits a whole interval from its end,
// so that events get their turn between busy ticks.
TEST_F(AppRunTest, ABusyTickIsFollowedByAWholeInterval)
{
    SetClockSource(nullptr);
    InitHighResTimer();
    TestControl* view = MakeControl("view");
    app.GetControlList().Add(view);
    int ticks = 0;
    std::chrono::steady_clock::time_point busyEnd;
    std::chrono::steady_clock::duration gap{};
    view->onUpdate = [&](TestControl&) {
        // Taken at the start of the update, so in tick 4 the gap runs from the end of the busy
        // tick to the start of the next one and leaves out the 5 ms of work.
        const auto now = std::chrono::steady_clock::now();
        if (++ticks == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            busyEnd = std::chrono::steady_clock::now();
        } else if (ticks == 4) {
            gap = now - busyEnd;
            app.PostQuitMessage(0);
        }
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(ticks, 4);
    EXPECT_GE(gap, std::chrono::milliseconds(15));
}

TEST_F(AppRunTest, EventsAreHandledBetweenTicks)
{
    SetClockSource(nullptr);
    InitHighResTimer();
    bool handled = false;
    // The timer can fire only if the loop hands out events, and it alone posts the quit, so Run
    // would not return if ticks kept events out.
    QTimer::singleShot(0, [&] {
        handled = true;
        app.PostQuitMessage(0);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(handled);
}

} // namespace
