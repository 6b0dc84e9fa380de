#pragma once

#include <cstdint>

#include "core/math/Vec3.h"

class ParticleEmitter;

// One particle of a spray, a plain record owned by its emitter and recycled by it. A new record is all
// zero.
struct Particle
{
    // Fills the record: dies `life` seconds of running time from now, first texture frame.
    void Init(const Vec3& position, const Vec3& velocity, const Vec3& acceleration, float startSize, float sizeVelocity,
              float startAlpha, float alphaVelocity, float startAngle, float angleVelocity, float life);
    // One step of the frame's time step; false once the particle is past its death time (it stays alive up
    // to and including that time).
    bool Update(const ParticleEmitter& emitter);

    Vec3 pos;
    Vec3 vel;
    Vec3 accel;
    float angle = 0.0f;
    float angleVel = 0.0f;
    // The quad's full edge length; never below 0.
    float size = 0.0f;
    float sizeVel = 0.0f;
    // 0..1.
    float alpha = 0.0f;
    float alphaVel = 0.0f;
    float deathTime = 0.0f;
    int32_t frame = 0;
    float lastFrameTime = 0.0f;
};
