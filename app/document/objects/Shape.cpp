/*
 * Keeps an editable outline as parallel arrays, one entry per point, of local positions,
 * sharpness, ids, selection flags and channel values, plus a world-space curve sampled from them.
 * Setting, inserting, deleting and loading change the arrays alone. Rebuild then works out the
 * heights and samples the curve, so it has to run before curve picking, the outline's screen
 * rectangle, drawing or a relative save can reflect an edit. Sharpness and channel edits reach the
 * whole outline, or just the selected points in sub-object mode. Drawing is queued first and done
 * when the render list is flushed. Save writes world positions as text keys, which Load bounds and
 * cleans before handing them to SetPoints.
 */
#include "app/document/objects/Shape.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropBlob.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/PointPick.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/DataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"

namespace {

// A value counts as changed when it moves by this much or more.
constexpr float kChangeTolerance = 1e-6f;
// The segment hit test records a hit only this close to the ray.
constexpr float kSegmentPickDistance = 64.0f;

// The sub-object mode of the scene: only the selected points are edited.
bool EditingPointsOneByOne()
{
    return SceneHost::Get().IsSubObjectMode();
}

// A number read from a file that is not finite (a damaged or hand-made file) reads 0: such a point would leave the
// outline without a curve and could not be written back as it was read.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// A count read from a file: negative reads 0, and no more than the bound.
int LimitCount(int32_t count, int32_t bound)
{
    // std::clamp needs a bound that is not below 0. With a bound of 8, a count of -5 gives 0 and
    // 20 gives 8.
    return static_cast<int>(std::clamp(count, 0, bound));
}

// Appends "%.6f" of the value ("C" rules).
void AppendFixed(std::string& out, float value)
{
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that is 47 characters, so the conversion cannot run out of room.
    char text[64];
    char* end = std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, 6).ptr;
    out.append(text, static_cast<size_t>(end - text));
}

// The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the end
// pointer gives the length.
void AppendInt(std::string& out, int32_t value)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof(text), value).ptr;
    out.append(text, static_cast<size_t>(end - text));
}

// The text after the count-th comma, or null when the text has fewer commas.
const char* AfterComma(const char* text, int count)
{
    // With "1,2,3" and a count of 2 the loop stops at "3". A missing comma makes text null, which
    // ends the loop before strchr could be given it.
    for (int i = 0; i < count && text; ++i) {
        text = std::strchr(text, ',');
        if (text)
            ++text;
    }
    return text;
}

// "%f,%f,...,%d": floatCount floats, then an integer after the next comma. Fields that are missing keep their
// values; the integer is read only when every float was.
void ScanFloatsThenInt(const char* text, float* floats, int floatCount, int32_t& integer)
{
    if (PropertyStream::ScanFloats(text, floats, floatCount) < floatCount)
        return;
    // The float scan reports a count and no position, so the integer is found by commas: in
    // "10,0,5,0.5,7" with four floats, the text after the fourth comma is "7".
    const char* rest = AfterComma(text, floatCount);
    if (rest)
        integer = PropertyStream::ParseInt(rest);
}

// The next line when it is the key of a listed point ("P%d", or "BP%d" as some writers of outlines named it) of an
// index from index up to below end: its value goes to text and its index to index. Otherwise the stream stays where
// it was. Indices skipped are points the record does not list: none is made for them.
bool NextPointKey(PropertyStream& stream, int32_t& index, int32_t end, char* text, size_t size)
{
    DataStream* data = stream.GetStream();
    // Remembered so that a line which is not a point key can be handed back. Load needs this to
    // read the keys that follow the last point.
    const uint32_t start = stream.Tell();
    char line[PropertyStream::kLineSize];
    if (!data || data->ReadLine(line, sizeof(line)) == 0) {
        stream.Seek(start);
        return false;
    }
    const char* at = line[0] == 'B' ? line + 1 : line;
    // Stays -1 when the line has no point key, which is below any index Load passes, so the range
    // test below turns such a line away too.
    int64_t found = -1;
    if (at[0] == 'P' && at[1] >= '0' && at[1] <= '9') {
        found = 0;
        // Stops as soon as the number reaches end, so a long row of digits cannot overflow. With
        // end 100, "P1234=" stops at 123 and is refused by the range test.
        for (++at; *at >= '0' && *at <= '9' && found < end; ++at)
            found = found * 10 + (*at - '0');
    }
    if (found < index || found >= end || *at != '=') {
        stream.Seek(start);
        return false;
    }
    ++at;
    size_t length = std::strlen(at);
    // A CR LF line end read from a binary stream keeps its carriage return.
    if (length > 0 && at[length - 1] == '\r')
        --length;
    // Leaves room for the terminator; a longer value is cut to the buffer.
    length = std::min(length, size - 1);
    std::memcpy(text, at, length);
    text[length] = '\0';
    // The caller gets the index found, not the one it asked for: asked from 1 with "P3=..." next,
    // it becomes 3, and the caller goes on from 4.
    index = static_cast<int32_t>(found);
    return true;
}

// Draws a shape while the render list is drawn, after the objects.
class ShapeRenderItem : public RenderItem
{
public:
    ShapeRenderItem(Shape& owner, bool handles, uint32_t lineColor, bool dimensions)
        : shape(owner), drawHandles(handles), color(lineColor), showDimensions(dimensions)
    {
    }
    void Draw(DrawContext& context) override { shape.Draw(context, drawHandles, showDimensions, color); }

private:
    // A reference, not a copy: the shape must outlive the queued item, and it is drawn as it
    // stands when the list is flushed.
    Shape& shape;
    bool drawHandles;
    uint32_t color;
    bool showDimensions;
};

} // namespace

Shape::Shape()
{
    curve.closed = false;
}

// ---- Bulk setting

void Shape::SetPoints(const Matrix& newTransform, const Vec3List& newPoints, const std::vector<float>& newSharpness,
                      bool isClosed, const std::vector<int32_t>* ids)
{
    // Points beyond kMaxPoints are dropped. The positions are local to newTransform. The curve is
    // left as it was until Rebuild.
    const int n = std::min(newPoints.Size(), kMaxPoints);
    transform = newTransform;
    closed = isClosed;
    points.Clear();
    points.Reserve(n);
    for (int i = 0; i < n; ++i)
        points.PushBack(newPoints[i]);
    // Sharpness missing from a shorter list reads 0, and surplus values are ignored, so the array
    // always matches the point count.
    sharpness.assign(static_cast<size_t>(n), 0.0f);
    std::copy_n(newSharpness.begin(), std::min<size_t>(newSharpness.size(), static_cast<size_t>(n)), sharpness.begin());
    pointIds.assign(static_cast<size_t>(n), 0);
    if (ids) {
        int64_t largest = std::numeric_limits<int64_t>::min();
        for (int i = 0; i < n && static_cast<size_t>(i) < ids->size(); ++i) {
            // The ids are kept as given, duplicates included; FindPointId then returns the first
            // match. Points beyond the end of the id list keep id 0.
            pointIds[static_cast<size_t>(i)] = (*ids)[static_cast<size_t>(i)];
            largest = std::max<int64_t>(largest, pointIds[static_cast<size_t>(i)]);
        }
        // An id of the largest value leaves no id above it: the counter stays there rather than wrapping.
        if (n > 0)
            nextPointId = static_cast<int32_t>(std::min<int64_t>(largest + 1, std::numeric_limits<int32_t>::max()));
    } else {
        for (int i = 0; i < n; ++i)
            pointIds[static_cast<size_t>(i)] = TakeNextId();
    }
    // Every point starts out unselected. Channels keep the values they already hold for the first
    // n points, and gain zeros where they were shorter.
    selection.assign(static_cast<size_t>(n), 0);
    for (ShapeChannel& channel : channels)
        channel.values.resize(static_cast<size_t>(n), 0.0f);
}

// Hands out the counter's value and then steps it. At the largest int32 it stops stepping, so from
// there on the same id is returned each time.
int32_t Shape::TakeNextId()
{
    const int32_t id = nextPointId;
    if (nextPointId < std::numeric_limits<int32_t>::max())
        ++nextPointId;
    return id;
}

// Discards all channels with their ranges and values and makes new ones filled with zeros. A
// pointCount of -1 means the current number of points; Load passes 0 and appends the values
// itself.
void Shape::SetChannelCount(int count, int pointCount)
{
    if (pointCount == -1)
        pointCount = GetNumPoints();
    const int channelCount = LimitCount(count, kMaxChannels);
    const size_t values = static_cast<size_t>(LimitCount(pointCount, kMaxPoints));
    channels.assign(static_cast<size_t>(channelCount), ShapeChannel{});
    for (ShapeChannel& channel : channels)
        channel.values.assign(values, 0.0f);
}

// Copies no more values than the channel already has entries, so the channel's length never
// changes here. Entries past a shorter list keep what they held.
bool Shape::SetChannelInfo(int channel, float min, float max, const std::vector<float>* values, bool perSegment)
{
    if (channel < 0 || channel >= GetChannelCount())
        return false;
    ShapeChannel& record = channels[static_cast<size_t>(channel)];
    record.min = min;
    record.max = max;
    record.perSegment = perSegment;
    if (values)
        std::copy_n(values->begin(), std::min(values->size(), record.values.size()), record.values.begin());
    return true;
}

const ShapeChannel& Shape::GetChannel(int channel) const
{
    // Shared by every call with an index out of range, so the returned reference stays valid after
    // the call.
    static const ShapeChannel none;
    if (channel < 0 || channel >= GetChannelCount())
        return none;
    return channels[static_cast<size_t>(channel)];
}

// ---- Points

Vec3 Shape::GetPoint(int index) const
{
    if (!ValidIndex(index))
        return Vec3(0.0f, 0.0f, 0.0f);
    return points[index].TransformCoord(transform);
}

Vec3 Shape::GetLocalPoint(int index) const
{
    if (!ValidIndex(index))
        return Vec3(0.0f, 0.0f, 0.0f);
    return points[index];
}

// Takes a world position but stores a local one. The result tells whether any local coordinate
// moved by kChangeTolerance or more; smaller moves are stored all the same. A transform that
// cannot be inverted leaves the point untouched.
bool Shape::SetPoint(int index, const Vec3& world)
{
    if (!ValidIndex(index))
        return false;
    Matrix inverse = transform;
    if (!inverse.TryInvert())
        return false;
    const Vec3 local = world.TransformCoord(inverse);
    Vec3& stored = points[index];
    const bool moved = std::fabs(local.x - stored.x) >= kChangeTolerance ||
                       std::fabs(local.y - stored.y) >= kChangeTolerance ||
                       std::fabs(local.z - stored.z) >= kChangeTolerance;
    stored = local;
    return moved;
}

float Shape::GetPointSharpness(int index) const
{
    return ValidIndex(index) ? sharpness[static_cast<size_t>(index)] : 0.0f;
}

void Shape::SetPointSharpness(int index, float value)
{
    if (ValidIndex(index))
        sharpness[static_cast<size_t>(index)] = value;
}

int32_t Shape::GetPointId(int index) const
{
    return ValidIndex(index) ? pointIds[static_cast<size_t>(index)] : -1;
}

int Shape::FindPointId(int32_t id) const
{
    const auto found = std::find(pointIds.begin(), pointIds.end(), id);
    return found == pointIds.end() ? -1 : static_cast<int>(found - pointIds.begin());
}

// ---- Selection

bool Shape::IsPointSelected(int index) const
{
    return ValidIndex(index) && selection[static_cast<size_t>(index)] != 0;
}

void Shape::SetPointSelected(int index, bool select)
{
    if (ValidIndex(index))
        selection[static_cast<size_t>(index)] = select ? 1 : 0;
}

int Shape::ClearPointSelection()
{
    std::fill(selection.begin(), selection.end(), uint8_t{0});
    return GetNumPoints();
}

int Shape::CountSelectedPoints() const
{
    return static_cast<int>(std::count_if(selection.begin(), selection.end(), [](uint8_t s) { return s != 0; }));
}

int Shape::CountSelectedSegments() const
{
    const int n = GetNumPoints();
    int count = 0;
    // A closed outline also has the segment from the last point back to the first: with four
    // points all selected it counts 4, an open one 3. The modulo below serves that last segment.
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i)
        if (selection[static_cast<size_t>(i)] && selection[static_cast<size_t>((i + 1) % n)])
            ++count;
    return count;
}

// ---- Insertion and deletion

bool Shape::DeletePoint(int index)
{
    // Refuses to go below GetMinPoints, so the outline keeps enough points for its kind.
    if (!ValidIndex(index) || GetNumPoints() <= GetMinPoints())
        return false;
    const auto at = static_cast<size_t>(index);
    points.RemoveAt(index);
    pointIds.erase(pointIds.begin() + static_cast<std::ptrdiff_t>(at));
    sharpness.erase(sharpness.begin() + static_cast<std::ptrdiff_t>(at));
    selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(at));
    // Every parallel array has to lose the same entry, or the later points would take their
    // neighbours' ids, sharpness and values.
    for (ShapeChannel& channel : channels)
        if (at < channel.values.size())
            channel.values.erase(channel.values.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// Takes the id and local position from the record as they are, so a record from CopyPoint puts a
// deleted point back under its old id. The place comes from the index argument, not from the
// record's own index. At kMaxPoints nothing happens.
void Shape::InsertPoint(int index, const ShapePoint& point)
{
    if (GetNumPoints() >= kMaxPoints)
        return;
    const int at = std::clamp(index, 0, GetNumPoints());
    const auto offset = static_cast<std::ptrdiff_t>(at);
    points.Insert(at, point.position);
    pointIds.insert(pointIds.begin() + offset, point.id);
    sharpness.insert(sharpness.begin() + offset, point.sharpness);
    // An inserted point arrives selected, so in sub-object mode it is among the edited points at
    // once. The selection of the others is kept.
    selection.insert(selection.begin() + offset, uint8_t{1});
    for (size_t c = 0; c < channels.size(); ++c) {
        ShapeChannel& channel = channels[c];
        // A record with fewer values than there are channels gives 0 for the rest.
        const float value = c < point.channelValues.size() ? point.channelValues[c] : 0.0f;
        channel.values.insert(channel.values.begin() + std::min<std::ptrdiff_t>(offset, channel.values.size()), value);
    }
}

std::unique_ptr<ShapePoint> Shape::CopyPoint(int index) const
{
    if (!ValidIndex(index))
        return nullptr;
    auto record = std::make_unique<ShapePoint>();
    const auto at = static_cast<size_t>(index);
    record->index = index;
    record->position = points[index];
    record->id = pointIds[at];
    record->sharpness = sharpness[at];
    record->channelValues.reserve(channels.size());
    for (const ShapeChannel& channel : channels)
        record->channelValues.push_back(at < channel.values.size() ? channel.values[at] : 0.0f);
    return record;
}

// Adds a point where the query meets the curve and returns its index, or -1 when nothing was
// added. It picks the curve of the last Rebuild, and the full-outline test comes before
// TakeNextId, so a refused insertion uses up no id.
int Shape::InsertPointAt(const RayQuery& query)
{
    const int n = GetNumPoints();
    if (n == 0 || n >= kMaxPoints)
        return -1;
    Vec3 hit;
    int k = 0;
    if (curve.PickRay(query.start, query.end, &hit, &k) >= Polyline::kFar)
        return -1;
    // k is the index of the picked segment's second end, so inserting at k puts the new point
    // between both ends. On the closing segment k is n, which appends it.
    k = std::clamp(k, 0, n);
    Matrix inverse = transform;
    if (!inverse.TryInvert())
        return -1;
    const Vec3 local = hit.TransformCoord(inverse);

    ShapePoint point;
    point.position = local;
    if (!channels.empty()) {
        int previous = k - 1;
        if (previous < 0)
            previous = closed ? n - 1 : 0;
        // On the closing segment k is n and wraps to point 0, whose values are then blended with
        // the last point's.
        const int next = k % n;
        float span = (points[next] - points[previous]).Length();
        // Ends that lie on each other would give a division by zero, so the span becomes 1.
        if (span < kChangeTolerance)
            span = 1.0f;
        // The share is measured along straight lines, not along the curve. With ends 10 apart
        // holding 2 and 6, a hit 2.5 from the first gives f = 0.25 and a value of 3.
        const float f = (local - points[previous]).Length() / span;
        for (const ShapeChannel& channel : channels) {
            const float a = channel.values[static_cast<size_t>(previous)];
            const float b = channel.values[static_cast<size_t>(next)];
            point.channelValues.push_back(a + (b - a) * f);
        }
    }
    // Takes the smaller sharpness of the two neighbours: between 0.8 and 0.3 the new point gets
    // 0.3. When k is n, the last point's alone is used.
    const int before = k - 1 < 0 ? n - 1 : k - 1;
    point.sharpness = sharpness[static_cast<size_t>(before)];
    if (k < n)
        point.sharpness = std::min(point.sharpness, sharpness[static_cast<size_t>(k)]);
    point.id = TakeNextId();
    point.index = k;
    InsertPoint(k, point);
    return k;
}

// ---- Values of the edited points

bool Shape::IsEdited(int index) const
{
    return !EditingPointsOneByOne() || selection[static_cast<size_t>(index)] != 0;
}

bool Shape::IsChannelEntryEdited(const ShapeChannel& channel, int index) const
{
    // In a per-segment channel entry i belongs to the segment from point i to the next, so in
    // sub-object mode both ends must be selected. The last entry of an open outline has no segment
    // and is never edited there.
    if (!channel.perSegment || !EditingPointsOneByOne())
        return IsEdited(index);
    const int n = GetNumPoints();
    if (index == n - 1 && !closed)
        return false;
    return selection[static_cast<size_t>(index)] && selection[static_cast<size_t>((index + 1) % n)];
}

float Shape::GetSharpness() const
{
    // The ends of an open outline are no corners: its curve leaves them sharp whatever they hold (the path tool
    // stores them sharp), so they count only when no corner is edited.
    const int n = GetNumPoints();
    const auto isEnd = [this, n](int i) { return !closed && (i == 0 || i == n - 1); };
    // The first pass looks at corners alone, the second is reached when none was edited. An open
    // outline holding 1, 0.5, 0.5, 1 therefore answers 50 rather than mixed.
    for (const bool ends : {false, true}) {
        bool any = false;
        float common = 0.0f;
        for (int i = 0; i < n; ++i) {
            if (!IsEdited(i) || (!ends && isEnd(i)))
                continue;
            const float value = sharpness[static_cast<size_t>(i)];
            if (!any) {
                any = true;
                common = value;
            } else if (value != common) {
                // The comparison is exact: values that differ by less than kChangeTolerance still
                // count as mixed.
                return kMixedValue;
            }
        }
        if (any)
            return common * 100.0f;
    }
    return kNoEditedPoint;
}

bool Shape::SetSharpness(float percent)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    // Percent is stored as a fraction: 25 becomes 0.25.
    if (!(percent >= 0.0f && percent <= 100.0f))
        return false;
    const float value = percent * 0.01f;
    bool changed = false;
    for (int i = 0; i < GetNumPoints(); ++i) {
        float& stored = sharpness[static_cast<size_t>(i)];
        if (IsEdited(i) && std::fabs(stored - value) >= kChangeTolerance) {
            stored = value;
            changed = true;
        }
    }
    return changed;
}

// One common value goes into the text as percent. Mixed values leave the text empty and put the
// fractions of all points, edited or not, into the blob, the form SetSharpnessText takes back.
void Shape::GetSharpnessText(std::string& text, PropBlob* blob) const
{
    text.clear();
    const float value = GetSharpness();
    if (value != kMixedValue) {
        AppendFixed(text, value);
        return;
    }
    if (blob)
        blob->Set(sharpness.data(), sharpness.size() * sizeof(float));
}

bool Shape::SetSharpnessText(const std::string& text, const PropBlob* blob)
{
    if (!blob || blob->IsEmpty())
        return SetSharpness(PropertyStream::ParseFloat(text.c_str()));
    // A blob wins over the text and replaces the fractions from the first point on, whichever
    // points are edited. The shorter of both lengths bounds the copy, and it is reported as a
    // change without comparing.
    const size_t count = std::min(blob->GetSize() / sizeof(float), sharpness.size());
    std::memcpy(sharpness.data(), blob->GetData(), count * sizeof(float));
    return true;
}

// Gives the common value of the edited entries in the channel's own units, kMixedValue when they
// differ, or kNoEditedPoint when there are none or the channel does not exist.
float Shape::GetChannelValue(int channel) const
{
    if (channel < 0 || channel >= GetChannelCount())
        return kNoEditedPoint;
    const ShapeChannel& record = channels[static_cast<size_t>(channel)];
    bool any = false;
    float common = 0.0f;
    for (int i = 0; i < GetNumPoints() && static_cast<size_t>(i) < record.values.size(); ++i) {
        if (!IsChannelEntryEdited(record, i))
            continue;
        const float value = record.values[static_cast<size_t>(i)];
        if (!any) {
            any = true;
            common = value;
        } else if (value != common) {
            return kMixedValue;
        }
    }
    return any ? common : kNoEditedPoint;
}

bool Shape::SetChannelValue(int channel, float value)
{
    if (channel < 0 || channel >= GetChannelCount())
        return false;
    ShapeChannel& record = channels[static_cast<size_t>(channel)];
    // The value must lie within the channel's own range, ends included; NaN fails the test as
    // well.
    if (!(value >= record.min && value <= record.max))
        return false;
    bool changed = false;
    for (int i = 0; i < GetNumPoints() && static_cast<size_t>(i) < record.values.size(); ++i) {
        float& stored = record.values[static_cast<size_t>(i)];
        if (IsChannelEntryEdited(record, i) && std::fabs(stored - value) >= kChangeTolerance) {
            stored = value;
            changed = true;
        }
    }
    return changed;
}

void Shape::GetChannelText(int channel, std::string& text, PropBlob* blob) const
{
    text.clear();
    const float value = GetChannelValue(channel);
    if (value != kMixedValue) {
        AppendFixed(text, value);
        return;
    }
    if (blob) {
        // This indexing relies on kNoEditedPoint differing from kMixedValue: a channel out of
        // range then leaves through the text branch above.
        const std::vector<float>& values = channels[static_cast<size_t>(channel)].values;
        blob->Set(values.data(), values.size() * sizeof(float));
    }
}

bool Shape::SetChannelText(int channel, const std::string& text, const PropBlob* blob)
{
    if (channel < 0 || channel >= GetChannelCount())
        return false;
    if (!blob || blob->IsEmpty())
        return SetChannelValue(channel, PropertyStream::ParseFloat(text.c_str()));
    std::vector<float>& values = channels[static_cast<size_t>(channel)].values;
    const size_t count = std::min(blob->GetSize() / sizeof(float), values.size());
    std::memcpy(values.data(), blob->GetData(), count * sizeof(float));
    return true;
}

// ---- Geometry

void Shape::Rebuild(int groundMode, float height, int channel)
{
    // Works on a world-space copy, so the stored points change only at the end, and only in
    // height.
    const int n = GetNumPoints();
    Vec3List world = points;
    transform.TransformPoints(world.Data(), n);
    GroundHeightHost& ground = GroundHeightHost::Get();
    for (int i = 0; i < n; ++i) {
        // The height is assigned, not added to. With kKeepHeight, a height of 10 and a channel
        // value of 2.5, every rebuild gives 12.5 and the offsets do not pile up.
        if (groundMode == GroundHeightHost::kKeepHeight)
            world[i].y = height;
        else
            world[i].y = std::clamp(ground.GroundHeight(world[i], groundMode), -kGroundLimit, kGroundLimit);
    }
    // The channel's offsets come after the ground clamp, so a point may end up beyond kGroundLimit
    // by its offset. A channel of -1 adds none.
    if (channel >= 0 && channel < GetChannelCount()) {
        const std::vector<float>& values = channels[static_cast<size_t>(channel)].values;
        for (int i = 0; i < n && static_cast<size_t>(i) < values.size(); ++i)
            world[i].y += values[static_cast<size_t>(i)];
    }

    // The steps are worked out from the number of segments, n when closed and n - 1 when open. The
    // curve keeps the same number below so that it describes the samples it holds.
    const int steps = StepsWithinBudget(closed ? n : n - 1, kSamplesPerSpan, kCurvePointBudget);
    SplinePolyline(world, sharpness.empty() ? nullptr : sharpness.data(), curve.points, closed, nullptr, groundMode,
                   steps);
    curve.samplesPerSegment = steps;
    curve.closed = closed;
    curve.UpdateLength();

    Matrix inverse = transform;
    // Without an inverse the curve is already new, but the stored points keep their old heights.
    if (!inverse.TryInvert())
        return;
    // Only y is written back; x and z stay exactly as stored, so repeated rebuilds do not let them
    // drift by rounding.
    for (int i = 0; i < n; ++i)
        points[i].y = world[i].TransformCoord(inverse).y;
}

bool Shape::GetScreenRect(ScreenRect& rect) const
{
    return curve.GetScreenRect(&rect);
}

bool Shape::GetPointScreenRect(int index, ScreenRect* rect) const
{
    return ValidIndex(index) && ScreenRectOfPoint(GetPoint(index), rect);
}

// Tests the stored points through the transform, not the curve, so it sees moved points even
// before a Rebuild.
void Shape::HitTestPoints(RayQuery& query, Control* owner) const
{
    PickPointNearRay(query, owner, GetNumPoints(), PointPickRule::ControlPoints(), [this](int i, Vec3& world) {
        world = points[i].TransformCoord(transform);
        return true;
    });
}

void Shape::HitTestCurve(RayQuery& query, Control* owner) const
{
    if (curve.points.Empty())
        return;
    Vec3 hit;
    const float distance = curve.PickRay(query.start, query.end, &hit, nullptr);
    if (distance < Polyline::kFar)
        query.RecordHit(owner, hit, Vec3(0.0f, 1.0f, 0.0f), distance, 0, 0);
}

void Shape::HitTestSegments(RayQuery& query, Control* owner) const
{
    const int n = GetNumPoints();
    if (n == 0 || curve.points.Empty())
        return;
    Vec3 hit;
    int segment = 0;
    const float distance = curve.PickRay(query.start, query.end, &hit, &segment);
    if (distance >= kSegmentPickDistance)
        return;
    // Both ends of the segment; the second, a hair nearer, wins the query. At distances where 1e-6 is below the
    // float's resolution the next smaller float stands in, so the second is still nearer.
    const float nearer = std::min(distance - 1e-6f, std::nextafter(distance, -1.0f));
    // PickRay's segment is the index of its second end: segment 2 records points 1 and 2. On the
    // closing segment of four points, 4, it records 3 and then 0.
    query.RecordHit(owner, hit, Vec3(0.0f, 1.0f, 0.0f), distance, segment - 1, 0);
    query.RecordHit(owner, hit, Vec3(0.0f, 1.0f, 0.0f), nearer, segment % n, 0);
}

// ---- Drawing

void Shape::Draw(DrawContext& context, bool drawHandles, bool showDimensions, uint32_t color)
{
    bool dimensions = false;
    if (showDimensions) {
        const Settings* settings = Settings::Get();
        dimensions = settings && settings->GetAutoDimensions() && (dimensionLabels || EditingPointsOneByOne());
    }
    // The first call only queues an item, and the flush calls Draw again through it. The dimension
    // choice made now is passed along and tested once more against the settings then.
    if (!RenderList::Get().flushing) {
        context.AddRenderItem(std::make_unique<ShapeRenderItem>(*this, drawHandles, color, dimensions));
        return;
    }
    curve.Draw(context, color);
    if (drawHandles)
        DrawPointHandles(context);
    if (dimensions)
        DrawEdgeLengths(context, points, transform, closed, false);
}

void Shape::DrawPointHandles(DrawContext& context)
{
    // Handles are editing aids, so they are left out of walkthroughs and of pictures rendered to
    // an image.
    if (RenderHost::Get().IsWalkthroughRunning() || (CurrentDevice && CurrentDevice->IsRenderingToImage()))
        return;
    Texture* plain = Resources::Get().GetUITexture(Resources::UITexture::CtrlPoint);
    Texture* selected = Resources::Get().GetUITexture(Resources::UITexture::SelCtrlPoint);
    for (int i = 0; i < GetNumPoints(); ++i)
        DrawSprite(context, GetPoint(i), selection[static_cast<size_t>(i)] ? selected : plain, kHandleHalfSize,
                   kHandleHalfSize, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
}

// ---- File keys

void Shape::Save(PropertyStream& stream, bool relative) const
{
    stream.WriteInt("Closed", closed ? 1 : 0);
    Vec3 offset(0.0f, 0.0f, 0.0f);
    // A relative record is centred on the curve's box: with the centre at (100, 5, 40), a point at
    // (110, 5, 40) is written as (10, 0, 0). Without a curve the world positions are written
    // unshifted.
    if (relative && !curve.points.Empty()) {
        Box box;
        box.Reset();
        box.ExtendByPoints(curve.points);
        offset = -box.Center();
    }
    stream.WriteInt("NumData", GetChannelCount());
    stream.WriteInt("NumPoints", GetNumPoints());
    char key[32];
    std::string value;
    for (int i = 0; i < GetNumPoints(); ++i) {
        const Vec3 world = GetPoint(i) + offset;
        value.clear();
        AppendFixed(value, world.x);
        value += ',';
        AppendFixed(value, world.y);
        value += ',';
        AppendFixed(value, world.z);
        value += ',';
        AppendFixed(value, sharpness[static_cast<size_t>(i)]);
        value += ',';
        AppendInt(value, pointIds[static_cast<size_t>(i)]);
        std::snprintf(key, sizeof(key), "P%d", i);
        stream.WriteValue(key, value);
        // Each point's channel values directly follow its own key, which is the order Load asks
        // for them.
        for (int j = 0; j < GetChannelCount(); ++j) {
            const std::vector<float>& values = channels[static_cast<size_t>(j)].values;
            value.clear();
            AppendFixed(value, static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : 0.0f);
            std::snprintf(key, sizeof(key), "D%d,%d", i, j);
            stream.WriteValue(key, value);
        }
    }
    for (int j = 0; j < GetChannelCount(); ++j) {
        const ShapeChannel& channel = channels[static_cast<size_t>(j)];
        value.clear();
        AppendFixed(value, channel.min);
        value += ',';
        AppendFixed(value, channel.max);
        value += ',';
        AppendInt(value, channel.perSegment ? 1 : 0);
        std::snprintf(key, sizeof(key), "DataInfo%d", j);
        stream.WriteValue(key, value);
    }
}

void Shape::Load(PropertyStream& stream, bool relative)
{
    int32_t closedValue = 0;
    stream.ReadInt("Closed", closedValue, 0);
    Vec3 offset(0.0f, 0.0f, 0.0f);
    // Uses the curve this shape had before loading: its box centre is added to every point, so a
    // relative record lands where the old outline stood.
    if (relative && !curve.points.Empty()) {
        Box box;
        box.Reset();
        box.ExtendByPoints(curve.points);
        offset = box.Center();
    }
    int32_t channelCount = 0;
    int32_t pointCount = 0;
    stream.ReadInt("NumData", channelCount, 0);
    stream.ReadInt("NumPoints", pointCount, 0);
    // Counts from a file are bounded before anything is sized by them, and the points are those the record lists:
    // the writer lists every point, so a count beyond them (a damaged or hostile file) invents none.
    channelCount = LimitCount(channelCount, kMaxChannels);
    pointCount = LimitCount(pointCount, kMaxPoints);
    // The channels start empty and gain one value per point read, so they stay in step with the
    // points even when the record lists fewer than NumPoints.
    SetChannelCount(channelCount, 0);

    Vec3List loaded;
    std::vector<float> loadedSharpness;
    std::vector<int32_t> loadedIds;
    char key[32];
    char text[PropertyStream::kLineSize];
    int32_t stored = 0;
    while (loaded.Size() < pointCount && NextPointKey(stream, stored, pointCount, text, sizeof(text))) {
        float fields[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int32_t id = 0;
        ScanFloatsThenInt(text, fields, 4, id);
        loaded.PushBack(Vec3(FiniteOrZero(fields[0]), FiniteOrZero(fields[1]), FiniteOrZero(fields[2])) + offset);
        loadedSharpness.push_back(FiniteOrZero(fields[3]));
        loadedIds.push_back(id);
        for (int j = 0; j < channelCount; ++j) {
            // Uses the index from the file, not the place in the loaded list: after P0 and P3, the
            // second point's values are read from the D3 keys.
            std::snprintf(key, sizeof(key), "D%d,%d", static_cast<int>(stored), j);
            float value = 0.0f;
            stream.ReadFloat(key, value, 0.0f);
            channels[static_cast<size_t>(j)].values.push_back(FiniteOrZero(value));
        }
        ++stored;
    }
    for (int j = 0; j < channelCount; ++j) {
        // A channel without a DataInfo key gets the range 0 to 0, in which SetChannelValue accepts
        // nothing but 0.
        float range[2] = {0.0f, 0.0f};
        int32_t perSegment = 0;
        std::snprintf(key, sizeof(key), "DataInfo%d", j);
        if (stream.ReadValue(key, text, sizeof(text)))
            ScanFloatsThenInt(text, range, 2, perSegment);
        ShapeChannel& channel = channels[static_cast<size_t>(j)];
        channel.min = FiniteOrZero(range[0]);
        channel.max = FiniteOrZero(range[1]);
        channel.perSegment = perSegment != 0;
    }
    // The record holds world positions, so this relies on Matrix() being the identity. SetPoints
    // also clears the selection and sets the id counter above the loaded ids; the curve still
    // waits for Rebuild.
    SetPoints(Matrix(), loaded, loadedSharpness, closedValue != 0, &loadedIds);
}
