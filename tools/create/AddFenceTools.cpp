/*
 * Creates fences, lot boundaries and fence gates. The first two are drawn as outlines: a row gives
 * the drawing rules and CreateObject builds the object from the collected points. The gate is
 * instead a preview that the hosted placing sets up, snaps into a fence and places with one click,
 * so its class has no outline and works through InitObject, AttachPreview and IsPreviewAttached.
 */
#include "tools/create/AddFenceTools.h"

#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "tools/create/ClassDefaults.h"

// ---- Fence

AddFenceTool::AddFenceTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddFenceTool::GetOutlineRow() const
{
    // A closed fence is told apart by its points alone: closing A, B, C gives A, B, C, A, which is
    // why CreateObject can leave its flag unnamed.
    static constexpr OutlineRow kRow{2, kPickWalkable, LineSharpness::One, -1, 2, Closing::FirstPointAppended};
    return kRow;
}

Object* AddFenceTool::CreateObject(bool)
{
    auto* fence = CreateClassObject<Fence>();
    if (!fence)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const std::string texture = defaults.Text(Fence::kPropTexture);
    const std::string style = defaults.Text(Fence::kPropStyle);
    const float elevation = defaults.Number(Fence::kPropElevation);
    const bool stepped = defaults.Flag(Fence::kPropStepped);
    const bool switchSides = defaults.Flag(Fence::kPropSwitchSides);
    fence->Init(points, texture, style, elevation, stepped, switchSides);
    return fence;
}

// ---- Lot boundary

AddLotBoundaryTool::AddLotBoundaryTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddLotBoundaryTool::GetOutlineRow() const
{
    // A boundary encloses ground, so it needs three points where a fence needs two, and closing
    // adds no repeated point.
    static constexpr OutlineRow kRow{3, kPickTerrain, LineSharpness::One, -1, 1, Closing::Ignored};
    return kRow;
}

Object* AddLotBoundaryTool::CreateObject(bool)
{
    auto* boundary = CreateClassObject<LotBoundary>();
    if (!boundary)
        return nullptr;
    // The cast keeps the bits of the signed value, so -1 becomes 0xFFFFFFFF.
    const auto color = static_cast<uint32_t>(Defaults().Integer(LotBoundary::kPropColor, -1));
    boundary->Init(points, color);
    return boundary;
}

// ---- Fence gate

AddFenceGateTool::AddFenceGateTool(const ObjectHandle& ownHandle) : AddHostedObjectTool(ownHandle) {}

FenceGate* AddFenceGateTool::GetGatePreview() const
{
    // Null without a preview or with one of another class; the callers below test for it before
    // use.
    return dynamic_cast<FenceGate*>(GetPreview());
}

bool AddFenceGateTool::IsPreviewAttached() const
{
    const FenceGate* gate = GetGatePreview();
    // This decides both drawing and placing in the shared code, so a gate without a fence stays
    // hidden and a click leaves it unplaced.
    return gate && gate->HasFence();
}

// The point is unused: the gate gets its place from the snap that follows.
void AddFenceGateTool::InitObject(const Vec3&)
{
    FenceGate* gate = GetGatePreview();
    if (!gate)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(FenceGate::kPropModel);
    const float width = defaults.Number(FenceGate::kPropWidth);
    const float openAngle = defaults.Number(FenceGate::kPropOpenAngle);
    const bool switchHinge = defaults.Flag(FenceGate::kPropSwitchHinge);
    gate->Init(model, width, openAngle, switchHinge);
}

void AddFenceGateTool::AttachPreview(const ScreenPoint& at)
{
    // Picked as a selection is, so the ray meets a fence's simplified shape.
    if (FenceGate* gate = GetGatePreview())
        PlaceOnHost(at, ClassIds::Fence, RayQuery::kPurposeSelection,
                    [gate](const Vec3& near) { gate->SnapToNearestFence(near); });
}
