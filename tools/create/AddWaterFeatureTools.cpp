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
    fountain->Init(defaults.Text(Accessory::kPropModel), at, defaults.Number(Accessory::kPropElevation));
}

AddWaterfallTool::AddWaterfallTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddWaterfallTool::InitObject(const Vec3& at)
{
    auto* waterfall = dynamic_cast<Waterfall*>(GetPreview());
    if (!waterfall)
        return;
    ClassDefaults& defaults = Defaults();
    waterfall->Init(defaults.Text(Accessory::kPropModel), at, defaults.Number(Accessory::kPropElevation));
}
