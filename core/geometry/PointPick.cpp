#include "core/geometry/PointPick.h"

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Matrix.h"
#include "core/math/Vec2.h"

NearestPointPick::NearestPointPick(const RayQuery& pickQuery, const PointPickRule& pickRule)
    : query(pickQuery), rule(pickRule), bestDistanceSquared(pickRule.nearestStart)
{
}

void NearestPointPick::Consider(int index, const Vec3& point)
{
    Vec3 onRay;
    ClosestPointOnSegment(onRay, point, query.start, query.end);
    const float distanceSquared = (point - onRay).LengthSquared();
    if (distanceSquared < bestDistanceSquared) {
        bestDistanceSquared = distanceSquared;
        best = index;
        bestOnRay = onRay;
        bestPoint = point;
    }
}

void NearestPointPick::Record(RayQuery& target, Control* owner) const
{
    if (best < 0)
        return;
    CurrentViewState state;
    if (!GetCurrentViewState(state))
        return;
    const Matrix identity;
    const Matrix viewProjection = state.view * state.projection;
    Vec2 a, b;
    ProjectToScreen(identity, state.view, state.projection, viewProjection, bestPoint, a, state.viewRect);
    ProjectToScreen(identity, state.view, state.projection, viewProjection, bestOnRay, b, state.viewRect);
    if ((a - b).LengthSquared() >= rule.pixelLimit * rule.pixelLimit)
        return;
    const Vec3& measured = rule.distanceTo == PointPickRule::DistanceTo::kPoint ? bestPoint : bestOnRay;
    target.RecordHit(owner, bestPoint, Vec3(0.0f, 1.0f, 0.0f), (measured - target.start).Length(), best, 0);
}
