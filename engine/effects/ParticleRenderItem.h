#pragma once

#include "engine/render/RenderItem.h"

class ParticleEmitter;

// An emitter's particles queued for the late drawing of the frame, sorted by the emitter's distance from
// the eye. The emitter is not owned: it lives through the frame.
class ParticleRenderItem : public RenderItem
{
public:
    ParticleRenderItem(float key, ParticleEmitter* emitter);

    void Draw(DrawContext& context) override;

private:
    ParticleEmitter* particles;
};
