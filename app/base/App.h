#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/DeferredControlMessages.h"
#include "core/base/ControlList.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectHandle.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "app/base/UndoStack.h"
#include "core/math/ScreenPoint.h"
#include "engine/preview/PreviewCache.h"
#include "engine/resources/Resources.h"
#include "engine/window/InputTarget.h"
#include "platform/gfx/GfxResult.h"

class AnimationClip;
class Control;
class PowerSaveGuard;
class CubeTexture;
class Device;
class FontCache;
class MainFrame;
class Model;
class QCursor;
class QWidget;
class ResourceInfo;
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
//
// It also holds what the program's start-up, main loop and teardown work on:
// the command-line flags, the main loop's clocks and statistics, the requests
// queued for the next frame, the cursors, the device and the pointers to the
// main frame and the scene. The bodies of the start-up (InitInstance), the main
// loop (Run, FrameTick, Housekeeping, DeliverRequests) and the teardown live
// with the shell (app/shell), the only library that builds the program's
// windows; programs that link only the layers below never call them. The
// frame's drawing (Render) is the application's own: the view answers its
// camera through FrameViewHost.
// The application is the windows' input target from its construction on.
class App : public InputTarget
{
public:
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

    // ---- Undo (UndoStack) ----

    // Pushes the action: the redo entries go, the action is performed and the document hears of the step.
    void AddUndoAction(std::unique_ptr<UndoAction> action) { undoStack.Add(std::move(action)); }
    void Undo() { undoStack.Undo(); }
    void Redo() { undoStack.Redo(); }
    std::optional<std::string> GetUndoName() const { return undoStack.GetUndoName(); }
    std::optional<std::string> GetRedoName() const { return undoStack.GetRedoName(); }
    void ClearUndo() { undoStack.Clear(); }
    UndoStack& GetUndoStack() { return undoStack; }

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
    // construction. The frame tick runs only while it is set.
    bool IsActive() const override;
    void SetActive(bool active) { activeFlag = active; }

    // Draws the control list into one frame (last to first) with the camera,
    // projection and client rectangle of the installed FrameViewHost (the
    // current view's); nothing without a device or while the main frame is
    // being sized or moved.
    void Render();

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
    // The catalog's previews (each a new reference the caller deletes, never null): a picture's, a model's and a
    // style file's.
    static PreviewCache& GetPreviewCache()
    {
        return static_cast<PreviewCache&>(*Resources::Get().GetRegistry(RegistryKind::Previews));
    }
    static std::unique_ptr<PreviewRef> FindPreview(std::string_view item)
    {
        return GetPreviewCache().GetImagePreview(item);
    }
    static std::unique_ptr<PreviewRef> GetPreview(std::string_view item) { return GetPreviewCache().GetPreview(item); }
    static std::unique_ptr<PreviewRef> GetStylePreview(std::string_view item)
    {
        return GetPreviewCache().GetStylePreview(item);
    }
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
    // Shuts the sound system down and deletes it (teardown).
    void DeleteSoundSystem();

    // ---- Message boxes ----

    // Message box types: the low four bits choose the buttons, the next four
    // the icon (any other icon value shows the exclamation mark).
    static constexpr uint32_t kMbOk = 0x00;
    static constexpr uint32_t kMbOkCancel = 0x01;
    static constexpr uint32_t kMbYesNoCancel = 0x03;
    static constexpr uint32_t kMbYesNo = 0x04;
    static constexpr uint32_t kMbIconStop = 0x10;
    static constexpr uint32_t kMbIconQuestion = 0x20;
    static constexpr uint32_t kMbIconExclamation = 0x30;
    static constexpr uint32_t kMbIconInformation = 0x40;
    // The pressed button.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;

    // The program's message box: string id formatted with argument (null: the
    // empty text) shown through the installed MessageBoxHost with the type's
    // buttons and icon, owned by parent; answers the pressed button. While
    // terminating it answers kIdCancel and shows nothing.
    static int MessageBox(int id, const char* argument, uint32_t type, QWidget* parent = nullptr);
    // The same under the caption of the string captionId instead of the program's name.
    static int CaptionedMessageBox(int id, const char* argument, int captionId, uint32_t type,
                                   QWidget* parent = nullptr);
    // An error the program goes on after: nothing while terminating, else the
    // formatted text is logged and shown with the stop icon.
    static void ErrorBox(int id, const char* argument, QWidget* parent = nullptr);

    // ---- Command line ----

    // The flags and the file of the command line (AppCommandLineInfo fills
    // them before start-up).
    struct CommandLine
    {
        // "software": never the hardware device ("HWAccelAllowed" 0 sets it too).
        bool softwareRendering = false;
        // "window": the walkthrough stays inside the main window.
        bool walkthroughInWindow = false;
        // "fps": the device shows the frame rate during the walkthrough.
        bool showFrameRate = false;
        // The landscape to open; empty when none was given.
        std::string file;
        // The whole command line as typed, for the log.
        std::string text;
    };
    CommandLine& GetCommandLine() { return commandLine; }
    const CommandLine& GetCommandLine() const { return commandLine; }

    // ---- Start-up, main loop and teardown (bodies in app/shell) ----

    // Start-up in the program's order; true when the main loop is to run, false
    // when another running copy holds the instance lock (nothing else is done).
    bool InitInstance();
    // The main loop: pumps the window system's events and runs a frame tick 16
    // ms after the end of the previous one, waiting for events in between;
    // returns the exit code once the main frame has closed (PostQuitMessage).
    int Run();
    // One frame: requests, deletions, the clock step, the control list's
    // update and at most one render; sleeps 100 ms instead while the program is
    // not the active application, its main frame is minimised or it is
    // terminating.
    void FrameTick();
    // The view's window is shown at the size its device is about to take for the first frame: the frame tick that
    // draws it runs now, unless a tick or a nested event loop (a dialog's) is under way, where the next tick comes
    // anyway. Between ticks the main loop may be held for a while by the window system's answers to the frame's
    // activation.
    void TickForFirstFrame();
    // Unloads the resources unused for more than a second (not before the
    // clock passed 1000 ms; never shaders).
    void Housekeeping();
    // Hands the requests queued before this call to their targets, in order;
    // requests queued meanwhile wait for the next frame.
    void DeliverRequests();
    // Teardown, in the program's order, after the main loop: windows, undo,
    // fonts, objects, settings and effect pool, sound, UI textures, the device
    // with the registries, the data file system, the cursors, the instance
    // lock and the power-save settings. Running it twice does nothing more.
    void Teardown();
    // Ends the main loop with the exit code once the current event is done.
    void PostQuitMessage(int exitCode);
    bool IsQuitPosted() const { return quitPosted; }

    // The requests queued for the next frame.
    DeferredControlMessages& GetDeferredRequests() { return deferredRequests; }

    // Frames counted in the current statistics window (at most 500 ms long),
    // its start, and the update and render milliseconds summed over it.
    struct FrameStatistics
    {
        uint32_t frames = 0;
        uint32_t windowStart = 0;
        uint32_t updateMs = 0;
        uint32_t renderMs = 0;
    };
    const FrameStatistics& GetFrameStatistics() const { return frameStatistics; }
    // The counts of the triangles the meshes' ray tests tested and hit since the start; they only grow.
    static uint32_t GetTrianglesTested();
    static uint32_t GetTrianglesHit();
    void ResetFrameCount() { frameStatistics.frames = 0; }

    // Seconds of every frame when not 0 (a movie being recorded); 0: the clock.
    float GetFixedTimeStep() const { return fixedTimeStep; }
    void SetFixedTimeStep(float seconds) { fixedTimeStep = seconds; }
    uint32_t GetLastTickTime() const { return lastTickTime; }
    uint32_t GetLastHousekeepingTime() const { return lastHousekeepingTime; }

    // The time step of a frame that starts at frameStart after a frame that
    // started at lastTick: their difference in seconds (a clock that wrapped
    // in between still gives the small positive difference), at most 0.1; a
    // fixed step replaces it.
    static float ComputeTimeStep(uint32_t frameStart, uint32_t lastTick, float fixedStep);

    // ---- The program's state ----

    // Tests: replaces the activation the frame tick looks at (the active flag
    // and the active window) with a fixed answer; empty: the real state again.
    void SetActivationForTests(std::optional<bool> active) { activationForTests = active; }
    std::optional<bool> GetActivationForTests() const { return activationForTests; }
    // Whether a frame tick does its work now: the main frame exists, is not
    // minimised and holds the active window, the program is active and not
    // ending. Otherwise the tick only waits.
    bool TicksNow() const;
    // How the frame tick sleeps while the program is inactive (tests count the
    // sleeps instead); empty: the real sleep, which handles the events that come
    // meanwhile and ends early once the program ticks again (or is told to quit).
    void SetSleepForTests(std::function<void(uint32_t milliseconds)> sleeper) { sleepForTests = std::move(sleeper); }
    void Sleep(uint32_t milliseconds);

    // The main frame while it exists (null before and after).
    MainFrame* GetMainFrame() const { return mainFrame; }
    void SetMainFrame(MainFrame* frame) { mainFrame = frame; }
    // The scene while it exists (null before the scene document is made).
    Control* GetScene() const { return scene; }
    void SetScene(Control* sceneControl) { scene = sceneControl; }
    // The view's handle ({-1, 0} when there is none).
    ObjectHandle GetViewHandle() const { return viewHandle; }
    void SetViewHandle(const ObjectHandle& handle) { viewHandle = handle; }

    // The device made by the viewport, owned here until the teardown.
    Device* GetDevice() const { return device.get(); }
    void AdoptDevice(std::unique_ptr<Device> newDevice);
    // Deletes the device (teardown and tests).
    void DeleteDevice();

    // The cursor table: 40 cursors selected by index; null for an index
    // outside it or a cursor that did not load.
    static constexpr int kCursorCount = 40;
    const QCursor* GetCursor(int index) const;
    void SetCursor(int index, std::unique_ptr<QCursor> cursor);
    void DestroyCursors();

    // The cache of the texts drawn in the 3D view (made at start-up, deleted by
    // the teardown while the texture registry still exists).
    FontCache* GetFontCache() const { return fontCache.get(); }
    void SetFontCache(std::unique_ptr<FontCache> cache);

    // The descriptions of the content folders (made at start-up).
    ResourceInfo* GetResourceInfo() const { return resourceInfo.get(); }
    void SetResourceInfo(std::unique_ptr<ResourceInfo> info);

    // The installed font families and the font list text (string 1764, then
    // "," and each family). The start-up asks for them, and they are listed
    // when first wanted: asking the font library for every family took a
    // share of the start that the first frame does not need.
    std::vector<std::string>& GetFontFamilies()
    {
        ListAskedFonts();
        return fontFamilies;
    }
    std::string& GetFontListText()
    {
        ListAskedFonts();
        return fontListText;
    }
    void AskForFontList() { fontListAsked.store(true); }
    // The build date and time of the program, for the welcome line.
    const std::string& GetBuildStamp() const { return buildStamp; }
    void SetBuildStamp(std::string stamp) { buildStamp = std::move(stamp); }

    // Opens a landscape file as the document (a file dropped on the view, the command line): through the
    // installed DocumentOpener. False, with a log line, while none is installed.
    bool OpenDocumentFile(const std::string& path);

    // What the shell makes at start-up and takes down at the end (the settings,
    // the data file system, the main frame's helpers): defined by the shell,
    // owned here so that it lives as long as the application.
    class ShellParts
    {
    public:
        virtual ~ShellParts();
    };
    ShellParts* GetShellParts() const { return shellParts.get(); }
    void SetShellParts(std::unique_ptr<ShellParts> parts);

    // ---- Tests ----

    // Deletes every object of the table and returns the application to its
    // state after construction: empty table and control list, serial numbers
    // from 1, counters and clock at 0, not terminating, no hooks, inactive, no
    // requests, no main frame, scene or device, the main loop's clocks at 0.
    void ResetForTests();

private:
    // Lists the font families and makes the font list text when the start-up asked for them and they are not listed.
    void ListAskedFonts();

    UndoStack undoStack;
    ControlList controlList;
    std::unique_ptr<SoundSystem> soundSystem;
    std::unique_ptr<PowerSaveGuard> powerSaveGuard;

    CommandLine commandLine;
    FrameStatistics frameStatistics;
    uint32_t lastTickTime = 0;
    float fixedTimeStep = 0.0f;
    uint32_t lastHousekeepingTime = 0;
    // When the frame loop last let a silent sound output rest.
    uint32_t lastSoundRestTime = 0;
    DeferredControlMessages deferredRequests;
    bool quitPosted = false;
    // A frame tick is under way (past its sleep).
    bool ticking = false;
    int exitCode = 0;
    bool teardownDone = false;

    bool activeFlag = false;
    std::optional<bool> activationForTests;
    std::function<void(uint32_t)> sleepForTests;
    MainFrame* mainFrame = nullptr;
    Control* scene = nullptr;
    ObjectHandle viewHandle;
    std::unique_ptr<Device> device;
    std::array<std::unique_ptr<QCursor>, kCursorCount> cursors;
    std::unique_ptr<FontCache> fontCache;
    std::unique_ptr<ResourceInfo> resourceInfo;
    std::vector<std::string> fontFamilies;
    std::string fontListText;
    // Set by the start-up until the list is made; the first reader makes it, under the lock should two threads read.
    std::atomic<bool> fontListAsked{false};
    std::mutex fontListLock;
    std::string buildStamp;
    // The application is the windows' input target while it exists.
    ScopedInstall<InputTarget> inputTargetInstall;
    std::unique_ptr<ShellParts> shellParts;
};

// Passes the result on; a failure code is a DirectX error, which is logged
// ("DirectX error %XH: %s") and ends the program.
GfxResult CheckHResult(GfxResult result);
