/*
 * Times the drops into one cell of a water surface. Setup stores the end time, the interval and
 * the surface's serial; Simulate then checks the lifetime, the target and the target's water, in
 * that order, before it touches the surface.
 */
#include "engine/water/WaterRippleEmitter.h"

#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/math/Random.h"
#include "engine/water/WaterRippleTarget.h"
#include "engine/water/WaterSurface.h"

WaterRippleEmitter::WaterRippleEmitter(const ObjectHandle& ownHandle) : Effect(ownHandle) {}

WaterRippleEmitter::~WaterRippleEmitter() = default;

void WaterRippleEmitter::Draw(DrawContext&) {}

void WaterRippleEmitter::Setup(int32_t cell, Control* target, WaterSurface* water, float strength, float frequency,
                               float lifetime)
{
    const float now = FrameClock::GetRunningTime();
    Cell = cell;
    Target = target ? ObjectHandle(target) : ObjectHandle();
    surface = water;
    // Read while the surface exists; Simulate later hands pointer and serial to the target without
    // reading the surface.
    SurfaceSerial = water ? water->Serial : 0;
    Strength = strength;
    LastDrop = now - RandomFloat(0.0f, 1.0f);
    EndTime = now + lifetime;
    // A frequency that is no number drops as rarely as the slowest.
    Interval = frequency > kMinFrequency ? 1.0f / frequency : 1.0f / kMinFrequency;
}

bool WaterRippleEmitter::Simulate()
{
    const float now = FrameClock::GetRunningTime();
    if (now >= EndTime)
        return false;
    Control* target = ObjectTable::Get().FindObject(Target);
    if (!target || !target->IsKindOf(ClassIds::Object))
        return false;
    // The target rebuilt or dropped its water: the cell is gone with it.
    if (const auto* water = dynamic_cast<const WaterRippleTarget*>(target);
        water && !water->HoldsWater(surface, SurfaceSerial))
        return false;
    // The lifetime runs on while inactive, but LastDrop stands still, so a drop may follow at once
    // on activation.
    if (!active)
        return true;
    if (now - LastDrop < Interval)
        return true;
    if (surface)
        surface->AddDrop(Cell, Strength);
    // Counted from now, so missed drops are not made up: with an Interval of 0.5, a two-second gap
    // gives one drop.
    LastDrop = now;
    return true;
}
