/*
 * Casts the ray of a client point into the scene and reports what it meets. The two list functions
 * hand the query a filter and a collecting callback, which fills the list while the scene is being
 * picked, and then sort it nearest first. The outline function passes neither and takes the single
 * hit the query ends with. Without a scene or a ray, all of them report nothing.
 */
#include "tools/base/ToolPicking.h"

#include <algorithm>

#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "core/geometry/RayQuery.h"

namespace {

// The scene object a hit is recorded for, when it is one the filter accepts (a nested test's hit that its object
// has not claimed yet names no scene object).
Object* HitObject(const RayQuery& query)
{
    // The kind must be tested before the cast, since static_cast checks nothing at run time.
    Control* control = query.hitObject;
    if (!control || !control->IsSceneObject())
        return nullptr;
    return static_cast<Object*>(control);
}

template <class Hit>
void SortByDistance(std::vector<Hit>& hits)
{
    // Stable, so hits at equal distances keep the order in which they were reported.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
}

} // namespace

void PickObjectsAt(const ScreenPoint& point, const PickFilter& filter, std::vector<PickHit>& hits)
{
    // Cleared before the early return, so that a failed pick cannot leave the caller with hits of
    // an earlier one.
    hits.clear();
    Scene* scene = Scene::Get();
    Vec3 nearPoint, farPoint;
    if (!scene || !ToolHost::Get().ScreenToRay(point, nearPoint, farPoint))
        return;
    // An empty filter accepts each scene object. The lambda holds the filter by reference, which
    // is sound because the query ends with this call.
    RayQuery::Filter accept = [&filter](const RayQuery&, Control* control) {
        return control->IsSceneObject() && (!filter || filter(*static_cast<Object*>(control)));
    };
    // Every hit is kept (the object's nearest once), and the best distance starts again, so that every object
    // along the ray is reported, not only the nearest.
    RayQuery::Notify collect = [&hits](RayQuery& query) {
        Object* object = HitObject(query);
        if (!object || !(query.hitDistance < RayQuery::kNoHit))
            return;
        // One entry per object: hits at 30, then 12, then 20 on the same object leave a single
        // entry at 12, with the point that belongs to it.
        auto known =
            std::find_if(hits.begin(), hits.end(), [object](const PickHit& hit) { return hit.object == object; });
        if (known == hits.end())
            hits.push_back(PickHit{object, query.hitDistance, query.hitPoint});
        else if (query.hitDistance < known->distance)
            *known = PickHit{object, query.hitDistance, query.hitPoint};
        query.hitDistance = RayQuery::kNoHit;
    };
    RayQuery query(nearPoint, farPoint, RayQuery::kAllButTerrain | RayQuery::kWater, std::move(accept),
                   std::move(collect), nullptr, RayQuery::kPurposeSelection);
    scene->Pick(query);
    SortByDistance(hits);
}

void PickPointsAt(const ScreenPoint& point, PointQuery kind, const PickFilter& filter, std::vector<PointHit>& hits)
{
    hits.clear();
    Scene* scene = Scene::Get();
    Vec3 nearPoint, farPoint;
    if (!scene || !ToolHost::Get().ScreenToRay(point, nearPoint, farPoint))
        return;
    RayQuery::Filter accept = [&filter](const RayQuery&, Control* control) {
        return control->IsSceneObject() && (!filter || filter(*static_cast<Object*>(control)));
    };
    RayQuery::Notify collect = [&hits, &filter](RayQuery& query) {
        Object* object = HitObject(query);
        if (!object || !(query.hitDistance < RayQuery::kNoHit))
            return;
        // The point tests ask every selected object; the filter decides here.
        if (filter && !filter(*object)) {
            // The distance starts again for a refused hit too; otherwise it would stay the best
            // and hide accepted points farther along the ray.
            query.hitDistance = RayQuery::kNoHit;
            return;
        }
        // Object and part together identify an entry, so two points of one object are both listed,
        // while a repeated hit on one point keeps the nearer. For a segment query the same field
        // holds the segment's part number.
        const int32_t index = query.hitPart;
        auto known = std::find_if(hits.begin(), hits.end(), [object, index](const PointHit& hit) {
            return hit.object == object && hit.pointIndex == index;
        });
        if (known == hits.end())
            hits.push_back(PointHit{object, index, query.hitDistance, query.hitPoint});
        else if (query.hitDistance < known->distance)
            *known = PointHit{object, index, query.hitDistance, query.hitPoint};
        query.hitDistance = RayQuery::kNoHit;
    };
    RayQuery query(nearPoint, farPoint, RayQuery::kEverything, std::move(accept), std::move(collect), nullptr,
                   RayQuery::kPurposeSelection);
    // Both kinds share the collector above; they differ in which scene test feeds it. Any kind
    // other than Points goes to the segments.
    if (kind == PointQuery::Points)
        scene->PickSelectedPoints(query);
    else
        scene->PickSelectedSegments(query);
    SortByDistance(hits);
}

bool PickOutlineAt(const ScreenPoint& point, PointHit& hit, Vec3& rayStart, Vec3& rayEnd)
{
    Scene* scene = Scene::Get();
    if (!scene || !ToolHost::Get().ScreenToRay(point, rayStart, rayEnd))
        return false;
    // With no callback to reset the distance, the query keeps its best hit instead of gathering a
    // list.
    RayQuery query(rayStart, rayEnd, RayQuery::kEverything, {}, {}, nullptr, RayQuery::kPurposeSelection);
    scene->PickSelectedOutlines(query);
    Object* object = HitObject(query);
    // On this return hit is left untouched, but rayStart and rayEnd already hold the ray.
    if (!object || !query.HasHit())
        return false;
    hit = PointHit{object, query.hitPart, query.hitDistance, query.hitPoint};
    return true;
}
