#include "tools/create/AddWallObjectTool.h"

#include <string>

#include "app/document/SceneQueries.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "objects/structures/buildings/WallObjectKinds.h"

AddWallObjectTool::AddWallObjectTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

bool AddWallObjectTool::PlaceOnHost(const ScreenPoint& at, int hostClassId, int pickPurpose, const SnapOperation& snap)
{
    ToolHost& host = ToolHost::Get();
    Vec3 rayStart, rayEnd;
    if (!host.ScreenToRay(at, rayStart, rayEnd))
        return false;
    const RayQuery::Filter filter = [hostClassId](const RayQuery& query, Control* object) {
        return object && ((hostClassId > 0 && object->IsKindOf(hostClassId)) || IsPatioOrPatioStairs(query, object));
    };
    Vec3 hit;
    if (!CastSceneRay(rayStart, rayEnd, &hit, nullptr, nullptr, nullptr, nullptr, RayQuery::kEverything, 0, pickPurpose,
                      filter))
        return false;
    Vec3 snapped = hit;
    host.SnapToGrid(snapped, hit);
    if (snap)
        snap(snapped);
    return true;
}

WallObject* AddWallObjectTool::GetWallPreview() const
{
    return dynamic_cast<WallObject*>(GetPreview());
}

bool AddWallObjectTool::IsPreviewAttached() const
{
    const WallObject* wall = GetWallPreview();
    return wall && wall->HasBuilding();
}

void AddWallObjectTool::Draw(DrawContext& context)
{
    if (IsPreviewAttached())
        GetPreview()->Draw(context);
}

bool AddWallObjectTool::OnLButtonDown(const ScreenPoint& at)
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

void AddWallObjectTool::TrackCursor()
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
    WallObject* wall = GetWallPreview();
    if (!wall)
        return;
    PlaceOnHost(point, ClassIds::Building, kHostPickPurpose, [wall](const Vec3& at) { wall->SnapToNearestWall(at); });
}

// ---- The kinds

AddWindowTool::AddWindowTool(const ObjectHandle& ownHandle) : AddWallObjectTool(ownHandle) {}

void AddWindowTool::InitObject(const Vec3& at)
{
    WallObject* wall = GetWallPreview();
    if (!wall)
        return;
    const std::string model = Defaults().Text(WallObject::kPropModel);
    const float elevation = Defaults().Number(WallObject::kPropElevation);
    wall->Init(model, at, elevation);
}

AddDoorTool::AddDoorTool(const ObjectHandle& ownHandle) : AddWallObjectTool(ownHandle) {}

void AddDoorTool::InitObject(const Vec3& at)
{
    WallObject* wall = GetWallPreview();
    if (!wall)
        return;
    const std::string model = Defaults().Text(WallObject::kPropModel);
    const float elevation = Defaults().Number(WallObject::kPropElevation);
    wall->Init(model, at, elevation);
}

AddBuildingLightTool::AddBuildingLightTool(const ObjectHandle& ownHandle) : AddWallObjectTool(ownHandle) {}

void AddBuildingLightTool::InitObject(const Vec3& at)
{
    auto* light = dynamic_cast<BuildingLight*>(GetPreview());
    if (!light)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(WallObject::kPropModel);
    const float elevation = defaults.Number(WallObject::kPropElevation);
    const auto color = static_cast<uint32_t>(defaults.Integer(BuildingLight::kPropColor, -1));
    light->Init(model, at, elevation, color);
}
