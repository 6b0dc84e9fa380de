#include "core/geometry/PolygonClipping.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/math/Vec3List.h"

namespace {

constexpr float kSignTolerance = 0.000001f;

// Writes points into a buffer of fixed room; once a write would not fit it remembers the overflow
// and writes nothing more.
class PointWriter
{
public:
    PointWriter(Vec3* out, int capacity) : m_out(out), m_capacity(capacity) {}
    void Put(const Vec3& p)
    {
        if (m_count >= m_capacity) {
            m_overflow = true;
            return;
        }
        m_out[m_count++] = p;
    }
    int Count() const { return m_count; }
    bool Overflow() const { return m_overflow; }

private:
    Vec3* m_out;
    int m_capacity;
    int m_count = 0;
    bool m_overflow = false;
};

// Appends points to a list, which grows as they come.
class ListWriter
{
public:
    explicit ListWriter(std::vector<Vec3>& list) : m_list(list) {}
    void Put(const Vec3& p) { m_list.push_back(p); }

private:
    std::vector<Vec3>& m_list;
};

// The point where the segment from the inside end to the outside end meets the plane.
Vec3 Crossing(const Vec3& inside, const Vec3& outside, float dInside, float dOutside)
{
    const float t = dInside / (dInside - dOutside);
    return inside + (outside - inside) * t;
}

// One Sutherland-Hodgman step for the edge from a to b.
template <class Writer>
void ClipEdge(const Vec3& a, const Vec3& b, float da, float db, Writer& out)
{
    if (da >= 0.0f) {
        out.Put(a);
        if (db < 0.0f)
            out.Put(Crossing(a, b, da, db));
    } else if (db > 0.0f) {
        // A b exactly on the plane is put as an inside point by its own step.
        out.Put(Crossing(b, a, db, da));
    }
}

template <class Writer>
void PolylinePass(const Vec3* in, int count, const Plane& plane, Writer& out)
{
    if (count <= 0)
        return;
    float da = plane.DotCoord(in[0]);
    for (int i = 0; i + 1 < count; ++i) {
        const float db = plane.DotCoord(in[i + 1]);
        ClipEdge(in[i], in[i + 1], da, db, out);
        da = db;
    }
    if (da >= 0.0f)
        out.Put(in[count - 1]);
}

template <class Writer>
void PolygonPass(const Vec3* in, int count, const Plane& plane, Writer& out)
{
    if (count <= 0)
        return;
    const float d0 = plane.DotCoord(in[0]);
    float da = d0;
    for (int i = 0; i < count; ++i) {
        const int j = i + 1 < count ? i + 1 : 0;
        const float db = j == 0 ? d0 : plane.DotCoord(in[j]);
        ClipEdge(in[i], in[j], da, db, out);
        da = db;
    }
}

using Pass = void (*)(const Vec3*, int, const Plane&, PointWriter&);
using ListPass = void (*)(const Vec3*, int, const Plane&, ListWriter&);

int ClipSequence(Pass pass, int minimum, Vec3* in, int count, Vec3* out, int capacity, const Plane* planes,
                 int planeCount)
{
    count = std::max(count, 0);
    if (capacity < 0 || count > capacity)
        return 0;
    Vec3* source = in;
    Vec3* target = out;
    for (int p = 0; p < planeCount; ++p) {
        PointWriter writer(target, capacity);
        pass(source, count, planes[p], writer);
        if (writer.Overflow() || writer.Count() < minimum)
            return 0;
        count = writer.Count();
        std::swap(source, target);
    }
    if (source != out)
        std::copy(source, source + count, out);
    return count;
}

// Each pass writes into a list of its own that holds just what it keeps: a pass over n points keeps at most
// n + n / 2 + 1 of them (each crossing pairs an inside point with an outside one), room set aside for it and never
// written unless used, so an outline of millions of points costs about its own size again, not a fixed room many
// times it cleared first.
bool ClipListInPlace(ListPass pass, int minimum, Vec3List& points, const Plane* planes, int planeCount)
{
    std::vector<Vec3> source(points.begin(), points.end());
    std::vector<Vec3> target;
    for (int p = 0; p < planeCount; ++p) {
        target.clear();
        target.reserve(source.size() + source.size() / 2 + 1);
        ListWriter writer(target);
        pass(source.data(), static_cast<int>(source.size()), planes[p], writer);
        source.swap(target);
        if (static_cast<int>(source.size()) < minimum)
            break;
    }
    const int count = static_cast<int>(source.size());
    if (count < minimum) {
        points.Clear();
        return false;
    }
    points.Resize(count);
    std::copy(source.begin(), source.begin() + count, points.begin());
    return true;
}

} // namespace

int SignWithTolerance(float v)
{
    if (v < -kSignTolerance)
        return -1;
    if (v > kSignTolerance)
        return 1;
    return 0;
}

int ClipPolylineByPlane(const Vec3* in, int count, Vec3* out, const Plane& plane)
{
    PointWriter writer(out, INT_MAX);
    PolylinePass(in, count, plane, writer);
    return writer.Count();
}

int ClipPolygonByPlane(const Vec3* in, int count, Vec3* out, const Plane& plane)
{
    PointWriter writer(out, INT_MAX);
    PolygonPass(in, count, plane, writer);
    return writer.Count();
}

int ClipPolylineSequence(Vec3* in, int count, Vec3* out, int capacity, const Plane* planes, int planeCount)
{
    return ClipSequence(PolylinePass<PointWriter>, 2, in, count, out, capacity, planes, planeCount);
}

int ClipPolygonSequence(Vec3* in, int count, Vec3* out, int capacity, const Plane* planes, int planeCount)
{
    return ClipSequence(PolygonPass<PointWriter>, 3, in, count, out, capacity, planes, planeCount);
}

bool ClipPolylineInPlace(Vec3List& points, const Plane* planes, int planeCount)
{
    return ClipListInPlace(PolylinePass<ListWriter>, 2, points, planes, planeCount);
}

bool ClipPolygonInPlace(Vec3List& points, const Plane* planes, int planeCount)
{
    return ClipListInPlace(PolygonPass<ListWriter>, 3, points, planes, planeCount);
}

bool ClipSegmentByPlane(Vec3& p0, Vec3& p1, const Plane& plane, bool& clipped)
{
    const float d0 = plane.DotCoord(p0);
    const float d1 = plane.DotCoord(p1);
    const int s0 = SignWithTolerance(d0);
    const int s1 = SignWithTolerance(d1);
    clipped = false;
    if (s0 >= 0 && s1 >= 0)
        return true;
    if (s0 <= 0 && s1 <= 0)
        return false; // wholly outside, or touching the plane from outside
    const float t = d0 / (d0 - d1);
    const Vec3 crossing = p0 + (p1 - p0) * t;
    if (s0 < 0)
        p0 = crossing;
    else
        p1 = crossing;
    clipped = true;
    return true;
}

bool ClipSegmentByPlanes(Vec3& p0, Vec3& p1, const Plane* planes, int planeCount, bool& clipped)
{
    clipped = false;
    for (int p = 0; p < planeCount; ++p) {
        bool trimmed = false;
        if (!ClipSegmentByPlane(p0, p1, planes[p], trimmed))
            return false;
        clipped = clipped || trimmed;
    }
    return true;
}

void ClipPlanesOfRect(const GridRect& rect, float margin, Plane planes[4])
{
    const float width = static_cast<float>(rect.Width());
    const float height = static_cast<float>(rect.Height());
    planes[0] = Plane(0.0f, 0.0f, -1.0f, height - margin);
    planes[1] = Plane(0.0f, 0.0f, 1.0f, -margin);
    planes[2] = Plane(1.0f, 0.0f, 0.0f, -margin);
    planes[3] = Plane(-1.0f, 0.0f, 0.0f, width - margin);
}
