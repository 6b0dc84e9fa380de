/*
 * Hangs windows, doors and house lights on buildings by way of the preview object. InitObject
 * gives the preview its model, point and elevation from the class's defaults, while AttachPreview
 * looks for a building and snaps the preview to a wall of it. IsPreviewAttached then reads the
 * result from the wall object itself, so the tool keeps no flag of its own.
 */
#include "tools/create/AddWallObjectTool.h"

#include <string>

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "objects/structures/buildings/WallObjectKinds.h"

AddWallObjectTool::AddWallObjectTool(const ObjectHandle& ownHandle) : AddHostedObjectTool(ownHandle) {}

WallObject* AddWallObjectTool::GetWallPreview() const
{
    return dynamic_cast<WallObject*>(GetPreview());
}

bool AddWallObjectTool::IsPreviewAttached() const
{
    const WallObject* wall = GetWallPreview();
    return wall && wall->HasBuilding();
}

void AddWallObjectTool::AttachPreview(const ScreenPoint& at)
{
    // Without a wall object there is nothing to snap, so no host is looked for. The callback
    // receives the point to snap near.
    if (WallObject* wall = GetWallPreview())
        PlaceOnHost(at, ClassIds::Building, kHostPickPurpose,
                    [wall](const Vec3& near) { wall->SnapToNearestWall(near); });
}

// ---- The kinds

AddWindowTool::AddWindowTool(const ObjectHandle& ownHandle) : AddWallObjectTool(ownHandle) {}

// Sets up the preview only; the wall is chosen in AttachPreview.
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
    // Cast to the light itself, not through GetWallPreview, because this Init also takes a colour.
    auto* light = dynamic_cast<BuildingLight*>(GetPreview());
    if (!light)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(WallObject::kPropModel);
    const float elevation = defaults.Number(WallObject::kPropElevation);
    const auto color = static_cast<uint32_t>(defaults.Integer(BuildingLight::kPropColor, -1));
    light->Init(model, at, elevation, color);
}
