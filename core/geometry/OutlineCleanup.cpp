#include "core/geometry/OutlineCleanup.h"

#include <algorithm>
#include <cmath>

#include "core/math/MathUtil.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#define BRELLOW_VECTOR_CLEANUP 1
#define BRELLOW_AVX2 __attribute__((target("avx2")))
#endif

namespace {

constexpr float kDegenerate = 0.000001f;
// The most points one shortcut replaces. Every shortcut is checked against all the points it
// replaces, so without a bound a long straight line of many points would take time growing with
// the square of their number; with it, one point in this many stays on such a line.
constexpr int kLongestRun = 64;

// (-d.z, 0, d.x) of the direction from a to b, normalised in the ground plane when it is long
// enough.
Vec3 SegmentSide(const Vec3& a, const Vec3& b)
{
    Vec3 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > kDegenerate) {
        d.x /= length;
        d.z /= length;
    }
    return {-d.z, 0.0f, d.x};
}

// The segment from a to b, for the nearest points on it to many points (the arithmetic of
// `ClosestPointOnSegment`, with the segment's terms worked out once).
class Shortcut
{
public:
    Shortcut(const Vec3& from, const Vec3& to) : a(from), ab(to - from), l2(ab.Dot(ab)) {}

    // The nearest point of the segment to p; with `t`, p's place along the line (0 at a, 1 at b,
    // not clamped; 0 for a segment without length).
    Vec3 Nearest(const Vec3& p, float* t = nullptr) const
    {
        if (l2 <= kEpsilon) {
            if (t)
                *t = 0.0f;
            return a;
        }
        const float along = ab.Dot(p - a) / l2;
        if (t)
            *t = along;
        return a + ab * std::clamp(along, 0.0f, 1.0f);
    }

private:
    Vec3 a;
    Vec3 ab;
    float l2;
};

// Whether p lies farther than `reach` from the line through a and b seen from above (x and z),
// and so farther than that from the line and the segment in space. Worked out in doubles from the
// floats' differences, it is as good as exact: a point it clears is far enough beyond the
// tolerance that the float arithmetic of the full test could not find it within.
bool ClearlyOffLine(const Vec3& a, const Vec3& b, const Vec3& p, double reach)
{
    const double ux = static_cast<double>(b.x) - a.x;
    const double uz = static_cast<double>(b.z) - a.z;
    const double wx = static_cast<double>(p.x) - a.x;
    const double wz = static_cast<double>(p.z) - a.z;
    const double cross = ux * wz - uz * wx;
    return cross * cross > reach * reach * (ux * ux + uz * uz);
}

// Whether point j may go: the segment from point i to point k (j's neighbours in the list as it is)
// passes within the tolerance of j and of every point dropped for lying on the line between i and
// j (or, over the closing line, between j and k), so that no dropped point ends farther than the
// tolerance from the outline that remains. A run of two or more dropped points must also be
// straight: how far it bulges from the shortcut on the whole (the area between them, offsets to
// either side cancelling, over the shortcut's length) stays below half the tolerance over the
// square root of the number of points dropped. Noise on a straight wall mostly cancels out (its
// sum grows like that square root); points that keep bending one way are a curve, whose bulge
// grows with every point, and dropping them would flatten it by nearly the whole tolerance.
// `reach` is the tolerance widened by far more than the rounding of the float test at the size of
// the coordinates: a point off the line by more than that fails the test.
bool StraightRun(const Vec3List& points, int i, int j, int k, const std::vector<char>& onLine, float tolerance,
                 double reach)
{
    const int n = points.Size();
    const int span = k >= i ? k - i : k - i + n;
    if (span - 1 > kLongestRun)
        return false;
    const Vec3& a = points[i];
    const Vec3& b = points[k];
    if (ClearlyOffLine(a, b, points[j], reach))
        return false;
    const Shortcut shortcut(a, b);
    Vec3 nearest = shortcut.Nearest(points[j]);
    if (!((points[j] - nearest).Length() < tolerance))
        return false;
    // j alone between i and k: nothing else to keep near the shortcut, and one point makes no bulge.
    if ((i + 1 == n ? 0 : i + 1) == j && (j + 1 == n ? 0 : j + 1) == k)
        return true;
    const double length = (b - a).Length();
    // The area between the run and the shortcut as a vector (offsets times lengths along it).
    double bulge[3] = {0.0, 0.0, 0.0};
    double previousAlong = 0.0;
    Vec3 previousAway;
    int dropped = 0;
    bool pastJ = false;
    for (int q = i + 1 == n ? 0 : i + 1;; q = q + 1 == n ? 0 : q + 1) {
        double along = length;
        Vec3 away;
        if (q != k) {
            if (q != j && !onLine[static_cast<size_t>(q)] && !pastJ) {
                // Dropped as a repeat of point i, which stays: it is within the tolerance of it.
                continue;
            }
            // Past j (over the closing line) the repeats were of j, which goes now.
            pastJ = pastJ || q == j;
            float t = 0.0f;
            nearest = shortcut.Nearest(points[q], &t);
            away = points[q] - nearest;
            if (!(away.Length() < tolerance))
                return false;
            along = static_cast<double>(t) * length;
            ++dropped;
        }
        const double step = 0.5 * std::fabs(along - previousAlong);
        bulge[0] += step * (static_cast<double>(away.x) + previousAway.x);
        bulge[1] += step * (static_cast<double>(away.y) + previousAway.y);
        bulge[2] += step * (static_cast<double>(away.z) + previousAway.z);
        previousAlong = along;
        previousAway = away;
        if (q == k)
            break;
    }
    const double area = std::sqrt(bulge[0] * bulge[0] + bulge[1] * bulge[1] + bulge[2] * bulge[2]);
    return dropped < 2 ||
           2.0 * area * std::sqrt(static_cast<double>(dropped)) < static_cast<double>(tolerance) * length;
}

#ifdef BRELLOW_VECTOR_CLEANUP
// The vector forms read the points as a plain array of coordinates.
static_assert(sizeof(Vec3) == 3 * sizeof(float));

bool HasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// LargestCoordinate eight coordinates at a time (max gives its second operand for a NaN, which so
// goes unseen as in the plain form).
BRELLOW_AVX2 float LargestCoordinateAvx2(const float* coordinates, size_t count)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 largest = _mm256_setzero_ps();
    size_t c = 0;
    for (; c + 8 <= count; c += 8)
        largest = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(coordinates + c), magnitude), largest);
    __m128 half = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
    half = _mm_max_ps(half, _mm_movehl_ps(half, half));
    float result = std::max(_mm_cvtss_f32(half), _mm_cvtss_f32(_mm_shuffle_ps(half, half, 1)));
    for (; c < count; ++c)
        result = std::max(result, std::fabs(coordinates[c]));
    return result;
}

// Four points from `at` on as their x, y and z.
BRELLOW_AVX2 inline void LoadFourPoints(const Vec3* at, __m128& x, __m128& y, __m128& z)
{
    // Each load takes a point and the next one's x; the fourth column is left over.
    __m128 r0 = _mm_loadu_ps(&at[0].x);
    __m128 r1 = _mm_loadu_ps(&at[1].x);
    __m128 r2 = _mm_loadu_ps(&at[2].x);
    __m128 r3 = _mm_loadu_ps(&at[3].x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    x = r0;
    y = r1;
    z = r2;
}

// MarkPlainCorners four points at a time, with the plain form's arithmetic lane for lane; returns
// the first point left to the plain form.
BRELLOW_AVX2 int MarkPlainCornersAvx2(const Vec3* points, int n, float tolerance, double reach, char* plain)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 near = _mm_set1_ps(tolerance);
    const __m256d reach2 = _mm256_set1_pd(reach * reach);
    int j = 1;
    // The loads read up to the x of point j + 5.
    for (; j + 5 < n; j += 4) {
        __m128 ax, ay, az, px, py, pz, bx, by, bz;
        LoadFourPoints(points + j - 1, ax, ay, az);
        LoadFourPoints(points + j, px, py, pz);
        LoadFourPoints(points + j + 1, bx, by, bz);
        const __m128 repeat = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(ax, px), magnitude), near),
                                                    _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(ay, py), magnitude), near)),
                                         _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(az, pz), magnitude), near));
        const __m256d ax2 = _mm256_cvtps_pd(ax), az2 = _mm256_cvtps_pd(az);
        const __m256d ux = _mm256_sub_pd(_mm256_cvtps_pd(bx), ax2);
        const __m256d uz = _mm256_sub_pd(_mm256_cvtps_pd(bz), az2);
        const __m256d wx = _mm256_sub_pd(_mm256_cvtps_pd(px), ax2);
        const __m256d wz = _mm256_sub_pd(_mm256_cvtps_pd(pz), az2);
        const __m256d cross = _mm256_sub_pd(_mm256_mul_pd(ux, wz), _mm256_mul_pd(uz, wx));
        const __m256d off = _mm256_cmp_pd(
            _mm256_mul_pd(cross, cross),
            _mm256_mul_pd(reach2, _mm256_add_pd(_mm256_mul_pd(ux, ux), _mm256_mul_pd(uz, uz))), _CMP_GT_OQ);
        const uint32_t bits =
            static_cast<uint32_t>(_mm256_movemask_pd(off)) & ~static_cast<uint32_t>(_mm_movemask_ps(repeat)) & 0xfu;
        // Bit i to byte i.
        const uint32_t bytes = (bits * 0x204081u) & 0x01010101u;
        std::memcpy(plain + j, &bytes, sizeof(bytes));
    }
    return j;
}
#endif

// The largest absolute coordinate of the points.
float LargestCoordinate(const Vec3List& points)
{
#ifdef BRELLOW_VECTOR_CLEANUP
    if (HasAvx2())
        return LargestCoordinateAvx2(&points.Data()->x, 3 * static_cast<size_t>(points.Size()));
#endif
    float largest = 0.0f;
    for (const Vec3& p : points) {
        largest = std::max(largest, std::fabs(p.x));
        largest = std::max(largest, std::fabs(p.y));
        largest = std::max(largest, std::fabs(p.z));
    }
    return largest;
}

// plain[j] for every point between the list's ends: the point is no repeat of the one before it
// and lies clearly off the line from that one to the one after it, so that the walk keeps it when
// it comes to it right after keeping the one before.
void MarkPlainCorners(const Vec3List& points, float tolerance, double reach, std::vector<char>& plain)
{
    const int n = points.Size();
    plain.resize(static_cast<size_t>(n));
    int j = 1;
#ifdef BRELLOW_VECTOR_CLEANUP
    if (HasAvx2())
        j = MarkPlainCornersAvx2(points.Data(), n, tolerance, reach, plain.data());
#endif
    for (; j + 1 < n; ++j) {
        const Vec3& a = points[j - 1];
        const Vec3& p = points[j];
        plain[static_cast<size_t>(j)] =
            !PointsNearlyEqual(a, p, tolerance) && ClearlyOffLine(a, points[j + 1], p, reach);
    }
}

} // namespace

bool PointsNearlyEqual(const Vec3& a, const Vec3& b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

void RemoveRedundantPoints(Vec3List& points, bool closed, std::vector<int>* removed, float tolerance)
{
    const int n = points.Size();
    if (n == 0)
        return;
    // Two indices walk the list, i and j = i + 1, as positions in the list as it is at that moment:
    // positions up to i are the points kept so far (`kept`, original indices, from `front` on),
    // the later positions are the points not yet walked (original indices from `next` on).
    // The working lists stay from call to call on each thread.
    thread_local std::vector<int> kept;
    kept.clear();
    kept.reserve(static_cast<size_t>(n));
    kept.push_back(0);
    size_t front = 0;
    int next = 1;
    // The points dropped for lying on the line of their run; they must stay near every later
    // shortcut of that run.
    thread_local std::vector<char> onLine;
    onLine.assign(static_cast<size_t>(n), 0);
    // The largest coordinate sets how far the float arithmetic of a straight run's test can stray.
    const float largest = LargestCoordinate(points);
    const double reach = static_cast<double>(tolerance) + static_cast<double>(largest) * 0x1p-16;
    // Whether each point, walked right after its predecessor was kept, plainly stays: neither a
    // repeat of that predecessor nor near the line from it to the following point.
    thread_local std::vector<char> plain;
    MarkPlainCorners(points, tolerance, reach, plain);
    auto original = [&](int position, int anchor) {
        return position <= anchor ? kept[front + static_cast<size_t>(position)] : next + (position - anchor - 1);
    };
    // Every round removes a point or moves i on, so the walk ends.
    for (;;) {
        // Away from the ends of the list the next two points not yet walked are j and k; a run of
        // plain corners, each following the point kept last, is kept at once.
        while (next + 1 < n && kept.back() == next - 1 && plain[static_cast<size_t>(next)])
            kept.push_back(next++);
        const int i = static_cast<int>(kept.size() - front) - 1;
        const int count = i + 1 + (n - next);
        if (i < 0)
            break;
        int j = i + 1;
        if (j == count) {
            if (!closed)
                break;
            j = 0;
        }
        int k = j + 1;
        if (k == count) {
            if (!closed)
                break;
            k = 0;
        }
        const int oi = kept.back();
        const int oj = j > i ? next : original(j, i);
        const int ok = k > i + 1 ? next + 1 : original(k, i);
        bool redundant = PointsNearlyEqual(points[oi], points[oj], tolerance);
        if (!redundant && StraightRun(points, oi, oj, ok, onLine, tolerance, reach)) {
            redundant = true;
            onLine[static_cast<size_t>(oj)] = 1;
        }
        if (redundant) {
            if (removed)
                removed->push_back(j);
            if (j == 0) {
                // The first point went over the closing line; i now stands at the end.
                ++front;
                break;
            }
            ++next;
        } else {
            if (j == 0)
                break;
            kept.push_back(next++);
        }
    }
    // The points kept in place: each moves down (or stays), kept in their order and then the
    // ones never walked. Those before the first removal stay where they are.
    size_t p = front;
    int to = 0;
    if (front == 0)
        while (p < kept.size() && kept[p] == to) {
            ++p;
            ++to;
        }
    for (; p < kept.size(); ++p)
        points[to++] = points[kept[p]];
    if (to != next)
        for (int q = next; q < n; ++q)
            points[to++] = points[q];
    else
        to = n;
    points.Resize(to);
}

void PolylineSideVectors(const Vec3List& points, const std::vector<float>* lengths, Vec3List& sides,
                         std::vector<float>* scales, bool closed)
{
    const int n = points.Size();
    sides.Resize(n);
    const bool withScales = lengths && scales;
    if (scales)
        scales->assign(static_cast<size_t>(n), 0.0f);
    if (n == 0)
        return;
    auto lengthAt = [lengths](int i) {
        return static_cast<size_t>(i) < lengths->size() ? (*lengths)[static_cast<size_t>(i)] : 0.0f;
    };
    if (n == 1) {
        sides[0] = Vec3();
        if (withScales)
            (*scales)[0] = lengthAt(0);
        return;
    }
    const Vec3 closing = SegmentSide(points[n - 1], points[0]);
    Vec3 prev;
    for (int i = 0; i < n; ++i) {
        Vec3 cur;
        if (i + 1 < n)
            cur = SegmentSide(points[i], points[i + 1]);
        else
            cur = closed ? closing : SegmentSide(points[n - 2], points[n - 1]);
        if (i == 0)
            prev = closed ? closing : cur;
        Vec3 side = prev + cur;
        side.NormalizeVec3();
        sides[i] = side;
        if (withScales)
            (*scales)[static_cast<size_t>(i)] = lengthAt(i) / std::max(side.Dot(prev), 1.0f);
        prev = cur;
    }
}
