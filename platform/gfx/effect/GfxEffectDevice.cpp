/*
 * Finds a device's effect side by a run-time cross-cast.
 */
#include "platform/gfx/effect/GfxEffectDevice.h"

GfxEffectDevice* GfxEffectDevice::Of(GfxDevice* device)
{
    return dynamic_cast<GfxEffectDevice*>(device);
}
