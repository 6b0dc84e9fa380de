#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"

class Object;
class Scene;

// The picks of the selection and control-point tools: everything along the pick ray of a client point, not only
// the nearest, nearest first.

// An object under the cursor: the nearest place where the ray met it.
struct PickHit
{
    Object* object = nullptr;
    float distance = 0.0f;
    Vec3 point;
};

// A control point under the cursor.
struct PointHit
{
    Object* object = nullptr;
    int32_t pointIndex = 0;
    float distance = 0.0f;
    Vec3 point;
};

// Which objects a tool may pick.
using PickFilter = std::function<bool(Object& object)>;

// The scene's objects (the terrain left out) that the filter accepts along the pick ray of the client point, each
// once with its nearest hit, sorted by increasing distance. Nothing without a scene or a pick ray.
void PickObjectsAt(const ScreenPoint& point, const PickFilter& filter, std::vector<PickHit>& hits);

// The scene's point queries along the pick ray of the client point.
enum class PointQuery
{
    // The control points of the selected objects.
    Points,
    // The outline segments of the selected objects: each hit segment gives both its end points.
    Segments
};
// The points the query finds among the objects the filter accepts, each point once with its nearest hit, sorted by
// increasing distance. Nothing without a scene or a pick ray.
void PickPointsAt(const ScreenPoint& point, PointQuery kind, const PickFilter& filter, std::vector<PointHit>& hits);

// Where the pick ray of the client point meets the nearest outline of the selected objects: the object, the point
// (pointIndex holds the index of the segment's end point, where a point inserted there would go), and the ray.
// False without a hit, a scene or a pick ray.
bool PickOutlineAt(const ScreenPoint& point, PointHit& hit, Vec3& rayStart, Vec3& rayEnd);
