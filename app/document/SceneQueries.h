#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/RayQuery.h"
#include "core/math/Box.h"
#include "core/math/Vec3.h"

class Control;
class Object;

// What objects, tools and curves ask the current scene about its geometry: the height of the ground under a point,
// a ray cast through the scene, the next free order inside a priority band, the box of a list of objects and the
// editable area. Without a current scene every ray misses and every band is empty.
namespace SceneQueries {

// The vertical probe under a point runs from this height down to its negative.
constexpr float kProbeHeight = 1200.0f;
// The editable area: x and z stay within [kAreaMin, kAreaMax].
constexpr float kAreaMin = -1488.0f;
constexpr float kAreaMax = 7440.0f;
// What a class builds for each unit of length or area (rocks along an outline, samples, cells) is built only where x
// and z lie within [kBuildMin, kBuildMax]: the editable area and as far again as the terrain's flat border reaches
// around it. A stored point beyond it keeps its value; nothing is built out there.
constexpr float kBuildMin = kAreaMin - 24000.0f;
constexpr float kBuildMax = kAreaMax + 24000.0f;

} // namespace SceneQueries

// Casts the segment from start to end through the scene's objects (the terrain and every other object, as the
// filter admits them) with the extra flags, the normal flag when a normal is asked for, minus the flags to clear.
// On a hit: the nearest hit point, its normal, its object and its water flag, and true. Otherwise the normal
// (0, 1, 0), no object, water flag 0, the point (0, 0, 0) and false. Each output may be null.
bool CastSceneRay(const Vec3& start, const Vec3& end, Vec3* hitPoint, Vec3* normal, Object** object, Control* ignore,
                  int32_t* water, uint32_t extraFlags, uint32_t clearFlags, int purpose,
                  const RayQuery::Filter& filter);
// The same over the walkable surfaces: without a filter only patios and patio stairs take part besides the
// terrain; a filter given decides for every object but the terrain.
bool CastSceneRayOnWalkways(const Vec3& start, const Vec3& end, Vec3* hitPoint, Vec3* normal, Object** object,
                            Control* ignore, int32_t* water, uint32_t extraFlags, uint32_t clearFlags, int purpose,
                            const RayQuery::Filter& filter);
// The walkway filter: patios and patio stairs.
bool IsPatioOrPatioStairs(const RayQuery& query, Control* object);

// The height of the ground under the point in a ground mode (GroundHeightHost's): 0 the point's own height with
// neutral outputs; 1 the terrain alone; 2 the walkable surfaces; 3 the terrain and every object (modes 1 to 3
// answer 0 with neutral outputs when the probe hits nothing); any other mode the point's own height with the
// outputs untouched. The hit flag is false unless the probe hit something. Each output may be null.
float GroundHeightAt(const Vec3& point, bool* hit, Vec3* normal, Object** object, Control* ignore, int mode,
                     int32_t* water, uint32_t extraFlags, uint32_t clearFlags, const RayQuery::Filter& filter);
// The same without outputs, ignored object, flags or filter.
float GroundHeightAt(const Vec3& point, int mode);
// The heights under many points in the mode of the terrain and every object (3), each with its hit object, as
// GroundHeightAt answers them one by one with those outputs alone: the probes near each other are asked together.
void GroundHeightsAt(const std::vector<Vec3>& points, std::vector<float>& heights, std::vector<Object*>& objects,
                     Control* ignore, uint32_t extraFlags, uint32_t clearFlags, const RayQuery::Filter& filter);

// The order key after the last object of the band (a key with the low 24 bits clear): one above the largest update
// (render) priority of the band's objects, the band + 1 when the band has none. A band already full to its last
// key answers that key again, so the new object stays inside its band.
uint32_t NextUpdatePriority(uint32_t band);
uint32_t NextRenderPriority(uint32_t band);

// The union of the objects' boxes; the empty box for an empty list (null entries are passed over).
void BoundsOfObjects(Box& out, const std::vector<Object*>& objects);

// Clamps x and z into the editable area; y is kept.
void ClampToTerrainBounds(Vec3& position);
