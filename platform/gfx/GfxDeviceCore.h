#pragma once

#include <cstdint>

#include "platform/gfx/Gfx.h"

// What a device and its resources share. Resources keep the core (not the device) alive, so a
// device can go while resources are still held: `device` is null from then on, and a resource
// answers GetDevice with D3DERR_INVALIDCALL. A backend with more to share (the OpenGL context)
// derives its own core from this one.
struct GfxDeviceCore
{
    virtual ~GfxDeviceCore() = default;

    GfxDevice* device = nullptr;
    // Textures, buffers and surfaces of the default pool that are still held (the swap chain's
    // own buffers not counted): a Reset needs 0.
    uint32_t defaultPoolObjects = 0;
    GfxCaps caps{};
};
