#pragma once

#include <cstdint>

#include "core/base/ObjectHandle.h"
#include "engine/effects/Effect.h"

class WaterSurface;

// An effect that drops impulses into one cell of a water surface at a steady rate, for as long as its
// lifetime lasts and the object whose water it ripples exists. Ponds and streams make one for each ripple
// point (fish, fountains, jets, falling water). It has no keys and is never saved.
class WaterRippleEmitter : public Effect
{
public:
    // Frequencies at or below this drop once every 1 / kMinFrequency seconds.
    static constexpr float kMinFrequency = 0.05f;

    explicit WaterRippleEmitter(const ObjectHandle& handle);
    ~WaterRippleEmitter() override;

    // Draws nothing: the surface shows the ripples.
    void Draw(DrawContext& context) override;
    BRELLOW_CLASS(WaterRippleEmitter, Effect);

    // The cell, the target object (its handle is kept), the surface (not owned: the target's), the drop
    // strength, the frequency in drops per second and the lifetime in seconds of running time. The first
    // drop comes up to a second early, so emitters started together drop at different moments.
    void Setup(int32_t cell, Control* target, WaterSurface* surface, float strength, float frequency, float lifetime);
    // False once the lifetime is over or the target is no scene object any more; while active, one drop each
    // Interval.
    bool Simulate() override;

    WaterSurface* surface = nullptr;
    // The surface's serial when the emitter was set up.
    uint64_t SurfaceSerial = 0;
    ObjectHandle Target;
    int32_t Cell = 0;
    float LastDrop = 0.0f;
    float Interval = 0.0f;
    float Strength = 0.0f;
    float EndTime = 0.0f;
};
