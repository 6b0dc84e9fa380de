#pragma once

#include "tools/create/AddAccessoryTool.h"

// The tools of the water features placed as models: each places its class's model with one click, from its class's
// defaults (the fountain's and the waterfall's model and elevation, the jet's and the sprinkler head's own numbers),
// upright at the model's own size.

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

class AddJumpingJetTool : public AddAccessoryTool
{
public:
    explicit AddJumpingJetTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddJumpingJetTool, AddAccessoryTool);
    // The point, the angle, the elevation, the on and off times, the start delay and the flow rate.
    void InitObject(const Vec3& at) override;
};

class AddSprinklerHeadTool : public AddAccessoryTool
{
public:
    explicit AddSprinklerHeadTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddSprinklerHeadTool, AddAccessoryTool);
    // The point, the fan's angle and radius, the elevation and whether it sprays in the walkthrough.
    void InitObject(const Vec3& at) override;
};
