#pragma once

#include <cstdint>

#include "core/math/Vec3List.h"
#include "tools/create/CreateTool.h"
#include "tools/create/PointListInput.h"

class Object;

// Sets a rectangle or a direction on the terrain with two clicks: the first click sets the first point and a rubber
// point that follows the cursor (the subclass's size rule holds it after every move), the second click (or a right
// click, or ENTER) at least 16 pixels from the first makes the object; closer, nothing happens and the drawing
// stays. BACKSPACE starts again, ESC ends the tool.
//
// The height grid, height map and slope tools derive from it. It has no row of its own: each of them is a creation
// tool of its own in the class table.
class TwoPointTool : public CreateTool, protected PointListInput::Owner
{
public:
    // The terrain only.
    static constexpr uint32_t kPickMode = 0x10000;
    // A rubber point closer than this to the first point on the screen (squared pixels, within 8) is not added.
    static constexpr int kSameCornerSquared = 65;
    // The two points must lie at least this far apart on the screen (squared pixels, 16) to make the object.
    static constexpr int kFinishSquared = 256;
    static constexpr uint32_t kLineColor = 0xFFFFFFFFu;
    static constexpr float kSpriteHalfSize = 4.0f;
    static constexpr int kSamplesPerSide = 32;

    explicit TwoPointTool(const ObjectHandle& handle);

    // ---- Control ----

    bool OnLButtonDown(const ScreenPoint& point) override;
    // A right click that is no orbit finishes.
    bool OnRButtonUp(const ScreenPoint& point) override;
    // The rubber point follows the ground under the cursor, held by the size rule.
    bool OnMouseMove(const ScreenPoint& point) override;
    // BACKSPACE, ENTER and ESC.
    bool OnKeyDown(int virtualKey) override;

    // ---- TwoPointTool ----

    // The object of the two points; null when none can be made.
    virtual Object* CreateObject() = 0;
    // Holds the rubber point to the tool's rule after every move. Base: nothing.
    virtual void ApplySizeRule();

    // Appends the point, unless the last two points already lie within 8 pixels of each other on the screen.
    void AddCornerPoint(const Vec3& at);
    // With two points at least 16 pixels apart: makes the object, hands it over and starts again.
    void FinishTwoPoints();

    const Vec3List& GetPoints() const { return points; }

protected:
    // The squared screen distance of two world points; -1 when either does not project.
    static int64_t ScreenDistanceSquared(const Vec3& a, const Vec3& b);
    // +1 above 0.000001, -1 below -0.000001, 0 between.
    static float SignOf(float value);
    // BACKSPACE: every point goes.
    void RemoveLastPoint() override;
    // ENTER.
    void FinishPoints() override { FinishTwoPoints(); }
    // The rubber point moves to the ground point.
    void MoveRubber(const Vec3& at);
    // The rectangle the two points span on the ground plan: its centre (at height 0) and its sides.
    void GetRectangle(Vec3& centre, float& width, float& length) const;
    // The rectangle as a closed white line on the terrain and, with automatic dimensions on, its sides' lengths.
    void DrawRectangle(DrawContext& context);

    Vec3List points;
    PointListInput input{*this};
};
