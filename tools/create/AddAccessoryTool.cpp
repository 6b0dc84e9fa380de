/*
 * Sets up the accessory preview that the single-click placing moves over the ground, rereading the
 * class's defaults on each call so that a changed default shows at the next set-up.
 */
#include "tools/create/AddAccessoryTool.h"

#include "objects/plants/models/Accessory.h"

AddAccessoryTool::AddAccessoryTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

void AddAccessoryTool::InitObject(const Vec3& at)
{
    auto* accessory = dynamic_cast<Accessory*>(GetPreview());
    // With no preview yet, or one of another class, nothing is set up.
    if (!accessory)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    const bool align = defaults.Flag(Accessory::kPropAlign);
    accessory->Init(model, at, Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), elevation, align, true);
}
