// Picking of models by rays (the part of Model that works with the
// geometric queries).

#include "engine/model/Model.h"

#include <climits>
#include <cmath>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/MathUtil.h"
#include "core/math/Plane.h"
#include "engine/mesh/Mesh.h"

// ---- Picking ----

void Model::HitTest(RayQuery& query, bool screenTest)
{
    Use();
    // Once a first-hit query has its hit, this model can add nothing to it.
    if (query.HasHit() && (query.flags & RayQuery::kFirstHit))
        return;
    if (!root || !(root->flags & ModelNode::Drawn) || (root->flags & ModelNode::Bone))
        return;
    if ((root->flags & ModelNode::NoLightVisibility) && query.purpose == RayQuery::kPurposeLightVisibility)
        return;
    if ((root->flags & ModelNode::NoGroundPlacement) && query.purpose == RayQuery::kPurposeGround)
        return;

    // A selection by screen rectangle replaces the mesh test: this branch returns in every case
    // and never reaches the box test below.
    if (query.purpose == RayQuery::kPurposeSelection && (screenTest || (flags & ScreenRectPick))) {
        // Starts inside out, so that growing it by a single point would set all four sides.
        ScreenRect rect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
        if (!GetScreenRect(rect, nullptr))
            return;
        CurrentViewState view;
        if (!GetCurrentViewState(view))
            return;
        const Matrix identity;
        Vec2 screen;
        // The ray's start, projected to pixels, must lie in the rectangle; the right and bottom
        // edges count as outside.
        ProjectToScreen(identity, view.view, view.projection, view.view * view.projection, query.start, screen,
                        view.viewRect);
        const int32_t x = RoundToInt(screen.x);
        const int32_t y = RoundToInt(screen.y);
        if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
            return;
        // The plane through the model's centre facing the camera.
        const Vec3 centre = GetBounds().Center().TransformCoord(view.view);
        Matrix toWorld = view.view;
        if (!toWorld.TryInvert())
            return;
        // Steps of 10 along x and y in view space keep the depth, so the three points, taken back
        // to world space, span a plane parallel to the screen.
        const Vec3 p0 = centre.TransformCoord(toWorld);
        const Vec3 p1 = (centre + Vec3(10.0f, 0.0f, 0.0f)).TransformCoord(toWorld);
        const Vec3 p2 = (centre + Vec3(0.0f, 10.0f, 0.0f)).TransformCoord(toWorld);
        Plane plane;
        PlaneFromTriangle(plane, p0, p1, p2);
        Vec3 point;
        if (!IntersectLinePlane(query.start, query.end, plane, point))
            return;
        const float distanceSquared = (point - query.start).LengthSquared();
        // Only a point nearer than the best hit so far replaces it. No mesh was tested, so the
        // node is null and the normal simply points up.
        if (distanceSquared < query.hitDistance * query.hitDistance) {
            query.hitDistance = std::sqrt(distanceSquared);
            query.hitPoint = point;
            query.hitNormal = Vec3(0.0f, 1.0f, 0.0f);
            query.hitNode = nullptr;
            query.hitData = 0;
        }
        return;
    }

    // Two cheap rejections before the walk through the tree.
    const Box& box = GetBounds();
    if (!box.Intersects(query.bounds) || !IntersectRayBox(box, query.start, query.dir, query.length))
        return;
    root->HitTest(query, Matrix());
}

void Model::ReadyForSharedHitTests()
{
    Use();
    // Called for its effect: bounds left dirty by a tree change are worked out here, before
    // several threads ask for them.
    GetBounds();
    if (root)
        root->ReadyForSharedHitTests(Matrix());
}
