#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/objects/ShapePoint.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "engine/outline/Polyline.h"

class Control;
class DrawContext;
class PropBlob;
class PropertyStream;
struct RayQuery;

// One data channel of an outline: a value per point (a height offset, a width, a depth...), the range the panel
// allows, and whether a value belongs to the segment that starts at its point rather than to the point.
struct ShapeChannel
{
    std::vector<float> values;
    float min = 0.0f;
    float max = 0.0f;
    bool perSegment = false;
};

// The editable outline that every outline-drawn object embeds: an ordered list of control points, open or
// closed, each with a stable id, a corner sharpness (0 smooth to 1 a sharp corner) and a value in each data
// channel, and a selection byte for editing points one by one. From the points it builds the smooth curve
// (32 curve points per span) that the object draws and builds its geometry along.
//
// Points are kept in local coordinates under the transform; the operations that take or give world points
// convert. Every per-point list has the same length; an index that names no point is refused (false, -1, the
// zero vector or null) and changes nothing. The "edited points" of the sharpness and channel values are all the
// points, or, while the scene edits control points, only the selected ones.
class Shape
{
public:
    // The id of the first point of a new outline.
    static constexpr int32_t kFirstPointId = 1000;
    // Bounds of what a file may ask for, checked before anything is allocated.
    static constexpr int32_t kMaxPoints = 65536;
    static constexpr int32_t kMaxChannels = 16;
    // The program's "no value": the edited points differ, and its negative: there is no edited point.
    static constexpr float kMixedValue = 9999999.0f;
    static constexpr float kNoEditedPoint = -9999999.0f;
    // Curve points per span, and the most points a curve takes before its spans take fewer (an outline of more than
    // 4,096 points: its spans are short).
    static constexpr int kSamplesPerSpan = Polyline::kSamplesPerSegment;
    static constexpr int kCurvePointBudget = 1 << 17;
    // Ground heights that the outline takes are limited to this range.
    static constexpr float kGroundLimit = 1080.0f;
    // Handles are 8 x 8 pixels.
    static constexpr float kHandleHalfSize = 4.0f;

    // Identity transform, no points, open, next id 1000, no dimension labels.
    Shape();

    // ---- Bulk setting ----

    // Copies the points (local under transform) and their sharpness (a missing value reads 0), sets the closed
    // flag and stores the transform. Without ids every point gets the next id in turn; with ids (one per point)
    // they are copied and the next id becomes the largest + 1. Nothing is selected afterwards. The curve is not
    // rebuilt here. More than kMaxPoints points are cut to kMaxPoints.
    void SetPoints(const Matrix& transform, const Vec3List& points, const std::vector<float>& sharpness, bool closed,
                   const std::vector<int32_t>* ids);
    // Replaces all channels by count channels of pointCount zero values (the current number of points for -1),
    // range 0 .. 0. Negative counts read 0; counts are limited to kMaxChannels and kMaxPoints.
    void SetChannelCount(int count, int pointCount = -1);
    // Range and per-segment flag of the channel, and its values when given (one per point; missing ones keep
    // theirs). False for a channel that does not exist.
    bool SetChannelInfo(int channel, float min, float max, const std::vector<float>* values, bool perSegment);
    // The channel record; an empty one for a channel that does not exist.
    const ShapeChannel& GetChannel(int channel) const;
    int GetChannelCount() const { return static_cast<int>(channels.size()); }

    // ---- Points ----

    int GetNumPoints() const { return static_cast<int>(points.Size()); }
    bool IsClosed() const { return closed; }
    void SetClosed(bool value) { closed = value; }
    // 3 for a closed outline, 2 for an open one.
    int GetMinPoints() const { return closed ? 3 : 2; }
    const Matrix& GetTransform() const { return transform; }
    // The local points keep their coordinates; the world points follow the new transform.
    void SetTransform(const Matrix& value) { transform = value; }
    // The world position of the point.
    Vec3 GetPoint(int index) const;
    // The local position of the point.
    Vec3 GetLocalPoint(int index) const;
    // Stores the world position as a local one; true when a local coordinate changed by 1e-6 or more.
    bool SetPoint(int index, const Vec3& world);
    float GetPointSharpness(int index) const;
    void SetPointSharpness(int index, float value);
    int32_t GetPointId(int index) const;
    // The index of the point with the id, or -1.
    int FindPointId(int32_t id) const;
    int32_t GetNextPointId() const { return nextPointId; }

    // ---- Selection ----

    bool IsPointSelected(int index) const;
    void SetPointSelected(int index, bool select);
    // Clears every selection byte and answers the number of points.
    int ClearPointSelection();
    int CountSelectedPoints() const;
    // Segments (i, i + 1), the closing one only when closed, whose both ends are selected.
    int CountSelectedSegments() const;

    // ---- Insertion and deletion ----

    // False for an index that names no point and when the outline is at its minimum (3 closed, 2 open).
    bool DeletePoint(int index);
    // Inserts the record (position, id, sharpness, channel values) at index (limited to 0 .. n), selected. The
    // next id is not changed: the record is a copy of a point this outline had. Nothing past kMaxPoints.
    void InsertPoint(int index, const ShapePoint& point);
    // A full record of the point; null for an index that names no point.
    std::unique_ptr<ShapePoint> CopyPoint(int index) const;
    // Inserts a selected point where the pick ray meets the curve (within 8 pixels on screen) and answers its
    // index; -1 on a miss. Channel values are interpolated between the neighbours, the sharpness is the
    // smaller of theirs and the id the next one.
    int InsertPointAt(const RayQuery& query);

    // ---- Values of the edited points ----

    // The common sharpness of the edited corners as a percentage (the ends of an open outline, which its curve
    // keeps sharp, count only without an edited corner); kMixedValue when they differ, kNoEditedPoint without edited
    // points.
    float GetSharpness() const;
    // Refuses values outside 0 .. 100; sets percent / 100 on every edited point whose value differs by 1e-6 or
    // more; true when any changed.
    bool SetSharpness(float percent);
    // "%f" of GetSharpness; for mixed values an empty text and every point's stored sharpness in the blob.
    void GetSharpnessText(std::string& text, PropBlob* blob) const;
    // Without a blob SetSharpness of the text; with one its floats are copied over the stored values.
    bool SetSharpnessText(const std::string& text, const PropBlob* blob);
    // The same for a channel, without the factor 100; the channel's range limits the value. For a per-segment
    // channel while points are edited one by one, the edited entries are the selected segments.
    float GetChannelValue(int channel) const;
    bool SetChannelValue(int channel, float value);
    void GetChannelText(int channel, std::string& text, PropBlob* blob) const;
    bool SetChannelText(int channel, const std::string& text, const PropBlob* blob);

    // ---- Geometry ----

    // Rebuilds the curve: the world points at height (ground mode 0) or at the ground under each (limited to
    // -1080 .. 1080), the channel's values added when channel is not -1, 32 curve points per span laid on the
    // ground in that mode; then the local points take their new heights.
    void Rebuild(int groundMode, float height, int channel);
    const Polyline& GetCurve() const { return curve; }
    Polyline& GetCurve() { return curve; }
    // The curve's rectangle in the current view; false when the curve is empty or off screen.
    bool GetScreenRect(ScreenRect& rect) const;
    // The screen rectangle of the point (rect may be null); false when it is not on screen.
    bool GetPointScreenRect(int index, ScreenRect* rect) const;
    // The hit tests record their hit in the query with the owner: the control point nearest the ray within 16
    // pixels (part = its index), the curve within 8 pixels (part 0), and the curve's segment as both of its
    // control points (the end point winning).
    void HitTestPoints(RayQuery& query, Control* owner) const;
    void HitTestCurve(RayQuery& query, Control* owner) const;
    void HitTestSegments(RayQuery& query, Control* owner) const;

    // ---- Drawing ----

    // The curve in the colour, the point handles when asked, and the segment lengths when asked and the
    // program shows dimensions (for outlines that always show them, or while points are edited). Drawn at once
    // while the render list is drawn, else queued as a render item.
    void Draw(DrawContext& context, bool drawHandles, bool showDimensions, uint32_t color);
    // Every control point as an 8 x 8 sprite, the selected points with the selected texture; nothing while the
    // walkthrough runs or the device draws into a picture.
    void DrawPointHandles(DrawContext& context);
    bool GetDimensionLabels() const { return dimensionLabels; }
    void SetDimensionLabels(bool on) { dimensionLabels = on; }

    // ---- File keys ----

    // "Closed", "NumData", "NumPoints", "P%d" per point (world x, y, z, sharpness, id) each followed by its
    // "D%d,%d" channel values, then "DataInfo%d" per channel. With relative, positions are written relative to
    // the centre of the curve's box.
    void Save(PropertyStream& stream, bool relative) const;
    // Reads the same keys (missing ones take their defaults, numbers that are not finite read 0; negative counts
    // read 0, counts are limited to kMaxPoints and kMaxChannels). The points are the "P%d" keys the record lists
    // (read as "BP%d" too), in their order, up to "NumPoints": a point key that is not there makes no point, so that
    // a count never invents points. The positions become world positions under the identity, nothing selected. With
    // relative and a curve, the centre of the current curve's box is added. The owner rebuilds the curve.
    void Load(PropertyStream& stream, bool relative);

private:
    // The point is edited by the value operations.
    bool IsEdited(int index) const;
    // The entry of a channel is edited (per-segment channels look at the segment).
    bool IsChannelEntryEdited(const ShapeChannel& channel, int index) const;
    bool ValidIndex(int index) const { return index >= 0 && index < GetNumPoints(); }
    // Takes the next id and moves the counter on (never past the largest id).
    int32_t TakeNextId();

    Matrix transform;
    Polyline curve;
    Vec3List points;
    std::vector<int32_t> pointIds;
    std::vector<float> sharpness;
    std::vector<ShapeChannel> channels;
    std::vector<uint8_t> selection;
    bool closed = false;
    int32_t nextPointId = kFirstPointId;
    bool dimensionLabels = false;
};
