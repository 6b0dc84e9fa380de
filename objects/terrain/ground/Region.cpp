#include "objects/terrain/ground/Region.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/io/Resource.h"
#include "core/math/MathUtil.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/RegionMask.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"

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

// The distance from the cell centres inside the outline to the outline's nearest point. A drawn outline is a dense
// curve of many points, so its points are taken in runs along it, each in its box. The cells are searched in blocks,
// each with only the runs that may hold the nearest point of one of its cells: every cell of a block lies within the
// smallest of the runs' farthest reaches over the block, so a run whose box comes no nearer to the block than that
// holds no cell's nearest point. A block that keeps many runs is split in four, and each quarter sifts its parent's
// runs again. A cell then reads first the run that held its neighbour's nearest point, and the others only where
// their boxes come nearer than the best point found. The distance itself is the same sum of squares a plain search
// over all points takes, and every bound is widened by far more than its rounding, so the answer is the plain
// search's.
class NearestPointField
{
public:
    // Takes the outline's points for a grid whose cell (i, j) lies at ((gridLeft + i) * cellSize, (gridTop + j) *
    // cellSize); what the last outline left behind is cleared but its room kept.
    void Reset(const Vec3List& points, int gridLeft, int gridTop, float gridCellSize)
    {
        left = gridLeft;
        top = gridTop;
        cellSize = gridCellSize;
        xs.clear();
        zs.clear();
        runs.clear();
        for (const Vec3& p : points)
            if (std::isfinite(p.x) && std::isfinite(p.z)) {
                xs.push_back(p.x);
                zs.push_back(p.z);
            }
        for (size_t first = 0; first < xs.size(); first += kRun) {
            const size_t last = std::min(xs.size(), first + kRun);
            Run run;
            run.first = static_cast<uint32_t>(first);
            run.last = static_cast<uint32_t>(last);
            run.x0 = *std::min_element(xs.begin() + static_cast<ptrdiff_t>(first),
                                       xs.begin() + static_cast<ptrdiff_t>(last));
            run.x1 = *std::max_element(xs.begin() + static_cast<ptrdiff_t>(first),
                                       xs.begin() + static_cast<ptrdiff_t>(last));
            run.z0 = *std::min_element(zs.begin() + static_cast<ptrdiff_t>(first),
                                       zs.begin() + static_cast<ptrdiff_t>(last));
            run.z1 = *std::max_element(zs.begin() + static_cast<ptrdiff_t>(first),
                                       zs.begin() + static_cast<ptrdiff_t>(last));
            runs.push_back(run);
        }
    }

    // Writes the distance of every cell of the w x h grid marked inside (row by row); leaves the others.
    void Fill(const std::vector<uint8_t>& inside, int w, int h, std::vector<float>& distance)
    {
        if (runs.empty() || w <= 0 || h <= 0)
            return;
        width = w;
        insideMask = &inside;
        out = &distance;
        // Inside cells counted over every rectangle from the grid's corner: a block without any is skipped whole.
        const size_t stride = static_cast<size_t>(w) + 1;
        insideSums.assign(stride * (static_cast<size_t>(h) + 1), 0);
        for (size_t j = 0; j < static_cast<size_t>(h); ++j)
            for (size_t i = 0; i < static_cast<size_t>(w); ++i)
                insideSums[(j + 1) * stride + i + 1] = insideSums[j * stride + i + 1] +
                                                       insideSums[(j + 1) * stride + i] - insideSums[j * stride + i] +
                                                       inside[j * static_cast<size_t>(w) + i];
        kept.resize(runs.size());
        for (size_t r = 0; r < runs.size(); ++r)
            kept[r] = static_cast<uint32_t>(r);
        Block(0, w, 0, h, 0, kept.size());
    }

private:
    // Points to a run.
    static constexpr size_t kRun = 32;
    // A block of at most this many cells, or with at most this many runs, is searched cell by cell.
    static constexpr int kLeafCells = 16;
    static constexpr size_t kLeafRuns = 4;
    // A bound is trusted only this far: float rounding of a distance is a few parts in ten million.
    static constexpr float kSlack = 1e-5f;

    struct Run
    {
        uint32_t first = 0, last = 0;
        float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    };

    float X(int i) const { return static_cast<float>(left + i) * cellSize; }
    float Z(int j) const { return static_cast<float>(top + j) * cellSize; }

    int InsideCount(int i0, int i1, int j0, int j1) const
    {
        const size_t stride = static_cast<size_t>(width) + 1;
        auto at = [&](int i, int j) { return insideSums[static_cast<size_t>(j) * stride + static_cast<size_t>(i)]; };
        return at(i1, j1) - at(i0, j1) - at(i1, j0) + at(i0, j0);
    }

    // Cells [i0, i1) x [j0, j1) with the runs kept[begin, end) that may hold the nearest point of one of them.
    void Block(int i0, int i1, int j0, int j1, size_t begin, size_t end)
    {
        if (InsideCount(i0, i1, j0, j1) == 0)
            return;
        const int wide = i1 - i0, high = j1 - j0;
        if (wide * high <= kLeafCells || end - begin <= kLeafRuns) {
            Leaf(i0, i1, j0, j1, begin, end);
            return;
        }
        // The block's cell centres span [x0, x1] x [z0, z1]; a run's middle point bounds its reach.
        const float x0 = X(i0), x1 = X(i1 - 1), z0 = Z(j0), z1 = Z(j1 - 1);
        float farSquared = std::numeric_limits<float>::infinity();
        for (size_t k = begin; k < end; ++k) {
            const Run& run = runs[kept[k]];
            const size_t middle = (run.first + run.last) / 2;
            const float px = xs[middle], pz = zs[middle];
            const float fx = std::max(std::fabs(px - x0), std::fabs(px - x1));
            const float fz = std::max(std::fabs(pz - z0), std::fabs(pz - z1));
            farSquared = std::min(farSquared, fx * fx + fz * fz);
        }
        const float reach = std::sqrt(farSquared) * (1.0f + kSlack) + 1e-3f;
        const float reachSquared = reach * reach;
        const size_t keptBegin = kept.size();
        for (size_t k = begin; k < end; ++k) {
            const uint32_t r = kept[k];
            const Run& run = runs[r];
            const float nx = std::max({run.x0 - x1, x0 - run.x1, 0.0f});
            const float nz = std::max({run.z0 - z1, z0 - run.z1, 0.0f});
            if (nx * nx + nz * nz <= reachSquared)
                kept.push_back(r);
        }
        const size_t keptEnd = kept.size();
        const int im = wide > 1 ? i0 + wide / 2 : i1;
        const int jm = high > 1 ? j0 + high / 2 : j1;
        Block(i0, im, j0, jm, keptBegin, keptEnd);
        if (im < i1)
            Block(im, i1, j0, jm, keptBegin, keptEnd);
        if (jm < j1) {
            Block(i0, im, jm, j1, keptBegin, keptEnd);
            if (im < i1)
                Block(im, i1, jm, j1, keptBegin, keptEnd);
        }
        kept.resize(keptBegin);
    }

    // The least squared distance from (x, z) to the run's points, or best if none is nearer.
    float Scan(const Run& run, float x, float z, float best) const
    {
        size_t k = run.first;
#if defined(__SSE2__)
        // Four points at once, each lane the same differences, squares and sum as one point's.
        const __m128 qx = _mm_set1_ps(x), qz = _mm_set1_ps(z);
        __m128 least = _mm_set1_ps(best);
        for (; k + 4 <= run.last; k += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&xs[k]), qx);
            const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&zs[k]), qz);
            least = _mm_min_ps(least, _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)));
        }
        least = _mm_min_ps(least, _mm_movehl_ps(least, least));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, 1));
        best = _mm_cvtss_f32(least);
#endif
        for (; k < run.last; ++k) {
            const float dx = xs[k] - x, dz = zs[k] - z;
            best = std::min(best, dx * dx + dz * dz);
        }
        return best;
    }

    void Leaf(int i0, int i1, int j0, int j1, size_t begin, size_t end)
    {
        const std::vector<uint8_t>& inside = *insideMask;
        const size_t count = end - begin;
        boxes.resize(4 * count);
        float* bx0 = boxes.data();
        float* bx1 = bx0 + count;
        float* bz0 = bx1 + count;
        float* bz1 = bz0 + count;
        for (size_t t = 0; t < count; ++t) {
            const Run& run = runs[kept[begin + t]];
            bx0[t] = run.x0;
            bx1[t] = run.x1;
            bz0[t] = run.z0;
            bz1[t] = run.z1;
        }
        nearSquared.resize(count);
        float* nearest = nearSquared.data();
        size_t seed = count;
        for (int j = j0; j < j1; ++j) {
            const float z = Z(j);
            for (int i = i0; i < i1; ++i) {
                const size_t cellIndex = static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i);
                if (!inside[cellIndex])
                    continue;
                const float x = X(i);
                // Twice a run's gap along an axis is (a + |a|) + (b + |b|) of its two signed gaps, exactly, as at most
                // one is above nought: sums rather than choices, so that the loop takes several runs at once.
                for (size_t t = 0; t < count; ++t) {
                    const float ax = bx0[t] - x, bx = x - bx1[t], az = bz0[t] - z, bz = z - bz1[t];
                    const float nx = (ax + std::fabs(ax)) + (bx + std::fabs(bx));
                    const float nz = (az + std::fabs(az)) + (bz + std::fabs(bz));
                    nearest[t] = (nx * nx + nz * nz) * (0.25f - 0.25f * kSlack);
                }
                // The run that held the last cell's nearest point mostly holds this one's too: read first, it leaves
                // few others near enough to read.
                if (seed >= count)
                    seed = static_cast<size_t>(std::min_element(nearest, nearest + count) - nearest);
                float best = Scan(runs[kept[begin + seed]], x, z, std::numeric_limits<float>::infinity());
                const size_t first = seed;
                for (size_t t = 0; t < count; ++t)
                    if (nearest[t] <= best && t != first) {
                        const float found = Scan(runs[kept[begin + t]], x, z, best);
                        if (found < best) {
                            best = found;
                            seed = t;
                        }
                    }
                (*out)[cellIndex] = std::sqrt(best);
            }
        }
    }

    int left = 0, top = 0;
    float cellSize = 1.0f;
    int width = 0;
    // The finite points in outline order, and their runs.
    std::vector<float> xs, zs;
    std::vector<Run> runs;
    // The runs every block on the way down kept, each block's after its parent's.
    std::vector<uint32_t> kept;
    // A leaf's run boxes side by side, and their squared distances from one cell.
    std::vector<float> boxes, nearSquared;
    std::vector<int32_t> insideSums;
    const std::vector<uint8_t>* insideMask = nullptr;
    std::vector<float>* out = nullptr;
};

// What a profile's build works in.
struct ProfileScratch
{
    std::vector<std::vector<float>> crossings;
    std::vector<uint8_t> inside;
    std::vector<float> distance;
    NearestPointField field;
};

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
    AssignResource(maskTexture, static_cast<Texture*>(nullptr));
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
    Object::Load(stream);
    std::string texture;
    std::string ignored;
    stream.ReadString("GroundTexture", texture, kDefaultTexture);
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
    Rebuild(kRebuildChange);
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

void Region::Update()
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
    BoundsChanged();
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
    for (int k = 0; k < n; ++k) {
        const Vec3& p = outline[k];
        const Vec3& q = outline[(k + 1) % n];
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(q.x) || !std::isfinite(q.z) || p.z == q.z)
            continue;
        const float zlo = std::min(p.z, q.z), zhi = std::max(p.z, q.z);
        const int first = std::max(0, SaturateToInt32(std::floor(zlo / cell)) - rect.top);
        const int last = std::min(h - 1, SaturateToInt32(std::ceil(zhi / cell)) - rect.top);
        for (int j = first; j <= last; ++j) {
            const float zj = static_cast<float>(rect.top + j) * cell;
            if (zlo <= zj && zj < zhi)
                crossings[static_cast<size_t>(j)].push_back(p.x + (zj - p.z) * (q.x - p.x) / (q.z - p.z));
        }
    }
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t>& inside = scratch.inside;
    inside.assign(cells, 0);
    for (int j = 0; j < h; ++j) {
        std::vector<float>& row = crossings[static_cast<size_t>(j)];
        std::sort(row.begin(), row.end());
        size_t passed = 0;
        for (int i = 0; i < w; ++i) {
            const float x = static_cast<float>(rect.left + i) * cell;
            while (passed < row.size() && row[passed] < x)
                ++passed;
            inside[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] =
                static_cast<uint8_t>(passed % 2);
        }
    }
    std::vector<float>& distance = scratch.distance;
    distance.assign(cells, 0.0f);
    scratch.field.Reset(outline, rect.left, rect.top, cell);
    scratch.field.Fill(inside, w, h, distance);
    float maxD = 0.0f;
    for (float& d : distance) {
        if (!(d >= margin))
            d = 0.0f;
        maxD = std::max(maxD, d);
    }
    // No cell inside the outline: the region changes nothing.
    if (!(maxD > 0.0f))
        return;
    const float e = topologyTaper * 0.01f * 7.6f + 2.4f;
    heightDeltas.assign(distance.size(), int16_t{0});
    for (size_t k = 0; k < distance.size(); ++k) {
        const float d = distance[k];
        if (d <= 0.0f)
            continue;
        const double profile = 1.0 - std::pow(1.0 - static_cast<double>(d / maxD), static_cast<double>(e));
        const double delta = 16.0 * static_cast<double>(topologyHeight) * profile;
        heightDeltas[k] = static_cast<int16_t>(std::clamp<double>(std::trunc(delta), -32768.0, 32767.0));
    }
    unsmoothedDeltas = heightDeltas;
    lastProfilePasses = IsBeingEdited() ? 1 : kProfileSmoothing;
    SmoothHeightGrid(heightDeltas.data(), w, h, lastProfilePasses);
    deltaRect = rect;
    ++profileBuilds;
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
