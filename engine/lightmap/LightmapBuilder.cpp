/*
 * Bakes sunlight, ambient light and lamps into shared texture sheets and gives meshes the
 * coordinates to read them. Build runs four passes over a model or the scene: the first three
 * bring in the expected counts and the shadow casters, the last one lights. LightMesh cuts a mesh
 * into charts, reserves a rectangle for each and leaves the mesh pending; FinishPending rasterizes
 * and lights the pending charts on the workers, then writes texels and coordinates in order on the
 * calling thread. The mask, rowFree, freeBits and rowLongest describe the same occupied cells and
 * must change together.
 */
#include "engine/lightmap/LightmapBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "core/base/Program.h"
#include "core/base/TimeMs.h"
#include "core/image/ImageUtils.h"
#include "core/math/Color4.h"
#include "engine/device/Device.h"
#include "engine/effects/LightEffect.h"
#include "engine/lightmap/LightmapChart.h"
#include "engine/lightmap/LightmapHost.h"
#include "engine/lightmap/LightmapWorkers.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Formats.h"

namespace {

constexpr int32_t kSheet = LightmapBuilder::kSheetSize;
// Light samples handed to the workers per chunk, and points per batch between two progress updates.
constexpr size_t kSampleChunk = 64;
constexpr size_t kPointBatch = 1024;
// The texels of the charts that wait for their light together at most (a chart's whole area).
constexpr size_t kWaitingTexels = 65536;

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The base name of a path: no folder (either separator), no extension.
std::string BaseName(const std::string& path)
{
    // The folder is cut off before the dot is looked for, so a dot in a folder name does no harm:
    // "maps\v1.2\lake" gives "lake". Only the last extension goes: "lake.old.bmp" gives
    // "lake.old".
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

// The nearest integer, halves away from zero, of a value kept within a safe range first.
int32_t RoundLimited(double value, double limit)
{
    // Written as a negated comparison so that a value that is no number also ends up at -limit;
    // std::lround then always gets a finite value within the limits.
    if (!(value > -limit))
        value = -limit;
    if (value > limit)
        value = limit;
    return static_cast<int32_t>(std::lround(value));
}

// A value interpolated along an edge or a span: start + step x offset.
struct Interpolant
{
    Vec3 position;
    Vec3 normal;
    float u = 0.0f;
};

} // namespace

// A chart vertex in world space with its texel coordinates in the sheet.
struct LightmapBuilder::ChartVertex
{
    Vec3 position;
    Vec3 normal;
    float u = 0.0f;
    float v = 0.0f;
    // False when the position, the normal or a sheet coordinate is not finite. RasterizeChart
    // leaves out the triangles that use such a vertex.
    bool valid = false;
};

// One texel to light: where it is in the sheet, the surface point and normal, and the colour once lit.
struct LightmapBuilder::TexelSample
{
    // Index into sheetTexels: row times sheet width plus column. It already includes the chart's
    // place in the sheet, so it goes stale when the chart is moved.
    int32_t texel;
    Vec3 position;
    Vec3 normal;
    uint32_t color;
};

// A mesh's buffers as they are read while its charts are lit: only what the buffers really hold.
struct LightmapBuilder::MeshData
{
    // The vertex and index pointers are good only while the buffer locks of the method that filled
    // this struct are held. What is needed later is copied by KeepChartData.
    Mesh* mesh = nullptr;
    Matrix world;
    const MeshVertex* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t triangleCount = 0;
    const std::vector<MeshPart>* parts = nullptr;
};

// A chart of a mesh waiting for its light: where it was placed, how many of its triangles were counted, its
// vertices and triangles kept from the mesh, and once rasterized its vertices in the sheet, its lamps and texels.
struct LightmapBuilder::PendingChart
{
    LightmapChart chart;
    // Placed with PlaceRect while other meshes waited (so it can be taken off again).
    bool marked = false;
    // The bake was cancelled before its turn: it is neither lit nor finished.
    bool skipped = false;
    // Its first triangles counted before a cancel: the ones lit.
    int32_t counted = 0;
    // Copies, because the mesh's buffers are unlocked again before a waiting chart is lit. The
    // indices still count from the mesh's first vertex, so the chart's firstVertex is subtracted
    // when they are used.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // These and the members below are derived from the chart's rectangle or box by RasterizeChart,
    // which must run again after the chart was placed elsewhere.
    std::vector<ChartVertex> chartVertices;
    std::vector<LightEffect*> lights;
    std::vector<TexelSample> samples;
    // Triangle t's texels end at sampleEnds[t].
    std::vector<size_t> sampleEnds;
};

struct LightmapBuilder::PendingMesh
{
    // Not owned. FinishMesh writes the coordinates and the texture through it, so the mesh has to
    // stay alive until the pending list is finished.
    Mesh* mesh = nullptr;
    // Sheet coordinates the mesh's lightmap stream holds (two a vertex).
    size_t uvCount = 0;
    std::vector<PendingChart> charts;
};

// The quality level sets the size of a texel in world units: 2 for level 2 and 1 for level 3,
// while other levels keep the member's default. Level 1 also limits LightPointWith to a single
// sample per point.
LightmapBuilder::LightmapBuilder(int32_t qualityLevel, const Vec3& lightDirection, const Vec3& ambientColor,
                                 const Vec3& diffuseColor)
    : toLight(-lightDirection), lightDir(lightDirection), ambient(ambientColor), diffuse(diffuseColor),
      quality(qualityLevel)
{
    if (quality == 2)
        texelSize = 2.0f;
    else if (quality == 3)
        texelSize = 1.0f;
}

LightmapBuilder::~LightmapBuilder()
{
    // Gives back the reference that NewSheet took on each sheet.
    for (Texture* sheet : sheets)
        sheet->Release();
}

void LightmapBuilder::SetThreadCount(int32_t count)
{
    // Zero, or a negative count, means one worker per hardware thread. The pool is only dropped
    // here; Workers makes the new one at its next call. The caches go too, because they are
    // indexed by worker number.
    threadCount = std::max(count, 0);
    workers.reset();
    workerCaches.clear();
}

LightmapWorkers& LightmapBuilder::Workers()
{
    if (!workers) {
        int32_t count = threadCount;
        // The library may report 0 hardware threads when it cannot tell, so at least one worker is
        // asked for.
        if (count <= 0)
            count = std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
        workers = std::make_unique<LightmapWorkers>(count);
        // One hit cache per worker, so that no two threads write to the same one. Clearing before
        // resizing keeps entries of an earlier pool from surviving.
        workerCaches.clear();
        workerCaches.resize(static_cast<size_t>(workers->GetThreadCount()));
    }
    return *workers;
}

bool LightmapBuilder::IsCancelled() const
{
    // A cancel can come from two places: the flag whose address Build gives to the progress
    // display, and the state of the job itself.
    return cancelled || LightingJob::IsCancelled();
}

void LightmapBuilder::CreateGrid(const Box& bounds)
{
    grid = std::make_unique<ShadowGrid>(lightDir, bounds);
    // The caches stay; what they hold belongs to the grid that is gone.
    ownCache.Clear();
    for (ShadowGrid::HitCache& cache : workerCaches)
        cache.Clear();
}

// Bakes one model, or the whole scene when model is null, and returns true only when no cancel was
// seen up to the end. The order is fixed: the expected counts must be in before the progress range
// and the grid's reservation are made from them, the casters must be in before the grid is
// finalized, and the grid must be final before the lighting pass asks it for shadows.
bool LightmapBuilder::Build(const std::string& caption, Model* model)
{
    LightmapHost& host = LightmapHost::Get();
    host.BeginWaitCursor();
    // Ends the wait cursor on each way out of the method, an exception included.
    struct CursorGuard
    {
        LightmapHost& host;
        ~CursorGuard() { host.EndWaitCursor(); }
    } cursorGuard{host};

    toLight = -lightDir;
    CreateGrid(model ? model->GetBounds() : host.GetSceneBounds());
    // The display gets the address of the cancel flag, so this builder must outlive it; progress
    // is reset before Build returns.
    progress = host.CreateProgress(caption, &cancelled);
    lastProgress = 0;
    const uint32_t t0 = TimeMs();
    host.CollectSceneLights(lights);

    RunPass(0, model);
    RunPass(1, model);
    if (progress)
        progress->SetRange(GetProgressRange());
    // The expected count is only a hint for the reservation; a negative one is taken as zero.
    grid->Reserve(static_cast<size_t>(std::max(expectedCasters, 0)));
    RunPass(2, model);

    bool finished = false;
    if (!IsCancelled()) {
        // Comes after the last caster and before the first shadow query. The prep time in the log
        // ends once this is done.
        grid->Finalize(&Workers());
        const uint32_t t1 = TimeMs();
        mask.assign(static_cast<size_t>(kSheet) * kSheet, 0);
        NewSheet();
        // The meshes of the pass wait for their light together, so that the workers light many charts at once.
        batching = meshesWait;
        RunPass(3, model);
        // The last batch may still be waiting when the pass returns. It has to be finished before
        // FlushSheet, or its texels would not reach the texture.
        FinishPending();
        batching = false;
        // What was lit stays in the sheet, finished or not.
        FlushSheet();
        if (!IsCancelled()) {
            // The mask is needed only for placing. PlaceRect notices the wrong size and builds the
            // mask and its counts again if it is called later.
            mask.clear();
            mask.shrink_to_fit();
            const uint32_t t2 = TimeMs();
            const uint32_t total = t2 - t0;
            const uint32_t prep = t1 - t0;
            Program::Log("Lightmap build time: %d seconds (prep = %d, lighting = %d)", static_cast<int>(total / 1000),
                         static_cast<int>(prep / 1000), static_cast<int>((total - prep) / 1000));
            Program::Log("%d lit verts (expected=%d), %d lit tris (expected=%d), %d shadow casters (expected=%d)",
                         chartTris, expectedChartTris, points, expectedPoints, casters, expectedCasters);
            finished = true;
        }
    }
    progress.reset();
    return finished;
}

void LightmapBuilder::RunPass(int32_t passNumber, Model* model)
{
    // Set even after a cancel, so the pass number moves on although the pass itself is left out.
    SetPass(passNumber);
    if (IsCancelled())
        return;
    if (model)
        model->AddToLightmapBuilder(*this);
    else
        LightmapHost::Get().RunScenePass(*this);
}

void LightmapBuilder::AddExpected(int32_t chartTriangles, int32_t pointCount, int32_t casterCount)
{
    expectedChartTris += chartTriangles;
    expectedPoints += pointCount;
    expectedCasters += casterCount;
}

int32_t LightmapBuilder::GetProgressRange() const
{
    // Summed in 64 bits and then clamped, so large scenes cannot overflow. The weights are those
    // of UpdateProgress, which makes the position reach the end of the range when the counts come
    // out as expected.
    const int64_t range = static_cast<int64_t>(expectedCasters) +
                          static_cast<int64_t>(kChartTriangleWeight) * expectedChartTris + expectedPoints;
    return static_cast<int32_t>(std::clamp<int64_t>(range, 0, INT32_MAX));
}

// Returns false once the job is cancelled, and callers stop their loop on that. A cancel that
// arrives while messages are pumped here is reported by the next call, since this one still
// returns true.
bool LightmapBuilder::UpdateProgress()
{
    if (IsCancelled())
        return false;
    const int64_t position =
        static_cast<int64_t>(casters) + static_cast<int64_t>(kChartTriangleWeight) * chartTris + points;
    // The display and the message pump are served only after more than 10 units, which keeps
    // counting cheap. With lastProgress at 100, position 110 does nothing and 111 moves the bar.
    if (position > static_cast<int64_t>(lastProgress) + 10) {
        lastProgress = static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX));
        if (progress)
            progress->SetPos(lastProgress);
        LightmapHost::Get().PumpPendingMessages();
    }
    return true;
}

const Matrix& LightmapBuilder::GetGridMatrix() const
{
    // Static, so that the returned reference stays valid when there is no grid yet.
    static const Matrix identity;
    return grid ? grid->GetMatrix() : identity;
}

void LightmapBuilder::AddShadowCasters(const Vec3* pointList, int32_t pointCount, const uint16_t* indices,
                                       int32_t triangleCount)
{
    if (IsCancelled() || triangleCount <= 0 || !pointList || !indices)
        return;
    for (int32_t t = 0; t < triangleCount; ++t) {
        const uint16_t a = indices[3 * t];
        const uint16_t b = indices[3 * t + 1];
        const uint16_t c = indices[3 * t + 2];
        // A triangle with an index outside the point list, or one that comes before there is a
        // grid, is not added but still counted below, so the progress keeps in step with the
        // number of triangles handed in.
        if (grid && a < pointCount && b < pointCount && c < pointCount)
            grid->AddCaster(pointList[a], pointList[b], pointList[c]);
        ++casters;
        if (!UpdateProgress())
            return;
    }
}

void LightmapBuilder::CollectLights(const Box& box)
{
    // Replaces the lamps that LightVertex, LightVertices and LightPoint use, so it has to be
    // called for the right box before them. LightMesh replaces the list as well.
    chartLights.clear();
    for (LightEffect* light : lights) {
        if (light && light->GetBounds().Intersects(box))
            chartLights.push_back(light);
    }
}

// Lights one point on the calling thread with the builder's own hit cache. The point is counted
// even when the job is cancelled, and the colour is then 0.
uint32_t LightmapBuilder::LightVertex(const Vec3& position, const Vec3& normal, int32_t maxSamples, bool shadows)
{
    ++points;
    if (!UpdateProgress())
        return 0;
    return LightPointWith(position, normal, shadows, maxSamples, ownCache, chartLights);
}

// Lights many points on the workers with the lamps last collected, and returns when all are done.
// Progress is counted on the calling thread, between batches: 2500 points are handled as 0 to
// 1023, 1024 to 2047 and 2048 to 2499.
void LightmapBuilder::LightVertices(const Vec3* positions, const Vec3* normals, int32_t count, int32_t maxSamples,
                                    bool shadows, uint32_t* colors)
{
    if (count <= 0)
        return;
    LightmapWorkers& pool = Workers();
    int32_t done = 0;
    while (done < count) {
        // Count the batch's points first, as one point at a time would; a cancel cuts the batch there.
        const int32_t batchEnd = std::min<int32_t>(count, done + static_cast<int32_t>(kPointBatch));
        int32_t litEnd = done;
        bool stop = false;
        for (int32_t i = done; i < batchEnd; ++i) {
            ++points;
            if (!UpdateProgress()) {
                stop = true;
                break;
            }
            litEnd = i + 1;
        }
        // The pool counts from zero in every batch, so done is added to find the point. Each point
        // writes only its own colour and each worker uses its own cache, so no lock is needed.
        pool.Run(static_cast<size_t>(litEnd - done), kSampleChunk, [&](size_t begin, size_t end, int32_t worker) {
            ShadowGrid::HitCache& cache = workerCaches[static_cast<size_t>(worker)];
            for (size_t i = begin; i < end; ++i) {
                const size_t k = static_cast<size_t>(done) + i;
                colors[k] = LightPointWith(positions[k], normals[k], shadows, maxSamples, cache, chartLights);
            }
        });
        // Points from litEnd on get colour 0. The point that met the cancel was already counted,
        // hence the minus one: with 100 points and a cancel at index 40, 41 are counted and 59 are
        // added.
        if (stop) {
            std::fill(colors + litEnd, colors + count, 0u);
            // The points after the cancel are counted as LightVertex would count them.
            points += count - litEnd - 1;
            return;
        }
        done = batchEnd;
    }
}

// This method and the two below share the builder's own hit cache although they are const, so they
// are for one thread at a time. Work on the pool goes to the variants that take a cache.
uint32_t LightmapBuilder::LightPoint(const Vec3& position, const Vec3& normal, bool shadows, int32_t maxSamples) const
{
    return LightPointWith(position, normal, shadows, maxSamples, ownCache, chartLights);
}

Vec3 LightmapBuilder::LightSample(const Vec3& position, const Vec3& normal, bool shadows) const
{
    return LightSampleWith(position, normal, shadows, ownCache, chartLights);
}

Vec3 LightmapBuilder::SunLight(const Vec3& position, const Vec3& normal, bool shadows) const
{
    return SunLightWith(position, normal, shadows, ownCache);
}

// Averages up to nine samples around a point and packs the result as a colour. Light is stored at
// half strength to leave room above 1: a channel of 1.5 is stored as 0.75, and from 2 upwards it
// stays at 1. It changes no member, so workers can call it at once, each with its own cache.
uint32_t LightmapBuilder::LightPointWith(const Vec3& position, const Vec3& normal, bool shadows, int32_t maxSamples,
                                         ShadowGrid::HitCache& cache, const std::vector<LightEffect*>& lamps) const
{
    // Surface offsets of the supersamples, one world unit apart, the point itself first.
    static constexpr float kOffsets[9][2] = {{0, 0}, {-1, 1},  {0, 1},  {1, 1}, {-1, 0},
                                             {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    // Quality 1 ignores maxSamples. Otherwise the first entries of the table are used, so a small
    // count is lopsided: 4 samples are the point itself and the three offsets with +1 in the
    // second direction.
    const int32_t samples = quality == 1 ? 1 : std::clamp(maxSamples, 1, 9);
    Vec3 color;
    if (samples == 1) {
        color = LightSampleWith(position, normal, shadows, cache, lamps);
    } else {
        Matrix frame;
        // The frame is turned to the normal and its first two rows serve as directions across the
        // surface, so that the samples spread over the surface and keep the point's normal.
        Matrix::SetFacing(frame, Vec3(), normal, Vec3(-1.0f, 0.0f, 0.0f));
        const Vec3 t1(frame._11, frame._12, frame._13);
        const Vec3 t2(frame._21, frame._22, frame._23);
        for (int32_t i = 0; i < samples; ++i)
            color +=
                LightSampleWith(position + t1 * kOffsets[i][0] + t2 * kOffsets[i][1], normal, shadows, cache, lamps);
        color /= static_cast<float>(samples);
    }
    return Color4(std::min(color.x * 0.5f, 1.0f), std::min(color.y * 0.5f, 1.0f), std::min(color.z * 0.5f, 1.0f), 1.0f)
        .Float4ToColor();
}

Vec3 LightmapBuilder::LightSampleWith(const Vec3& position, const Vec3& normal, bool shadows,
                                      ShadowGrid::HitCache& cache, const std::vector<LightEffect*>& lamps) const
{
    // Sun and ambient light come first. Lamps are added only when shadows are asked for, and they
    // get just the position: neither the normal nor the shadow grid dims a lamp here.
    Vec3 color = SunLightWith(position, normal, shadows, cache);
    if (shadows) {
        for (const LightEffect* light : lamps)
            color += light->LightAt(position);
    }
    return color;
}

Vec3 LightmapBuilder::SunLightWith(const Vec3& position, const Vec3& normal, bool shadows,
                                   ShadowGrid::HitCache& cache) const
{
    // d is the cosine between the normal and the direction to the sun, given unit vectors. Away
    // from the sun, a tenth of it is added as a faint shading: d = -0.5 adds 0.05 of the diffuse
    // colour, and no shadow is looked up.
    const float d = toLight.Dot(normal);
    Vec3 color = ambient;
    if (d > 0.0f) {
        bool shadowed = false;
        // The point is lifted 0.1 along its normal before it is taken into the grid's space, so
        // that the surface it lies on does not count as its own shadow caster.
        if (shadows && grid)
            shadowed = grid->IsShadowed((position + normal * 0.1f).TransformCoord(grid->GetMatrix()), cache);
        // A shadow leaves a quarter of the direct light, so the slope of the surface still shows
        // inside it.
        if (shadowed) {
            color += diffuse * (d * 0.25f);
        } else {
            // Surfaces turned almost straight at the sun get a little extra.
            const float lit = d > 0.9f ? d + (d - 0.9f) * 1.5f : d;
            color += diffuse * lit;
        }
    } else {
        color += diffuse * (-d * 0.1f);
    }
    return color;
}

// ---- Sheets and packing

void LightmapBuilder::NewSheet()
{
    // Waiting charts have their places in the current sheet, so they are finished and copied to
    // its texture before another sheet becomes the last one. When FinishPending itself leads here,
    // the pending list is already empty and the inner call returns at once.
    FinishPending();
    FlushSheet();
    const int32_t number = Resources::Get().NextGeneratedNameNumber();
    char name[512];
    std::snprintf(name, sizeof name, "data\\%s_$LMapSheet_%d.bmp",
                  BaseName(LightmapHost::Get().GetLandscapePath()).c_str(), number);
    Texture* sheet = Resources::CreateTexture(name, kSheet, kSheet, 1, D3DFMT_A8R8G8B8);
    // The builder's own reference, held until the destructor.
    sheet->AddRef();
    sheets.push_back(sheet);
    // The texel array is reused from sheet to sheet. It is reset and copied out at once, so the
    // new texture holds defined texels before anything is lit.
    sheetTexels.assign(static_cast<size_t>(kSheet) * kSheet, kUnlitTexel);
    FlushSheet();
    mask.assign(static_cast<size_t>(kSheet) * kSheet, 0);
    CountFreeCells();
    // The tiles lie in the sheet just left; their positions mean nothing in the new one.
    uniformTiles.clear();
}

void LightmapBuilder::CountFreeCells()
{
    // Rebuilds from the mask what the placement search reads: free cells per row, one bit per cell
    // that is set when free, and the longest free run of each row. Without a full mask all three
    // stay zero, which reads as nothing free.
    rowFree.assign(static_cast<size_t>(kSheet), 0);
    freeBits.assign(static_cast<size_t>(kSheet) * (kSheet / 64), 0);
    rowLongest.assign(static_cast<size_t>(kSheet), 0);
    if (mask.size() != static_cast<size_t>(kSheet) * kSheet)
        return;
    for (int32_t y = 0; y < kSheet; ++y) {
        const uint8_t* row = mask.data() + static_cast<size_t>(y) * kSheet;
        rowFree[static_cast<size_t>(y)] = static_cast<int32_t>(std::count(row, row + kSheet, uint8_t{0}));
        uint64_t* bits = freeBits.data() + static_cast<size_t>(y) * (kSheet / 64);
        for (int32_t x = 0; x < kSheet; ++x)
            if (!row[x])
                bits[x / 64] |= uint64_t{1} << (x % 64);
    }
    for (int32_t y = 0; y < kSheet; ++y)
        CountLongestRun(y);
}

int32_t LightmapBuilder::LongestRun(int32_t y)
{
    // A negative value marks a row changed since it was last counted. It is counted only when a
    // search asks, so marking many rows stays cheap.
    if (rowLongest[static_cast<size_t>(y)] < 0)
        CountLongestRun(y);
    return rowLongest[static_cast<size_t>(y)];
}

void LightmapBuilder::CountLongestRun(int32_t y)
{
    if (freeBits.size() != static_cast<size_t>(kSheet) * (kSheet / 64) ||
        rowLongest.size() != static_cast<size_t>(kSheet))
        return;
    // Over the row's free bits, a run of ones at a time.
    const uint64_t* bits = freeBits.data() + static_cast<size_t>(y) * (kSheet / 64);
    int32_t longest = 0;
    int32_t run = 0;
    // The run is carried from word to word: 10 free cells at the end of one word and 6 at the
    // start of the next make a run of 16. It is closed only when an occupied cell is met.
    for (int32_t i = 0; i < kSheet / 64; ++i) {
        const uint64_t word = bits[i];
        int32_t at = 0;
        while (at < 64) {
            const int32_t ones = std::countr_one(word >> at);
            run += ones;
            at += ones;
            if (at >= 64)
                break;
            longest = std::max(longest, run);
            run = 0;
            // Skips the occupied cells. When no free cell is left in the word, the count of zeros
            // is 64 and ends the loop.
            at += std::countr_zero(word >> at);
        }
    }
    rowLongest[static_cast<size_t>(y)] = std::max(longest, run);
}

void LightmapBuilder::FlushSheet()
{
    // Copies the whole texel array into the newest sheet's texture. Nothing happens without a
    // sheet or when the lock gives no memory.
    if (sheets.empty() || sheetTexels.size() != static_cast<size_t>(kSheet) * kSheet)
        return;
    TextureLock lock(*sheets.back(), 0);
    auto* bits = static_cast<uint8_t*>(lock.Bits());
    if (!bits)
        return;
    // Rows of the texture may be further apart than their texels need, so they are copied one at a
    // time; a pitch of zero is taken as tightly packed.
    const uint32_t pitch = lock.Pitch() ? lock.Pitch() : kSheet * 4;
    for (int32_t y = 0; y < kSheet; ++y)
        std::memcpy(bits + static_cast<size_t>(y) * pitch, sheetTexels.data() + static_cast<size_t>(y) * kSheet,
                    kSheet * 4);
}

namespace {

// Words of a row of the placement's bits.
constexpr int32_t kRowWords = LightmapBuilder::kSheetSize / 64;
// Rows are handled as whole 64-bit words; a width that is not a multiple of 64 would lose its last
// cells.
static_assert(LightmapBuilder::kSheetSize % 64 == 0);

// row &= row shifted down by k bits (bit x takes bit x + k; bits past the row's end are zero).
void AndShiftedDown(uint64_t* row, int32_t k)
{
    // Works in place because it goes upwards and reads only words at or above the one it writes. A
    // shift of 70 reads one word further and 6 bits down.
    const int32_t words = k / 64;
    const int32_t bits = k % 64;
    for (int32_t i = 0; i < kRowWords; ++i) {
        const int32_t from = i + words;
        uint64_t shifted = 0;
        if (from < kRowWords) {
            shifted = row[from] >> bits;
            // With no bits left over, the shift would be by 64, which is undefined for a 64-bit
            // value, so the next word is left out.
            if (bits != 0 && from + 1 < kRowWords)
                shifted |= row[from + 1] << (64 - bits);
        }
        row[i] &= shifted;
    }
}

} // namespace

void LightmapBuilder::MarkCells(int32_t y, int32_t left, int32_t right, bool free)
{
    // Changes only the bits and the run length of columns left up to, but not including, right.
    // The caller keeps the mask and rowFree in step.
    if (freeBits.size() != static_cast<size_t>(kSheet) * kRowWords)
        return;
    uint64_t* row = freeBits.data() + static_cast<size_t>(y) * kRowWords;
    for (int32_t x = left; x < right; ++x) {
        const uint64_t bit = uint64_t{1} << (x % 64);
        if (free)
            row[x / 64] |= bit;
        else
            row[x / 64] &= ~bit;
    }
    // Counted again when a placement asks.
    if (rowLongest.size() == static_cast<size_t>(kSheet))
        rowLongest[static_cast<size_t>(y)] = -1;
}

// Returns the row's columns at which w free cells begin, one bit each. The answer is kept for the
// rest of the search, so it is valid only for the one width with which PlaceRect cleared fitKnown.
const uint64_t* LightmapBuilder::FittingStarts(int32_t y, int32_t w)
{
    uint64_t* fits = fitBits.data() + static_cast<size_t>(y) * kRowWords;
    if (fitKnown[static_cast<size_t>(y)])
        return fits;
    fitKnown[static_cast<size_t>(y)] = 1;
    // Fewer free cells in total than the width: no run can fit, and the shifting is spared.
    if (rowFree[static_cast<size_t>(y)] < w) {
        std::fill_n(fits, kRowWords, uint64_t{0});
        return fits;
    }
    std::copy_n(freeBits.data() + static_cast<size_t>(y) * kRowWords, kRowWords, fits);
    // Runs of free cells doubled until they are w long: bit x then says the cells [x, x + w) are free.
    for (int32_t covered = 1; covered < w;) {
        const int32_t step = std::min(covered, w - covered);
        AndShiftedDown(fits, step);
        covered += step;
    }
    // An area never starts at kSheet - w or later.
    const int32_t limit = kSheet - w;
    // Clears the bits from limit on: words wholly past it become zero, and the word it falls in
    // keeps its low bits, 10 of them if limit lies 10 columns into the word.
    for (int32_t i = 0; i < kRowWords; ++i) {
        const int32_t first = i * 64;
        if (first >= limit)
            fits[i] = 0;
        else if (limit - first < 64)
            fits[i] &= (uint64_t{1} << (limit - first)) - 1;
    }
    return fits;
}

// Reserves the first free area of w by h cells. On success the mask and its counts are updated and
// rect is set; on failure rect and the occupied cells stay as they were. Sizes below one, or as
// large as the sheet, are refused.
bool LightmapBuilder::PlaceRect(int32_t w, int32_t h, ScreenRect& rect)
{
    if (mask.size() != static_cast<size_t>(kSheet) * kSheet) {
        mask.assign(static_cast<size_t>(kSheet) * kSheet, 0);
        CountFreeCells();
    }
    if (w < 1 || h < 1)
        return false;
    if (rowFree.size() != static_cast<size_t>(kSheet) || freeBits.size() != static_cast<size_t>(kSheet) * kRowWords ||
        rowLongest.size() != static_cast<size_t>(kSheet))
        CountFreeCells();
    if (w >= kSheet || h >= kSheet)
        return false;
    // The first free area in row order, then column order: the rows' fitting starts, and-ed down the area's height.
    fitBits.resize(static_cast<size_t>(kSheet) * kRowWords);
    // Forgets the fitting starts of the previous search, which were for another width or other
    // free cells.
    fitKnown.assign(static_cast<size_t>(kSheet), 0);
    for (int32_t y = 0; y < kSheet - h; ++y) {
        // A row without a free run of the width rules out every area over it: the next start is below the lowest
        // such row of this one's height.
        int32_t blockedRow = -1;
        // Searched from the bottom up so that the jump is as far as possible. With y = 10, a
        // height of 4 and row 12 too full, y becomes 12 and the loop's own step makes the next
        // start 13.
        for (int32_t ay = y + h - 1; ay >= y && blockedRow < 0; --ay)
            if (LongestRun(ay) < w)
                blockedRow = ay;
        if (blockedRow >= 0) {
            y = blockedRow;
            continue;
        }
        uint64_t starts[kRowWords];
        // A copy, because the and-ing below would spoil the row's kept starts, which later values
        // of y use again.
        std::copy_n(FittingStarts(y, w), kRowWords, starts);
        bool any = std::any_of(starts, starts + kRowWords, [](uint64_t word) { return word != 0; });
        for (int32_t ay = y + 1; ay < y + h && any; ++ay) {
            const uint64_t* below = FittingStarts(ay, w);
            any = false;
            for (int32_t i = 0; i < kRowWords; ++i) {
                starts[i] &= below[i];
                any = any || starts[i] != 0;
            }
        }
        if (!any)
            continue;
        int32_t x = 0;
        for (int32_t i = 0; i < kRowWords; ++i) {
            if (starts[i] != 0) {
                // The lowest set bit is the leftmost column, since bit x of a row stands for
                // column x.
                x = i * 64 + std::countr_zero(starts[i]);
                break;
            }
        }
        // Cycles through 1 to 26, with 1 following 26. It is never 0, because 0 in the mask means
        // a free cell.
        placementValue = static_cast<uint8_t>(placementValue % 26 + 1);
        for (int32_t ay = y; ay < y + h; ++ay) {
            std::memset(mask.data() + static_cast<size_t>(ay) * kSheet + x, placementValue, static_cast<size_t>(w));
            rowFree[static_cast<size_t>(ay)] -= w;
            MarkCells(ay, x, x + w, false);
        }
        rect = ScreenRect(x, y, x + w, y + h);
        return true;
    }
    return false;
}

// Halves the size until the area fits, but keeps each side at 3 or more: 40 x 10 is tried as 20 x
// 5, 10 x 3, 5 x 3 and 3 x 3. If even that fails, it returns the sheet's first texel without
// marking it in the mask. With allowShrink set it therefore always returns true.
bool LightmapBuilder::PlaceRectShrinking(int32_t w, int32_t h, bool allowShrink, ScreenRect& rect)
{
    if (PlaceRect(w, h, rect))
        return true;
    while (allowShrink) {
        if (w < 4 && h < 4) {
            rect = ScreenRect(0, 0, 1, 1);
            return true;
        }
        w /= 2;
        h /= 2;
        if (w < 4)
            w = 3;
        if (h < 4)
            h = 3;
        if (PlaceRect(w, h, rect))
            return true;
    }
    return false;
}

// Gives the one colour the lit texels share, 0 when two of them differ, or kUnlitTexel when none
// is lit. Unlit texels do not count against a match, and colours must be equal to the bit.
uint32_t LightmapBuilder::UniformColour(const ScreenRect& rect) const
{
    uint32_t color = kUnlitTexel;
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, kSheet); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, kSheet); ++x) {
            const uint32_t texel = sheetTexels[static_cast<size_t>(y) * kSheet + x];
            if (texel == kUnlitTexel)
                continue;
            if (color == kUnlitTexel)
                color = texel;
            else if (texel != color)
                return 0;
        }
    }
    return color;
}

void LightmapBuilder::ClearChartRect(const ScreenRect& rect)
{
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, kSheet); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, kSheet); ++x) {
            uint8_t& cell = mask[static_cast<size_t>(y) * kSheet + x];
            // Only cells that were occupied add to the row's count, so clearing an area that is
            // partly free does not count cells twice.
            if (cell) {
                cell = 0;
                ++rowFree[static_cast<size_t>(y)];
            }
            sheetTexels[static_cast<size_t>(y) * kSheet + x] = kUnlitTexel;
        }
        MarkCells(y, std::max(rect.left, 0), std::min(rect.right, kSheet), true);
    }
}

void LightmapBuilder::FillRect32(const ScreenRect& rect, uint32_t color)
{
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, kSheet); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, kSheet); ++x)
            sheetTexels[static_cast<size_t>(y) * kSheet + x] = color;
    }
}

// ---- Charts

void LightmapBuilder::PrepareChart(LightmapChart& chart, Mesh& mesh, int32_t index, const Matrix& world) const
{
    // For a single chart: locks the buffers itself for the length of the call. LightMesh locks
    // once and calls PrepareChartIn for all its charts instead.
    MeshBufferLock<GfxVertexBuffer> vertexLock(mesh.VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(mesh.IndexBuffer, D3DLOCK_READONLY);
    MeshData data;
    data.mesh = &mesh;
    data.world = world;
    data.vertices = vertexLock.As<const MeshVertex>();
    data.vertexCount =
        std::min<uint32_t>(static_cast<uint32_t>(std::max(mesh.VertexCount, 0)), vertexLock.CountOf<MeshVertex>());
    data.indices = indexLock.As<const uint16_t>();
    data.triangleCount =
        std::min<uint32_t>(static_cast<uint32_t>(std::max(mesh.IndexCount, 0)), indexLock.CountOf<uint16_t>()) / 3;
    data.parts = mesh.Parts.get();
    PrepareChartIn(chart, data, index);
}

// Finds the chart's triangles and vertices, its uv bounds and its size in texels. It writes only
// to the chart it is given, so the workers can prepare the charts of one mesh side by side.
void LightmapBuilder::PrepareChartIn(LightmapChart& chart, const MeshData& data, int32_t index) const
{
    chart.mesh = data.mesh;
    chart.index = index;
    chart.world = data.world;
    // Set first, so that each early return leaves a chart that the later steps pass over.
    chart.usable = false;
    chart.width = chart.height = 0;
    if (!data.parts || index < 0 || static_cast<size_t>(index) >= data.parts->size())
        return;
    const std::vector<MeshPart>& parts = *data.parts;
    const MeshPart& part = parts[static_cast<size_t>(index)];
    const bool last = static_cast<size_t>(index) + 1 == parts.size();
    // A part reaches up to the start of the next one, and the last part to the end of the buffer.
    // With parts starting at triangles 0 and 40 of 100, the first has 40 and the second 60. Ends
    // are cut to what the buffers hold.
    const uint32_t triangleEnd =
        std::min<uint32_t>(last ? data.triangleCount : parts[index + 1].FirstTriangle, data.triangleCount);
    const uint32_t vertexEnd =
        std::min<uint32_t>(last ? data.vertexCount : parts[index + 1].FirstVertex, data.vertexCount);
    // Limited to the end, so that the counts below cannot become negative when the parts are out
    // of order.
    chart.firstTriangle = std::min<int32_t>(part.FirstTriangle, static_cast<int32_t>(triangleEnd));
    chart.triangleCount = static_cast<int32_t>(triangleEnd) - chart.firstTriangle;
    chart.firstVertex = std::min<int32_t>(part.FirstVertex, static_cast<int32_t>(vertexEnd));
    chart.vertexCount = static_cast<int32_t>(vertexEnd) - chart.firstVertex;
    chart.wrapU = part.WrapU != 0;
    chart.wrapV = part.WrapV != 0;

    chart.minU = chart.minV = 9999999.0f;
    chart.maxU = chart.maxV = -9999999.0f;
    for (int32_t i = chart.firstVertex; i < chart.firstVertex + chart.vertexCount; ++i) {
        const MeshVertex& vertex = data.vertices[i];
        if (!std::isfinite(vertex.u) || !std::isfinite(vertex.v))
            continue;
        chart.minU = std::min(chart.minU, vertex.u);
        chart.minV = std::min(chart.minV, vertex.v);
        chart.maxU = std::max(chart.maxU, vertex.u);
        chart.maxV = std::max(chart.maxV, vertex.v);
    }

    // The longest world edge and the uv length it spans give the chart's texel density.
    float longest = -1.0f;
    float longestUV = 0.0f;
    for (int32_t t = chart.firstTriangle; t < chart.firstTriangle + chart.triangleCount; ++t) {
        const uint16_t* corner = data.indices + 3 * t;
        if (corner[0] >= data.vertexCount || corner[1] >= data.vertexCount || corner[2] >= data.vertexCount)
            continue;
        const MeshVertex* v[3] = {&data.vertices[corner[0]], &data.vertices[corner[1]], &data.vertices[corner[2]]};
        Vec3 p[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            p[k] = v[k]->position.TransformCoord(data.world);
            finite = finite && IsFinite(p[k]) && std::isfinite(v[k]->u) && std::isfinite(v[k]->v);
        }
        if (!finite)
            continue;
        // One triangle with an area and finite corners is enough to make the chart usable.
        if ((p[1] - p[0]).Cross(p[2] - p[0]).LengthSquared() > 0.0f)
            chart.usable = true;
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            const float length = (p[n] - p[k]).LengthSquared();
            // Squared lengths are compared; the root is taken once, after the loop.
            if (length > longest) {
                longest = length;
                const float du = v[n]->u - v[k]->u;
                const float dv = v[n]->v - v[k]->v;
                longestUV = std::sqrt(du * du + dv * dv);
            }
        }
    }
    if (!chart.usable)
        return;
    // An edge of 10 world units that spans 0.5 in uv, at a texel size of 2, gives 10 texels per uv
    // unit; a chart 1.5 wide in uv then gets 15 texels. If the longest edge has no length in uv,
    // the density is 0 and the chart gets its smallest size.
    chart.texelsPerUV = longestUV <= 0.000001f ? 0.0f : std::sqrt(longest) / (longestUV * texelSize);
    const double w = static_cast<double>(chart.maxU - chart.minU) * chart.texelsPerUV;
    const double h = static_cast<double>(chart.maxV - chart.minV) * chart.texelsPerUV;
    // At least one texel, plus two for a border of one on each side. The limit includes the
    // border.
    chart.width = std::min(std::max(RoundLimited(w, 1e6), 1) + 2, kMaxChartSize);
    chart.height = std::min(std::max(RoundLimited(h, 1e6), 1) + 2, kMaxChartSize);
}

// Prepares and places all charts of a mesh, counts their triangles and queues the mesh for
// lighting. Outside a batch the mesh is lit before this returns; inside one its texels and
// coordinates may come later, at the latest when Build finishes the last batch.
void LightmapBuilder::LightMesh(Mesh& mesh, const Matrix& world)
{
    if (!mesh.Parts || mesh.Parts->empty() || mesh.VertexCount <= 0 || IsCancelled())
        return;
    // Opens a first sheet if none has been started.
    if (sheets.empty())
        NewSheet();
    MeshBufferLock<GfxVertexBuffer> vertexLock(mesh.VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(mesh.IndexBuffer, D3DLOCK_READONLY);
    MeshData data;
    data.mesh = &mesh;
    data.world = world;
    data.vertices = vertexLock.As<const MeshVertex>();
    data.vertexCount = std::min<uint32_t>(static_cast<uint32_t>(mesh.VertexCount), vertexLock.CountOf<MeshVertex>());
    data.indices = indexLock.As<const uint16_t>();
    data.triangleCount =
        std::min<uint32_t>(static_cast<uint32_t>(std::max(mesh.IndexCount, 0)), indexLock.CountOf<uint16_t>()) / 3;
    data.parts = mesh.Parts.get();

    auto waiting = std::make_unique<PendingMesh>();
    PendingMesh& pendingMesh = *waiting;
    pendingMesh.mesh = &mesh;
    pendingMesh.uvCount = static_cast<size_t>(mesh.VertexCount) * 2;
    const int32_t chartCount = static_cast<int32_t>(data.parts->size());
    pendingMesh.charts.resize(static_cast<size_t>(chartCount));
    // The chart list has its final size before the workers start, and each of them writes only the
    // charts it was handed.
    Workers().Run(static_cast<size_t>(chartCount), 1, [&](size_t begin, size_t end, int32_t) {
        for (size_t i = begin; i < end; ++i)
            PrepareChartIn(pendingMesh.charts[i].chart, data, static_cast<int32_t>(i));
    });

    // Placed while earlier meshes wait for their light, as if they were finished: that is what they leave unless
    // one of their charts turns out to be of one colour (FinishPending sees to that). A chart that does not fit
    // may fit once what waits is finished: then it is finished first, and the mesh placed as on its own.
    if (!PlaceWaiting(pendingMesh)) {
        FinishPending();
        PlaceCharts(pendingMesh);
    }
    // Each chart's triangles are counted before they are lit, in order; a cancel leaves the rest unlit.
    for (PendingChart& pendingChart : pendingMesh.charts) {
        LightmapChart& chart = pendingChart.chart;
        if (!chart.usable)
            continue;
        if (IsCancelled()) {
            pendingChart.skipped = true;
            continue;
        }
        // When the cancel is noticed at triangle 7, chartTris has gone up by 8 but counted stays
        // 7, so triangles 0 to 6 are lit.
        for (int32_t t = 0; t < chart.triangleCount; ++t) {
            ++chartTris;
            if (!UpdateProgress())
                break;
            pendingChart.counted = t + 1;
        }
        // Must happen before the buffer locks end with this method. The lookup of the lamps below
        // already reads these copies.
        KeepChartData(pendingChart, data);
    }
    // The lamps of the last chart lit stay the builder's, as when each chart is lit in its turn.
    for (auto last = pendingMesh.charts.rbegin(); last != pendingMesh.charts.rend(); ++last) {
        if (last->chart.usable && !last->skipped) {
            CollectLights(ChartBox(*last, nullptr));
            break;
        }
    }
    for (const PendingChart& pendingChart : pendingMesh.charts) {
        if (pendingChart.chart.usable && !pendingChart.skipped)
            pendingTexels +=
                static_cast<size_t>(pendingChart.chart.width) * static_cast<size_t>(pendingChart.chart.height);
    }
    // Queued only after placing: a new sheet finishes everything that is pending, and this mesh
    // must not be among it before all its charts have their place.
    pending.push_back(std::move(waiting));
    // Lit once enough waits: the progress display moves on with the light, a batch behind at most.
    if (!batching || pendingTexels >= kWaitingTexels)
        FinishPending();
}

void LightmapBuilder::KeepChartData(PendingChart& pendingChart, const MeshData& data) const
{
    const LightmapChart& chart = pendingChart.chart;
    pendingChart.vertices.assign(data.vertices + chart.firstVertex,
                                 data.vertices + chart.firstVertex + chart.vertexCount);
    pendingChart.indices.assign(data.indices + 3 * static_cast<size_t>(chart.firstTriangle),
                                data.indices + 3 * static_cast<size_t>(chart.firstTriangle + chart.triangleCount));
}

// Places all charts of the mesh or none of them. Only charts placed here are marked, so that
// Unplace can take exactly these off again.
bool LightmapBuilder::PlaceWaiting(PendingMesh& waiting)
{
    if (pending.empty())
        return false;
    const uint8_t valueBefore = placementValue;
    for (size_t i = 0; i < waiting.charts.size(); ++i) {
        LightmapChart& chart = waiting.charts[i].chart;
        if (!chart.usable)
            continue;
        if (PlaceRect(chart.width, chart.height, chart.rect)) {
            waiting.charts[i].marked = true;
            continue;
        }
        // Undoes the charts already placed and puts back the fill value, so a failed try leaves
        // the mask as if it had not been made.
        Unplace(waiting);
        placementValue = valueBefore;
        return false;
    }
    return true;
}

void LightmapBuilder::PlaceCharts(PendingMesh& waiting)
{
    // All charts of a mesh share one sheet: when one does not fit, they all start again on a fresh sheet.
    bool startedSheet = false;
    for (size_t i = 0; i < waiting.charts.size(); ++i) {
        LightmapChart& chart = waiting.charts[i].chart;
        if (!chart.usable || PlaceRect(chart.width, chart.height, chart.rect))
            continue;
        // A new sheet starts with an empty mask, so the places found so far need not be undone.
        // The index is set to the largest value, and the loop's increment wraps it to 0.
        if (!startedSheet) {
            startedSheet = true;
            NewSheet();
            i = static_cast<size_t>(-1);
            continue;
        }
        // Reached only when the mesh does not fit even on its own sheet. The chart's width and
        // height keep the size wished for; later steps go by rect.
        PlaceRectShrinking(chart.width, chart.height, true, chart.rect);
    }
}

void LightmapBuilder::Unplace(PendingMesh& waiting)
{
    // Frees the cells but leaves the texels alone, since a mesh is only taken off before any of
    // its light was written. Clearing marked makes a second call do nothing.
    for (auto chart = waiting.charts.rbegin(); chart != waiting.charts.rend(); ++chart) {
        if (!chart->marked)
            continue;
        const ScreenRect& rect = chart->chart.rect;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            std::memset(mask.data() + static_cast<size_t>(y) * kSheet + rect.left, 0,
                        static_cast<size_t>(rect.right - rect.left));
            rowFree[static_cast<size_t>(y)] += rect.right - rect.left;
            MarkCells(y, rect.left, rect.right, true);
        }
        chart->marked = false;
    }
}

void LightmapBuilder::FinishPending()
{
    if (pending.empty())
        return;
    // Moved out first, because placing again below can open a new sheet and call this method once
    // more; that inner call must find an empty list.
    std::vector<std::unique_ptr<PendingMesh>> waiting = std::move(pending);
    pending.clear();
    pendingTexels = 0;
    // The texels of every waiting chart, then their light, on the workers.
    std::vector<PendingChart*> charts;
    for (const auto& pendingMesh : waiting) {
        for (PendingChart& pendingChart : pendingMesh->charts) {
            if (pendingChart.chart.usable && !pendingChart.skipped)
                charts.push_back(&pendingChart);
        }
    }
    LightmapWorkers& pool = Workers();
    // One chart per chunk. Each writes only its own vertices, lamps and samples, so no lock is
    // needed.
    pool.Run(charts.size(), 1, [&](size_t begin, size_t end, int32_t) {
        for (size_t i = begin; i < end; ++i)
            RasterizeChart(*charts[i]);
    });
    // One list of the samples to light: the charts' counted ones, one after the other.
    std::vector<size_t> firstSample(charts.size() + 1, 0);
    // Running totals: charts with 5, 0 and 7 samples to light give 0, 5, 5 and 12. After a cancel,
    // only samples of the counted triangles are included.
    for (size_t i = 0; i < charts.size(); ++i) {
        const PendingChart& chart = *charts[i];
        const size_t lit = chart.counted > 0 ? chart.sampleEnds[static_cast<size_t>(chart.counted - 1)] : 0;
        firstSample[i + 1] = firstSample[i] + lit;
    }
    pool.Run(firstSample.back(), kSampleChunk, [&](size_t begin, size_t end, int32_t worker) {
        ShadowGrid::HitCache& cache = workerCaches[static_cast<size_t>(worker)];
        // Finds the chart in which the chunk begins. With the totals 0, 5, 5, 12, sample 5 belongs
        // to the third chart; upper_bound passes over the empty one.
        size_t chart =
            static_cast<size_t>(std::upper_bound(firstSample.begin(), firstSample.end(), begin) - firstSample.begin()) -
            1;
        for (size_t i = begin; i < end; ++i) {
            // A loop and not a single step, since charts without samples may come in between.
            while (i >= firstSample[chart + 1])
                ++chart;
            PendingChart& pendingChart = *charts[chart];
            TexelSample& sample = pendingChart.samples[i - firstSample[chart]];
            sample.color =
                LightPointWith(sample.position, sample.normal, true, kAllSamples, cache, pendingChart.lights);
        }
    });
    // Finished in order. A chart of one colour gives its area back: the meshes placed after it while it waited
    // were placed around that area. They are taken off the sheet and placed, lit and finished again, one at a
    // time, as without waiting.
    size_t finished = 0;
    for (; finished < waiting.size(); ++finished) {
        const bool lastWaiting = finished + 1 == waiting.size();
        // Run by FinishChart just before it frees an area, so that the tile for the single colour
        // is placed as if the later meshes had not been there yet. They come off in reverse order.
        auto takeOffLater = [&] {
            for (size_t later = waiting.size(); later-- > finished + 1;)
                Unplace(*waiting[later]);
        };
        const bool gaveBack = FinishMesh(*waiting[finished], lastWaiting ? std::function<void()>() : takeOffLater);
        if (gaveBack && !lastWaiting)
            break;
    }
    // The new places make the old samples useless, so they are dropped and rasterized again. The
    // triangles were counted in LightMesh and are not counted twice. Each mesh is finished alone
    // before the next is placed.
    for (size_t later = finished + 1; later < waiting.size(); ++later) {
        PendingMesh& again = *waiting[later];
        PlaceCharts(again);
        for (PendingChart& pendingChart : again.charts) {
            pendingChart.samples.clear();
            pendingChart.sampleEnds.clear();
        }
        pending.push_back(std::move(waiting[later]));
        FinishPending();
    }
}

// Returns the world box of the chart's finite vertices and, if out is given, appends all vertices
// with their place in the sheet. The box does not depend on the rectangle, but the sheet
// coordinates do.
Box LightmapBuilder::ChartBox(const PendingChart& pendingChart, std::vector<ChartVertex>* out) const
{
    const LightmapChart& chart = pendingChart.chart;
    const ScreenRect& rect = chart.rect;
    // A chart without extent in one direction is divided by 1 instead of by zero; its vertices
    // then all land on the first interior edge.
    const float uSize = chart.maxU - chart.minU < 0.000001f ? 1.0f : chart.maxU - chart.minU;
    const float vSize = chart.maxV - chart.minV < 0.000001f ? 1.0f : chart.maxV - chart.minV;

    // World positions and normals with texel coordinates: the rectangle's interior spans the uv bounds.
    const Matrix& world = chart.world;
    // The world matrix without its translation, so that moving a mesh cannot bend its normals;
    // scaling is taken out by the normalizing.
    Matrix turn = world;
    turn._41 = turn._42 = turn._43 = 0.0f;
    Box box;
    for (int32_t i = 0; i < chart.vertexCount; ++i) {
        const MeshVertex& source = pendingChart.vertices[static_cast<size_t>(i)];
        ChartVertex vertex;
        vertex.position = source.position.TransformCoord(world);
        vertex.normal = source.normal.TransformNormal(turn);
        vertex.normal.NormalizeVec3();
        // The border texel on each side is left out: in a rectangle from 10 to 30 the uv range
        // maps to 11 to 29.
        vertex.u = (source.u - chart.minU) / uSize * static_cast<float>(rect.right - rect.left - 2) +
                   static_cast<float>(rect.left + 1);
        vertex.v = (source.v - chart.minV) / vSize * static_cast<float>(rect.bottom - rect.top - 2) +
                   static_cast<float>(rect.top + 1);
        vertex.valid =
            IsFinite(vertex.position) && IsFinite(vertex.normal) && std::isfinite(vertex.u) && std::isfinite(vertex.v);
        if (vertex.valid)
            box.Extend(vertex.position);
        // Invalid vertices are appended too, so that positions in the list still match the chart's
        // vertex numbers.
        if (out)
            out->push_back(vertex);
    }
    return box;
}

// Runs on the workers: it reads the builder's lamps and writes only to its own chart. The chart
// must have its final rectangle by then.
void LightmapBuilder::RasterizeChart(PendingChart& pendingChart) const
{
    const LightmapChart& chart = pendingChart.chart;
    const ScreenRect& rect = chart.rect;
    std::vector<ChartVertex>& vertices = pendingChart.chartVertices;
    vertices.clear();
    vertices.reserve(static_cast<size_t>(chart.vertexCount));
    const Box box = ChartBox(pendingChart, &vertices);
    pendingChart.lights.clear();
    for (LightEffect* light : lights) {
        if (light && light->GetBounds().Intersects(box))
            pendingChart.lights.push_back(light);
    }

    // Every texel of every triangle, in triangle order; triangle t's texels end at sampleEnds[t].
    const ScreenRect inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    pendingChart.samples.clear();
    pendingChart.sampleEnds.assign(static_cast<size_t>(chart.triangleCount), 0);
    for (int32_t t = 0; t < chart.triangleCount; ++t) {
        const uint16_t* corner = pendingChart.indices.data() + 3 * static_cast<size_t>(t);
        const int32_t a = corner[0] - chart.firstVertex;
        const int32_t b = corner[1] - chart.firstVertex;
        const int32_t c = corner[2] - chart.firstVertex;
        // A triangle that uses vertices of another part is left out. Its end is still recorded
        // below, so sampleEnds can be read for any triangle.
        if (a >= 0 && b >= 0 && c >= 0 && a < chart.vertexCount && b < chart.vertexCount && c < chart.vertexCount) {
            const ChartVertex& va = vertices[static_cast<size_t>(a)];
            const ChartVertex& vb = vertices[static_cast<size_t>(b)];
            const ChartVertex& vc = vertices[static_cast<size_t>(c)];
            // Triangles without an area or with corners that are no numbers cover nothing.
            if (va.valid && vb.valid && vc.valid &&
                (vb.position - va.position).Cross(vc.position - va.position).LengthSquared() > 0.0f)
                RasterizeTriangle(va, vb, vc, inner, pendingChart.samples);
        }
        pendingChart.sampleEnds[static_cast<size_t>(t)] = pendingChart.samples.size();
    }
}

// Writes a lit mesh's charts, coordinates and texture, on the calling thread. Returns true when a
// chart gave its area back, which tells FinishPending to place the later meshes anew.
bool LightmapBuilder::FinishMesh(PendingMesh& waiting, const std::function<void()>& beforeGivingBack)
{
    bool gaveBack = false;
    // Sheet coordinates of every vertex; vertices of no usable chart point at the sheet's first texel.
    std::vector<float> sheetUVs(waiting.uvCount, 0.5f / kSheet);
    for (PendingChart& pendingChart : waiting.charts) {
        if (!pendingChart.chart.usable || pendingChart.skipped)
            continue;
        // The callback is passed on only until an area was given back, so it runs once at most.
        // FinishChart stands first in the condition because it has to run for every chart.
        gaveBack =
            FinishChart(pendingChart, sheetUVs, gaveBack ? std::function<void()>() : beforeGivingBack) || gaveBack;
    }
    Mesh& mesh = *waiting.mesh;
    mesh.CreateLightmapUVStream();
    {
        MeshBufferLock<GfxVertexBuffer> uvLock(mesh.LightmapUVs, 0);
        const size_t count = std::min<size_t>(sheetUVs.size(), uvLock.CountOf<float>());
        if (count)
            std::memcpy(uvLock.Data(), sheetUVs.data(), count * sizeof(float));
    }
    // The last sheet is the right one: all charts of a mesh share a sheet, and NewSheet finishes
    // what waits before it adds another.
    AssignResource(mesh.Material.LightmapTexture, sheets.back());
    return gaveBack;
}

// Needs the chart rasterized and lit. It writes the texels, trades a chart of one colour for a
// shared tile, smooths, and stores the coordinates of the chart's vertices. Returns true when the
// chart's area was given back.
bool LightmapBuilder::FinishChart(PendingChart& pendingChart, std::vector<float>& sheetUVs,
                                  const std::function<void()>& beforeGivingBack)
{
    const LightmapChart& chart = pendingChart.chart;
    ScreenRect rect = chart.rect;
    const float uSize = chart.maxU - chart.minU < 0.000001f ? 1.0f : chart.maxU - chart.minU;
    const float vSize = chart.maxV - chart.minV < 0.000001f ? 1.0f : chart.maxV - chart.minV;

    // Written in order: where triangles share a texel, the later one wins, as when lit one by one.
    const size_t lit =
        pendingChart.counted > 0 ? pendingChart.sampleEnds[static_cast<size_t>(pendingChart.counted - 1)] : 0;
    for (size_t i = 0; i < lit; ++i)
        sheetTexels[static_cast<size_t>(pendingChart.samples[i].texel)] = pendingChart.samples[i].color;

    // A chart of one colour gives its area back and shares a 3 x 3 tile of that colour: its whole uv range maps
    // into the tile's centre texel.
    bool tiled = false;
    int32_t tileX = 0;
    int32_t tileY = 0;
    // Asked after all texels are written and before the smoothing, which works on the texels in
    // place.
    const uint32_t uniform = UniformColour(rect);
    if (uniform != 0) {
        // The later meshes go first, then this chart's area, so that a new tile can use the space
        // of both.
        if (beforeGivingBack)
            beforeGivingBack();
        ClearChartRect(rect);
        auto found = std::find_if(uniformTiles.begin(), uniformTiles.end(),
                                  [uniform](const UniformTile& tile) { return tile.color == uniform; });
        if (found == uniformTiles.end()) {
            PlaceRectShrinking(3, 3, true, rect);
            // The stored position is the tile's centre, one texel in from its corner; the other
            // branch rebuilds the 3 x 3 rectangle from it.
            uniformTiles.push_back({uniform, rect.left + 1, rect.top + 1});
            FillRect32(rect, uniform);
            found = uniformTiles.end() - 1;
        } else {
            rect = ScreenRect(found->x - 1, found->y - 1, found->x + 2, found->y + 2);
        }
        tiled = true;
        tileX = found->x;
        tileY = found->y;
    }

    // Smoothing fills the border from the lit texels and softens the texel steps.
    filterScratch.resize(static_cast<size_t>(kSheet) * kSheet);
    for (int round = 0; round < 2; ++round)
        KeyColorBoxFilter(sheetTexels.data(), kSheet, kSheet, rect, chart.wrapU, chart.wrapV, filterScratch.data());

    for (int32_t i = 0; i < chart.vertexCount; ++i) {
        const MeshVertex& source = pendingChart.vertices[static_cast<size_t>(i)];
        float su;
        float sv;
        if (tiled) {
            // With the centre at texel 21, u runs from 21 to 22 before the division, which stays
            // within that texel. Dividing by the sheet size gives texture coordinates from 0 to 1.
            su = ((source.u - chart.minU) / uSize + static_cast<float>(tileX)) / kSheet;
            sv = ((source.v - chart.minV) / vSize + static_cast<float>(tileY)) / kSheet;
        } else {
            const ChartVertex& vertex = pendingChart.chartVertices[static_cast<size_t>(i)];
            su = vertex.u / kSheet;
            sv = vertex.v / kSheet;
        }
        // A vertex whose own coordinates are no numbers points at the centre of the rectangle's
        // first texel.
        if (!std::isfinite(su) || !std::isfinite(sv)) {
            su = (static_cast<float>(rect.left) + 0.5f) / kSheet;
            sv = (static_cast<float>(rect.top) + 0.5f) / kSheet;
        }
        // Two floats a vertex, counted from the mesh's first vertex. Entries past the end of the
        // stream are dropped.
        const size_t k = static_cast<size_t>(chart.firstVertex + i) * 2;
        if (k + 1 < sheetUVs.size()) {
            sheetUVs[k] = su;
            sheetUVs[k + 1] = sv;
        }
    }
    return uniform != 0;
}

// Appends a sample for each texel centre the triangle covers, with position and normal
// interpolated along the edges and then across the row. A triangle that covers no centre still
// adds one sample.
void LightmapBuilder::RasterizeTriangle(const ChartVertex& a, const ChartVertex& b, const ChartVertex& c,
                                        const ScreenRect& inner, std::vector<TexelSample>& samples) const
{
    // True for a rectangle without an interior, such as the single texel PlaceRectShrinking falls
    // back to. The clamps at the end also rely on the interior not being empty.
    if (inner.IsEmpty())
        return;
    const ChartVertex* corners[3] = {&a, &b, &c};
    const size_t before = samples.size();
    const float vMin = std::min({a.v, b.v, c.v});
    const float vMax = std::max({a.v, b.v, c.v});
    // Rows whose centre lies in [vMin, vMax), within the inner rectangle.
    const int32_t firstRow = std::max(RoundLimited(std::ceil(static_cast<double>(vMin) - 0.5), 1e6), inner.top);
    const int32_t endRow = std::min(RoundLimited(std::ceil(static_cast<double>(vMax) - 0.5), 1e6), inner.bottom);
    for (int32_t row = firstRow; row < endRow; ++row) {
        const float centre = static_cast<float>(row) + 0.5f;
        Interpolant ends[2];
        int found = 0;
        for (int e = 0; e < 3 && found < 2; ++e) {
            const ChartVertex* from = corners[e];
            const ChartVertex* to = corners[(e + 1) % 3];
            if (from->v > to->v)
                std::swap(from, to);
            // The upper end is left out, so a corner exactly on the row's centre is not counted
            // for both of its edges. Level edges never match.
            if (!(from->v <= centre && centre < to->v))
                continue;
            float span = to->v - from->v;
            if (span < 0.000001f)
                span = 1.0f;
            const float t = (centre - from->v) / span;
            Interpolant& end = ends[found++];
            end.position = from->position + (to->position - from->position) * t;
            end.normal = from->normal + (to->normal - from->normal) * t;
            end.u = from->u + (to->u - from->u) * t;
        }
        if (found < 2)
            continue;
        if (ends[1].u < ends[0].u)
            std::swap(ends[0], ends[1]);
        const Interpolant& left = ends[0];
        const Interpolant& right = ends[1];
        // Unlike the rows, both ends count: from 3.5 to 6.5 the texels are 3 to 6. Neighbouring
        // triangles can therefore share a texel on their common edge.
        const int32_t firstTexel =
            std::max(RoundLimited(std::ceil(static_cast<double>(left.u) - 0.5), 1e6), inner.left);
        const int32_t lastTexel =
            std::min(RoundLimited(std::floor(static_cast<double>(right.u) - 0.5), 1e6), inner.right - 1);
        float width = right.u - left.u;
        if (width < 0.000001f)
            width = 1.0f;
        for (int32_t x = firstTexel; x <= lastTexel; ++x) {
            const float t = (static_cast<float>(x) + 0.5f - left.u) / width;
            TexelSample sample;
            sample.texel = row * kSheet + x;
            sample.position = left.position + (right.position - left.position) * t;
            sample.normal = left.normal + (right.normal - left.normal) * t;
            // Interpolated normals come out shorter than one, which would darken the light
            // computed from them.
            sample.normal.NormalizeVec3();
            sample.color = 0;
            samples.push_back(sample);
        }
    }
    if (samples.size() == before) {
        // Smaller than a texel: the texel nearest the first corner takes its light.
        const int32_t x =
            std::clamp(RoundLimited(std::floor(static_cast<double>(a.u)), 1e6), inner.left, inner.right - 1);
        const int32_t y =
            std::clamp(RoundLimited(std::floor(static_cast<double>(a.v)), 1e6), inner.top, inner.bottom - 1);
        // The clamping keeps the sample inside this chart's interior, so it cannot overwrite a
        // neighbour or the border.
        samples.push_back({y * kSheet + x, a.position, a.normal, 0});
    }
}
