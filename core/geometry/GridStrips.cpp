/*
 * Fills index lists and triangle strips for vertex grids stored row by row, and computes smooth
 * normals for such grids. The list builders write to the caller's memory, while the strip builders
 * lock an index buffer, fill it from offset 0 and unlock it within the call. The four seam
 * builders share FillSeam and differ only in the function that turns step k into an edge vertex
 * and a vertex one ring inside. BuildTriStrip accepts only the exact count from
 * TriStripIndexCount.
 */
#include "core/geometry/GridStrips.h"

#include <algorithm>

#include "core/base/DirectXErrorLog.h"
#include "core/base/Program.h"
#include "platform/gfx/Gfx.h"

namespace {

// Each cell is split along the diagonal between its vertices i + 1 and i + w, so out needs room
// for 6 * (w - 1) * (h - 1) indices. With w = 3 the first cell gives 0, 3, 1 and 1, 3, 4.
template <typename Index>
void FillGridIndices(Index* out, int w, int h)
{
    if (w < 2 || h < 2)
        return;
    for (int r = 0; r + 1 < h; ++r) {
        for (int c = 0; c + 1 < w; ++c) {
            const int i = r * w + c;
            *out++ = static_cast<Index>(i);
            *out++ = static_cast<Index>(i + w);
            *out++ = static_cast<Index>(i + 1);
            *out++ = static_cast<Index>(i + 1);
            *out++ = static_cast<Index>(i + w);
            *out++ = static_cast<Index>(i + w + 1);
        }
    }
}

// Locks the whole 16-bit index buffer from offset 0 for `count` indices; a failing lock ends the
// program.
uint16_t* LockIndices(GfxIndexBuffer* buffer, int count)
{
    void* data = nullptr;
    const GfxResult result = buffer ? buffer->Lock(0, static_cast<uint32_t>(count) * 2u, &data, 0) : D3DERR_INVALIDCALL;
    // A null buffer arrives here as D3DERR_INVALIDCALL. The lines below use buffer unchecked, so
    // they rely on LogDirectXError not returning.
    if (result != D3D_OK || !data)
        LogDirectXError(result != D3D_OK ? result : D3DERR_INVALIDCALL);
    ++buffer->Writes;
    return static_cast<uint16_t*>(data);
}

void UnlockIndices(GfxIndexBuffer* buffer)
{
    const GfxResult result = buffer->Unlock();
    if (result != D3D_OK)
        LogDirectXError(result);
}

// The seam's index arithmetic for an n x n tile against m vertices along the neighbour's edge.
struct Seam
{
    int n;
    int step;
    int pairs;

    // Needs coarse >= 2, and fine - 1 must be a multiple of coarse - 1 for the snapped vertices to
    // end on the corner. For 9 against 5 the step is 2 and 8 pairs suffice, as Snap(7) is already
    // 8; with equal counts Snap(k) is k, so the corner takes one more pair.
    Seam(int fine, int coarse) : n(fine), step((fine - 1) / (coarse - 1)), pairs(coarse == fine ? fine : fine - 1) {}
    // The coarse vertex nearest to edge vertex k (ties toward the larger one).
    int Snap(int k) const { return ((step / 2) + k) / step * step; }
    // The vertex one ring inside, kept off the far corner.
    int Inner(int k) const { return std::min(k + 1, n - 2); }
};

template <typename Pair>
void FillSeam(GfxIndexBuffer* buffer, int indexCount, int n, int m, Pair pair)
{
    if (m < 2 || n < m)
        return;
    const Seam seam(n, m);
    // The loop writes 2 * pairs indices whatever indexCount says, so the lock covers at least that
    // many.
    uint16_t* out = LockIndices(buffer, std::max(indexCount, 2 * seam.pairs));
    for (int k = 0; k < seam.pairs; ++k) {
        const auto [first, second] = pair(seam, k);
        *out++ = static_cast<uint16_t>(first);
        *out++ = static_cast<uint16_t>(second);
    }
    UnlockIndices(buffer);
}

} // namespace

void BuildGridIndices(uint32_t* out, int w, int h)
{
    FillGridIndices(out, w, h);
}

void BuildGridIndices16(uint16_t* out, int w, int h)
{
    FillGridIndices(out, w, h);
}

// Each of the rows - 1 bands takes 2 * cols indices, and each joint between bands two more: 3 x 3
// vertices give 12 + 2 = 14.
int64_t TriStripIndexCount(const GridRect& vertexRect)
{
    const int64_t cols = vertexRect.Width();
    const int64_t rows = vertexRect.Height();
    return 2 * ((cols + 1) * rows - cols) - 4;
}

void BuildTriStrip(GfxIndexBuffer* buffer, int indexCount, const GridRect& grid, const GridRect& vertexRect)
{
    const int64_t stride = grid.Width();
    const int64_t cols = vertexRect.Width();
    const int64_t rows = vertexRect.Height();
    // A rectangle of fewer than two rows or no columns has no strip; its count formula can even
    // come out negative, which must not reach the lock as a size.
    if (indexCount <= 0 || indexCount != TriStripIndexCount(vertexRect) || rows < 2 || cols < 1)
        Program::Fatal("Invalid # of indices passed to BuildTriStrip");
    uint16_t* out = LockIndices(buffer, indexCount);
    int64_t base = static_cast<int64_t>(vertexRect.top) * stride + vertexRect.left;
    for (int64_t r = 0; r + 1 < rows; ++r) {
        for (int64_t c = 0; c < cols; ++c) {
            *out++ = static_cast<uint16_t>(base + c);
            *out++ = static_cast<uint16_t>(base + stride + c);
        }
        // Repeating the band's last vertex and the next band's first makes the joining triangles
        // zero-area, and adding an even number keeps the winding. A 3 x 3 grid gives 0 3 1 4 2 5,
        // then 5 3, then 3 6 4 7 5 8.
        if (r + 2 < rows) {
            *out++ = static_cast<uint16_t>(base + stride + cols - 1);
            *out++ = static_cast<uint16_t>(base + stride);
        }
        base += stride;
    }
    UnlockIndices(buffer);
}

int SeamStripIndexCount(int n, int m)
{
    if (m < 2 || n < m)
        return 0;
    return 2 * Seam(n, m).pairs;
}

// Row 0 is the edge. For n = 9 and m = 5 the pairs start (0, 10), (2, 11), (2, 12), (4, 13): odd
// edge vertices are skipped, so the edge matches the coarser neighbour's.
void BuildSeamStripA(GfxIndexBuffer* buffer, int indexCount, int n, int m)
{
    FillSeam(buffer, indexCount, n, m,
             [](const Seam& s, int k) { return std::pair<int, int>(s.Snap(k), s.n + s.Inner(k)); });
}

void BuildSeamStripB(GfxIndexBuffer* buffer, int indexCount, int n, int m)
{
    FillSeam(buffer, indexCount, n, m, [](const Seam& s, int k) {
        // The inner vertex comes first because this edge is walked in the same direction as row 0
        // but lies on the other side; swapping the two would flip the winding.
        return std::pair<int, int>((s.n - 2) * s.n + s.Inner(k), (s.n - 1) * s.n + s.Snap(k));
    });
}

void BuildSeamStripC(GfxIndexBuffer* buffer, int indexCount, int n, int m)
{
    FillSeam(buffer, indexCount, n, m, [](const Seam& s, int k) {
        return std::pair<int, int>(s.Snap(k) * s.n + s.n - 1, s.Inner(k) * s.n + s.n - 2);
    });
}

void BuildSeamStripD(GfxIndexBuffer* buffer, int indexCount, int n, int m)
{
    FillSeam(buffer, indexCount, n, m, [](const Seam& s, int k) {
        // Rows run from the last up to 0, which lets the edge vertex come first with the same
        // winding as the other seams.
        return std::pair<int, int>((s.n - 1 - s.Snap(k)) * s.n, (s.n - 1 - s.Inner(k)) * s.n + 1);
    });
}

void ComputeGridNormals(void* vertices, size_t stride, size_t positionOffset, size_t normalOffset, int w, int h,
                        bool closed)
{
    if (!vertices || w <= 0 || h <= 0)
        return;
    auto* base = static_cast<unsigned char*>(vertices);
    auto vertex = [base, stride, w](int r, int c) { return base + static_cast<size_t>(r * w + c) * stride; };
    auto position = [&](int r, int c) -> const Vec3& {
        return *reinterpret_cast<const Vec3*>(vertex(r, c) + positionOffset);
    };
    auto normal = [&](int r, int c) -> Vec3& { return *reinterpret_cast<Vec3*>(vertex(r, c) + normalOffset); };
    for (int r = 0; r + 1 < h; ++r) {
        for (int c = 0; c + 1 < w; ++c) {
            const Vec3& p00 = position(r, c);
            const Vec3& p01 = position(r, c + 1);
            const Vec3& p10 = position(r + 1, c);
            const Vec3& p11 = position(r + 1, c + 1);
            Vec3 na = (p00 - p01).Cross(p10 - p00);
            Vec3 nb = (p10 - p01).Cross(p11 - p10);
            na.NormalizeVec3();
            nb.NormalizeVec3();
            // Unit face normals are added, so large and small triangles weigh the same. They add
            // to what the vertices already hold, so the normals must start at zero.
            normal(r, c) += na;
            normal(r + 1, c + 1) += nb;
            normal(r, c + 1) += na + nb;
            normal(r + 1, c) += na + nb;
        }
    }
    // The first and last rows of a closed grid meet, so both take the combined sum, before
    // normalising, to shade without a visible join.
    if (closed && h > 1) {
        for (int c = 0; c < w; ++c) {
            const Vec3 sum = normal(0, c) + normal(h - 1, c);
            normal(0, c) = sum;
            normal(h - 1, c) = sum;
        }
    }
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c)
            normal(r, c).NormalizeVec3();
    }
}
