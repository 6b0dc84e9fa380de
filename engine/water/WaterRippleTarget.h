#pragma once

#include <cstdint>

#include "core/math/Vec3.h"

class Control;
class WaterRippleEmitter;
class WaterSurface;

// A scene object with water that ripple emitters can drop into (ponds, streams, placed models whose
// parts hold water). Such a class derives from this interface as well as from its object base.
class WaterRippleTarget
{
public:
    virtual ~WaterRippleTarget();

    // Makes an emitter on the object's water at the point (the object finds the cell), set up with the
    // strength, the frequency (drops per second) and an endless lifetime, attached to the owner in the scene;
    // null when the point lies on none of its water.
    virtual WaterRippleEmitter* EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner) = 0;
    // Whether the surface of the serial (the address compared, never read) is still the object's water: an emitter
    // started on water the object has since replaced or freed stops. Default: true.
    virtual bool HoldsWater(const WaterSurface* surface, uint64_t serial) const;
};

// Ripples on the target's water: the target makes the emitter when it has water (it is a WaterRippleTarget);
// null for any other target, a null target and a point on none of its water.
WaterRippleEmitter* AddWaterRipple(const Vec3& point, float strength, float frequency, Control* target, Control* owner);
