#pragma once

#include <cstdint>

#include "core/math/Box.h"
#include "core/math/Vec3.h"

class Object;
class Terrain;
struct RayQuery;

// What the grading objects (area graders, path graders, slopes) share: the scene's terrain, the ground under a pick
// ray or a point, the colour their outlines take and the limit on their grading meshes.
namespace Grading {

// Outline colours: selected and without parent, highlighted and without parent, otherwise.
constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
constexpr uint32_t kHighlightedColor = 0xFFA0A0A0u;
constexpr uint32_t kPlainColor = 0xFF404040u;
// The vertical probe and the height of the box a pick ray must meet reach this far above and below the ground.
constexpr float kProbeReach = 1200.0f;
// The most vertices a grading mesh may have. A slope across the largest lot has about a million and a half; an
// outline from a damaged file that asks for more grades nothing rather than allocating without bound.
constexpr int64_t kMaxMeshVertices = int64_t{1} << 22;

// True when max >= min on every axis.
bool IsValidBox(const Box& box);
// Adds the box to the terrain's dirty area; nothing without a terrain.
void InvalidateOnTerrain(const Box& box);
// The terrain's height under x and z along a vertical ray from +1200 to -1200 against the terrain alone; 0 when
// the ray misses or there is no terrain.
float TerrainHeightUnder(Terrain* terrain, float x, float z);
// The ground point under a pick ray: the terrain's hit, else where the ray meets the plane y = 0. False when
// neither is met.
bool GroundPointOfRay(Terrain* terrain, const RayQuery& query, Vec3& point);
// The colour of an object's outline by its selection and highlight (kPlainColor for a member of a group).
uint32_t OutlineColor(const Object& object);
// The number of vertices BuildGradeMesh makes for two edges, their row length and spacing.
int64_t GradeMeshVertexCount(float gap, float rowLength, float cellSize);

} // namespace Grading
