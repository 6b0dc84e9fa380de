#include "app/base/App.h"

#include <chrono>
#include <thread>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "app/base/DocumentOpener.h"
#include "app/base/FrameViewHost.h"
#include "app/base/MainFrame.h"
#include "app/base/MessageBoxHost.h"
#include "core/base/DirectXErrorLog.h"
#include "core/base/LogFile.h"
#include "core/base/TickPath.h"
#include "core/io/ResourceInfo.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceObjects.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/DrawContext.h"
#include "engine/sound/SoundSystem.h"
#include "engine/text/FontCache.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/power/QtScreenSaverInhibitor.h"
#include "platform/resources/StringTable.h"
#include "platform/text/FontFamilies.h"

namespace {

// The longest time step: simulations stay stable after a stall.
constexpr float kMaxTimeStep = 0.1f;
// String-table text: the first word of the font list.
constexpr int kFontListString = 1764;

} // namespace

App::ShellParts::~ShellParts() = default;

App::App() : powerSaveGuard(std::make_unique<PowerSaveGuard>(std::make_unique<QtScreenSaverInhibitor>()))
{
    // The table is made first, so it outlives the application object and the
    // teardown below still finds it.
    ObjectTable::Get();
    inputTargetInstall.Install(this);
}

App::~App()
{
    inputTargetInstall.Restore();
    // What the teardown has not done (it did not run when a fatal error ended
    // the program): the objects, the shell's parts, sound and the device.
    Program::SetTerminating(true);
    // The actions first: those whose step is undone give their objects to the deletion below.
    undoStack.Clear();
    fontCache.reset();
    ObjectTable::Get().DeleteAllObjects();
    shellParts.reset();
    // Sounds still held by the registries go quiet with the device.
    soundSystem.reset();
    device.reset();
}

SoundSystem& App::GetSoundSystem()
{
    if (!soundSystem)
        soundSystem = std::make_unique<SoundSystem>();
    return *soundSystem;
}

void App::DeleteSoundSystem()
{
    if (soundSystem)
        soundSystem->Shutdown();
    soundSystem.reset();
}

App& App::Get()
{
    static App app;
    return app;
}

// ---- Log and fatal errors ----

void App::Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Program::LogV(format, arguments);
    va_end(arguments);
}

void App::Fatal(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // FatalV does not return normally; a handler that throws leaves through
    // here, so the list is ended on that path too.
    struct End
    {
        va_list& list;
        ~End() { va_end(list); }
    } end{arguments};
    Program::FatalV(format, arguments);
}

// ---- Control list and input ----

bool App::OnLButtonDown(const ScreenPoint& point)
{
    return controlList.OnLButtonDown(point);
}
bool App::OnLButtonUp(const ScreenPoint& point)
{
    return controlList.OnLButtonUp(point);
}
bool App::OnMButtonDown(const ScreenPoint& point)
{
    return controlList.OnMButtonDown(point);
}
bool App::OnMButtonUp(const ScreenPoint& point)
{
    return controlList.OnMButtonUp(point);
}
bool App::OnRButtonDown(const ScreenPoint& point)
{
    return controlList.OnRButtonDown(point);
}
bool App::OnRButtonUp(const ScreenPoint& point)
{
    return controlList.OnRButtonUp(point);
}
bool App::OnMouseWheel(int lines)
{
    return controlList.OnMouseWheel(lines);
}

bool App::OnMouseMove(const ScreenPoint& point)
{
    if (Program::IsTerminating())
        return true;
    return controlList.OnMouseMove(point);
}

bool App::OnKeyDown(int virtualKey)
{
    return controlList.OnKeyDown(virtualKey);
}
bool App::OnKeyUp(int virtualKey)
{
    return controlList.OnKeyUp(virtualKey);
}

// ---- The frame ----

void App::Render()
{
    if (!CurrentDevice || (mainFrame && mainFrame->IsSizing()))
        return;
    const FrameViewHost& view = FrameViewHost::Get();
    DrawContext context(view.GetCamera(), view.GetProjection(), view.GetClientRect());
    // Last to first: the scene queues its drawing before the view renders the frame.
    controlList.Draw(context);
    context.FlushRenderItems();
}

// ---- Device reset ----

void App::ReleaseDeviceObjects()
{
    DeviceObjects::Release();
}

void App::RestoreDeviceObjects()
{
    DeviceObjects::Restore();
}

void App::AddDeviceObjectHooks(std::function<void()> release, std::function<void()> restore)
{
    DeviceObjects::AddHooks(std::move(release), std::move(restore));
}

// ---- Message boxes ----

int App::MessageBox(int id, const char* argument, uint32_t type, QWidget* parent)
{
    if (Program::IsTerminating())
        return kIdCancel;
    const std::string text = FormatStringResource(id, argument);
    return MessageBoxHost::Get().ShowMessage(text, type, parent);
}

int App::CaptionedMessageBox(int id, const char* argument, int captionId, uint32_t type, QWidget* parent)
{
    if (Program::IsTerminating())
        return kIdCancel;
    const std::string text = FormatStringResource(id, argument);
    return MessageBoxHost::Get().ShowCaptionedMessage(text, StringResourceFirstLine(captionId), type, parent);
}

void App::ErrorBox(int id, const char* argument, QWidget* parent)
{
    if (Program::IsTerminating())
        return;
    const std::string text = FormatStringResource(id, argument);
    LogFile::Get().Write(text.c_str());
    MessageBox(id, argument, kMbIconStop, parent);
}

GfxResult CheckHResult(GfxResult result)
{
    if (GfxFailed(result))
        LogDirectXError(result);
    return result;
}

// ---- Main loop state ----

BRELLOW_TICK_PATH float App::ComputeTimeStep(uint32_t frameStart, uint32_t lastTick, float fixedStep)
{
    if (fixedStep != 0.0f)
        return fixedStep;
    // The difference as a signed count, turned positive again when the clock
    // wrapped in between.
    double milliseconds = static_cast<int32_t>(frameStart - lastTick);
    if (milliseconds < 0.0)
        milliseconds += 4294967296.0;
    const auto step = static_cast<float>(milliseconds * 0.001);
    return step > kMaxTimeStep ? kMaxTimeStep : step;
}

void App::PostQuitMessage(int code)
{
    quitPosted = true;
    exitCode = code;
}

BRELLOW_TICK_PATH bool App::IsActive() const
{
    return activationForTests ? *activationForTests : activeFlag;
}

BRELLOW_TICK_PATH bool App::TicksNow() const
{
    const bool ownWindowActive = activationForTests ? *activationForTests : mainFrame && mainFrame->OwnsActiveWindow();
    return mainFrame && !Program::IsTerminating() && ownWindowActive && !mainFrame->IsMinimized() && IsActive();
}

void App::Sleep(uint32_t milliseconds)
{
    if (sleepForTests) {
        sleepForTests(milliseconds);
        return;
    }
    QAbstractEventDispatcher* dispatcher = QCoreApplication::instance() ? QCoreApplication::eventDispatcher() : nullptr;
    if (!dispatcher || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    // The wait is one for events: the window being shown, exposed or activated
    // meanwhile is handled at once (a sleep would leave it for up to the whole
    // wait), and the next tick comes as soon as there is work for it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(milliseconds));
    while (wake.isActive() && !quitPosted && !TicksNow())
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// ---- Device, cursors and the shell's parts ----

void App::AdoptDevice(std::unique_ptr<Device> newDevice)
{
    device = std::move(newDevice);
}

void App::DeleteDevice()
{
    device.reset();
}

const QCursor* App::GetCursor(int index) const
{
    if (index < 0 || index >= kCursorCount)
        return nullptr;
    return cursors[static_cast<size_t>(index)].get();
}

void App::SetCursor(int index, std::unique_ptr<QCursor> cursor)
{
    if (index >= 0 && index < kCursorCount)
        cursors[static_cast<size_t>(index)] = std::move(cursor);
}

void App::DestroyCursors()
{
    for (auto& cursor : cursors)
        cursor.reset();
}

void App::SetFontCache(std::unique_ptr<FontCache> cache)
{
    fontCache = std::move(cache);
}

void App::SetResourceInfo(std::unique_ptr<ResourceInfo> info)
{
    resourceInfo = std::move(info);
}

void App::SetShellParts(std::unique_ptr<ShellParts> parts)
{
    shellParts = std::move(parts);
}

bool App::OpenDocumentFile(const std::string& path)
{
    return DocumentOpener::Get().OpenDocumentFile(path);
}

// ---- Tests ----

void App::ResetForTests()
{
    undoStack.Clear();
    ObjectTable::Get().Reset();
    controlList.Clear();
    Resources::Get().ResetGeneratedNames();
    FrameClock::Reset();
    DeviceObjects::ClearHooks();
    Program::SetTerminating(false);
    deferredRequests.Clear();
    frameStatistics = FrameStatistics();
    lastTickTime = 0;
    fixedTimeStep = 0.0f;
    lastHousekeepingTime = 0;
    quitPosted = false;
    exitCode = 0;
    teardownDone = false;
    activationForTests.reset();
    sleepForTests = nullptr;
    mainFrame = nullptr;
    scene = nullptr;
    viewHandle = ObjectHandle();
    device.reset();
    fontCache.reset();
    commandLine = CommandLine();
    activeFlag = false;
}

void App::ListAskedFonts()
{
    if (!fontListAsked.load())
        return;
    const std::lock_guard<std::mutex> hold(fontListLock);
    if (!fontListAsked.load())
        return;
    fontFamilies.clear();
    ListFontFamilies(fontFamilies);
    fontListText = LoadString(kFontListString);
    for (const std::string& family : fontFamilies)
        fontListText += "," + family;
    fontListAsked.store(false);
}

uint32_t App::GetTrianglesTested()
{
    return Mesh::TrianglesTested;
}

uint32_t App::GetTrianglesHit()
{
    return Mesh::TrianglesHit;
}
