/*
 * Describes a retaining wall's outline to the shape tool and builds the wall from the points and
 * the class's defaults.
 */
#include "tools/create/AddRetWallTool.h"

#include "objects/terrain/walls/RetWall.h"

AddRetWallTool::AddRetWallTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddRetWallTool::GetOutlineRow() const
{
    // Two points are enough, and Closing::Passed lets CreateObject learn whether the last click
    // fell on the first point.
    static constexpr OutlineRow kRow{2, kPickTerrain,   LineSharpness::ShareAboveZero, RetWall::kPropSharpness,
                                     1, Closing::Passed};
    return kRow;
}

Object* AddRetWallTool::CreateObject(bool closed)
{
    auto* wall = CreateClassObject<RetWall>();
    if (!wall)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const std::vector<float> sharpness = SharpnessList(RetWall::kPropSharpness);
    // Width and height are single defaults repeated for each point: four points with a default
    // height of 2 give 2, 2, 2, 2. All three lists must be made while the points are still there.
    const std::vector<float> widths = PointList(RetWall::kPropWidth);
    const std::vector<float> heights = PointList(RetWall::kPropHeight);
    const float cutHeight = defaults.Number(RetWall::kPropCutHeight);
    const bool cutTerrain = defaults.Flag(RetWall::kPropCutTerrain);
    const bool autoHeight = defaults.Flag(RetWall::kPropAutoHeight);
    const bool reverseCut = defaults.Flag(RetWall::kPropReverseCut);
    // A new wall always has its cap.
    const bool useCap = true;
    const bool level = defaults.Flag(RetWall::kPropLevel);
    wall->Init(points, sharpness, closed, widths, heights, cutHeight, cutTerrain, autoHeight, reverseCut, useCap,
               level);
    return wall;
}
