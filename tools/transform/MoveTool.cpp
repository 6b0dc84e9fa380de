#include "tools/transform/MoveTool.h"

#include <cmath>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "core/geometry/GeometricQueries.h"

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

MoveTool::MoveTool(const ObjectHandle& ownHandle) : TransformTool(ownHandle) {}

int MoveTool::GetCommandId() const
{
    return kCommandId;
}

void MoveTool::SetCursorOverSelected()
{
    SetViewCursor(kCursorOverSelected);
}

std::unique_ptr<TransformRecord> MoveTool::CreateTransformRecord(Object& object)
{
    return std::make_unique<MoveRecord>(object);
}

void MoveTool::Update()
{
    TransformTool::Update();
    if (IsObjectDragRunning() && ToolHost::Get().EdgeScroll(point, false))
        OnMouseMove(point);
}

void MoveTool::PrepareStep()
{
    ToolHost& host = ToolHost::Get();
    if (!dragStarted)
        anchored = false;
    const bool first = !anchored;
    bool met = false;
    Vec3 moved = host.ScreenToPlane(point, pickPoint, anchor, dragPlane, first);
    // A ray that misses the plane (the sky, a ray along it) gives no movement; the first ray that meets it
    // anchors the drag.
    if (first) {
        met = Finite(anchor) && !(anchor == Vec3(0.0f, 0.0f, 0.0f) && !Finite(pickPoint));
        anchored = met && host.ScreenToPlaneMet();
        moved = Vec3(0.0f, 0.0f, 0.0f);
    }
    if (!anchored || !Finite(moved))
        moved = Vec3(0.0f, 0.0f, 0.0f);
    const Settings* settings = Settings::Get();
    if (anchored && settings && settings->gridSnap && settings->gridSize > 0.0f) {
        // Whole grid steps from the grid position nearest the anchor, while the target is near a grid position on
        // the screen.
        Vec3 snappedAnchor;
        SnapToGrid(snappedAnchor, anchor, settings->gridSize);
        Vec3 target;
        host.SnapToGrid(target, snappedAnchor + moved);
        moved = target - snappedAnchor;
    }
    displacement = moved;
}

void MoveTool::UpdateTransformRecord(TransformRecord& record)
{
    auto& move = static_cast<MoveRecord&>(record);
    Vec3 position = move.basePosition + displacement;
    ClampToTerrainBounds(position);
    move.offset = Finite(position) ? position - move.basePosition : Vec3(0.0f, 0.0f, 0.0f);
}
