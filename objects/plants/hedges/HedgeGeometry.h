#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/MeshVertex.h"

// The geometry of a clipped hedge, made from its outline on the ground, a width and a height per point, the
// rounding of its top edges and its leaf density: a body of one cross-section profile swept along the smoothed
// outline, two rounded end caps, the overlays that blend the top texture into the rounded edges, and loose leaves
// scattered over the surface. Everything is in world coordinates and made anew by every build.
namespace HedgeGeometry {

// Curve points per control segment, the spacing of the cross-sections and their bounds, the picture repeat and the
// most leaves a hedge carries.
constexpr int kSamples = 32;
constexpr float kSectionSpacing = 12.0f;
constexpr int kMinSections = 32;
constexpr int kMaxSections = 200;
constexpr float kTextureRepeat = 24.0f;
constexpr int kMinLeaves = 10;
constexpr int kMaxLeaves = 4000;
// Vertices of a cross-section, of an end cap and of an end's blend overlay.
constexpr int kSectionVertices = 10;
constexpr int kCapVertices = 24;
constexpr int kCapTriangles = 26;
constexpr int kEndBlendVertices = 20;
constexpr int kEndBlendTriangles = 14;
// The colours of the blend overlays: opaque white and fully transparent white.
constexpr uint32_t kOpaque = 0xFFFFFFFFu;
constexpr uint32_t kClear = 0x00FFFFFFu;

// What a build reads: the control points on the ground (world positions), one corner sharpness, width and height
// per point, the rounding and the leaf density in percent, whether there are leaves at all (a leaf picture) and the
// hedge's own leaf seed.
struct Input
{
    Vec3List points;
    std::vector<float> sharpness;
    std::vector<float> widths;
    std::vector<float> heights;
    float roundness = 25.0f;
    float leafDensity = 50.0f;
    bool leaves = true;
    uint32_t leafSeed = 0;
};

// What a build makes. An outline that gives no curve (fewer than two points, points that are not numbers) makes no
// sections and nothing else.
struct Output
{
    float cornerRadius = 0.0f;
    int sections = 0;
    // 10 vertices per cross-section, 14 triangles between neighbours.
    std::vector<MeshVertex> body;
    std::vector<uint16_t> bodyIndices;
    // The start cap and the end cap: 24 vertices and 26 triangles each.
    std::array<std::vector<MeshVertex>, 2> caps;
    std::array<std::vector<uint16_t>, 2> capIndices;
    // The blend overlays of the two ends (20 vertices each, with their colours) and of the top edges (4 vertices
    // per cross-section).
    std::array<std::vector<MeshVertex>, 2> endBlends;
    std::vector<uint32_t> endBlendColours;
    std::vector<uint16_t> endBlendIndices;
    std::vector<MeshVertex> topBlend;
    std::vector<uint32_t> topBlendColours;
    std::vector<uint16_t> topBlendIndices;
    // Three vertices per leaf; one or two faces each.
    std::vector<MeshVertex> leaves;
    std::vector<uint16_t> leafIndices;
};

// The radius of the rounded top edges: at most 0.4 of the smallest width and of the smallest height and at most 24;
// Roundness 0 keeps it at 3 or below, Roundness 100 gives it whole.
float CornerRadius(const std::vector<float>& widths, const std::vector<float>& heights, float roundness);
// One cross-section per 12 units of the crest line, 32 to 200 of them.
int SectionCount(float crestLength);
// The leaves of a hedge of that many cross-sections at the density: none below 10, at most 4000.
int LeafCount(int sections, float leafDensity);
// A percentage within 0..100; a value that is no number counts as 0.
float Percent(float value);

// Builds the whole hedge. The ground under the hedge comes from the ground heights the program installed (the
// terrain, patios and patio stairs). The leaves draw from the program's shared generator with the hedge's own
// seed and leave the generator as they found it.
void Build(const Input& input, Output& out);

} // namespace HedgeGeometry
