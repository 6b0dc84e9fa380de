/*
 * Builds a wall along an outline and can lower the terrain on one side of it. A change ends in
 * Rebuild, which makes the mesh, sets cutRadius, widens the bounds by it and then builds the cut
 * outline; ApplyToTerrain later reads those results to change the height samples. The terrain is
 * told to redo the box of the old cut and that of the new one. While the wall or the terrain is
 * being edited, Rebuild stops after the mesh, and EndEdit does the rest. Update repeats the steps
 * for a changed terrain without invalidating it again.
 */
#include "objects/terrain/walls/RetWall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/document/SceneQueries.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/HeightGrid.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"

namespace {

constexpr int kSwitchSidesStringId = 1694;
constexpr int kWallMaterialStringId = 6009;
constexpr int kCapMaterialStringId = 6010;
constexpr int kWallWidthStringId = 6012;
constexpr int kWallHeightStringId = 6013;
constexpr int kAutoHeightStringId = 6014;
constexpr int kCutTerrainStringId = 6015;
constexpr int kReverseCutStringId = 6016;
constexpr int kCutHeightStringId = 6017;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

Prop TextureProp(int id, const std::string& value, int captionId)
{
    return Prop(id, value, Prop::kTypeTexture, Text(captionId), RetWall::kTextureFolder, Text(RetWall::kNameStringId),
                static_cast<uint32_t>(ClassIds::RetWall));
}

Prop CheckProp(int id, bool value, int captionId)
{
    return Prop::IntWithParams(id, value ? 1 : 0, Text(captionId), Prop::kTypeCheck);
}

// The values of the panel rows: a new wall's (the class's defaults) or a wall's own.
struct PanelValues
{
    // GetProps fills this struct by position, so the order of the fields is part of its contract.
    // Width 12 and height 60 match the defaults in kChannels.
    std::string texture = RetWall::kDefaultTexture;
    std::string capTexture = RetWall::kDefaultCapTexture;
    bool closed = false;
    float width = 12.0f;
    float height = 60.0f;
    float sharpness = 0.0f;
    bool level = false;
    bool autoHeight = false;
    bool cutTerrain = false;
    bool reverseCut = false;
    float cutHeight = 0.0f;
};

// The rows after the title. The edit panel keeps its sections open under the class's name, shows whether the
// outline is closed and captions the cut's side "Reverse cut direction"; the add panel captions it "Switch sides".
void MakeRetWallRows(PropList& list, Object::PanelMode mode, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const bool edit = mode == Object::PanelMode::kObject;
    const std::string open = edit ? "1" : "";
    const std::string name = edit ? "RetWall" : "";
    list.Add(Object::OptionsRow(RetWall::kPropOptions, open, name));
    list.Add(TextureProp(RetWall::kPropTexture, values.texture, kWallMaterialStringId));
    list.Add(TextureProp(RetWall::kPropCapTexture, values.capTexture, kCapMaterialStringId));
    if (edit)
        list.Add(CheckProp(RetWall::kPropClosed, values.closed, kClosed));
    list.Add(Prop(RetWall::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
    list.Add(Prop::FloatNumber(RetWall::kPropWidth, 1, values.width, 1, RetWall::kMinWidth, RetWall::kMaxWidth,
                               Text(kWallWidthStringId)));
    list.Add(Prop::FloatNumber(RetWall::kPropHeight, 1, values.height, 1, RetWall::kMinHeight, RetWall::kMaxHeight,
                               Text(kWallHeightStringId), 1.0f, 600.0f));
    list.Add(Prop::FloatNumber(RetWall::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f, Text(kSharpness)));
    list.Add(Prop(RetWall::kPropAdvanced, Text(kAdvanced), Prop::kTypeSection, open, name));
    list.Add(CheckProp(RetWall::kPropLevel, values.level, kLevel));
    list.Add(CheckProp(RetWall::kPropAutoHeight, values.autoHeight, kAutoHeightStringId));
    list.Add(CheckProp(RetWall::kPropCutTerrain, values.cutTerrain, kCutTerrainStringId));
    list.Add(CheckProp(RetWall::kPropReverseCut, values.reverseCut, edit ? kReverseCutStringId : kSwitchSidesStringId));
    // These limits belong to the panel row. SetPropertyText takes any finite number, and
    // ApplyToTerrain saturates what the samples cannot hold.
    list.Add(Prop::FloatNumber(RetWall::kPropCutHeight, 1, values.cutHeight, 1, -600.0f, 1200.0f,
                               Text(kCutHeightStringId), 0.0f, 600.0f));
}

// The ids of the texture, closed, sharpness, width and height properties.
constexpr OutlineObject::OutlinePropIds kOutlineProps{
    RetWall::kPropTexture, RetWall::kPropClosed, RetWall::kPropSharpness, RetWall::kPropWidth, RetWall::kPropHeight};
// By position: the width range, the height range, then the default width 12 and height 60 for a
// record without these channels.
constexpr OutlineObject::BandChannels kChannels{
    RetWall::kMinWidth, RetWall::kMaxWidth, RetWall::kMinHeight, RetWall::kMaxHeight, 12.0f, 60.0f};

// Any number above 0 means on, so the "1" and "0" written by GetPropertyText read back as they
// were.
bool ParseFlag(const std::string& text)
{
    return PropertyStream::ParseInt(text.c_str()) > 0;
}

std::string IntText(int value)
{
    return std::to_string(value);
}

// The handles of a selected wall's points, drawn after the scene while points are edited one by one.
class RetWallHandlesItem : public RenderItem
{
public:
    // Keeps a handle instead of a pointer, because the item is drawn later and the wall may be
    // gone by then.
    explicit RetWallHandlesItem(RetWall& owner) : wall(owner.handle) {}
    void Draw(DrawContext& context) override
    {
        // Draw adds this item for every selected wall it outlines, whether or not points are being
        // edited, so the mode is tested here. The kind is checked before the cast because a handle
        // resolves to a plain Control.
        const SceneHost& host = SceneHost::Get();
        Control* control = wall.Resolve();
        if (!control || !control->IsKindOf(ClassIds::RetWall) || !host.IsSubObjectMode() || host.IsWalkthroughRunning())
            return;
        static_cast<RetWall*>(control)->GetShape()->DrawPointHandles(context);
    }

private:
    ObjectHandle wall;
};

} // namespace

// The main texture goes into the base's slot and the cap texture into this class's own, which is
// why the destructor here releases the cap alone.
RetWall::RetWall(const ObjectHandle& ownHandle) : OutlineObject(ownHandle, kOutlineProps)
{
    const PropList& defaults = DefaultProps();
    SetTexture(defaults.GetString(kPropTexture, kDefaultTexture));
    AssignNamedTexture(capTexture, capTextureName, defaults.GetString(kPropCapTexture, kDefaultCapTexture));
    CreateModel("RetWall");
}

RetWall::~RetWall()
{
    AssignResource(capTexture, static_cast<Texture*>(nullptr));
}

void RetWall::InitClass()
{
    InitClassDefaults<Object>(ClassIds::RetWall, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeRetWallRows(list, PanelMode::kTool, PanelValues()); });
}

void RetWall::Init(const Vec3List& points, const std::vector<float>& sharpness, bool closed,
                   const std::vector<float>& widths, const std::vector<float>& heights, float newCutHeight,
                   bool newCutTerrain, bool newAutoHeight, bool newReverseCutDir, bool newUseCap, bool newLevel)
{
    // A new wall takes the next priority of its band; Load uses the stored one instead.
    updatePriority = NextUpdatePriority(kBand);
    SetBandOutline(kChannels, points, sharpness, closed, widths, heights);
    // Load also turns a cut height that is not finite into 0, and SetPropertyText refuses one, so
    // the cut is worked out from a real number.
    cutHeight = std::isfinite(newCutHeight) ? newCutHeight : 0.0f;
    cutTerrain = newCutTerrain;
    autoHeight = newAutoHeight;
    reverseCutDir = newReverseCutDir;
    useCap = newUseCap;
    level = newLevel;
    // Comes last because Rebuild reads the outline and cutTerrain.
    Rebuild(true);
}

// ---- Drawing and picking

void RetWall::Draw(DrawContext& context)
{
    if ((!texture && !textureName.empty()) || (!capTexture && !capTextureName.empty())) {
        EnsureTextures();
        if (texture || capTexture)
            BuildMesh();
    }
    if (!DrawModel(context))
        return;
    const SceneHost& host = SceneHost::Get();
    if (GetParent().Resolve() || host.IsWalkthroughRunning())
        return;
    if (IsSelected()) {
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
        context.AddRenderItem(std::make_unique<RetWallHandlesItem>(*this));
    } else if (HasFlag(kFlagHighlighted)) {
        shape.Draw(context, host.IsSubObjectMode(), false, 0xFFA0A0A0u);
    }
}

// ---- Changes

void RetWall::Update()
{
    // Works only while the terrain is dirty. The steps match Rebuild's, but nothing is invalidated
    // and the scene is not told, since the terrain's own change is what led here.
    Object* terrain = SceneHost::Get().GetTerrain();
    if (!terrain || !terrain->IsDirty())
        return;
    SetDirty();
    BuildMesh();
    // A cutting wall reaches as far as its curve is long, and 0 stands for no cut. It must be set
    // before UpdateBounds, which adds it to the box.
    cutRadius = cutTerrain ? CurveLength() : 0.0f;
    UpdateBounds();
    BuildCutOutline();
}

// The base class calls this form after property and outline changes, so those always notify the
// terrain and the scene.
void RetWall::Rebuild()
{
    Rebuild(true);
}

void RetWall::Rebuild(bool notify)
{
    SetDirty();
    BuildMesh();
    cutRadius = cutTerrain ? CurveLength() : 0.0f;
    // Without notification the wall's own state is brought up to date, but the terrain is not
    // asked to redo the cut.
    if (!notify) {
        UpdateBounds();
        BuildCutOutline();
        NoteBoundsChanged();
        return;
    }
    // The mesh follows the edit while the terrain work waits. The bounds stay as they were, so the
    // Rebuild in EndEdit still knows which ground the former cut covered.
    if (IsBeingEdited() || IsTerrainBeingEdited())
        return;
    // This is still the old box; after UpdateBounds the new one is invalidated as well. A wall
    // moved from one end of the garden to the other needs both: the first to give the ground back,
    // the second to cut it.
    if (!bounds.IsEmpty() && cutTerrain)
        InvalidateTerrainBox(bounds);
    UpdateBounds();
    BuildCutOutline();
    if (cutTerrain)
        InvalidateTerrainBox(bounds);
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

void RetWall::OnAddedToScene()
{
    // The radius is 0 for a wall that does not cut, so adding one leaves the terrain alone.
    if (std::fabs(cutRadius) >= 1e-6f)
        InvalidateTerrainBox(bounds);
}

void RetWall::OnRemovedFromScene()
{
    // The bounds still cover the cut, so this is the ground that has to come back.
    if (std::fabs(cutRadius) >= 1e-6f)
        InvalidateTerrainBox(bounds);
}

void RetWall::BeginEdit(int kind)
{
    // The terrain enters the edit together with the wall. Rebuild looks at its state to put off
    // the terrain work, and ApplyToTerrain to smooth with fewer passes.
    Object::BeginEdit(kind);
    if (Object* terrain = SceneHost::Get().GetTerrain())
        terrain->BeginEdit(kind);
}

void RetWall::EndEdit()
{
    // Both edits have to end before the Rebuild, which would otherwise stop after the mesh and
    // leave the ground uncut.
    Object::EndEdit();
    if (Object* terrain = SceneHost::Get().GetTerrain())
        terrain->EndEdit();
    Rebuild(true);
}

void RetWall::InvalidateTerrainBox(const Box& box)
{
    if (auto* terrain = SceneTerrain())
        terrain->InvalidateBox(box);
}

void RetWall::EnsureTextures()
{
    EnsureNamedTexture(texture, textureName);
    EnsureNamedTexture(capTexture, capTextureName);
}

bool RetWall::IsTerrainBeingEdited() const
{
    const Object* terrain = SceneHost::Get().GetTerrain();
    return terrain && terrain->IsBeingEdited();
}

void RetWall::UpdateBounds()
{
    // An empty model gives empty bounds, and Rebuild then has no old box to invalidate.
    const Box& box = model->GetBounds();
    if (box.IsEmpty()) {
        bounds.Reset();
        return;
    }
    bounds = box;
    const auto* terrain = SceneTerrain();
    const float cell = terrain ? terrain->GetCellSize() : Terrain::kDefaultResolution;
    const Vec3 centre = box.Center();
    // The box becomes at least a square of this half size in x and z; its height range is kept.
    // With cells of 12 and a radius of 400 that is 96 + 400 = 496. The widening is the same on
    // both sides, so the centre stays the model's, and ApplyToTerrain measures the cut from there.
    const float r = 8.0f * cell + cutRadius;
    bounds.min.x = std::min(bounds.min.x, centre.x - r);
    bounds.min.z = std::min(bounds.min.z, centre.z - r);
    bounds.max.x = std::max(bounds.max.x, centre.x + r);
    bounds.max.z = std::max(bounds.max.z, centre.z + r);
}

// ---- The terrain cut

void RetWall::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    // Lowers the samples that stand above the cut height on the chosen side of the outline: fully
    // up to 0.9 of the radius, then fading out to the radius itself. Afterwards the edge of the
    // cut is smoothed. No sample ends higher than it was. An outline of fewer than three points
    // encloses no area and cuts nothing.
    if (!cutTerrain || cutRadius == 0.0f || cutOutline.points.Size() < 3 || !heights)
        return;
    // Right and bottom are exclusive, as the loops below use them.
    GridRect rect;
    if (!terrain.WorldBoxToCellRect(bounds, rect))
        return;
    const float cell = terrain.GetCellSize();
    const int width = terrain.GetWidth();
    const Vec3 centre = bounds.Center();
    const float r = cutRadius;
    // With a radius of 400 the full cut reaches 360 and k is 1/40, so a sample at 380 gets half of
    // it. The test for a radius of 0 above keeps this division valid.
    const float inner = 0.9f * r;
    const float inner2 = inner * inner;
    const float r2 = r * r;
    const float k = 1.0f / (r - inner);
    // A cut height beyond the samples' range saturates, and the difference is taken in 32 bits, so a deep sample
    // never wraps into one above the cut.
    const int32_t cutH = SaturateToInt16(static_cast<double>(cutHeight) * 16.0);
    // For a closed outline reverseCutDir chooses between the ground within it and the ground
    // around it. Otherwise the cut outline itself bounds the ground to lower, and the flag plays
    // no part in this test.
    const bool inside = cutOutline.closed && shape.IsClosed() ? !reverseCutDir : true;
    const int rectWidth = rect.right - rect.left, rectHeight = rect.bottom - rect.top;
    // This indexes the terrain's whole grid, while local below indexes arrays as large as the
    // rectangle. In a rectangle 50 wide that starts at column 10 and row 20, sample (12, 21) has
    // the local index 52.
    auto at = [&](int x, int z) -> int16_t& {
        return heights[static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    // The ground as it was, and which samples the cut lowered (within the cells they span).
    std::vector<int16_t> before(static_cast<size_t>(rectWidth) * static_cast<size_t>(rectHeight));
    std::vector<uint8_t> lowered(before.size(), 0);
    auto local = [&](int x, int z) {
        return static_cast<size_t>(z - rect.top) * static_cast<size_t>(rectWidth) + static_cast<size_t>(x - rect.left);
    };
    // Samples outside the outline's box are outside the outline.
    Box outlineBox;
    outlineBox.ExtendByPoints(cutOutline.points);
    // Starts inside out, so the first lowered sample sets all four sides. If none is lowered it
    // stays that way, which the test after the loop detects.
    GridRect span{rect.right, rect.bottom, rect.left, rect.top};
    for (int z = rect.top; z < rect.bottom; ++z)
        for (int x = rect.left; x < rect.right; ++x) {
            int16_t& h = at(x, z);
            // Has to be stored before any of the tests skips the sample, because the last loop
            // restores untouched samples from it.
            before[local(x, z)] = h;
            // Samples are in sixteenths of a height unit. A cut height of 100 becomes 1600, and a
            // sample of 1920 gives -320. Ground at or below the cut gives 0 or more and is
            // skipped, so hollows are not filled.
            const int32_t d = cutH - static_cast<int32_t>(h);
            if (d >= 0)
                continue;
            const Vec3 p(static_cast<float>(x) * cell, 0.0f, static_cast<float>(z) * cell);
            // The box comparison spares most far samples the costlier test against the outline.
            const bool inOutline = p.x >= outlineBox.min.x && p.x <= outlineBox.max.x && p.z >= outlineBox.min.z &&
                                   p.z <= outlineBox.max.z && cutOutline.Contains(p);
            if (inOutline != inside)
                continue;
            const float dx = p.x - centre.x, dz = p.z - centre.z;
            const float dist2 = dx * dx + dz * dz;
            int16_t value = h;
            // Squared distances are compared, so the root is needed only in the fading ring.
            if (dist2 < inner2) {
                value = static_cast<int16_t>(cutH);
            } else if (dist2 < r2) {
                // Halfway through the ring a difference of -320 becomes -160, so a sample of 1920
                // ends at 1760 instead of 1600.
                const double blend = (1.0 - (std::sqrt(static_cast<double>(dist2)) - inner) * k) * d;
                value = SaturateToInt16(static_cast<double>(h) + std::trunc(blend));
            }
            // A blend that truncates to 0 near the rim changes nothing, and such a sample is not
            // counted as lowered.
            if (value < h) {
                h = value;
                lowered[local(x, z)] = 1;
                span.left = std::min(span.left, x);
                span.top = std::min(span.top, z);
                // One past the sample, because right and bottom are exclusive.
                span.right = std::max(span.right, x + 1);
                span.bottom = std::max(span.bottom, z + 1);
            }
        }
    if (span.right <= span.left)
        return;
    // The cut's edge is softened, but only around what the cut lowered, and never above the ground it found: the
    // smoothing would otherwise lift a hollow or wear down a slope the wall never touched. A sample kept from the
    // smoothing lies within passes + 1 cells of a lowered one and reads samples up to passes cells further, so the
    // filter runs over the lowered span grown by that much (within the cell rectangle): the same values as over the
    // whole rectangle, at a fraction of the work.
    const int passes = terrain.IsBeingEdited() ? 1 : 4;
    // Four passes give 10 cells and one pass gives 4: passes + 1 for the kept samples, passes for
    // what they read, and one to spare.
    const int margin = 2 * passes + 2;
    // Held within the rectangle, because before and lowered have no entries beyond it.
    const GridRect smooth{std::max(rect.left, span.left - margin), std::max(rect.top, span.top - margin),
                          std::min(rect.right, span.right + margin), std::min(rect.bottom, span.bottom + margin)};
    const int smoothWidth = smooth.right - smooth.left, smoothHeight = smooth.bottom - smooth.top;
    // Covers the smoothing rectangle alone, so it has its own origin and width and cannot be
    // indexed with local.
    std::vector<uint16_t> mask(static_cast<size_t>(smoothWidth) * static_cast<size_t>(smoothHeight), 0);
    auto maskAt = [&](int x, int z) -> uint16_t& {
        return mask[static_cast<size_t>(z - smooth.top) * static_cast<size_t>(smoothWidth) +
                    static_cast<size_t>(x - smooth.left)];
    };
    for (int z = smooth.top; z < smooth.bottom; ++z)
        for (int x = smooth.left; x < smooth.right; ++x)
            if (lowered[local(x, z)])
                maskAt(x, z) = kHeightMaskMarked;
    // Works on the terrain's samples in place, including ground that must not change; the last
    // loop puts that back.
    SmoothHeightGridRect(heights, width, smooth, passes);
    // Grows the marks to the samples that may keep their smoothed height. It must follow the
    // marking and precede the loop that reads the mask.
    DilateHeightMask(mask.data(), smoothWidth, smoothHeight, passes + 1);
    for (int z = smooth.top; z < smooth.bottom; ++z)
        for (int x = smooth.left; x < smooth.right; ++x) {
            const size_t i = local(x, z);
            int16_t& h = at(x, z);
            // Next to the cut, ground of 1600 smoothed to 1570 keeps 1570, while 1630 goes back to
            // 1600. For a lowered sample, before holds the uncut height, so smoothing may lift it
            // off the cut but not above the old ground.
            h = maskAt(x, z) ? std::min(h, before[i]) : before[i];
        }
}

// ---- Properties

void RetWall::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // The values are matched to PanelValues by position, not by name.
    MakeRetWallRows(list, PanelMode::kObject,
                    {textureName, capTextureName, shape.IsClosed(), shape.GetChannelValue(0), shape.GetChannelValue(1),
                     shape.GetSharpness(), level, autoHeight, cutTerrain, reverseCutDir, cutHeight});
}

void RetWall::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    // The wall's own properties are handled here and end in the Rebuild below; other ids go to the
    // base class.
    switch (id) {
    case kPropCapTexture:
        AssignNamedTexture(capTexture, capTextureName, text);
        break;
    case kPropLevel:
        level = ParseFlag(text);
        break;
    case kPropAutoHeight:
        autoHeight = ParseFlag(text);
        break;
    case kPropCutTerrain: {
        // The old box has to be invalidated while it is still known to hold a cut. Once the flag
        // is off, Rebuild invalidates nothing.
        const bool on = ParseFlag(text);
        // The ground under the former cut comes back at the terrain's next update.
        if (cutTerrain && !on && !bounds.IsEmpty())
            InvalidateTerrainBox(bounds);
        cutTerrain = on;
        break;
    }
    case kPropReverseCut:
        reverseCutDir = ParseFlag(text);
        break;
    case kPropCutHeight: {
        const float value = PropertyStream::ParseFloat(text.c_str());
        // Keeps the former height and builds nothing.
        if (!std::isfinite(value))
            return;
        cutHeight = value;
        break;
    }
    default:
        // The base rebuilds by itself when it accepts a change, so returning here avoids a second
        // build.
        OutlineObject::SetPropertyText(id, text, blob);
        return;
    }
    Rebuild(true);
}

void RetWall::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropCapTexture:
        text = capTextureName;
        break;
    case kPropLevel:
        text = IntText(level ? 1 : 0);
        break;
    case kPropAutoHeight:
        text = IntText(autoHeight ? 1 : 0);
        break;
    case kPropCutTerrain:
        text = IntText(cutTerrain ? 1 : 0);
        break;
    case kPropReverseCut:
        text = IntText(reverseCutDir ? 1 : 0);
        break;
    case kPropCutHeight:
        text = Prop::FormatFloat(cutHeight);
        break;
    default:
        OutlineObject::GetPropertyText(id, text, blob);
        break;
    }
}

void RetWall::AddToMaterialList()
{
    AddLengthToMaterialList("Building", kNameStringId);
}

// ---- File

void RetWall::Save(PropertyStream& stream)
{
    Object::Save(stream);
    // Load tells the two record layouts apart by this key. The cut radius is not written, as
    // Rebuild works it out from the curve.
    stream.WriteInt("Version", kVersion);
    stream.WriteString("Texture", textureName);
    stream.WriteInt("UseCap", useCap ? 1 : 0);
    stream.WriteString("CapTexture", capTextureName);
    stream.WriteInt("ReverseCutDir", reverseCutDir ? 1 : 0);
    stream.WriteInt("AutoHeight", autoHeight ? 1 : 0);
    stream.WriteFloat("CutHeight", cutHeight);
    stream.WriteUInt("UpdatePriority", updatePriority);
    stream.WriteInt("Level", level ? 1 : 0);
    stream.WriteInt("CutTerrain", cutTerrain ? 1 : 0);
    shape.Save(stream, false);
}

void RetWall::Load(PropertyStream& stream)
{
    Object::Load(stream);
    int32_t version = 0;
    // A record without the key reads as 0 and is taken for the older layout, the one that Edging
    // also writes.
    stream.ReadInt("Version", version, 0);
    std::string storedTexture, capName;
    if (version != 0) {
        stream.ReadDataName("Texture", storedTexture, kDefaultTexture);
        stream.ReadBool("UseCap", useCap, false);
        stream.ReadDataName("CapTexture", capName, kDefaultCapTexture);
        stream.ReadBool("ReverseCutDir", reverseCutDir, false);
        stream.ReadBool("AutoHeight", autoHeight, false);
        stream.ReadFloat("CutHeight", cutHeight, 0.0f);
        // Read and dropped; Rebuild sets the radius from the loaded curve.
        float storedRadius = 0.0f;
        stream.ReadFloat("CutRadius", storedRadius, 0.0f);
        stream.ReadUInt("UpdatePriority", updatePriority, updatePriority);
        stream.ReadBool("Level", level, false);
        stream.ReadBool("CutTerrain", cutTerrain, false);
        // Keeps the stored order but replaces the band bits, so the wall stays in its own band
        // whatever the record held.
        updatePriority = (updatePriority & ~kBandMask) | kBand;
    } else {
        bool upright = false;
        stream.ReadBool("Upright", upright, false);
        stream.ReadBool("Level", level, false);
        stream.ReadDataName("Texture", storedTexture, kDefaultTexture);
        stream.ReadBool("UseCap", useCap, false);
        stream.ReadDataName("CapTexture", capName, kDefaultCapTexture);
        // The older layout has no cut or automatic height, so these are reset and do not keep what
        // the object had before.
        autoHeight = false;
        cutTerrain = false;
        cutHeight = 0.0f;
        cutRadius = 0.0f;
    }
    // A height that is not a number has no cut to make; it reads as the designed default.
    if (!std::isfinite(cutHeight))
        cutHeight = 0.0f;
    shape.Load(stream, false);
    // Needs the loaded shape, since it looks at the channels the record brought before it fills in
    // missing ones.
    ApplyBandChannelRanges(kChannels);
    SetTexture(storedTexture);
    AssignNamedTexture(capTexture, capTextureName, capName);
    // Comes after the shape, the channels and both textures, which the build depends on. Unlike an
    // edging, the wall is built at once even while the scene is opening.
    Rebuild(true);
}
