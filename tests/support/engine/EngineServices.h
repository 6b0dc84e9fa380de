#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "platform/gfx/Gfx.h"
#include "platform/seam/Seam.h"

class DataFileSystem;
class LogCapture;
class ScratchFolder;
class SoundDevice;
class SoundSystem;

// The program-wide services of the engine that a test sets up, and the one order in which they end. A test asks
// for the services it needs (in any order); End takes down what was asked for in the order of the program's own
// teardown, each before what it holds on to:
//
//   1. the render list is emptied (its items point into meshes and objects);
//   2. the objects go (they hold textures, sounds and buffers);
//   3. what the layers above keep of these services goes (the settings hold the environment maps, which live in
//      the registries);
//   4. the sound system is shut down;
//   5. the device goes, with the windows it draws into, and the screen fonts' factory before comes back;
//   6. the resource registries go with every resource;
//   7. the effect pool is released, the graphics API factory emptied and the render host restored;
//   8. the data file system goes;
//   9. the user's folders are forgotten, the scratch folder goes, and the home folder and the environment come
//      back;
//  10. the log is no longer captured.
//
// The test keeps the objects it works with (the log, the folder, the data files, the device) in members of its
// own type; the services make them there and empty them at their place. Fixtures hold one in their base
// (EngineFixture, the application's fixtures) and end it in their TearDown; a test that needs the services for a
// while declares one after the members it fills and ends it (or leaves that to its destructor).
class EngineServices
{
public:
    EngineServices();
    // Ends what End has not.
    virtual ~EngineServices();
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // ---- What a test sets up

    // The render list is emptied at the end (and is not left flushing).
    void UseRenderList();
    // The objects the test makes (the object table) go before the services they may hold.
    void UseObjectTable();
    // The log into a file of its own, read back through the member.
    void CaptureLog(std::unique_ptr<LogCapture>& log);
    // A fresh scratch folder as the current and the home folder, with the data folder's "data/default".
    void MakeScratchFolder(std::unique_ptr<ScratchFolder>& folder);
    // The user's folders are "user/Pictures" and "user/Documents" of the scratch folder (none while *named is
    // false, when given).
    void UseScratchUserFolders(const bool* named = nullptr);
    // The home folder (and the current folder) come back at the end, whatever the test sets.
    void KeepHomeFolder();
    // The repository as the home folder: its data folder and its effects.
    void UseRepositoryHome();
    // The variable comes back at the end (set, or unset when it was not), whatever the test sets.
    void KeepEnvironment(const std::string& name);
    // The variable set until the end.
    void SetEnvironment(const std::string& name, const std::string& value);
    // OpenGL on the processor (Mesa's renderer) counts as hardware until the end: BRELLOW_SOFTWARE_GL is 1 unless
    // it is set already.
    void AllowProcessorGl();
    // The data file system over the home folder, made now (the test may delete or replace it).
    void OpenDataFiles(std::unique_ptr<DataFileSystem>& files);
    // Fresh resource registries.
    void CreateRegistries();
    // The render host until the end, when the one before comes back.
    void InstallRenderHost(RenderHost& host);
    // Every graphics API object comes from the factory until the end.
    void SetApiFactory(std::function<GfxApi*(GfxBackend)> factory);
    // The screen fonts of devices come from the factory until the end, when the one before comes back.
    void InstallScreenFonts(ScreenFontFactory& factory);
    // The sound system on the output (null: a program without sound).
    void StartSound(SoundSystem& sound, std::unique_ptr<SoundDevice> output);
    // The test's device, in a member of the test's own type (the test may delete or replace it).
    template <class T>
    void KeepDevice(std::unique_ptr<T>& device)
    {
        KeepDevice([&device] { device.reset(); });
    }
    // A device with the windows it draws into: the function deletes them, the device first.
    void KeepDevice(std::function<void()> deleteDevice);

    // ---- The end

    // Takes down every service set up, in the order above; a second call does nothing.
    void End();

protected:
    // The places of the layers above in the order. The objects: the engine's are those of the object table.
    virtual void DeleteObjects();
    // What the layers above keep of the engine's services.
    virtual void EndAbove() {}
    // After everything else.
    virtual void EndLast() {}

private:
    bool ended = false;
    bool renderList = false;
    bool objects = false;
    std::unique_ptr<LogCapture>* log = nullptr;
    std::unique_ptr<ScratchFolder>* folder = nullptr;
    bool userFolders = false;
    std::optional<std::string> previousHome;
    std::string previousFolder;
    std::map<std::string, std::optional<std::string>> previousEnvironment;
    std::unique_ptr<DataFileSystem>* files = nullptr;
    bool registries = false;
    ScopedInstall<RenderHost> renderHost;
    bool apiFactory = false;
    ScopedInstall<ScreenFontFactory> screenFonts;
    SoundSystem* sound = nullptr;
    std::function<void()> deleteDevice;
};
