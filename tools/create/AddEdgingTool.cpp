/*
 * Turns a drawn line into an edging band, whose sharpness, width and height are passed as lists
 * beside the points.
 */
#include "tools/create/AddEdgingTool.h"

#include "objects/terrain/walls/Edging.h"

AddEdgingTool::AddEdgingTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddEdgingTool::GetOutlineRow() const
{
    // Closing is passed on as a flag instead of a repeated point, so CreateObject has to hand it
    // to Init.
    static constexpr OutlineRow kRow{2, kPickWalkable,  LineSharpness::ShareAboveZero, Edging::kPropSharpness,
                                     2, Closing::Passed};
    return kRow;
}

Object* AddEdgingTool::CreateObject(bool closed)
{
    auto* edging = CreateClassObject<Edging>();
    if (!edging)
        return nullptr;
    const std::vector<float> sharpness = SharpnessList(Edging::kPropSharpness);
    // The single default width is spread into a list along the points.
    const std::vector<float> widths = PointList(Edging::kPropWidth);
    const std::vector<float> heights = PointList(Edging::kPropHeight);
    edging->Init(points, sharpness, closed, widths, heights);
    return edging;
}
