#include "core/geometry/Triangulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "core/geometry/OutlineCleanup.h"
#include "core/math/Vec2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRELLOW_VECTOR_PAIRS 1
#define BRELLOW_TRIANGULATION_X86 1
#define BRELLOW_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// Points closer than this to the line between their neighbours are dropped before clipping.
constexpr float kRedundantTolerance = 0.1f;
// The least doubled area of an ear.
constexpr float kMinEarCross = 0.000001f;
// Above this many corners the ear test looks up the points near the ear along a z-order curve
// instead of going through all of them.
constexpr int kZOrderFrom = 128;
// Above this many corners the ear test looks through a list of the corners, a block at a time,
// instead of going round the outline.
constexpr int kListFrom = 16;
// Up to this many corners the check for self-crossings compares every pair of edges' boxes (from
// `kRunsFrom` on, runs of them first) instead of sorting them for a sweep.
constexpr int kSweepFrom = 1024;
// The same without vector instructions.
constexpr int kPlainSweepFrom = 128;
// From this many corners on, every pair is compared in runs of edges along the outline.
constexpr int kRunsFrom = 48;
// The pairs of edges whose boxes meet collected before they are tested.
constexpr size_t kPairBatch = 256;

float Cross(const Vec2& u, const Vec2& w)
{
    return u.x * w.y - u.y * w.x;
}

// The coordinates a point keeps when projected along the normal's dominant axis, as (a, b).
struct Projection
{
    float Vec3::*a;
    float Vec3::*b;
};

Projection ProjectionAlong(const Vec3& n)
{
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    if (ax > ay && ax > az)
        return n.x > 0.0f ? Projection{&Vec3::z, &Vec3::y} : Projection{&Vec3::y, &Vec3::z};
    if (ay > az)
        return n.y >= 0.0f ? Projection{&Vec3::x, &Vec3::z} : Projection{&Vec3::z, &Vec3::x};
    return n.z > 0.0f ? Projection{&Vec3::y, &Vec3::x} : Projection{&Vec3::x, &Vec3::y};
}

// Twice the signed area of a, b, c in doubles (exact enough for float corners to tell the sides
// of a line apart).
double Orientation(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

bool OppositeSides(double s, double t)
{
    return (s > 0.0 && t < 0.0) || (s < 0.0 && t > 0.0);
}

// Where points lie along a z-order curve over their box: the two coordinates scaled to 16 bits
// each, their bits interleaved. The order keeps every point of a box between the codes of the
// box's low and high corners (each coordinate's scaling only ever rounds one way).
class ZOrder
{
public:
    explicit ZOrder(const std::vector<Vec2>& points)
    {
        float maxX = points[0].x;
        float maxY = points[0].y;
        minX = maxX;
        minY = maxY;
        for (const Vec2& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const double extent = std::max(static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY);
        // A tiny extent gives the largest float rather than infinity (0 times infinity has no step).
        scale = extent > 0.0 ? static_cast<float>(std::min(kSteps / extent, 3.0e38)) : 0.0f;
    }

    uint32_t Code(float x, float y) const { return Spread(Step(x, minX)) | Spread(Step(y, minY)) << 1; }

private:
    static constexpr float kSteps = 65535.0f;

    // Rounding in each step only ever goes one way as v grows, so the steps keep the order of the
    // coordinates.
    uint32_t Step(float v, float low) const
    {
        const float t = (v - low) * scale;
        return t <= 0.0f ? 0u : t >= kSteps ? 65535u : static_cast<uint32_t>(t);
    }

    // The 16 bits of v moved to the even bits, a byte at a time.
    static uint32_t Spread(uint32_t v) { return kSpreadByte[v & 0xffu] | kSpreadByte[v >> 8] << 16; }

    static constexpr std::array<uint32_t, 256> kSpreadByte = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t v = 0; v < 256; ++v)
            for (int bit = 0; bit < 8; ++bit)
                table[v] |= ((v >> bit) & 1u) << (2 * bit);
        return table;
    }();

    float minX = 0.0f;
    float minY = 0.0f;
    float scale = 0.0f;
};

// The bits of a finite float as an unsigned number in the same order.
uint32_t OrderedBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// Sorts keys by their high 32 bits (the order among equal ones is left open): a byte at a time
// from the lowest, passing over the bytes all keys share. One pass counts all four bytes.
void SortByHighWord(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch)
{
    if (keys.size() < 256) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    scratch.resize(keys.size());
    uint32_t counts[4][256] = {};
    for (uint64_t key : keys) {
        const uint32_t high = static_cast<uint32_t>(key >> 32);
        ++counts[0][high & 0xffu];
        ++counts[1][(high >> 8) & 0xffu];
        ++counts[2][(high >> 16) & 0xffu];
        ++counts[3][high >> 24];
    }
    for (int digit = 0; digit < 4; ++digit) {
        const int shift = 32 + 8 * digit;
        uint32_t* count = counts[digit];
        if (count[(keys[0] >> shift) & 0xffu] == keys.size())
            continue;
        uint32_t start = 0;
        for (int b = 0; b < 256; ++b) {
            const uint32_t c = count[b];
            count[b] = start;
            start += c;
        }
        for (uint64_t key : keys)
            scratch[count[(key >> shift) & 0xffu]++] = key;
        keys.swap(scratch);
    }
}

struct SelfContact
{
    bool crosses = false; // the outline crosses itself
    bool touches = false; // it passes some point more than once
    // Outline points lying inside another edge (touching it from one side), as pairs of the
    // edge (from point e to e + 1) and the point.
    std::vector<std::pair<int, int>> onEdges;
};

// Whether the closed outline crosses itself: two edges whose insides cross, an outline point on
// another edge with its two edges on opposite sides of it, or a point the outline passes twice
// going across its own way there. Touching itself (at shared points or points on edges, from one
// side) is not crossing.
// The check's working lists, kept from call to call.
struct CrossingBuffers
{
    std::vector<std::pair<int, int>> shared; // points the outline passes twice, as pairs of visits
    std::vector<uint64_t> keys;
    std::vector<uint64_t> sorting;
    std::vector<Vec2> twice;
    // The edges' boxes as four columns (low and high along the first axis, then across it), each
    // with room for a block of eight past its end; for the sweep in its order, with its edges.
    std::vector<float> columns;
    std::vector<int> sortedEdges;
    std::vector<float> runColumns;            // the same for runs of eight edges along the outline
    std::vector<std::pair<int, int>> meeting; // pairs of edges whose boxes meet
    std::vector<int> flatTurns;               // edges e whose pair with e + 1 needs the full test
};

bool HasAvx2()
{
#if defined(BRELLOW_TRIANGULATION_X86)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

#ifdef BRELLOW_VECTOR_PAIRS

// Four points from `at` on as their x and their y in doubles.
BRELLOW_AVX2 inline void LoadFour(const Vec2* at, __m256d& x, __m256d& y)
{
    const __m256 both = _mm256_permutevar8x32_ps(_mm256_loadu_ps(&at->x), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    x = _mm256_cvtps_pd(_mm256_castps256_ps128(both));
    y = _mm256_cvtps_pd(_mm256_extractf128_ps(both, 1));
}

// FlatTurns four corners at a time: the same differences, products and differences of products in
// doubles as `Orientation`, lane by lane.
BRELLOW_AVX2 void FlatTurnsAvx2(const Vec2* twice, int n, std::vector<int>& flat)
{
    const __m256d zero = _mm256_setzero_pd();
    for (int e = 0; e + 1 < n; e += 4) {
        __m256d ax, ay, bx, by, dx, dy;
        LoadFour(twice + e, ax, ay);
        LoadFour(twice + e + 1, bx, by);
        LoadFour(twice + e + 2, dx, dy);
        // Orientation(a, b, d) and Orientation(b, d, a).
        const __m256d turn = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(bx, ax), _mm256_sub_pd(dy, ay)),
                                           _mm256_mul_pd(_mm256_sub_pd(by, ay), _mm256_sub_pd(dx, ax)));
        const __m256d back = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(dx, bx), _mm256_sub_pd(ay, by)),
                                           _mm256_mul_pd(_mm256_sub_pd(dy, by), _mm256_sub_pd(ax, bx)));
        unsigned bits = static_cast<unsigned>(_mm256_movemask_pd(
            _mm256_or_pd(_mm256_cmp_pd(turn, zero, _CMP_EQ_OQ), _mm256_cmp_pd(back, zero, _CMP_EQ_OQ))));
        if (n - 1 - e < 4)
            bits &= (1u << (n - 1 - e)) - 1u;
        for (; bits != 0; bits &= bits - 1u)
            flat.push_back(e + std::countr_zero(bits));
    }
}

// Whether eight boxes from `at` on (columns `stride` apart) meet the box s (broadcast), as bits.
BRELLOW_AVX2 inline unsigned MeetEight(const float* at, size_t stride, __m256 sLowX, __m256 sHighX, __m256 sLowY,
                                       __m256 sHighY)
{
    const __m256 meetX = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(at), sHighX, _CMP_LE_OQ),
                                       _mm256_cmp_ps(sLowX, _mm256_loadu_ps(at + stride), _CMP_LE_OQ));
    const __m256 meetY = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(at + 2 * stride), sHighY, _CMP_LE_OQ),
                                       _mm256_cmp_ps(sLowY, _mm256_loadu_ps(at + 3 * stride), _CMP_LE_OQ));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(meetX, meetY)));
}

// MeetingPairs eight pairs at a time.
BRELLOW_AVX2 int MeetingPairsAvx2(const float* columns, size_t stride, int n, int e,
                                  std::vector<std::pair<int, int>>& meeting)
{
    const float* lowX = columns;
    const float* highX = columns + stride;
    const float* lowY = columns + 2 * stride;
    const float* highY = columns + 3 * stride;
    for (; e + 2 < n && meeting.size() < kPairBatch; ++e) {
        const __m256 sLowX = _mm256_set1_ps(lowX[e]);
        const __m256 sHighX = _mm256_set1_ps(highX[e]);
        const __m256 sLowY = _mm256_set1_ps(lowY[e]);
        const __m256 sHighY = _mm256_set1_ps(highY[e]);
        // The boxes past the end meet nothing, so a block may run over it.
        for (int f = e + 2; f < n; f += 8)
            for (unsigned bits = MeetEight(lowX + f, stride, sLowX, sHighX, sLowY, sHighY); bits != 0;
                 bits &= bits - 1u)
                meeting.emplace_back(e, f + std::countr_zero(bits));
        // The first and the last edge are neighbours.
        if (e == 0 && !meeting.empty() && meeting.back().second == n - 1)
            meeting.pop_back();
    }
    return e;
}

// The least and the greatest of eight numbers.
BRELLOW_AVX2 inline float LeastOfEight(const float* at)
{
    __m128 v = _mm_min_ps(_mm_loadu_ps(at), _mm_loadu_ps(at + 4));
    v = _mm_min_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_min_ss(v, _mm_shuffle_ps(v, v, 1)));
}

BRELLOW_AVX2 inline float GreatestOfEight(const float* at)
{
    __m128 v = _mm_max_ps(_mm_loadu_ps(at), _mm_loadu_ps(at + 4));
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_max_ss(v, _mm_shuffle_ps(v, v, 1)));
}

// MeetingPairs for longer outlines: the edges in runs of eight along the outline, each run's box
// around its edges' boxes. An edge is compared with the runs after its own first, then with the
// edges of those runs whose box it meets (most runs lie far from most edges), and with the rest of
// its own run.
BRELLOW_AVX2 void RunBoxesAvx2(const float* columns, size_t stride, int n, float* runColumns)
{
    const int runs = (n + 7) / 8;
    const size_t runStride = static_cast<size_t>(runs) + 8;
    for (int side = 0; side < 4; ++side) {
        float* runSide = runColumns + static_cast<size_t>(side) * runStride;
        const float* edgeSide = columns + static_cast<size_t>(side) * stride;
        // The padding past the last edge meets nothing and takes no part in the runs' boxes.
        for (int r = 0; r < runs; ++r)
            runSide[r] = side % 2 == 0 ? LeastOfEight(edgeSide + 8 * r) : GreatestOfEight(edgeSide + 8 * r);
        std::fill(runSide + runs, runSide + runStride,
                  side % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    }
}

BRELLOW_AVX2 int MeetingPairsByRunsAvx2(const float* columns, size_t stride, int n, const float* runColumns, int e,
                                        std::vector<std::pair<int, int>>& meeting)
{
    const int runs = (n + 7) / 8;
    const size_t runStride = static_cast<size_t>(runs) + 8;
    const float* lowX = columns;
    const float* highX = columns + stride;
    const float* lowY = columns + 2 * stride;
    const float* highY = columns + 3 * stride;
    for (; e + 2 < n && meeting.size() < kPairBatch; ++e) {
        const __m256 sLowX = _mm256_set1_ps(lowX[e]);
        const __m256 sHighX = _mm256_set1_ps(highX[e]);
        const __m256 sLowY = _mm256_set1_ps(lowY[e]);
        const __m256 sHighY = _mm256_set1_ps(highY[e]);
        const int own = e / 8;
        // The rest of its own run, from e + 2 on.
        const int first = 8 * own;
        unsigned bits =
            MeetEight(lowX + first, stride, sLowX, sHighX, sLowY, sHighY) & (0xffu << (e + 2 - first)) & 0xffu;
        for (; bits != 0; bits &= bits - 1u)
            meeting.emplace_back(e, first + std::countr_zero(bits));
        for (int r = own + 1; r < runs; r += 8) {
            for (unsigned near = MeetEight(runColumns + r, runStride, sLowX, sHighX, sLowY, sHighY); near != 0;
                 near &= near - 1u) {
                const int from = 8 * (r + std::countr_zero(near));
                bits = MeetEight(lowX + from, stride, sLowX, sHighX, sLowY, sHighY);
                // The neighbour e + 1 may open the next run.
                if (from == e + 1)
                    bits &= ~1u;
                for (; bits != 0; bits &= bits - 1u)
                    meeting.emplace_back(e, from + std::countr_zero(bits));
            }
        }
        // The first and the last edge are neighbours.
        if (e == 0 && !meeting.empty() && meeting.back().second == n - 1)
            meeting.pop_back();
    }
    return e;
}

// SweepPairs eight boxes at a time.
BRELLOW_AVX2 int SweepPairsAvx2(const float* columns, const int* edges, size_t stride, int n, int x,
                                std::vector<std::pair<int, int>>& meeting)
{
    const float* low = columns;
    const float* high = columns + stride;
    const float* lowAcross = columns + 2 * stride;
    const float* highAcross = columns + 3 * stride;
    for (; x < n && meeting.size() < kPairBatch; ++x) {
        const __m256 sHigh = _mm256_set1_ps(high[x]);
        const __m256 sLowAcross = _mm256_set1_ps(lowAcross[x]);
        const __m256 sHighAcross = _mm256_set1_ps(highAcross[x]);
        // The boxes' low sides grow, so those within reach come first in every block.
        for (int y = x + 1;; y += 8) {
            const __m256 reached = _mm256_cmp_ps(_mm256_loadu_ps(low + y), sHigh, _CMP_LE_OQ);
            const unsigned within = static_cast<unsigned>(_mm256_movemask_ps(reached));
            if (within == 0)
                break;
            const __m256 across = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(lowAcross + y), sHighAcross, _CMP_LE_OQ),
                                                _mm256_cmp_ps(sLowAcross, _mm256_loadu_ps(highAcross + y), _CMP_LE_OQ));
            for (unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(reached, across))); bits != 0;
                 bits &= bits - 1u)
                meeting.emplace_back(edges[x], edges[y + std::countr_zero(bits)]);
            if (within != 0xffu)
                break;
        }
    }
    return x;
}
#endif

// Whether the pairs of boxes are compared eight at a time.
bool VectorPairs()
{
#ifdef BRELLOW_VECTOR_PAIRS
    return HasAvx2();
#else
    return false;
#endif
}

// The boxes past the end of the columns meet nothing (and stop a sweep).
void PadColumns(std::vector<float>& columns, int n, size_t stride)
{
    constexpr float kFar = std::numeric_limits<float>::infinity();
    float* column = columns.data();
    for (int side = 0; side < 4; ++side, column += stride)
        std::fill(column + n, column + stride, side % 2 == 0 ? kFar : -kFar);
}

// From box x of the sorted columns on, the pairs of edges whose boxes meet (as found: the edge of
// the earlier box first), into `meeting` (emptied first); stops once the batch is full at the end
// of a box's pairs. Returns the box to go on from.
int SweepPairs(const float* columns, const int* edges, size_t stride, int n, int x,
               std::vector<std::pair<int, int>>& meeting)
{
    meeting.clear();
#ifdef BRELLOW_VECTOR_PAIRS
    if (HasAvx2())
        return SweepPairsAvx2(columns, edges, stride, n, x, meeting);
#endif
    const float* low = columns;
    const float* high = columns + stride;
    const float* lowAcross = columns + 2 * stride;
    const float* highAcross = columns + 3 * stride;
    for (; x < n && meeting.size() < kPairBatch; ++x)
        for (int y = x + 1; y < n && low[y] <= high[x]; ++y)
            if ((lowAcross[y] <= highAcross[x]) & (lowAcross[x] <= highAcross[y]))
                meeting.emplace_back(edges[x], edges[y]);
    return x;
}

// The neighbouring edges e and e + 1 (e from 0 to n - 2) that need the full test for crossing or
// touching: those where the far end of one may lie on the other's line (either orientation of the
// three points zero). The others meet only at the point they share.
void FlatTurns(const std::vector<Vec2>& twice, int n, std::vector<int>& flat)
{
    flat.clear();
#ifdef BRELLOW_VECTOR_PAIRS
    if (HasAvx2()) {
        FlatTurnsAvx2(twice.data(), n, flat);
        return;
    }
#endif
    for (int e = 0; e + 1 < n; ++e) {
        const Vec2& a = twice[static_cast<size_t>(e)];
        const Vec2& b = twice[static_cast<size_t>(e + 1)];
        const Vec2& d = twice[static_cast<size_t>(e + 2)];
        if (Orientation(a, b, d) == 0.0 || Orientation(b, d, a) == 0.0)
            flat.push_back(e);
    }
}

// The pairs of edges e < f whose boxes meet, neighbours left out (edge e runs from point e to
// e + 1; the columns as in `CrossingBuffers`), from edge e on, into `meeting` (emptied first);
// stops once the batch is full at the end of an edge's pairs. Returns the edge to go on from.
// `runColumns` holds the boxes of runs of edges (`RunBoxes`) or is null.
int MeetingPairs(const float* columns, size_t stride, int n, const float* runColumns, int e,
                 std::vector<std::pair<int, int>>& meeting)
{
    meeting.clear();
#ifdef BRELLOW_VECTOR_PAIRS
    if (HasAvx2()) {
        if (runColumns)
            return MeetingPairsByRunsAvx2(columns, stride, n, runColumns, e, meeting);
        return MeetingPairsAvx2(columns, stride, n, e, meeting);
    }
#endif
    const float* lowX = columns;
    const float* highX = lowX + stride;
    const float* lowY = lowX + 2 * stride;
    const float* highY = lowX + 3 * stride;
    for (; e + 2 < n && meeting.size() < kPairBatch; ++e)
        for (int f = e + 2, end = e == 0 ? n - 1 : n; f < end; ++f)
            if ((lowX[f] <= highX[e]) & (lowX[e] <= highX[f]) & (lowY[f] <= highY[e]) & (lowY[e] <= highY[f]))
                meeting.emplace_back(e, f);
    return e;
}

// The boxes of the runs of eight edges along the outline for `MeetingPairs`, when they pay: null
// when every pair is compared directly.
const float* RunBoxes(const std::vector<float>& columns, size_t stride, int n, std::vector<float>& runColumns)
{
#ifdef BRELLOW_VECTOR_PAIRS
    if (n >= kRunsFrom && HasAvx2()) {
        runColumns.resize(4 * (static_cast<size_t>(n + 7) / 8 + 8));
        RunBoxesAvx2(columns.data(), stride, n, runColumns.data());
        return runColumns.data();
    }
#else
    (void)columns;
    (void)stride;
    (void)n;
    (void)runColumns;
#endif
    return nullptr;
}

// Whether two edges cross, found by a sweep over the edges' boxes (`crosses` settles a pair of
// edges whose boxes meet; neighbouring edges are left to the caller).
template <typename Crosses>
bool SweepCrosses(const std::vector<Vec2>& p, const std::vector<Vec2>& twice, CrossingBuffers& buffers,
                  Crosses& crosses)
{
    const int n = static_cast<int>(p.size());
    auto at = [&twice](int i) -> const Vec2& { return twice[static_cast<size_t>(i)]; };
    // Only edges whose boxes meet can cross or touch: a sweep over the edges' boxes, sorted by
    // their low sides along one axis, meets every such pair once. It goes along the axis on which
    // the edges' extents overlap least (the sum of the extents against the outline's).
    float low[2] = {p[0].x, p[0].y};
    float high[2] = {p[0].x, p[0].y};
    double extents[2] = {0.0, 0.0};
    for (int e = 0; e < n; ++e) {
        const Vec2& a = at(e);
        const Vec2& b = at(e + 1);
        low[0] = std::min(low[0], a.x);
        high[0] = std::max(high[0], a.x);
        low[1] = std::min(low[1], a.y);
        high[1] = std::max(high[1], a.y);
        extents[0] += std::fabs(static_cast<double>(b.x) - a.x);
        extents[1] += std::fabs(static_cast<double>(b.y) - a.y);
    }
    const bool alongY =
        extents[1] * (static_cast<double>(high[0]) - low[0]) < extents[0] * (static_cast<double>(high[1]) - low[1]);
    std::vector<uint64_t>& keys = buffers.keys;
    keys.resize(static_cast<size_t>(n));
    for (int e = 0; e < n; ++e) {
        const Vec2& a = at(e);
        const Vec2& b = at(e + 1);
        keys[static_cast<size_t>(e)] =
            static_cast<uint64_t>(OrderedBits(alongY ? std::min(a.y, b.y) : std::min(a.x, b.x))) << 32 |
            static_cast<uint32_t>(e);
    }
    SortByHighWord(keys, buffers.sorting);
    // The boxes in that order as columns along the axis and across it.
    const size_t stride = static_cast<size_t>(n) + 8;
    std::vector<float>& columns = buffers.columns;
    columns.resize(4 * stride);
    std::vector<int>& edges = buffers.sortedEdges;
    edges.resize(stride);
    float* lowAlong = columns.data();
    float* highAlong = lowAlong + stride;
    float* lowAcross = lowAlong + 2 * stride;
    float* highAcross = lowAlong + 3 * stride;
    for (int x = 0; x < n; ++x) {
        const int e = static_cast<int>(keys[static_cast<size_t>(x)] & 0xffffffffu);
        Vec2 a = at(e);
        Vec2 b = at(e + 1);
        if (alongY) {
            std::swap(a.x, a.y);
            std::swap(b.x, b.y);
        }
        lowAlong[x] = std::min(a.x, b.x);
        highAlong[x] = std::max(a.x, b.x);
        lowAcross[x] = std::min(a.y, b.y);
        highAcross[x] = std::max(a.y, b.y);
        edges[static_cast<size_t>(x)] = e;
    }
    PadColumns(columns, n, stride);
    std::fill(edges.begin() + n, edges.end(), 0);
    std::vector<std::pair<int, int>>& meeting = buffers.meeting;
    // A batch of pairs at a time, so that an outline found crossing early is not swept to its end.
    for (int x = 0; x < n;) {
        x = SweepPairs(columns.data(), edges.data(), stride, n, x, meeting);
        for (const auto& [s, t] : meeting) {
            const int e = std::min(s, t);
            const int f = std::max(s, t);
            // Neighbours are settled apart.
            if (f - e == 1 || f - e == n - 1)
                continue;
            if (crosses(e, f))
                return true;
        }
    }
    return false;
}

SelfContact CrossesItself(const std::vector<Vec2>& p, CrossingBuffers& buffers)
{
    SelfContact contact;
    std::vector<std::pair<int, int>>& shared = buffers.shared;
    shared.clear();
    const int n = static_cast<int>(p.size());
    // The outline twice over, so that points past the end need no wrapping.
    std::vector<Vec2>& twice = buffers.twice;
    twice.resize(2 * p.size());
    std::copy(p.begin(), p.end(), twice.begin());
    std::copy(p.begin(), p.end(), twice.begin() + n);
    auto at = [&twice](int i) -> const Vec2& { return twice[static_cast<size_t>(i)]; };
    // Edge e runs from point e to point e + 1; the caller passes edges whose boxes meet.
    auto edgesCross = [&](int e, int f) {
        const Vec2& a = at(e);
        const Vec2& b = at(e + 1);
        const Vec2& c = at(f);
        const Vec2& d = at(f + 1);
        // Neighbouring edges (most pairs whose boxes meet), the far end of neither on the other's
        // line: they neither cross nor touch beyond the point they share.
        if (f == e + 1 && Orientation(a, b, d) != 0.0 && Orientation(c, d, a) != 0.0)
            return false;
        if (e == 0 && f == n - 1 && Orientation(a, b, c) != 0.0 && Orientation(c, d, b) != 0.0)
            return false;
        const double c1 = Orientation(a, b, c);
        const double c2 = Orientation(a, b, d);
        const double c3 = Orientation(c, d, a);
        const double c4 = Orientation(c, d, b);
        // No end of either edge on the other's line (a shared end lies on both): they cross or not.
        if (c1 != 0.0 && c2 != 0.0 && c3 != 0.0 && c4 != 0.0)
            return OppositeSides(c1, c2) && OppositeSides(c3, c4);
        // Ends of the two edges at one place (other than the point two neighbouring edges share).
        for (int x : {e, e + 1})
            for (int y : {f, f + 1})
                if (at(x) == at(y) && x % n != y % n)
                    shared.emplace_back(std::min(x % n, y % n), std::max(x % n, y % n));
        if (OppositeSides(c1, c2) && OppositeSides(c3, c4))
            return true;
        // A point of one edge inside the other (`side` its side of the other's line): the outline
        // passes through it there when its edges before and after the point lie on opposite sides.
        auto passesThrough = [&](int point, double side, int edge, const Vec2& u, const Vec2& w) {
            const Vec2& q = at(point);
            if (side != 0.0 || q == u || q == w)
                return false;
            const double along = (static_cast<double>(q.x) - u.x) * (static_cast<double>(w.x) - u.x) +
                                 (static_cast<double>(q.y) - u.y) * (static_cast<double>(w.y) - u.y);
            const double length2 = (static_cast<double>(w.x) - u.x) * (static_cast<double>(w.x) - u.x) +
                                   (static_cast<double>(w.y) - u.y) * (static_cast<double>(w.y) - u.y);
            if (along <= 0.0 || along >= length2)
                return false;
            if (OppositeSides(Orientation(u, w, at(point + n - 1)), Orientation(u, w, at(point + 1))))
                return true;
            contact.onEdges.emplace_back(edge, point < n ? point : point - n);
            return false;
        };
        return passesThrough(f, c1, e, a, b) || passesThrough(f + 1, c2, e, a, b) || passesThrough(e, c3, f, c, d) ||
               passesThrough(e + 1, c4, f, c, d);
    };
    // Neighbouring edges always meet at the point they share; most meet nowhere else, which a look
    // at the turn between them settles.
    FlatTurns(twice, n, buffers.flatTurns);
    for (int e : buffers.flatTurns)
        if (edgesCross(e, e + 1))
            return {true, false, {}};
    if (edgesCross(0, n - 1))
        return {true, false, {}};
    if (n <= (VectorPairs() ? kSweepFrom : kPlainSweepFrom)) {
        // Few edges: every pair's boxes are compared.
        const size_t stride = static_cast<size_t>(n) + 8;
        std::vector<float>& columns = buffers.columns;
        columns.resize(4 * stride);
        float* lowX = columns.data();
        float* highX = lowX + stride;
        float* lowY = lowX + 2 * stride;
        float* highY = lowX + 3 * stride;
        for (int e = 0; e < n; ++e) {
            const Vec2& a = at(e);
            const Vec2& b = at(e + 1);
            lowX[e] = std::min(a.x, b.x);
            highX[e] = std::max(a.x, b.x);
            lowY[e] = std::min(a.y, b.y);
            highY[e] = std::max(a.y, b.y);
        }
        PadColumns(columns, n, stride);
        const float* runs = RunBoxes(columns, stride, n, buffers.runColumns);
        // A batch of pairs at a time, so that an outline found crossing early is not compared to its end.
        for (int from = 0; from + 2 < n;) {
            from = MeetingPairs(columns.data(), stride, n, runs, from, buffers.meeting);
            for (const auto& [e, f] : buffers.meeting)
                if (edgesCross(e, f))
                    return {true, false, {}};
        }
    } else if (SweepCrosses(p, twice, buffers, edgesCross)) {
        return {true, false, {}};
    }
    std::sort(contact.onEdges.begin(), contact.onEdges.end());
    contact.onEdges.erase(std::unique(contact.onEdges.begin(), contact.onEdges.end()), contact.onEdges.end());
    // Points the outline passes more than once: it crosses itself there when the two visits'
    // pairs of edges alternate around the point.
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    contact.touches = !shared.empty();
    // The angle of the direction from the point to another, in [0, 2pi) (-1 for none).
    auto direction = [&](int from, int to) {
        const Vec2 d = at(to) - at(from);
        if (d.x == 0.0f && d.y == 0.0f)
            return -1.0;
        const double angle = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x));
        return angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
    };
    // Whether the angle lies strictly inside the turn from `from` counterclockwise to `to`.
    auto between = [](double from, double to, double angle) {
        const double span = to >= from ? to - from : to - from + 2.0 * std::numbers::pi;
        const double offset = angle >= from ? angle - from : angle - from + 2.0 * std::numbers::pi;
        return offset > 0.0 && offset < span;
    };
    for (const auto& [i, j] : shared) {
        const double in = direction(i, i + n - 1), out = direction(i, i + 1);
        const double otherIn = direction(j, j + n - 1), otherOut = direction(j, j + 1);
        if (in < 0.0 || out < 0.0 || otherIn < 0.0 || otherOut < 0.0 || otherIn == in || otherIn == out ||
            otherOut == in || otherOut == out)
            continue;
        if (between(in, out, otherIn) != between(in, out, otherOut))
            return {true, true, {}};
    }
    return contact;
}

// The polygon being clipped: its corners in working order as a ring of links, and the corners
// again as a list for the ear test to look through, its coordinates in lists of their own so that
// a block of corners is tested against an ear's box at once. For large polygons the list runs
// along a z-order curve, so that the corners near an ear lie near its tip in the list.
class EarClipper
{
public:
    // Starts on the corners (taking them; the caller gets back a list to reuse).
    void Reset(std::vector<Vec2>& corners)
    {
        points.swap(corners);
        const int n = static_cast<int>(points.size());
        next.resize(static_cast<size_t>(n));
        previous.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            next[static_cast<size_t>(i)] = i + 1 < n ? i + 1 : 0;
            previous[static_cast<size_t>(i)] = i > 0 ? i - 1 : n - 1;
        }
        alive.assign(static_cast<size_t>(n), 1);
        remaining = n;
        zOrder.reset();
        float largest = 0.0f;
        for (const Vec2& q : points)
            largest = std::max({largest, std::fabs(q.x), std::fabs(q.y)});
        // A point outside an ear's box by more than the rounding of the coordinates cannot test
        // as inside it.
        margin = largest * 1e-6f;
        listed = n > kListFrom;
        if (!listed)
            return;
        places = n;
        const size_t padded = static_cast<size_t>(Padded(n));
        xs.resize(padded);
        ys.resize(padded);
        codes.resize(padded);
        cornerAt.resize(padded);
        placeOf.resize(static_cast<size_t>(n));
        if (n > kZOrderFrom) {
            zOrder.emplace(points);
            keys.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                const Vec2& q = points[static_cast<size_t>(i)];
                keys[static_cast<size_t>(i)] =
                    static_cast<uint64_t>(zOrder->Code(q.x, q.y)) << 32 | static_cast<uint32_t>(i);
            }
            SortByHighWord(keys, sorting);
            for (int k = 0; k < n; ++k) {
                const uint64_t key = keys[static_cast<size_t>(k)];
                const int i = static_cast<int>(key & 0xffffffffu);
                Place(k, i, static_cast<uint32_t>(key >> 32));
            }
        } else {
            // Small polygons: every corner is looked at, in working order.
            for (int i = 0; i < n; ++i)
                Place(i, i, 0);
        }
        Pad();
    }

    int Remaining() const { return remaining; }
    // A corner still in the polygon.
    int AnyCorner() const { return static_cast<int>(std::find(alive.begin(), alive.end(), 1) - alive.begin()); }
    int Next(int i) const { return next[static_cast<size_t>(i)]; }
    int Previous(int i) const { return previous[static_cast<size_t>(i)]; }
    const Vec2& At(int i) const { return points[static_cast<size_t>(i)]; }

    void Remove(int i)
    {
        const int before = previous[static_cast<size_t>(i)];
        const int after = next[static_cast<size_t>(i)];
        next[static_cast<size_t>(before)] = after;
        previous[static_cast<size_t>(after)] = before;
        alive[static_cast<size_t>(i)] = 0;
        --remaining;
        if (!listed)
            return;
        // The corner stays in the list, out of every box, until the list is mostly gone corners.
        xs[static_cast<size_t>(placeOf[static_cast<size_t>(i)])] = kGone;
        if (places - remaining > remaining + kBlock)
            Compact();
    }

    // Whether the corner u, v, w is an ear: convex (counterclockwise by at least the least area)
    // and holding no other remaining point inside or on it. A point where the outline touches
    // itself at one of the ear's corners is that corner.
    bool IsEar(int u, int v, int w)
    {
        const Vec2& a = At(u);
        const Vec2& b = At(v);
        const Vec2& c = At(w);
        if (!(Cross(b - a, c - a) >= kMinEarCross))
            return false;
        return listed ? !ListBlocked(u, v, w) : !RingBlocked(u, v, w);
    }

    bool Alive(int i) const { return alive[static_cast<size_t>(i)] != 0; }

    // Takes out the corners left without area where the outline touches itself, once the part
    // between two visits of a point has been clipped: a corner on the point after it, and the tip
    // of a spike out and back along one line (whose foot points then fall together). Returns a
    // corner still in the polygon at or before x.
    int Settle(int x)
    {
        std::vector<int>& pending = settling;
        pending.assign(1, x);
        while (!pending.empty() && remaining > 2) {
            const int y = pending.back();
            pending.pop_back();
            if (!Alive(y))
                continue;
            const int before = Previous(y);
            const int after = Next(y);
            if (At(y) == At(after) || At(before) == At(after)) {
                Remove(y);
                pending.push_back(after);
                pending.push_back(before);
                x = before;
            }
        }
        while (!Alive(x))
            x = previous[static_cast<size_t>(x)];
        return x;
    }

    // Takes out the corners that hold no area: one on a point of its neighbour (where the outline
    // touches itself, once the part between has been clipped) or on the straight line through its
    // neighbours. Whether any went.
    bool RemoveFlatCorners()
    {
        bool any = false;
        for (int i = 0; i < static_cast<int>(points.size()) && remaining > 2; ++i) {
            if (!alive[static_cast<size_t>(i)])
                continue;
            const Vec2& a = At(Previous(i));
            const Vec2& b = At(i);
            const Vec2& c = At(Next(i));
            if (b == a || b == c || std::fabs(Cross(b - a, c - a)) < kMinEarCross) {
                Remove(i);
                any = true;
            }
        }
        return any;
    }

private:
    // The list is kept in whole blocks of this many places (the most looked at at a time).
    static constexpr int kBlock = 8;
    // The x of a corner out of every box (no comparison holds for it): gone from the polygon, or
    // one of the ear's own.
    static constexpr float kGone = std::numeric_limits<float>::quiet_NaN();

    struct Box
    {
        float lowX;
        float highX;
        float lowY;
        float highY;
    };

    static int Padded(int count) { return (count + kBlock - 1) / kBlock * kBlock; }

    void Place(int k, int corner, uint32_t code)
    {
        const Vec2& q = points[static_cast<size_t>(corner)];
        xs[static_cast<size_t>(k)] = q.x;
        ys[static_cast<size_t>(k)] = q.y;
        codes[static_cast<size_t>(k)] = code;
        cornerAt[static_cast<size_t>(k)] = corner;
        placeOf[static_cast<size_t>(corner)] = k;
    }

    // The last block filled up with places out of every box.
    void Pad()
    {
        for (int k = places; k < Padded(places); ++k) {
            xs[static_cast<size_t>(k)] = kGone;
            ys[static_cast<size_t>(k)] = kGone;
            codes[static_cast<size_t>(k)] = ~0u;
            cornerAt[static_cast<size_t>(k)] = -1;
        }
    }

    // The list without its gone corners, in the same order.
    void Compact()
    {
        int k = 0;
        for (int at = 0; at < places; ++at) {
            const int corner = cornerAt[static_cast<size_t>(at)];
            if (!alive[static_cast<size_t>(corner)])
                continue;
            xs[static_cast<size_t>(k)] = xs[static_cast<size_t>(at)];
            ys[static_cast<size_t>(k)] = ys[static_cast<size_t>(at)];
            codes[static_cast<size_t>(k)] = codes[static_cast<size_t>(at)];
            cornerAt[static_cast<size_t>(k)] = corner;
            placeOf[static_cast<size_t>(corner)] = k;
            ++k;
        }
        places = k;
        Pad();
    }

#if defined(BRELLOW_TRIANGULATION_X86)
    // The points of the four places from x, y in the box, as bits.
    static unsigned InBox4(const Box& box, const float* x, const float* y)
    {
        const __m128 px = _mm_loadu_ps(x);
        const __m128 py = _mm_loadu_ps(y);
        const __m128 inX =
            _mm_and_ps(_mm_cmpge_ps(px, _mm_set1_ps(box.lowX)), _mm_cmple_ps(px, _mm_set1_ps(box.highX)));
        const __m128 inY =
            _mm_and_ps(_mm_cmpge_ps(py, _mm_set1_ps(box.lowY)), _mm_cmple_ps(py, _mm_set1_ps(box.highY)));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(inX, inY)));
    }

    // The same for eight places.
    BRELLOW_AVX2 static unsigned InBox8(const Box& box, const float* x, const float* y)
    {
        const __m256 px = _mm256_loadu_ps(x);
        const __m256 py = _mm256_loadu_ps(y);
        const __m256 inX = _mm256_and_ps(_mm256_cmp_ps(px, _mm256_set1_ps(box.lowX), _CMP_GE_OQ),
                                         _mm256_cmp_ps(px, _mm256_set1_ps(box.highX), _CMP_LE_OQ));
        const __m256 inY = _mm256_and_ps(_mm256_cmp_ps(py, _mm256_set1_ps(box.lowY), _CMP_GE_OQ),
                                         _mm256_cmp_ps(py, _mm256_set1_ps(box.highY), _CMP_LE_OQ));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(inX, inY)));
    }
#else
    static unsigned InBox4(const Box& box, const float* x, const float* y)
    {
        unsigned bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= static_cast<unsigned>((x[k] >= box.lowX) & (x[k] <= box.highX) & (y[k] >= box.lowY) &
                                          (y[k] <= box.highY))
                    << k;
        return bits;
    }
#endif

    // The ear's box, widened by the rounding of the coordinates: outside it a point cannot be in
    // the ear.
    Box BoxOf(const Vec2& a, const Vec2& b, const Vec2& c) const
    {
        const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        const float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        return {minX - margin, maxX + margin, minY - margin, maxY + margin};
    }

    // Whether a corner other than u, v and w lies inside or on the ear u, v, w: the corners along
    // the outline from the ear's far end round to its near end.
    bool RingBlocked(int u, int v, int w) const
    {
        const Vec2& a = At(u);
        const Vec2& b = At(v);
        const Vec2& c = At(w);
        const Box box = BoxOf(a, b, c);
        for (int q = Next(w); q != u; q = Next(q)) {
            const Vec2& point = At(q);
            if ((point.x >= box.lowX) & (point.x <= box.highX) & (point.y >= box.lowY) & (point.y <= box.highY) &&
                Inside(point, a, b, c))
                return true;
        }
        return false;
    }

    // The same, looking through the list.
    [[gnu::noinline]] bool ListBlocked(int u, int v, int w)
    {
        const Vec2& a = At(u);
        const Vec2& b = At(v);
        const Vec2& c = At(w);
        const Box box = BoxOf(a, b, c);
        // Along the z-order curve, the points in the box lie between the codes of its corners;
        // without the curve all codes are 0 and the list is looked through whole.
        uint32_t lowest = 0;
        uint32_t highest = ~0u;
        if (zOrder) {
            lowest = zOrder->Code(box.lowX, box.lowY);
            highest = zOrder->Code(box.highX, box.highY);
        }
        // The ear's own corners are taken out of every box while it is tested.
        const size_t pu = static_cast<size_t>(placeOf[static_cast<size_t>(u)]);
        const size_t pv = static_cast<size_t>(placeOf[static_cast<size_t>(v)]);
        const size_t pw = static_cast<size_t>(placeOf[static_cast<size_t>(w)]);
        xs[pu] = kGone;
        xs[pv] = kGone;
        xs[pw] = kGone;
        const bool blocked = wide ? BlockedWide(box, lowest, highest, static_cast<int>(pv), a, b, c)
                                  : BlockedNarrow(box, lowest, highest, static_cast<int>(pv), a, b, c);
        xs[pu] = a.x;
        xs[pv] = b.x;
        xs[pw] = c.x;
        return blocked;
    }

    // Whether the point lies inside or on the ear a, b, c without being one of its corners.
    static bool Inside(const Vec2& point, const Vec2& a, const Vec2& b, const Vec2& c)
    {
        if (point == a || point == b || point == c)
            return false;
        return Cross(b - a, point - a) >= 0.0f && Cross(c - b, point - b) >= 0.0f && Cross(a - c, point - c) >= 0.0f;
    }

    // Whether one of the points at the places from `at` marked in `bits` lies inside or on the ear
    // a, b, c.
    bool AnyInside(int at, unsigned bits, const Vec2& a, const Vec2& b, const Vec2& c) const
    {
        for (; bits != 0; bits &= bits - 1) {
            if (Inside(At(cornerAt[static_cast<size_t>(at + std::countr_zero(bits))]), a, b, c))
                return true;
        }
        return false;
    }

    // Whether a point in the list with a code from `lowest` to `highest` lies inside or on the ear
    // a, b, c, looking from the tip's block both ways, `Width` places at a time. Blocks are taken
    // whole: a point beyond the codes lies outside the box.
    template <int Width, unsigned (*InBoxOf)(const Box&, const float*, const float*)>
    bool Blocked(const Box& box, uint32_t lowest, uint32_t highest, int tip, const Vec2& a, const Vec2& b,
                 const Vec2& c) const
    {
        const int tipBlock = tip & ~(Width - 1);
        for (int at = tipBlock;; at -= Width) {
            const unsigned bits = InBoxOf(box, xs.data() + at, ys.data() + at);
            if (bits != 0 && AnyInside(at, bits, a, b, c))
                return true;
            if (at == 0 || codes[static_cast<size_t>(at)] < lowest)
                break;
        }
        for (int at = tipBlock + Width; at < places && codes[static_cast<size_t>(at)] <= highest; at += Width) {
            const unsigned bits = InBoxOf(box, xs.data() + at, ys.data() + at);
            if (bits != 0 && AnyInside(at, bits, a, b, c))
                return true;
        }
        return false;
    }

    bool BlockedNarrow(const Box& box, uint32_t lowest, uint32_t highest, int tip, const Vec2& a, const Vec2& b,
                       const Vec2& c) const
    {
        return Blocked<4, InBox4>(box, lowest, highest, tip, a, b, c);
    }

#if defined(BRELLOW_TRIANGULATION_X86)
    BRELLOW_AVX2 __attribute__((flatten)) bool BlockedWide(const Box& box, uint32_t lowest, uint32_t highest, int tip,
                                                           const Vec2& a, const Vec2& b, const Vec2& c) const
    {
        return Blocked<8, InBox8>(box, lowest, highest, tip, a, b, c);
    }
#else
    bool BlockedWide(const Box& box, uint32_t lowest, uint32_t highest, int tip, const Vec2& a, const Vec2& b,
                     const Vec2& c) const
    {
        return BlockedNarrow(box, lowest, highest, tip, a, b, c);
    }
#endif

    std::vector<Vec2> points;
    std::vector<int> next;
    std::vector<int> previous;
    std::vector<char> alive;
    std::vector<int> settling;
    int remaining = 0;
    // The list the ear test looks through, by place: the corners' coordinates, codes along the
    // z-order curve (large polygons) and numbers; `places` of them are in use. Every corner's
    // place in it.
    std::optional<ZOrder> zOrder;
    std::vector<uint64_t> keys;
    std::vector<uint64_t> sorting;
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<uint32_t> codes;
    std::vector<int> cornerAt;
    std::vector<int> placeOf;
    int places = 0;
    bool listed = false;
    float margin = 0.0f;
    // Eight places at a time where the processor can.
    bool wide = HasAvx2();
};

// The outline without points equal to the one before them.
Vec3List WithoutRepeats(const Vec3List& polygon)
{
    Vec3List list;
    list.Reserve(polygon.Size());
    for (int i = 0; i < polygon.Size(); ++i)
        if (list.Empty() || !(polygon[i] == list.Back()))
            list.PushBack(polygon[i]);
    while (list.Size() > 1 && list.Back() == list[0])
        list.RemoveAt(list.Size() - 1);
    return list;
}

// The outline with a copy of every point that touches an edge put into that edge, so that it
// touches itself at shared points only.
Vec3List WithTouchesSplit(const Vec3List& outline, const std::vector<Vec2>& flat,
                          const std::vector<std::pair<int, int>>& onEdges)
{
    Vec3List split;
    split.Reserve(outline.Size() + static_cast<int>(onEdges.size()));
    size_t at = 0;
    std::vector<std::pair<double, int>> inside;
    for (int e = 0; e < outline.Size(); ++e) {
        split.PushBack(outline[e]);
        inside.clear();
        const Vec2& a = flat[static_cast<size_t>(e)];
        const Vec2& b = flat[static_cast<size_t>(e + 1 < outline.Size() ? e + 1 : 0)];
        for (; at < onEdges.size() && onEdges[at].first == e; ++at) {
            const Vec2& q = flat[static_cast<size_t>(onEdges[at].second)];
            inside.emplace_back((static_cast<double>(q.x) - a.x) * (static_cast<double>(b.x) - a.x) +
                                    (static_cast<double>(q.y) - a.y) * (static_cast<double>(b.y) - a.y),
                                onEdges[at].second);
        }
        std::sort(inside.begin(), inside.end());
        for (const auto& [along, point] : inside)
            if (!(outline[point] == split.Back()))
                split.PushBack(outline[point]);
    }
    return split;
}

void Project(const Vec3List& outline, const Vec3& normal, std::vector<Vec2>& flat)
{
    flat.resize(static_cast<size_t>(outline.Size()));
    const Projection along = ProjectionAlong(normal);
    for (int i = 0; i < outline.Size(); ++i)
        flat[static_cast<size_t>(i)] = Vec2(outline[i].*along.a, outline[i].*along.b);
}

// The lists of a triangulation, kept from call to call on each thread so that a call allocates
// nothing once the lists have grown to the polygons' sizes.
struct Workspace
{
    Vec3List outline;
    std::vector<Vec2> flat;
    std::vector<int> order;
    std::vector<Vec2> working;
    CrossingBuffers crossing;
    EarClipper polygonLeft;
};

} // namespace

float PolygonSignedArea(const Vec2* points, int count)
{
    if (count <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0, previous = count - 1; i < count; previous = i++)
        sum += points[previous].x * points[i].y - points[previous].y * points[i].x;
    return -0.5f * sum;
}

bool PointInTriangle2D(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& q)
{
    return Cross(b - a, q - a) >= 0.0f && Cross(c - b, q - b) >= 0.0f && Cross(a - c, q - c) >= 0.0f;
}

bool TriangulatePolygon(const Vec3List& polygon, const Vec3& normal, Vec3List& triangles)
{
    for (const Vec3& p : polygon)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    thread_local Workspace workspace;
    Vec3List& outline = workspace.outline;
    std::vector<Vec2>& flat = workspace.flat;
    outline = polygon;
    RemoveRedundantPoints(outline, true, nullptr, kRedundantTolerance);
    if (outline.Size() < 3)
        return false;
    Project(outline, normal, flat);
    SelfContact contact = CrossesItself(flat, workspace.crossing);
    if (contact.crosses) {
        // The clean-up's shortcuts can cut across a narrow part of the outline; then it is kept as
        // it was. An outline that crosses itself as given has no inside to cut into triangles.
        outline = WithoutRepeats(polygon);
        if (outline.Size() < 3)
            return false;
        Project(outline, normal, flat);
        contact = CrossesItself(flat, workspace.crossing);
        if (contact.crosses)
            return false;
    }
    if (!contact.onEdges.empty()) {
        outline = WithTouchesSplit(outline, flat, contact.onEdges);
        Project(outline, normal, flat);
        contact.touches = true;
    }
    int n = outline.Size();

    // The working order runs counterclockwise in (a, b).
    std::vector<int>& order = workspace.order;
    std::vector<Vec2>& working = workspace.working;
    order.resize(static_cast<size_t>(n));
    working.resize(static_cast<size_t>(n));
    const bool reversed = PolygonSignedArea(flat.data(), n) > 0.0f;
    for (int i = 0; i < n; ++i) {
        const int from = reversed ? n - 1 - i : i;
        order[static_cast<size_t>(i)] = from;
        working[static_cast<size_t>(i)] = flat[static_cast<size_t>(from)];
    }
    EarClipper& polygonLeft = workspace.polygonLeft;
    polygonLeft.Reset(working);

    const int firstCorner = triangles.Size();
    triangles.Reserve(triangles.Size() + 3 * (n - 2));
    int start = n - 1;
    if (contact.touches)
        for (int i = n - 1; i >= 0; --i)
            if (polygonLeft.Alive(i))
                start = polygonLeft.Settle(i);
    int tries = 2 * polygonLeft.Remaining();
    for (int u = start; polygonLeft.Remaining() > 2;) {
        // Once every corner has been tried twice without an ear, the corners without area go
        // (those left where the outline touches itself); when there are none, the polygon is not
        // simple (or too thin to cut).
        if (tries-- <= 0) {
            if (!polygonLeft.RemoveFlatCorners())
                return false;
            tries = 2 * polygonLeft.Remaining();
            u = polygonLeft.AnyCorner();
            continue;
        }
        const int v = polygonLeft.Next(u);
        int w = polygonLeft.Next(v);
        if (polygonLeft.IsEar(u, v, w)) {
            triangles.PushBack(outline[order[static_cast<size_t>(w)]]);
            triangles.PushBack(outline[order[static_cast<size_t>(v)]]);
            triangles.PushBack(outline[order[static_cast<size_t>(u)]]);
            polygonLeft.Remove(v);
            if (contact.touches) {
                const int kept = polygonLeft.Settle(u);
                w = polygonLeft.Alive(w) ? polygonLeft.Settle(w) : polygonLeft.Next(kept);
            }
            tries = 2 * polygonLeft.Remaining();
            u = w;
        } else {
            u = v;
        }
    }
    // An outline without area (all of it spikes and lines gone over twice) has nothing to fill.
    return triangles.Size() > firstCorner;
}
