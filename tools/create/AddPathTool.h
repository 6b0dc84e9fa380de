#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3List.h"
#include "tools/create/CreateTool.h"
#include "tools/create/PointListInput.h"

class Object;

// Draws a path's centre line on the terrain: the first click sets a point and a rubber point that follows the
// cursor, each further click fixes the rubber point (a click within 8 pixels of the last fixed point is ignored),
// and a right click or ENTER finishes (a rubber point within 16 pixels of the last click is dropped first when more
// than two points exist). BACKSPACE takes one fixed point off (with one click it clears the path). A live preview
// shows both edges of the band and its smoothed centre line, with the class's default width at every point and its
// default corner sharpness (the ends always sharp). Also the base of the stream and the path grader tools, which
// read their own classes' width and sharpness and make their own objects.
class AddPathTool : public CreateTool, protected PointListInput::Owner
{
public:
    // The terrain only.
    static constexpr uint32_t kPickMode = 0x10000;
    // A click closer than this to the last fixed point (squared pixels, within 8) adds nothing; a rubber point
    // closer than the second (within 16) is dropped when finishing.
    static constexpr int kSameClickSquared = 65;
    static constexpr int kDropRubberSquared = 256;
    static constexpr uint32_t kLineColor = 0xFFFFFFFFu;
    static constexpr float kSpriteHalfSize = 4.0f;
    static constexpr int kSamplesPerSegment = 32;

    explicit AddPathTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPathTool, CreateTool);

    // ---- Control ----

    void Draw(DrawContext& context) override;
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnRButtonUp(const ScreenPoint& point) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    // BACKSPACE, ENTER and ESC.
    bool OnKeyDown(int virtualKey) override;

    // ---- AddPathTool ----

    // The path of the points, sharpness and widths, and the class's material size; null when none can be made.
    virtual Object* CreateObject();
    // Sharpness and widths from the defaults (the ends sharp), and the preview's edges and centre line.
    virtual void UpdatePreview();
    // The class's default width.
    virtual float GetDefaultWidth();
    // The class's default corner sharpness as a share (0 to 1).
    virtual float GetDefaultSharpness();

    // Appends the point unless it lies within 8 pixels of the last fixed point.
    void AddPathPoint(const Vec3& at);
    // Takes one fixed point off (see above).
    void RemoveLastPathPoint();
    // Needs two points: drops a rubber point close to the last click, and hands the path over.
    void FinishPath();

    const Vec3List& GetPoints() const { return points; }
    const std::vector<float>& GetWidths() const { return widths; }
    const std::vector<float>& GetSharpness() const { return sharpness; }
    const Vec3List& GetEdgeLines() const { return edgeLines; }
    const Vec3List& GetCentreLine() const { return centreLine; }

protected:
    // The squared screen distance of two world points; -1 when either does not project.
    static int64_t ScreenDistanceSquared(const Vec3& a, const Vec3& b);
    // Everything drawn is forgotten.
    void ClearPath();
    // BACKSPACE and ENTER.
    void RemoveLastPoint() override { RemoveLastPathPoint(); }
    void FinishPoints() override { FinishPath(); }

    // The centre line's points; the last one is the rubber point.
    Vec3List points;
    std::vector<float> widths;
    std::vector<float> sharpness;
    Vec3List edgeLines;
    Vec3List centreLine;
    // The keys, and the rubber point's pick.
    PointListInput input{*this};
};
