#pragma once

#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"

class DrawContext;

// The turn of a rotation drag about a vertical axis, and the gauge that shows it: the rays of the press point and of
// the cursor meet the horizontal plane through the pivot, and the angle is the turn from the first heading about the
// pivot to the second, snapped to the "AngleSnapSize" steps when "AngleSnap" is on and the snapped angle lies within
// the tolerance. A ray that misses the plane gives no turn. Shared by the object and the control-point rotations.
class RotationGauge
{
public:
    // The radius of the gauge's sector and the length of its start line.
    static constexpr float kRadius = 120.0f;
    static constexpr uint32_t kStartColor = 0xFFFFFF00u;
    static constexpr uint32_t kCurrentColor = 0xFFFFFFFFu;
    static constexpr uint32_t kLabelColor = 0xFFFFFFFFu;
    // The sector's picture.
    static constexpr const char* kTextureName = "data\\ui\\rotate_tool.tga";

    // The angle (radians) of the drag from start to current about the pivot; also kept with its ground points.
    float Compute(const ScreenPoint& start, const ScreenPoint& current, const Vec3& pivot);
    // Forgets the angle (a new drag).
    void Reset() { computed = false; }

    // Draws the gauge at the pivot: a yellow line from the pivot 120 units towards the start's ground point, a white
    // one to the cursor's, the flat sector between the two headings under the gauge's picture, and the angle in
    // degrees as a white label over the pivot. Nothing before an angle was computed.
    void Draw(DrawContext& context) const;

    bool IsComputed() const { return computed; }
    float GetAngle() const { return angle; }
    const Vec3& GetStartGroundPoint() const { return startGroundPoint; }
    const Vec3& GetCurrentGroundPoint() const { return currentGroundPoint; }

private:
    Vec3 pivot;
    Vec3 startGroundPoint;
    Vec3 currentGroundPoint;
    float angle = 0.0f;
    bool computed = false;
};
