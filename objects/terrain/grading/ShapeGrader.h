#pragma once

#include <cstdint>

#include "app/document/objects/OutlineOwner.h"
#include "core/math/Box.h"

class PropList;
class PropertyStream;

// What the graders drawn from a shape share (area graders, path graders, slopes): the shape and the bounds, the
// terrain's part in their lives (told when one is added or removed, its edit bracket opened and closed with the
// grader's own), the pick on the ground inside an outline and the place in the sculpting band. Each grader names
// the rebuild after a change and the outline a pick falls in.
class ShapeGrader : public OutlineOwner
{
public:
    ~ShapeGrader() override;

    static constexpr uint32_t kInitialUpdatePriority = 0x037FFFFFu;
    static constexpr uint32_t kSculptBand = 0x03000000u;

    // The property ids of the title and the options section of every grader's panel.
    enum : int
    {
        kPropTitle = 2,
        kPropOptions = 3,
    };

    // ---- Object ----

    // Screen picks only: the ground point under the ray inside the pick outline, the ray meeting the bounds (from
    // the probe's reach above the ground to as far below it) first.
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    bool IsPickedOnlyBySelection() const override { return true; }
    // Its pick is the ground inside the picked outline, within its box.
    bool GetPickPlan(Box& plan) override
    {
        plan = bounds;
        return true;
    }
    uint32_t GetUpdatePriority() const override;
    void SetUpdatePriority(uint32_t priority) override;
    const Box& GetBounds() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    int ModifiesTerrain() const override;
    // The edit bracket of the terrain opens and closes with the grader's own; the end rebuilds once.
    void BeginEdit(int kind) override;
    void EndEdit() override;

protected:
    // closedOutline: whether the shape is closed (kept so on every change of it). A new transform that keeps the
    // first row (no rotation or scaling) rebuilds as a move (RebuildMoved), anything else as a change
    // (RebuildChanged).
    ShapeGrader(const ObjectHandle& handle, bool closedOutline);

    // The outline a pick on the ground must fall in; its screen rectangle is the grader's.
    virtual const Polyline& PickOutline() const = 0;
    const Vec3List& ScreenOutline() override { return PickOutline().points; }
    // The bounds from the grader's outline as it lies now.
    virtual void UpdateBounds() = 0;

    // A selection pick on the ground inside the pick outline, wherever the bounds lie.
    void PickGround(RayQuery& query);
    // Tells the terrain the old bounds and, after UpdateBounds, the new; false, with nothing told and the bounds
    // left, while the grader or the terrain is being edited.
    bool RenewBoundsOnTerrain();
    // The stored priority, kept in the sculpting band.
    void LoadUpdatePriority(PropertyStream& stream);

    Box bounds;
    uint32_t updatePriority = kInitialUpdatePriority;
};
