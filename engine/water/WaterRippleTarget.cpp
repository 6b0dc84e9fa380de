/*
 * Passes ripple requests on to targets that implement the water interface.
 */
#include "engine/water/WaterRippleTarget.h"

#include "core/base/Control.h"

WaterRippleTarget::~WaterRippleTarget() = default;

bool WaterRippleTarget::HoldsWater(const WaterSurface*, uint64_t) const
{
    return true;
}

WaterRippleEmitter* AddWaterRipple(const Vec3& point, float strength, float frequency, Control* target, Control* owner)
{
    // A cross-cast from Control to a separate base; a null target gives null here too.
    auto* water = dynamic_cast<WaterRippleTarget*>(target);
    return water ? water->EmitRippleAt(point, strength, frequency, owner) : nullptr;
}
