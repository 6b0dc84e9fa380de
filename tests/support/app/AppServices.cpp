/*
 * Adds the application's settings, settings store and object reset to the engine's ending order by
 * overriding steps that EngineServices::End calls.
 */
#include "support/app/AppServices.h"

#include "app/base/App.h"
#include "app/document/Settings.h"

AppServices::AppServices() = default;

AppServices::~AppServices()
{
    // The base's destructor no longer reaches the steps of this layer.
    End();
}

void AppServices::MakeSettings(std::unique_ptr<Settings>& made, SettingsStore& store)
{
    made = std::make_unique<Settings>(store);
    // Keeps the address of the test's pointer, so EndAbove also ends a replacement; the pointer
    // must outlive End.
    settings = &made;
}

void AppServices::InstallSettingsStore(SettingsStore& store)
{
    settingsStore.Install(&store);
}

void AppServices::DeleteObjects()
{
    App::Get().ResetForTests();
}

void AppServices::EndAbove()
{
    if (settings)
        settings->reset();
}

void AppServices::EndLast()
{
    settingsStore.Restore();
}
