#pragma once

#include <memory>
#include <utility>

#include "platform/gfx/GfxDeviceCore.h"

// The part every resource of every backend has the same: the device core it belongs to (GetDevice
// answers the core's device), and its place in the count of default-pool objects that keeps a
// device from being reset.
template <class Interface>
class GfxResourceBase : public Interface
{
public:
    GfxResult GetDevice(GfxDevice** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = core->device;
        if (!*device)
            return D3DERR_INVALIDCALL;
        (*device)->AddRef();
        return D3D_OK;
    }

    // Whether the resource was made by the device of that core.
    bool BelongsTo(const GfxDeviceCore* deviceCore) const { return core.get() == deviceCore; }

protected:
    GfxResourceBase(std::shared_ptr<GfxDeviceCore> deviceCore, bool countsAsDefault)
        : core(std::move(deviceCore)), counted(countsAsDefault)
    {
        if (counted)
            ++core->defaultPoolObjects;
    }
    ~GfxResourceBase() override
    {
        if (counted)
            --core->defaultPoolObjects;
    }

    std::shared_ptr<GfxDeviceCore> core;

private:
    bool counted;
};
