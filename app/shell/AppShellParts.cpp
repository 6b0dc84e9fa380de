#include "app/shell/AppShellParts.h"

#include "app/controls/UISkin.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "app/shell/AppDrawHost.h"
#include "app/shell/AppLightmapHost.h"
#include "app/shell/AppRenderHost.h"
#include "app/shell/AppWin.h"
#include "core/io/DataFileSystem.h"
#include "platform/settings/QtSettingsStore.h"

AppShellParts::AppShellParts() = default;

AppShellParts::~AppShellParts()
{
    // The teardown normally took these down in its order already; after a fatal
    // error the process ends through here.
    frame.reset();
    settings.reset();
    RemoveSceneHosts();
    renderHostInstall.Restore();
    renderHost.reset();
    dataFiles.reset();
    settingsStoreInstall.Restore();
    settingsStore.reset();
    // The viewport's host, the scene shell and the clipboard are members:
    // their guards end before them.
}

AppShellParts& AppShellParts::Of(App& app)
{
    if (!app.GetShellParts())
        app.SetShellParts(std::make_unique<AppShellParts>());
    return *static_cast<AppShellParts*>(app.GetShellParts());
}

void AppShellParts::RemoveSceneHosts()
{
    drawHostInstall.Restore();
    drawHost.reset();
    groundHeightHostInstall.Restore();
    groundHeightHost.reset();
    lightmapHostInstall.Restore();
    lightmapHost.reset();
}
