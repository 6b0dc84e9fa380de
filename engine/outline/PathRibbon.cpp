/*
 * Turns a centre line into a closed band. Each path point gives two control points, one on either
 * side along the corner's mitre, and the spline builder smooths the loop they form. The long edges
 * are then cut out of its samples. The outline is cleared before the path is read, so the two must
 * be different lists.
 */
#include "engine/outline/PathRibbon.h"

#include <algorithm>

#include "core/geometry/SplineCurves.h"
#include "core/math/MathUtil.h"

namespace {

constexpr int kSamples = 32;
// The most points the band takes before its spans take fewer than kSamples (a path of more than 4,096 points).
constexpr int kPointBudget = 1 << 18;

float ValueAt(const std::vector<float>& values, int i)
{
    return static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : 0.0f;
}

} // namespace

void BuildPathRibbon(Vec3List& outline, const Vec3List& path, const std::vector<float>& sharpness,
                     const std::vector<float>& widths, const Matrix* m, Vec3List* left, Vec3List* right, int groundMode,
                     const std::vector<float>* heights)
{
    outline.Clear();
    const int n = path.Size();
    if (n < 2)
        return;
    Vec3List points = path;
    if (m)
        m->TransformPoints(points.Data(), n);

    Vec3List control;
    control.Resize(2 * n);
    std::vector<float> controlSharpness(static_cast<size_t>(2 * n));
    Vec3 previous;
    for (int i = 0; i < n; ++i) {
        // The last point has no segment after it and keeps the side of the one before.
        Vec3 side = previous;
        if (i < n - 1) {
            Vec3 d = points[i + 1] - points[i];
            d.y = 0.0f;
            d.NormalizeVec3();
            side = Vec3(d.z, 0.0f, -d.x);
        }
        if (i == 0)
            previous = side;
        Vec3 mitre = previous + side;
        mitre.NormalizeVec3();
        // Cosine of half the turn: a right-angle corner gives 0.707, so a width of 2 is offset by
        // 1.414. Below 0.25 the cap of four half-widths takes over.
        float c = previous.Dot(mitre);
        if (c < kEpsilon)
            c = 1.0f;
        const float half = ValueAt(widths, i) * 0.5f;
        const float offset = std::min(half / c, 4.0f * half);
        Vec3 base = points[i];
        if (heights)
            base.y = ValueAt(*heights, i);
        control[i] = base + mitre * offset;
        // Stored from the far end backwards, so that the control points run round the band without
        // crossing it.
        control[2 * n - 1 - i] = base - mitre * offset;
        controlSharpness[static_cast<size_t>(i)] = ValueAt(sharpness, i);
        controlSharpness[static_cast<size_t>(2 * n - 1 - i)] = ValueAt(sharpness, i);
        previous = side;
    }
    const int steps = StepsWithinBudget(2 * n, kSamples, kPointBudget);
    SplinePolyline(control, controlSharpness.data(), outline, true, nullptr, groundMode, steps);

    if (left && right) {
        const int edge = (n - 1) * steps;
        const int count = outline.Size();
        left->Resize(0);
        right->Resize(0);
        // Keeps the lowest index read for the right edge, count - steps - edge, from going below
        // 0.
        if (count < edge + steps)
            return; // a broken outline gave no samples
        left->Resize(edge);
        right->Resize(edge);
        // With 3 points, 32 steps and 192 samples, left takes 0 to 63 and right takes 159 down to
        // 96; the end caps are left out.
        for (int j = 0; j < edge; ++j) {
            (*left)[j] = outline[j];
            (*right)[j] = outline[count - steps - 1 - j];
        }
    }
}
