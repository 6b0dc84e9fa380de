// The software device at 1024 x 768 on 1, 2, 4 and 8 drawing threads:
// depth-tested fill with a solid texture (the software device's flat colour),
// textured fill of a perspective floor, small triangles and a terrain grid of
// 131,072 triangles; an iteration ends when its drawing is in the picture.
// Run on a Release build:
//   build/bench/bench/bench_software_device
// "pixels" and "triangles" are rates per second.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SoftRasterizer.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/SoftSceneRunner.h"

namespace {

// The memory window, draw contexts, projections, grid cells and pixel rates are all worked out
// from these two sizes, so they change together.
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// The render host of a bench: the drawing threads asked for.
class ThreadsHost : public RenderHost
{
public:
    explicit ThreadsHost(int32_t wanted) : threads(wanted) {}
    // The host is how a bench passes its thread count on: the value comes from the benchmark's
    // argument and is handed over unchanged.
    int32_t GetSoftwareThreads() const override { return threads; }

private:
    int32_t threads;
};

// A software device with a 1024 x 768 view, inside a scene for the whole
// benchmark, with identity matrices.
class Bench
{
public:
    // The order matters: the memory window's size is set and the host installed before the device
    // is initialised, so both are in place for Init. The constructor doesn't throw on failure;
    // callers must check ok before they use the device.
    explicit Bench(int32_t threads) : host(threads)
    {
        UseMemoryWindowOfSize(kWidth, kHeight);
        // Only the address is used, as a window handle that isn't null. Being static, it outlives
        // the devices made here.
        static int window = 0;
        ::unsetenv("BRELLOW_SOFTWARE_THREADS");
        install.Install(&host);
        device = std::make_unique<SwDevice>();
        // BeginScene runs only if Init succeeded, so ok means that a scene is open, not just that
        // a device exists.
        ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr) && device->BeginScene();
        if (ok)
            context = std::make_unique<DrawContext>(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
    }
    // Takes things down in reverse of their making: the scene ends while its context still lives,
    // textures and buffers go before the device, and the host is taken out once the device is
    // gone. The empty API factory is set last, when no device or buffer of this bench is left to
    // need the one it replaces.
    ~Bench()
    {
        // A scene that never began isn't ended; ok also guards against the null context of a
        // failed start.
        if (ok)
            device->EndScene(*context);
        context.reset();
        for (auto& t : textures)
            t.reset();
        vertices = GfxRef<GfxVertexBuffer>();
        indices = GfxRef<GfxIndexBuffer>();
        device.reset();
        install.Restore();
        GfxSetApiFactory({});
    }

    // Makes a square texture with its mip levels, either one colour throughout or a pattern in
    // which neighbouring texels differ. The bench keeps ownership; the pointer returned is good
    // until the bench is destroyed.
    Texture* MakeTexture(uint32_t size, bool pattern)
    {
        auto texture = std::make_unique<Texture>("bench");
        texture->Create(size, size, 0, D3DFMT_X8R8G8B8);
        // Every level is filled from its own x and y rather than averaged from the one above. A
        // size of 4 gives sides of 4, 2 and 1, and the max keeps a side from reaching 0.
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
            const uint32_t side = std::max(1u, size >> level);
            uint32_t pitch = 0;
            auto* bits = static_cast<uint8_t*>(texture->Lock(0, &pitch, level));
            for (uint32_t y = 0; y < side; ++y) {
                for (uint32_t x = 0; x < side; ++x) {
                    // With x = 1 and y = 2 the pattern gives 37 (0x25), 182 (0xB6) and 1 ^ 2 = 3,
                    // so 0xFF25B603. Larger products run over into the next byte up, which only
                    // varies the pattern: the top byte is already 0xFF and stays so.
                    const uint32_t texel =
                        pattern ? 0xFF000000u | (x * 37u << 16) | (y * 91u << 8) | ((x ^ y) & 0xFFu) : 0xFF6080A0u;
                    // Rows are stepped by the pitch that Lock reported, which needn't equal side *
                    // 4.
                    std::memcpy(bits + y * pitch + 4 * x, &texel, 4);
                }
            }
            texture->Unlock(level);
        }
        textures.push_back(std::move(texture));
        return textures.back().get();
    }

    // Uploads a mesh into new buffers, binds them and notes the counts that Draw uses. Indices are
    // three to a triangle, 16 bits each, so a mesh can address at most 65,536 vertices. The quad's
    // 6 indices make 12 bytes and 2 triangles.
    void SetMesh(const std::vector<MeshVertex>& meshVertices, const std::vector<uint16_t>& meshIndices)
    {
        const auto vertexBytes = static_cast<uint32_t>(meshVertices.size() * sizeof(MeshVertex));
        device->CreateVertexBuffer(vertexBytes, 0, 0, D3DPOOL_MANAGED, vertices.Put());
        void* data = nullptr;
        vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, meshVertices.data(), vertexBytes);
        vertices->Unlock();
        const auto indexBytes = static_cast<uint32_t>(meshIndices.size() * 2);
        device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices.Put());
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, meshIndices.data(), indexBytes);
        indices->Unlock();
        device->SetVertexStream(vertices.Get());
        device->SetIndices(indices.Get());
        vertexCount = static_cast<uint32_t>(meshVertices.size());
        triangleCount = static_cast<uint32_t>(meshIndices.size() / 3);
    }

    // Draws the mesh of the latest SetMesh. It may return before the pixels are written, hence the
    // Wait after it in the timed loops.
    void Draw() { device->DrawIndexedTriList(vertexCount, triangleCount); }
    // Until what was drawn is in the picture (the drawing threads are done).
    void Wait() { device->WaitForFrame(); }

    // Declared before install, so the host outlives its installation when members are destroyed in
    // reverse order.
    ThreadsHost host;
    ScopedInstall<RenderHost> install;
    bool ok = false;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<DrawContext> context;
    std::vector<std::unique_ptr<Texture>> textures;
    GfxRef<GfxVertexBuffer> vertices;
    GfxRef<GfxIndexBuffer> indices;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
};

// A whole-screen quad in clip space (two triangles).
void FullScreenQuad(Bench& bench, float uvScale)
{
    // With the bench's identity matrices these positions are already clip coordinates. The corners
    // go clockwise from the top left, and the one depth of 0.5 makes every redraw meet an equal
    // depth.
    const std::vector<MeshVertex> quad = {MeshVertex(Vec3(-1, 1, 0.5f), Vec3(0, 0, -1), 0, 0),
                                          MeshVertex(Vec3(1, 1, 0.5f), Vec3(0, 0, -1), uvScale, 0),
                                          MeshVertex(Vec3(1, -1, 0.5f), Vec3(0, 0, -1), uvScale, uvScale),
                                          MeshVertex(Vec3(-1, -1, 0.5f), Vec3(0, 0, -1), 0, uvScale)};
    bench.SetMesh(quad, {0, 1, 2, 0, 2, 3});
}

// Every pixel passes the depth test (the same depth again passes "<=") and
// is written with its depth.
void BM_FlatDepthTestedFill(benchmark::State& state)
{
    Bench bench(static_cast<int32_t>(state.range(0)));
    if (!bench.ok) {
        state.SkipWithError("no software device");
        return;
    }
    FullScreenQuad(bench, 1.0f);
    bench.device->SetTexture0(bench.MakeTexture(4, false));
    bench.device->SetRenderMode(RenderModeModel);
    bench.device->BeginPass(0);
    // Warm draws only.
    bench.Draw();
    // Lets the untimed draw finish, so that none of its work falls into the first timed iteration.
    bench.Wait();
    for (auto _ : state) {
        bench.Draw();
        bench.Wait();
    }
    bench.device->EndPass();
    // Each iteration counts 1024 * 768 = 786,432 pixels. The product starts from a double, so a
    // long run can't overflow 32 bits.
    state.counters["pixels"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}
// Each Arg is a separate run that reads its value as state.range(0). The library may call the
// function several times to settle the iteration count, and each call builds a new bench outside
// the timed loop.
BENCHMARK(BM_FlatDepthTestedFill)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A floor receding to the horizon under a perspective camera, covering the
// lower part of the screen, with a 256 x 256 texture and its mip levels
// (point-sampled texels, coordinates perspective-correct per 32 pixels).
void BM_TexturedFill(benchmark::State& state)
{
    Bench bench(static_cast<int32_t>(state.range(0)));
    if (!bench.ok) {
        state.SkipWithError("no software device");
        return;
    }
    Matrix projection;
    // The floor's depth along the view runs from about 1 at z = 0.6 to about 147 at z = 150, so
    // both edges lie between the planes at 0.5 and 200.
    Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 0.5f, 200.0f);
    ViewMatrix camera;
    camera.LookAt(Vec3(0, 2, 0), Vec3(0, 0, 10), Vec3(0, 1, 0));
    // Declared after bench, so it is gone before bench's destructor ends the scene with the
    // bench's own context.
    DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
    // One step of the texture coordinates spans 200 / 80 = 2.5 units across and 149.4 / 60 = 2.49
    // units in depth, so the texture looks nearly square on the floor.
    const std::vector<MeshVertex> floor = {
        MeshVertex(Vec3(-100, 0, 150), Vec3(0, 1, 0), 0, 0), MeshVertex(Vec3(100, 0, 150), Vec3(0, 1, 0), 80, 0),
        MeshVertex(Vec3(100, 0, 0.6f), Vec3(0, 1, 0), 80, 60), MeshVertex(Vec3(-100, 0, 0.6f), Vec3(0, 1, 0), 0, 60)};
    bench.SetMesh(floor, {0, 1, 2, 0, 2, 3});
    bench.device->SetTexture0(bench.MakeTexture(256, true));
    bench.device->SetRenderMode(RenderModeModel);
    bench.device->BeginPass(0);
    bench.Draw();
    // The depth buffer is read next, so the drawing threads must be done with it.
    bench.Wait();
    // Pixels the floor covers: counted once from the picture's depth.
    uint64_t covered = 0;
    // An entry other than 0xFFFFFFFF counts as covered by the floor. The first 1,024 entries are
    // left out of the count.
    for (size_t i = 1024; i < bench.device->depthBuffer.size(); ++i)
        covered += bench.device->depthBuffer[i] != 0xFFFFFFFFu;
    for (auto _ : state) {
        bench.Draw();
        bench.Wait();
    }
    bench.device->EndPass();
    state.counters["pixels"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(covered), benchmark::Counter::kIsRate);
    // A fraction from 0 to 1 of the whole view, to read beside the pixel rate.
    state.counters["coverage"] = static_cast<double>(covered) / (kWidth * kHeight);
}
BENCHMARK(BM_TexturedFill)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A grid of 4 x 4 pixel cells, two triangles each (8 pixels per triangle),
// over the whole screen: 98,304 small triangles a draw.
void BM_SmallTriangles(benchmark::State& state)
{
    Bench bench(static_cast<int32_t>(state.range(0)));
    if (!bench.ok) {
        state.SkipWithError("no software device");
        return;
    }
    constexpr uint32_t kCell = 4;
    constexpr uint32_t kColumns = kWidth / kCell;
    // 768 / 4 = 192 rows, which is exactly 4 bands of 48. The division into bands rounds down, so
    // with a remainder the last rows wouldn't be drawn.
    constexpr uint32_t kRows = kHeight / kCell;
    std::vector<MeshVertex> grid;
    for (uint32_t y = 0; y <= kRows; ++y) {
        for (uint32_t x = 0; x <= kColumns; ++x) {
            // Turns pixel positions into clip coordinates: x = 0 gives -1 and x = 256 gives 1024 /
            // 512 - 1 = 1. The y axis is flipped, so row 0 is the top of the screen.
            const float cx = static_cast<float>(x * kCell) / (kWidth * 0.5f) - 1.0f;
            const float cy = 1.0f - static_cast<float>(y * kCell) / (kHeight * 0.5f);
            grid.emplace_back(Vec3(cx, cy, 0.5f), Vec3(0, 0, -1), static_cast<float>(x) * 0.1f,
                              static_cast<float>(y) * 0.1f);
        }
    }
    // 16-bit indices: the grid is drawn in bands of rows that fit them.
    constexpr uint32_t kBandRows = 48;
    std::vector<std::vector<MeshVertex>> bands;
    std::vector<std::vector<uint16_t>> bandIndices;
    for (uint32_t band = 0; band < kRows / kBandRows; ++band) {
        // A band takes 49 rows of vertices for its 48 rows of cells. Band 1 is vertices 12,336 up
        // to 24,929, which is 12,593 of them; its first row is also the last of band 0, so no gap
        // opens between them.
        std::vector<MeshVertex> v(grid.begin() + band * kBandRows * (kColumns + 1),
                                  grid.begin() + (band + 1) * kBandRows * (kColumns + 1) + (kColumns + 1));
        std::vector<uint16_t> idx;
        for (uint32_t y = 0; y < kBandRows; ++y) {
            for (uint32_t x = 0; x < kColumns; ++x) {
                // Indices count from the band's own first vertex, not the grid's. The first cell
                // has a = 0, b = 1, c = 257 and d = 258, giving triangles 0, 1, 258 and 0, 258,
                // 257, in the same clockwise order as the full-screen quad.
                const auto a = static_cast<uint16_t>(y * (kColumns + 1) + x);
                const auto b = static_cast<uint16_t>(a + 1);
                const auto c = static_cast<uint16_t>(a + kColumns + 1);
                const auto d = static_cast<uint16_t>(c + 1);
                for (uint16_t i : {a, b, d, a, d, c})
                    idx.push_back(i);
            }
        }
        bands.push_back(std::move(v));
        bandIndices.push_back(std::move(idx));
    }
    std::vector<GfxRef<GfxVertexBuffer>> vbs;
    std::vector<GfxRef<GfxIndexBuffer>> ibs;
    for (size_t i = 0; i < bands.size(); ++i) {
        bench.SetMesh(bands[i], bandIndices[i]);
        // SetMesh replaces the bench's buffers on the next turn, so these references are what
        // keeps each band's buffers for drawing.
        vbs.push_back(bench.vertices);
        ibs.push_back(bench.indices);
    }
    bench.device->SetTexture0(bench.MakeTexture(64, true));
    bench.device->SetRenderMode(RenderModeModel);
    bench.device->BeginPass(0);
    uint64_t triangles = 0;
    auto drawAll = [&] {
        for (size_t i = 0; i < vbs.size(); ++i) {
            // Each band is bound by hand, since Draw would use only the buffers and counts of the
            // last SetMesh.
            bench.device->SetVertexStream(vbs[i].Get());
            bench.device->SetIndices(ibs[i].Get());
            bench.device->DrawIndexedTriList(static_cast<uint32_t>(bands[i].size()),
                                             static_cast<uint32_t>(bandIndices[i].size() / 3));
        }
        // One wait for all four bands, so that they can overlap on the drawing threads as the
        // parts of one picture would.
        bench.Wait();
    };
    // Warm draws only.
    drawAll();
    for (auto _ : state) {
        drawAll();
        // Adds 4 * 24,576 = 98,304 for each timed draw; the warm draw isn't counted.
        for (const std::vector<uint16_t>& indices : bandIndices)
            triangles += indices.size() / 3;
    }
    bench.device->EndPass();
    state.counters["triangles"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A terrain of 256 x 256 cells (131,072 triangles) under a perspective
// camera that sees all of it, textured with a 256 x 256 texture and its mip
// levels: the triangles of a landscape's ground, a few pixels each.
void BM_TerrainGrid(benchmark::State& state)
{
    Bench bench(static_cast<int32_t>(state.range(0)));
    if (!bench.ok) {
        state.SkipWithError("no software device");
        return;
    }
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 500.0f);
    ViewMatrix camera;
    camera.LookAt(Vec3(0, 70, -95), Vec3(0, 0, 5), Vec3(0, 1, 0));
    DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
    constexpr uint32_t kCells = 256;
    constexpr uint32_t kSide = kCells + 1;
    // Gentle hills between -3 and 3. It depends on position alone, so a row shared by two bands
    // gets the same heights in both and they meet without cracks.
    auto height = [](float x, float z) { return 3.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f); };
    // 16-bit indices: bands of 64 rows of cells.
    constexpr uint32_t kBandRows = 64;
    std::vector<GfxRef<GfxVertexBuffer>> vbs;
    std::vector<GfxRef<GfxIndexBuffer>> ibs;
    std::vector<uint32_t> vertexCounts;
    std::vector<uint32_t> triangleCounts;
    // The whole grid has 257 * 257 = 66,049 vertices, too many for 16-bit indices. Each of the 4
    // bands has 65 * 257 = 16,705 vertices and 32,768 triangles.
    for (uint32_t band = 0; band < kCells / kBandRows; ++band) {
        std::vector<MeshVertex> v;
        for (uint32_t row = band * kBandRows; row <= (band + 1) * kBandRows; ++row) {
            for (uint32_t column = 0; column < kSide; ++column) {
                // Centres the grid on the origin with cells half a unit wide: column 0 is at -64
                // and column 256 at 64.
                const float x = (static_cast<float>(column) - kCells / 2.0f) * 0.5f;
                const float z = (static_cast<float>(row) - kCells / 2.0f) * 0.5f;
                v.emplace_back(Vec3(x, height(x, z), z), Vec3(0, 1, 0), static_cast<float>(column) / 16.0f,
                               static_cast<float>(row) / 16.0f);
            }
        }
        std::vector<uint16_t> idx;
        for (uint32_t y = 0; y < kBandRows; ++y) {
            for (uint32_t x = 0; x < kCells; ++x) {
                const auto a = static_cast<uint16_t>(y * kSide + x);
                const auto b = static_cast<uint16_t>(a + 1);
                const auto c = static_cast<uint16_t>(a + kSide);
                const auto d = static_cast<uint16_t>(c + 1);
                // Rows go away from the camera here, where the small triangles' rows go down the
                // screen, so the corners are taken in another order. Seen from above with x to the
                // right and z upwards, a, c, d and a, d, b are both clockwise.
                for (uint16_t i : {a, c, d, a, d, b})
                    idx.push_back(i);
            }
        }
        bench.SetMesh(v, idx);
        vbs.push_back(bench.vertices);
        ibs.push_back(bench.indices);
        vertexCounts.push_back(static_cast<uint32_t>(v.size()));
        triangleCounts.push_back(static_cast<uint32_t>(idx.size() / 3));
    }
    bench.device->SetTexture0(bench.MakeTexture(256, true));
    bench.device->SetRenderMode(RenderModeModel);
    bench.device->BeginPass(0);
    // Unlike the small triangles' drawAll, this one doesn't wait; its callers must.
    auto drawAll = [&] {
        for (size_t i = 0; i < vbs.size(); ++i) {
            bench.device->SetVertexStream(vbs[i].Get());
            bench.device->SetIndices(ibs[i].Get());
            bench.device->DrawIndexedTriList(vertexCounts[i], triangleCounts[i]);
        }
    };
    // The counters are shared by the whole process, so one draw's share is the difference of two
    // copies. The second is taken after the wait, when that draw is complete.
    const RasterCounters before = TheRasterState.counters;
    drawAll();
    bench.Wait();
    const RasterCounters after = TheRasterState.counters;
    for (auto _ : state) {
        drawAll();
        bench.Wait();
    }
    bench.device->EndPass();
    // Counts for a single draw, not rates: they show how the view splits the triangles, whatever
    // the number of iterations.
    state.counters["drawn"] = static_cast<double>(after.drawn - before.drawn);
    state.counters["culled"] = static_cast<double>(after.culled - before.culled);
    // Takes the count submitted by the one measured draw for every iteration, which holds because
    // mesh and camera stay the same throughout the loop.
    state.counters["triangles"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                         static_cast<double>(after.submitted - before.submitted),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerrainGrid)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
