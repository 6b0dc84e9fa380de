#pragma once

#include <cstdint>

#include "core/geometry/GridRect.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "engine/outline/Polyline.h"

class Control;
class DrawContext;
class Terrain;
struct RayQuery;

// The rectangle a sculpting object covers, laid on the ground: its four corners, its outline along the ground and
// the outline's box. A rectangle whose placement or size is not a finite positive number has no corners, no
// outline and an empty box, so it grades nothing.
class GroundRectangle
{
public:
    // The outline's steps per side.
    static constexpr int kStepsPerSide = 32;

    // The corners (-w, -l), (-w, l), (w, l), (w, -l) around the centre under the placement, each on the ground, and
    // the outline through them with straight sides. The box is left as it was (Bounds computes it).
    void Build(const Matrix& placement, float width, float length);
    // The box of the outline's points (empty without an outline).
    void UpdateBounds();
    // The box is a box: finite, max not below min on every axis.
    bool HasBounds() const;

    // The ray meets the box widened to -1200 .. 1200 in y, and the ground under it (the terrain, else the plane
    // y = 0) lies inside the outline: a hit for the owner there.
    void HitTest(RayQuery& query, Control* owner) const;
    // The edge lengths of the corners (closed).
    void DrawEdgeLengths(DrawContext& context) const;

    Vec3List corners;
    Polyline footprint;
    Box bounds;
};

// The terrain's cell rectangle of the box; false (nothing to grade) without a terrain or a valid box.
bool CellRectOf(const Terrain* terrain, const Box& box, GridRect& rect);
// A size limited by the scale tools: within 60 .. 5952 (not a number gives 60).
float LimitScaledSize(float size);
// The scale tool's step: the position scaled away from the centre, and the sides from the factors at the start,
// each limited as LimitScaledSize does.
void ScaleRectangle(const Vec3& centre, const Vec3& position, const Vec3& factors, const Vec3& extraFactors, Vec3& pos,
                    float& width, float& length);
// All components finite.
bool IsFinite(const Vec3& v);
