#pragma once

#include <cstdint>

#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/MeshDisplacer.h"
#include "engine/mesh/MeshVertex.h"

class Material;
class ModelNode;
class Object;

// The kind of water a fountain's nozzle throws.
enum class FountainWaterType : int32_t
{
    Bell = 0,
    Trumpet = 1,
    Sheet = 2,
};

// How each kind of water moves: per kind, two displacement layers (repeat across, repeat along, scroll speed,
// height) at a flow of 10 and at a flow of 100: [0..3] layer one at 10, [4..7] at 100, [8..11] layer two at 10,
// [12..15] at 100.
inline constexpr float FountainWaterMotion[3][16] = {
    {1.0f, 0.5f, 0.1f, 0.5f, 2.5f, 1.0f, 0.75f, 1.25f, 2.5f, 1.0f, 1.0f, 0.5f, 2.5f, 1.0f, 2.0f, 1.25f},
    {1.0f, 0.5f, 0.1f, 0.5f, 2.5f, 1.0f, 0.75f, 1.25f, 2.5f, 1.0f, 1.0f, 0.5f, 2.5f, 1.0f, 2.0f, 1.25f},
    {1.0f, 0.5f, 0.5f, 0.25f, 1.0f, 0.5f, 0.85f, 2.0f, 1.5f, 1.0f, 0.5f, 0.35f, 2.5f, 1.0f, 1.2f, 2.25f},
};

// The two displacement layers of the kind at the flow (percent): the table's values at 10 and at 100, linear
// between them and held at either end; a flow that is no number moves as a flow of 10.
void FountainMotionAt(FountainWaterType type, float flow, DisplaceLayer& first, DisplaceLayer& second);

// The grid size of a fountain's water surface: the count rounded, held to 32..64.
int32_t FountainGridCount(float count);

// One water surface of a fountain, built once from its nozzle: a ring of columns round the nozzle's centre, each
// falling along the kind's profile to the bottom of the box. During the walkthrough (effects on) each column is cut
// where it first meets something (the basin, the ground, a pond's water), with spray thrown and ripples started
// there, thinned by distance within this one build; outside it no rays are cast and the surface reaches the bottom
// of the box whole.
class FountainWaterBuilder
{
public:
    static constexpr float kCellSize = 2.0f;
    // Ripples of one build lie at least this far apart.
    static constexpr float kRippleSpacing = 6.0f;
    static constexpr const char* kSprayEffect = "fountain_spray_sm";

    FountainWaterBuilder() = default;
    FountainWaterBuilder(const FountainWaterBuilder&) = delete;
    FountainWaterBuilder& operator=(const FountainWaterBuilder&) = delete;

    // Adds the surface's mesh to the node. spraySize, sprayDensity and flow are fractions (percent / 100).
    void Build(FountainWaterType waterType, Object& fountain, ModelNode& node, const Material& material,
               const Vec3& centre, const Box& box, float spraySize, float sprayDensity, float flow, bool withEffects);

    // The profile of a column from the nozzle's centre to the rim point.
    void BellProfile(const Vec3& c, const Vec3& p, const Box& box, Vec3List& out) const;
    void TrumpetProfile(const Vec3& c, const Vec3& p, const Box& box, Vec3List& out) const;
    void SheetProfile(const Vec3& c, const Vec3& p, Vec3List& out) const;

    // A spray where the water lands (kind 0 to 2), unless one of this build lies nearer than the spacing.
    void AddSpray(const Vec3& position, int kind);
    // A ripple on the water object, unless one of this build lies nearer than 6.
    void AddRipple(const Vec3& position, Object* water);

    const Vec3List& GetSprays() const { return sprays; }
    const Vec3List& GetRipples() const { return ripples; }
    float GetSpraySpacing() const { return spraySpacing; }
    int32_t GetColumns() const { return columns; }
    int32_t GetRows() const { return rows; }

private:
    // Writes one column: vertex i of the column at vertices[i * stride], its colour at colors[i * stride].
    void FillColumn(MeshVertex* vertices, uint32_t* colors, int32_t stride, const Vec3List& profile, float a);

    FountainWaterType type = FountainWaterType::Bell;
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
