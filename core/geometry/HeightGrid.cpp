#include "core/geometry/HeightGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GridStrips.h"
#include "core/geometry/PolygonClipping.h"
#include "core/math/MathUtil.h"
#include "core/math/Vec3List.h"

namespace {

int16_t Saturate32(int32_t v)
{
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// The binomial 3 x 3 sum of the cell at index i of a grid `stride` samples wide, over 16 (toward zero).
int16_t Binomial(const int16_t* g, size_t i, size_t stride)
{
    const int32_t corners = g[i - stride - 1] + g[i - stride + 1] + g[i + stride - 1] + g[i + stride + 1];
    const int32_t edges = g[i - stride] + g[i + stride] + g[i - 1] + g[i + 1];
    return static_cast<int16_t>((corners + 2 * edges + 4 * g[i]) / 16);
}

// Binomial of count cells of a row from g on.
template <int count>
void BinomialRun(const int16_t* g, size_t stride, int16_t* values)
{
    const int16_t* above = g - stride;
    const int16_t* below = g + stride;
    for (int x = 0; x < count; ++x) {
        const int32_t corners = above[x - 1] + above[x + 1] + below[x - 1] + below[x + 1];
        const int32_t edges = above[x] + below[x] + g[x - 1] + g[x + 1];
        values[x] = static_cast<int16_t>((corners + 2 * edges + 4 * g[x]) / 16);
    }
}

bool AnyMarked(const uint16_t* mask, size_t i, size_t stride)
{
    for (size_t row : {i - stride, i, i + stride})
        for (size_t cell = row - 1; cell <= row + 1; ++cell)
            if (mask[cell] == kHeightMaskMarked)
                return true;
    return false;
}

void ZeroRing(int16_t* grid, int w, int h)
{
    const size_t width = static_cast<size_t>(w);
    std::fill(grid, grid + width, int16_t{0});
    std::fill(grid + width * static_cast<size_t>(h - 1), grid + width * static_cast<size_t>(h), int16_t{0});
    for (int z = 0; z < h; ++z) {
        grid[static_cast<size_t>(z) * width] = 0;
        grid[static_cast<size_t>(z) * width + width - 1] = 0;
    }
}

// Cells of a row looked at together.
constexpr int kSmoothRun = 16;

// Whether each of kSmoothRun cells of a row from mask on has a marked cell in its 3 x 3 neighbourhood (AnyMarked of
// each), down the columns and then across, in loops of a length known when compiled.
void MarkedNear(const uint16_t* mask, size_t stride, uint8_t* near)
{
    // Columns from the cell before the run to the cell after it.
    uint8_t column[kSmoothRun + 2];
    const uint16_t* above = mask - stride - 1;
    const uint16_t* row = mask - 1;
    const uint16_t* below = mask + stride - 1;
    for (int k = 0; k < kSmoothRun + 2; ++k)
        column[k] = static_cast<uint8_t>((above[k] == kHeightMaskMarked) | (row[k] == kHeightMaskMarked) |
                                         (below[k] == kHeightMaskMarked));
    for (int k = 0; k < kSmoothRun; ++k)
        near[k] = static_cast<uint8_t>(column[k] | column[k + 1] | column[k + 2]);
}

// Where the run of equal heights that starts at row[from] ends, at end at the latest: four heights at a time, as
// the bits of one word, where the lowest lane is the first height.
int EndOfRun(const int16_t* row, int from, int end)
{
    int next = from + 1;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t four = static_cast<uint64_t>(static_cast<uint16_t>(row[from])) * 0x0001000100010001u;
        for (; next + 4 <= end; next += 4) {
            uint64_t held;
            std::memcpy(&held, row + next, sizeof(held));
            if (const uint64_t differ = held ^ four)
                return next + std::countr_zero(differ) / 16;
        }
    }
    while (next < end && row[next] == row[from])
        ++next;
    return next;
}

// The lists a smoothing works in. An open smooths the grid of every slope, path and grader it holds: a thread keeps
// its lists from one grid to the next up to this size, so that each does not allocate and page in lists of its own.
struct SmoothGridLists
{
    std::vector<int16_t> made;
    std::vector<uint8_t> looks;
    std::vector<uint8_t> changed;
};

constexpr size_t kKeptSmoothCells = size_t{512} * 512;

// A cell whose nine heights are all one keeps it (16 times a height, over 16, is that height), so a run of a row
// where every window is even is passed over; and a run none of whose windows changed in a pass is as it was before
// it, so the next pass looks only at the runs beside those that changed. A slope's or a path's grid is even but along
// its edges.
void SmoothGrid(int16_t* grid, int w, int h, int passes, const uint16_t* mask)
{
    if (!grid || w <= 0 || h <= 0)
        return;
    const size_t width = static_cast<size_t>(w);
    const size_t count = width * static_cast<size_t>(h);
    thread_local SmoothGridLists kept;
    SmoothGridLists own;
    SmoothGridLists& lists = count <= kKeptSmoothCells ? kept : own;
    // The heights a pass makes: the same as the grid's but in the runs it changed, until it ends.
    std::vector<int16_t>& made = lists.made;
    made.assign(grid, grid + count);
    const int runs = w > 2 ? (w - 2 + kSmoothRun - 1) / kSmoothRun : 0;
    const auto runAt = [runs](int z, int run) {
        return static_cast<size_t>(z) * static_cast<size_t>(runs) + static_cast<size_t>(run);
    };
    std::vector<uint8_t>& looks = lists.looks;
    looks.assign(static_cast<size_t>(h) * static_cast<size_t>(runs), 1);
    std::vector<uint8_t>& changed = lists.changed;
    changed.assign(looks.size(), 0);
    for (int pass = 0; pass < passes; ++pass) {
        bool any = false;
        for (int z = 1; z < h - 1; ++z) {
            const size_t rowStart = static_cast<size_t>(z) * width;
            for (int run = 0; run < runs; ++run) {
                if (!looks[runAt(z, run)])
                    continue;
                const int from = 1 + run * kSmoothRun;
                const int to = std::min(from + kSmoothRun, w - 1);
                const size_t first = rowStart + static_cast<size_t>(from);
                // Heights compare by their bits.
                const auto* bits = reinterpret_cast<const uint16_t*>(grid);
                if (ThreeRowsAllEqual(bits + first - width - 1, bits + first - 1, bits + first + width - 1,
                                      to - from + 2, static_cast<uint16_t>(grid[first])))
                    continue;
                bool changes = false;
                if (!mask && to - from == kSmoothRun) {
                    // A whole run without a mask: its sums in one loop of a length known when compiled, which takes
                    // several cells at once, then the run as made (where nothing changed, the heights it held).
                    int16_t values[kSmoothRun];
                    BinomialRun<kSmoothRun>(grid + first, width, values);
                    changes = std::memcmp(values, grid + first, sizeof(values)) != 0;
                    if (changes)
                        std::memcpy(&made[first], values, sizeof(values));
                } else if (to - from == kSmoothRun) {
                    // A whole run with a mask: the sums of all its cells as without one, and the marks near each cell
                    // in loops of a known length, then the cells near a mark take their sums.
                    int16_t values[kSmoothRun];
                    BinomialRun<kSmoothRun>(grid + first, width, values);
                    uint8_t near[kSmoothRun];
                    MarkedNear(mask + first, width, near);
                    for (int k = 0; k < kSmoothRun; ++k) {
                        if (!near[k] || values[k] == grid[first + static_cast<size_t>(k)])
                            continue;
                        made[first + static_cast<size_t>(k)] = values[k];
                        changes = true;
                    }
                } else {
                    for (size_t i = first; i < rowStart + static_cast<size_t>(to); ++i) {
                        if (mask && !AnyMarked(mask, i, width))
                            continue;
                        const int16_t value = Binomial(grid, i, width);
                        if (value == grid[i])
                            continue;
                        made[i] = value;
                        changes = true;
                    }
                }
                changed[runAt(z, run)] = changes;
                any = any || changes;
            }
        }
        if (!any)
            break;
        // The pass's heights go into the grid, and the next pass looks at the runs beside a changed one.
        std::fill(looks.begin(), looks.end(), uint8_t{0});
        for (int z = 1; z < h - 1; ++z) {
            for (int run = 0; run < runs; ++run) {
                if (!changed[runAt(z, run)])
                    continue;
                changed[runAt(z, run)] = 0;
                const size_t first = static_cast<size_t>(z) * width + 1 + static_cast<size_t>(run * kSmoothRun);
                const size_t last =
                    static_cast<size_t>(z) * width + static_cast<size_t>(std::min(1 + (run + 1) * kSmoothRun, w - 1));
                std::copy(made.begin() + static_cast<std::ptrdiff_t>(first),
                          made.begin() + static_cast<std::ptrdiff_t>(last), grid + first);
                for (int near = std::max(z - 1, 1); near <= std::min(z + 1, h - 2); ++near)
                    for (int side = std::max(run - 1, 0); side <= std::min(run + 1, runs - 1); ++side)
                        looks[runAt(near, side)] = 1;
            }
        }
    }
    ZeroRing(grid, w, h);
}

// A triangle whose corners all lie this far or more beyond one side of a grid (in cells) covers no cell of it.
constexpr float kBeyondGrid = 4.0f;
// Corners within this many cells of the origin: the clipper's crossings of any plane then stay within a small part of
// a cell of the segments they lie on (a few roundings of numbers below 2^21), so they stay beyond that side too.
constexpr float kNearGrid = 1048576.0f;

bool Near(float v)
{
    return v >= -kNearGrid && v <= kNearGrid;
}

// Values this far from 0 or nearer truncate to an int exactly.
constexpr float kIntRange = 2147483520.0f;

// static_cast<int>(std::floor(v)) and static_cast<int>(std::ceil(v)), from the truncation: a processor without an
// instruction for rounding down takes several for the library's, and the rasteriser takes them for every row of
// every triangle. Values beyond the range of int (or not numbers) go the library's way.
int FloorToInt(float v)
{
    if (!(v >= -kIntRange && v <= kIntRange))
        return static_cast<int>(std::floor(v));
    const int t = static_cast<int>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}

int CeilToInt(float v)
{
    if (!(v >= -kIntRange && v <= kIntRange))
        return static_cast<int>(std::ceil(v));
    const int t = static_cast<int>(v);
    return static_cast<float>(t) < v ? t + 1 : t;
}

} // namespace

int16_t AddHeightsSaturated(int16_t a, int16_t b)
{
    return Saturate32(static_cast<int32_t>(a) + static_cast<int32_t>(b));
}

bool HeightToSample(float height, int16_t& sample)
{
    if (std::isnan(height))
        return false;
    sample = SaturateToInt16(16.0 * static_cast<double>(height));
    return true;
}

void AddHeightDeltas(int16_t* heights, int rowStride, const GridRect& rect, const int16_t* deltas)
{
    if (!heights || !deltas || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const size_t width = static_cast<size_t>(rect.Width());
    for (int32_t z = rect.top; z < rect.bottom; ++z) {
        int16_t* row = heights + static_cast<size_t>(z) * static_cast<size_t>(rowStride) + rect.left;
        const int16_t* source = deltas + static_cast<size_t>(z - rect.top) * width;
        // A whole run of deltas at a time, read before the heights are written (the compiler cannot tell that the
        // two lists do not overlap), which the compiler takes several cells at once.
        size_t x = 0;
        for (; x + kSmoothRun <= width; x += kSmoothRun) {
            int16_t run[kSmoothRun];
            std::memcpy(run, source + x, sizeof(run));
            for (int k = 0; k < kSmoothRun; ++k)
                row[x + k] = AddHeightsSaturated(row[x + k], run[k]);
        }
        for (; x < width; ++x)
            row[x] = AddHeightsSaturated(row[x], source[x]);
    }
}

void HeightRuns::Assign(const int16_t* grid, int w, int h)
{
    Clear();
    if (!grid || w <= 0 || h <= 0)
        return;
    width = w;
    height = h;
    // The runs are found once, in a list a thread keeps, and copied into a list of just their room.
    thread_local std::vector<Run> found;
    found.clear();
    constexpr int kLongestRun = UINT16_MAX;
    for (int z = 0; z < h; ++z) {
        const int16_t* row = grid + static_cast<size_t>(z) * static_cast<size_t>(w);
        for (int x = 0; x < w;) {
            const int next = EndOfRun(row, x, std::min(w, x + kLongestRun));
            found.push_back(Run{row[x], static_cast<uint16_t>(next - x)});
            x = next;
        }
    }
    runs.assign(found.begin(), found.end());
    // A grid of very many runs does not leave its list with the thread.
    constexpr size_t kKeptRuns = size_t{1} << 20;
    if (found.capacity() > kKeptRuns)
        found = {};
}

void HeightRuns::Clear()
{
    width = height = 0;
    runs.clear();
    runs.shrink_to_fit();
}

void HeightRuns::AddTo(int16_t* heights, int rowStride, const GridRect& rect) const
{
    if (!heights || runs.empty() || rect.Width() != width || rect.Height() != height)
        return;
    size_t run = 0;
    for (int32_t z = rect.top; z < rect.bottom; ++z) {
        int16_t* row = heights + static_cast<size_t>(z) * static_cast<size_t>(rowStride) + rect.left;
        for (int x = 0; x < width; ++run) {
            const int16_t value = runs[run].value;
            const int length = runs[run].length;
            // Adding 0 changes nothing; a long run (a plateau's) is added a whole number of cells at a time.
            if (value != 0) {
                int k = x;
                for (; k + kSmoothRun <= x + length; k += kSmoothRun)
                    for (int j = 0; j < kSmoothRun; ++j)
                        row[k + j] = AddHeightsSaturated(row[k + j], value);
                for (; k < x + length; ++k)
                    row[k] = AddHeightsSaturated(row[k], value);
            }
            x += length;
        }
    }
}

void SmoothHeightGrid(int16_t* grid, int w, int h, int passes)
{
    SmoothGrid(grid, w, h, passes, nullptr);
}

void SmoothHeightGridMasked(int16_t* grid, int w, int h, int passes, const uint16_t* mask)
{
    if (!mask)
        return;
    SmoothGrid(grid, w, h, passes, mask);
}

void DilateHeightMask(uint16_t* mask, int w, int h, int passes)
{
    if (!mask || w <= 0 || h <= 0)
        return;
    const size_t width = static_cast<size_t>(w);
    std::vector<uint16_t> copy(mask, mask + width * static_cast<size_t>(h));
    for (int pass = 0; pass < passes; ++pass) {
        for (int z = 1; z < h - 1; ++z)
            for (int x = 1; x < w - 1; ++x) {
                const size_t i = static_cast<size_t>(z) * width + static_cast<size_t>(x);
                copy[i] = AnyMarked(mask, i, width) ? kHeightMaskMarked : mask[i];
            }
        std::copy(copy.begin(), copy.end(), mask);
    }
}

namespace {

// The row sums of the filter, g[x - 1] + 2 g[x] + g[x + 1], of the cells 1 to w - 2 of a row, into sums[1...]: whole
// runs in loops of a length known when compiled, which take several cells at once, then the cells left.
void RowSums(const int16_t* g, int64_t w, int32_t* sums)
{
    int64_t x = 1;
    for (; x + kSmoothRun <= w - 1; x += kSmoothRun)
        for (int k = 0; k < kSmoothRun; ++k)
            sums[x + k] = g[x + k - 1] + 2 * g[x + k] + g[x + k + 1];
    for (; x < w - 1; ++x)
        sums[x] = g[x - 1] + 2 * g[x] + g[x + 1];
}

// The filter's cells 1 to w - 2 of a row from the row sums above, of and below it: the same sum of nine terms as
// Binomial, over 16 toward zero.
void ColumnSums(const int32_t* above, const int32_t* middle, const int32_t* below, int64_t w, int16_t* into)
{
    int64_t x = 1;
    for (; x + kSmoothRun <= w - 1; x += kSmoothRun)
        for (int k = 0; k < kSmoothRun; ++k)
            into[x + k] = static_cast<int16_t>((above[x + k] + 2 * middle[x + k] + below[x + k]) / 16);
    for (; x < w - 1; ++x)
        into[x] = static_cast<int16_t>((above[x] + 2 * middle[x] + below[x]) / 16);
}

// The widest rectangle whose rows of sums a thread keeps for the next: wider than any lot's grid.
constexpr size_t kKeptSumWidth = size_t{1} << 14;

} // namespace

void SmoothHeightGridRect(int16_t* grid, int rowStride, const GridRect& rect, int passes)
{
    const int64_t w = rect.Width();
    const int64_t h = rect.Height();
    if (!grid || w <= 0 || h <= 0)
        return;
    const size_t stride = static_cast<size_t>(rowStride);
    const auto row = [&](int64_t z) {
        return grid + static_cast<size_t>(rect.top + z) * stride + static_cast<size_t>(rect.left);
    };
    // The filter is the row filter 1 2 1 of the column filter 1 2 1: each row's sums are made once a pass and read
    // by the three rows they reach, three rows of them at a time. A row takes its new heights once the row below has
    // its sums, as nothing of the pass reads that row's heights after that.
    const size_t width = static_cast<size_t>(w);
    thread_local std::vector<int32_t> kept;
    std::vector<int32_t> own;
    std::vector<int32_t>& sums = width <= kKeptSumWidth ? kept : own;
    sums.resize(3 * width);
    for (int pass = 0; pass < passes && h > 2; ++pass) {
        int32_t* above = sums.data();
        int32_t* middle = above + width;
        int32_t* below = middle + width;
        RowSums(row(0), w, above);
        RowSums(row(1), w, middle);
        for (int64_t z = 1; z < h - 1; ++z) {
            RowSums(row(z + 1), w, below);
            ColumnSums(above, middle, below, w, row(z));
            std::swap(above, middle);
            std::swap(middle, below);
        }
    }
}

namespace {

// What a corner of a triangle tells of where the triangle lies. A triangle lies wholly beyond one side of the grid
// when its corners all lie that far beyond it (and near enough): clipping it to the grid's planes (a margin of one
// cell) would leave nothing, as every point the clipper makes from its corners then lies outside that side's plane.
// Corners far off or not numbers are left to the clipper. A triangle whose corners all lie on the inner side of
// every plane, as the clipper judges it, is kept by it as it is, corners in their order, and need not be clipped.
enum CornerPlace : uint8_t
{
    kBeyondLeft = 1,
    kBeyondRight = 2,
    kBeyondTop = 4,
    kBeyondBottom = 8,
    kBeyondAnySide = 15,
    kInsidePlanes = 16,
};

uint8_t PlaceOfCorner(const Vec3& p, const Plane* planes, float right, float bottom)
{
    uint8_t place = 0;
    if (Near(p.x) && Near(p.z)) {
        place |= p.x <= -kBeyondGrid ? kBeyondLeft : 0;
        place |= p.x >= right ? kBeyondRight : 0;
        place |= p.z <= -kBeyondGrid ? kBeyondTop : 0;
        place |= p.z >= bottom ? kBeyondBottom : 0;
    }
    bool inside = true;
    for (int k = 0; k < 4; ++k)
        inside = inside && planes[k].DotCoord(p) >= 0.0f;
    return static_cast<uint8_t>(place | (inside ? kInsidePlanes : 0));
}

// The places of a mesh's corners are worked out once each (a grade mesh's corner is shared by six triangles, and
// most of a slope's lie beyond its grid), in a list a thread keeps up to this size.
constexpr size_t kKeptCornerPlaces = size_t{1} << 20;

// An edge of the clipped polygon from p to q, with what every row it crosses reads of it.
struct RowEdge
{
    float lo, hi;     // the least and the greatest z
    float x, y, z;    // p
    float dx, dy, dz; // q - p, dz 1 where the edge runs along a row
};

// The rasterising, with written told of every cell given a value.
template <class Written>
void RasteriseMesh(int16_t* grid, int w, int h, const HeightMesh& mesh, Written written)
{
    Plane planes[4];
    ClipPlanesOfRect(GridRect(0, 0, w, h), -1.0f, planes);
    constexpr int kCapacity = 32;
    const size_t count = mesh.vertices.size();
    // The clipper's room, set up once: it reads only the points it is given (a grade mesh has thousands of
    // triangles, and clearing 64 points for each cost more than clipping it).
    Vec3 in[kCapacity];
    Vec3 out[kCapacity];
    RowEdge edges[kCapacity];
    const float right = static_cast<float>(w) + kBeyondGrid;
    const float bottom = static_cast<float>(h) + kBeyondGrid;
    thread_local std::vector<uint8_t> kept;
    std::vector<uint8_t> own;
    std::vector<uint8_t>& places = count <= kKeptCornerPlaces ? kept : own;
    places.resize(count);
    for (size_t i = 0; i < count; ++i)
        places[i] = PlaceOfCorner(mesh.vertices[i], planes, right, bottom);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= count || b >= count || c >= count)
            continue;
        const uint8_t shared = places[a] & places[b] & places[c];
        if (shared & kBeyondAnySide)
            continue;
        const bool inside = (shared & kInsidePlanes) != 0;
        in[0] = mesh.vertices[a];
        in[1] = mesh.vertices[b];
        in[2] = mesh.vertices[c];
        const int n = inside ? 3 : ClipPolygonSequence(in, 3, out, kCapacity, planes, 4);
        if (n < 3)
            continue;
        const Vec3* corners = inside ? in : out;
        float zMin = corners[0].z, zMax = corners[0].z;
        for (int i = 1; i < n; ++i) {
            zMin = std::min(zMin, corners[i].z);
            zMax = std::max(zMax, corners[i].z);
        }
        if (!std::isfinite(zMin) || !std::isfinite(zMax))
            continue;
        // A polygon whose corners lie at one finite height (a plateau's) has that height, to its sample, at every
        // crossing of every row (the step along each edge is 0): it is worked out once.
        bool flat = std::isfinite(corners[0].y);
        for (int i = 1; i < n; ++i)
            flat = flat && corners[i].y == corners[0].y;
        int16_t flatLevel = 0;
        flat = flat && HeightToSample(corners[0].y, flatLevel);
        for (int i = 0; i < n; ++i) {
            const Vec3& p = corners[i];
            const Vec3& q = corners[i + 1 < n ? i + 1 : 0];
            RowEdge& edge = edges[i];
            edge.lo = std::min(p.z, q.z);
            edge.hi = std::max(p.z, q.z);
            edge.x = p.x;
            edge.y = p.y;
            edge.z = p.z;
            edge.dx = q.x - p.x;
            edge.dy = q.y - p.y;
            edge.dz = q.z - p.z;
            if (std::fabs(edge.dz) < 1e-6f)
                edge.dz = 1.0f;
        }
        const int rowFirst = std::max(0, FloorToInt(zMin));
        const int rowLast = std::min(h - 1, FloorToInt(zMax));
        for (int row = rowFirst; row <= rowLast; ++row) {
            const float zc = static_cast<float>(row) + 0.5f;
            if (zc < zMin || zc > zMax)
                continue;
            // The convex polygon's two crossings of the row's centre line, with their values.
            float xL = 0.0f, vL = 0.0f, xR = 0.0f, vR = 0.0f;
            bool any = false;
            for (int i = 0; i < n; ++i) {
                const RowEdge& edge = edges[i];
                if (zc < edge.lo || zc > edge.hi)
                    continue;
                const float s = std::clamp((zc - edge.z) / edge.dz, 0.0f, 1.0f);
                const float x = edge.x + edge.dx * s;
                const float v = flat ? edge.y : edge.y + edge.dy * s;
                if (!any) {
                    xL = xR = x;
                    vL = vR = v;
                    any = true;
                } else if (x < xL) {
                    xL = x;
                    vL = v;
                } else if (x > xR) {
                    xR = x;
                    vR = v;
                }
            }
            if (!any)
                continue;
            const int x0 = std::clamp(CeilToInt(xL - 0.5f), 0, w - 1);
            const int x1 = std::clamp(FloorToInt(xR - 0.5f), 0, w - 1);
            float width = xR - xL;
            if (width < 1e-6f)
                width = 1.0f;
            int16_t* target = grid + static_cast<size_t>(row) * static_cast<size_t>(w);
            // A row at one height (a plateau) gets that height's sample in every cell: with equal ends and a finite
            // step, each cell's value is the left end's exactly.
            int16_t level = flatLevel;
            if (flat ? std::isfinite(xL) && std::isfinite(width)
                     : vL == vR && std::isfinite(vL) && std::isfinite(xL) && std::isfinite(width) &&
                           HeightToSample(vL, level)) {
                if (x0 <= x1) {
                    std::fill(target + x0, target + x1 + 1, level);
                    written(row, x0, x1 + 1);
                }
                continue;
            }
            for (int x = x0; x <= x1; ++x) {
                const float s = (static_cast<float>(x) + 0.5f - xL) / width;
                int16_t sample = 0;
                if (HeightToSample(vL + (vR - vL) * s, sample)) {
                    target[x] = sample;
                    written(row, x, x + 1);
                }
            }
        }
    }
}

} // namespace

void ApplyMeshToHeightGrid(int16_t* grid, int w, int h, const HeightMesh& mesh)
{
    if (!grid || w <= 0 || h <= 0)
        return;
    RasteriseMesh(grid, w, h, mesh, [](int, int, int) {});
}

void ApplyMeshToHeightGridCovering(int16_t* grid, int w, int h, const HeightMesh& mesh, uint16_t* mask)
{
    if (!grid || !mask || w <= 0 || h <= 0)
        return;
    RasteriseMesh(grid, w, h, mesh, [mask, w](int row, int from, int to) {
        uint16_t* cells = mask + static_cast<size_t>(row) * static_cast<size_t>(w);
        std::fill(cells + from, cells + to, uint16_t{0});
    });
}

void BuildGradeMesh(const Vec3List& edgeA, const Vec3List& edgeB, HeightMesh& out, const Vec3& origin, float distanceA,
                    float distanceB, float rowLength, float cellSize, float gridCellSize)
{
    out.vertices.clear();
    out.indices.clear();
    if (!(gridCellSize > 0.0f))
        gridCellSize = cellSize;
    if (edgeA.Size() == 0 || edgeB.Size() == 0 || !(cellSize > 0.0f) || !(gridCellSize > 0.0f))
        return;
    float gap = 0.0f;
    for (int32_t i = 0; i < std::min(edgeA.Size(), edgeB.Size()); ++i)
        gap = std::max(gap, (edgeA[i] - edgeB[i]).Length());
    if (!(gap >= 1e-6f))
        gap = 1.0f;
    // Limits far above any lot keep a damaged outline from asking for endless vertices.
    constexpr int kMaxSide = 16384;
    const int columns = std::clamp(SaturateToInt32(gap / cellSize), 2, kMaxSide);
    const int rows = std::clamp(SaturateToInt32(rowLength / cellSize), 2, kMaxSide);
    out.vertices.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    out.indices.resize(6 * static_cast<size_t>(rows - 1) * static_cast<size_t>(columns - 1));
    BuildGridIndices(out.indices.data(), columns, rows);
    const float inv = 1.0f / gridCellSize;
    int segmentA = 0, segmentB = 0;
    float startA = 0.0f, startB = 0.0f;
    for (int r = 0; r < rows; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rows - 1);
        Vec3 pa, pb;
        MoveAlongPolyline(edgeA, t * distanceA, pa, segmentA, startA, false);
        MoveAlongPolyline(edgeB, t * distanceB, pb, segmentB, startB, false);
        for (int c = 0; c < columns; ++c) {
            const Vec3 p = c == columns - 1 ? pb : pa + (pb - pa) * (static_cast<float>(c) / (columns - 1));
            out.vertices[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
                Vec3(p.x * inv - origin.x, p.y - origin.y, p.z * inv - origin.z);
        }
    }
}
