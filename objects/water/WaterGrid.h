#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Vec3.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/water/WaterSurface.h"

struct Box;
class Control;
class RayQuery;
class WaterRippleEmitter;

// Writes the vertices and colours of a water grid that ponds and streams lay out themselves: both buffers are
// locked for the writer's life. Without buffers (no device) the writes go to the writer's own lists, so the
// layout can still be read back.
class WaterGridWriter
{
public:
    explicit WaterGridWriter(WaterSurface& water);
    WaterGridWriter(const WaterGridWriter&) = delete;
    WaterGridWriter& operator=(const WaterGridWriter&) = delete;

    int32_t Count() const { return count; }
    MeshVertex& Vertex(int32_t index) { return vertices[index]; }
    uint32_t& Color(int32_t index) { return colors[index]; }
    // The alpha of a colour, and a colour of white with the alpha.
    static uint32_t AlphaOf(uint32_t color) { return color >> 24; }
    static uint32_t White(uint32_t alpha) { return (alpha << 24) | 0x00FFFFFFu; }
    // Softens the alpha edges: the passes of the image smoothing over the grid, for cells with at least the
    // threshold's alpha.
    void SmoothAlpha(int passes, int threshold);

private:
    MeshBufferLock<GfxVertexBuffer> vertexLock;
    MeshBufferLock<GfxVertexBuffer> colorLock;
    std::vector<MeshVertex> ownVertices;
    std::vector<uint32_t> ownColors;
    MeshVertex* vertices = nullptr;
    uint32_t* colors = nullptr;
    int32_t count = 0;
    int32_t cols = 0;
    int32_t rows = 0;
};

// The alpha of every vertex of the water's colour buffer; empty without one.
std::vector<uint8_t> WaterAlphas(WaterSurface& water);
// The positions of every vertex of the water's vertex buffer; empty without one.
std::vector<Vec3> WaterPositions(WaterSurface& water);

// A ripple emitter on the cell of the water that the target owns: one drop of the strength at the frequency,
// endless, attached to the owner in the scene. Null when the cell is none or the scene takes no effects.
WaterRippleEmitter* StartWaterRipples(Control& target, WaterSurface& water, int32_t cell, float strength,
                                      float frequency, Control* owner);

// The start of a water feature's own pick, for a query that asks for water: false when the query refuses the
// object or the ray misses the feature's bounds stretched to reach above and below the ground; else the ray's unit
// direction and length.
bool StartWaterPick(RayQuery& query, Control* object, const Box& bounds, float reach, Vec3& direction, float& length);
