#pragma once

#include <limits>

#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"

class Control;
struct RayQuery;

// How the cursor picks one of an object's control points: the point nearest the pick ray in space wins (squared
// distances, below nearestStart), and it is hit when its projection on the current view's screen lies closer than
// pixelLimit pixels to the projection of the ray's point nearest to it.
struct PointPickRule
{
    // Where the hit's distance is measured to from the ray's start.
    enum class DistanceTo
    {
        kPoint,
        kRayPoint,
    };

    float pixelLimit;
    DistanceTo distanceTo;
    float nearestStart = std::numeric_limits<float>::max();

    // An outline's control points: within 16 pixels, the distance to the point.
    static PointPickRule ControlPoints() { return {16.0f, DistanceTo::kPoint}; }
    // A grid's lattice points: within 8 pixels, the distance to the ray's point, nearest below 1e14.
    static PointPickRule LatticePoints() { return {8.0f, DistanceTo::kRayPoint, 1e14f}; }
};

// Whether the two world points lie closer than pixelLimit pixels on the current view's screen; false without a
// current view.
bool CloseOnScreen(const Vec3& a, const Vec3& b, float pixelLimit);
// The screen rectangle of one control point in the current view (rect may be null); false when it is not on the
// screen or there is no current view.
bool ScreenRectOfPoint(const Vec3& point, ScreenRect* rect);

// The nearest point so far of a pick; Record gives the winner to the query.
class NearestPointPick
{
public:
    NearestPointPick(const RayQuery& query, const PointPickRule& rule);

    // The point of the index, in world coordinates, takes part.
    void Consider(int index, const Vec3& point);
    // Records the winner's hit for the owner (part = its index, normal up) when it and the ray's point nearest to it
    // lie within the rule's limit on the screen; nothing without a winner or without a current view.
    void Record(RayQuery& query, Control* owner) const;

private:
    const RayQuery& query;
    PointPickRule rule;
    int best = -1;
    float bestDistanceSquared;
    Vec3 bestOnRay;
    Vec3 bestPoint;
};

// The pick over count points: pointAt(index, world) answers false for a point that takes no part.
template <class PointAt>
void PickPointNearRay(RayQuery& query, Control* owner, int count, const PointPickRule& rule, PointAt&& pointAt)
{
    NearestPointPick pick(query, rule);
    for (int i = 0; i < count; ++i) {
        Vec3 world;
        if (pointAt(i, world))
            pick.Consider(i, world);
    }
    pick.Record(query, owner);
}
