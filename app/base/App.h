#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/ControlList.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectHandle.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "core/math/ScreenPoint.h"
#include "engine/resources/Resources.h"
#include "engine/window/InputTarget.h"

class AnimationClip;
class Control;
class PowerSaveGuard;
class CubeTexture;
class Model;
class Shader;
class SoundClip;
class SoundSystem;
class Texture;

// The one application object. It offers input to its control list [view,
// scene] and is where the shell and everything above it reach the program's
// services under their own names: the log and fatal errors (Program), the
// object table (ObjectTable), the frame clock (FrameClock), the resources and
// generated names (Resources) and the device-object hooks (DeviceObjects).
// Those services live in the layers below; the methods here forward to them.
// The application is the windows' input target from its construction on.
class App : public InputTarget
{
public:
    using FatalHandler = Program::FatalHandler;
    using RegistryKind = Resources::RegistryKind;
    using UITexture = Resources::UITexture;

    // Installs itself as the windows' input target and takes the power-save
    // guard (over the desktop's screen-saver inhibitor).
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    // Teardown: sets terminating, then deletes every object still in the table.
    ~App() override;

    // The application object, made on first use.
    static App& Get();

    // ---- Log and fatal errors (Program) ----

    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    [[noreturn]] static void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
    [[noreturn]] static void FatalById(int id, const char* argument) { Program::FatalById(id, argument); }
    static FatalHandler SetFatalHandler(FatalHandler handler) { return Program::SetFatalHandler(handler); }
    static std::string FormatStringResource(int id, const char* argument)
    {
        return Program::FormatStringResource(id, argument);
    }
    bool IsTerminating() const { return Program::IsTerminating(); }

    // ---- Object table (ObjectTable) ----

    ObjectHandle AllocHandle() { return ObjectTable::Get().AllocHandle(); }
    Control* FindObject(const ObjectHandle& handle) const { return ObjectTable::Get().FindObject(handle); }
    Control* CreateObject(int classId) { return ObjectTable::Get().CreateObject(classId); }
    Control* CreateObjectByName(const char* className) { return ObjectTable::Get().CreateObjectByName(className); }
    void DeleteObject(Control* object) { ObjectTable::Get().DeleteObject(object); }
    void DeleteObjectLater(Control* object) { ObjectTable::Get().DeleteObjectLater(object); }
    void RunPendingDeletions() { ObjectTable::Get().RunPendingDeletions(); }
    const ControlList& GetObjectTable() const { return ObjectTable::Get().GetObjects(); }
    int GetPendingDeletionCount() const { return ObjectTable::Get().GetPendingDeletionCount(); }

    // ---- Control list and input ----

    // The top-level controls, [view, scene], offered every input event.
    ControlList& GetControlList() { return controlList; }

    // Each offers the event to the control list and answers whether a control
    // took it. Points are in the viewport's client pixels.
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMButtonDown(const ScreenPoint& point) override;
    bool OnMButtonUp(const ScreenPoint& point) override;
    bool OnRButtonDown(const ScreenPoint& point) override;
    bool OnRButtonUp(const ScreenPoint& point) override;
    bool OnMouseWheel(int lines) override;
    // Swallowed (true) while terminating.
    bool OnMouseMove(const ScreenPoint& point) override;
    bool OnKeyDown(int virtualKey) override;
    bool OnKeyUp(int virtualKey) override;

    // The program is the active application: the main frame sets and clears
    // the flag as the program is activated and deactivated; false after
    // construction.
    bool IsActive() const override { return active; }
    void SetActive(bool on) { active = on; }

    // ---- Power saving ----

    // The one guard of the run: the walkthrough and the finishing of a
    // recorded movie hold it.
    PowerSaveGuard& GetPowerSaveGuard() { return *powerSaveGuard; }

    // ---- Device reset (DeviceObjects) ----

    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();
    void AddDeviceObjectHooks(std::function<void()> release, std::function<void()> restore);

    // ---- Frame clock (FrameClock) ----

    uint32_t GetFrameStartTime() const { return FrameClock::GetFrameStartTime(); }
    void SetFrameStartTime(uint32_t milliseconds) { FrameClock::SetFrameStartTime(milliseconds); }
    float GetTimeStep() const { return FrameClock::GetTimeStep(); }
    void SetTimeStep(float seconds) { FrameClock::SetTimeStep(seconds); }
    float GetRunningTime() const { return FrameClock::GetRunningTime(); }
    void SetRunningTime(float seconds) { FrameClock::SetRunningTime(seconds); }
    uint32_t GetFrameNumber() const { return FrameClock::GetFrameNumber(); }
    void SetFrameNumber(uint32_t frame) { FrameClock::SetFrameNumber(frame); }

    // ---- Generated names (Resources) ----

    int32_t NextGeneratedNameNumber() { return Resources::Get().NextGeneratedNameNumber(); }
    int32_t GetGeneratedNameCounter() const { return Resources::Get().GetGeneratedNameCounter(); }

    // ---- Resources (Resources) ----

    static Texture* GetTexture(std::string_view fileName, bool colorKey = false, bool allowLarge = false)
    {
        return Resources::GetTexture(fileName, colorKey, allowLarge);
    }
    static CubeTexture* GetCubeTexture(std::string_view fileName) { return Resources::GetCubeTexture(fileName); }
    static Texture* CreateTexture(std::string_view name, uint32_t width, uint32_t height, uint32_t levels,
                                  uint32_t format, uint32_t usage = 0)
    {
        return Resources::CreateTexture(name, width, height, levels, format, usage);
    }
    static Shader* GetShader(std::string_view fileName) { return Resources::GetShader(fileName); }
    static Model* GetModel(std::string_view fileName) { return Resources::GetModel(fileName); }
    static Model* GetModelInstance(std::string_view fileName, std::string_view instanceName)
    {
        return Resources::GetModelInstance(fileName, instanceName);
    }
    static Model* CreateModel(std::string_view name) { return Resources::CreateModel(name); }
    static AnimationClip* GetAnimation(std::string_view fileName) { return Resources::GetAnimation(fileName); }
    static SoundClip* GetSound(std::string_view fileName, bool is3D) { return Resources::GetSound(fileName, is3D); }

    void CreateResourceRegistries() { Resources::Get().CreateRegistries(); }
    void DeleteResourceRegistries() { Resources::Get().DeleteRegistries(); }
    ResourceRegistry* GetRegistry(RegistryKind kind) { return Resources::Get().GetRegistry(kind); }
    void LoadUITextures() { Resources::Get().LoadUITextures(); }
    void ReleaseUITextures() { Resources::Get().ReleaseUITextures(); }
    Texture* GetUITexture(UITexture which) const { return Resources::Get().GetUITexture(which); }

    // ---- Sound ----

    // The program's sound system (made on first use; set up by start-up,
    // shut down by the teardown).
    SoundSystem& GetSoundSystem();

    // ---- Tests ----

    // Deletes every object of the table and returns the application to its
    // state after construction: empty table and control list, serial numbers
    // from 1, counters and clock at 0, not terminating, no hooks, inactive.
    void ResetForTests();

private:
    ControlList controlList;
    std::unique_ptr<SoundSystem> soundSystem;
    std::unique_ptr<PowerSaveGuard> powerSaveGuard;
    bool active = false;
};
