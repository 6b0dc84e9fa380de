#include "tools/transform/MoveTool.h"

#include <cmath>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "core/base/TickPath.h"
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

BRELLOW_TICK_PATH void MoveTool::Update()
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
    // The first ray that meets the plane anchors the drag and moves nothing; a ray that misses it (the sky, a ray
    // along the plane) moves nothing either.
    Vec3 moved(0.0f, 0.0f, 0.0f);
    if (!anchored) {
        Vec3 ignored;
        anchored = host.ScreenToPlane(point, pickPoint, anchor, dragPlane, true, ignored) && Finite(anchor);
    } else if (!host.ScreenToPlane(point, pickPoint, anchor, dragPlane, false, moved) || !Finite(moved)) {
        moved = Vec3(0.0f, 0.0f, 0.0f);
    }
    const Settings* settings = Settings::Get();
    if (anchored && settings && settings->gridSnap && settings->gridSize > 0.0f) {
        // Whole grid steps from the grid position nearest the anchor, while the target is near a grid position on
        // the screen.
        Vec3 snappedAnchor;
        SnapToGrid(snappedAnchor, anchor, settings->gridSize);
        Vec3 target;
        host.SnapToGrid(target, snappedAnchor + moved);
        moved = Finite(target) ? target - snappedAnchor : Vec3(0.0f, 0.0f, 0.0f);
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
