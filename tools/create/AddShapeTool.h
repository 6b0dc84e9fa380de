#pragma once

#include <cstdint>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "tools/create/CreateTool.h"

// Draws an outline point by point on the ground: a left click adds the point under the cursor, a right click adds
// it and finishes, a click (left or right) within 8 pixels of the first point with three or more points closes the
// outline on it, a click within 8 pixels of the last point adds nothing; BACKSPACE takes the last point off and
// ENTER finishes without adding one. Each point stands 0.1 above the ground it was picked on. From the first point
// on, a rubber line runs to the ground under the cursor. The subclasses turn the points into their object; too few
// points leave the drawing open.
//
// AddShapeTool is abstract: its row in the class table creates nothing.
class AddShapeTool : public CreateTool
{
public:
    // Closer than this on the screen (squared pixels) is the same place: 8 pixels.
    static constexpr int kSamePlaceSquared = 64;
    // The points stand this far above the ground.
    static constexpr float kLift = 0.1f;
    // The rubber line's colour and sprites.
    static constexpr uint32_t kLineColor = 0xFFFFFFFFu;
    static constexpr float kSpriteHalfSize = 4.0f;
    // Samples of the rubber line per segment between two points.
    static constexpr int kSamplesPerSegment = 32;

    explicit AddShapeTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddShapeTool, CreateTool);

    // ---- Control ----

    // The rubber line through the points and the cursor, the points as sprites (the first one marked) and, with
    // automatic dimensions on, the length of each segment.
    void Draw(DrawContext& context) override;
    bool OnLButtonDown(const ScreenPoint& point) override;
    // A right click (or, where the right button cannot orbit, any right release) adds the point and finishes; the
    // end of an orbit drag adds nothing.
    bool OnRButtonUp(const ScreenPoint& point) override;
    // The rubber end follows the ground under the cursor once a first point is set.
    bool OnMouseMove(const ScreenPoint& point) override;
    // BACKSPACE, ENTER and ESC.
    bool OnKeyDown(int virtualKey) override;

    // ---- AddShapeTool ----

    // Builds the object from the points when there are enough of them (closed: the outline was closed on its first
    // point) and hands it over; too few points leave the drawing as it is.
    virtual void FinishShape(bool closed) = 0;
    // The line the object will follow through the points.
    virtual void BuildPreviewLine(const Vec3List& points, Vec3List& out) = 0;
    // The pick of the outline's points.
    virtual uint32_t GetPickMode() const = 0;

    // Adds the point under the last cursor point (finish: then finishes) as the rules above say.
    void AddPoint(bool finish);
    // Takes the last point off; nothing without points.
    void RemoveLastPoint();
    // The rubber line of the points and the cursor: what Draw draws.
    void BuildRubberLine(Vec3List& out);

    const Vec3List& GetPoints() const { return points; }
    const Vec3& GetCursorPoint() const { return cursorPoint; }

protected:
    // Whether two world points lie closer than 8 pixels on the screen; false when either does not project.
    static bool SamePlaceOnScreen(const Vec3& a, const Vec3& b);

    Vec3List points;
    Vec3 cursorPoint;
};
