#pragma once

#include "core/math/Matrix.h"
#include "engine/render/RenderItem.h"

class WaterSurface;

// A water surface queued for the late drawing of its frame: the surface (not owned) with the world matrix
// it was queued under, drawn as one triangle strip in the water render mode with its colour stream.
class WaterRenderItem : public RenderItem
{
public:
    WaterRenderItem(float key, const Matrix& transform, WaterSurface* surface);

    void Draw(DrawContext& context) override;
    // The world matrix of the next queueing (a surface lends the same item every frame).
    void SetTransform(const Matrix& transform) { matrix = transform; }

private:
    Matrix matrix;
    WaterSurface* water;
};
