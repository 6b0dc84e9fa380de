/*
 * Emits, ages and draws the particles of one spray. Records move between two lists: live, in order
 * of emission, and pool, holding spent records for reuse. Simulate first returns expired records
 * to the pool, then may take one through NextRecord and fill it. Draw only tests visibility and
 * queues a render item; the quads are drawn later, when DrawParticles is called. Init must come
 * before the first Simulate, because it sets the intervals, the limits and the textures.
 */
#include "engine/effects/ParticleEmitter.h"

#include <cmath>
#include <string>

#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/PropertyBag.h"
#include "core/io/Resource.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "engine/device/Device.h"
#include "engine/device/Shader.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/effects/ParticleRenderItem.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TextureFiles.h"

namespace {

// Vel turned by a random pitch, then a random heading, in its own frame (two draws; none for a zero
// velocity). The frame looks along the velocity with the vertical as its up; a velocity along the vertical
// itself (a fountain's jet) has no such frame, and takes the z axis as its up instead.
Vec3 TurnVelocity(const Vec3& velocity, float headingRange, float pitchRange)
{
    Vec3 out;
    // Squared length of the horizontal part. For a velocity of (0, 5, 0) it is 0 against a squared
    // length of 25, so the general turn is skipped and the z axis serves as up below. A near-zero
    // velocity goes to the general turn instead.
    const float horizontal = velocity.x * velocity.x + velocity.z * velocity.z;
    if (velocity.LengthSquared() < 1e-12f || horizontal > 1e-10f * velocity.LengthSquared())
        return RandomTurnDirection(out, velocity, headingRange, pitchRange);
    Matrix look;
    Matrix::SetLookAt(look, Vec3(), velocity, Vec3(0.0f, 0.0f, 1.0f));
    Matrix back = look;
    const bool invertible = back.TryInvert();
    // Both numbers are drawn before the invertible test, so the random sequence advances equally
    // on either path.
    const float pitch = RandomFloat(-pitchRange, pitchRange);
    const float heading = RandomFloat(-headingRange, headingRange);
    if (!invertible)
        return velocity;
    // Takes the velocity into the look frame, turns it there and brings it back with the inverse;
    // the order of these products matters.
    Matrix m = look;
    m.RotateX(pitch);
    m.RotateY(heading);
    m *= back;
    return velocity.TransformCoord(m);
}

} // namespace

ParticleEmitter::ParticleEmitter(const ObjectHandle& ownHandle) : Effect(ownHandle) {}

ParticleEmitter::~ParticleEmitter()
{
    // The render list may still hold a pointer to this member, so it must be taken out before the
    // member is destroyed.
    RenderList::Get().Remove(renderItem);
    ReleaseTextureList(textures);
    AssignResource(shader, static_cast<Shader*>(nullptr));
}

void ParticleEmitter::Init(const PropertyBag& properties, const Vec3& position, const Vec3& direction)
{
    properties.GetVector("Pos", Pos, Vec3());
    properties.GetVector("Vel", Vel, Vec3());
    properties.GetVector("Accel", Accel, Vec3());
    properties.GetAngle("MaxDeltaH", MaxDeltaH, 0.0f);
    properties.GetAngle("MaxDeltaP", MaxDeltaP, 0.0f);
    properties.GetFloat("MinSize", MinSize, 0.0f);
    properties.GetFloat("MaxSize", MaxSize, 0.0f);
    properties.GetFloat("MinSizeVel", MinSizeVel, 0.0f);
    properties.GetFloat("MaxSizeVel", MaxSizeVel, 0.0f);
    properties.GetAngle("MinAngleVel", MinAngleVel, 0.0f);
    properties.GetAngle("MaxAngleVel", MaxAngleVel, 0.0f);
    properties.GetFloat("MinLife", MinLife, 0.0f);
    properties.GetFloat("MaxLife", MaxLife, 0.0f);
    float particlesPerSecond = 0.0f;
    float framesPerSecond = 0.0f;
    properties.GetFloat("ParticlesSec", particlesPerSecond, 0.0f);
    properties.GetFloat("TexAnimFps", framesPerSecond, 0.0f);
    properties.GetInt("MaxParticles", MaxParticles, 0);
    std::string shaderName;
    std::string textureName;
    properties.GetString("Shader", shaderName, kDefaultShader);
    properties.GetString("Texture", textureName, "");
    properties.GetFloat("Alpha", Alpha, 1.0f);

    Pos = Pos + position;
    // A direction of (0, 1, 0) turns a Vel of (1, 5, 1) into (0, 5, 0): the direction scales each
    // axis and does not rotate the velocity.
    Vel = Vec3(Vel.x * direction.x, Vel.y * direction.y, Vel.z * direction.z);
    // Rates at or below the floors (and rates that are no numbers) take the floors.
    emitInterval = 1.0f / (particlesPerSecond > 0.01f ? particlesPerSecond : 0.01f);
    // 25 frames a second give 0.04 between frames; a missing or zero rate still gives one frame a
    // second.
    frameInterval = 1.0f / (framesPerSecond > 1.0f ? framesPerSecond : 1.0f);
    lastEmitTime = FrameClock::GetRunningTime() - RandomFloat(0.0f, 1.0f);
    AssignResource(shader, Resources::GetShader(shaderName));
    LoadTextureSequence(textureName, textures);
}

Particle* ParticleEmitter::NextRecord()
{
    // A spare record is used first, then a new one while the limit allows, and last the oldest
    // live one. With MaxParticles 2 and two live particles, the front one disappears early to make
    // room.
    if (pool.empty()) {
        if (static_cast<int64_t>(live.size()) < MaxParticles) {
            pool.push_back(std::make_unique<Particle>());
        } else if (!live.empty()) {
            pool.push_back(std::move(live.front()));
            live.erase(live.begin());
        } else {
            return nullptr;
        }
    }
    // Appending keeps live in order of emission, which is what makes its front the oldest. The
    // returned pointer stays owned by live.
    live.push_back(std::move(pool.front()));
    pool.erase(pool.begin());
    return live.back().get();
}

bool ParticleEmitter::Simulate()
{
    for (size_t i = 0; i < live.size();) {
        if (live[i]->Update(*this)) {
            ++i;
            continue;
        }
        // The record is moved out before its emptied slot is erased, and the index stays put
        // because the next particle slides into it.
        pool.push_back(std::move(live[i]));
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // An inactive emitter has already aged its particles above, so a spray that is switched off
    // dies away instead of vanishing.
    if (!active)
        return true;
    const float now = FrameClock::GetRunningTime();
    if (now - lastEmitTime < emitInterval)
        return true;
    // An emitter without room for a particle emits nothing.
    if (MaxParticles <= 0)
        return true;
    // The limit has to be tested before this call: with a limit of 0 and particles still alive,
    // NextRecord would recycle a live one.
    Particle* particle = NextRecord();
    if (!particle)
        return true;

    const float life = RandomFloat(MinLife, MaxLife);
    const Vec3 v = TurnVelocity(Vel, MaxDeltaH, MaxDeltaP);
    const float size = RandomFloat(MinSize, MaxSize);
    const float sizeVel = RandomFloat(MinSizeVel, MaxSizeVel);
    const float angleVel = RandomFloat(MinAngleVel, MaxAngleVel);
    const float angle = angleVel > 0.0f ? RandomFloat(0.0f, 360.0f) : 0.0f;
    // Shifts the birth point a little along the path, so particles do not all appear exactly at
    // Pos. A velocity of (0, 10, 0) and t = 0.05 start it 0.5 above.
    const float t = RandomFloat(0.0f, 0.05f);
    // Fully opaque at birth, clear at death; a particle without a life has nothing to fade over.
    const float alphaVel = life > 0.0f ? -1.0f / life : 0.0f;
    // A life of 4 gives an alphaVel of -0.25, taking alpha from 1 to 0 just as the particle dies.
    particle->Init(Pos + v * t, v, Accel, size, sizeVel, 1.0f, alphaVel, angle, angleVel, life);
    // Set to the present time and not stepped by the interval, so missed emissions are not made
    // up. With an interval of 0.05 and frames 0.1 apart, one particle leaves per frame.
    lastEmitTime = now;
    return true;
}

void ParticleEmitter::Draw(DrawContext& context)
{
    if (live.empty())
        return;
    // A spray wholly outside the view queues nothing: every sprite turns within half its diagonal of its particle.
    Box reach;
    bool first = true;
    for (const std::unique_ptr<Particle>& particle : live) {
        // Half the diagonal covers the quad at any spin angle: size 2 gives about 1.414.
        const float half = std::fabs(particle->size) * 0.5f * 1.4142136f;
        const Box sprite(particle->pos - Vec3(half, half, half), particle->pos + Vec3(half, half, half));
        if (first)
            reach = sprite;
        else
            reach.Extend(sprite);
        first = false;
    }
    if (!context.IsBoxVisible(reach))
        return;
    // Measured from Pos and not from the particles, so the whole spray sorts as one item.
    const float distance = (Pos - context.eye).Length();
    // A lent item is already queued under its sort key, so the key is changed only while the item
    // is free.
    if (!renderItem.IsLent()) {
        renderItem.sortKey = distance;
        if (context.AddKeptRenderItem(renderItem))
            return;
    }
    context.AddRenderItem(std::make_unique<ParticleRenderItem>(distance, this));
}

void ParticleEmitter::DrawParticles(DrawContext& context)
{
    Device* device = CurrentDevice;
    if (!device || textures.empty())
        return;
    // Nothing on the device has been changed yet, so returning here leaves no pass open.
    if (!batch.Begin(context))
        return;
    device->SetRenderMode(RenderModeSprite3D);
    device->BeginPass(0);
    for (const std::unique_ptr<Particle>& particle : live) {
        // An index outside the texture list falls back to frame 0; a negative one becomes a huge
        // unsigned value and does the same.
        const size_t frame = static_cast<size_t>(particle->frame) < textures.size() ? particle->frame : 0;
        // The batch takes half the edge length. The emitter's Alpha scales each particle's fade:
        // 0.5 and 0.5 give 0.25.
        batch.Add(particle->pos, textures[frame], particle->size * 0.5f, particle->angle, Alpha * particle->alpha);
    }
    // Quads still gathered in the batch must go out while the pass is open.
    batch.Flush();
    device->EndPass();
}
