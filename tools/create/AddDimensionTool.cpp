/*
 * Turns a drawn row of points into a dimension chain in the default colour and elevation.
 */
#include "tools/create/AddDimensionTool.h"

#include "objects/structures/annotations/Dimension.h"

AddDimensionTool::AddDimensionTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddDimensionTool::GetOutlineRow() const
{
    // Closing repeats the first point, so A, B, C becomes A, B, C, A; the object needs no closed
    // flag, and CreateObject leaves it unnamed.
    static constexpr OutlineRow kRow{2, kPickWalkable, LineSharpness::One, -1, 2, Closing::FirstPointAppended};
    return kRow;
}

Object* AddDimensionTool::CreateObject(bool)
{
    auto* dimension = CreateClassObject<Dimension>();
    if (!dimension)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const auto lineColor = static_cast<uint32_t>(defaults.Integer(Dimension::kPropLineColor, -1));
    const float elevation = defaults.Number(Dimension::kPropElevation);
    dimension->Init(points, lineColor, elevation);
    return dimension;
}
