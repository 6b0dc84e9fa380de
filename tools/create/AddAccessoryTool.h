#pragma once

#include "tools/create/SingleClickTool.h"

// Places a model on the ground (the terrain, patios and patio stairs): the preview follows the cursor and one click
// places it. The tools of the other model-based classes derive from it and give their class's initialisation.
class AddAccessoryTool : public SingleClickTool
{
public:
    // The pick of the ground under the cursor: the terrain, patios and patio stairs.
    static constexpr uint32_t kPickMode = 0x20000;

    explicit AddAccessoryTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddAccessoryTool, SingleClickTool);

    uint32_t GetPickMode() const override { return kPickMode; }
    // The model, the point, no size and no turn (the model's own), the elevation, align to terrain, keep aspect.
    void InitObject(const Vec3& at) override;
};
