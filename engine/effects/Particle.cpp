/*
 * Steps one particle through its life using the frame clock. Init sets an absolute death time, and
 * Update then moves, spins, grows, fades and animates the record until that time has passed.
 */
#include "engine/effects/Particle.h"

#include "core/base/FrameClock.h"
#include "engine/effects/ParticleEmitter.h"

void Particle::Init(const Vec3& position, const Vec3& velocity, const Vec3& acceleration, float startSize,
                    float sizeVelocity, float startAlpha, float alphaVelocity, float startAngle, float angleVelocity,
                    float life)
{
    pos = position;
    vel = velocity;
    accel = acceleration;
    size = startSize;
    sizeVel = sizeVelocity;
    alpha = startAlpha;
    alphaVel = alphaVelocity;
    angle = startAngle;
    angleVel = angleVelocity;
    deathTime = FrameClock::GetRunningTime() + life;
    frame = 0;
    lastFrameTime = 0.0f;
}

bool Particle::Update(const ParticleEmitter& emitter)
{
    const float now = FrameClock::GetRunningTime();
    const float dt = FrameClock::GetTimeStep();
    if (now > deathTime)
        return false;
    // Velocity changes before position, so the move below already uses the new velocity.
    vel = vel + accel * dt;
    angle += angleVel * dt;
    size += sizeVel * dt;
    // Written as a negation so that a size that is not a number also becomes 0.
    if (!(size > 0.0f))
        size = 0.0f;
    alpha += alphaVel * dt;
    if (!(alpha > 0.0f))
        alpha = 0.0f;
    else if (alpha >= 1.0f)
        alpha = 1.0f;
    pos = pos + vel * dt;
    // At most one frame is advanced per update, however long the step. With 4 textures, frame 3
    // wraps to 0.
    if (now - lastFrameTime >= emitter.frameInterval) {
        lastFrameTime = now;
        const auto frames = static_cast<int32_t>(emitter.textures.size());
        frame = frames > 0 ? (frame + 1) % frames : 0;
    }
    return true;
}
