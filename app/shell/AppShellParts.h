#pragma once

#include <memory>
#include <string>

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/shell/AppClipboard.h"
#include "app/shell/AppSceneShell.h"
#include "app/shell/AppToolHost.h"
#include "app/shell/AppViewportHost.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/image/ImageUtils.h"
#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "engine/text/GlyphScreenFont.h"
#include "engine/draw/DrawHost.h"
#include "engine/lightmap/LightmapHost.h"
#include "platform/process/InstanceLock.h"
#include "platform/seam/Seam.h"
#include "platform/settings/SettingsStore.h"

class AppDrawHost;
class AppLightmapHost;
class AppRenderHost;
class AppWin;
class UISkin;
class DataFileSystem;
class QtSettingsStore;
class SceneGroundHeightHost;
class Settings;

// Moves the system cursor for the endless drags of the view.
class AppCursorMover : public CursorMover
{
public:
    void MoveCursor(const ScreenPoint& screenPoint) override;
};

// The program's message boxes: the prompt dialog over the main frame.
class AppMessageBoxes : public MessageBoxHost
{
public:
    int ShowMessage(const std::string& text, uint32_t type, QWidget* parent) override;
    int ShowCaptionedMessage(const std::string& text, const std::string& caption, uint32_t type,
                             QWidget* parent) override;
};

// What the start-up makes for the shell and the teardown takes down, owned by
// the application object for the whole run. Each host the shell answers with
// is installed through its guard here, so it is taken out again whenever the
// parts go (the teardown, or the end after a fatal error).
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
    ScopedInstall<SettingsStore> settingsStoreInstall;
    // Fixes the home folder; the program's content.
    std::unique_ptr<DataFileSystem> dataFiles;
    // The interface skin, from after the data file system to the teardown's end of it.
    std::unique_ptr<UISkin> skin;
    // The help pages (a folder of the home folder).
    std::string helpPath;
    // The engine's questions to the application, installed as the render host,
    // and the viewport's, both before the device exists.
    std::unique_ptr<AppRenderHost> renderHost;
    ScopedInstall<RenderHost> renderHostInstall;
    AppViewportHost viewportHost;
    ScopedInstall<ViewportHost> viewportHostInstall;
    // The cursor mover of the endless drags and the message boxes.
    AppCursorMover cursorMover;
    ScopedInstall<CursorMover> cursorMoverInstall;
    AppMessageBoxes messageBoxes;
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
    // The drawing functions' questions (overlay lines, the font cache) and the
    // ground height of the curves, installed once the scene exists.
    std::unique_ptr<AppDrawHost> drawHost;
    ScopedInstall<DrawHost> drawHostInstall;
    std::unique_ptr<SceneGroundHeightHost> groundHeightHost;
    ScopedInstall<GroundHeightHost> groundHeightHostInstall;
    // The lightmap bake's questions (the scene, its progress dialog), installed once the scene exists.
    std::unique_ptr<AppLightmapHost> lightmapHost;
    ScopedInstall<LightmapHost> lightmapHostInstall;
    // The scene document's requests to the main frame, installed once the scene exists.
    AppSceneShell sceneShell;
    ScopedInstall<SceneShell> sceneShellInstall;
    // The editing tools' view, cursor, input state and context menu, installed once the scene exists.
    AppToolHost toolHost;
    ScopedInstall<ToolHost> toolHostInstall;
    // The desktop's clipboard, installed for copy and paste once the scene exists.
    AppClipboard clipboard;
    ScopedInstall<Clipboard> clipboardInstall;
    // The main frame (the view, the viewport and the device with it).
    std::unique_ptr<AppWin> frame;
    // The program's options.
    std::unique_ptr<Settings> settings;
    // Takes the draw, ground-height and lightmap hosts out again and deletes
    // them (teardown, and the end after a fatal error).
    void RemoveSceneHosts();
    // The devices' overlay fonts over the text layer, installed before the
    // device exists and taken out by the teardown.
    GlyphScreenFontFactory screenFonts;
    ScopedInstall<ScreenFontFactory> screenFontsInstall;
    // The interface font's line height.
    int uiLineHeight = 0;
};
