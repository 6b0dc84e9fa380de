#pragma once

#include <vector>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Material;
class Shape;
class ModelNode;
class Texture;

// What the built things that follow a drawn line (retaining walls, edgings) share in making their meshes: the
// curves through their rails, the grid sizes of their lofts and the lofts themselves.
namespace WallGeometry {

// Curve points per control segment, the texture repeat and the largest grids.
constexpr int kSamples = 32;
constexpr float kTextureScale = 1.0f / 48.0f;
constexpr int kMaxGrid = 200;
constexpr int kMaxCapGrid = 20;
// Widths and heights a damaged file may hold are used within this magnitude, so the geometry stays finite.
constexpr float kLargestValue = 1.0e6f;

// The most points a wall's curve takes before its segments take fewer than kSamples.
constexpr int kCurvePointBudget = 1 << 18;

// The smooth curve through the points with their sharpness, `steps` points per segment; on the ground in the ground
// mode (0 keeps the heights). Empty when a point is not finite.
void Tessellate(const Vec3List& points, const std::vector<float>& sharpness, bool closed, Vec3List& out,
                int groundMode = 0, int steps = kSamples);
// The points per segment of a wall's curves through `points` points: kSamples, fewer for a path of thousands of
// points (its segments are short) so that a curve stays within kCurvePointBudget.
int StepsFor(int points, bool closed);
// The straight line from a to b as 32 points; with a ground mode each point takes the ground's height.
void StraightLine(const Vec3& a, const Vec3& b, Vec3List& out, int groundMode = 0);
// x to the nearest integer (halves away from zero), lo when that is lo or less (or x is not finite), hi when it
// is hi or more.
int GridCount(float x, int lo, int hi);
// The direction of v, or the zero vector for a vector shorter than 1e-6.
Vec3 SafeNormal(const Vec3& v);
// The value within the finite working range.
float Finite(float value);
// Appends the loft between the lines a and b (columns across from a to b, rows along) to the node; nothing when
// either line has fewer than 2 points.
void AddLoft(ModelNode& node, const Vec3List& a, const Vec3List& b, int columns, int rows, const Material& material,
             bool closed, bool vertical);
// The sharpness of every point of the outline.
std::vector<float> SharpnessOf(const Shape& shape);
// The opaque white material over the texture (which may be null).
Material WhiteMaterial(Texture* texture);

} // namespace WallGeometry
