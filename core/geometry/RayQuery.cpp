/*
 * Prepares a segment for hit testing, decides which objects take part and keeps the nearest hit.
 * RecordHit lowers hitDistance, which tightens its own test for later hits and, under kFirstHit,
 * makes Accepts turn further objects away.
 */
#include "core/geometry/RayQuery.h"

#include <utility>

#include "core/base/ClassTable.h"
#include "core/base/Control.h"
#include "core/math/MathUtil.h"

namespace {

// A class test that stays false while the class table has not given the class its id (an id
// of 0 would otherwise match the Control base test of every object).
bool IsOfClass(const Control* object, int classId)
{
    return classId > 0 && object->IsKindOf(classId);
}

} // namespace

RayQuery::RayQuery(const Vec3& pstart, const Vec3& pend, uint32_t pflags, Filter pfilter, Notify pnotify,
                   Control* pexclude, int ppurpose)
    : start(pstart), end(pend), flags(pflags), filter(std::move(pfilter)), notify(std::move(pnotify)),
      exclude(pexclude), purpose(ppurpose)
{
    dir = end - start;
    length = dir.Length();
    // Skipping very short segments avoids a division by zero when start equals end.
    if (length > kEpsilon)
        dir /= length;
    bounds.min = start;
    bounds.max = start;
    bounds.Extend(end);
}

bool RayQuery::Accepts(Control* object) const
{
    if (!object)
        return false;
    if (HasHit() && (flags & kFirstHit))
        return false;
    if (object == exclude)
        return false;
    // Flags alone decide for terrain: the filter is not asked, and kObjects by itself does not
    // admit it.
    if (object->IsTerrain())
        return (flags & (kTerrain | kWalkable)) != 0;
    if ((flags & kWalkable) && (IsOfClass(object, ClassIds::Patio) || IsOfClass(object, ClassIds::PatioStairs)))
        return true;
    if ((flags & kWater) && (IsOfClass(object, ClassIds::Pond) || IsOfClass(object, ClassIds::Stream)))
        return true;
    // A pond or patio not admitted above still gets here, so kObjects can admit it through the
    // filter.
    if (flags & kObjects)
        return !filter || filter(*this, object);
    return false;
}

void RayQuery::SetCurrentObject(Control* object)
{
    // Distance and point stay as the nested test left them; nothing here checks that they became
    // nearer.
    hitObject = object;
    if (notify)
        notify(*this);
}

void RayQuery::RecordHit(Control* object, const Vec3& point, const Vec3& normal, float distance, int part, int water)
{
    // The negated form also refuses a NaN distance. With length 10 and a hit kept at 4, 3 replaces
    // it, while 4 and -1 are refused.
    if (!(distance < hitDistance && distance >= 0.0f && distance < length))
        return;
    hitPoint = point;
    hitNormal = normal;
    hitDistance = distance;
    hitPart = part;
    hitObject = object;
    // Drops the model node that a farther hit may have left.
    hitNode = nullptr;
    hitData = water;
    if (notify)
        notify(*this);
}
