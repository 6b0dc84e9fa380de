#include "tools/create/AddWaterFeatureTools.h"

#include "objects/water/Fountain.h"
#include "objects/water/Waterfall.h"

AddFountainTool::AddFountainTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddFountainTool::InitObject(const Vec3& at)
{
    auto* fountain = dynamic_cast<Fountain*>(GetPreview());
    if (!fountain)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    fountain->Init(model, at, elevation);
}

AddWaterfallTool::AddWaterfallTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddWaterfallTool::InitObject(const Vec3& at)
{
    auto* waterfall = dynamic_cast<Waterfall*>(GetPreview());
    if (!waterfall)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    waterfall->Init(model, at, elevation);
}
