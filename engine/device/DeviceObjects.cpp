/*
 * Runs the registered callback pairs, then the object table, on either side of a device reset.
 * Both passes walk one shared list in insertion order, so a holder has to add its pair before the
 * reset that should reach it.
 */
#include "engine/device/DeviceObjects.h"

#include <utility>
#include <vector>

#include "core/base/ObjectTable.h"

namespace {

struct HookPair
{
    std::function<void()> release;
    std::function<void()> restore;
};

// Built on first use, so a hook can be added even during another source file's static
// initialisation.
std::vector<HookPair>& Hooks()
{
    static std::vector<HookPair> hooks;
    return hooks;
}

} // namespace

void DeviceObjects::Release()
{
    // By index, each call copied first: a hook may add hooks while it runs.
    for (size_t i = 0; i < Hooks().size(); ++i) {
        const std::function<void()> release = Hooks()[i].release;
        if (release)
            release();
    }
    ObjectTable::Get().ReleaseDeviceObjects();
}

void DeviceObjects::Restore()
{
    // The size is read again on each turn, so a pair added by a running hook is still called in
    // this pass.
    for (size_t i = 0; i < Hooks().size(); ++i) {
        const std::function<void()> restore = Hooks()[i].restore;
        if (restore)
            restore();
    }
    ObjectTable::Get().RestoreDeviceObjects();
}

void DeviceObjects::AddHooks(std::function<void()> release, std::function<void()> restore)
{
    Hooks().push_back({std::move(release), std::move(restore)});
}

void DeviceObjects::ClearHooks()
{
    Hooks().clear();
}
