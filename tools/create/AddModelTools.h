#pragma once

#include "tools/create/AddAccessoryTool.h"

// The tools of the model-based classes: each places its class's model as the accessory tool does, from its own
// class's defaults.

// Columns stand upright: never aligned to the terrain.
class AddColumnTool : public AddAccessoryTool
{
public:
    explicit AddColumnTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddColumnTool, AddAccessoryTool);
    // The model, the point, no size and no turn, the elevation, upright, keep aspect.
    void InitObject(const Vec3& at) override;
};

class AddPlantTool : public AddAccessoryTool
{
public:
    explicit AddPlantTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddPlantTool, AddAccessoryTool);
    // The model, the point, the elevation.
    void InitObject(const Vec3& at) override;
};

class AddRockTool : public AddAccessoryTool
{
public:
    explicit AddRockTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddRockTool, AddAccessoryTool);
    // The model, the point, the elevation, the rock texture.
    void InitObject(const Vec3& at) override;
};

class AddLightTool : public AddAccessoryTool
{
public:
    explicit AddLightTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddLightTool, AddAccessoryTool);
    // The model, the point, the elevation, the light's colour (-1 when the list has none).
    void InitObject(const Vec3& at) override;
};
