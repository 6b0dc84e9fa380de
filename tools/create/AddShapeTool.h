#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "tools/create/CreateTool.h"
#include "tools/create/PointListInput.h"

class Object;

// Draws an outline point by point on the ground: a left click adds the point under the cursor, a right click adds
// it and finishes, a click (left or right) within 8 pixels of the first point with three or more points closes the
// outline on it, a click within 8 pixels of the last point adds nothing; BACKSPACE takes the last point off and
// ENTER finishes without adding one. Each point stands 0.1 above the ground it was picked on, and an outline stops
// taking points at the most an outline holds. From the first point on, a rubber line runs to the ground under the
// cursor. Too few points leave the drawing open.
//
// Every outline tool is one row of a table (OutlineRow: its fewest points, the pick of its points, how its rubber
// line is sharpened and laid, and what closing the outline on its first point does) and its own CreateObject, which
// makes the object of the points.
//
// AddShapeTool is abstract: its row in the class table creates nothing.
class AddShapeTool : public CreateTool, protected PointListInput::Owner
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
    // The picks of the points: the terrain only, or the terrain, patios and patio stairs.
    static constexpr uint32_t kPickTerrain = 0x10000;
    static constexpr uint32_t kPickWalkable = 0x20000;
    // The last point equals the first within this on every axis: the outline already returns to its start.
    static constexpr float kSamePoint = 0.000001f;

    // The corner sharpness of the rubber line.
    enum class LineSharpness
    {
        // 1 at every point.
        One,
        // The class's corner sharpness (a percentage) at every point.
        Share,
        // The same, but only when it is above 0 (else no list: every corner 0).
        ShareAboveZero,
        // No list: every corner 0.
        None,
    };
    // What closing the outline on its first point does.
    enum class Closing
    {
        // The object's initialiser takes the closed flag.
        Passed,
        // A copy of the first point ends the outline, unless its last point equals the first already.
        FirstPointAppended,
        // The same object either way.
        Ignored,
    };
    // One row of the outline tools' table.
    struct OutlineRow
    {
        int minPoints;
        uint32_t pickMode;
        LineSharpness sharpness;
        // The class's corner sharpness property (Share, ShareAboveZero).
        int sharpnessId;
        // The ground mode of the rubber line: 1 the terrain, 2 the terrain and the objects the walkable pick takes.
        int groundMode;
        Closing closing;
    };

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

    // The tool's row of the table.
    virtual const OutlineRow& GetOutlineRow() const = 0;
    // With enough points, closes the outline as the row says, makes the object and hands it over; too few points
    // leave the drawing as it is. closed: the outline was closed on its first point.
    virtual void FinishShape(bool closed);
    // The line the object will follow through the points: the curve with the row's sharpness on its ground.
    virtual void BuildPreviewLine(const Vec3List& points, Vec3List& out);
    // The pick of the outline's points: the row's.
    virtual uint32_t GetPickMode() const;
    // The object of the points (closed: as the row passes it); null when none can be made.
    virtual Object* CreateObject(bool closed) = 0;

    // Adds the point under the last cursor point (finish: then finishes) as the rules above say.
    void AddPoint(bool finish);
    // Takes the last point off; nothing without points.
    void RemoveLastPoint() override;
    // The rubber line of the points and the cursor: what Draw draws.
    void BuildRubberLine(Vec3List& out);

    const Vec3List& GetPoints() const { return points; }
    const Vec3& GetCursorPoint() const { return input.GetRubber(); }

protected:
    // Whether two world points lie closer than 8 pixels on the screen; false when either does not project.
    static bool SamePlaceOnScreen(const Vec3& a, const Vec3& b);
    // ENTER.
    void FinishPoints() override { FinishShape(false); }
    // The class's corner sharpness as a share, one value a point.
    std::vector<float> SharpnessList(int id);
    // The class's number, one value a point.
    std::vector<float> PointList(int id);

    Vec3List points;
    // The keys, and the rubber end (the ground under the cursor).
    PointListInput input{*this};
};
