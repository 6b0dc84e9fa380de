#include "tools/create/AddPatioStairsTool.h"

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "objects/structures/patios/PatioStairs.h"
#include "tools/create/AddWallObjectTool.h"
#include "tools/create/ClassDefaults.h"

AddPatioStairsTool::AddPatioStairsTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

PatioStairs* AddPatioStairsTool::GetStairsPreview() const
{
    return dynamic_cast<PatioStairs*>(GetPreview());
}

bool AddPatioStairsTool::IsPreviewAttached() const
{
    const PatioStairs* stairs = GetStairsPreview();
    return stairs && stairs->HasPatio();
}

void AddPatioStairsTool::Draw(DrawContext& context)
{
    if (IsPreviewAttached())
        GetPreview()->Draw(context);
}

bool AddPatioStairsTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    TrackCursor();
    if (!IsPreviewAttached())
        return true;
    Object* object = GetPreview();
    if (previewEditing)
        object->EndEdit();
    previewEditing = false;
    preview = ObjectHandle();
    OnPlacing(object);
    Finish(object);
    return true;
}

void AddPatioStairsTool::TrackCursor()
{
    if (!creating)
        return;
    if (!GetPreview()) {
        CreateObject();
        Object* object = GetPreview();
        if (!object)
            return;
        // Set up outside its edit, then held in the edit while it follows the cursor.
        InitObject(Vec3(0.0f, 0.0f, 0.0f));
        object->BeginEdit(kPreviewEditKind);
        previewEditing = true;
    } else {
        InitObject(Vec3(0.0f, 0.0f, 0.0f));
    }
    PatioStairs* stairs = GetStairsPreview();
    if (!stairs)
        return;
    AddWallObjectTool::PlaceOnHost(point, ClassIds::Patio, kHostPickPurpose,
                                   [stairs](const Vec3& at) { stairs->SnapToNearestPatio(at); });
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
