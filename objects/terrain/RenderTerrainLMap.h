#pragma once

#include "app/document/objects/Object.h"
#include "core/math/Box.h"

// The scene object that draws the terrain's lightmap pass (and the snap grid) after the ground-covering layers:
// one for every attached terrain, never saved, never selected.
class RenderTerrainLMap : public Object
{
public:
    static constexpr uint32_t kRenderPriority = 0x05000000u;

    // The box over the lot of the landscape setting "TerrainSize".
    explicit RenderTerrainLMap(const ObjectHandle& handle);

    BRELLOW_CLASS(RenderTerrainLMap, Object);

    void Draw(DrawContext& context) override;
    // Nothing meets it: the pick index leaves it out of every query but the user's.
    bool IsPickedOnlyBySelection() const override { return true; }
    uint32_t GetRenderPriority() const override;
    const Box& GetBounds() override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    void SetSelected(bool select) override;
    bool IsSelected() const override;

private:
    Box bounds;
};
