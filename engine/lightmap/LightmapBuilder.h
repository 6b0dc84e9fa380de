#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "engine/lightmap/ShadowGrid.h"
#include "engine/render/LightingJob.h"

class LightEffect;
class LightmapChart;
class LightmapProgress;
class LightmapWorkers;
class Mesh;
class Model;
class Texture;

// The lightmap bake: the sun, the ambient light, the scene's lamps and the sun's shadows baked into 512 x 512
// lightmap sheets (meshes with parts) or vertex colours (vertex-lit meshes and the terrain). Build runs four
// passes over one model or over the whole scene (through the LightmapHost): pass 0 counts the shadow casters,
// pass 1 the chart triangles and the points lit one by one, pass 2 collects the casters into the shadow grid and
// pass 3 lights. The objects decide what they do in each pass; this class offers them the counting, the caster
// intake, the chart lighting of a mesh and the lighting of single points.
//
// The independent work runs on a pool of worker threads: the casters filed by bands of cells, and in the lighting
// pass the charts' texels and their light. There the meshes wait to be lit together, a batch at a time: each is
// placed as if those before it were finished, which holds unless one of them gives its area back (a chart of one
// colour), and then the meshes after it are placed and lit again. The progress display and its Cancel stay on the
// thread that calls Build, which counts every triangle before it is lit. Sheets, sheet coordinates and colours come
// out the same, byte for byte, whatever the number of threads.
class LightmapBuilder : public LightingJob
{
public:
    static constexpr int32_t kSheetSize = 512;
    // A chart is never wider or taller than this (border included).
    static constexpr int32_t kMaxChartSize = 504;
    // Texels not lit: grey with alpha 0 (the smoothing filter's key colour).
    static constexpr uint32_t kUnlitTexel = 0x007F7F7F;
    // Progress units of one lightmap triangle (a point and a caster count 1).
    static constexpr int32_t kChartTriangleWeight = 500;
    // Callers that want every supersample they can get pass this as the maximum sample count.
    static constexpr int32_t kAllSamples = 2147483647;

    // quality 0..3 (texel size 4, 4, 2, 1 world units; any other value keeps 4); lightDirection: the direction
    // the sun light travels; ambient and diffuse: r, g, b.
    LightmapBuilder(int32_t quality, const Vec3& lightDirection, const Vec3& ambient, const Vec3& diffuse);
    // Releases the builder's references to its sheets.
    ~LightmapBuilder() override;

    // Worker threads for the light samples: 0 (the default) one per core, 1 no workers at all.
    void SetThreadCount(int32_t count);
    // Whether the meshes of Build's lighting pass wait to be lit together (the default) or are lit one by one as
    // LightMesh is called for them (the sheets are the same; the tests compare the two).
    void SetMeshesWait(bool wait) { meshesWait = wait; }

    // Bakes the model (null: the whole scene through the LightmapHost). True when the bake finished, false when
    // it was cancelled (then no log line is written).
    bool Build(const std::string& caption, Model* model);

    bool IsCancelled() const override;
    // Passes 0 and 1.
    bool IsCountingPass() const { return GetPass() == 0 || GetPass() == 1; }

    // Announces work of the counting passes.
    void AddExpected(int32_t chartTriangles, int32_t pointCount, int32_t casterCount);
    // False once cancelled; otherwise moves the progress display on when the position grew by more than 10
    // units (dispatching the interface's pending messages, which is when a Cancel arrives) and answers true.
    bool UpdateProgress();

    // The world-to-grid matrix of the shadow grid: objects take their caster points into grid space with it.
    const Matrix& GetGridMatrix() const;
    // Adds triangleCount triangles (indices 3i, 3i+1, 3i+2 into points, already in grid space) as shadow
    // casters. A triangle with an index at or past pointCount is passed over. Stops at a cancel.
    void AddShadowCasters(const Vec3* points, int32_t pointCount, const uint16_t* indices, int32_t triangleCount);

    // Bakes the mesh's charts (its Parts) under the world matrix into the current sheet: coordinates into the
    // mesh's lightmap stream, the sheet into its material. Nothing for a mesh without parts.
    void LightMesh(Mesh& mesh, const Matrix& world);
    // The lamps whose bounds touch the box become the ones that light the following points.
    void CollectLights(const Box& box);
    // One point lit on its own (vertex-lit meshes, terrain texels): counted; 0 when cancelled, else the ARGB
    // colour (half the light, alpha 255).
    uint32_t LightVertex(const Vec3& position, const Vec3& normal, int32_t maxSamples, bool shadows);
    // LightVertex for count points at once, their samples shared out to the workers: colors[i] for point i;
    // the points after a cancel get 0.
    void LightVertices(const Vec3* positions, const Vec3* normals, int32_t count, int32_t maxSamples, bool shadows,
                       uint32_t* colors);

    // The light of one point as an ARGB colour: up to maxSamples samples (at most 9, 1 at quality 1) over the
    // surface around it, averaged, halved, limited to 1.
    uint32_t LightPoint(const Vec3& position, const Vec3& normal, bool shadows, int32_t maxSamples) const;
    // The sun (with its shadow when asked) and ambient light at one point, plus the lamps when shadows are asked.
    Vec3 LightSample(const Vec3& position, const Vec3& normal, bool shadows) const;
    // Ambient and sun light at one point.
    Vec3 SunLight(const Vec3& position, const Vec3& normal, bool shadows) const;

    // ---- Sheets and packing (public for the objects' tests and the benchmark) ----

    // Makes the shadow grid for the sun direction over the bounds (Build does this itself), without casters.
    void CreateGrid(const Box& bounds);

    // Makes a fresh sheet (all texels unlit) and makes it current; clears the placement mask.
    void NewSheet();
    // First free w x h area of the current sheet, marked used: true with its rectangle.
    bool PlaceRect(int32_t w, int32_t h, ScreenRect& rect);
    // PlaceRect; on failure (when allowed) ever smaller areas down to 3 x 3, then the 1 x 1 area at the origin.
    bool PlaceRectShrinking(int32_t w, int32_t h, bool allowShrink, ScreenRect& rect);
    // Fills a chart's ranges, uv bounds, texel density and size from chart index of the mesh.
    void PrepareChart(LightmapChart& chart, Mesh& mesh, int32_t index, const Matrix& world) const;

    // ---- Results ----

    int32_t GetQuality() const { return quality; }
    float GetTexelSize() const { return texelSize; }
    int32_t GetExpectedChartTris() const { return expectedChartTris; }
    int32_t GetExpectedPoints() const { return expectedPoints; }
    int32_t GetExpectedCasters() const { return expectedCasters; }
    int32_t GetChartTris() const { return chartTris; }
    int32_t GetPoints() const { return points; }
    int32_t GetCasters() const { return casters; }
    // expectedCasters + 500 x expectedChartTris + expectedPoints.
    int32_t GetProgressRange() const;
    // The sheets made, in order (the builder holds a reference to each).
    const std::vector<Texture*>& GetSheets() const { return sheets; }
    // The texels of the current sheet (512 x 512, row by row), as the bake wrote them so far.
    const uint32_t* GetSheetTexels() const { return sheetTexels.data(); }
    const std::vector<LightEffect*>& GetLights() const { return lights; }
    const std::vector<LightEffect*>& GetChartLights() const { return chartLights; }
    // The lamps of a model bake (the scene's come from the host).
    void SetLights(const std::vector<LightEffect*>& sceneLights) { lights = sceneLights; }
    ShadowGrid* GetGrid() const { return grid.get(); }

private:
    struct UniformTile
    {
        uint32_t color;
        int32_t x;
        int32_t y;
    };
    struct ChartVertex;
    struct TexelSample;
    struct MeshData;

    struct PendingChart;
    struct PendingMesh;

    void RunPass(int32_t passNumber, Model* model);
    void PrepareChartIn(LightmapChart& chart, const MeshData& data, int32_t index) const;
    // Keeps the chart's vertices and triangles for when the mesh's buffers are no longer locked.
    void KeepChartData(PendingChart& chart, const MeshData& data) const;
    // Places the charts of a mesh while others wait for their light, with PlaceRect alone; false (nothing placed)
    // when nothing waits or a chart does not fit.
    bool PlaceWaiting(PendingMesh& mesh);
    // Places the charts of a mesh as on its own: a chart that does not fit starts them all on a new sheet, and
    // shrinks there when it must.
    void PlaceCharts(PendingMesh& mesh);
    // Gives the areas its charts took with PlaceRect back to the mask.
    void Unplace(PendingMesh& mesh);
    // Lights the waiting meshes' charts on the workers, then finishes them in order.
    void FinishPending();
    // The bounds of the chart's vertices with a position, a normal and sheet coordinates (and those vertices in
    // out when given).
    Box ChartBox(const PendingChart& chart, std::vector<ChartVertex>* out) const;
    // The chart's vertices in the sheet, its lamps and its texels to light (any thread).
    void RasterizeChart(PendingChart& chart) const;
    // Writes a lit mesh into the sheet, its sheet coordinates and its lightmap; beforeGivingBack runs before a
    // chart of one colour gives its area back. True when one did.
    bool FinishMesh(PendingMesh& mesh, const std::function<void()>& beforeGivingBack);
    bool FinishChart(PendingChart& chart, std::vector<float>& sheetUVs, const std::function<void()>& beforeGivingBack);
    void RasterizeTriangle(const ChartVertex& a, const ChartVertex& b, const ChartVertex& c, const ScreenRect& inner,
                           std::vector<TexelSample>& samples) const;
    // The single colour of the rectangle's lit texels (the unlit colour when none is lit), or 0 when two differ.
    uint32_t UniformColour(const ScreenRect& rect) const;
    // Marks the rectangle free and makes its texels unlit.
    void ClearChartRect(const ScreenRect& rect);
    void FillRect32(const ScreenRect& rect, uint32_t color);
    // Counts the free cells of every row of the mask and sets their bits.
    void CountFreeCells();
    // Sets the bits of the cells [left, right) of row y as free or used (the mask itself is the caller's).
    void MarkCells(int32_t y, int32_t left, int32_t right, bool free);
    // The longest run of free cells of row y of the mask, counted again after the row changed.
    int32_t LongestRun(int32_t y);
    void CountLongestRun(int32_t y);
    // The starts x of row y whose w cells are all free, x < kSheet - w, as bits; computed once a placement.
    const uint64_t* FittingStarts(int32_t y, int32_t w);
    // Writes the current sheet's texels into its texture.
    void FlushSheet();
    LightmapWorkers& Workers();
    uint32_t LightPointWith(const Vec3& position, const Vec3& normal, bool shadows, int32_t maxSamples,
                            ShadowGrid::HitCache& cache, const std::vector<LightEffect*>& lamps) const;
    Vec3 LightSampleWith(const Vec3& position, const Vec3& normal, bool shadows, ShadowGrid::HitCache& cache,
                         const std::vector<LightEffect*>& lamps) const;
    Vec3 SunLightWith(const Vec3& position, const Vec3& normal, bool shadows, ShadowGrid::HitCache& cache) const;

    float texelSize = 4.0f;
    std::vector<Texture*> sheets;
    std::vector<uint8_t> mask;
    // Free cells per row of the mask.
    std::vector<int32_t> rowFree;
    // The mask's free cells as bits, row by row (bit x % 64 of word x / 64): a placement tests 64 starts at once.
    std::vector<uint64_t> freeBits;
    // The longest run of free cells of each row; -1 while a change has not been counted.
    std::vector<int32_t> rowLongest;
    // A placement's fitting starts of the rows it looked at, and which rows those are.
    std::vector<uint64_t> fitBits;
    std::vector<uint8_t> fitKnown;
    std::vector<uint32_t> sheetTexels;
    std::vector<uint32_t> filterScratch;
    std::vector<UniformTile> uniformTiles;
    std::unique_ptr<ShadowGrid> grid;
    std::vector<LightEffect*> lights;
    std::vector<LightEffect*> chartLights;
    int32_t expectedChartTris = 0;
    int32_t expectedPoints = 0;
    int32_t expectedCasters = 0;
    int32_t chartTris = 0;
    int32_t points = 0;
    int32_t casters = 0;
    std::unique_ptr<LightmapProgress> progress;
    int32_t lastProgress = 0;
    bool cancelled = false;
    Vec3 toLight;
    Vec3 lightDir;
    Vec3 ambient;
    Vec3 diffuse;
    int32_t quality = 0;
    uint8_t placementValue = 0;
    int32_t threadCount = 0;
    std::unique_ptr<LightmapWorkers> workers;
    // One per thread of the workers (the calling thread last), and the one of the public lighting calls; they
    // live as long as the builder.
    std::vector<ShadowGrid::HitCache> workerCaches;
    mutable ShadowGrid::HitCache ownCache;
    // Meshes placed and counted, waiting for their light (while batching: the lighting pass of Build).
    std::vector<std::unique_ptr<PendingMesh>> pending;
    // The area of the waiting charts.
    size_t pendingTexels = 0;
    bool batching = false;
    bool meshesWait = true;
};
