/*
 * Runs the preview of an object that needs a host. TrackCursor makes or resets the preview and
 * lets the derived class attach it, usually through PlaceOnHost, which turns the cursor into a
 * ground point for the snap. Drawing and clicking then ask IsPreviewAttached, so an unattached
 * preview stays hidden and unplaced.
 */
#include "tools/create/AddHostedObjectTool.h"

#include "app/document/SceneQueries.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"

AddHostedObjectTool::AddHostedObjectTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

bool AddHostedObjectTool::PlaceOnHost(const ScreenPoint& at, int hostClassId, int pickPurpose,
                                      const SnapOperation& snap)
{
    ToolHost& host = ToolHost::Get();
    Vec3 rayStart, rayEnd;
    if (!host.ScreenToRay(at, rayStart, rayEnd))
        return false;
    const RayQuery::Filter filter = [hostClassId](const RayQuery& query, Control* object) {
        // Patios and patio stairs pass for each host class; a class id of 0 or less leaves only
        // them.
        return object && ((hostClassId > 0 && object->IsKindOf(hostClassId)) || IsPatioOrPatioStairs(query, object));
    };
    Vec3 hit;
    if (!CastSceneRay(rayStart, rayEnd, &hit, nullptr, nullptr, nullptr, nullptr, RayQuery::kEverything, 0, pickPurpose,
                      filter))
        return false;
    // The grid gets a copy, so the true hit stays available as its second argument.
    Vec3 snapped = hit;
    host.SnapToGrid(snapped, hit);
    if (snap)
        snap(snapped);
    return true;
}

void AddHostedObjectTool::Draw(DrawContext& context)
{
    if (IsPreviewAttached())
        GetPreview()->Draw(context);
}

bool AddHostedObjectTool::OnLButtonDown(const ScreenPoint& at)
{
    // Naming CreateTool means that a handler in SingleClickTool would not run here.
    if (CreateTool::OnLButtonDown(at))
        return true;
    TrackCursor();
    if (!IsPreviewAttached())
        return true;
    Object* object = GetPreview();
    if (previewEditing)
        object->EndEdit();
    previewEditing = false;
    // Emptied before finishing, so the placed object is no longer the preview and the next
    // tracking makes a new one.
    preview = ObjectHandle();
    OnPlacing(object);
    Finish(object);
    return true;
}

void AddHostedObjectTool::TrackCursor()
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
        // Set up again inside the open edit, so changed defaults reach the preview.
        InitObject(Vec3(0.0f, 0.0f, 0.0f));
    }
    AttachPreview(point);
}
