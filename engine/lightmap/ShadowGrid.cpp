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
// Casters in a cell from which it is split, the largest side of its squares, and how many entries its squares
// may hold in all for each caster of the cell (beyond that, big casters fill every square and splitting is lost).
constexpr uint32_t kSplitFrom = 24;
constexpr int32_t kMostSquares = 16;
constexpr size_t kSplitGrowth = 3;
// Room around each square (in cells) and on each edge test (in edge units), far beyond the rounding of a point's
// square and of the caster's own test: a caster left out of a square never covers a point of it.
constexpr double kSquareRoom = 0.01;
constexpr double kEdgeRoom = 0.01;
// The rounding of a x + b y + c in floats, per unit of its terms' size, with a wide margin.
constexpr double kEdgeRounding = 4e-6;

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

// The columns [lo, hi] of the side x side squares of the cell whose left top corner is (left, top), in row `row`,
// where the caster may cover a point: for every edge, some corner of the square (grown by its room) passes the
// edge test grown by its room. Empty when lo > hi.
void CasterColumns(const ShadowCaster& caster, double left, double top, int32_t side, int32_t row, int32_t& lo,
                   int32_t& hi)
{
    const double y0 = top + static_cast<double>(row) / side - kSquareRoom;
    const double y1 = top + static_cast<double>(row + 1) / side + kSquareRoom;
    lo = 0;
    hi = side - 1;
    for (int i = 0; i < 3 && lo <= hi; ++i) {
        const float* edge = caster.GetEdge(i);
        const double a = edge[0];
        const double b = edge[1];
        const double c = edge[2];
        const double room =
            kEdgeRoom + kEdgeRounding * ((std::fabs(a) + std::fabs(b)) * (ShadowGrid::kCells + 1) + std::fabs(c));
        // Passes where a x < bound for the square's best x.
        const double bound = ShadowCaster::kEdgeTolerance + room - c - std::min(b * y0, b * y1);
        if (a == 0.0) {
            if (!(bound > 0.0))
                hi = -1;
            continue;
        }
        const double x = bound / a - left;
        if (a > 0.0) {
            // The square's left side, x0 = left + s / side - room, below the bound's x.
            const double t = (x + kSquareRoom) * side;
            if (!std::isnan(t))
                hi = std::min(hi, static_cast<int32_t>(std::floor(std::clamp(t, -2.0, side + 1.0))));
        } else {
            // The square's right side, x1 = left + (s + 1) / side + room, above it.
            const double t = (x - kSquareRoom) * side;
            if (!std::isnan(t))
                lo = std::max(lo, static_cast<int32_t>(std::floor(std::clamp(t, -2.0, side + 1.0))));
        }
    }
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

    // Crowded cells are split by band too; their squares are then listed per cell.
    bandSplits.assign(kBands, BandSplits());
    inBands([this](size_t from, size_t to, int32_t) {
        for (size_t band = from; band < to; ++band)
            SplitCells(static_cast<int32_t>(band) * kBandRows, static_cast<int32_t>(band + 1) * kBandRows,
                       bandSplits[band]);
    });
    for (const BandSplits& band : bandSplits) {
        for (const BandSplits::Cell& cell : band.cells) {
            if (splitOf.empty())
                splitOf.assign(cellCount, -1);
            splitOf[cell.cell] = static_cast<int32_t>(splits.size());
            splits.push_back({band.starts.data() + cell.start, band.casters.data() + cell.caster, cell.side});
        }
    }
}

void ShadowGrid::SplitCells(int32_t firstRow, int32_t endRow, BandSplits& band) const
{
    std::vector<uint32_t> counts;
    for (int32_t y = firstRow; y < endRow; ++y) {
        for (int32_t x = 0; x < kCells; ++x) {
            const size_t cell = static_cast<size_t>(y) * kCells + static_cast<size_t>(x);
            const uint32_t begin = cellStart[cell];
            const uint32_t count = cellStart[cell + 1] - begin;
            if (count < kSplitFrom)
                continue;
            const int32_t side = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(count / 2.0))), 2, kMostSquares);
            const double left = x - 0.5;
            const double top = y - 0.5;
            // Counted first: a cell whose squares would hold too much stays whole.
            counts.assign(static_cast<size_t>(side) * side + 1, 0);
            size_t total = 0;
            for (uint32_t i = begin; i < begin + count; ++i) {
                for (int32_t row = 0; row < side; ++row) {
                    int32_t lo = 0;
                    int32_t hi = 0;
                    CasterColumns(*cellCasters[i], left, top, side, row, lo, hi);
                    for (int32_t column = lo; column <= hi; ++column)
                        ++counts[static_cast<size_t>(row * side + column)];
                    total += static_cast<size_t>(std::max(hi - lo + 1, 0));
                }
            }
            if (total > kSplitGrowth * count)
                continue;
            const size_t start = band.starts.size();
            const size_t first = band.casters.size();
            uint32_t filed = 0;
            for (const uint32_t squareCount : counts) {
                band.starts.push_back(filed);
                filed += squareCount;
            }
            band.casters.resize(first + total);
            // Each square's next place, relative to the cell's first entry; the cell's order is kept.
            std::vector<uint32_t> next(band.starts.begin() + static_cast<std::ptrdiff_t>(start), band.starts.end() - 1);
            for (uint32_t i = begin; i < begin + count; ++i) {
                for (int32_t row = 0; row < side; ++row) {
                    int32_t lo = 0;
                    int32_t hi = 0;
                    CasterColumns(*cellCasters[i], left, top, side, row, lo, hi);
                    for (int32_t column = lo; column <= hi; ++column)
                        band.casters[first + next[static_cast<size_t>(row * side + column)]++] = cellCasters[i];
                }
            }
            band.cells.push_back({static_cast<uint32_t>(cell), side, start, first});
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
    const ShadowCaster* lastHit = cache.Get(cell);
    if (lastHit) {
        if (lastHit->GetNearestDepth() < p.z && lastHit->Covers(p))
            return true;
        cache.Set(cell, nullptr);
    }
    const ShadowCaster* const* first = cellCasters.get() + begin;
    const ShadowCaster* const* last = cellCasters.get() + end;
    if (!splitOf.empty() && splitOf[static_cast<size_t>(cell)] >= 0) {
        // Only the point's square of a split cell: the casters of the cell that may cover it, in the same order.
        const Split& split = splits[static_cast<size_t>(splitOf[static_cast<size_t>(cell)])];
        const float side = static_cast<float>(split.side);
        const auto square = [&split, side](float offset) {
            return std::clamp(static_cast<int32_t>(std::floor(offset * side)), 0, split.side - 1);
        };
        const int32_t column = square(p.x - (static_cast<float>(std::lround(p.x)) - 0.5f));
        const int32_t row = square(p.y - (static_cast<float>(std::lround(p.y)) - 0.5f));
        const size_t k = static_cast<size_t>(row * split.side + column);
        first = split.casters + split.starts[k];
        last = split.casters + split.starts[k + 1];
    }
    for (const ShadowCaster* const* at = first; at != last; ++at) {
        const ShadowCaster* caster = *at;
        if (p.z < caster->GetNearestDepth())
            return false;
        if (caster->Covers(p)) {
            cache.Set(cell, caster);
            return true;
        }
    }
    return false;
}

int32_t ShadowGrid::GetCellSplit(int32_t x, int32_t y) const
{
    if (!finalized || x < 0 || y < 0 || x >= kCells || y >= kCells || splitOf.empty())
        return 1;
    const int32_t split = splitOf[static_cast<size_t>(y) * kCells + static_cast<size_t>(x)];
    return split < 0 ? 1 : splits[static_cast<size_t>(split)].side;
}

int32_t ShadowGrid::GetCellCasterCount(int32_t x, int32_t y) const
{
    if (!finalized || x < 0 || y < 0 || x >= kCells || y >= kCells)
        return 0;
    const size_t cell = static_cast<size_t>(y) * kCells + static_cast<size_t>(x);
    return static_cast<int32_t>(cellStart[cell + 1] - cellStart[cell]);
}
