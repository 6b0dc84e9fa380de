#include "engine/mesh/MeshRayGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "core/geometry/DownwardRayReach.h"
#include "core/math/MathUtil.h"

namespace {

// Cells a side at most, and cells at most in all: a grid costs little beside its mesh.
constexpr int32_t kMaxCellsPerAxis = 128;
// A triangle whose box covers more cells is asked by every ray instead (a ground plane under small detail).
constexpr uint64_t kMaxCellsPerTriangle = 32;

bool Finite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Axis(const Vec3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Columns kept by a thread for the next build of a grid of rays straight down: enough for the meshes of generated
// objects (a few thousand triangles), far less than a large model's.
constexpr size_t kKeptFiledTriangles = 16384;

} // namespace

std::shared_ptr<const MeshRayGrid> MeshRayGrid::Build(const GfxRef<GfxVertexBuffer>& vertexBuffer,
                                                      const GfxRef<GfxIndexBuffer>& indexBuffer,
                                                      const MeshVertex* vertices, uint32_t vertexCount,
                                                      const uint16_t* indices, uint32_t indexCount, Kind kind)
{
    const uint32_t triangles = indexCount / 3;
    if (!vertices || !indices || triangles < kMinTriangles)
        return nullptr;
    const auto corners = [&](uint32_t t, const Vec3*& a, const Vec3*& b, const Vec3*& c) {
        const uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            return false;
        a = &vertices[i0].position;
        b = &vertices[i1].position;
        c = &vertices[i2].position;
        return true;
    };

    std::shared_ptr<MeshRayGrid> grid(new MeshRayGrid());
    grid->vertexBuffer = vertexBuffer;
    grid->indexBuffer = indexBuffer;
    grid->vertexWrites = vertexBuffer ? vertexBuffer->Writes : 0;
    grid->indexWrites = indexBuffer ? indexBuffer->Writes : 0;
    grid->vertexCount = vertexCount;
    grid->indexCount = indexCount;
    grid->kind = kind;
    if (kind == Kind::kDownward) {
        grid->BuildColumns(vertices, vertexCount, indices, indexCount);
        return grid;
    }

    // The box of the triangles with finite corners.
    bool any = false;
    for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
        const Vec3 *a, *b, *c;
        if (!corners(t, a, b, c) || !Finite(*a) || !Finite(*b) || !Finite(*c))
            continue;
        for (const Vec3* p : {a, b, c})
            for (int k = 0; k < 3; ++k) {
                const double v = Axis(*p, k);
                grid->lo[k] = any ? std::min(grid->lo[k], v) : v;
                grid->hi[k] = any ? std::max(grid->hi[k], v) : v;
            }
        any = true;
    }
    if (!any)
        return nullptr;

    // Cells near cubes, about one a triangle, over the axes the box spans (a flat mesh gets a flat grid).
    double extent[3];
    double largest = 0.0;
    for (int k = 0; k < 3; ++k) {
        extent[k] = grid->hi[k] - grid->lo[k];
        largest = std::max(largest, extent[k]);
    }
    double spanned = 1.0;
    int spanning = 0;
    for (int k = 0; k < 3; ++k)
        if (largest > 0.0 && extent[k] > largest * 1e-6) {
            spanned *= extent[k];
            ++spanning;
        }
    const double wanted = std::min<double>(triangles, double(kMaxCellsPerAxis) * kMaxCellsPerAxis * 16);
    const double side = spanning > 0 ? std::pow(spanned / wanted, 1.0 / spanning) : 0.0;
    for (int k = 0; k < 3; ++k) {
        const bool spans = largest > 0.0 && extent[k] > largest * 1e-6 && side > 0.0;
        grid->dims[k] =
            spans ? static_cast<int32_t>(std::clamp(std::ceil(extent[k] / side), 1.0, double(kMaxCellsPerAxis))) : 1;
        grid->cell[k] = grid->dims[k] > 1 ? extent[k] / grid->dims[k] : 0.0;
    }
    const size_t cells = size_t(grid->dims[0]) * grid->dims[1] * grid->dims[2];

    // Each triangle goes into every cell its box meets: counted, then filed in triangle order.
    const auto range = [&](uint32_t t, int32_t from[3], int32_t to[3]) {
        const Vec3 *a, *b, *c;
        if (!corners(t, a, b, c))
            return uint64_t(0);
        if (!Finite(*a) || !Finite(*b) || !Finite(*c))
            return kMaxCellsPerTriangle + 1;
        uint64_t count = 1;
        for (int k = 0; k < 3; ++k) {
            const double low = std::min({Axis(*a, k), Axis(*b, k), Axis(*c, k)});
            const double high = std::max({Axis(*a, k), Axis(*b, k), Axis(*c, k)});
            from[k] = grid->CellOf(k, low);
            to[k] = grid->CellOf(k, high);
            count *= uint64_t(to[k] - from[k] + 1);
        }
        return count;
    };
    grid->cellStart.assign(cells + 1, 0);
    int32_t from[3], to[3];
    for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
        const uint64_t count = range(t, from, to);
        if (count == 0)
            continue;
        if (count > kMaxCellsPerTriangle) {
            grid->always.push_back(t);
            continue;
        }
        for (int32_t z = from[2]; z <= to[2]; ++z)
            for (int32_t y = from[1]; y <= to[1]; ++y)
                for (int32_t x = from[0]; x <= to[0]; ++x)
                    ++grid->cellStart[grid->Index(x, y, z) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        grid->cellStart[c + 1] += grid->cellStart[c];
    grid->cellTriangles.resize(grid->cellStart[cells]);
    std::vector<uint32_t> next(grid->cellStart.begin(), grid->cellStart.end() - 1);
    for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
        const uint64_t count = range(t, from, to);
        if (count == 0 || count > kMaxCellsPerTriangle)
            continue;
        for (int32_t z = from[2]; z <= to[2]; ++z)
            for (int32_t y = from[1]; y <= to[1]; ++y)
                for (int32_t x = from[0]; x <= to[0]; ++x)
                    grid->cellTriangles[next[grid->Index(x, y, z)]++] = t;
    }
    return grid;
}

void MeshRayGrid::BuildColumns(const MeshVertex* vertices, uint32_t vertexTotal, const uint16_t* indices,
                               uint32_t indexTotal)
{
    // What a downward ray can meet of each triangle, and the box of the triangles filed in columns. The list is the
    // thread's from one build to the next (the probes of an open build thousands), unless it grew large.
    struct Filed
    {
        uint32_t t;
        DownwardRayReach reach;
        DownwardRayEdges edges;
    };
    thread_local std::vector<Filed> filed;
    filed.clear();
    if (filed.capacity() > kKeptFiledTriangles)
        filed.shrink_to_fit();
    filed.reserve(indexTotal / 3);
    double low[2] = {0, 0}, high[2] = {0, 0};
    for (uint32_t t = 0; t + 2 < indexTotal; t += 3) {
        const uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= vertexTotal || i1 >= vertexTotal || i2 >= vertexTotal)
            continue;
        const DownwardRayReach reach =
            ReachOfDownwardRay(vertices[i0].position, vertices[i1].position, vertices[i2].position);
        if (!reach.reachable)
            continue;
        if (reach.always) {
            columnAlways.push_back(t);
            columnAlwaysReach.push_back(Everywhere());
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            low[k] = filed.empty() ? reach.lo[k] : std::min(low[k], reach.lo[k]);
            high[k] = filed.empty() ? reach.hi[k] : std::max(high[k], reach.hi[k]);
        }
        filed.push_back(
            Filed{t, reach, EdgesOfDownwardRay(vertices[i0].position, vertices[i1].position, vertices[i2].position)});
    }
    if (filed.empty())
        return;

    // Columns near squares, about one a triangle; an extent of nothing gets one column.
    const double extent[2] = {high[0] - low[0], high[1] - low[1]};
    const double wanted =
        std::min<double>(static_cast<double>(filed.size()), double(kMaxCellsPerAxis) * kMaxCellsPerAxis);
    double side = 0.0;
    if (extent[0] > 0.0 && extent[1] > 0.0)
        side = std::sqrt(extent[0] * extent[1] / wanted);
    else
        side = std::max(extent[0], extent[1]) / wanted;
    for (int k = 0; k < 2; ++k) {
        columnLo[k] = low[k];
        columnHi[k] = high[k];
        columnDims[k] =
            extent[k] > 0.0 && side > 0.0
                ? static_cast<int32_t>(std::clamp(std::ceil(extent[k] / side), 1.0, double(kMaxCellsPerAxis)))
                : 1;
        columnCell[k] = columnDims[k] > 1 ? extent[k] / columnDims[k] : 0.0;
    }
    const size_t columns = size_t(columnDims[0]) * size_t(columnDims[1]);

    // Each triangle goes into every column its box meets, in triangle order; one over very many is asked always.
    const auto range = [&](const DownwardRayReach& reach, int32_t from[2], int32_t to[2]) {
        uint64_t count = 1;
        for (int k = 0; k < 2; ++k) {
            from[k] = ColumnOf(k, reach.lo[k]);
            to[k] = ColumnOf(k, reach.hi[k]);
            count *= uint64_t(to[k] - from[k] + 1);
        }
        return count;
    };
    columnStart.assign(columns + 1, 0);
    int32_t from[2], to[2];
    for (const auto& [t, reach, edges] : filed) {
        if (range(reach, from, to) > kMaxCellsPerTriangle)
            continue;
        for (int32_t z = from[1]; z <= to[1]; ++z)
            for (int32_t x = from[0]; x <= to[0]; ++x)
                ++columnStart[size_t(z) * size_t(columnDims[0]) + size_t(x) + 1];
    }
    for (size_t c = 0; c < columns; ++c)
        columnStart[c + 1] += columnStart[c];
    columnTriangles.resize(columnStart[columns]);
    columnReach.resize(columnStart[columns]);
    std::vector<uint32_t> next(columnStart.begin(), columnStart.end() - 1);
    std::vector<uint32_t> spread;
    std::vector<Reach> spreadReach;
    for (const auto& [t, reach, edges] : filed) {
        const Reach box{{LowAsFloat(reach.lo[0]), LowAsFloat(reach.lo[1])},
                        {HighAsFloat(reach.hi[0]), HighAsFloat(reach.hi[1])},
                        edges};
        if (range(reach, from, to) > kMaxCellsPerTriangle) {
            spread.push_back(t);
            spreadReach.push_back(box);
            continue;
        }
        for (int32_t z = from[1]; z <= to[1]; ++z)
            for (int32_t x = from[0]; x <= to[0]; ++x) {
                const uint32_t at = next[size_t(z) * size_t(columnDims[0]) + size_t(x)]++;
                columnTriangles[at] = t;
                columnReach[at] = box;
            }
    }
    if (!spread.empty()) {
        // Both lists ascend: merged by hand, each triangle keeps its reach.
        std::vector<uint32_t> merged;
        std::vector<Reach> mergedReach;
        merged.reserve(columnAlways.size() + spread.size());
        mergedReach.reserve(merged.capacity());
        size_t i = 0, j = 0;
        while (i < columnAlways.size() || j < spread.size()) {
            const bool fromAlways = j == spread.size() || (i < columnAlways.size() && columnAlways[i] < spread[j]);
            merged.push_back(fromAlways ? columnAlways[i] : spread[j]);
            mergedReach.push_back(fromAlways ? columnAlwaysReach[i++] : spreadReach[j++]);
        }
        columnAlways = std::move(merged);
        columnAlwaysReach = std::move(mergedReach);
    }
}

int32_t MeshRayGrid::ColumnOf(int axis, double v) const
{
    if (columnDims[axis] <= 1)
        return 0;
    const double f = std::floor((v - columnLo[axis]) / columnCell[axis]);
    if (!(f > 0.0))
        return 0;
    return f >= columnDims[axis] - 1 ? columnDims[axis] - 1 : static_cast<int32_t>(f);
}

bool MeshRayGrid::DownwardCandidates(const Vec3& start, float dirY, std::vector<uint32_t>& scratch,
                                     std::span<const uint32_t>& out) const
{
    if (kind != Kind::kDownward || !Finite(start))
        return false;
    // Each triangle of the column is asked only when the start lies within its own reach: the column is as wide as
    // a triangle's box on average, and a long thin triangle reaches through many columns it hardly covers. Within
    // it, a start surely outside one of the triangle's sides is passed over too (for the directions and heights
    // whose test that can tell: a probe's).
    const auto within = [&start, dirY](const Reach& r) {
        return start.x >= r.lo[0] && start.x <= r.hi[0] && start.z >= r.lo[1] && start.z <= r.hi[1] &&
               !DownwardRayMisses(r.edges, start, dirY);
    };
    scratch.clear();
    size_t first = 0, last = 0;
    // Beyond the box of the filed triangles' reaches, none of them can be met.
    if (!columnStart.empty() && start.x >= columnLo[0] && start.x <= columnHi[0] && start.z >= columnLo[1] &&
        start.z <= columnHi[1]) {
        const size_t c = size_t(ColumnOf(1, start.z)) * size_t(columnDims[0]) + size_t(ColumnOf(0, start.x));
        first = columnStart[c];
        last = columnStart[c + 1];
    }
    // The column and the triangles asked always both ascend: merged in triangle order.
    size_t j = 0;
    for (size_t i = first; i < last; ++i) {
        const uint32_t t = columnTriangles[i];
        for (; j < columnAlways.size() && columnAlways[j] < t; ++j)
            if (within(columnAlwaysReach[j]))
                scratch.push_back(columnAlways[j]);
        if (within(columnReach[i]))
            scratch.push_back(t);
    }
    for (; j < columnAlways.size(); ++j)
        if (within(columnAlwaysReach[j]))
            scratch.push_back(columnAlways[j]);
    out = scratch;
    return true;
}

int32_t MeshRayGrid::CellOf(int axis, double v) const
{
    if (dims[axis] <= 1)
        return 0;
    const double f = std::floor((v - lo[axis]) / cell[axis]);
    if (!(f > 0.0))
        return 0;
    return f >= dims[axis] - 1 ? dims[axis] - 1 : static_cast<int32_t>(f);
}

bool MeshRayGrid::Matches(const GfxRef<GfxVertexBuffer>& vertices, const GfxRef<GfxIndexBuffer>& indices,
                          uint32_t vertexTotal, uint32_t indexTotal) const
{
    return vertices == vertexBuffer && indices == indexBuffer && vertexTotal == vertexCount &&
           indexTotal == indexCount && (!vertices || vertices->Writes == vertexWrites) &&
           (!indices || indices->Writes == indexWrites);
}

float MeshRayGrid::MarginFor(const Vec3& start) const
{
    double diagonal = 0.0;
    double away = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double size = hi[k] - lo[k];
        const double off = Axis(start, k) - (lo[k] + hi[k]) * 0.5;
        diagonal += size * size;
        away += off * off;
    }
    // About a thousand units in the last place of a float.
    return static_cast<float>((std::sqrt(diagonal) + std::sqrt(away)) * 1e-4 + 1e-30);
}

bool MeshRayGrid::Candidates(const Vec3& start, const Vec3& dir, float margin, std::vector<uint32_t>& out) const
{
    out.clear();
    if (kind != Kind::kAnyRay || !Finite(start) || !Finite(dir) || !std::isfinite(margin) || margin < 0.0f)
        return false;
    const double s[3] = {start.x, start.y, start.z};
    const double d[3] = {dir.x, dir.y, dir.z};
    const double m = margin;

    out = always;
    // Where the line runs inside the box grown by the margin.
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    bool still = true;
    for (int k = 0; k < 3; ++k) {
        if (d[k] != 0.0) {
            still = false;
            double a = (lo[k] - m - s[k]) / d[k];
            double b = (hi[k] + m - s[k]) / d[k];
            if (a > b)
                std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        } else if (s[k] < lo[k] - m || s[k] > hi[k] + m) {
            t1 = -1.0;
            t0 = 1.0;
        }
    }
    if (still && t0 <= t1)
        t0 = t1 = 0.0;
    if (!(t0 <= t1)) {
        std::sort(out.begin(), out.end());
        return true;
    }

    // Slab by slab along the axis the line runs most along: the cells of the other two axes that the line's stretch
    // in the slab comes within the margin of.
    int major = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(d[k]) > std::fabs(d[major]))
            major = k;
    const int b1 = (major + 1) % 3;
    const int b2 = (major + 2) % 3;
    const double along0 = s[major] + d[major] * t0;
    const double along1 = s[major] + d[major] * t1;
    const int32_t firstSlab = CellOf(major, std::min(along0, along1) - m);
    const int32_t lastSlab = CellOf(major, std::max(along0, along1) + m);
    for (int32_t slab = firstSlab; slab <= lastSlab; ++slab) {
        double ta = t0;
        double tb = t1;
        if (dims[major] > 1 && d[major] != 0.0) {
            const double low = lo[major] + cell[major] * slab - m;
            const double high = lo[major] + cell[major] * (slab + 1) + m;
            double a = (low - s[major]) / d[major];
            double b = (high - s[major]) / d[major];
            if (a > b)
                std::swap(a, b);
            ta = std::max(ta, a);
            tb = std::min(tb, b);
            if (!(ta <= tb))
                continue;
        }
        int32_t from[3], to[3];
        from[major] = to[major] = slab;
        for (const int k : {b1, b2}) {
            const double va = s[k] + d[k] * ta;
            const double vb = s[k] + d[k] * tb;
            from[k] = CellOf(k, std::min(va, vb) - m);
            to[k] = CellOf(k, std::max(va, vb) + m);
        }
        for (int32_t z = from[2]; z <= to[2]; ++z)
            for (int32_t y = from[1]; y <= to[1]; ++y)
                for (int32_t x = from[0]; x <= to[0]; ++x) {
                    const size_t c = Index(x, y, z);
                    out.insert(out.end(), cellTriangles.begin() + cellStart[c],
                               cellTriangles.begin() + cellStart[c + 1]);
                }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}
