#include "objects/terrain/ground/Region.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/base/TickPath.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/NearestPointField.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/io/Resource.h"
#include "core/math/MathUtil.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/RegionMask.h"
#include "engine/lightmap/LightmapWorkers.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/ground/Path.h"

namespace {

constexpr float kTiny = 1e-6f;
// The pick and visibility boxes reach this far up and down.
constexpr float kVerticalReach = 1200.0f;
constexpr uint32_t kOutlineColor = 0xFFFFFFFFu;
constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;

// String ids of the panel and the material list.
constexpr int kNameId = 6000;
constexpr int kMaterialSizeId = 1828;
constexpr int kTaperId = 6001;
constexpr int kFillCategoryId = 6002;
constexpr int kFillRegionId = 6003;

// The values of the panel rows: a new region's (the class's defaults) or a region's own.
struct PanelValues
{
    std::string material = Region::kDefaultTexture;
    float materialSize = Region::kDefaultMaterialSize;
    float height = 0.0f;
    float taper = 0.0f;
    float sharpness = 0.0f;
};

// The rows after the title, the same in both panel modes.
void AddRegionRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(Region::kPropOptions));
    list.Add(Prop(Region::kPropMaterial, values.material, Prop::kTypeTexture, StringResourceFirstLine(kMaterial),
                  "data\\region\\", StringResourceFirstLine(kFillCategoryId), static_cast<uint32_t>(ClassIds::Region)));
    list.Add(Prop::FloatNumber(Region::kPropMaterialSize, 1, values.materialSize, 2, 12.0f, 144.0f,
                               StringResourceFirstLine(kMaterialSizeId)));
    list.Add(Prop::FloatNumber(Region::kPropHeight, 1, values.height, 2, -120.0f, 120.0f,
                               StringResourceFirstLine(kHeight), -36.0f, 36.0f));
    list.Add(
        Prop::FloatNumber(Region::kPropTaper, 0, values.taper, 0, 0.0f, 100.0f, StringResourceFirstLine(kTaperId)));
    list.Add(Prop(Region::kPropEditPoints, StringResourceFirstLine(kEditPoints), Prop::kTypeToggle, "", ""));
    list.Add(Prop::FloatNumber(Region::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f,
                               StringResourceFirstLine(kSharpness)));
}

// Textures can be had: a program with its registries and a device (the document's own tests, the fuzz target and
// the benchmarks have neither or only the registries).
bool HaveTextures()
{
    return CurrentDevice && Resources::Get().GetRegistry(Resources::RegistryKind::Textures) != nullptr;
}

// At least three distinct points: an outline that encloses something.
bool EnclosesArea(const Vec3List& outline)
{
    if (outline.Size() < 3)
        return false;
    int distinct = 1;
    const Vec3& first = outline[0];
    Vec3 second = first;
    for (const Vec3& p : outline) {
        if (distinct == 1 && !(p == first)) {
            second = p;
            distinct = 2;
        } else if (distinct == 2 && !(p == first) && !(p == second)) {
            return true;
        }
    }
    return false;
}

bool BoxValid(const Box& box)
{
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

// What a profile's build works in.
struct ProfileScratch
{
    std::vector<std::vector<float>> crossings;
    std::vector<uint8_t> inside;
    std::vector<float> distance;
    // The farthest distance each row keeps.
    std::vector<float> rowFarthest;
    // Where each cell's count of crossings changes, for rows crossed many times: w + 1 flags a row, by the row's
    // place among those rows.
    std::vector<uint8_t> flips;
    // Per row: the edges whose crossings start and end there, and its place among the rows crossed many times (or
    // none).
    std::vector<int32_t> rowCrossings;
    std::vector<int32_t> manyRow;
    NearestPointField field;
};

// Rows crossed at least this many times are filled by counting crossings rather than sorting them.
constexpr size_t kManyCrossings = 64;

// Rows of the profile a worker takes at a time.
constexpr size_t kProfileRows = 16;

// The threads a profile's rows are shared out to, for every region: one profile at a time uses them, another built
// meanwhile (on another thread) goes on alone, with the same heights.
SharedLightmapWorkers& Pool()
{
    static SharedLightmapWorkers pool(Region::kMostProfileThreads);
    return pool;
}

// A new transform that keeps the turn and the scale only moved the region.
bool KeepsTurnAndScale(const Matrix& before, const Matrix& after)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            if (!(std::fabs(before.At(row, column) - after.At(row, column)) <= kTiny))
                return false;
    return true;
}

} // namespace

Region::Region(const ObjectHandle& ownHandle) : Region(ownHandle, Closing::kClosed) {}

Region::Region(const ObjectHandle& ownHandle, Closing pointEdits)
    : OutlineOwner(ownHandle, KeepsTurnAndScale, pointEdits)
{
    SetFlag(kFlagCastsShadows, false);
    bounds.Reset();
    shape.SetClosed(true);
    Matrix::SetGroundTextureMapping(materialMapping, Vec3(0.0f, 0.0f, 0.0f), Vec2(materialSize, -materialSize));
    if (HaveTextures())
        CreateRegionMaskTexture(maskTexture);
    const PropList& defaults = DefaultProps();
    groundTextureName = defaults.GetString(kPropMaterial, kDefaultTexture);
}

Region::~Region()
{
    ReleaseRegionMaskTexture(maskTexture);
    AssignResource(groundTexture, static_cast<Texture*>(nullptr));
}

void Region::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Region, DefaultProps(), kPropTitle, kNameId,
                              [](PropList& list) { AddRegionRows(list, PanelValues()); });
}

// ---- Object

void Region::Load(PropertyStream& stream)
{
    LoadRecord(stream);
    Rebuild(kRebuildChange);
}

void Region::LoadRecord(PropertyStream& stream)
{
    Object::Load(stream);
    std::string texture;
    std::string ignored;
    stream.ReadDataName("GroundTexture", texture, kDefaultTexture);
    stream.ReadString("GrassTexture", ignored, kShellTexture);
    stream.ReadFloat("TopologyHeight", topologyHeight, 0.0f);
    stream.ReadFloat("TopologyTaper", topologyTaper, 0.0f);
    stream.ReadUInt("RenderPriority", renderPriority, renderPriority);
    stream.ReadUInt("UpdatePriority", updatePriority, updatePriority);
    float size = materialSize;
    stream.ReadFloat("MaterialSize", size, materialSize);
    // A height, taper or size that is not a number would poison the profile and the mapping.
    if (!std::isfinite(topologyHeight))
        topologyHeight = 0.0f;
    if (!std::isfinite(topologyTaper))
        topologyTaper = 0.0f;
    if (!std::isfinite(size) || size <= 0.0f)
        size = kDefaultMaterialSize;
    materialSize = size;
    renderPriority = InBand(renderPriority);
    updatePriority = InBand(updatePriority);
    shape.Load(stream, false);
    shape.SetClosed(true);
    SetGroundTexture(texture);
}

void Region::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("GroundTexture", groundTextureName);
    stream.WriteString("GrassTexture", kShellTexture);
    stream.WriteFloat("TopologyHeight", topologyHeight);
    stream.WriteFloat("TopologyTaper", topologyTaper);
    stream.WriteUInt("RenderPriority", renderPriority);
    stream.WriteUInt("UpdatePriority", updatePriority);
    stream.WriteFloat("MaterialSize", materialSize);
    shape.Save(stream, false);
}

void Region::Draw(DrawContext& context)
{
    DrawOutline(context);
}

BRELLOW_TICK_PATH void Region::Update()
{
    if (Object* terrain = SceneHost::Get().GetTerrain(); terrain && terrain->IsDirty())
        Rebuild(kRebuildGround);
}

void Region::HitTest(RayQuery& query)
{
    if (!query.Accepts(this) || query.purpose != RayQuery::kPurposeSelection || !BoxValid(bounds))
        return;
    Box box = bounds;
    box.min.y = -kVerticalReach;
    box.max.y = kVerticalReach;
    const Vec3 along = query.end - query.start;
    const float length = along.Length();
    if (!(length > 0.0f) || !IntersectRayBox(box, query.start, along * (1.0f / length), length))
        return;
    Vec3 ground;
    Vec3 normal(0.0f, 1.0f, 0.0f);
    bool found = false;
    if (Terrain* terrain = SceneTerrain()) {
        RayQuery onTerrain(query.start, query.end, RayQuery::kTerrain | RayQuery::kWantNormal);
        terrain->HitTest(onTerrain);
        if (onTerrain.HasHit()) {
            ground = onTerrain.hitPoint;
            normal = onTerrain.hitNormal;
            found = true;
        }
    }
    if (!found) {
        // The plane y = 0 stands in for a ground that is not hit.
        const float dy = query.end.y - query.start.y;
        if (std::fabs(dy) < kTiny)
            return;
        const float t = -query.start.y / dy;
        if (!(t >= 0.0f && t <= 1.0f))
            return;
        ground = query.start + along * t;
    }
    if (!PointInPolygon(GetOutline(), Vec2(ground.x, ground.z)))
        return;
    query.RecordHit(this, ground, normal, (ground - query.start).Length(), -1, 0);
}

// A ground probe is not a selection: Accepts alone.
bool Region::ReadyForSharedGroundProbes()
{
    return IsExactly<Region, Path>();
}

void Region::SetUpdatePriority(uint32_t priority)
{
    updatePriority = priority;
}

void Region::SetRenderPriority(uint32_t priority)
{
    renderPriority = priority;
}

void Region::OnAddedToScene()
{
    if (std::fabs(topologyHeight) >= kTiny)
        InvalidateTerrain(bounds);
}

void Region::OnRemovedFromScene()
{
    if (std::fabs(topologyHeight) >= kTiny)
        InvalidateTerrain(bounds);
}

void Region::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    GridRect rect;
    if (!heights || !terrain.WorldBoxToCellRect(bounds, rect))
        return;
    const std::vector<int16_t>* deltas = GetTerrainDeltas();
    if (!deltas || deltaRect.Width() != rect.Width() || deltaRect.Height() != rect.Height())
        return;
    AddHeightDeltas(heights, terrain.GetWidth(), rect, deltas->data());
}

void Region::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    if (kind == 1 && std::fabs(topologyHeight) < kTiny) {
        terrainEditOpen = false;
        return;
    }
    if (Terrain* terrain = SceneTerrain()) {
        terrain->BeginEdit(kind);
        terrainEditOpen = true;
    }
}

void Region::EndEdit()
{
    Object::EndEdit();
    if (terrainEditOpen) {
        if (Terrain* terrain = SceneTerrain())
            terrain->EndEdit();
        terrainEditOpen = false;
    }
    Rebuild(kRebuildChange);
}

bool Region::ParseFloat(const std::string& text, float& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    float parsed = 0.0f;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

void Region::SetMaterialSize(float size)
{
    materialSize = size;
    Matrix::SetGroundTextureMapping(materialMapping, Vec3(0.0f, 0.0f, 0.0f), Vec2(materialSize, -materialSize));
}

void Region::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    float value = 0.0f;
    switch (id) {
    case kPropMaterial:
        SetGroundTexture(text);
        break;
    case kPropMaterialSize:
        if (ParseFloat(text, value) && value > 0.0f && std::fabs(value - materialSize) >= kTiny)
            SetMaterialSize(value);
        break;
    case kPropHeight:
        if (ParseFloat(text, value) && std::fabs(value - topologyHeight) >= kTiny) {
            topologyHeight = value;
            // Back to flat: the cells under the old relief are rebuilt without it.
            if (std::fabs(value) < kTiny)
                InvalidateTerrain(bounds);
            Rebuild(kRebuildChange);
        }
        break;
    case kPropTaper:
        if (ParseFloat(text, value) && std::fabs(value - topologyTaper) >= kTiny) {
            topologyTaper = value;
            Rebuild(kRebuildChange);
        }
        break;
    case kPropSharpness:
        if (shape.SetSharpnessText(text, blob))
            Rebuild(kRebuildChange);
        break;
    default:
        break;
    }
}

void Region::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropMaterial:
        text = groundTextureName;
        break;
    case kPropMaterialSize:
        text = Prop::FormatFloat(materialSize);
        break;
    case kPropHeight:
        text = Prop::FormatFloat(topologyHeight);
        break;
    case kPropTaper:
        text = Prop::FormatFloat(topologyTaper);
        break;
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        break;
    default:
        break;
    }
}

void Region::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameId);
    AddRegionRows(list, {groundTextureName, materialSize, topologyHeight, topologyTaper, shape.GetSharpness()});
}

void Region::AddToMaterialList()
{
    const std::string title = FileTitle(groundTextureName);
    const std::string fill = StringResourceFirstLine(kFillRegionId);
    // A region without a texture is listed under the fill alone.
    const std::string item = title.empty() ? fill : title + " (" + fill + ")";
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kLandscaping), item,
                                     PolygonArea(GetOutline()), 5);
}

// ---- Region

void Region::Rebuild(int mode)
{
    SetDirty();
    Matrix::SetGroundTextureMapping(materialMapping, Vec3(0.0f, 0.0f, 0.0f), Vec2(materialSize, -materialSize));
    shape.Rebuild(1, 0.0f, -1);
    if (mode == kRebuildGround) {
        UpdateBounds();
        return;
    }
    const bool raises = std::fabs(topologyHeight) >= kTiny;
    if (raises && BoxValid(bounds))
        InvalidateTerrain(bounds);
    UpdateBounds();
    if (raises)
        InvalidateTerrain(bounds);
    if (mode != kRebuildMoved) {
        heightDeltas.clear();
        deltaRect = GridRect();
        DrawMask();
    }
    NoteBoundsChanged();
}

const Vec3List& Region::GetOutline()
{
    return shape.GetCurve().points;
}

void Region::SetGroundTexture(const std::string& name)
{
    groundTextureName = name;
    groundTextureLoaded = false;
    AssignResource(groundTexture, static_cast<Texture*>(nullptr));
}

Texture* Region::GetGroundTexture()
{
    if (!groundTextureLoaded && HaveTextures()) {
        groundTextureLoaded = true;
        AssignResource(groundTexture, groundTextureName.empty() ? nullptr : Resources::GetTexture(groundTextureName));
    }
    return groundTexture;
}

bool Region::DrawOutline(DrawContext& context)
{
    // A frame drawn fast during a drag on the software device shows an unselected region by its outline alone.
    const Settings* settings = Settings::Get();
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        shape.Draw(context, false, false, kOutlineColor);
        return false;
    }
    if (drawFill) {
        if (!BoxValid(bounds))
            return false;
        Box box = bounds;
        box.min.y = -kVerticalReach;
        box.max.y = kVerticalReach;
        if (!context.IsBoxVisible(box))
            return false;
        if (Terrain* terrain = SceneTerrain())
            terrain->DrawRegionLayer(context, bounds, maskTexture, GetGroundTexture(), materialMapping, maskMapping);
    }
    if (IsSelected() && HasNoParent()) {
        const bool points = SceneHost::Get().IsSubObjectMode();
        shape.Draw(context, points, points, kOutlineColor);
    } else if (HasFlag(kFlagHighlighted) && HasNoParent()) {
        shape.Draw(context, false, false, kHighlightColor);
    }
    return true;
}

void Region::BuildTerrainDeltas()
{
    heightDeltas.clear();
    unsmoothedDeltas.clear();
    deltaRect = GridRect();
    Terrain* terrain = SceneTerrain();
    GridRect rect;
    if (!(std::fabs(topologyHeight) >= kTiny) || !terrain || !terrain->WorldBoxToCellRect(bounds, rect))
        return;
    const Vec3List& outline = GetOutline();
    if (!EnclosesArea(outline))
        return;
    const int w = static_cast<int>(rect.Width());
    const int h = static_cast<int>(rect.Height());
    const float cell = terrain->GetCellSize();
    const float margin = 2.0f * cell;
    // Kept between builds, so that a region rebuilt every frame of a drag takes its room only once.
    static thread_local ProfileScratch scratch;
    // Which cells lie inside: per row of cell centres, where the outline's edges cross it (even-odd), so an outline
    // of many points costs its edges once rather than once a cell.
    std::vector<std::vector<float>>& crossings = scratch.crossings;
    if (crossings.size() < static_cast<size_t>(h))
        crossings.resize(static_cast<size_t>(h));
    for (int j = 0; j < h; ++j)
        crossings[static_cast<size_t>(j)].clear();
    const int n = outline.Size();
    const auto rowZ = [&rect, cell](int j) { return static_cast<float>(rect.top + j) * cell; };
    // Every edge that may cross rows: its ends, its lowest and highest z and the rows between them, give or take one.
    const auto eachEdge = [&](auto&& take) {
        for (int k = 0; k < n; ++k) {
            const Vec3& p = outline[k];
            const Vec3& q = outline[(k + 1) % n];
            if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(q.x) || !std::isfinite(q.z) || p.z == q.z)
                continue;
            const float zlo = std::min(p.z, q.z), zhi = std::max(p.z, q.z);
            const int first = std::max(0, SaturateToInt32(std::floor(zlo / cell)) - rect.top);
            const int last = std::min(h - 1, SaturateToInt32(std::ceil(zhi / cell)) - rect.top);
            take(p, q, zlo, zhi, first, last);
        }
    };
    // Every crossing of an edge with a row of cell centres, edge by edge: the row and where along it.
    const auto eachCrossing = [&](auto&& take) {
        eachEdge([&](const Vec3& p, const Vec3& q, float zlo, float zhi, int first, int last) {
            for (int j = first; j <= last; ++j) {
                const float zj = rowZ(j);
                if (zlo <= zj && zj < zhi)
                    take(j, [&] { return p.x + (zj - p.z) * (q.x - p.x) / (q.z - p.z); });
            }
        });
    };
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t>& inside = scratch.inside;
    inside.assign(cells, 0);
    const auto cellX = [&rect, cell](int i) { return static_cast<float>(rect.left + i) * cell; };
    // The first cell centre right of a crossing (w when none is): where the count of that crossing starts. The
    // centres climb with i.
    const auto cellRightOf = [&](float c) {
        const double guess = std::floor(static_cast<double>(c) / cell) - rect.left + 1.0;
        int k = static_cast<int>(std::clamp(guess, 0.0, static_cast<double>(w)));
        while (k > 0 && cellX(k - 1) > c)
            --k;
        while (k < w && !(cellX(k) > c))
            ++k;
        return k;
    };
    std::vector<uint8_t>& flips = scratch.flips;
    // A row crossed many times (an outline of many points going to and fro): a cell is inside when an odd number of
    // crossings lie left of its centre. Such a row does not keep its crossings: each flips the flag of the first
    // centre right of it as it is found, so a long outline costs no list of every crossing and no sort. (Fewer
    // edges than that cannot cross a row so often: short outlines only collect.)
    std::vector<int32_t>& manyRow = scratch.manyRow;
    manyRow.assign(static_cast<size_t>(h), -1);
    if (n >= static_cast<int>(kManyCrossings) && cell > 0.0f && std::isfinite(cell)) {
        // The rows' heights climb with j, so the rows an edge crosses are one run: counted at its two ends.
        std::vector<int32_t>& rowCrossings = scratch.rowCrossings;
        rowCrossings.assign(static_cast<size_t>(h) + 1, 0);
        eachEdge([&](const Vec3&, const Vec3&, float zlo, float zhi, int lo, int hi) {
            while (lo <= hi && !(zlo <= rowZ(lo)))
                ++lo;
            while (hi >= lo && !(rowZ(hi) < zhi))
                --hi;
            if (lo <= hi) {
                ++rowCrossings[static_cast<size_t>(lo)];
                --rowCrossings[static_cast<size_t>(hi) + 1];
            }
        });
        int32_t many = 0;
        int64_t crossed = 0;
        for (int j = 0; j < h; ++j) {
            crossed += rowCrossings[static_cast<size_t>(j)];
            if (crossed >= static_cast<int64_t>(kManyCrossings))
                manyRow[static_cast<size_t>(j)] = many++;
        }
        flips.assign(static_cast<size_t>(many) * (static_cast<size_t>(w) + 1), 0);
    }
    // A crossing that is not a number sends its row back to a sorted list of every crossing.
    bool notANumber = false;
    eachCrossing([&](int j, auto&& at) {
        const float c = at();
        const int32_t m = manyRow[static_cast<size_t>(j)];
        if (m < 0) {
            crossings[static_cast<size_t>(j)].push_back(c);
        } else if (std::isnan(c)) {
            notANumber = true;
        } else {
            flips[static_cast<size_t>(m) * (static_cast<size_t>(w) + 1) + static_cast<size_t>(cellRightOf(c))] ^= 1;
        }
    });
    if (notANumber) {
        std::vector<uint8_t> lost(static_cast<size_t>(h), 0);
        eachCrossing([&](int j, auto&& at) {
            if (manyRow[static_cast<size_t>(j)] >= 0 && std::isnan(at()))
                lost[static_cast<size_t>(j)] = 1;
        });
        for (int j = 0; j < h; ++j)
            if (lost[static_cast<size_t>(j)])
                manyRow[static_cast<size_t>(j)] = -1;
        eachCrossing([&](int j, auto&& at) {
            if (lost[static_cast<size_t>(j)])
                crossings[static_cast<size_t>(j)].push_back(at());
        });
    }
    for (int j = 0; j < h; ++j) {
        uint8_t* insideRow = inside.data() + static_cast<size_t>(j) * static_cast<size_t>(w);
        if (const int32_t m = manyRow[static_cast<size_t>(j)]; m >= 0) {
            const uint8_t* rowFlips = flips.data() + static_cast<size_t>(m) * (static_cast<size_t>(w) + 1);
            uint8_t odd = 0;
            for (int i = 0; i < w; ++i) {
                odd ^= rowFlips[i];
                insideRow[i] = odd;
            }
            continue;
        }
        std::vector<float>& row = crossings[static_cast<size_t>(j)];
        std::sort(row.begin(), row.end());
        size_t passed = 0;
        for (int i = 0; i < w; ++i) {
            const float x = static_cast<float>(rect.left + i) * cell;
            while (passed < row.size() && row[passed] < x)
                ++passed;
            insideRow[i] = static_cast<uint8_t>(passed % 2);
        }
    }
    std::vector<float>& distance = scratch.distance;
    distance.assign(cells, 0.0f);
    scratch.field.Reset(outline, rect.left, rect.top, cell);
    SharedLightmapWorkers& pool = Pool();
    std::unique_lock<std::mutex> poolLock(pool.Mutex(), std::try_to_lock);
    LightmapWorkers* workers = poolLock.owns_lock() ? pool.Get() : nullptr;
    // Each cell's distance and height depend on that cell alone (and the farthest distance of all), so rows may be
    // worked on anywhere in any order.
    // The workers reach the scratch through this: by its name they would find their own threads' scratch.
    NearestPointField& field = scratch.field;
    const auto eachRow = [&](auto&& work) {
        if (workers)
            workers->Run(static_cast<size_t>(h), kProfileRows, [&](size_t first, size_t last, int32_t worker) {
                work(static_cast<int>(first), static_cast<int>(last), worker);
            });
        else
            work(0, h, 0);
    };
    if (workers)
        field.Prepare(inside, w, h, distance, std::numeric_limits<float>::infinity(), workers->GetThreadCount());
    else
        field.Fill(inside, w, h, distance);
    std::vector<float>& rowFarthest = scratch.rowFarthest;
    rowFarthest.assign(static_cast<size_t>(h), 0.0f);
    eachRow([&](int first, int last, int32_t worker) {
        if (workers)
            field.FillRows(first, last, worker);
        for (int j = first; j < last; ++j) {
            float farthest = 0.0f;
            float* row = distance.data() + static_cast<size_t>(j) * static_cast<size_t>(w);
            for (int i = 0; i < w; ++i) {
                float& d = row[i];
                if (!(d >= margin))
                    d = 0.0f;
                farthest = std::max(farthest, d);
            }
            rowFarthest[static_cast<size_t>(j)] = farthest;
        }
    });
    float maxD = 0.0f;
    for (float farthest : rowFarthest)
        maxD = std::max(maxD, farthest);
    // No cell inside the outline: the region changes nothing.
    if (!(maxD > 0.0f))
        return;
    const float e = topologyTaper * 0.01f * 7.6f + 2.4f;
    heightDeltas.assign(distance.size(), int16_t{0});
    eachRow([&](int first, int last, int32_t) {
        const size_t end = static_cast<size_t>(last) * static_cast<size_t>(w);
        for (size_t k = static_cast<size_t>(first) * static_cast<size_t>(w); k < end; ++k) {
            const float d = distance[k];
            if (d <= 0.0f)
                continue;
            const double profile = 1.0 - std::pow(1.0 - static_cast<double>(d / maxD), static_cast<double>(e));
            const double delta = 16.0 * static_cast<double>(topologyHeight) * profile;
            heightDeltas[k] = static_cast<int16_t>(std::clamp<double>(std::trunc(delta), -32768.0, 32767.0));
        }
    });
    if (poolLock.owns_lock())
        poolLock.unlock();
    unsmoothedDeltas = heightDeltas;
    lastProfilePasses = IsBeingEdited() ? 1 : kProfileSmoothing;
    SmoothHeightGrid(heightDeltas.data(), w, h, lastProfilePasses);
    deltaRect = rect;
    ++profileBuilds;
}

void Region::SetProfileThreads(int32_t count)
{
    Pool().SetThreads(count);
}

void Region::UpdateBounds()
{
    bounds.Reset();
    const Vec3List& outline = GetOutline();
    for (const Vec3& p : outline)
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            bounds.Extend(p);
    if (!BoxValid(bounds)) {
        maskMapping = Matrix::Identity();
        return;
    }
    const float dx = std::max(bounds.max.x - bounds.min.x, 1.0f);
    const float dz = std::max(bounds.max.z - bounds.min.z, 1.0f);
    Matrix::SetGroundTextureMapping(maskMapping, bounds.min, Vec2(dx, dz));
}

// ---- Creation

void Region::Init(const Vec3List& points, const std::vector<float>& sharpness, float size)
{
    if (std::isfinite(size) && size > 0.0f)
        materialSize = size;
    shape.SetPoints(Matrix::Identity(), points, sharpness, true, nullptr);
    updatePriority = NextUpdatePriority(kBand);
    renderPriority = NextRenderPriority(kBand);
    Rebuild(kRebuildChange);
}

void Region::RaiseRenderPriority()
{
    renderPriority = NextRenderPriority(kBand);
}

const std::vector<int16_t>* Region::GetTerrainDeltas()
{
    Terrain* terrain = SceneTerrain();
    GridRect rect;
    if (!terrain || !terrain->WorldBoxToCellRect(bounds, rect))
        return nullptr;
    if (heightDeltas.empty() || deltaRect.Width() != rect.Width() || deltaRect.Height() != rect.Height())
        BuildTerrainDeltas();
    if (heightDeltas.empty())
        return nullptr;
    // A moved region keeps its profile: it now lies over the new rectangle.
    deltaRect = rect;
    return &heightDeltas;
}

// ---- Helpers

void Region::DrawMask()
{
    ++maskDraws;
    lastMaskPasses = IsBeingEdited() ? 0 : kMaskSmoothing;
    if (!maskTexture && HaveTextures())
        CreateRegionMaskTexture(maskTexture);
    // An outline that encloses nothing leaves the mask clear.
    static const Vec3List kNothing;
    if (maskTexture)
        RenderRegionMask(maskTexture, EnclosesArea(GetOutline()) ? GetOutline() : kNothing, bounds, lastMaskPasses);
}

void Region::InvalidateTerrain(const Box& box)
{
    if (Terrain* terrain = SceneTerrain())
        terrain->InvalidateBox(box);
}
