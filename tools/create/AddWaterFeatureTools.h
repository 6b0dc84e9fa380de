#pragma once

#include "tools/create/AddAccessoryTool.h"

// The tools of the water features placed as models: each places its class's model with one click, from its class's
// defaults (the model and the elevation), upright at the model's own size.

class AddFountainTool : public AddAccessoryTool
{
public:
    explicit AddFountainTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddFountainTool, AddAccessoryTool);
    // The model, the point, the elevation.
    void InitObject(const Vec3& at) override;
};

class AddWaterfallTool : public AddAccessoryTool
{
public:
    explicit AddWaterfallTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddWaterfallTool, AddAccessoryTool);
    // The model, the point, the elevation.
    void InitObject(const Vec3& at) override;
};
