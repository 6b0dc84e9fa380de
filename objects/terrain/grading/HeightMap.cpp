/*
 * Turns the brightness of a picture into height changes for the terrain cells under a placed
 * rectangle, and handles that rectangle's drawing, panel and storage. An edit that ends, or a new
 * panel value, runs Rebuild, which lays the outline again, invalidates the ground and drops the
 * cached delta grid when the heights can no longer be reused. BuildDeltaGrid fills that cache from
 * the texture: it maps cells back into the picture, converts brightness with DeltaOf and smooths
 * the result. Storing a new path with SetTexture does not touch the cache, so a Rebuild has to
 * follow it.
 */
#include "objects/terrain/grading/HeightMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "core/base/ClassTable.h"
#include "core/geometry/HeightGrid.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/GradingSupport.h"

namespace {

// Handed to the terrain's BeginEdit whatever kind the map's own edit has.
constexpr int kTerrainEditKind = 2;
constexpr float kExponent = (HeightMap::kTaper + 15.0f) * 0.06f;

// The values of the panel rows: a new map's (the class's defaults) or a map's own.
struct PanelValues
{
    std::string picture = HeightMap::kDefaultPicture;
    float width = 120.0f;
    float length = 120.0f;
    float height = 48.0f;
};

// The rows after the title, the same in both panel modes.
void MakeHeightMapRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const auto lengthKind = static_cast<int32_t>(UnitKind::Length);
    list.Add(Object::OptionsRow(HeightMap::kPropOptions));
    list.Add(Prop(HeightMap::kPropPicture, values.picture, Prop::kTypeTexture, StringResourceFirstLine(kMaterial),
                  "data\\heightmap\\", StringResourceFirstLine(HeightMap::kCategoryStringId),
                  static_cast<uint32_t>(ClassIds::HeightMap)));
    list.Add(Prop::FloatNumber(HeightMap::kPropWidth, lengthKind, values.width, 2, 60.0f, 5952.0f,
                               StringResourceFirstLine(kWidth)));
    list.Add(Prop::FloatNumber(HeightMap::kPropLength, lengthKind, values.length, 2, 60.0f, 5952.0f,
                               StringResourceFirstLine(kLength)));
    // The range reaches below zero because a negative height digs the relief into the ground
    // instead of raising it.
    list.Add(Prop::FloatNumber(HeightMap::kPropHeight, lengthKind, values.height, 2, -600.0f, 600.0f,
                               StringResourceFirstLine(HeightMap::kHeightStringId)));
}

} // namespace

HeightMap::HeightMap(const ObjectHandle& ownHandle) : RectangleSculptor(ownHandle) {}

HeightMap::~HeightMap() = default;

void HeightMap::InitClass()
{
    // The default set uses the same row builder as GetProps, fed with an untouched PanelValues, so
    // both panels keep the same rows and limits.
    InitClassDefaults<Object>(ClassIds::HeightMap, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeHeightMapRows(list, PanelValues()); });
}

// The curve is 1 - (1 - brightness)^2.4, which lifts the greys above a straight line. With height
// 48, white gives 16 x 48 = 768; brightness 0.5 gives a share of about 0.81 and so a delta of
// about 622, not 384. A negative height mirrors the sign.
int16_t HeightMap::DeltaOf(float brightness, float height)
{
    // Written as a negated comparison so that a brightness that is not a number also gives 0.
    if (!(brightness > 0.0f))
        return 0;
    const double share = 1.0 - std::pow(1.0 - static_cast<double>(brightness), static_cast<double>(kExponent));
    return SaturateToInt16(16.0 * static_cast<double>(height) * share);
}

void HeightMap::Init(const std::string& path, const Vec3& at, float newWidth, float newLength, float newHeight,
                     float newAngle)
{
    position = at;
    width = newWidth;
    length = newLength;
    topologyHeight = newHeight;
    angle = newAngle;
    // Takes a fresh priority in the sculpting band on every call; Load has to put the stored one
    // back afterwards.
    updatePriority = NextUpdatePriority(Terrain::kSculptBand);
    texturePath = path;
    // Comes last so that the placement is worked out from the values just assigned.
    UpdatePlacement(false);
}

void HeightMap::SetTexture(const std::string& path)
{
    texturePath = path;
}

Texture* HeightMap::PictureTexture()
{
    // Textures live on a device; without one (the document's tests, the fuzz target) there is nothing to read.
    if (!CurrentDevice || !CurrentDevice->D3DDevice || texturePath.empty())
        return nullptr;
    return Resources::GetTexture(texturePath);
}

bool HeightMap::Affects() const
{
    return std::fabs(topologyHeight) >= kHeightTolerance;
}

// Every mode lays the outline again, but only the modes other than kFollowTerrain touch the
// ground. A move keeps the delta grid, since the picture, size and height behind it are the same;
// other changes drop it.
void HeightMap::Rebuild(int mode)
{
    SetDirty();
    rectangle.Build(placement, width, length);
    if (mode == kFollowTerrain)
        return;
    // Invalidates twice on purpose: here the bounds are still the old ones, so the ground the map
    // leaves is redone, and after UpdateBounds the ground it now covers. Without the first call
    // the old relief would stay behind.
    if (Affects())
        InvalidateBounds();
    rectangle.UpdateBounds();
    if (Affects())
        InvalidateBounds();
    if (mode != kMoved)
        DropDeltaGrid();
}

void HeightMap::BuildDeltaGrid()
{
    // Dropped before any check, so each early return below leaves the map without a grid rather
    // than with an outdated one.
    DropDeltaGrid();
    GridRect rect;
    Terrain* terrain = SceneTerrain();
    // A height that is not a number grades nothing either.
    if (!Affects() || !std::isfinite(topologyHeight) || !CellRectOf(terrain, rectangle.bounds, rect))
        return;
    // The inverse placement takes world positions into the rectangle's own frame, where the
    // picture lies unturned around the origin. A placement without an inverse gives no grid.
    Matrix toPicture = placement;
    if (!toPicture.TryInvert())
        return;
    Texture* picture = PictureTexture();
    if (!picture)
        return;
    const int tw = picture->GetWidth();
    const int th = picture->GetHeight();
    if (tw <= 0 || th <= 0)
        return;
    TextureLock lock(*picture, 1, 0);
    const auto* bits = static_cast<const uint8_t*>(lock.Bits());
    // A row must hold at least four bytes per pixel, otherwise the reads below would run past its
    // end.
    if (!bits || lock.Pitch() < static_cast<uint32_t>(tw) * 4u)
        return;

    const int columns = static_cast<int>(rect.Width());
    const int rows = static_cast<int>(rect.Height());
    deltaGrid.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    deltaWidth = columns;
    deltaHeight = rows;
    // Counts only builds that get as far as sampling.
    ++deltaGridBuilds;
    const float cellSize = terrain->GetCellSize();
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const Vec3 world(static_cast<float>(rect.left + i) * cellSize, 0.0f,
                             static_cast<float>(rect.top + j) * cellSize);
            const Vec3 local = world.TransformCoord(toPicture);
            // Local x and z run from minus half to plus half of the size. At width 120, x = -60
            // gives u = 0, x = 0 gives 0.5 and x = 60 gives 1. The sign of z is turned because
            // picture rows count downwards, so positive z reads from the first rows.
            const float u = local.x / width + 0.5f;
            const float v = 0.5f - local.z / length;
            // The cell rectangle encloses a turned rectangle, so its corners can lie outside the
            // picture; those cells keep the 0 from assign. The negated test also skips coordinates
            // that are not numbers, as a width of 0 can produce.
            if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
                continue;
            // The far edge needs the clamp: with 256 pixels, u = 1 rounds to 256 and is brought
            // back to the last column, 255.
            const int px = std::min(RoundToInt(static_cast<double>(tw) * u), tw - 1);
            const int py = std::min(RoundToInt(static_cast<double>(th) * v), th - 1);
            uint32_t pixel = 0;
            // Copied byte by byte into the integer, so the row's start needs no particular
            // alignment.
            std::memcpy(&pixel, bits + static_cast<size_t>(py) * lock.Pitch() + static_cast<size_t>(px) * 4u, 4);
            const float r = static_cast<float>((pixel >> 16) & 0xFF);
            const float g = static_cast<float>((pixel >> 8) & 0xFF);
            const float b = static_cast<float>(pixel & 0xFF);
            // The weights add up to 1, so dividing by 255 brings the brightness into 0 .. 1; pure
            // green, for example, gives 0.59.
            const float brightness = (0.3f * r + 0.59f * g + 0.11f * b) / 255.0f;
            deltaGrid[static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i)] =
                DeltaOf(brightness, topologyHeight);
        }
    // Runs over the whole cell rectangle, zeros outside the picture included, so the relief's
    // border is softened along with its inside.
    SmoothHeightGrid(deltaGrid.data(), columns, rows, kSmoothPasses);
}

// ---- Object

void HeightMap::DrawNow(DrawContext& context)
{
    // A map inside a parent is drawn in the plain colour even when it is selected or highlighted.
    const bool topLevel = GetParent().Index < 0;
    if (IsSelected() && topLevel) {
        rectangle.footprint.Draw(context, Grading::kSelectedColor);
        const Settings* settings = Settings::Get();
        if (settings && settings->GetAutoDimensions())
            rectangle.DrawEdgeLengths(context);
    } else if (HasFlag(kFlagHighlighted) && topLevel) {
        rectangle.footprint.Draw(context, Grading::kHighlightedColor);
    } else {
        rectangle.footprint.Draw(context, Grading::kPlainColor);
    }
}

void HeightMap::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Texture", texturePath);
    SavePlacement(stream, {{"TopologyHeight", topologyHeight}});
}

// Reads into locals first and applies them in one go through Init. A missing width, length or
// height loads as 0, a missing picture as the default one.
void HeightMap::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string path;
    Vec3 at;
    float newWidth = 0.0f, newLength = 0.0f, newAngle = 0.0f, newHeight = 0.0f;
    uint32_t priority = updatePriority;
    stream.ReadDataName("Texture", path, kDefaultPicture);
    stream.ReadVector("Pos", at, Vec3());
    stream.ReadFloat("Width", newWidth, 0.0f);
    stream.ReadFloat("Length", newLength, 0.0f);
    stream.ReadFloat("Angle", newAngle, 0.0f);
    stream.ReadFloat("TopologyHeight", newHeight, 0.0f);
    stream.ReadUInt("UpdatePriority", priority, updatePriority);
    Init(path, at, newWidth, newLength, newHeight, newAngle);
    // Replaces the priority Init has just handed out. The stored order within the band is kept,
    // while the band bits are always set to the sculpting band, whatever the stream held.
    updatePriority = (priority & ~kBandMask) | Terrain::kSculptBand;
}

void HeightMap::HitTest(RayQuery& query)
{
    if (query.Accepts(this) && query.purpose == RayQuery::kPurposeSelection)
        rectangle.HitTest(query, this);
}

// Only picks see the rectangle.
bool HeightMap::ReadyForSharedGroundProbes()
{
    return IsExactly<HeightMap>();
}

void HeightMap::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    if (Terrain* terrain = SceneTerrain())
        terrain->BeginEdit(kTerrainEditKind);
}

void HeightMap::EndEdit()
{
    Object::EndEdit();
    // The terrain may not be in an edit at this point, so its edit is closed only if one is open.
    if (Terrain* terrain = SceneTerrain(); terrain && terrain->IsBeingEdited())
        terrain->EndEdit();
    // With nested edits only the last EndEdit rebuilds, so the ground is not redone at each inner
    // step.
    if (!IsBeingEdited())
        Rebuild(kChanged);
}

void HeightMap::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    if (id == kPropPicture) {
        SetTexture(text);
        Rebuild(kChanged);
        return;
    }
    // Relies on width, length and height having consecutive ids; a new id put between them would
    // be taken for the height below.
    if (id < kPropWidth || id > kPropHeight)
        return;
    const float value = PropertyStream::ParseFloat(text.c_str());
    float& target = id == kPropWidth ? width : id == kPropLength ? length : topologyHeight;
    // Skips changes too small to matter, and through the negated test also text that parses to
    // something that is not a number.
    if (!(std::fabs(value - target) > kHeightTolerance))
        return;
    // A flat map no longer invalidates in Rebuild: the old relief is dropped here.
    if (id == kPropHeight && !(std::fabs(value) >= kHeightTolerance))
        InvalidateBounds();
    target = value;
    Rebuild(kChanged);
}

void HeightMap::GetPropertyText(int id, std::string& text, PropBlob*)
{
    switch (id) {
    case kPropPicture:
        text = texturePath;
        return;
    case kPropWidth:
        text = FloatText(width);
        return;
    case kPropLength:
        text = FloatText(length);
        return;
    case kPropHeight:
        text = FloatText(topologyHeight);
        return;
    default:
        return;
    }
}

void HeightMap::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeHeightMapRows(list, {texturePath, width, length, topologyHeight});
}
