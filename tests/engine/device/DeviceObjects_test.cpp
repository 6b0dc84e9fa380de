#include "engine/device/DeviceObjects.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine/EngineFixture.h"

namespace {

using Journal = std::vector<std::string>;

class DeviceObjectsTest : public EngineFixture
{
};

TEST_F(DeviceObjectsTest, HooksRunInTheirOrderThenEveryObjectOfTheTable)
{
    Journal calls;
    DeviceObjects::AddHooks([&] { calls.push_back("release 1"); }, [&] { calls.push_back("restore 1"); });
    DeviceObjects::AddHooks({}, [&] { calls.push_back("restore 2"); });
    MakeControl("a");
    DeviceObjects::Release();
    DeviceObjects::Restore();
    EXPECT_EQ(calls, Journal({"release 1", "restore 1", "restore 2"}));
    EXPECT_EQ(TestControl::journal, Journal({"a:Release", "a:Restore"}));
}

// A holder made during a reset (a registry created on first use) adds its hooks while the hooks
// run: the walk must survive the list growing under it.
TEST_F(DeviceObjectsTest, AHookMayAddHooksWhileTheyRun)
{
    int added = 0;
    for (int i = 0; i < 40; ++i) {
        DeviceObjects::AddHooks([&] { DeviceObjects::AddHooks([&] { ++added; }, {}); }, {});
    }
    DeviceObjects::Release();
    // The hooks added during the walk run in the same walk.
    EXPECT_EQ(added, 40);
    DeviceObjects::ClearHooks();
    DeviceObjects::Release();
    EXPECT_EQ(added, 40);
}

} // namespace
