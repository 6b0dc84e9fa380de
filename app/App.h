#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/ControlList.h"
#include "core/ObjectHandle.h"
#include "core/ResourceRegistry.h"
#include "core/ScreenPoint.h"

class AnimationClip;
class Control;
class CubeTexture;
class Model;
class Shader;
class SoundClip;
class SoundSystem;
class Texture;

// The one application object. It owns the object table in which every
// registered object lives (scene objects, tools, the view, the scene,
// effects), hands out the handles by which objects refer to each other,
// offers input to its control list [view, scene], keeps the frame clock and
// the generated-name counter, and is the program's log and fatal-error
// service.
class App
{
public:
    // Called with the message of a fatal error after it has been logged; an
    // empty message means the error came without one. The handler shows the
    // message; it does not return normally (the process then ends with 1). A
    // handler that throws hands the error back to the code that raised it:
    // the application is then no longer terminating.
    using FatalHandler = void (*)(const char* message);

    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    // Teardown: sets terminating, then deletes every object still in the table.
    ~App();

    // The application object, made on first use.
    static App& Get();

    // ---- Log and fatal errors ----

    // Formats the message (cut to 4096 bytes) and writes it as one log line;
    // nothing while terminating.
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Sets terminating, logs the message ("Terminating without message" when
    // it is empty), shows it through the fatal handler (the default one writes
    // it to stderr) and ends the process with exit code 1. A fatal error while
    // the application is already terminating (during a fatal error or the
    // teardown) ends the process at once, logging and showing nothing more.
    [[noreturn]] static void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Fatal with the text of string id formatted with argument; the result is
    // shown unchanged, never read as a format.
    [[noreturn]] static void FatalById(int id, const char* argument);
    // Installs the handler (null: the default) and returns the previous one.
    static FatalHandler SetFatalHandler(FatalHandler handler);
    // The text of string id with argument put in place of its "%s" ("%%" is a
    // percent sign; no other directive is expanded). A null argument inserts
    // the empty text; an id without a string gives the empty text.
    static std::string FormatStringResource(int id, const char* argument);

    // Set by a fatal error and by the teardown; from then on no log lines, no
    // message boxes and no mouse movement.
    bool IsTerminating() const { return terminating; }

    // ---- Object table ----

    // A handle for a new object: the most recently freed index when there is
    // one, else a new (empty) slot at the end of the table; the magic is the
    // next serial number.
    ObjectHandle AllocHandle();
    // The object the handle names, or null.
    Control* FindObject(const ObjectHandle& handle) const;
    // A new object of the class, stored in the table under a new handle (the
    // slot stays empty for an abstract class). An id that no class has is
    // fatal.
    Control* CreateObject(int classId);
    // The same by class name, case ignored; a name that no class has is fatal.
    Control* CreateObjectByName(const char* className);
    // Deletes the object at once, empties its slot and frees its index. Null:
    // nothing.
    void DeleteObject(Control* object);
    // Queues the object for deletion at the start of the next frame and sets
    // its magic to 0 at once, so no handle resolves to it any more. Null, or an
    // object already queued: nothing.
    void DeleteObjectLater(Control* object);
    // Deletes the queued objects, the last queued first; objects queued by
    // those deletions are deleted in the same run.
    void RunPendingDeletions();

    const ControlList& GetObjectTable() const { return objectTable; }
    int GetPendingDeletionCount() const { return static_cast<int>(pendingDeletions.size()); }

    // ---- Control list and input ----

    // The top-level controls, [view, scene], offered every input event.
    ControlList& GetControlList() { return controlList; }

    // Each offers the event to the control list and answers whether a control
    // took it. Points are in the viewport's client pixels.
    bool OnLButtonDown(const ScreenPoint& point);
    bool OnLButtonUp(const ScreenPoint& point);
    bool OnMButtonDown(const ScreenPoint& point);
    bool OnMButtonUp(const ScreenPoint& point);
    bool OnRButtonDown(const ScreenPoint& point);
    bool OnRButtonUp(const ScreenPoint& point);
    bool OnMouseWheel(int lines);
    // Swallowed (true) while terminating.
    bool OnMouseMove(const ScreenPoint& point);
    bool OnKeyDown(int virtualKey);
    bool OnKeyUp(int virtualKey);

    // ---- Device reset ----

    // Before a device reset: the device-object hooks release in the order they
    // were added, then every object of the table. After it: the hooks restore,
    // then every object.
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();
    // Adds a pair of calls for device objects kept outside the object table
    // (the resource registries).
    void AddDeviceObjectHooks(std::function<void()> release, std::function<void()> restore);

    // ---- Frame clock ----

    // Milliseconds of the program clock at the start of the current frame;
    // also the last-use stamp of resources (0 means never used).
    uint32_t GetFrameStartTime() const { return frameStartTime; }
    void SetFrameStartTime(uint32_t milliseconds) { frameStartTime = milliseconds; }
    // Seconds of the current frame.
    float GetTimeStep() const { return timeStep; }
    void SetTimeStep(float seconds) { timeStep = seconds; }
    // Seconds since start: the sum of all time steps (drives wind sway,
    // animation and effects).
    float GetRunningTime() const { return runningTime; }
    void SetRunningTime(float seconds) { runningTime = seconds; }
    // Number of frames run.
    uint32_t GetFrameNumber() const { return frameNumber; }
    void SetFrameNumber(uint32_t frame) { frameNumber = frame; }

    // ---- Generated names ----

    // The next number for a generated model or texture name: the counter is
    // increased before each use and never reset while the program runs, so no
    // generated name is given twice.
    int32_t NextGeneratedNameNumber() { return ++generatedNameCounter; }
    int32_t GetGeneratedNameCounter() const { return generatedNameCounter; }

    // ---- Resources (bodies in app/AppResources.cpp) ----

    // The resource registries, one per kind, keyed by name without regard to
    // case; each holds one reference on every resource it contains.
    enum class RegistryKind
    {
        Textures,
        CubeTextures,
        Shaders,
        Models,
        Sounds,
        Animations,
        Count,
    };
    // The textures the application loads at start-up and keeps for the run.
    enum class UITexture
    {
        CtrlPoint,      // "data\ui\CtrlPoint.tga"
        SelCtrlPoint,   // "data\ui\SelCtrlPoint.tga"
        FirstCtrlPoint, // "data\ui\FirstCtrlPoint.tga"
        White,          // stands in for a missing texture in the device's slots
        Lightmap,       // the default lightmap texture of every material
        NearDetail,     // the default near detail texture (fading contrast)
        FarDetail,      // the default far detail texture (constant contrast)
        Count,
    };

    // The texture registry's entry of that name, or a new texture (colour
    // keyed and allowed the larger size when asked) loaded at once and
    // registered. Asking an existing texture for the colour key keys it. The
    // caller gets no reference of its own (AssignResource takes one).
    static Texture* GetTexture(std::string_view fileName, bool colorKey = false, bool allowLarge = false);
    // The cube-texture registry's entry of that name, or a new one loaded at
    // once and registered.
    static CubeTexture* GetCubeTexture(std::string_view fileName);
    // A new empty texture of that size, level count (0: the full chain) and
    // format, registered under name; a name already registered is fatal
    // ("Texture %s already exists").
    static Texture* CreateTexture(std::string_view name, uint32_t width, uint32_t height, uint32_t levels,
                                  uint32_t format, uint32_t usage = 0);
    // The shader registry's entry of that name, or a new shader compiled at
    // once and registered; null while there is no device or the device is the
    // software device. The caller gets no reference of its own.
    static Shader* GetShader(std::string_view fileName);
    // The model registry's entry of that file name, or a new model loaded at
    // once (the default model standing in for a missing file) and registered.
    // The caller gets no reference of its own.
    static Model* GetModel(std::string_view fileName);
    // A private copy of the model of fileName, registered as fileName, "|"
    // and the instance name (an empty instance name takes the next generated
    // number, so every such call gets a copy of its own). The copy shares the
    // source's buffers and holds a reference on the source.
    static Model* GetModelInstance(std::string_view fileName, std::string_view instanceName);
    // A new empty model, marked loaded, for generated geometry; a name already
    // registered is fatal ("Attempt to create duplicate model %s").
    static Model* CreateModel(std::string_view name);
    // The animation registry's entry of that file name, or a new clip loaded
    // at once and registered.
    static AnimationClip* GetAnimation(std::string_view fileName);
    // The sound registry's entry of that file name, or a new clip loaded at
    // once and registered. is3D goes to a new clip only: a clip registered
    // already is returned as it is, plain or 3D. The caller gets no reference
    // of its own.
    static SoundClip* GetSound(std::string_view fileName, bool is3D);

    // Creates the registries (the shaders' is never unloaded by housekeeping)
    // and hooks them to device resets; called once at start-up (and made on
    // first use when it was not).
    void CreateResourceRegistries();
    // Deletes every registry with its resources (teardown and tests).
    void DeleteResourceRegistries();
    ResourceRegistry* GetRegistry(RegistryKind kind);

    // Gets the seven UI textures with a reference each and turns the detail
    // textures into their detail forms.
    void LoadUITextures();
    // Drops the application's references to them.
    void ReleaseUITextures();
    // Null before LoadUITextures.
    Texture* GetUITexture(UITexture which) const { return uiTextures[static_cast<size_t>(which)]; }

    // ---- Sound ----

    // The program's sound system (made on first use; set up by start-up,
    // shut down by the teardown).
    SoundSystem& GetSoundSystem();

    // ---- Tests ----

    // Deletes every object of the table and returns the application to its
    // state after construction: empty table and control list, serial numbers
    // from 1, counters and clock at 0, not terminating, no hooks.
    void ResetForTests();

private:
    [[noreturn]] static void FatalText(const char* message);
    static void DefaultFatalHandler(const char* message);
    void DeleteAllObjects();

    ControlList controlList;
    ControlList objectTable;
    std::vector<int32_t> freeIndices;
    std::vector<Control*> pendingDeletions;
    std::unordered_set<const Control*> pendingSet;
    uint32_t nextMagic = 1;
    int32_t generatedNameCounter = 0;
    bool terminating = false;

    uint32_t frameStartTime = 0;
    float timeStep = 0.0f;
    float runningTime = 0.0f;
    uint32_t frameNumber = 0;

    struct DeviceObjectHooks
    {
        std::function<void()> release;
        std::function<void()> restore;
    };
    std::vector<DeviceObjectHooks> deviceObjectHooks;

    std::array<std::unique_ptr<ResourceRegistry>, static_cast<size_t>(RegistryKind::Count)> registries;
    std::array<Texture*, static_cast<size_t>(UITexture::Count)> uiTextures{};
    std::unique_ptr<SoundSystem> soundSystem;

    static FatalHandler fatalHandler;
};

// Points a holder's slot at a resource: the resource the slot held loses one
// reference, the new one (may be null) gains one. Nothing is unloaded or
// deleted here. Assigning the resource the slot already holds changes nothing.
template <class T>
T*& AssignResource(T*& slot, T* resource)
{
    if (resource)
        resource->AddRef();
    if (slot)
        slot->Release();
    slot = resource;
    return slot;
}
