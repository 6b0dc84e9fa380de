/*
 * Turns a drawn line into a hedge, with sharpness, width and height given as lists along the
 * points and leaf density and roundness as single values for the whole hedge.
 */
#include "tools/create/AddHedgeTool.h"

#include "objects/plants/hedges/Hedge.h"
#include "tools/create/ClassDefaults.h"

AddHedgeTool::AddHedgeTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddHedgeTool::GetOutlineRow() const
{
    // Closing is ignored, so unlike the edging the hedge gets neither a flag nor a repeated point.
    static constexpr OutlineRow kRow{2, kPickWalkable,   LineSharpness::ShareAboveZero, Hedge::kPropSharpness,
                                     2, Closing::Ignored};
    return kRow;
}

Object* AddHedgeTool::CreateObject(bool)
{
    auto* hedge = CreateClassObject<Hedge>();
    if (!hedge)
        return nullptr;
    // Reads the property named in the row, so the finished corners follow the same default as the
    // drawn ones.
    const std::vector<float> sharpness = SharpnessList(Hedge::kPropSharpness);
    const std::vector<float> widths = PointList(Hedge::kPropWidth);
    const std::vector<float> heights = PointList(Hedge::kPropHeight);
    ClassDefaults& defaults = Defaults();
    const float leafDensity = defaults.Number(Hedge::kPropLeafDensity);
    const float roundness = defaults.Number(Hedge::kPropRoundness);
    hedge->Init(points, sharpness, widths, heights, leafDensity, roundness);
    return hedge;
}
