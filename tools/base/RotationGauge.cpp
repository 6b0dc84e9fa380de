/*
 * Turns two screen points of a drag into an angle about a vertical axis and draws that angle in
 * the view. Compute casts both points onto the horizontal plane through the pivot, measures and
 * snaps the turn, and keeps the pivot, ground points and angle. Draw works from these kept values
 * alone, so it shows the last Compute and draws nothing until there has been one.
 */
#include "tools/base/RotationGauge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where the pick ray of the client point meets the plane; false when it misses or there is no ray.
bool GroundPointOf(const ScreenPoint& at, const Plane& plane, Vec3& out)
{
    // The out point may already be written when the result is false, so callers must not use it
    // then.
    Vec3 nearPoint, farPoint;
    if (!ToolHost::Get().ScreenToRay(at, nearPoint, farPoint))
        return false;
    return IntersectLinePlane(nearPoint, farPoint, plane, out) && Finite(out);
}

// The steps of the sector's rim: one every 5 degrees at most.
constexpr float kSectorStep = 0.08726646f;
constexpr float kDegreesPerRadian = 57.295776f;

} // namespace

float RotationGauge::Compute(const ScreenPoint& start, const ScreenPoint& current, const Vec3& centre)
{
    pivot = centre;
    // Set even when a ray misses below: the gauge is still drawn, with no turn.
    computed = true;
    const Plane plane = Plane::FromPointNormal(pivot, Vec3(0.0f, 1.0f, 0.0f));
    if (!GroundPointOf(start, plane, startGroundPoint) || !GroundPointOf(current, plane, currentGroundPoint)) {
        // One point may have been found before the other failed. Both are put on the pivot so that
        // no half-updated pair is left for Draw.
        startGroundPoint = currentGroundPoint = pivot;
        angle = 0.0f;
        return angle;
    }
    angle = AngleDifference(CameraYawOfDirection(startGroundPoint - pivot),
                            CameraYawOfDirection(currentGroundPoint - pivot));
    if (!std::isfinite(angle))
        angle = 0.0f;
    const Settings* settings = Settings::Get();
    if (settings && settings->angleSnap && settings->angleSnapSize > 0.0f) {
        // A step of zero or less is skipped above. With steps of 0.2618 (15 degrees) and a
        // tolerance of 0.05, an angle of 0.25 is 0.0118 away and snaps, while 0.20 is 0.0618 away
        // and stays free.
        const float snapped = SnapToStep(angle, settings->angleSnapSize);
        if (std::fabs(snapped - angle) < settings->angleSnapTolerance)
            angle = snapped;
    }
    return angle;
}

void RotationGauge::Draw(DrawContext& context) const
{
    if (!computed || !CurrentDevice)
        return;
    // The points below are world positions, so the world matrix must be the identity.
    context.ApplyWorld(Matrix());
    Vec3 towardStart = startGroundPoint - pivot;
    towardStart.y = 0.0f;
    const float startLength = towardStart.Length();
    // A start point on the pivot has no heading; +Z is used instead of dividing by zero.
    const Vec3 startDirection = startLength > 0.0f ? towardStart * (1.0f / startLength) : Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 startLine[2] = {pivot, pivot + startDirection * kRadius};
    DrawLineStrip3D(startLine, 2, kStartColor, RenderModeLine2D);
    const Vec3 currentLine[2] = {pivot, currentGroundPoint};
    DrawLineStrip3D(currentLine, 2, kCurrentColor, RenderModeLine2D);

    // The sector from the start heading through the angle, as a fan about the pivot.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / kSectorStep)));
    std::vector<MeshVertex> fan;
    fan.reserve(static_cast<size_t>(steps) + 2);
    // The picture is a disc: the centre in the middle, each rim point where its heading points.
    fan.emplace_back(pivot, Vec3(0.0f, 1.0f, 0.0f), 0.5f, 0.5f);
    for (int i = 0; i <= steps; ++i) {
        Matrix turn;
        turn.RotateY(angle * static_cast<float>(i) / static_cast<float>(steps));
        const Vec3 direction = startDirection.TransformNormal(turn);
        // Maps direction components from -1..1 to 0..1: a heading along +X reads the picture at
        // (1, 0.5), one along -Z at (0.5, 0).
        fan.emplace_back(pivot + direction * kRadius, Vec3(0.0f, 1.0f, 0.0f), 0.5f + 0.5f * direction.x,
                         0.5f + 0.5f * direction.z);
    }
    // A fan that faces down is turned over.
    if (fan.size() >= 3) {
        // The sign of the angle decides which way the rim runs, and so which way the fan faces.
        // Reversing starts after the first vertex, because the centre must stay the hub of the
        // fan.
        const Vec3 normal = (fan[1].position - fan[0].position).Cross(fan[2].position - fan[0].position);
        if (normal.y < 0.0f)
            std::reverse(fan.begin() + 1, fan.end());
    }
    DrawTexturedFan(fan.data(), static_cast<int>(fan.size()), Resources::GetTexture(kTextureName),
                    RenderModeModelAlpha);

    ScreenPoint label;
    if (ToolHost::Get().ProjectToScreen(pivot, label))
        DrawScreenLabel(label, FormatValue(UnitKind::Angle, angle * kDegreesPerRadian, 0), kLabelColor, 0);
}
