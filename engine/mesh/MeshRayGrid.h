#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "core/geometry/DownwardRayReach.h"
#include "core/math/Vec3.h"
#include "engine/mesh/MeshVertex.h"
#include "platform/gfx/Gfx.h"

// A grid of a mesh's triangles by their boxes in the mesh's own space, so that a ray test visits only the triangles
// filed in the cells the ray passes near instead of every triangle of the mesh. It answers a superset: every
// triangle that comes within the asked margin of the ray's line, in triangle order, each once; the caller tests them
// as it would test every triangle, so the hits are the same.
//
// Rays straight down (the ground probes, by the thousand) ask a second index instead: a grid in x and z alone of the
// triangles such a ray can hit at all, so that a probe reads the one column under it, already in triangle order.
//
// It is built from the buffers' contents and remembers which buffers and which of their writes it was built from
// (it holds the buffers, so neither can be another buffer at the same address): Matches tells when to build again.
class MeshRayGrid
{
public:
    // Meshes with fewer triangles are tested whole: a grid would not pay for itself.
    static constexpr uint32_t kMinTriangles = 16;
    // A mesh's tests of one kind of ray try its triangles one by one this many times before a grid is built: a grid
    // costs about what a few tests of every triangle cost, so a mesh asked once or twice never pays for one, and
    // one under the probes of a stream's water, asked by the hundred, gets one before its whole tests cost more.
    static constexpr uint32_t kTestsBeforeGrid = 3;

    // What a grid answers: rays of any direction (Candidates), or rays straight down (DownwardCandidates).
    enum class Kind
    {
        kAnyRay,
        kDownward
    };

    // Whether a mesh of that many triangles, asked for the tests-th time since its buffers changed, is worth a grid.
    static bool Worth(uint32_t triangles, uint32_t tests)
    {
        return triangles >= kMinTriangles && tests >= kTestsBeforeGrid;
    }

    // The grid of the indexCount / 3 triangles (indices naming no vertex are left out, as the test passes them
    // over); null when there are too few triangles, or none with finite corners.
    static std::shared_ptr<const MeshRayGrid> Build(const GfxRef<GfxVertexBuffer>& vertexBuffer,
                                                    const GfxRef<GfxIndexBuffer>& indexBuffer,
                                                    const MeshVertex* vertices, uint32_t vertexCount,
                                                    const uint16_t* indices, uint32_t indexCount,
                                                    Kind kind = Kind::kAnyRay);

    // Built from these buffers as they are now, with these counts.
    bool Matches(const GfxRef<GfxVertexBuffer>& vertexBuffer, const GfxRef<GfxIndexBuffer>& indexBuffer,
                 uint32_t vertexCount, uint32_t indexCount) const;

    // The first index (3 x the triangle's number) of every triangle filed in a cell that comes within margin of the
    // line through start along dir, ascending, once each, into out (cleared first). False when the line or margin
    // is not a number or infinite, or on a grid of rays straight down: the caller then tests every triangle.
    bool Candidates(const Vec3& start, const Vec3& dir, float margin, std::vector<uint32_t>& out) const;

    // The margin a ray from start needs: the float ray-triangle test can accept a triangle the exact line misses by
    // a few units in the last place of the distances involved (the start's distance from the triangles, their size).
    // A thousand times that is left.
    float MarginFor(const Vec3& start) const;

    // The triangles a ray from start straight down (its direction's x and z exactly 0 in the mesh's space, its y
    // dirY, below 0) may hit, ascending, once each, written to scratch and viewed by out: the triangles of the column
    // under start and of those asked always whose reach holds start, less those the start lies surely outside of
    // (for a direction about a unit long). Every triangle left out is one whose test cannot accept such a ray: its
    // corners' rounding in float keeps it away from the ray in x and z, or it faces away or stands on edge. False
    // when start is not a finite number, or on a grid of rays of any direction: the caller then tests every triangle.
    bool DownwardCandidates(const Vec3& start, float dirY, std::vector<uint32_t>& scratch,
                            std::span<const uint32_t>& out) const;

    // The cells along each axis and the triangles filed (for the tests).
    int32_t Cells(int axis) const { return dims[axis]; }
    size_t FiledCount() const { return cellTriangles.size() + always.size(); }
    // The columns along x (0) and z (1), and the triangles a ray straight down may meet anywhere (for the tests).
    int32_t Columns(int axis) const { return columnDims[axis]; }
    size_t DownwardAlwaysCount() const { return columnAlways.size(); }

private:
    MeshRayGrid() = default;

    // Files the triangles a downward ray can hit into the columns of x and z.
    void BuildColumns(const MeshVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t triangles);
    int32_t ColumnOf(int axis, double v) const;

    // The cell along an axis that holds v: floor of its distance from the low side in cells, kept inside the grid
    // (a monotone map, so a box's corners give the cells of everything inside it).
    int32_t CellOf(int axis, double v) const;
    size_t Index(int32_t x, int32_t y, int32_t z) const
    {
        return (size_t(z) * size_t(dims[1]) + size_t(y)) * size_t(dims[0]) + size_t(x);
    }

    Kind kind = Kind::kAnyRay;
    GfxRef<GfxVertexBuffer> vertexBuffer;
    GfxRef<GfxIndexBuffer> indexBuffer;
    uint32_t vertexWrites = 0;
    uint32_t indexWrites = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;

    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    // The size of a cell along each axis (0 for an axis of one cell over a flat box).
    double cell[3] = {0, 0, 0};
    int32_t dims[3] = {1, 1, 1};
    // Cell c holds cellTriangles[cellStart[c] .. cellStart[c + 1]); cells run x fastest, then y, then z.
    std::vector<uint32_t> cellStart;
    std::vector<uint32_t> cellTriangles;
    // Triangles asked by every ray: corners that are not finite, or a box over very many cells.
    std::vector<uint32_t> always;

    // The columns: their low and high sides and size in x and z, their count along each, column c's triangles
    // columnTriangles[columnStart[c] .. columnStart[c + 1]) (x fastest), and those every downward ray asks.
    double columnLo[2] = {0, 0};
    double columnHi[2] = {0, 0};
    double columnCell[2] = {0, 0};
    int32_t columnDims[2] = {1, 1};
    std::vector<uint32_t> columnStart;
    std::vector<uint32_t> columnTriangles;
    std::vector<uint32_t> columnAlways;
    // The box in x and z outside which a downward ray cannot hit each filed triangle (its reach, rounded outward
    // to float), and its edges, alongside columnTriangles and columnAlways (everywhere, and edges that refuse
    // nothing, for those whose reach is not bounded).
    struct Reach
    {
        float lo[2];
        float hi[2];
        DownwardRayEdges edges;
    };
    static Reach Everywhere()
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        return Reach{{-kInf, -kInf}, {kInf, kInf}, UnboundedDownwardRayEdges()};
    }
    std::vector<Reach> columnReach;
    std::vector<Reach> columnAlwaysReach;
};
