#include "app/base/App.h"

#include <utility>

#include "engine/device/DeviceObjects.h"
#include "engine/sound/SoundSystem.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/power/QtScreenSaverInhibitor.h"

App::App() : powerSaveGuard(std::make_unique<PowerSaveGuard>(std::make_unique<QtScreenSaverInhibitor>()))
{
    // The table is made first, so it outlives the application object and the
    // teardown below still finds it.
    ObjectTable::Get();
    InputTarget::Install(this);
}

App::~App()
{
    if (&InputTarget::Get() == this)
        InputTarget::Install(nullptr);
    Program::SetTerminating(true);
    ObjectTable::Get().DeleteAllObjects();
    // Sounds still held by the registries go quiet with the device.
    soundSystem.reset();
}

SoundSystem& App::GetSoundSystem()
{
    if (!soundSystem)
        soundSystem = std::make_unique<SoundSystem>();
    return *soundSystem;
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

// ---- Tests ----

void App::ResetForTests()
{
    ObjectTable::Get().Reset();
    controlList.Clear();
    Resources::Get().ResetGeneratedNames();
    FrameClock::Reset();
    DeviceObjects::ClearHooks();
    Program::SetTerminating(false);
    active = false;
}
