/*
 * Turns a few control points into dense point lists by cubic Hermite interpolation. SplinePolyline
 * does the main work: it transforms and checks the control points, then samples each segment
 * through CardinalSplinePoint, taking heights from the shared ground host when a ground mode is
 * set. SplineArc and SplineBandEdges build control lists (points on a circle, or two offset copies
 * of a centre line) and hand them on to it. Outputs are emptied before the input lists are read,
 * so an input list must not double as an output.
 */
#include "core/geometry/SplineCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/geometry/GroundHeightHost.h"
#include "core/math/MathUtil.h"

namespace {

bool IsFinite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The ground-plane perpendicular of a direction.
Vec3 GroundPerpendicular(const Vec3& d)
{
    // The direction (1, 0, 0) gives (0, 0, -1). Height is dropped, so a sloping unit direction
    // gives a perpendicular shorter than 1.
    return Vec3(d.z, 0.0f, -d.x);
}

} // namespace

void CardinalSplinePoint(Vec3& out, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float s,
                         float tension1, float tension2)
{
    const Vec3 t1 = (p2 - p0) * (0.5f * (1.0f - tension1));
    const Vec3 t2 = (p3 - p1) * (0.5f * (1.0f - tension2));
    const float s2 = s * s;
    const float s3 = s2 * s;
    // At s = 0 only h1 is non-zero and at s = 1 only h2, so the curve passes through p1 and p2.
    // Halfway the weights are 0.5, 0.5, 0.125 and -0.125.
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = 3.0f * s2 - 2.0f * s3;
    const float h3 = s3 - 2.0f * s2 + s;
    const float h4 = s3 - s2;
    out = p1 * h1 + p2 * h2 + t1 * h3 + t2 * h4;
}

void SplinePolyline(const Vec3List& points, const float* tensions, Vec3List& out, bool closed, const Matrix* transform,
                    int groundMode, int steps)
{
    // Emptied but not given back: an outline rebuilt on every drag step, or a long one, keeps its room.
    out.Clear();
    const int n = points.Size();
    const int segments = closed ? n : n - 1;
    if (segments <= 0 || steps <= 0)
        return;
    std::vector<Vec3> control(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        control[static_cast<size_t>(i)] = transform ? points[i].TransformCoord(*transform) : points[i];
        // Tested after the transform, whose division by w can itself produce infinities.
        if (!IsFinite(control[static_cast<size_t>(i)]))
            return;
    }
    // With 5 steps s runs 0, 0.25, 0.5, 0.75, 1.
    const float step = steps > 1 ? 1.0f / static_cast<float>(steps - 1) : 1.0f;
    GroundHeightHost& ground = GroundHeightHost::Get();
    out.Reserve(segments * steps);
    for (int i = 0; i < segments; ++i) {
        int i0, i2, i3;
        // With four points, closed segment 3 uses points 2, 3, 0, 1; open segment 2 uses 1, 2, 3,
        // 3.
        if (closed) {
            i0 = i == 0 ? n - 1 : i - 1;
            i2 = (i + 1) % n;
            i3 = (i + 2) % n;
        } else {
            i0 = std::max(i - 1, 0);
            i2 = std::min(i + 1, n - 1);
            i3 = std::min(i + 2, n - 1);
        }
        const int i1 = i;
        float tension1 = 0.0f;
        float tension2 = 0.0f;
        if (tensions) {
            tension1 = tensions[i1];
            tension2 = tensions[i2];
            if (!closed) {
                if (i == 0)
                    tension1 = 1.0f;
                if (i == segments - 1)
                    tension2 = 1.0f;
            }
        }
        const Vec3& p0 = control[static_cast<size_t>(i0)];
        const Vec3& p1 = control[static_cast<size_t>(i1)];
        const Vec3& p2 = control[static_cast<size_t>(i2)];
        const Vec3& p3 = control[static_cast<size_t>(i3)];
        float s = 0.0f;
        for (int j = 0; j < steps; ++j) {
            Vec3 p;
            CardinalSplinePoint(p, p0, p1, p2, p3, s, tension1, tension2);
            // The height is replaced after interpolation, so the curve follows the ground between
            // control points too.
            if (groundMode != 0)
                p.y = ground.GroundHeight(p, groundMode);
            out.PushBack(p);
            s += step;
        }
    }
}

int StepsWithinBudget(int segments, int steps, int budget)
{
    if (segments <= 0 || static_cast<int64_t>(segments) * steps <= budget)
        return steps;
    // 1000 segments of 32 steps with a budget of 8000 get 8 each. The floor of 2 can exceed the
    // budget; the outer minimum keeps a request for 1 step at 1.
    return std::min(steps, std::max(2, budget / segments));
}

void SplineArc(const Vec3& centre, Vec3List& out, float startAngle, float endAngle, float radius, int groundMode,
               int steps, bool shortestTurn)
{
    out = Vec3List();
    const float sweep = shortestTurn ? AngleDifference(startAngle, endAngle) : endAngle - startAngle;
    if (!std::isfinite(sweep) || !std::isfinite(startAngle) || !std::isfinite(radius))
        return;
    const bool full = std::fabs(sweep - kTwoPi) < kEpsilon;
    // A closed circle has 16 gaps between its 16 points, the last leading back to the start; an
    // open arc has 15.
    const float step = full ? sweep / 16.0f : sweep / 15.0f;
    Vec3List control;
    control.Reserve(16);
    for (int k = 0; k < 16; ++k) {
        // An open arc takes its end angle as given, so it ends exactly there.
        const float a = (!full && k == 15) ? startAngle + sweep : startAngle + static_cast<float>(k) * step;
        control.PushBack(centre + Vec3(radius * std::cos(a), 0.0f, -radius * std::sin(a)));
    }
    SplinePolyline(control, nullptr, out, full, nullptr, groundMode, steps);
}

void SplineBandEdges(Vec3List& outFirst, Vec3List& outSecond, const Vec3List& centreLine,
                     const std::vector<float>& tensions, const std::vector<float>& widths, bool closed,
                     const Matrix* transform, int groundMode, int steps)
{
    outFirst = Vec3List();
    outSecond = Vec3List();
    const int n = centreLine.Size();
    if (n < 2)
        return;
    std::vector<Vec3> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        p[static_cast<size_t>(i)] = transform ? centreLine[i].TransformCoord(*transform) : centreLine[i];

    Vec3 previousPerp;
    if (closed) {
        // The first point's incoming edge is the one from the last point.
        Vec3 closing = p[0] - p[static_cast<size_t>(n - 1)];
        closing.NormalizeVec3();
        previousPerp = GroundPerpendicular(closing);
    }
    Vec3List first;
    Vec3List second;
    first.Resize(n);
    second.Resize(n);
    for (int i = 0; i < n; ++i) {
        // The last point of an open line is its own successor, so its direction is zero and the
        // incoming perpendicular alone sets the offset.
        const int next = i + 1 < n ? i + 1 : (closed ? 0 : i);
        Vec3 d = p[static_cast<size_t>(next)] - p[static_cast<size_t>(i)];
        const float length = d.Length();
        if (length > kEpsilon)
            d /= length;
        const Vec3 perp = GroundPerpendicular(d);
        Vec3 bisector = previousPerp + perp;
        const float bisectorLength = bisector.Length();
        if (bisectorLength > kEpsilon)
            bisector /= bisectorLength;
        float cosHalf = bisector.Dot(previousPerp);
        if (cosHalf < kEpsilon)
            cosHalf = 1.0f;
        const float half = (static_cast<size_t>(i) < widths.size() ? widths[static_cast<size_t>(i)] : 0.0f) * 0.5f;
        // On level ground, a right-angled turn at width 2 has cosHalf 0.707 and offset 1.414. The
        // cap applies once cosHalf falls below 0.25.
        const float offset = std::min(half / cosHalf, 4.0f * half);
        const Vec3 v = bisector * offset;
        first[i] = p[static_cast<size_t>(i)] - v;
        second[i] = p[static_cast<size_t>(i)] + v;
        previousPerp = perp;
    }
    const float* bandTensions = tensions.size() >= static_cast<size_t>(n) ? tensions.data() : nullptr;
    // The transform is already in the centre points, so passing it again would apply it twice.
    SplinePolyline(first, bandTensions, outFirst, closed, nullptr, groundMode, steps);
    SplinePolyline(second, bandTensions, outSecond, closed, nullptr, groundMode, steps);
}
