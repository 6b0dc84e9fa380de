#include "app/shell/AppShellParts.h"

#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "app/shell/AppDrawHost.h"
#include "app/shell/AppLightmapHost.h"
#include "app/shell/AppRenderHost.h"
#include "app/shell/AppWin.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/RenderHost.h"
#include "engine/draw/DrawHost.h"
#include "engine/lightmap/LightmapHost.h"
#include "platform/settings/QtSettingsStore.h"

AppShellParts::AppShellParts() = default;

AppShellParts::~AppShellParts()
{
    // The teardown normally took these down in its order already; after a fatal
    // error the process ends through here.
    frame.reset();
    settings.reset();
    RemoveSceneHosts();
    if (renderHost && &RenderHost::Get() == renderHost.get())
        RenderHost::Install(nullptr);
    renderHost.reset();
    dataFiles.reset();
    if (settingsStore && &SettingsStore::Get() == settingsStore.get())
        SettingsStore::Install(nullptr);
    settingsStore.reset();
}

AppShellParts& AppShellParts::Of(App& app)
{
    if (!app.GetShellParts())
        app.SetShellParts(std::make_unique<AppShellParts>());
    return *static_cast<AppShellParts*>(app.GetShellParts());
}

void AppShellParts::RemoveSceneHosts()
{
    if (drawHost && &DrawHost::Get() == drawHost.get())
        DrawHost::Install(nullptr);
    drawHost.reset();
    if (groundHeightHost && &GroundHeightHost::Get() == groundHeightHost.get())
        GroundHeightHost::Install(nullptr);
    groundHeightHost.reset();
    if (lightmapHost && &LightmapHost::Get() == lightmapHost.get())
        LightmapHost::Install(nullptr);
    lightmapHost.reset();
}
