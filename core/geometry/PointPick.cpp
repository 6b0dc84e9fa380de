/*
 * Picks the point nearest to a ray in two stages: Consider keeps a running winner by squared
 * distance in world space, then Record tests that winner alone in pixels. Points must therefore be
 * considered before Record, and no runner-up is tried when the winner fails on screen. The query
 * is held by reference and must outlive the pick.
 */
#include "core/geometry/PointPick.h"

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Matrix.h"
#include "core/math/Vec2.h"

bool CloseOnScreen(const Vec3& a, const Vec3& b, float pixelLimit)
{
    CurrentViewState state;
    if (!GetCurrentViewState(state))
        return false;
    const Matrix identity;
    const Matrix viewProjection = state.view * state.projection;
    Vec2 sa, sb;
    ProjectToScreen(identity, state.view, state.projection, viewProjection, a, sa, state.viewRect);
    ProjectToScreen(identity, state.view, state.projection, viewProjection, b, sb, state.viewRect);
    // Squares are compared to avoid a root: with a limit of 16, an offset of (9, 12) gives 225 <
    // 256 and passes.
    return (sa - sb).LengthSquared() < pixelLimit * pixelLimit;
}

bool ScreenRectOfPoint(const Vec3& point, ScreenRect* rect)
{
    ScreenRect out(0x7FFFFFFF, 0x7FFFFFFF, static_cast<int32_t>(0x80000001u), static_cast<int32_t>(0x80000001u));
    if (!ScreenRectOfPointsInView(Matrix(), &point, 1, sizeof(Vec3), out))
        return false;
    // The caller's rectangle stays untouched on failure.
    if (rect)
        *rect = out;
    return true;
}

NearestPointPick::NearestPointPick(const RayQuery& pickQuery, const PointPickRule& pickRule)
    : query(pickQuery), rule(pickRule), bestDistanceSquared(pickRule.nearestStart)
{
}

void NearestPointPick::Consider(int index, const Vec3& point)
{
    Vec3 onRay;
    ClosestPointOnSegment(onRay, point, query.start, query.end);
    const float distanceSquared = (point - onRay).LengthSquared();
    // Strict, so the first of equally near points wins; a start of 1e14 shuts out points about
    // 10,000,000 units or more from the ray.
    if (distanceSquared < bestDistanceSquared) {
        bestDistanceSquared = distanceSquared;
        best = index;
        bestOnRay = onRay;
        bestPoint = point;
    }
}

void NearestPointPick::Record(RayQuery& target, Control* owner) const
{
    // The index goes first because bestPoint and bestOnRay are set only once there is a winner.
    if (best < 0 || !CloseOnScreen(bestPoint, bestOnRay, rule.pixelLimit))
        return;
    // Only the distance follows the rule; the recorded position is the point itself either way.
    const Vec3& measured = rule.distanceTo == PointPickRule::DistanceTo::kPoint ? bestPoint : bestOnRay;
    target.RecordHit(owner, bestPoint, Vec3(0.0f, 1.0f, 0.0f), (measured - target.start).Length(), best, 0);
}
