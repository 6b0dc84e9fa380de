#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Vec3.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/effects/Effect.h"
#include "engine/effects/Particle.h"
#include "engine/effects/ParticleRenderItem.h"

class PropertyBag;
class Shader;
class Texture;

// The effect behind sprays and splashes (fountains, jets, sprinklers, waterfalls), described by a
// definition of type "Particle": where particles start, how fast and in which spread of directions they
// leave, how they grow, spin, fade and animate, how many leave per second and how many live at once. It
// keeps a pool of particle records it recycles, advances every live particle once a frame, emits while
// active (at most one particle a frame) and draws its particles as camera-facing quads in one render item
// sorted by its distance from the eye. It never ends by itself: its owner removes it. The water features
// scale Vel, Accel, the four size fields and Alpha of a new emitter to their own settings.
class ParticleEmitter : public Effect
{
public:
    // The shader of a definition without "Shader".
    static constexpr const char* kDefaultShader = "data\\shader\\sprite3d.fx";

    explicit ParticleEmitter(const ObjectHandle& handle);
    // Deletes the records and gives back the textures and the shader.
    ~ParticleEmitter() override;

    // Queues the emitter's render item while a particle lives: the one it keeps, so a frame allocates
    // nothing (a second draw before the flush queues an item of its own).
    void Draw(DrawContext& context) override;
    BRELLOW_CLASS(ParticleEmitter, Effect);
    // Advances and recycles the live particles, then emits one when active and due. Always true.
    bool Simulate() override;

    // Reads the definition (angles in degrees), moves Pos by the position and scales Vel per axis by the
    // direction; the first emission comes up to a second early; the shader and the texture frames load.
    void Init(const PropertyBag& properties, const Vec3& position, const Vec3& direction);
    // Draws every live particle, oldest first, in the sprite render mode in one pass (the render item's
    // drawing): one draw for each run of particles showing the same animation frame.
    void DrawParticles(DrawContext& context);

    int GetLiveCount() const { return static_cast<int>(live.size()); }
    int GetPoolCount() const { return static_cast<int>(pool.size()); }
    const std::vector<std::unique_ptr<Particle>>& GetLive() const { return live; }

    Vec3 Pos;
    Vec3 Vel;
    Vec3 Accel;
    float MaxDeltaH = 0.0f;
    float MaxDeltaP = 0.0f;
    float MinSize = 0.0f;
    float MaxSize = 0.0f;
    float MinSizeVel = 0.0f;
    float MaxSizeVel = 0.0f;
    float MinAngleVel = 0.0f;
    float MaxAngleVel = 0.0f;
    float MinLife = 0.0f;
    float MaxLife = 0.0f;
    // Held for the emitter's life; the quads are always drawn in the sprite render mode.
    Shader* shader = nullptr;
    // The animation frames (one reference each), never empty after Init.
    std::vector<Texture*> textures;
    int32_t MaxParticles = 0;
    float emitInterval = 0.0f;
    float lastEmitTime = 0.0f;
    float frameInterval = 0.0f;
    float Alpha = 1.0f;

private:
    // Lent to the render list by Draw; taken back out when the emitter goes.
    ParticleRenderItem renderItem{0.0f, this};
    // Gathers the particles' quads; its memory is kept from frame to frame.
    BillboardBatch batch;

    // A record for the next particle (from the pool, new, or the oldest live one), now at the end of the
    // live list; null when the emitter has no room for any particle.
    Particle* NextRecord();

    std::vector<std::unique_ptr<Particle>> pool;
    std::vector<std::unique_ptr<Particle>> live;
};
