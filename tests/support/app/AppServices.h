#pragma once

#include <memory>

#include "platform/seam/Seam.h"
#include "platform/settings/SettingsStore.h"
#include "support/engine/EngineServices.h"

class Settings;

// The program-wide services of the application's tests: those of the engine (EngineServices) with the
// application's own at their places in the one order. The objects are the application's: every object of the
// table, then the application's device and font cache, go at once (App::ResetForTests); the settings go before
// the sound, the device and the registries, since they hold the environment maps of the time of day; the settings
// store the test installed comes back last.
class AppServices : public EngineServices
{
public:
    AppServices();
    ~AppServices() override;

    // The settings over the store, made now in the test's member (the test may delete or replace them).
    void MakeSettings(std::unique_ptr<Settings>& settings, SettingsStore& store);
    // The store of the program-wide values until the end, when the one before comes back.
    void InstallSettingsStore(SettingsStore& store);

protected:
    void DeleteObjects() override;
    void EndAbove() override;
    void EndLast() override;

private:
    std::unique_ptr<Settings>* settings = nullptr;
    ScopedInstall<SettingsStore> settingsStore;
};
