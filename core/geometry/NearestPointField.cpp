#include "core/geometry/NearestPointField.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void NearestPointField::Reset(const Vec3List& points, int gridLeft, int gridTop, float gridCellSize)
{
    left = gridLeft;
    top = gridTop;
    cellSize = gridCellSize;
    xs.clear();
    zs.clear();
    runs.clear();
    order.clear();
    for (const Vec3& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.z))
            order.push_back(Vec2(p.x, p.z));
    // The runs are made of points that lie together, not merely of neighbours along the outline: an outline whose
    // points jump about the lot would give every run a box over the whole lot, and every cell would read every point.
    // Each span is halved across its wider side until it fits a run; a dense curve's runs stay pieces of the curve.
    // The distance is the least over all points, whatever their order.
    const auto split = [this](auto&& self, size_t first, size_t last) -> void {
        if (last - first <= kRun)
            return;
        float x0 = order[first].x, x1 = x0, z0 = order[first].y, z1 = z0;
        for (size_t k = first + 1; k < last; ++k) {
            x0 = std::min(x0, order[k].x);
            x1 = std::max(x1, order[k].x);
            z0 = std::min(z0, order[k].y);
            z1 = std::max(z1, order[k].y);
        }
        // Halves on a multiple of the run's size, so that every run but the last is full.
        const size_t middle = first + (last - first + kRun) / (2 * kRun) * kRun;
        const auto begin = order.begin() + static_cast<ptrdiff_t>(first);
        const auto end = order.begin() + static_cast<ptrdiff_t>(last);
        if (x1 - x0 >= z1 - z0)
            std::nth_element(begin, order.begin() + static_cast<ptrdiff_t>(middle), end,
                             [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
        else
            std::nth_element(begin, order.begin() + static_cast<ptrdiff_t>(middle), end,
                             [](const Vec2& a, const Vec2& b) { return a.y < b.y; });
        self(self, first, middle);
        self(self, middle, last);
    };
    split(split, 0, order.size());
    for (const Vec2& p : order) {
        xs.push_back(p.x);
        zs.push_back(p.y);
    }
    for (size_t first = 0; first < xs.size(); first += kRun) {
        const size_t last = std::min(xs.size(), first + kRun);
        Run run;
        run.first = static_cast<uint32_t>(first);
        run.last = static_cast<uint32_t>(last);
        run.x0 =
            *std::min_element(xs.begin() + static_cast<ptrdiff_t>(first), xs.begin() + static_cast<ptrdiff_t>(last));
        run.x1 =
            *std::max_element(xs.begin() + static_cast<ptrdiff_t>(first), xs.begin() + static_cast<ptrdiff_t>(last));
        run.z0 =
            *std::min_element(zs.begin() + static_cast<ptrdiff_t>(first), zs.begin() + static_cast<ptrdiff_t>(last));
        run.z1 =
            *std::max_element(zs.begin() + static_cast<ptrdiff_t>(first), zs.begin() + static_cast<ptrdiff_t>(last));
        runs.push_back(run);
    }
}

void NearestPointField::Fill(const std::vector<uint8_t>& marked, int w, int h, std::vector<float>& distance,
                             float limit)
{
    Prepare(marked, w, h, distance, limit, 1);
    FillRows(0, h, 0);
}

void NearestPointField::Prepare(const std::vector<uint8_t>& marked, int w, int h, std::vector<float>& distance,
                                float limit, int workers)
{
    width = 0;
    height = 0;
    if (runs.empty() || w <= 0 || h <= 0)
        return;
    const float reach = limit * (1.0f + kSlack) + 1e-3f;
    limitSquared = reach >= 0.0f ? reach * reach : 0.0f;
    width = w;
    height = h;
    markedMask = &marked;
    out = &distance;
    // Marked cells counted over every rectangle from the grid's corner: a block without any is skipped whole.
    const size_t stride = static_cast<size_t>(w) + 1;
    markedSums.assign(stride * (static_cast<size_t>(h) + 1), 0);
    for (size_t j = 0; j < static_cast<size_t>(h); ++j)
        for (size_t i = 0; i < static_cast<size_t>(w); ++i)
            markedSums[(j + 1) * stride + i + 1] = markedSums[j * stride + i + 1] + markedSums[(j + 1) * stride + i] -
                                                   markedSums[j * stride + i] + marked[j * static_cast<size_t>(w) + i];
    if (searchers.size() < static_cast<size_t>(std::max(workers, 1)))
        searchers.resize(static_cast<size_t>(std::max(workers, 1)));
}

void NearestPointField::FillRows(int j0, int j1, int worker)
{
    j0 = std::max(j0, 0);
    j1 = std::min(j1, height);
    if (width <= 0 || j0 >= j1 || worker < 0 || static_cast<size_t>(worker) >= searchers.size())
        return;
    // Every cell's distance is the least over the points its blocks keep, and the nearest point is always kept: the
    // blocks a band of rows is cut into give the same distances as those of the whole grid.
    Searcher& searcher = searchers[static_cast<size_t>(worker)];
    searcher.kept.resize(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        searcher.kept[r] = static_cast<uint32_t>(r);
    // The band is cut into squares first: halving a long band would make leaves of a row each, whose cells
    // lie apart and share few runs.
    const int side = j1 - j0;
    for (int i0 = 0; i0 < width; i0 += side)
        Block(searcher, i0, std::min(width, i0 + side), j0, j1, 0, runs.size());
}

void NearestPointField::Block(Searcher& searcher, int i0, int i1, int j0, int j1, size_t begin, size_t end)
{
    std::vector<uint32_t>& kept = searcher.kept;
    if (MarkedCount(i0, i1, j0, j1) == 0)
        return;
    // With a limit: a block whose every run's box lies beyond it from every cell is left as it is.
    if (limitSquared != std::numeric_limits<float>::infinity()) {
        const float x0 = X(i0), x1 = X(i1 - 1), z0 = Z(j0), z1 = Z(j1 - 1);
        bool near = false;
        for (size_t k = begin; k < end && !near; ++k) {
            const Run& run = runs[kept[k]];
            const float nx = std::max({run.x0 - x1, x0 - run.x1, 0.0f});
            const float nz = std::max({run.z0 - z1, z0 - run.z1, 0.0f});
            near = nx * nx + nz * nz <= limitSquared;
        }
        if (!near)
            return;
    }
    const int wide = i1 - i0, high = j1 - j0;
    if (wide * high <= kLeafCells || end - begin <= kLeafRuns) {
        Leaf(searcher, i0, i1, j0, j1, begin, end);
        return;
    }
    // The block's cell centres span [x0, x1] x [z0, z1]; a run's middle point bounds its reach.
    const float x0 = X(i0), x1 = X(i1 - 1), z0 = Z(j0), z1 = Z(j1 - 1);
    float farSquared = std::numeric_limits<float>::infinity();
    for (size_t k = begin; k < end; ++k) {
        const Run& run = runs[kept[k]];
        const size_t middle = (run.first + run.last) / 2;
        const float px = xs[middle], pz = zs[middle];
        const float fx = std::max(std::fabs(px - x0), std::fabs(px - x1));
        const float fz = std::max(std::fabs(pz - z0), std::fabs(pz - z1));
        farSquared = std::min(farSquared, fx * fx + fz * fz);
    }
    const float reach = std::sqrt(farSquared) * (1.0f + kSlack) + 1e-3f;
    const float reachSquared = reach * reach;
    const size_t keptBegin = kept.size();
    for (size_t k = begin; k < end; ++k) {
        const uint32_t r = kept[k];
        const Run& run = runs[r];
        const float nx = std::max({run.x0 - x1, x0 - run.x1, 0.0f});
        const float nz = std::max({run.z0 - z1, z0 - run.z1, 0.0f});
        if (nx * nx + nz * nz <= reachSquared)
            kept.push_back(r);
    }
    const size_t keptEnd = kept.size();
    const int im = wide > 1 ? i0 + wide / 2 : i1;
    const int jm = high > 1 ? j0 + high / 2 : j1;
    Block(searcher, i0, im, j0, jm, keptBegin, keptEnd);
    if (im < i1)
        Block(searcher, im, i1, j0, jm, keptBegin, keptEnd);
    if (jm < j1) {
        Block(searcher, i0, im, jm, j1, keptBegin, keptEnd);
        if (im < i1)
            Block(searcher, im, i1, jm, j1, keptBegin, keptEnd);
    }
    kept.resize(keptBegin);
}

float NearestPointField::Scan(const Run& run, float x, float z, float best) const
{
    size_t k = run.first;
#if defined(__SSE2__)
    // Four points at once, each lane the same differences, squares and sum as one point's.
    const __m128 qx = _mm_set1_ps(x), qz = _mm_set1_ps(z);
    __m128 least = _mm_set1_ps(best);
    for (; k + 4 <= run.last; k += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&xs[k]), qx);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&zs[k]), qz);
        least = _mm_min_ps(least, _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)));
    }
    least = _mm_min_ps(least, _mm_movehl_ps(least, least));
    least = _mm_min_ps(least, _mm_shuffle_ps(least, least, 1));
    best = _mm_cvtss_f32(least);
#endif
    for (; k < run.last; ++k) {
        const float dx = xs[k] - x, dz = zs[k] - z;
        best = std::min(best, dx * dx + dz * dz);
    }
    return best;
}

void NearestPointField::Leaf(Searcher& searcher, int i0, int i1, int j0, int j1, size_t begin, size_t end)
{
    const std::vector<uint32_t>& kept = searcher.kept;
    std::vector<float>& boxes = searcher.boxes;
    std::vector<float>& nearSquared = searcher.nearSquared;
    const std::vector<uint8_t>& marked = *markedMask;
    const size_t count = end - begin;
    boxes.resize(4 * count);
    float* bx0 = boxes.data();
    float* bx1 = bx0 + count;
    float* bz0 = bx1 + count;
    float* bz1 = bz0 + count;
    for (size_t t = 0; t < count; ++t) {
        const Run& run = runs[kept[begin + t]];
        bx0[t] = run.x0;
        bx1[t] = run.x1;
        bz0[t] = run.z0;
        bz1[t] = run.z1;
    }
    nearSquared.resize(count);
    float* nearest = nearSquared.data();
    size_t seed = count;
    for (int j = j0; j < j1; ++j) {
        const float z = Z(j);
        for (int i = i0; i < i1; ++i) {
            const size_t cellIndex = static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i);
            if (!marked[cellIndex])
                continue;
            const float x = X(i);
            // Twice a run's gap along an axis is (a + |a|) + (b + |b|) of its two signed gaps, exactly, as at most
            // one is above nought: sums rather than choices, so that the loop takes several runs at once.
            for (size_t t = 0; t < count; ++t) {
                const float ax = bx0[t] - x, bx = x - bx1[t], az = bz0[t] - z, bz = z - bz1[t];
                const float nx = (ax + std::fabs(ax)) + (bx + std::fabs(bx));
                const float nz = (az + std::fabs(az)) + (bz + std::fabs(bz));
                nearest[t] = (nx * nx + nz * nz) * (0.25f - 0.25f * kSlack);
            }
            // The run that held the last cell's nearest point mostly holds this one's too: read first, it leaves
            // few others near enough to read.
            if (seed >= count)
                seed = static_cast<size_t>(std::min_element(nearest, nearest + count) - nearest);
            float best = Scan(runs[kept[begin + seed]], x, z, std::numeric_limits<float>::infinity());
            const size_t first = seed;
            for (size_t t = 0; t < count; ++t)
                if (nearest[t] <= best && t != first) {
                    const float found = Scan(runs[kept[begin + t]], x, z, best);
                    if (found < best) {
                        best = found;
                        seed = t;
                    }
                }
            (*out)[cellIndex] = std::sqrt(best);
        }
    }
}
