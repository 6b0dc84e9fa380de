/*
 * Moves control points by one displacement shared by the whole step. PrepareStep derives it from
 * the cursor and ComputePointTransform wraps it in a translation. It is measured from the press
 * rather than from the previous step, which fits the base class mapping points from their
 * positions at the press.
 */
#include "tools/points/SubMoveTool.h"

#include <cmath>

#include "app/document/Scene.h"
#include "app/document/SceneQueries.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

SubMoveTool::SubMoveTool(const ObjectHandle& ownHandle) : SubTransformTool(ownHandle)
{
    FindVerticalMode();
}

void SubMoveTool::FindVerticalMode()
{
    verticalMode = false;
    if (Scene* scene = Scene::Get()) {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        // Movement in the plane wins when the object allows both; an empty selection leaves plane
        // mode.
        if (!selection.empty())
            verticalMode = !selection.back()->PointsMoveInPlane() && selection.back()->PointsMoveVertically();
    }
}

void SubMoveTool::Update()
{
    FindVerticalMode();
    SubTransformTool::Update();
    // A scroll shifts the view under a resting cursor, so the same point is handled again to bring
    // the control points along.
    if (IsPointDragRunning() && ToolHost::Get().EdgeScroll(point, false))
        OnMouseMove(point);
}

void SubMoveTool::SetCursorOverSelected()
{
    SetViewCursor(verticalMode ? kVerticalCursor : kPlaneCursor);
}

void SubMoveTool::PrepareStep()
{
    displacement = Vec3(0.0f, 0.0f, 0.0f);
    if (verticalMode) {
        // Screen y grows downwards: a press at 300 with the cursor now at 280 gives +20.
        displacement.y = static_cast<float>(captureStart.y - point.y);
        return;
    }
    ToolHost& host = ToolHost::Get();
    // dragStarted is still false in a drag's first step, so the anchor of an earlier drag is
    // dropped here.
    if (!dragStarted)
        anchored = false;
    // The first ray that meets the plane anchors the drag; a ray that misses it moves nothing.
    if (!anchored) {
        Vec3 ignored;
        anchored = host.ScreenToPlane(point, pickPoint, anchor, dragPlane, true, ignored) && Finite(anchor);
        return;
    }
    Vec3 moved;
    if (!host.ScreenToPlane(point, pickPoint, anchor, dragPlane, false, moved) || !Finite(moved))
        return;
    // The grabbed point stays on the land.
    Vec3 target = anchor + moved;
    ClampToTerrainBounds(target);
    displacement = target - anchor;
}

Matrix SubMoveTool::ComputePointTransform(Object&)
{
    Matrix matrix;
    matrix.Translate(displacement);
    return matrix;
}
