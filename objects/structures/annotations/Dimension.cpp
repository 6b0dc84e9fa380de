/*
 * Builds, draws, picks and stores a chain of measured lines that hang level above the terrain.
 * Rebuild is the centre: it samples the ground under the outline's points, takes one line height
 * from the highest sample, and refills the ground points, top points and bounds that drawing and
 * picking read later. Init, Load, EndEdit, an elevation edit and a terrain change all lead to it,
 * while a colour edit does not. Draw merely queues a render item, which calls back into DrawLines
 * when its turn comes.
 */
#include "objects/structures/annotations/Dimension.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/outline/Polyline.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"

namespace {

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

// A colour word as the panel and older files write it: read wide, then wrapped into 32 bits.
uint32_t ParseColorWord(const std::string& text)
{
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE has to
    // be wiped first.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Past the signed 64-bit range strtoll returns its limit instead of the number, so the text is
    // read again as unsigned.
    if (errno == ERANGE)
        return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
    // Keeping the low 32 bits makes both spellings of a colour agree: "-192" and "4294967104" both
    // give 0xFFFFFF40.
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

// InitClass and GetProps share this, so the default rows and the live panel keep the same ids and
// order. The elevation range belongs to the row: SetPropertyText and Load store their value
// without clamping it.
void MakeDimensionRows(PropList& list, uint32_t lineColor, float elevation)
{
    list.Add(Object::OptionsRow(Dimension::kPropOptions));
    list.Add(
        Prop::Unsigned(Dimension::kPropLineColor, lineColor, Prop::kTypeColor, Text(Dimension::kLineColorStringId)));
    list.Add(Prop::FloatNumber(Dimension::kPropElevation, 1, elevation, 1, 0.0f, Dimension::kMaxElevation,
                               Text(ObjectStringIds::kElevation), 0.0f, Dimension::kMaxElevation));
    list.Add(Prop(Dimension::kPropEditPoints, "", Prop::kTypeToggle, Text(ObjectStringIds::kEditPoints), ""));
}

// A stored elevation of any value builds: not a number lays the lines on the ground, a huge one stops at a height
// the floats still measure in inches.
float UsableElevation(float elevation)
{
    // Infinity ends here too and gives 0, not the limit below.
    if (!std::isfinite(elevation))
        return 0.0f;
    // Near 1e6 neighbouring floats are still 0.0625 apart. Negative values pass and put the lines
    // below the highest ground.
    return std::clamp(elevation, -1e6f, 1e6f);
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Holds a plain reference, so the dimension has to outlive the queued item.
class DimensionRenderItem : public RenderItem
{
public:
    explicit DimensionRenderItem(Dimension& owner) : dimension(owner) { sortKey = 1.0f; }
    void Draw(DrawContext& context) override { dimension.DrawLines(context); }

private:
    Dimension& dimension;
};

} // namespace

Dimension::Dimension(const ObjectHandle& ownHandle) : OutlineOwner(ownHandle, nullptr, Closing::kOpen)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
    shape.SetClosed(false);
}

Dimension::~Dimension() = default;

void Dimension::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Dimension, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeDimensionRows(list, kDefaultLineColor, kDefaultElevation); });
}

void Dimension::Init(const Vec3List& points, uint32_t newLineColor, float newElevation)
{
    lineColor = newLineColor;
    elevation = newElevation;
    shape.SetPoints(Matrix(), points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), false, nullptr);
    Rebuild();
}

// Works in two passes, because the line height depends on the highest ground of the whole chain.
// With ground at 0 and 10 and an elevation of 48, the lines lie at 58 and both extension lines end
// at 64, one being 64 long and the other 54.
void Dimension::Rebuild()
{
    ++buildCount;
    SetDirty();
    shape.SetSharpness(100.0f);
    const int n = shape.GetNumPoints();
    groundPoints.Clear();
    topPoints.Clear();
    GroundHeightHost& ground = GroundHeightHost::Get();
    float top = -9999999.0f;
    for (int i = 0; i < n; ++i) {
        Vec3 p = shape.GetPoint(i);
        // One bad coordinate would spread into the bounds, so such a point is measured at the
        // origin instead. It keeps its slot, so indices still match the outline's.
        if (!Finite(p))
            p = Vec3(0.0f, 0.0f, 0.0f);
        const float y = ground.GroundHeight(p, GroundHeightHost::kWalkways);
        p.y = std::isfinite(y) ? y : 0.0f;
        top = std::max(top, p.y);
        groundPoints.PushBack(p);
    }
    // Without points the start value of the maximum would survive and sink the line height far
    // below the scene.
    if (n == 0)
        top = 0.0f;
    lineHeight = top + UsableElevation(elevation);
    for (int i = 0; i < n; ++i) {
        Vec3 p = groundPoints[i];
        p.y = lineHeight + kExtensionOverhang;
        topPoints.PushBack(p);
    }
    // Comes after the ground loop because it needs the finished line height, and before the bounds
    // because they take in the curve it makes.
    shape.Rebuild(GroundHeightHost::kKeepHeight, lineHeight, -1);
    bounds.Reset();
    bounds.ExtendByPoints(shape.GetCurve().points);
    bounds.ExtendByPoints(groundPoints);
    bounds.ExtendByPoints(topPoints);
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

// ---- Drawing

Dimension::LineRun Dimension::RunOf(const Vec3& a, const Vec3& b)
{
    // Trims 6 off each end to leave room for the markers: from x = 0 to x = 20 the line runs from
    // 6 to 14. The two cuts add up to 12, the length a line must exceed to be marked, so a trimmed
    // line never vanishes or turns round.
    const Vec3 d = b - a;
    const float length = d.Length();
    // Written as a negation so that a NaN length also takes the unmarked branch, before the
    // division below.
    if (!(length > kMarkedLength))
        return {a, b, false};
    const Vec3 unit = d * (1.0f / length);
    return {a + unit * kMarkerLength, b - unit * kMarkerLength, true};
}

void Dimension::Draw(DrawContext& context)
{
    if (SceneHost::Get().IsWalkthroughRunning())
        return;
    context.AddRenderItem(std::make_unique<DimensionRenderItem>(*this));
}

void Dimension::DrawLines(DrawContext& context)
{
    // Leaves before the transform is pushed, which keeps push and pop paired.
    const int n = shape.GetNumPoints();
    if (n < 2)
        return;
    // Selection wins over highlighting, and both hide the dimension's own colour.
    const uint32_t color = IsSelected() ? kSelectedColor : HasFlag(kFlagHighlighted) ? kHighlightColor : lineColor;
    // The points are already in world space, so identity replaces whatever transform is current.
    context.PushTransform(Matrix::Identity(), true);
    Vec3List points;
    for (int i = 0; i < n; ++i)
        points.PushBack(shape.GetPoint(i));
    for (int i = 0; i + 1 < n; ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[i + 1];
        const LineRun run = RunOf(a, b);
        const Vec3 line[2] = {run.start, run.end};
        DrawLineStrip3D(line, 2, color, RenderModeLine2D);
        if (run.marked) {
            DrawDirectionMarker(context, run.start, a, kMarkerScale, lineColor);
            DrawDirectionMarker(context, run.end, b, kMarkerScale, lineColor);
        }
    }
    for (int i = 0; i < groundPoints.Size() && i < topPoints.Size(); ++i) {
        const Vec3 extension[2] = {groundPoints[i], topPoints[i]};
        DrawLineStrip3D(extension, 2, color, RenderModeLine2D);
    }
    DrawEdgeLengths(context, points, Matrix::Identity(), false, true);
    context.PopTransform();
    // Point handles appear just for a selected dimension without a parent, while sub-objects are
    // being edited.
    if (IsSelected() && GetParent().IsNull() && SceneHost::Get().IsSubObjectMode())
        shape.DrawPointHandles(context);
}

// ---- Changes

void Dimension::Update()
{
    // The heights are sampled once and kept, so they go stale when the terrain moves.
    if (SceneHost::Get().IsTerrainChanged())
        Rebuild();
}

void Dimension::EndEdit()
{
    Object::EndEdit();
    Rebuild();
}

// ---- Picking

void Dimension::HitTest(RayQuery& query)
{
    if (query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this))
        return;
    // The distance is remembered so that the dimension becomes the current object only if its
    // curve or an extension line came nearer than what the query had already met.
    const float before = query.hitDistance;
    shape.HitTestCurve(query, this);
    for (int i = 0; i < groundPoints.Size() && i < topPoints.Size(); ++i) {
        // Each extension line is picked as a two-point open polyline; a distance of kFar or more
        // counts as a miss.
        Polyline extension;
        extension.closed = false;
        extension.points.PushBack(groundPoints[i]);
        extension.points.PushBack(topPoints[i]);
        Vec3 hit;
        const float distance = extension.PickRay(query.start, query.end, &hit, nullptr);
        if (distance < Polyline::kFar)
            query.RecordHit(this, hit, Vec3(0.0f, 1.0f, 0.0f), distance, 0, 0);
    }
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

// ---- Properties

void Dimension::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    switch (id) {
    case kPropLineColor:
        // Read at drawing time: the next frame shows it.
        lineColor = ParseColorWord(text);
        return;
    case kPropElevation:
        // Elevation shapes the line height, the top points and the bounds, so it takes effect
        // through a full rebuild.
        elevation = PropertyStream::ParseFloat(text.c_str());
        Rebuild();
        return;
    default:
        return;
    }
}

void Dimension::GetPropertyText(int id, std::string& text, PropBlob*)
{
    // For other ids the caller's text stays as it was.
    if (id == kPropLineColor)
        text = std::to_string(lineColor);
    else if (id == kPropElevation)
        text = FloatText(elevation);
}

void Dimension::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeDimensionRows(list, lineColor, elevation);
}

// ---- File

void Dimension::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteUInt("LineColor", lineColor);
    stream.WriteFloat("Elevation", elevation);
    shape.Save(stream, false);
}

void Dimension::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadUInt("LineColor", lineColor, 0u);
    stream.ReadFloat("Elevation", elevation, 0.0f);
    shape.Load(stream, false);
    // A dimension is an open chain, whatever state the loaded outline arrives in, so this has to
    // precede the rebuild.
    shape.SetClosed(false);
    Rebuild();
}
