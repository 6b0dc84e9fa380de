/*
 * Keeps a closed outline lying on the terrain and reports the area it encloses. Init, Load,
 * EndEdit and a terrain change seen by Update all end in Rebuild, which lays the shape on the
 * ground and then renews the cached area and bounds. Drawing and picking work on the laid shape,
 * while the panel reads the cached area. The colour is independent of the geometry, so changing it
 * needs no rebuild.
 */
#include "objects/structures/LotBoundary.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "core/text/Units.h"

namespace {

constexpr int kColorStringId = 1731;
constexpr int kAreaStringId = 1760;
constexpr int kAcresStringId = 1761;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// A colour word as the panel writes it: read wide, then wrapped into 32 bits.
uint32_t ParseColorWord(const std::string& text)
{
    // The conversion sets errno on failure but does not clear it on success, so an old ERANGE
    // would be mistaken for a new one.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Numbers too large for the signed type are read again as unsigned, since strtoll would return
    // its limit instead.
    if (errno == ERANGE)
        return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
    // Negative and positive spellings of one colour meet here: -8372224 and 4286595072 both become
    // 0xFF804000. Text without a number gives 0.
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

void MakeAddRows(PropList& list)
{
    list.Add(Object::OptionsRow(LotBoundary::kPropOptions));
    list.Add(
        Prop::Unsigned(LotBoundary::kPropColor, LotBoundary::kDefaultColor, Prop::kTypeColor, Text(kColorStringId)));
    list.Add(Prop(LotBoundary::kPropEditPoints, "", Prop::kTypeToggle, Text(ObjectStringIds::kEditPoints), ""));
}

} // namespace

LotBoundary::LotBoundary(const ObjectHandle& ownHandle) : OutlineOwner(ownHandle, nullptr, Closing::kClosed)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
    shape.SetClosed(true);
}

LotBoundary::~LotBoundary() = default;

void LotBoundary::InitClass()
{
    InitClassDefaults<Object>(ClassIds::LotBoundary, DefaultProps(), kPropTitle, kNameStringId, MakeAddRows);
}

void LotBoundary::Init(const Vec3List& points, uint32_t newColor)
{
    color = newColor;
    // Each point gets the same value of 1, and the identity matrix leaves the points in world
    // coordinates.
    shape.SetPoints(Matrix(), points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), true, nullptr);
    Rebuild();
}

void LotBoundary::Rebuild()
{
    SetDirty();
    // The sharpness has to be set before the shape is rebuilt, because the curve is made with it.
    shape.SetSharpness(100.0f);
    shape.Rebuild(GroundHeightHost::kTerrain, 0.0f, -1);
    Vec3List points;
    for (int i = 0; i < shape.GetNumPoints(); ++i)
        points.PushBack(shape.GetPoint(i));
    // The area comes from the outline's own points, whereas the bounds below come from the curve,
    // which also follows the ground between those points.
    area = PolygonArea(points);
    // A degenerate outline counts as 0, so the panel and AcresText never have to print a value
    // that is not finite.
    if (!std::isfinite(area))
        area = 0.0f;
    bounds.Reset();
    const Vec3List& curve = shape.GetCurve().points;
    for (int i = 0; i < curve.Size(); ++i)
        bounds.Extend(curve[i]);
    // Announced last, when the box already holds the new curve.
    NoteBoundsChanged();
}

std::string LotBoundary::AcresText() const
{
    char text[64];
    // A square of 1200 by 1200 inches has 1440000 square inches; divided by 6272640 that is shown
    // as 0.230.
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(area / kSquareInchesPerAcre));
    return text;
}

// ---- Changes

void LotBoundary::Update()
{
    const SceneHost& host = SceneHost::Get();
    const Object* terrain = host.GetTerrain();
    // The outline's heights come from the terrain, so it is laid again whenever the terrain is
    // marked dirty. Without a terrain it stays as it is.
    if (terrain && terrain->IsDirty())
        Rebuild();
}

void LotBoundary::EndEdit()
{
    Object::EndEdit();
    Rebuild();
}

// ---- Drawing and picking

void LotBoundary::Draw(DrawContext& context)
{
    const SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    // A boundary inside a parent is drawn in its own colour even when selected or highlighted. At
    // the top level selection takes precedence over highlighting.
    const bool topLevel = GetParent().Resolve() == nullptr;
    if (topLevel && IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (topLevel && HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
    else
        shape.Draw(context, false, false, color);
}

void LotBoundary::HitTest(RayQuery& query)
{
    if (query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this))
        return;
    shape.HitTestCurve(query, this);
}

// ---- Properties

void LotBoundary::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    // The area and acres rows are results, so text sent for them, or for another id, is ignored.
    if (id == kPropColor)
        color = ParseColorWord(text);
}

void LotBoundary::GetPropertyText(int id, std::string& text, PropBlob*)
{
    if (id == kPropColor)
        text = std::to_string(color);
}

void LotBoundary::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    list.Add(Object::OptionsRow(kPropOptions));
    list.Add(Prop::Unsigned(kPropColor, color, Prop::kTypeColor, Text(kColorStringId)));
    list.Add(Prop(kPropEditPoints, "", Prop::kTypeToggle, Text(ObjectStringIds::kEditPoints), ""));
    list.Add(Prop(kPropArea, FormatValue(UnitKind::Area, area, 0), Prop::kTypeStatic, Text(kAreaStringId), ""));
    list.Add(Prop(kPropAcres, AcresText(), Prop::kTypeStatic, Text(kAcresStringId), ""));
}

void LotBoundary::AddToMaterialList()
{
    // Measured along the built curve, not over the outline's points as the panel's area is. A
    // result that is not finite is entered as 0.
    const float enclosed = PolygonArea(shape.GetCurve().points);
    SceneHost::Get().AddMaterialItem(Text(kTerrainStringId), Text(kMaterialNameStringId),
                                     std::isfinite(enclosed) ? enclosed : 0.0f, 5);
}

// ---- File

void LotBoundary::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteUInt("Color", color);
    shape.Save(stream, false);
}

void LotBoundary::Load(PropertyStream& stream)
{
    Object::Load(stream);
    // A record without a colour has always loaded as 0 (stored files rely on it).
    stream.ReadUInt("Color", color, 0u);
    shape.Load(stream, false);
    // The outline is closed whatever the record says. Area and bounds are not stored, so Rebuild
    // has to follow.
    shape.SetClosed(true);
    Rebuild();
}
