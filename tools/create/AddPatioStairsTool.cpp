/*
 * Keeps a stairs preview set up from the class's defaults and moves it onto patios. AttachPreview
 * lets the host placement find the spot and snaps the stairs from there, and IsPreviewAttached
 * then asks the stairs themselves whether they have a patio.
 */
#include "tools/create/AddPatioStairsTool.h"

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "objects/structures/patios/PatioStairs.h"
#include "tools/create/ClassDefaults.h"

AddPatioStairsTool::AddPatioStairsTool(const ObjectHandle& ownHandle) : AddHostedObjectTool(ownHandle) {}

PatioStairs* AddPatioStairsTool::GetStairsPreview() const
{
    return dynamic_cast<PatioStairs*>(GetPreview());
}

bool AddPatioStairsTool::IsPreviewAttached() const
{
    const PatioStairs* stairs = GetStairsPreview();
    // No preview, or one of another class, counts as not attached.
    return stairs && stairs->HasPatio();
}

void AddPatioStairsTool::InitObject(const Vec3& at)
{
    PatioStairs* stairs = GetStairsPreview();
    if (!stairs)
        return;
    ClassDefaults& defaults = Defaults();
    const float width = defaults.Number(PatioStairs::kPropWidth);
    const float rise = defaults.Number(PatioStairs::kPropRise);
    const float run = defaults.Number(PatioStairs::kPropRun);
    const bool autoHeight = defaults.Flag(PatioStairs::kPropAutoHeight);
    const float height = defaults.Number(PatioStairs::kPropHeight);
    stairs->Init(at, width, rise, run, autoHeight, height);
}

void AddPatioStairsTool::AttachPreview(const ScreenPoint& at)
{
    // The callback holds a plain pointer to the preview, so it must not be kept or run once that
    // preview is gone.
    if (PatioStairs* stairs = GetStairsPreview())
        PlaceOnHost(at, ClassIds::Patio, kHostPickPurpose,
                    [stairs](const Vec3& near) { stairs->SnapToNearestPatio(near); });
}
