#include "app/shell/AppShellParts.h"

#include "app/document/Settings.h"
#include "app/shell/AppRenderHost.h"
#include "app/shell/AppWin.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/RenderHost.h"
#include "platform/settings/QtSettingsStore.h"

AppShellParts::AppShellParts() = default;

AppShellParts::~AppShellParts()
{
    // The teardown normally took these down in its order already; after a fatal
    // error the process ends through here.
    frame.reset();
    settings.reset();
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
