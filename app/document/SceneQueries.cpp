#include "app/document/SceneQueries.h"

#include <algorithm>

#include "app/document/Scene.h"
#include "app/document/SceneObjectIterator.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "core/base/Control.h"

namespace {

// The object a hit names, when it is a scene object.
Object* HitObject(const RayQuery& query)
{
    Control* control = query.hitObject;
    return control && control->IsSceneObject() ? static_cast<Object*>(control) : nullptr;
}

void WriteHit(const RayQuery& query, Vec3* hitPoint, Vec3* normal, Object** object, int32_t* water)
{
    if (hitPoint)
        *hitPoint = query.hitPoint;
    if (normal)
        *normal = query.hitNormal;
    if (object)
        *object = HitObject(query);
    if (water)
        *water = query.hitData;
}

void WriteMiss(Vec3* hitPoint, Vec3* normal, Object** object, int32_t* water)
{
    if (hitPoint)
        *hitPoint = Vec3(0.0f, 0.0f, 0.0f);
    if (normal)
        *normal = Vec3(0.0f, 1.0f, 0.0f);
    if (object)
        *object = nullptr;
    if (water)
        *water = 0;
}

bool IsOfClass(Control* object, int classId)
{
    // A class the table has not given an id yet matches nothing (id 0 would be every control's).
    return classId > 0 && object && object->IsKindOf(classId);
}

// The largest priority of the band's objects, or the band itself; the next key after it, kept inside the band.
template <class Priority, class Band>
uint32_t NextPriority(uint32_t band, Priority priorityOf, Band bandOf)
{
    uint32_t last = band;
    SceneObjectIterator objects;
    while (Object* object = objects.NextSceneObject()) {
        if (bandOf(*object) != band)
            continue;
        last = std::max(last, priorityOf(*object));
    }
    const uint32_t bandEnd = band | ~Object::kBandMask;
    return last >= bandEnd ? bandEnd : last + 1;
}

} // namespace

bool CastSceneRay(const Vec3& start, const Vec3& end, Vec3* hitPoint, Vec3* normal, Object** object, Control* ignore,
                  int32_t* water, uint32_t extraFlags, uint32_t clearFlags, int purpose, const RayQuery::Filter& filter)
{
    uint32_t flags = extraFlags | RayQuery::kTerrain | RayQuery::kObjects;
    if (normal)
        flags |= RayQuery::kWantNormal;
    flags &= ~clearFlags;
    RayQuery query(start, end, flags, filter, {}, ignore, purpose);
    if (Scene* scene = Scene::Get())
        scene->Pick(query);
    if (query.HasHit()) {
        WriteHit(query, hitPoint, normal, object, water);
        return true;
    }
    WriteMiss(hitPoint, normal, object, water);
    return false;
}

bool CastSceneRayOnWalkways(const Vec3& start, const Vec3& end, Vec3* hitPoint, Vec3* normal, Object** object,
                            Control* ignore, int32_t* water, uint32_t extraFlags, uint32_t clearFlags, int purpose,
                            const RayQuery::Filter& filter)
{
    return CastSceneRay(start, end, hitPoint, normal, object, ignore, water, extraFlags, clearFlags, purpose,
                        filter ? filter : RayQuery::Filter(IsPatioOrPatioStairs));
}

bool IsPatioOrPatioStairs(const RayQuery& /*query*/, Control* object)
{
    return IsOfClass(object, ClassIds::Patio) || IsOfClass(object, ClassIds::PatioStairs);
}

float GroundHeightAt(const Vec3& point, bool* hit, Vec3* normal, Object** object, Control* ignore, int mode,
                     int32_t* water, uint32_t extraFlags, uint32_t clearFlags, const RayQuery::Filter& filter)
{
    if (hit)
        *hit = false;
    const Vec3 top(point.x, SceneQueries::kProbeHeight, point.z);
    const Vec3 bottom(point.x, -SceneQueries::kProbeHeight, point.z);
    Vec3 hitPoint;
    bool found = false;
    switch (mode) {
    case 0:
        WriteMiss(nullptr, normal, object, water);
        return point.y;
    case 1: {
        uint32_t flags = RayQuery::kTerrain | extraFlags;
        if (normal)
            flags |= RayQuery::kWantNormal;
        RayQuery query(top, bottom, flags, filter, {}, nullptr, RayQuery::kPurposeGround);
        Scene* scene = Scene::Get();
        if (Object* terrain = scene ? scene->GetTerrain() : nullptr)
            terrain->HitTest(query);
        found = query.HasHit();
        if (found)
            WriteHit(query, &hitPoint, normal, object, water);
        else
            WriteMiss(nullptr, normal, object, water);
        break;
    }
    case 2:
        found = CastSceneRayOnWalkways(top, bottom, &hitPoint, normal, object, ignore, water, extraFlags, clearFlags,
                                       RayQuery::kPurposeGround, filter);
        break;
    case 3:
        found = CastSceneRay(top, bottom, &hitPoint, normal, object, ignore, water, extraFlags, clearFlags,
                             RayQuery::kPurposeGround, filter);
        break;
    default:
        return point.y;
    }
    if (!found)
        return 0.0f;
    if (hit)
        *hit = true;
    return hitPoint.y;
}

float GroundHeightAt(const Vec3& point, int mode)
{
    return GroundHeightAt(point, nullptr, nullptr, nullptr, nullptr, mode, nullptr, 0, 0, {});
}

void GroundHeightsAt(const std::vector<Vec3>& points, std::vector<float>& heights, std::vector<Object*>& objects,
                     Control* ignore, uint32_t extraFlags, uint32_t clearFlags, const RayQuery::Filter& filter)
{
    heights.assign(points.size(), 0.0f);
    objects.assign(points.size(), nullptr);
    Scene* scene = Scene::Get();
    // CastSceneRay's query for GroundHeightAt's probe, a run of points at a time. A run takes in the whole grid of
    // a water course of the usual size: each batch finds the objects near it, readies them and wakes the probe
    // threads once, and a dense landscape's stream cut into runs of a few hundred probes paid all of that for each
    // run again, over mostly the same objects. Longer grids still come a run at a time, so that the block of
    // queries stays small.
    const uint32_t flags = (extraFlags | RayQuery::kTerrain | RayQuery::kObjects) & ~clearFlags;
    constexpr size_t kRun = 4096;
    // The block of a run's queries is kept on the thread from one call to the next (a call from within another
    // finds it taken and makes its own): an open probes under the grid of every water course, and a block made
    // and freed for each was heap taken and given back again and again.
    thread_local std::vector<RayQuery> spare;
    std::vector<RayQuery> queries = std::move(spare);
    spare = {};
    queries.clear();
    queries.reserve(std::min(points.size(), kRun));
    for (size_t first = 0; first < points.size(); first += kRun) {
        const size_t end = std::min(points.size(), first + kRun);
        queries.clear();
        for (size_t i = first; i < end; ++i)
            queries.emplace_back(Vec3(points[i].x, SceneQueries::kProbeHeight, points[i].z),
                                 Vec3(points[i].x, -SceneQueries::kProbeHeight, points[i].z), flags, filter,
                                 RayQuery::Notify(), ignore, RayQuery::kPurposeGround);
        if (scene)
            scene->PickBatch(queries);
        for (size_t i = first; i < end; ++i) {
            const RayQuery& query = queries[i - first];
            if (query.HasHit()) {
                heights[i] = query.hitPoint.y;
                objects[i] = HitObject(query);
            }
        }
    }
    queries.clear();
    if (queries.capacity() > spare.capacity())
        spare = std::move(queries);
}

uint32_t NextUpdatePriority(uint32_t band)
{
    return NextPriority(
        band, [](const Object& object) { return object.GetUpdatePriority(); },
        [](const Object& object) { return object.GetUpdateBand(); });
}

uint32_t NextRenderPriority(uint32_t band)
{
    return NextPriority(
        band, [](const Object& object) { return object.GetRenderPriority(); },
        [](const Object& object) { return object.GetRenderBand(); });
}

void BoundsOfObjects(Box& out, const std::vector<Object*>& objects)
{
    out.Reset();
    for (Object* object : objects) {
        if (object)
            out.Extend(object->GetBounds());
    }
}

void ClampToTerrainBounds(Vec3& position)
{
    position.x = std::clamp(position.x, SceneQueries::kAreaMin, SceneQueries::kAreaMax);
    position.z = std::clamp(position.z, SceneQueries::kAreaMin, SceneQueries::kAreaMax);
}
