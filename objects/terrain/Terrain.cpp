#include "objects/terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/base/TickPath.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/PolygonClipping.h"
#include "core/geometry/RayQuery.h"
#include "core/io/DataFileSystem.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/io/Resource.h"
#include "core/math/MathUtil.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapWorkers.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/process/LargePages.h"

namespace {

// The threads the modifiers' changes are prepared on, for every terrain: one update at a time uses them, another
// meanwhile (on another thread) prepares on its own thread, with the same heights.
SharedLightmapWorkers& ThePreparePool()
{
    static SharedLightmapWorkers pool(Terrain::kMostPrepareThreads);
    return pool;
}

// The default when the value is not finite and positive.
float PositiveOr(float value, float fallback)
{
    return std::isfinite(value) && value > 0.0f ? value : fallback;
}

// Windows-style union: an empty rectangle adds nothing.
GridRect Unite(const GridRect& a, const GridRect& b)
{
    const bool emptyA = a.Width() <= 0 || a.Height() <= 0;
    const bool emptyB = b.Width() <= 0 || b.Height() <= 0;
    if (emptyA)
        return emptyB ? GridRect() : b;
    if (emptyB)
        return a;
    return GridRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
}

bool Intersects(const GridRect& a, const GridRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool IsEmpty(const GridRect& r)
{
    return r.Width() <= 0 || r.Height() <= 0;
}

int32_t Trunc(float v)
{
    return SaturateToInt32(v);
}

// The modifiers that prepare their changes apart (PreparesTerrainChange), prepared ahead of their application:
// kPrepareAhead of them at most, so that what a modifier keeps only for its application (an area grader's fields) is
// held for that many at most. Many are prepared on the pool's threads a batch at a time, driven by a thread of
// their own, while the calling thread applies those prepared before them; it waits only for a modifier not yet
// prepared. A preparation reads the ground's extent and cell size, never its heights, and writes only its own
// modifier's cache, so the heights are the same whichever thread prepares what, and when. A few (a drag's one
// modifier), or a pool busy with another ground's, are prepared on the calling thread as the application reaches
// them.
class ModifierPreparation
{
public:
    ModifierPreparation(const Terrain& ground, const std::vector<Object*>& modifiers, const std::vector<char>& taken)
        : terrain(ground), places(modifiers.size(), kNone)
    {
        for (size_t i = 0; i < modifiers.size(); ++i)
            if (taken[i] && modifiers[i]->PreparesTerrainChange()) {
                places[i] = preparing.size();
                preparing.push_back(modifiers[i]);
            }
    }

    ModifierPreparation(const ModifierPreparation&) = delete;
    ModifierPreparation& operator=(const ModifierPreparation&) = delete;

    ~ModifierPreparation()
    {
        if (!feeder.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        moved.notify_all();
        feeder.join();
    }

    // Called before modifiers[i] applies, in their order: its change is prepared when this returns.
    void Ready(size_t i)
    {
        const size_t k = places[i];
        if (k == kNone)
            return;
        if (!started)
            Start();
        if (feeder.joinable()) {
            std::unique_lock<std::mutex> lock(mutex);
            reached = k;
            moved.notify_all();
            moved.wait(lock, [this, k] { return done > k; });
            return;
        }
        if (k < prepared)
            return;
        const size_t first = k;
        prepared = std::min(preparing.size(), first + Terrain::kPrepareAhead);
        // The pool's threads are made only for as many as it shares out.
        SharedLightmapWorkers& pool = ThePreparePool();
        std::unique_lock<std::mutex> poolLock(pool.Mutex(), std::defer_lock);
        if (prepared - first >= LightmapWorkers::kMinimumChunks)
            poolLock.try_lock();
        LightmapWorkers* workers = poolLock.owns_lock() ? pool.Get() : nullptr;
        if (workers)
            workers->Run(prepared - first, 1,
                         [this, first](size_t from, size_t to, int32_t) { Prepare(first + from, first + to); });
        else
            Prepare(first, prepared);
    }

private:
    static constexpr size_t kNone = ~size_t{0};
    // The modifiers of one job on the pool: a few jobs' worth fit in the ones held ahead, so that the pool works on
    // the next while the calling thread applies.
    static constexpr size_t kBatch = Terrain::kPrepareAhead / 2;

    void Prepare(size_t from, size_t to)
    {
        for (size_t m = from; m < to; ++m)
            preparing[m]->PrepareTerrainChange(terrain);
    }

    // At the first modifier that prepares: a pool of several threads, when there are enough modifiers for it and it
    // is free, is held for the whole application and fed by a thread of its own.
    void Start()
    {
        started = true;
        if (std::min(preparing.size(), Terrain::kPrepareAhead) < LightmapWorkers::kMinimumChunks)
            return;
        SharedLightmapWorkers& pool = ThePreparePool();
        heldPool = std::unique_lock<std::mutex>(pool.Mutex(), std::try_to_lock);
        LightmapWorkers* workers = heldPool.owns_lock() ? pool.Get() : nullptr;
        if (!workers) {
            if (heldPool.owns_lock())
                heldPool.unlock();
            return;
        }
        feeder = std::thread([this, workers] { Feed(*workers); });
    }

    // The batches in order, each once the application has come near enough to it.
    void Feed(LightmapWorkers& workers)
    {
        for (size_t first = 0; first < preparing.size();) {
            const size_t end = std::min(preparing.size(), first + kBatch);
            {
                std::unique_lock<std::mutex> lock(mutex);
                moved.wait(lock, [this, end] { return stopping || end <= reached + Terrain::kPrepareAhead; });
                if (stopping)
                    return;
            }
            workers.Run(end - first, 1,
                        [this, first](size_t from, size_t to, int32_t) { Prepare(first + from, first + to); });
            {
                const std::lock_guard<std::mutex> lock(mutex);
                done = end;
            }
            moved.notify_all();
            first = end;
        }
    }

    const Terrain& terrain;
    std::vector<Object*> preparing;
    // Each modifier's place among those preparing, or kNone.
    std::vector<size_t> places;
    // The places prepared so far, when the calling thread prepares.
    size_t prepared = 0;
    bool started = false;

    // The pool held while the feeder runs, and the feeder.
    std::unique_lock<std::mutex> heldPool;
    std::thread feeder;
    // Between the feeder and the calling thread: the place the application has reached, the places prepared, and
    // whether the application ended (it may end early, unwinding).
    std::mutex mutex;
    std::condition_variable moved;
    size_t reached = 0;
    size_t done = 0;
    bool stopping = false;
};

} // namespace

Terrain* SceneTerrain()
{
    return dynamic_cast<Terrain*>(SceneHost::Get().GetTerrain());
}

Terrain::Terrain(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlags(GetFlags() | 0x4C);
    SetSize(kDefaultSize, kDefaultResolution);
    dirtyRect = GridRect();
    EnsureTextures();
}

Terrain::~Terrain()
{
    AssignResource(groundTexture, static_cast<Texture*>(nullptr));
    AssignResource(nearDetailTexture, static_cast<Texture*>(nullptr));
    AssignResource(farDetailTexture, static_cast<Texture*>(nullptr));
    ReleaseLighting();
}

// ---- Object

bool Terrain::IsTerrain() const
{
    return true;
}

void Terrain::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string texture;
    stream.ReadDataName("Texture", texture, kDefaultTexture);
    SetTextureName(texture);
    // A second terrain of a file is dropped by the object block: only the first becomes the scene's.
    if (!SceneHost::Get().GetTerrain())
        AttachToScene();
    std::fill(baseHeights.begin(), baseHeights.end(), int16_t{0});
    InvalidateCells();
}

void Terrain::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Texture", textureName);
}

uint32_t Terrain::GetUpdatePriority() const
{
    return kUpdatePriority;
}

uint32_t Terrain::GetRenderPriority() const
{
    return kRenderPriority;
}

const Box& Terrain::GetBounds()
{
    return bounds;
}

Matrix Terrain::GetTransform()
{
    return Matrix::Identity();
}

void Terrain::SetTransform(const Matrix&) {}

void Terrain::SetSelected(bool)
{
    Object::SetSelected(false);
}

BRELLOW_TICK_PATH void Terrain::Update()
{
    if (SceneHost::Get().IsWalkthroughRunning() || IsEmpty(dirtyRect))
        return;
    UpdateDirtyRegion();
}

void Terrain::SetDirty()
{
    Object::SetDirty();
    SceneHost::Get().TerrainChanged();
}

void Terrain::EndEdit()
{
    Object::EndEdit();
    InvalidateCells();
}

void Terrain::PrepareLiveview()
{
    ComputeVertexShade();
}

void Terrain::EndLiveview()
{
    ComputeVertexShade();
}

// ---- TerrainAccess

void Terrain::AttachToScene()
{
    SceneHost& host = SceneHost::Get();
    host.SetTerrain(*this);
    const Settings* settings = Settings::Get();
    SetSize(settings ? settings->terrainSize : kDefaultSize, settings ? settings->terrainRes : kDefaultResolution);
    if (ClassIds::RenderTerrainLMap != 0) {
        if (Object* made = CreateObjectOf<Object>(ClassIds::RenderTerrainLMap))
            host.AddObjectLater(*made);
    }
}

void Terrain::InvalidateAll()
{
    InvalidateCells();
}

void Terrain::TimeOfDayChanged(int32_t)
{
    ComputeVertexShade();
}

// ---- The grid

void Terrain::SetSize(float size, float resolution)
{
    for (Tile& tile : tiles)
        ReleaseTileBuffer(tile);
    size = PositiveOr(size, kDefaultSize);
    resolution = PositiveOr(resolution, kDefaultResolution);
    const int64_t n = SaturateToInt64(static_cast<double>(size) / resolution);
    const int64_t w = std::clamp<int64_t>((n + 16) / 32 * 32, kMinSamples, kMaxSamples);
    cellSize = resolution;
    invCellSize = 1.0f / resolution;
    width = height = static_cast<int>(w);
    tilesX = width / kTileCells;
    tilesZ = height / kTileCells;
    gridRect = GridRect(0, 0, width, height);
    extent = Vec3(static_cast<float>(width) * cellSize, kVerticalExtent, static_cast<float>(height) * cellSize);
    bounds = Box(Vec3(0.0f, 0.0f, 0.0f), Vec3(extent.x, 0.0f, extent.z));
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    heights.assign(count, 0);
    baseHeights.assign(count, 0);
    shade.assign(count, 255);
    tiles.assign(static_cast<size_t>(tilesX) * static_cast<size_t>(tilesZ), Tile());
    dirtyRect = lastUpdatedRect = GridRect();
    Matrix::SetGroundTextureMapping(groundMapping, Vec3(0.0f, 0.0f, 0.0f), Vec2(kGroundRepeat, -kGroundRepeat));
    Matrix::SetGroundTextureMapping(detailMapping, Vec3(0.0f, 0.0f, 0.0f), Vec2(kDetailRepeat, -kDetailRepeat));
    Matrix::SetGroundTextureMapping(wholeMapping, Vec3(0.0f, 0.0f, 0.0f), Vec2(extent.x, extent.z));
    ClipPlanesOfRect(gridRect, 1.5f, gridClipPlanes);
    BuildBorders();
    SetDirty();
}

int16_t Terrain::SampleAt(int x, int z) const
{
    x = std::clamp(x, 0, width - 1);
    z = std::clamp(z, 0, height - 1);
    return heights[static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

float Terrain::HeightAt(const Vec3& point, Vec3* normal, bool* outside) const
{
    const int32_t x = RoundToInt(static_cast<double>(point.x) * invCellSize);
    const int32_t z = RoundToInt(static_cast<double>(point.z) * invCellSize);
    if (x >= 1 && x < width - 1 && z >= 1 && z < height - 1) {
        const int index = z * width + x;
        if (normal)
            *normal = CellNormal(index);
        if (outside)
            *outside = false;
        return static_cast<float>(heights[static_cast<size_t>(index)]) / 16.0f;
    }
    if (normal)
        *normal = Vec3(0.0f, 1.0f, 0.0f);
    if (outside)
        *outside = true;
    return 0.0f;
}

Vec3 Terrain::CellNormal(int index) const
{
    if (heights.empty())
        return Vec3(0.0f, 1.0f, 0.0f);
    index = std::clamp(index, 0, width * height - 1);
    const int x = index % width;
    const int z = index / width;
    // On the grid's edge the missing neighbour is the sample itself (a one-sided difference).
    const int32_t dx = SampleAt(x - 1, z) - SampleAt(x + 1, z);
    const int32_t dz = SampleAt(x, z - 1) - SampleAt(x, z + 1);
    const float spanX = static_cast<float>(std::min(x + 1, width - 1) - std::max(x - 1, 0));
    const float spanZ = static_cast<float>(std::min(z + 1, height - 1) - std::max(z - 1, 0));
    // The differences span two cells: the vertical part is two cells in sixteenths, so the normal is the surface's.
    const int32_t n = 2 * SaturateToInt16(16.0 * static_cast<double>(cellSize));
    Vec3 v(spanX > 0.0f ? 2.0f * static_cast<float>(dx) / spanX : 0.0f, static_cast<float>(n),
           spanZ > 0.0f ? 2.0f * static_cast<float>(dz) / spanZ : 0.0f);
    const float length = v.Length();
    if (length > 1e-6f)
        v = v * (1.0f / length);
    return v;
}

bool Terrain::WorldBoxToCellRect(const Box& box, GridRect& rect) const
{
    const Vec3 a(box.min.x * invCellSize, box.min.y, box.min.z * invCellSize);
    const Vec3 b(box.max.x * invCellSize, box.max.y, box.max.z * invCellSize);
    // The cell past a box's far side: its start's cell and its extent's cells, as the grid has always counted them.
    // A box reaching 1e30 units out saturates those terms, whose sum would then fall back near nought: there the
    // far side's own cell counts. In 64 bits, so that nothing wraps either.
    const auto after = [](float low, float high) {
        if (std::fabs(low) >= 1e9f || std::fabs(high - low) >= 1e9f)
            return int64_t{Trunc(high)} + 1;
        return int64_t{Trunc(high - low)} + Trunc(low) + 1;
    };
    const int64_t x0 = std::clamp<int64_t>(int64_t{Trunc(a.x)} - 1, 1, width - 2);
    const int64_t z0 = std::clamp<int64_t>(int64_t{Trunc(a.z)} - 1, 1, height - 2);
    const int64_t x1 = std::clamp<int64_t>(after(a.x, b.x), 1, width - 2);
    const int64_t z1 = std::clamp<int64_t>(after(a.z, b.z), 1, height - 2);
    if (x1 - x0 >= 2 && z1 - z0 >= 2) {
        rect = GridRect(static_cast<int32_t>(x0), static_cast<int32_t>(z0), static_cast<int32_t>(x1),
                        static_cast<int32_t>(z1));
        return true;
    }
    rect = GridRect();
    return false;
}

void Terrain::RestoreBaseHeights(const GridRect& rect)
{
    const GridRect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
                     std::min(rect.bottom, height));
    if (IsEmpty(r))
        return;
    for (int32_t z = r.top; z < r.bottom; ++z) {
        const size_t start = static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(r.left);
        std::copy_n(baseHeights.begin() + static_cast<std::ptrdiff_t>(start), r.Width(),
                    heights.begin() + static_cast<std::ptrdiff_t>(start));
    }
}

void Terrain::UpdateMinMax()
{
    int32_t low = 32000, high = -32000;
    for (int16_t h : heights) {
        low = std::min<int32_t>(low, h);
        high = std::max<int32_t>(high, h);
    }
    bounds.min.y = static_cast<float>(low) / 16.0f;
    bounds.max.y = static_cast<float>(high) / 16.0f;
}

// ---- The modifier pipeline

void Terrain::InvalidateCells(const GridRect* rect)
{
    dirtyRect = Unite(dirtyRect, rect ? *rect : gridRect);
    if (IsEmpty(dirtyRect))
        return;
    dirtyRect.left = std::max(dirtyRect.left, 0);
    dirtyRect.top = std::max(dirtyRect.top, 0);
    dirtyRect.right = std::min(dirtyRect.right, width);
    dirtyRect.bottom = std::min(dirtyRect.bottom, height);
    if (IsEmpty(dirtyRect))
        dirtyRect = GridRect();
}

bool Terrain::InvalidateBox(const Box& box)
{
    GridRect rect;
    if (!WorldBoxToCellRect(box, rect))
        return false;
    InvalidateCells(&rect);
    return true;
}

void Terrain::UpdateDirtyRegion()
{
    if (!IsBeingEdited())
        SetDirty();
    std::vector<Object*> modifiers;
    SceneHost::Get().GetObjectsInUpdateOrder(modifiers);
    modifiers.erase(std::remove_if(modifiers.begin(), modifiers.end(),
                                   [this](Object* o) { return o == this || o->ModifiesTerrain() == 0; }),
                    modifiers.end());
    std::vector<char> taken(modifiers.size(), 0);
    size_t left = modifiers.size();
    bool grew = true;
    while (grew && left > 0) {
        grew = false;
        for (size_t i = 0; i < modifiers.size() && left > 0; ++i) {
            if (taken[i])
                continue;
            GridRect rect;
            if (WorldBoxToCellRect(modifiers[i]->GetBounds(), rect) && Intersects(rect, dirtyRect)) {
                dirtyRect = Unite(dirtyRect, rect);
                taken[i] = 1;
                --left;
                grew = true;
            }
        }
    }
    RestoreBaseHeights(dirtyRect);
    {
        // A terrain without heights applies nothing, and so prepares nothing.
        std::optional<ModifierPreparation> preparation;
        if (!heights.empty())
            preparation.emplace(*this, modifiers, taken);
        // A ground of many modifiers (each keeping its changes and working in lists of its own) grows the heap by
        // many stretches in this one pass: each new one in large pages as it comes.
        for (size_t i = 0; i < modifiers.size(); ++i)
            if (taken[i]) {
                if (preparation)
                    preparation->Ready(i);
                modifiers[i]->ApplyToTerrain(*this, heights.data());
                KeepHeapInLargePages();
            }
    }
    const GridRect tileRect = CellRectToTileRect(dirtyRect);
    for (int tz = tileRect.top; tz < tileRect.bottom; ++tz)
        for (int tx = tileRect.left; tx < tileRect.right; ++tx)
            ComputeTileLod(tx, tz);
    ComputeVertexShade(&dirtyRect);
    UpdateMinMax();
    lastUpdatedRect = dirtyRect;
    dirtyRect = GridRect();
}

void Terrain::SetPrepareThreads(int32_t count)
{
    ThePreparePool().SetThreads(count);
}

// ---- Picking

void Terrain::TestCell(RayQuery& query, int x, int z, const Vec3& start, const Vec3& end)
{
    if (x < 0 || z < 0 || x >= width - 1 || z >= height - 1)
        return;
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    auto h = [this](int sx, int sz) { return static_cast<float>(SampleAt(sx, sz)) / 16.0f; };
    const float h00 = h(x, z), h01 = h(x, z + 1), h11 = h(x + 1, z + 1), h10 = h(x + 1, z);
    // Each triangle is widened by 0.1 cell on every side so that neighbouring cells overlap and no ray slips
    // between them; the widened corners stay in the triangle's own plane, so the surface keeps its true heights.
    auto upper = [&](float u, float v) { return Vec3(fx + u, h00 + (h11 - h01) * u + (h01 - h00) * v, fz + v); };
    auto lower = [&](float u, float v) { return Vec3(fx + u, h00 + (h10 - h00) * u + (h11 - h10) * v, fz + v); };
    // The segment in grid units: its direction scaled so that the parameter runs 0 to 1 along it.
    const Vec3 dir = end - start;
    Vec3 point;
    Vec2 uv;
    bool hit =
        IntersectRayTriangle(start, dir, 1.0f, upper(-0.1f, -0.1f), upper(-0.1f, 1.1f), upper(1.1f, 1.1f), &point, &uv);
    if (!hit)
        hit = IntersectRayTriangle(start, dir, 1.0f, lower(-0.1f, -0.1f), lower(1.1f, 1.1f), lower(1.1f, -0.1f), &point,
                                   &uv);
    if (!hit)
        return;
    Vec3 normal(0.0f, 0.0f, 0.0f);
    if ((query.flags & RayQuery::kWantNormal) != 0) {
        // Weights of the corners (x, z), (x, z + 1), (x + 1, z + 1) at the hit, from its place in the cell.
        const float u = std::clamp(point.x - fx, 0.0f, 1.0f);
        const float v = std::clamp(point.z - fz, 0.0f, 1.0f);
        const Vec3 n00 = CellNormal(z * width + x);
        const Vec3 n01 = CellNormal((z + 1) * width + x);
        const Vec3 n11 = CellNormal((z + 1) * width + x + 1);
        const Vec3 n10 = CellNormal(z * width + x + 1);
        normal = (n00 * ((1 - u) * (1 - v))) + (n01 * ((1 - u) * v)) + (n11 * (u * v)) + (n10 * (u * (1 - v)));
        const float length = normal.Length();
        if (length > 1e-6f)
            normal = normal * (1.0f / length);
    }
    const Vec3 world(point.x * cellSize, point.y, point.z * cellSize);
    query.RecordHit(this, world, normal, (world - query.start).Length(), -1, 0);
}

void Terrain::HitTest(RayQuery& query)
{
    if (!query.Accepts(this) || width < 2)
        return;
    Vec3 start(query.start.x * invCellSize, query.start.y, query.start.z * invCellSize);
    Vec3 end(query.end.x * invCellSize, query.end.y, query.end.z * invCellSize);
    const int sx = Trunc(start.x), sz = Trunc(start.z);
    const int ex = Trunc(end.x), ez = Trunc(end.z);
    if (sx == ex && sz == ez && sx >= 1 && sx < width - 1 && sz >= 1 && sz < height - 1) {
        TestCell(query, sx, sz, start, end);
        return;
    }
    bool clipped = false;
    if (!ClipSegmentByPlanes(start, end, gridClipPlanes, 4, clipped)) {
        // Beyond the grid the ground is the plane y = 0.
        const Vec3 dir = query.end - query.start;
        if (std::fabs(dir.y) > 1e-9f) {
            const float t = -query.start.y / dir.y;
            if (t >= 0.0f && t <= 1.0f) {
                const Vec3 point = query.start + dir * t;
                query.RecordHit(this, point, Vec3(0.0f, 1.0f, 0.0f), (point - query.start).Length(), -1, 0);
            }
        }
        return;
    }
    int x = Trunc(start.x), z = Trunc(start.z);
    const int endX = Trunc(end.x), endZ = Trunc(end.z);
    const int stepX = endX > x ? 1 : (endX < x ? -1 : 0);
    const int stepZ = endZ > z ? 1 : (endZ < z ? -1 : 0);
    const float dx = end.x - start.x, dz = end.z - start.z;
    auto firstCrossing = [](int step, int cell, float from, float delta) {
        if (step == 0)
            return 9999999.0f;
        const float boundary = static_cast<float>(step > 0 ? cell + 1 : cell);
        return std::fabs(delta) > 1e-12f ? (boundary - from) / delta : 0.0f;
    };
    float tMaxX = firstCrossing(stepX, x, start.x, dx);
    float tMaxZ = firstCrossing(stepZ, z, start.z, dz);
    const float tDeltaX = stepX != 0 ? 1.0f / std::fabs(dx) : 0.0f;
    const float tDeltaZ = stepZ != 0 ? 1.0f / std::fabs(dz) : 0.0f;
    // A walk can never take more steps than the cells between its ends.
    int64_t budget = std::abs(static_cast<int64_t>(endX) - x) + std::abs(static_cast<int64_t>(endZ) - z) + 2;
    while (x >= 0 && x < width && z >= 0 && z < height && budget-- > 0) {
        const float before = query.hitDistance;
        TestCell(query, x, z, start, end);
        if (query.hitDistance < before || (x == endX && z == endZ))
            return;
        if (tMaxZ < tMaxX) {
            z += stepZ;
            tMaxZ += tDeltaZ;
        } else {
            x += stepX;
            tMaxX += tDeltaX;
        }
    }
}

// The cells' heights and normals, read only.
bool Terrain::ReadyForSharedGroundProbes()
{
    return IsExactly<Terrain>();
}

// ---- Shading

void Terrain::ComputeVertexShade(const GridRect* rect)
{
    const GridRect r = rect ? *rect : gridRect;
    const int x0 = std::max(1, r.left - 2), x1 = std::min(width - 1, r.right + 2);
    const int z0 = std::max(1, r.top - 2), z1 = std::min(height - 1, r.bottom + 2);
    Vec3 light(0.0f, 1.0f, 0.0f);
    float ambient = 0.4f, diffuse = 0.6f;
    if (const Settings* settings = Settings::Get()) {
        if (SceneHost::Get().IsWalkthroughRunning())
            light = -settings->GetSunDirection();
        const TimeOfDayPreset& preset = settings->GetTimeOfDayPreset();
        ambient = 0.3f * preset.ambient[0] + 0.59f * preset.ambient[1] + 0.11f * preset.ambient[2];
        diffuse = 0.3f * preset.diffuse[0] + 0.59f * preset.diffuse[1] + 0.11f * preset.diffuse[2];
    }
    for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x) {
            const int i = z * width + x;
            const float v = std::min(std::max(CellNormal(i).Dot(light), 0.0f) * diffuse + ambient, 1.0f);
            shade[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(Trunc(255.0f * v), 0, 255));
        }
    if (!rect || *rect == gridRect) {
        const float v = std::min(std::max(light.y, 0.0f) * diffuse + ambient, 1.0f);
        const auto b = static_cast<uint8_t>(std::clamp(Trunc(255.0f * v), 0, 255));
        for (int x = 0; x < width; ++x) {
            shade[static_cast<size_t>(x)] = b;
            shade[static_cast<size_t>((height - 1) * width + x)] = b;
        }
        for (int z = 0; z < height; ++z) {
            shade[static_cast<size_t>(z * width)] = b;
            shade[static_cast<size_t>(z * width + width - 1)] = b;
        }
        const uint32_t color = 0xFF000000u | (uint32_t{b} << 16) | (uint32_t{b} << 8) | b;
        for (Vertex& vertex : borderVertices)
            vertex.color = color;
        borderDirty = true;
    }
    const GridRect tileRect = CellRectToTileRect(r);
    for (int tz = tileRect.top; tz < tileRect.bottom; ++tz)
        for (int tx = tileRect.left; tx < tileRect.right; ++tx)
            ReleaseTileBuffer(tiles[static_cast<size_t>(TileIndex(tx, tz))]);
}

namespace {

// Level 0 of a 32-bit ground texture into the detail texture of the same size, without filtering.
void CopyLevelZero(Texture& from, Texture& to, uint32_t w, uint32_t h)
{
    uint32_t fromPitch = 0, toPitch = 0;
    const auto* source = static_cast<const uint8_t*>(from.Lock(1, &fromPitch, 0));
    auto* target = static_cast<uint8_t*>(to.Lock(0, &toPitch, 0));
    if (source && target && fromPitch >= 4 * w && toPitch >= 4 * w)
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(target + static_cast<size_t>(y) * toPitch, source + static_cast<size_t>(y) * fromPitch, 4 * w);
    if (target)
        to.Unlock(0);
    if (source)
        from.Unlock(0);
}

} // namespace

void Terrain::SetTextureName(const std::string& name)
{
    textureName = name.empty() ? std::string(kDefaultTexture) : name;
    AssignResource(groundTexture, static_cast<Texture*>(nullptr));
    EnsureTextures();
}

void Terrain::EnsureTextures()
{
    // Textures are made on a device; a terrain without one (the document's tests, the fuzz target) keeps the name.
    if (groundTexture || !CurrentDevice)
        return;
    UpdateDetailTextures(Resources::GetTexture(textureName));
}

void Terrain::UpdateDetailTextures(Texture* texture)
{
    AssignResource(groundTexture, texture);
    if (texture)
        textureName = texture->GetName();
    if (!texture)
        return;
    // "<folder>detail\<title>~d<extension>" beside the ground texture.
    const std::string& name = texture->GetName();
    const size_t slash = name.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    const std::string title = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    const std::string detailName = folder + "detail\\" + title + "~d" + extension;
    DataFileSystem* files = DataFileSystem::Get();
    Texture* detail = nullptr;
    if (files && files->Exists(detailName)) {
        detail = Resources::GetTexture(detailName);
    } else {
        // No detail picture: one of that name is made from the ground texture itself.
        ResourceRegistry* registry = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
        detail = registry ? static_cast<Texture*>(registry->Find(detailName)) : nullptr;
        if (!detail || !detail->IsLoaded()) {
            const uint32_t w = texture->GetWidth(), h = texture->GetHeight();
            if (!detail)
                detail = Resources::CreateTexture(detailName, w, h, 0, D3DFMT_A8R8G8B8);
            else
                detail->Create(w, h, 0, D3DFMT_A8R8G8B8);
            CopyLevelZero(*texture, *detail, w, h);
            detail->BuildMipmaps(ImageFilter::Linear);
        }
    }
    // Near the eye the detail shows, fading out with distance (its mip levels' alpha).
    if (detail)
        detail->FadeAlphaByLevel();
    AssignResource(nearDetailTexture, detail);
    AssignResource(farDetailTexture, Resources::GetTexture("data\\default\\default_far_detail.jpg"));
}
