#include "objects/water/Pond.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/PlanIndex.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/Plane.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/LightingJob.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/OutlineObject.h"
#include "objects/water/Stream.h"
#include "objects/water/WaterGrid.h"
#include "objects/water/WaterOutline.h"

namespace {

constexpr int kNameStringId = 6071;         // "Pond"
constexpr int kFillStringId = 6072;         // "Fill material"
constexpr int kFillCategoryStringId = 6073; // "Pond Fill"
constexpr int kRockMaterialStringId = 6074;
constexpr int kDepthStringId = 6075;
constexpr int kRockEdgeStringId = 6076;
constexpr int kPerimeterStringId = 6077;
constexpr float kTiny = 1e-6f;
constexpr float kReach = 1200.0f;
constexpr float kNoRim = 9999999.0f;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// The values of the panel rows: a new pond's (the class's defaults) or a pond's own.
struct PanelValues
{
    std::string fill = Pond::kDefaultFill;
    std::string rockTexture = RockBorder::kDefaultTexture;
    bool smooth = false;
    float rockSize = RockBorder::kDefaultSize;
    float depth = Pond::kDefaultDepth;
    float sharpness = 0.0f;
    int32_t rockEdge = 1;
};

// The pond's rows after the region's, the same in both panel modes: of the region's the options, its own fill in
// place of the material and the material size; then the rocks, the depth, the points and the rock border.
void MakePondRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.RemoveIds({Region::kPropHeight, Region::kPropTaper, Region::kPropEditPoints, Region::kPropSharpness});
    list.ReplaceId(Region::kPropMaterial,
                   {Prop(Region::kPropMaterial, values.fill, Prop::kTypeTexture, Text(kFillStringId), "data\\region\\",
                         Text(kFillCategoryStringId), static_cast<uint32_t>(ClassIds::Pond))});
    list.Add(Prop(Pond::kPropRockTexture, values.rockTexture, Prop::kTypeTexture, Text(kRockMaterialStringId),
                  "data\\rock\\", Text(kRockery), static_cast<uint32_t>(ClassIds::Pond)));
    list.Add(Prop::IntWithParams(Pond::kPropRockSmooth, values.smooth ? 1 : 0, Text(kSmoothRocks), Prop::kTypeCheck));
    list.Add(Prop::FloatNumber(Pond::kPropRockSize, 1, values.rockSize, 1, RockBorder::kMinSize, RockBorder::kMaxSize,
                               Text(kRockSize)));
    list.Add(Prop::FloatNumber(Pond::kPropDepth, 1, values.depth, 0, Pond::kMinDepth, Pond::kMaxDepth,
                               Text(kDepthStringId), Pond::kMinDepth, 60.0f));
    list.Add(Prop(Region::kPropEditPoints, Text(kEditPoints), Prop::kTypeToggle, "", ""));
    list.Add(Prop::FloatNumber(Region::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f, Text(kSharpness)));
    list.Add(Prop::IntWithParams(Pond::kPropRockEdge, values.rockEdge, Text(kRockEdgeStringId), Prop::kTypeCheck));
}

// The check box of a channel's value over the edited points: no edited point, differing values, or on and off.
int32_t ChannelValueAsBool(const Shape& shape, int channel)
{
    const float v = shape.GetChannelValue(channel);
    if (v == Shape::kNoEditedPoint)
        return static_cast<int32_t>(0x80000001u);
    if (v == Shape::kMixedValue)
        return 0x7FFFFFFF;
    return v > 0.0f ? 1 : 0;
}

bool Overlaps(const Box& a, const Box& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
           b.min.z <= a.max.z;
}

// The streams of the scene in update order and an index of their boxes in plan, kept from one pond to the next:
// the ponds of a landscape of thousands of streams each ask the index for the few under them instead of walking
// every stream's box. The index is made again whenever the scene's list of streams is another; the boxes that
// change after it was made are followed by the index itself.
struct StreamPlan
{
    std::vector<Object*> streams;
    std::vector<Object*> fresh;
    std::unique_ptr<PlanIndex> plan;
    std::vector<uint32_t> near;
};

// Appends the streams whose box meets the box, in update order.
void StreamsMeeting(const Box& box, std::vector<Stream*>& out)
{
    thread_local StreamPlan cache;
    SceneHost::Get().GetObjectsOfKindInUpdateOrder(ClassIds::Stream, cache.fresh);
    if (!cache.plan || cache.fresh != cache.streams) {
        cache.plan.reset();
        cache.streams.swap(cache.fresh);
        cache.plan = std::make_unique<PlanIndex>(cache.streams);
    }
    cache.near.clear();
    cache.plan->Overlapping(box, cache.near);
    for (uint32_t i : cache.near) {
        Object* object = cache.streams[i];
        if (object && Overlaps(object->GetBounds(), box))
            if (auto* stream = dynamic_cast<Stream*>(object))
                out.push_back(stream);
    }
}

} // namespace

Pond::Pond(const ObjectHandle& ownHandle) : Region(ownHandle)
{
    groundTextureName = DefaultProps().GetString(kPropMaterial, kDefaultFill);
    updatePriority = kPondUpdatePriority;
    topologyHeight = -kDefaultDepth;
    AssignNamedTexture(rockTexture, rockTextureName, RockBorder::kDefaultTexture);
    char name[32];
    std::snprintf(name, sizeof(name), "RockBorder%d", App::Get().NextGeneratedNameNumber());
    AssignResource(rockModel, App::CreateModel(name));
    shape.SetChannelCount(1);
    shape.SetChannelInfo(0, 0.0f, 1.0f, nullptr, true);
}

Pond::~Pond()
{
    wildlife.reset();
    water.reset();
    AssignResource(rockTexture, static_cast<Texture*>(nullptr));
    AssignResource(rockModel, static_cast<Model*>(nullptr));
}

void Pond::InitClass()
{
    InitClassDefaults<Region>(ClassIds::Pond, DefaultProps(), kPropPondTitle, kNameStringId,
                              [](PropList& list) { MakePondRows(list, PanelValues()); });
}

void Pond::Init(const Vec3List& points, const std::vector<float>& sharpness, float depth, float size, bool smooth,
                const std::string& textureFile, bool rockEdge, float fillSize)
{
    if (std::isfinite(fillSize) && fillSize > 0.0f)
        SetMaterialSize(fillSize);
    AssignNamedTexture(rockTexture, rockTextureName, textureFile);
    rockSmooth = smooth;
    rockSize = size;
    shape.SetPoints(Matrix::Identity(), points, sharpness, true, nullptr);
    shape.SetChannelCount(1);
    const std::vector<float> values(static_cast<size_t>(shape.GetNumPoints()), rockEdge ? 1.0f : 0.0f);
    shape.SetChannelInfo(0, 0.0f, 1.0f, &values, true);
    RaiseRenderPriority();
    topologyHeight = std::isfinite(depth) ? -std::clamp(depth, kMinDepth, kMaxDepth) : -kDefaultDepth;
    updatePriority = kPondUpdatePriority;
    Rebuild(kRebuildChange);
}

// ---- File

void Pond::Save(PropertyStream& stream)
{
    stream.WriteString("RockTex", rockTextureName);
    stream.WriteFloat("RockSize", rockSize);
    stream.WriteBool("RockSmooth", rockSmooth);
    Region::Save(stream);
}

void Pond::Load(PropertyStream& stream)
{
    std::string storedTexture;
    stream.ReadDataName("RockTex", storedTexture, RockBorder::kDefaultTexture);
    stream.ReadFloat("RockSize", rockSize, rockSize);
    stream.ReadBool("RockSmooth", rockSmooth, rockSmooth);
    AssignNamedTexture(rockTexture, rockTextureName, storedTexture);
    loading = true;
    Region::Load(stream);
    loading = false;
    updatePriority = kPondUpdatePriority;
    EnsureRockChannel();
    Rebuild(kRebuildChange);
}

void Pond::EnsureRockChannel()
{
    if (shape.GetChannelCount() < 1)
        shape.SetChannelCount(1);
    shape.SetChannelInfo(0, 0.0f, 1.0f, nullptr, true);
}

void Pond::SetUpdatePriority(uint32_t) {}

// ---- Rebuilding

void Pond::Rebuild(int mode)
{
    if (loading)
        return;
    Region::Rebuild(mode);
    water.reset();
    // In a landscape being opened the rocks and the water are laid on the finished ground, from the first update.
    if (SceneHost::Get().IsOpening())
        return;
    LayRockBorder();
    const Object* terrain = SceneHost::Get().GetTerrain();
    if (!IsBeingEdited() && !(terrain && terrain->IsBeingEdited()))
        BuildWater();
}

void Pond::LayRockBorder()
{
    rockLength = rockVolume = 0.0f;
    rockRuns = rockCount = 0;
    if (ModelNode* root = rockModel->GetRootNode()) {
        root->DeleteChildren();
        root->DeleteMeshes();
    }
    rockModel->SetBoundsDirty();
    if (shape.GetChannelCount() < 1)
        return;
    const std::vector<float>& marks = shape.GetChannel(0).values;
    const Vec3List& curve = shape.GetCurve().points;
    const int n = shape.GetNumPoints();
    const int samples = shape.GetCurve().samplesPerSegment;
    auto marked = [&](int i) { return static_cast<size_t>(i) < marks.size() && marks[static_cast<size_t>(i)] > 0.0f; };
    // The runs share one budget of rock vertices, so an outline marked on every other point lays no more than one
    // marked all along.
    int64_t vertices = 0;
    bool spent = false;
    int i = 0;
    while (i < n) {
        if (!marked(i)) {
            ++i;
            continue;
        }
        Vec3List path;
        int j = i;
        for (; j < n && marked(j); ++j)
            for (int k = 0; k < samples && (j * samples + k) < curve.Size(); ++k)
                path.PushBack(curve[j * samples + k]);
        if (!spent) {
            const RockBorder::Layout laid = RockBorder::LayRocks(*rockModel, rockTexture, path, rockSize, rockSmooth,
                                                                 false, RockBorder::kMaxVertices - vertices);
            spent = laid.budgetSpent;
            vertices += laid.vertices;
            rockVolume += laid.volume;
            rockCount += laid.rocks;
        }
        rockLength += PolylineLength(path, false);
        ++rockRuns;
        i = j;
    }
    NoteBoundsChanged();
}

void Pond::BuildWater()
{
    if (!(bounds.min.x <= bounds.max.x && bounds.min.z <= bounds.max.z))
        return;
    const float width = bounds.max.x - bounds.min.x;
    const float depth = bounds.max.z - bounds.min.z;
    // An outline without area in x or z holds no water.
    if (!(width > kTiny) || !(depth > kTiny) || !std::isfinite(width) || !std::isfinite(depth))
        return;
    ++waterBuilds;
    const Vec3List& outline = GetOutline();
    if (RingCrossesItself(outline))
        App::Log("%s", kCrossingLog);
    auto cells = [](float extent) {
        return std::clamp(static_cast<int32_t>(std::lround(extent * 0.25f)), kMinGrid, kMaxGrid);
    };
    int32_t nx = cells(width), nz = cells(depth);
    if (!SceneHost::Get().IsWalkthroughRunning())
        nx = nz = kMinGrid;
    if (CurrentDevice && CurrentDevice->IsSoftware()) {
        nx = std::max(nx / 2, kMinGrid);
        nz = std::max(nz / 2, kMinGrid);
    }
    const float columnStep = width / static_cast<float>(nx - 1);
    const float rowStep = depth / static_cast<float>(nz - 1);
    water = std::make_unique<WaterSurface>();
    water->Build(nx, nz, 4.0f, 0.0f, 13);
    water->SortKey = kWaterSortKey;
    const std::vector<uint8_t> inside =
        EvenOddInsideGrid(outline, bounds.min.x, bounds.min.z, columnStep, rowStep, nx, nz);
    {
        WaterGridWriter grid(*water);
        for (int32_t r = 0; r < nz && r * nx < grid.Count(); ++r)
            for (int32_t c = 0; c < nx; ++c) {
                const int32_t k = r * nx + c;
                const float x = static_cast<float>(c) * columnStep, z = static_cast<float>(r) * rowStep;
                grid.Vertex(k) = MeshVertex(Vec3(bounds.min.x + x, 0.0f, bounds.min.z + z), Vec3(0.0f, 1.0f, 0.0f),
                                            x / kWaterTextureSize, z / kWaterTextureSize);
                grid.Color(k) = WaterGridWriter::White(inside[static_cast<size_t>(k)] ? 255u : 0u);
            }
    }

    // The rim: the lowest point of the outline's curve that no stream covers (a stream running in must not drain
    // the pond); when streams cover all of it, the lowest point regardless.
    // The scene's streams alone, in update order, those whose box meets the pond's: of thousands of streams, a
    // pond's own few are cast.
    std::vector<Stream*> streams;
    StreamsMeeting(bounds, streams);
    rimLow = kNoRim;
    float lowest = kNoRim;
    for (const Vec3& p : outline) {
        if (!std::isfinite(p.y) || !(p.y < rimLow))
            continue;
        lowest = std::min(lowest, p.y);
        RayQuery probe(Vec3(p.x, kReach, p.z), Vec3(p.x, -kReach, p.z), RayQuery::kObjects | RayQuery::kWater, {}, {},
                       nullptr, RayQuery::kPurposeGround);
        bool covered = false;
        for (Stream* stream : streams) {
            stream->HitTest(probe);
            if (probe.HasHit()) {
                covered = true;
                break;
            }
        }
        if (!covered)
            rimLow = p.y;
    }
    if (rimLow == kNoRim) {
        for (const Vec3& p : outline)
            if (std::isfinite(p.y))
                lowest = std::min(lowest, p.y);
        rimLow = lowest == kNoRim ? 0.0f : lowest;
    }
    UpdateWaterLevel();
}

void Pond::UpdateWaterLevel()
{
    if (!water)
        return;
    waterLevel = rimLow - 1.0f;
    const Terrain* terrain = SceneTerrain();
    WaterGridWriter grid(*water);
    unsmoothedAlpha.assign(static_cast<size_t>(grid.Count()), 0);
    for (int32_t k = 0; k < grid.Count(); ++k) {
        MeshVertex& vertex = grid.Vertex(k);
        vertex.position.y = waterLevel;
        uint32_t& color = grid.Color(k);
        if (WaterGridWriter::AlphaOf(color) != 0) {
            const float ground = terrain ? terrain->HeightAt(vertex.position) : 0.0f;
            color = WaterGridWriter::White(ground <= waterLevel ? 255u : 1u);
        }
        unsmoothedAlpha[static_cast<size_t>(k)] = static_cast<uint8_t>(WaterGridWriter::AlphaOf(color));
    }
    grid.SmoothAlpha(8, 2);
}

// ---- Drawing and picking

bool Pond::DrawOutline(DrawContext& context)
{
    if (!Region::DrawOutline(context))
        return false;
    rockModel->Draw(context);
    if (wildlife) {
        wildlife->Step();
        wildlife->DrawFish(context);
    }
    if (water) {
        water->Material.Color.a = 1.0f - transparency * 0.01f;
        water->Draw(context);
    }
    return true;
}

void Pond::HitTest(RayQuery& query)
{
    if (!(query.flags & RayQuery::kWater) || !water) {
        Region::HitTest(query);
        return;
    }
    Vec3 direction;
    float length = 0.0f;
    if (!StartWaterPick(query, this, bounds, kReach, direction, length))
        return;
    const float before = query.hitDistance;
    rockModel->HitTest(query, false);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
    Vec3 crossing;
    if (IntersectSegmentPlane(query.start, query.end, Plane(0.0f, 1.0f, 0.0f, -waterLevel), &crossing) &&
        query.start.y - waterLevel > -kTiny && PointInPolygon(GetOutline(), Vec2(crossing.x, crossing.z)))
        query.RecordHit(this, crossing, Vec3(0.0f, 1.0f, 0.0f), (crossing - query.start).Length(), -1, 1);
}

bool Pond::ReadyForSharedGroundProbes()
{
    if (!IsExactly<Pond>())
        return false;
    if (rockModel)
        rockModel->ReadyForSharedHitTests();
    return true;
}

// ---- Water queries

WaterRippleEmitter* Pond::EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner)
{
    if (!water)
        return nullptr;
    return StartWaterRipples(*this, *water, water->CellAt(bounds, point), strength, frequency, owner);
}

void Pond::AddWaterDrop(const Vec3& point, float strength)
{
    if (const int32_t cell = WaterCellAt(point); cell >= 0)
        water->AddDrop(cell, strength);
}

float Pond::WaterHeightAt(const Vec3& point) const
{
    const int32_t cell = WaterCellAt(point);
    return cell >= 0 ? water->GetHeight(cell) : 0.0f;
}

int32_t Pond::WaterCellAt(const Vec3& point) const
{
    return water ? water->CellAt(bounds, point) : -1;
}

float Pond::GetWaterArea()
{
    return static_cast<float>(EvenOddArea(GetOutline()));
}

// ---- Walkthrough

void Pond::BeginLiveview()
{
    // The fine grid of the walkthrough; the basin and the rocks stay as they are.
    water.reset();
    BuildWater();
}

void Pond::PrepareLiveview()
{
    // The old list goes (with its fish) before the new one fills.
    wildlife.reset();
    wildlife = PondLifeMaker::Get().MakeLife(*this);
}

void Pond::EndLiveview()
{
    // The fish go before the water they swim in; then the editor's coarse grid comes back, so the pond looks in the
    // editor as it looked before the walk (the walk's fine grid holds the water's edge fade in a narrower band).
    wildlife.reset();
    water.reset();
    BuildWater();
}

// ---- Lighting

void Pond::ComputeLighting(LightingJob& job)
{
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job))
        rockModel->AddToLightmapBuilder(*builder);
}

void Pond::ReleaseLighting() {}

void Pond::SaveLighting(DataStream& stream)
{
    rockModel->SaveLightmaps(stream);
}

bool Pond::LoadLighting(DataStream& stream)
{
    return rockModel->LoadLightmaps(stream);
}

void Pond::EndEdit()
{
    // The region's end rebuilds the pond whole, now that no edit holds the water back.
    Region::EndEdit();
}

// ---- Properties

void Pond::GetProps(PropList& list)
{
    AddTitleRow(list, kPropPondTitle, PanelMode::kObject, kNameStringId);
    Region::GetProps(list);
    MakePondRows(list, {groundTextureName, rockTextureName, rockSmooth, rockSize, GetDepth(), shape.GetSharpness(),
                        ChannelValueAsBool(shape, 0)});
}

void Pond::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    float value = 0.0f;
    switch (id) {
    case kPropDepth:
        if (ParseFloat(text, value)) {
            value = std::clamp(value, kMinDepth, kMaxDepth);
            if (std::fabs(value - GetDepth()) >= kTiny) {
                topologyHeight = -value;
                Rebuild(kRebuildChange);
            }
        }
        return;
    case kPropRockTexture:
        AssignNamedTexture(rockTexture, rockTextureName, text);
        LayRockBorder();
        return;
    case kPropRockSize:
        if (ParseFloat(text, value)) {
            rockSize = value;
            LayRockBorder();
        }
        return;
    case kPropRockSmooth:
        rockSmooth = PropertyStream::ParseInt(text.c_str()) > 0;
        LayRockBorder();
        return;
    case kPropRockEdge:
        if (shape.SetChannelText(0, text, blob))
            LayRockBorder();
        return;
    default:
        Region::SetPropertyText(id, text, blob);
        return;
    }
}

void Pond::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    char buffer[64];
    switch (id) {
    case kPropDepth:
        std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(GetDepth()));
        text = buffer;
        return;
    case kPropRockTexture:
        text = rockTextureName;
        return;
    case kPropRockSize:
        std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(rockSize));
        text = buffer;
        return;
    case kPropRockSmooth:
        text = std::to_string(rockSmooth ? 1 : 0);
        return;
    case kPropRockEdge:
        shape.GetChannelText(0, text, blob);
        return;
    default:
        Region::GetPropertyText(id, text, blob);
        return;
    }
}

void Pond::AddToMaterialList()
{
    SceneHost& host = SceneHost::Get();
    const std::string category = Text(ObjectStringIds::kWaterFeatures);
    const std::string base = Text(kNameStringId) + " (" + FileTitle(groundTextureName) + ") - ";
    const float area = GetWaterArea();
    host.AddMaterialItem(category, base + Text(ObjectStringIds::kAreaItem), area, 5);
    host.AddMaterialItem(category, base + Text(kPerimeterStringId), PolylineLength(GetOutline(), false), 1);
    host.AddMaterialItem(category, base + Text(ObjectStringIds::kVolumeItem), area * GetDepth() * 0.75f, 6);
    if (rockLength > 0.0f) {
        const std::string rocks = Text(RockBorder::kNameStringId) + " (" + FileTitle(rockTextureName) + ") - ";
        const std::string landscaping = Text(ObjectStringIds::kLandscaping);
        host.AddMaterialItem(landscaping, rocks + Text(ObjectStringIds::kLengthItem), rockLength, 1);
        host.AddMaterialItem(landscaping, rocks + Text(ObjectStringIds::kVolumeItem), rockVolume, 6);
    }
}
