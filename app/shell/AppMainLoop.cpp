// The main loop (App::Run) and the work of a frame (App::FrameTick, App::Housekeeping,
// App::DeliverRequests); the frame's drawing (App::Render) is the application object's own.

#include <QAbstractEventDispatcher>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimerEvent>

#include <chrono>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/base/TickPath.h"
#include "core/base/TimeMs.h"
#include "engine/sound/SoundSystem.h"

namespace {

// A frame tick comes this long after the end of the one before.
constexpr uint32_t kTickMs = 16;
// A tick that takes this long is followed by the next one a whole interval after its end.
constexpr std::chrono::microseconds kBusyTick(2000);
// An inactive program sleeps this long per tick.
constexpr uint32_t kInactiveSleepMs = 100;
// Resources unused this long are unloaded, at most this often.
constexpr uint32_t kHousekeepingMs = 1000;
// A sound output with nothing to play is let rest this often (active or not).
constexpr uint32_t kSoundRestMs = 1000;
// The statistics window of the frame rate, and the longest render it counts.
constexpr uint32_t kStatisticsWindowMs = 500;
constexpr uint32_t kStallMs = 2000;

// The tick's timer. Its expiry marks the tick due from the timer event itself: no signal, no connection and no
// slot run between, which an idle tick would otherwise pass through on each wake-up.
class TickTimer final : public QObject
{
public:
    void Start() { timer.start(static_cast<int>(kTickMs), Qt::PreciseTimer, this); }
    void Stop() { timer.stop(); }
    bool IsActive() const { return timer.isActive(); }

    bool due = false;

protected:
    BRELLOW_TICK_PATH void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == timer.timerId())
            due = true;
        else
            QObject::timerEvent(event);
    }

private:
    QBasicTimer timer;
};

// The frame's view was shown and has not presented a frame yet: the frame ticks until it has, active or not, so that
// the first picture does not wait for the window manager to activate the frame (and for the round trip to the window
// system that the view's taking of the keyboard focus makes then).
BRELLOW_TICK_PATH bool AwaitsFirstFrame(const App& app)
{
    const View* view = View::Current();
    const Viewport* viewport = view ? view->GetViewport() : nullptr;
    const MainFrame* frame = app.GetMainFrame();
    return viewport && frame && !Program::IsTerminating() && !frame->IsMinimized() && viewport->AwaitsFirstFrame();
}

} // namespace

BRELLOW_TICK_PATH int App::Run()
{
    Log("App::Run");
    // The tick's timer runs on from one idle tick to the next: an idle tick costs one wake-up and no timer made
    // and unmade for it. A tick that took its time starts the timer again at its end, so that the next one comes a
    // whole interval later and events get their turn between busy ticks.
    TickTimer tick;
    tick.Start();
    for (;;) {
        // Without a dispatcher no timer fires: the clock tells when the tick is due.
        const uint32_t t0 = QCoreApplication::eventDispatcher() ? 0 : TimeMs();
        for (;;) {
            // Until the tick is due the loop sleeps in the wait for events: one wake-up a tick when nothing happens.
            QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
            const bool wait = dispatcher && !tick.due && !quitPosted;
            if (dispatcher)
                dispatcher->processEvents(wait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                               : QEventLoop::AllEvents);
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            // Objects given to deleteLater go between events, as in an event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (quitPosted) {
                // The default property sets are freed here once they exist.
                return exitCode;
            }
            if (tick.due || (!dispatcher && TimeMs() - t0 >= kTickMs))
                break;
        }
        tick.due = false;
        // An inactive program's tick waits for events itself, and the timer rests meanwhile.
        if (!TicksNow() && !AwaitsFirstFrame(*this))
            tick.Stop();
        const auto tickStart = std::chrono::steady_clock::now();
        FrameTick();
        if (!tick.IsActive() || std::chrono::steady_clock::now() - tickStart >= kBusyTick) {
            tick.Start();
            tick.due = false;
        }
    }
}

BRELLOW_TICK_PATH void App::FrameTick()
{
    const uint32_t frameStart = TimeMs();
    FrameClock::SetFrameStartTime(frameStart);
    if (frameStart - lastSoundRestTime >= kSoundRestMs) {
        lastSoundRestTime = frameStart;
        if (SoundSystem* sound = SoundSystem::GetActive())
            sound->PauseWhenSilent();
    }
    if (!TicksNow() && !AwaitsFirstFrame(*this)) {
        Sleep(kInactiveSleepMs);
        return;
    }

    ticking = true;
    RunPendingDeletions();
    DeliverRequests();

    const float step = ComputeTimeStep(frameStart, lastTickTime, fixedTimeStep);
    FrameClock::SetTimeStep(step);
    FrameClock::SetFrameNumber(FrameClock::GetFrameNumber() + 1);
    FrameClock::SetRunningTime(FrameClock::GetRunningTime() + step);

    controlList.Update();
    lastTickTime = frameStart;

    const uint32_t t1 = TimeMs();
    const uint32_t updateMs = t1 - frameStart;
    bool rendered = false;
    if (View* view = View::Current()) {
        if (Viewport* viewport = view->GetViewport())
            rendered = viewport->RedrawIfDirty();
    }
    // The render's time counts only when it drew.
    const uint32_t renderMs = rendered ? TimeMs() - t1 : 0;

    if (frameStart - lastHousekeepingTime > kHousekeepingMs)
        Housekeeping();

    if (rendered && renderMs < kStallMs) {
        if (frameStart - frameStatistics.windowStart <= kStatisticsWindowMs) {
            ++frameStatistics.frames;
            frameStatistics.updateMs += updateMs;
            frameStatistics.renderMs += renderMs;
        } else {
            frameStatistics.frames = 1;
            frameStatistics.windowStart = frameStart;
            frameStatistics.updateMs = updateMs;
            frameStatistics.renderMs = renderMs;
        }
    }
    ticking = false;
}

void App::TickForFirstFrame()
{
    if (ticking || quitPosted || QThread::currentThread()->loopLevel() != 0 || !AwaitsFirstFrame(*this))
        return;
    FrameTick();
}

void App::Housekeeping()
{
    const uint32_t now = FrameClock::GetFrameStartTime();
    if (now <= kHousekeepingMs) {
        lastHousekeepingTime = now;
        return;
    }
    const uint32_t threshold = now - kHousekeepingMs;
    // The registry list's order; the preview cache joins after the models.
    for (RegistryKind kind :
         {RegistryKind::Animations, RegistryKind::Models, RegistryKind::Previews, RegistryKind::Shaders,
          RegistryKind::Textures, RegistryKind::CubeTextures, RegistryKind::Sounds}) {
        ResourceRegistry* registry = GetRegistry(kind);
        if (registry && registry->GetUnloadFlag())
            registry->UnloadUnused(threshold);
    }
    lastHousekeepingTime = FrameClock::GetFrameStartTime();
}

BRELLOW_TICK_PATH void App::DeliverRequests()
{
    deferredRequests.Deliver();
}
