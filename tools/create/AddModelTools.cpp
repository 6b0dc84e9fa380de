/*
 * Sets up the previews of the four model tools, each from its own class's defaults. Every
 * InitObject casts the current preview to the class it expects, reads the defaults and hands them
 * to that object's Init together with the point. A preview that is missing or of another class is
 * left untouched, and no default is read for it.
 */
#include "tools/create/AddModelTools.h"

#include "objects/plants/Plant.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Rock.h"

AddColumnTool::AddColumnTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddColumnTool::InitObject(const Vec3& at)
{
    auto* column = dynamic_cast<Column*>(GetPreview());
    if (!column)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    column->Init(model, at, Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), elevation, false, true);
}

AddPlantTool::AddPlantTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddPlantTool::InitObject(const Vec3& at)
{
    auto* plant = dynamic_cast<Plant*>(GetPreview());
    if (!plant)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    plant->Init(model, at, elevation);
}

AddRockTool::AddRockTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddRockTool::InitObject(const Vec3& at)
{
    auto* rock = dynamic_cast<Rock*>(GetPreview());
    if (!rock)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    // The texture id is the rock's own, while the model and elevation ids are the accessory's,
    // shared with the other tools here.
    const std::string texture = defaults.Text(Rock::kPropTexture);
    rock->Init(model, at, elevation, texture);
}

AddLightTool::AddLightTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddLightTool::InitObject(const Vec3& at)
{
    auto* light = dynamic_cast<Light*>(GetPreview());
    if (!light)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    // The colour is read as a signed number and turned unsigned only at the call, so the fallback
    // -1 reaches Init as 0xFFFFFFFF.
    const int32_t color = defaults.Integer(Light::kPropColor, -1);
    light->Init(model, at, elevation, static_cast<uint32_t>(color));
}
