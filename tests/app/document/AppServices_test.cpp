/*
 * Checks the order in which AppServices takes down what a test built with it. Each watched thing
 * has a predicate that tells whether it still stands, and each ending thing records its name with
 * the list of those still standing. The test builds everything, compares the full list, calls End
 * and compares the recorded lines. Since the callbacks hold references to the locals, those locals
 * are declared outside the block that holds the services.
 */
#include "support/app/AppServices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "core/io/ResourceRegistry.h"
#include "engine/resources/Resources.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/TestControl.h"
#include "support/app/AppFixture.h"
#include "support/engine/EndingOrder.h"

namespace {

using AppServicesTest = AppFixture;

// The application's objects go first, its settings (which hold the time of day's environment maps) before the
// device and the registries, and the settings store it installed comes back last.
TEST_F(AppServicesTest, TheSettingsEndBeforeTheDeviceAndTheRegistriesAndTheStoreComesBackLast)
{
    EndingOrder order;
    bool device = true;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    const SettingsStore* storeBefore = &SettingsStore::Get();
    order.Watch("objects", [] { return TestControl::liveCount > 0; });
    order.Watch("settings", [] { return Settings::Get() != nullptr; });
    order.Watch("device", [&device] { return device; });
    order.Watch("registries", [] { return EndingResource::alive; });
    order.Watch("settings store", [&store] { return &SettingsStore::Get() == &store; });
    {
        AppServices ending;
        ending.CreateRegistries();
        ending.KeepDevice([&device, &order] {
            // Cleared before the record is made, so the device does not list itself among the
            // things still standing.
            device = false;
            order.Ended("device");
        });
        ending.MakeSettings(settings, store);
        ending.InstallSettingsStore(store);
        MakeControl("object")->onDestroy = [&order] { order.Ended("object"); };
        Resources::Get().GetRegistry(Resources::RegistryKind::Textures)->Add(std::make_unique<EndingResource>(order));
        EXPECT_EQ(order.Standing(), "objects, settings, device, registries, settings store");
        ending.End();
        EXPECT_EQ(order.ended, (std::vector<std::string>{
                                   "object: settings, device, registries, settings store",
                                   "device: registries, settings store",
                                   "resource: settings store",
                               }));
    }
    // MakeSettings took the pointer by reference, and End emptied it through that reference.
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(&SettingsStore::Get(), storeBefore);
}

} // namespace
