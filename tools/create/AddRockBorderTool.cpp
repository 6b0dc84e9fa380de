/*
 * Describes a rock border's outline to the shape tool and builds the border from the points and
 * the class's defaults.
 */
#include "tools/create/AddRockBorderTool.h"

#include "objects/water/RockBorder.h"

AddRockBorderTool::AddRockBorderTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddRockBorderTool::GetOutlineRow() const
{
    // Unlike the terrain outlines this one is picked on walkable ground and has ground mode 2,
    // which the preview line hands to the spline.
    static constexpr OutlineRow kRow{2, kPickWalkable,  LineSharpness::Share, RockBorder::kPropSharpness,
                                     2, Closing::Passed};
    return kRow;
}

Object* AddRockBorderTool::CreateObject(bool closed)
{
    auto* border = CreateClassObject<RockBorder>();
    if (!border)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const std::vector<float> sharpness = SharpnessList(RockBorder::kPropSharpness);
    const float size = defaults.Number(RockBorder::kPropSize);
    const bool smooth = defaults.Flag(RockBorder::kPropSmooth);
    const std::string texture = defaults.Text(RockBorder::kPropTexture);
    border->Init(points, sharpness, size, smooth, closed, texture);
    return border;
}
