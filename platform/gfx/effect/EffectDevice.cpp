/*
 * Casts a device to its effect interface, giving null without one.
 */
#include "platform/gfx/effect/EffectDevice.h"

EffectDevice* EffectDevice::Of(GfxDevice* device)
{
    return dynamic_cast<EffectDevice*>(device);
}
