/*
 * Lays an open pipe curve over the terrain, draws it in the editor and lists its length as
 * material. Init, Load, EndEdit, an accepted sharpness edit and a terrain change each end in
 * UpdateCurve, which rebuilds the curve in the shape and then takes the box from it. Drawing,
 * picking and the length read the curve that the last UpdateCurve left, so a change to the points
 * shows only after that call. The colour is read at drawing time and needs no new curve.
 */
#include "objects/water/SprinklerLine.h"

#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/outline/Polyline.h"

namespace {

constexpr int kColorStringId = 1731; // "Color"

// The rows after the title: the options section, the colour, the point editing and the corner sharpness.
void MakeLineRows(PropList& list, uint32_t color, float sharpness)
{
    using L = SprinklerLine;
    list.Add(Object::OptionsRow(L::kPropOptions));
    list.Add(Prop::Unsigned(L::kPropColor, color, Prop::kTypeColor, StringResourceFirstLine(kColorStringId)));
    list.Add(
        Prop(L::kPropEditPoints, StringResourceFirstLine(ObjectStringIds::kEditPoints), Prop::kTypeToggle, "", ""));
    list.Add(Prop::FloatNumber(L::kPropSharpness, 0, sharpness, 0, 0.0f, 100.0f,
                               StringResourceFirstLine(ObjectStringIds::kSharpness), 0.0f, 100.0f));
}

} // namespace

SprinklerLine::SprinklerLine(const ObjectHandle& ownHandle) : OutlineOwner(ownHandle, nullptr, Closing::kOpen)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
}

SprinklerLine::~SprinklerLine() = default;

void SprinklerLine::InitClass()
{
    InitClassDefaults<Object>(ClassIds::SprinklerLine, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeLineRows(list, kDefaultColor, 0.0f); });
}

void SprinklerLine::Init(const Vec3List& points, const std::vector<float>& sharpness, uint32_t newColor)
{
    color = newColor;
    // The identity matrix leaves the points in the world coordinates they come in.
    shape.SetPoints(Matrix(), points, sharpness, false, nullptr);
    UpdateCurve();
}

void SprinklerLine::UpdateCurve()
{
    SetDirty();
    // Every point takes the terrain's height under it.
    shape.Rebuild(1, 0.0f, -1);
    // The box is emptied first, since extending alone would keep the places the curve has left. It
    // must follow the shape's rebuild, whose points it encloses.
    bounds.Reset();
    bounds.ExtendByPoints(shape.GetCurve().points);
    NoteBoundsChanged();
    ++updateCount;
}

float SprinklerLine::CurveLength() const
{
    // Adds up the straight pieces in three dimensions, so slopes count: (0,0,0), (3,0,4), (3,0,10)
    // give 5 + 6 = 11. An empty curve or a single point gives 0.
    const Vec3List& curve = shape.GetCurve().points;
    float length = 0.0f;
    for (int i = 1; i < curve.Size(); ++i)
        length += (curve[i] - curve[i - 1]).Length();
    return length;
}

// ---- Frames and drawing

void SprinklerLine::Update()
{
    if (SceneHost::Get().IsTerrainChanged())
        UpdateCurve();
    Object::Update();
}

void SprinklerLine::Draw(DrawContext& context)
{
    const SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    const bool topLevel = GetParent().IsNull();
    // Selection wins over the highlight. A line inside a parent falls through to its own colour
    // even when selected or highlighted.
    if (topLevel && IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, kSelectedColor);
    else if (topLevel && HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, kHighlightColor);
    else
        shape.Draw(context, false, false, color);
}

void SprinklerLine::HitTest(RayQuery& query)
{
    // Rays cast for other purposes, such as ground probes, pass the line by.
    if (query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this))
        return;
    shape.HitTestCurve(query, this);
}

void SprinklerLine::EndEdit()
{
    Object::EndEdit();
    UpdateCurve();
}

// ---- Files

void SprinklerLine::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteUInt("Color", color);
    shape.Save(stream, false);
}

void SprinklerLine::Load(PropertyStream& stream)
{
    Object::Load(stream);
    // A record without a colour has always read as transparent black.
    stream.ReadUInt("Color", color, 0u);
    shape.Load(stream, false);
    // The line stays open whatever the record held, and this must be settled before the curve is
    // built.
    shape.SetClosed(false);
    UpdateCurve();
}

// ---- Properties

void SprinklerLine::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeLineRows(list, color, shape.GetSharpness());
}

void SprinklerLine::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropColor:
        color = static_cast<uint32_t>(PropertyStream::ParseInt(text.c_str()));
        // No new curve is needed here: the colour does not change its form.
        SetDirty();
        return;
    case kPropSharpness:
        // The curve is laid again only when the shape reports that it took the text.
        if (shape.SetSharpnessText(text, blob))
            UpdateCurve();
        return;
    default:
        return;
    }
}

void SprinklerLine::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropColor:
        text = std::to_string(color);
        return;
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        return;
    default:
        return;
    }
}

void SprinklerLine::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kWaterFeatures),
                                     StringResourceFirstLine(kNameStringId), CurveLength(), 1);
}
