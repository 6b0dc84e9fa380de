#pragma once

#include <memory>
#include <string>

#include "app/base/App.h"
#include "app/shell/AppClipboard.h"
#include "app/shell/AppSceneShell.h"
#include "engine/device/ScreenFont.h"
#include "platform/process/InstanceLock.h"

class AppDrawHost;
class AppLightmapHost;
class AppRenderHost;
class AppWin;
class DataFileSystem;
class QtSettingsStore;
class SceneGroundHeightHost;
class Settings;

// What the start-up makes for the shell and the teardown takes down, owned by
// the application object for the whole run.
class AppShellParts : public App::ShellParts
{
public:
    AppShellParts();
    ~AppShellParts() override;

    // The shell's parts of the application (made on first use).
    static AppShellParts& Of(App& app);

    // Held for the whole run: a second copy of the program gives up.
    InstanceLock instanceLock;
    // The program's settings file, installed as the settings store.
    std::unique_ptr<QtSettingsStore> settingsStore;
    // Fixes the home folder; the program's content.
    std::unique_ptr<DataFileSystem> dataFiles;
    // The help pages (a folder of the home folder).
    std::string helpPath;
    // The engine's questions to the application, installed as the render host.
    std::unique_ptr<AppRenderHost> renderHost;
    // The drawing functions' questions (overlay lines, the font cache) and the
    // ground height of the curves, installed once the scene exists.
    std::unique_ptr<AppDrawHost> drawHost;
    std::unique_ptr<SceneGroundHeightHost> groundHeightHost;
    // The lightmap bake's questions (the scene, its progress dialog), installed once the scene exists.
    std::unique_ptr<AppLightmapHost> lightmapHost;
    // The scene document's requests to the main frame.
    AppSceneShell sceneShell;
    // The desktop's clipboard, installed for copy and paste.
    AppClipboard clipboard;
    // The main frame (the view, the viewport and the device with it).
    std::unique_ptr<AppWin> frame;
    // The program's options.
    std::unique_ptr<Settings> settings;
    // Takes the draw, ground-height and lightmap hosts out again when they are
    // the installed ones (teardown, and the end after a fatal error).
    void RemoveSceneHosts();
    // The overlay-font factory installed before start-up, put back by the
    // teardown.
    ScreenFont::Factory previousScreenFontFactory;
    // The interface font's line height.
    int uiLineHeight = 0;
};
