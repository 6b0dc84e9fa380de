#pragma once

#include <cstdint>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/MeshVertex.h"

class Material;
class Mesh;
class ModelNode;
class Object;

// The largest distance between the points at equal shares of their lengths along the two polylines, taken at
// max(n, 2) evenly spaced shares from the start to the end.
float MaxPolylineGap(const Vec3List& a, const Vec3List& b, float lengthA, float lengthB, int32_t n);

// One sheet of a waterfall, built once between its lip (A, from corner 0 to corner 1) and its foot (B, from corner 3
// to corner 2): columns run across the lip, rows from the lip toward the foot. Each row lies on whatever surface is
// under it and falls freely where the surface drops away; where the water lands it splashes, where the ground rises
// in its way it is blocked and fades, and on a pond's or stream's water it lies on the surface and ripples it. The
// sheet fades in at the lip and out at the foot and at both sides.
class WaterfallSheetBuilder
{
public:
    static constexpr float kCellSize = 4.0f;
    static constexpr float kRippleSpacing = 6.0f;
    // Each falling row falls this much faster (units per second per row).
    static constexpr float kFallStep = 19.2f;
    static constexpr const char* kSprayEffect = "waterfall_spray_sm";

    WaterfallSheetBuilder() = default;
    WaterfallSheetBuilder(const WaterfallSheetBuilder&) = delete;
    WaterfallSheetBuilder& operator=(const WaterfallSheetBuilder&) = delete;

    // Adds the sheet's mesh to the node. spraySize, sprayDensity and flow are fractions (percent / 100).
    void Build(Object& waterfall, ModelNode& node, const Material& material, const Vec3List& a, float lengthA,
               const Vec3List& b, float lengthB, float spraySize, float sprayDensity, float flow, bool withEffects);

    // Sets the values a build starts with, without building (for one column on its own).
    void Begin(Object& waterfall, float spraySize, float sprayDensity, float flow, bool withEffects, int32_t rowCount);
    // Writes one column from pA to pB: row r's vertex at vertices[r * stride], its colour at colors[r * stride].
    void FillColumn(MeshVertex* vertices, uint32_t* colors, int32_t stride, const Vec3& pA, const Vec3& pB, float u,
                    float vStart, float vStep);

    // The grid of the lengths: columns from the longer edge (32..128), rows from the largest gap (64..128).
    static int32_t ColumnsFor(float lengthA, float lengthB);
    static int32_t RowsFor(float gap);

    void AddSpray(const Vec3& position, int kind);
    void AddRipple(const Vec3& position, Object* water);

    const Vec3List& GetSprays() const { return sprays; }
    const Vec3List& GetRipples() const { return ripples; }
    int32_t GetColumns() const { return columns; }
    int32_t GetRows() const { return rows; }

private:
    // Each triangle of the mesh turned to face the other way.
    static void FlipWinding(Mesh& mesh);

    bool effects = false;
    float cellSize = kCellSize;
    float sprayScale = 0.0f;
    float spraySpacing = 6.0f;
    float rippleScale = 0.0f;
    Object* owner = nullptr;
    Vec3List sprays;
    Vec3List ripples;
    int32_t columns = 0;
    int32_t rows = 0;
};
