/*
 * Hands the draw call on to the emitter given at construction; a null emitter draws nothing.
 */
#include "engine/effects/ParticleRenderItem.h"

#include "engine/effects/ParticleEmitter.h"

ParticleRenderItem::ParticleRenderItem(float key, ParticleEmitter* emitter) : particles(emitter)
{
    sortKey = key;
}

void ParticleRenderItem::Draw(DrawContext& context)
{
    if (particles)
        particles->DrawParticles(context);
}
