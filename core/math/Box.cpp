/*
 * Grows axis-aligned bounds from points or other boxes and tests them for overlap and containment.
 * Everything rests on the inverted empty state: it lets the first point or box replace both
 * corners without a special case.
 */
#include "core/math/Box.h"

#include <algorithm>

#include "core/math/Vec3List.h"

void Box::Reset()
{
    *this = Box();
}

void Box::Extend(const Vec3& p)
{
    // Minimum and maximum are tested separately, not as alternatives: the first point, say x = 5,
    // must set both.
    if (p.x < min.x)
        min.x = p.x;
    if (p.y < min.y)
        min.y = p.y;
    if (p.z < min.z)
        min.z = p.z;
    if (p.x > max.x)
        max.x = p.x;
    if (p.y > max.y)
        max.y = p.y;
    if (p.z > max.z)
        max.z = p.z;
}

void Box::Extend(const Box& other)
{
    // Per axis rather than through the corners, so that an empty box (whose corners lie
    // inverted far outside) adds nothing.
    min.x = std::min(min.x, other.min.x);
    min.y = std::min(min.y, other.min.y);
    min.z = std::min(min.z, other.min.z);
    max.x = std::max(max.x, other.max.x);
    max.y = std::max(max.y, other.max.y);
    max.z = std::max(max.z, other.max.z);
}

int32_t Box::ExtendByPoints(const Vec3List& points)
{
    for (const Vec3& p : points)
        Extend(p);
    return points.Size();
}

bool Box::Intersects(const Box& other) const
{
    // Spans 0..2 and 2..5 meet at 2 and count as overlapping. One separated axis is enough to
    // fail.
    return other.min.x <= max.x && min.x <= other.max.x && other.min.y <= max.y && min.y <= other.max.y &&
           other.min.z <= max.z && min.z <= other.max.z;
}

bool Box::Contains(const Vec3& p) const
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool Box::IsEmpty() const
{
    // A box around a single point has equal corners and is not empty.
    return min.x > max.x || min.y > max.y || min.z > max.z;
}
