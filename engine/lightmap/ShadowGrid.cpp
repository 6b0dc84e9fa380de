#include "engine/lightmap/ShadowGrid.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The nearest cell index to a coordinate (halves away from zero), limited to the grid.
int32_t CellIndex(float value)
{
    const float limited = std::clamp(value, -1.0f, static_cast<float>(ShadowGrid::kCells));
    return std::clamp(static_cast<int32_t>(std::lround(limited)), 0, ShadowGrid::kCells - 1);
}

} // namespace

ShadowGrid::ShadowGrid(const Vec3& lightDirection, const Box& bounds)
{
    Matrix::SetLookAt(matrix, Vec3(), lightDirection, Vec3(0.0f, 1.0f, 0.0f));
    Box area = bounds;
    if (area.IsEmpty() || !IsFinite(area.min) || !IsFinite(area.max))
        area = Box(Vec3(), Vec3());
    Box turned;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? area.max.x : area.min.x, (corner & 2) ? area.max.y : area.min.y,
                     (corner & 4) ? area.max.z : area.min.z);
        turned.Extend(p.TransformCoord(matrix));
    }
    matrix.Translate(-turned.min);
    const float dx = std::max(turned.max.x - turned.min.x, 1.0f);
    const float dy = std::max(turned.max.y - turned.min.y, 1.0f);
    matrix.ScaleXYZ(static_cast<float>(kCells) / dx, static_cast<float>(kCells) / dy, 1.0f);
    // 511/512 and half a cell: the covered box runs from cell centre 0 to cell centre 511 and a little past.
    matrix.ScaleXYZ(0.998046875f, 0.998046875f, 1.0f);
    matrix.TranslateXYZ(0.5f, 0.5f, 0.0f);
}

ShadowGrid::~ShadowGrid() = default;

bool ShadowGrid::AddCaster(const Vec3& a, const Vec3& b, const Vec3& c)
{
    if (finalized || !IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        return false;
    // The triangle's unit normal as meshes compute it.
    Vec3 n = (c - a).Cross(a - b);
    n.NormalizeVec3();
    if (!(n.z <= -0.000001f))
        return false;
    const uint32_t index = static_cast<uint32_t>(allCasters.size());
    allCasters.emplace_back(a, b, c, n, -a.Dot(n));

    const int32_t left = CellIndex(std::min({a.x, b.x, c.x}) - 0.5f);
    const int32_t right = CellIndex(std::max({a.x, b.x, c.x}) + 0.5f);
    const int32_t top = CellIndex(std::min({a.y, b.y, c.y}) - 0.5f);
    const int32_t bottom = CellIndex(std::max({a.y, b.y, c.y}) + 0.5f);
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x)
            filings.push_back({static_cast<uint32_t>(y * kCells + x), index});
    }
    return true;
}

void ShadowGrid::Finalize()
{
    if (finalized)
        return;
    finalized = true;
    const size_t cellCount = static_cast<size_t>(kCells) * kCells;
    cellStart.assign(cellCount + 1, 0);
    for (const Filing& filing : filings)
        ++cellStart[filing.cell + 1];
    for (size_t i = 0; i < cellCount; ++i)
        cellStart[i + 1] += cellStart[i];
    cellCasters.assign(filings.size(), nullptr);
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (const Filing& filing : filings)
        cellCasters[fill[filing.cell]++] = &allCasters[filing.caster];
    filings.clear();
    filings.shrink_to_fit();
    for (size_t i = 0; i < cellCount; ++i) {
        if (cellStart[i + 1] - cellStart[i] > 1) {
            std::stable_sort(cellCasters.begin() + cellStart[i], cellCasters.begin() + cellStart[i + 1],
                             [](const ShadowCaster* x, const ShadowCaster* y) {
                                 return x->GetNearestDepth() < y->GetNearestDepth();
                             });
        }
    }
}

bool ShadowGrid::IsShadowed(const Vec3& p)
{
    return IsShadowed(p, ownCache);
}

bool ShadowGrid::IsShadowed(const Vec3& p, HitCache& cache) const
{
    if (!finalized)
        return false;
    if (!(p.x > -0.5f && p.x < kCells - 0.5f && p.y > -0.5f && p.y < kCells - 0.5f) || !(p.z >= 0.0f))
        return false;
    const int32_t cell = static_cast<int32_t>(std::lround(p.y)) * kCells + static_cast<int32_t>(std::lround(p.x));
    const uint32_t begin = cellStart[static_cast<size_t>(cell)];
    const uint32_t end = cellStart[static_cast<size_t>(cell) + 1];
    if (begin == end)
        return false;
    const ShadowCaster*& lastHit = cache.At(cell);
    if (lastHit) {
        if (lastHit->GetNearestDepth() < p.z && lastHit->Covers(p))
            return true;
        lastHit = nullptr;
    }
    for (uint32_t i = begin; i < end; ++i) {
        const ShadowCaster* caster = cellCasters[i];
        if (p.z < caster->GetNearestDepth())
            return false;
        if (caster->Covers(p)) {
            lastHit = caster;
            return true;
        }
    }
    return false;
}

int32_t ShadowGrid::GetCellCasterCount(int32_t x, int32_t y) const
{
    if (!finalized || x < 0 || y < 0 || x >= kCells || y >= kCells)
        return 0;
    const size_t cell = static_cast<size_t>(y) * kCells + static_cast<size_t>(x);
    return static_cast<int32_t>(cellStart[cell + 1] - cellStart[cell]);
}
