/*
 * Describes a region's outline to the shape tool and builds the region from the points drawn.
 */
#include "tools/create/AddRegionTool.h"

#include "objects/terrain/ground/Region.h"

AddRegionTool::AddRegionTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddRegionTool::GetOutlineRow() const
{
    // With ShareAboveZero a default sharpness of 0 gives the preview line no sharpness values at
    // all, while CreateObject still passes a list of zeros.
    static constexpr OutlineRow kRow{3, kPickTerrain,    LineSharpness::ShareAboveZero, Region::kPropSharpness,
                                     1, Closing::Ignored};
    return kRow;
}

Object* AddRegionTool::CreateObject(bool)
{
    auto* region = CreateClassObject<Region>();
    if (!region)
        return nullptr;
    const std::vector<float> sharpness = SharpnessList(Region::kPropSharpness);
    const float materialSize = Defaults().Number(Region::kPropMaterialSize);
    region->Init(points, sharpness, materialSize);
    return region;
}
