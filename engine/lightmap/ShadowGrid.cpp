#include "engine/lightmap/ShadowGrid.h"

#include "engine/lightmap/LightmapWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

// Rows of cells a thread files at a time.
constexpr int32_t kBandRows = 8;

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

ShadowGrid::HitCache::HitCache(HitCache&& other) noexcept
    : lastHit(std::exchange(other.lastHit, nullptr)), touched(std::move(other.touched))
{
}

ShadowGrid::HitCache& ShadowGrid::HitCache::operator=(HitCache&& other) noexcept
{
    if (this != &other) {
        std::free(lastHit);
        lastHit = std::exchange(other.lastHit, nullptr);
        touched = std::move(other.touched);
    }
    return *this;
}

ShadowGrid::HitCache::~HitCache()
{
    std::free(lastHit);
}

void ShadowGrid::HitCache::Set(int32_t cell, const ShadowCaster* caster)
{
    if (!lastHit) {
        // Zeroed memory of this size comes as pages the system fills when first touched.
        lastHit = static_cast<const ShadowCaster**>(std::calloc(static_cast<size_t>(kCells) * kCells, sizeof(void*)));
        if (!lastHit)
            return;
    }
    const ShadowCaster*& entry = lastHit[static_cast<size_t>(cell)];
    if (!entry && caster)
        touched.push_back(static_cast<uint32_t>(cell));
    entry = caster;
}

void ShadowGrid::HitCache::Clear()
{
    if (lastHit) {
        for (const uint32_t cell : touched)
            lastHit[cell] = nullptr;
    }
    touched.clear();
}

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

void ShadowGrid::Reserve(size_t casters)
{
    if (!finalized) {
        allCasters.reserve(casters);
        casterCells.reserve(casters);
    }
}

bool ShadowGrid::AddCaster(const Vec3& a, const Vec3& b, const Vec3& c)
{
    if (finalized || !IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        return false;
    // The triangle's unit normal as meshes compute it.
    Vec3 n = (c - a).Cross(a - b);
    n.NormalizeVec3();
    if (!(n.z <= -0.000001f))
        return false;
    allCasters.emplace_back(a, b, c, n, -a.Dot(n));

    const auto cell = [](float value) { return static_cast<int16_t>(CellIndex(value)); };
    casterCells.push_back({cell(std::min({a.x, b.x, c.x}) - 0.5f), cell(std::max({a.x, b.x, c.x}) + 0.5f),
                           cell(std::min({a.y, b.y, c.y}) - 0.5f), cell(std::max({a.y, b.y, c.y}) + 0.5f)});
    return true;
}

void ShadowGrid::FileRows(int32_t firstRow, int32_t endRow, uint32_t* cells)
{
    for (size_t i = 0; i < casterCells.size(); ++i) {
        const CellBounds& bounds = casterCells[i];
        const int32_t top = std::max<int32_t>(bounds.top, firstRow);
        const int32_t bottom = std::min<int32_t>(bounds.bottom, endRow - 1);
        for (int32_t y = top; y <= bottom; ++y) {
            uint32_t* row = cells + static_cast<size_t>(y) * kCells;
            for (int32_t x = bounds.left; x <= bounds.right; ++x) {
                // Counted, or filed at the cell's next place.
                if (!cellCasters)
                    ++row[x];
                else
                    cellCasters[row[x]++] = &allCasters[i];
            }
        }
    }
}

void ShadowGrid::Finalize(LightmapWorkers* workers)
{
    if (finalized)
        return;
    finalized = true;
    const size_t cellCount = static_cast<size_t>(kCells) * kCells;
    constexpr size_t kBands = kCells / kBandRows;
    auto inBands = [workers](const std::function<void(size_t, size_t, int32_t)>& work) {
        if (workers)
            workers->Run(kBands, 1, work);
        else
            work(0, kBands, 0);
    };
    // Each band of rows counts its cells' casters, then files them: every caster in the order they were added,
    // as one list of every caster's every cell would have them, then each cell sorted by nearest depth.
    cellStart.assign(cellCount + 1, 0);
    cellCasters.reset();
    inBands([this](size_t from, size_t to, int32_t) {
        for (size_t band = from; band < to; ++band)
            FileRows(static_cast<int32_t>(band) * kBandRows, static_cast<int32_t>(band + 1) * kBandRows,
                     cellStart.data());
    });
    // The counts become starts.
    uint32_t filed = 0;
    for (size_t i = 0; i < cellCount; ++i) {
        const uint32_t count = cellStart[i];
        cellStart[i] = filed;
        filed += count;
    }
    cellStart[cellCount] = filed;
    cellCasters.reset(new const ShadowCaster*[std::max<uint32_t>(cellStart[cellCount], 1)]);
    std::vector<uint32_t> next(cellStart.begin(), cellStart.end() - 1);
    inBands([this, &next](size_t from, size_t to, int32_t) {
        for (size_t band = from; band < to; ++band) {
            const int32_t firstRow = static_cast<int32_t>(band) * kBandRows;
            FileRows(firstRow, firstRow + kBandRows, next.data());
            const size_t first = static_cast<size_t>(firstRow) * kCells;
            for (size_t cell = first; cell < first + static_cast<size_t>(kBandRows) * kCells; ++cell) {
                if (cellStart[cell + 1] - cellStart[cell] > 1) {
                    std::stable_sort(cellCasters.get() + cellStart[cell], cellCasters.get() + cellStart[cell + 1],
                                     [](const ShadowCaster* x, const ShadowCaster* y) {
                                         return x->GetNearestDepth() < y->GetNearestDepth();
                                     });
                }
            }
        }
    });
    casterCells.clear();
    casterCells.shrink_to_fit();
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
    const ShadowCaster* lastHit = cache.Get(cell);
    if (lastHit) {
        if (lastHit->GetNearestDepth() < p.z && lastHit->Covers(p))
            return true;
        cache.Set(cell, nullptr);
    }
    for (uint32_t i = begin; i < end; ++i) {
        const ShadowCaster* caster = cellCasters[i];
        if (p.z < caster->GetNearestDepth())
            return false;
        if (caster->Covers(p)) {
            cache.Set(cell, caster);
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
