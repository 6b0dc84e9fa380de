#include "support/app/AppServices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "core/io/Resource.h"
#include "core/io/ResourceRegistry.h"
#include "engine/resources/Resources.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/TestControl.h"
#include "support/app/AppFixture.h"

namespace {

// What still stood as each service went, in the order they went.
std::vector<std::string> ended;
// A resource in the registries (asking the registries for one would make them again).
bool resourceAlive = false;
const bool* deviceUp = nullptr;
const SettingsStore* ownStore = nullptr;

std::string StillStanding()
{
    std::vector<std::string> up;
    if (TestControl::liveCount > 0)
        up.push_back("objects");
    if (Settings::Get())
        up.push_back("settings");
    if (*deviceUp)
        up.push_back("device");
    if (resourceAlive)
        up.push_back("registries");
    if (&SettingsStore::Get() == ownStore)
        up.push_back("settings store");
    std::string text;
    for (const std::string& name : up)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

void Ended(const std::string& what)
{
    ended.push_back(what + ": " + StillStanding());
}

class EndingResource : public Resource
{
public:
    EndingResource() : Resource("ending.jpg") {}
    ~EndingResource() override
    {
        resourceAlive = false;
        Ended("resource");
    }
    void Load() override {}
    void Unload() override {}
};

using AppServicesTest = AppFixture;

// The application's objects go first, its settings (which hold the time of day's environment maps) before the
// device and the registries, and the settings store it installed comes back last.
TEST_F(AppServicesTest, TheSettingsEndBeforeTheDeviceAndTheRegistriesAndTheStoreComesBackLast)
{
    ended.clear();
    bool device = true;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    const SettingsStore* storeBefore = &SettingsStore::Get();
    deviceUp = &device;
    ownStore = &store;
    {
        AppServices ending;
        ending.CreateRegistries();
        ending.KeepDevice([&device] {
            device = false;
            Ended("device");
        });
        ending.MakeSettings(settings, store);
        ending.InstallSettingsStore(store);
        MakeControl("object")->onDestroy = [] { Ended("object"); };
        Resources::Get().GetRegistry(Resources::RegistryKind::Textures)->Add(std::make_unique<EndingResource>());
        resourceAlive = true;
        EXPECT_EQ(StillStanding(), "objects, settings, device, registries, settings store");
        ending.End();
        EXPECT_EQ(ended, (std::vector<std::string>{
                             "object: settings, device, registries, settings store",
                             "device: registries, settings store",
                             "resource: settings store",
                         }));
    }
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(&SettingsStore::Get(), storeBefore);
}

} // namespace
