#pragma once

#include <functional>

// What the device calls around a reset: every holder of device objects lets
// them go before the reset and makes them anew after it. Holders outside the
// object table (the resource registries) add a pair of hooks; the objects of
// the table are reached through their own ReleaseDeviceObjects and
// RestoreDeviceObjects.
class DeviceObjects
{
public:
    DeviceObjects() = delete;

    // Before a device reset: the hooks release in the order they were added,
    // then every object of the table.
    static void Release();
    // After it: the hooks restore in the same order, then every object.
    static void Restore();
    // Adds a pair of calls for device objects kept outside the object table;
    // either may be empty.
    static void AddHooks(std::function<void()> release, std::function<void()> restore);
    // Drops every hook (tests).
    static void ClearHooks();
};
