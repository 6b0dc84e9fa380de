#include "engine/soft/SoftTiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/DibSection.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SoftSpans.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SoftSceneRunner.h"
#include "tests/engine/SoftRasterFixture.h"
#include "tests/support/engine/EngineFixture.h"

// ---- Allocations counted while a test asks (every thread of the program)

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<uint64_t> allocations{0};

void* Allocate(size_t size, size_t alignment)
{
    if (countingAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size == 0 ? 1 : size);
    else if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        block = nullptr;
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(size_t size)
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](size_t size)
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    std::free(block);
}

namespace {

// Not a multiple of the tile rows, so the last tile is a part of one.
constexpr uint32_t kWidth = 157;
constexpr uint32_t kHeight = 123;

// The render host while it lives: the drawing threads of the software
// devices made meanwhile (the environment variable set aside), and the frame
// a device draws when it captures and the content of the images it renders.
class DrawingThreads : public RenderHost
{
public:
    explicit DrawingThreads(int32_t wanted) : threads(wanted)
    {
        if (const char* value = std::getenv("BRELLOW_SOFTWARE_THREADS"))
            saved = value;
        ::unsetenv("BRELLOW_SOFTWARE_THREADS");
        install.Install(this);
    }
    ~DrawingThreads() override
    {
        install.Restore();
        if (!saved.empty())
            ::setenv("BRELLOW_SOFTWARE_THREADS", saved.c_str(), 1);
    }

    int32_t GetSoftwareThreads() const override { return threads; }
    bool RenderFrame() override
    {
        if (!frame)
            return false;
        frame();
        return true;
    }
    void DrawSceneObjects(DrawContext& context) override
    {
        if (content)
            content(context);
    }

    int32_t threads;
    std::function<void()> frame;
    std::function<void(DrawContext&)> content;

private:
    std::string saved;
    ScopedInstall<RenderHost> install;
};

// What a run read from the device: pictures of frames, of the frame in the
// middle of its drawing, of rendered images, and depth buffers.
struct Recording
{
    std::vector<std::vector<uint32_t>> reads;
    std::set<int> spanKinds;
    int drawingThreads = 0;
};

// A software device over the memory backend with a view of kWidth x height
// (kHeight unless asked), the test kit's run for its textures and buffers,
// and fresh registries.
class SoftDeviceRun
{
public:
    explicit SoftDeviceRun(uint32_t height = kHeight)
    {
        UseMemoryWindowOfSize(kWidth, height);
        Resources::Get().CreateRegistries();
        device = std::make_unique<SwDevice>();
        static int windowTag = 0;
        ok = device->Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr) && device->Viewport.Width == kWidth &&
             device->Viewport.Height == height;
        run = std::make_unique<SceneRun>(*device, kWidth, height);
    }
    ~SoftDeviceRun()
    {
        run->ReleaseMade();
        run.reset();
        own.clear();
        device.reset();
        Resources::Get().DeleteRegistries();
        GfxSetApiFactory({});
    }

    bool ok = false;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<SceneRun> run;
    // Textures the test lets go of in the middle of frames.
    std::vector<std::unique_ptr<Texture>> own;
};

// Frames of random draws: every render mode, textures with and without a
// colour key, levels, lightmaps and masks, lit, coloured and screen vertices,
// triangles across every clip plane, lines, passes with textures changed
// inside, the picture and the depth read in the middle of frames, textures
// written and let go in the middle of frames, captured backgrounds, images
// rendered between and inside frames, device resets, background pictures.
class RandomFrames
{
public:
    RandomFrames(uint32_t seed, int frames, int operations) : seed(seed), frames(frames), operations(operations) {}

    Recording Run(int32_t threads)
    {
        DrawingThreads drawing(threads);
        Recording recording;
        SoftDeviceRun scene;
        EXPECT_TRUE(scene.ok);
        if (!scene.ok)
            return recording;
        device = scene.device.get();
        run = scene.run.get();
        own = &scene.own;
        out = &recording;
        random.seed(seed);
        MakeResources();
        drawing.frame = [this] { Frame(operations / 2); };
        drawing.content = [this](DrawContext&) { Draws(operations / 3); };
        for (int frame = 0; frame < frames; ++frame) {
            device->BackPictureEnabled = Chance(0.5);
            if (Chance(0.2))
                device->CaptureFrame();
            else if (Chance(0.2))
                device->ClearCapture();
            if (Chance(0.2))
                RenderImage();
            Frame(operations);
            Read(run->ReadBackBuffer());
            device->Present();
        }
        return recording;
    }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; }
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    float Between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    uint32_t Word() { return static_cast<uint32_t>(random()); }

    void Read(const Image32& picture)
    {
        out->reads.emplace_back(picture.Bits(), picture.Bits() + picture.PixelCount());
    }

    Texture* MakeNoise(const char* name, uint32_t side, uint32_t levels, bool keyed)
    {
        const uint32_t salt = Word();
        return run->MakeTexture(
            name, side, side, levels, D3DFMT_A8R8G8B8,
            [salt, keyed](uint32_t level, uint32_t x, uint32_t y) {
                uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (level * 83492791u) ^ salt;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                // Keyed textures: whole squares in or out.
                if (keyed)
                    return (((x >> 2) + (y >> 2)) & 1) ? (h | 0xFF000000u) : (h & 0x00FFFFFFu);
                return h;
            },
            keyed);
    }

    void MakeResources()
    {
        textures = {MakeNoise("tiles_plain", 64, 0, false), MakeNoise("tiles_keyed", 32, 0, true),
                    MakeNoise("tiles_one", 16, 1, false), MakeNoise("tiles_small_keyed", 8, 1, true),
                    run->MakeTexture("tiles_mask", 32, 32, 1, D3DFMT_A4R4G4B4, [](uint32_t, uint32_t x, uint32_t y) {
                        return ((x / 3 + y / 5) % 3) ? 0xFFFFu : 0x1234u;
                    })};
        // Model vertices around the eye's space: some behind it, some far.
        std::vector<MeshVertex> model;
        std::vector<LineVertex> lines;
        std::vector<uint32_t> colors;
        std::vector<float> lightmapUVs;
        for (int i = 0; i < 96; ++i) {
            const Vec3 at(Between(-3, 3), Between(-3, 3), Between(-2.5f, 3));
            Vec3 normal(Between(-1, 1), Between(-1, 1), Between(-1, 1));
            model.emplace_back(at, normal, Between(-2, 3), Between(-2, 3));
            lines.push_back({at.x, at.y, at.z, Word()});
            colors.push_back(Word());
            lightmapUVs.push_back(Between(-1, 2));
            lightmapUVs.push_back(Between(-1, 2));
        }
        modelBuffer = run->MakeVertexBuffer(model.data(), static_cast<uint32_t>(model.size() * sizeof(MeshVertex)));
        lineBuffer = run->MakeVertexBuffer(lines.data(), static_cast<uint32_t>(lines.size() * sizeof(LineVertex)));
        colorBuffer = run->MakeVertexBuffer(colors.data(), static_cast<uint32_t>(colors.size() * 4));
        lightmapBuffer = run->MakeVertexBuffer(lightmapUVs.data(), static_cast<uint32_t>(lightmapUVs.size() * 4));
        vertexCount = static_cast<uint32_t>(model.size());
        // A large grid, shared out to the workers: 100 x 100 cells, some behind the eye and past the sides.
        std::vector<MeshVertex> grid;
        std::vector<LineVertex> gridLines;
        std::vector<uint32_t> gridColors;
        for (int y = 0; y <= 100; ++y) {
            for (int x = 0; x <= 100; ++x) {
                const Vec3 at(x * 0.09f - 4.5f, std::sin(x * 0.3f) * std::cos(y * 0.2f) * 0.6f - 0.8f,
                              y * 0.09f - 3.0f);
                grid.emplace_back(at, Vec3(0.1f * std::cos(x * 0.3f), 1, 0.1f), x * 0.05f, y * 0.05f);
                gridLines.push_back({at.x, at.y, at.z, 0xFF000000u | (static_cast<uint32_t>(x) << 17) | (y << 1)});
                gridColors.push_back(0x80FFFFFFu ^ static_cast<uint32_t>(x * y));
            }
        }
        gridBuffer = run->MakeVertexBuffer(grid.data(), static_cast<uint32_t>(grid.size() * sizeof(MeshVertex)));
        gridLineBuffer =
            run->MakeVertexBuffer(gridLines.data(), static_cast<uint32_t>(gridLines.size() * sizeof(LineVertex)));
        gridColorBuffer = run->MakeVertexBuffer(gridColors.data(), static_cast<uint32_t>(gridColors.size() * 4));
        std::vector<uint16_t> gridList;
        std::vector<uint16_t> gridStrip;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const auto a = static_cast<uint16_t>(y * 101 + x);
                for (int i : {0, 101, 102, 0, 102, 1})
                    gridList.push_back(static_cast<uint16_t>(a + i));
            }
        }
        // One strip over the rows, turning at their ends with triangles of no area.
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x <= 100; ++x) {
                gridStrip.push_back(static_cast<uint16_t>(y * 101 + x));
                gridStrip.push_back(static_cast<uint16_t>((y + 1) * 101 + x));
            }
            gridStrip.push_back(static_cast<uint16_t>((y + 1) * 101 + 100));
            gridStrip.push_back(static_cast<uint16_t>((y + 1) * 101));
        }
        gridListBuffer = run->MakeIndexBuffer(gridList);
        gridStripBuffer = run->MakeIndexBuffer(gridStrip);
        gridVertices = static_cast<uint32_t>(grid.size());
        gridListTriangles = static_cast<uint32_t>(gridList.size() / 3);
        gridStripTriangles = static_cast<uint32_t>(gridStrip.size() - 2);
        indexBuffers.clear();
        for (int b = 0; b < 3; ++b) {
            std::vector<uint16_t> indices;
            // Neighbouring vertices make triangles of every size.
            for (int t = 0; t < 40; ++t) {
                const auto first = static_cast<uint16_t>(Pick(static_cast<int>(vertexCount)));
                indices.push_back(first);
                indices.push_back(static_cast<uint16_t>((first + 1 + Pick(3)) % vertexCount));
                indices.push_back(static_cast<uint16_t>((first + 4 + Pick(60)) % vertexCount));
            }
            indexBuffers.push_back(run->MakeIndexBuffer(indices));
        }
    }

    Matrix RandomMatrix(float scale)
    {
        Matrix m;
        m._11 = Between(-scale, scale);
        m._12 = Between(-scale, scale);
        m._21 = Between(-scale, scale);
        m._22 = Between(-scale, scale);
        m._31 = Between(-scale, scale);
        m._32 = Between(-scale, scale);
        m._41 = Between(-1, 1);
        m._42 = Between(-1, 1);
        return m;
    }

    void Camera()
    {
        if (Chance(0.2)) {
            const Matrix identity;
            device->SetTransforms(&identity, &identity, &identity, &identity, &identity);
            return;
        }
        ViewMatrix view;
        view.LookAt(Vec3(Between(-1, 1), Between(-1, 1), Between(-6, -3)), Vec3(Between(-1, 1), Between(-1, 1), 0),
                    Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, Between(0.6f, 1.6f), static_cast<float>(kWidth) / kHeight, 0.5f,
                               Between(5.0f, 12.0f));
        const Matrix world;
        const Matrix worldViewProj = view.matrix * projection;
        device->SetTransforms(&world, &view.matrix, &projection, &view.matrix, &worldViewProj);
    }

    void SetTextureOn(int unit, Texture* texture)
    {
        if (unit == 0)
            device->SetTexture0(texture);
        else if (unit == 1)
            device->SetTexture1(texture);
        else
            device->SetTexture2(texture);
    }

    Texture* AnyTexture()
    {
        if (!own->empty() && Chance(0.3))
            return (*own)[static_cast<size_t>(Pick(static_cast<int>(own->size())))].get();
        return Chance(0.1) ? nullptr : textures[static_cast<size_t>(Pick(static_cast<int>(textures.size())))];
    }

    // A texture of the test's own, drawn from, then written or let go.
    void OwnTexture()
    {
        if (own->size() < 2 || Chance(0.5)) {
            auto texture = std::make_unique<Texture>("tiles_own");
            texture->Create(32, 32, 0, D3DFMT_A8R8G8B8);
            const uint32_t fill = Word();
            for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
                uint32_t pitch = 0;
                auto* bits = static_cast<uint8_t*>(texture->Lock(0, &pitch, level));
                const uint32_t side = std::max(1u, 32u >> level);
                for (uint32_t y = 0; y < side; ++y)
                    for (uint32_t x = 0; x < side; ++x) {
                        const uint32_t texel = fill ^ (x * 0x010203u) ^ (y * 0x302010u);
                        std::memcpy(bits + y * pitch + 4 * x, &texel, 4);
                    }
                texture->Unlock(level);
            }
            own->push_back(std::move(texture));
            return;
        }
        const size_t index = static_cast<size_t>(Pick(static_cast<int>(own->size())));
        Texture* texture = (*own)[index].get();
        if (Chance(0.5)) {
            // Written where earlier draws of the frame read it.
            uint32_t pitch = 0;
            auto* bits = static_cast<uint8_t*>(texture->Lock(0, &pitch, 0));
            const uint32_t texel = Word();
            for (uint32_t y = 0; y < 32; y += 2)
                std::memcpy(bits + y * pitch + 4 * ((y * 7) % 32), &texel, 4);
            texture->Unlock(0);
            return;
        }
        // Let go once no unit holds it.
        if (device->IsInPass())
            return;
        device->SetTexture0(nullptr);
        device->SetTexture1(nullptr);
        device->SetTexture2(nullptr);
        own->erase(own->begin() + static_cast<std::ptrdiff_t>(index));
    }

    void DrawBuffers()
    {
        const int32_t mode = Pick(RenderModeCount);
        device->SetRenderMode(mode);
        if (Chance(0.3))
            device->SetTexture0(AnyTexture());
        const bool lineLayout = (mode >= 8 && mode <= 12) || mode == 15 || mode == 16;
        device->SetVertexStream(lineLayout ? nullptr : modelBuffer);
        device->SetLineStream(lineLayout ? lineBuffer : nullptr);
        device->SetColorStream(Chance(0.9) ? colorBuffer : nullptr);
        device->SetLightmapStream(Chance(0.9) ? lightmapBuffer : nullptr);
        device->SetIndices(indexBuffers[static_cast<size_t>(Pick(static_cast<int>(indexBuffers.size())))]);
        // Now and then a draw the device refuses: past its vertices.
        const uint32_t vertices = Chance(0.05) ? vertexCount + 5 : vertexCount;
        if (Chance(0.5))
            device->DrawIndexedTriList(vertices, static_cast<uint32_t>(1 + Pick(40)));
        else
            device->DrawIndexedTriStrip(vertices, static_cast<uint32_t>(1 + Pick(100)));
        RecordSpan();
    }

    // The large grid in any mode of its layouts, as a list or a strip, now and then refused for naming
    // vertices past its buffer.
    void DrawGrid()
    {
        const int32_t mode = Pick(RenderModeCount);
        device->SetRenderMode(mode);
        const bool lineLayout = (mode >= 8 && mode <= 12) || mode == 15 || mode == 16;
        device->SetVertexStream(lineLayout ? nullptr : gridBuffer);
        device->SetLineStream(lineLayout ? gridLineBuffer : nullptr);
        device->SetColorStream(gridColorBuffer);
        device->SetLightmapStream(nullptr);
        const uint32_t vertices = Chance(0.05) ? gridVertices + 5 : gridVertices;
        if (Chance(0.5)) {
            device->SetIndices(gridListBuffer);
            device->DrawIndexedTriList(vertices, gridListTriangles);
        } else {
            device->SetIndices(gridStripBuffer);
            device->DrawIndexedTriStrip(vertices, gridStripTriangles);
        }
        RecordSpan();
    }

    void DrawFans()
    {
        const int kind = Pick(3);
        const uint32_t count = static_cast<uint32_t>(3 + Pick(8));
        if (kind == 0) {
            static constexpr int32_t kModes[] = {0, 5, 6, 17, 18, 25, 26};
            device->SetRenderMode(kModes[Pick(7)]);
            std::vector<MeshVertex> fan;
            const Vec3 centre(Between(-2, 2), Between(-2, 2), Between(-2, 2));
            for (uint32_t i = 0; i < count; ++i) {
                const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
                const float radius = Between(0.3f, 3.0f);
                fan.emplace_back(centre + Vec3(radius * std::cos(angle), radius * std::sin(angle), Between(-1, 1)),
                                 Vec3(0, 0, -1), Between(0, 2), Between(0, 2));
            }
            device->DrawFan(fan.data(), count);
        } else if (kind == 1) {
            device->SetRenderMode(RenderModeSprite3D);
            std::vector<ColorUVVertex> fan;
            const Vec3 centre(Between(-2, 2), Between(-2, 2), Between(-1, 2));
            for (uint32_t i = 0; i < count; ++i) {
                const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
                fan.push_back({centre.x + std::cos(angle), centre.y + std::sin(angle), centre.z + Between(-0.5f, 0.5f),
                               Word(), Between(0, 1), Between(0, 1)});
            }
            device->DrawFanColorUV(fan.data(), count);
        } else {
            device->SetRenderMode(RenderModeSprite2D);
            std::vector<ScreenVertex> fan;
            const float cx = Between(-20, kWidth + 20.0f);
            const float cy = Between(-20, kHeight + 20.0f);
            for (uint32_t i = 0; i < count; ++i) {
                const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
                const float radius = Between(2, 60);
                fan.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle), Between(0, 1),
                               Between(0.5f, 2), Word(), Between(0, 1), Between(0, 1)});
            }
            device->DrawFanScreen(fan.data(), count);
        }
        RecordSpan();
    }

    void DrawLines()
    {
        device->SetRenderMode(Chance(0.5) ? RenderModeLine3D : RenderModeLine2D);
        std::vector<LineVertex> lines;
        const uint32_t count = static_cast<uint32_t>(2 + Pick(12));
        for (uint32_t i = 0; i < count; ++i)
            lines.push_back({Between(-3, 3), Between(-3, 3), Between(-2, 3), Word()});
        if (Chance(0.5))
            device->DrawLineList(lines.data(), count);
        else
            device->DrawLineStrip(lines.data(), count);
    }

    void RecordSpan()
    {
        if (TheRasterState.span)
            out->spanKinds.insert(static_cast<int>(SpanKindOf(TheRasterState.span)));
    }

    // Reads of the frame in the middle of its drawing: the picture through
    // the memory backend and the depth buffer.
    void ReadMidFrame()
    {
        if (Chance(0.5) && device->colorTexture) {
            GfxRef<GfxSurface> level;
            MemorySurfaceView view;
            if (GfxSucceeded(device->colorTexture->GetSurfaceLevel(0, level.Put())) &&
                MemoryDevice::PeekSurface(level.Get(), &view)) {
                std::vector<uint32_t> pixels;
                for (uint32_t y = 0; y < view.height; ++y) {
                    const auto* row =
                        reinterpret_cast<const uint32_t*>(view.bits + static_cast<size_t>(y) * view.pitch);
                    pixels.insert(pixels.end(), row, row + view.width);
                }
                out->reads.push_back(std::move(pixels));
            }
            return;
        }
        device->WaitForFrame();
        out->reads.push_back(device->depthBuffer);
    }

    void RenderImage()
    {
        ViewMatrix view;
        view.LookAt(Vec3(0, 0, -5), Vec3(0, 0, 0), Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, 1.0f, 0.5f, 10.0f);
        const uint32_t side = static_cast<uint32_t>(20 + Pick(60));
        std::unique_ptr<DibSection> image =
            device->RenderToImage(view, nullptr, side, side + 7, Word() | 0xFF000000u, projection, nullptr);
        if (image) {
            std::vector<uint32_t> bytes(image->Bits().size() / 4 + 1);
            std::memcpy(bytes.data(), image->Bits().data(), image->Bits().size());
            out->reads.push_back(std::move(bytes));
        }
    }

    // Buffers written or let go in the middle of frames, after draws that read them: the model vertices moved
    // and coloured anew, or a buffer of vertices and one of indices made, drawn from and let go.
    void RewriteBuffers()
    {
        if (Chance(0.5)) {
            void* data = nullptr;
            if (GfxSucceeded(modelBuffer->Lock(0, 0, &data, 0))) {
                auto* vertices = static_cast<MeshVertex*>(data);
                for (uint32_t i = 0; i < vertexCount; i += 1 + static_cast<uint32_t>(Pick(3)))
                    vertices[i].position = Vec3(Between(-3, 3), Between(-3, 3), Between(-2.5f, 3));
                modelBuffer->Unlock();
            }
            if (GfxSucceeded(colorBuffer->Lock(0, 0, &data, 0))) {
                auto* colors = static_cast<uint32_t*>(data);
                for (uint32_t i = 0; i < vertexCount; ++i)
                    colors[i] ^= Word();
                colorBuffer->Unlock();
            }
            return;
        }
        std::vector<MeshVertex> vertices;
        for (int i = 0; i < 12; ++i)
            vertices.emplace_back(Vec3(Between(-3, 3), Between(-3, 3), Between(-1, 3)), Vec3(0, 0, -1), Between(0, 2),
                                  Between(0, 2));
        std::vector<uint16_t> indices;
        for (int i = 0; i < 30; ++i)
            indices.push_back(static_cast<uint16_t>(Pick(12)));
        GfxRef<GfxVertexBuffer> vertexBuffer;
        GfxRef<GfxIndexBuffer> indexBuffer;
        const auto bytes = static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex));
        void* data = nullptr;
        if (GfxFailed(device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, vertexBuffer.Put())) ||
            GfxFailed(device->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), 0, D3DFMT_INDEX16,
                                                D3DPOOL_MANAGED, indexBuffer.Put())))
            return;
        if (GfxSucceeded(vertexBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, vertices.data(), bytes);
            vertexBuffer->Unlock();
        }
        if (GfxSucceeded(indexBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, indices.data(), indices.size() * 2);
            indexBuffer->Unlock();
        }
        device->SetRenderMode(RenderModeModel);
        device->SetVertexStream(vertexBuffer.Get());
        device->SetIndices(indexBuffer.Get());
        device->DrawIndexedTriList(static_cast<uint32_t>(vertices.size()), static_cast<uint32_t>(indices.size() / 3));
        device->SetVertexStream(nullptr);
        device->SetIndices(nullptr);
        // Let go here, with the draw handed over.
    }

    void Draws(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int what = Pick(100);
            if (what < 3)
                DrawGrid();
            else if (Chance(0.04))
                RewriteBuffers();
            else if (what < 30)
                DrawBuffers();
            else if (what < 45)
                DrawFans();
            else if (what < 52)
                DrawLines();
            else if (what < 60)
                Camera();
            else if (what < 72)
                SetTextureOn(Pick(3), AnyTexture());
            else if (what < 76) {
                device->SetWorldToUV(RandomMatrix(0.5f));
                device->SetWorldToMaskUV(RandomMatrix(0.5f));
                device->SetWorldToLMapUV(RandomMatrix(0.5f));
                device->SetWorldToDetailUV(RandomMatrix(2.0f));
                device->SetTexture0Clamped(Pick(4) == 0);
            } else if (what < 80) {
                const Vec3 direction(Between(-1, 1), Between(-1, 1), Between(-1, 1));
                device->SetLightDir(direction.Normalized());
                const float ambient[3] = {Between(0, 0.5f), Between(0, 0.5f), Between(0, 0.5f)};
                const float diffuse[3] = {Between(0, 1), Between(0, 1), Between(0, 1)};
                device->SetLightAmbient(ambient);
                device->SetLightDiffuse(diffuse);
                device->SetWaterAlpha(Between(0, 1));
                device->SetEyePos(Vec3(Between(-2, 2), Between(-2, 2), Between(-6, -2)));
            } else if (what < 86) {
                if (device->IsInPass())
                    device->EndPass();
                else
                    device->BeginPass(0);
            } else if (what < 91) {
                OwnTexture();
            } else if (what < 96) {
                ReadMidFrame();
            } else if (Chance(0.05) && !device->IsRenderingToImage()) {
                // A reset inside the frame: the frame's picture is made anew.
                device->DeviceReset();
            }
        }
        if (device->IsInPass())
            device->EndPass();
    }

    void Frame(int count)
    {
        if (!device->BeginScene())
            return;
        out->drawingThreads = std::max(out->drawingThreads, device->GetDrawingThreads());
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
        Camera();
        Draws(count);
        device->EndScene(context);
    }

    uint32_t seed;
    int frames;
    int operations;
    std::mt19937 random;
    SwDevice* device = nullptr;
    SceneRun* run = nullptr;
    std::vector<std::unique_ptr<Texture>>* own = nullptr;
    Recording* out = nullptr;
    std::vector<Texture*> textures;
    GfxVertexBuffer* modelBuffer = nullptr;
    GfxVertexBuffer* lineBuffer = nullptr;
    GfxVertexBuffer* colorBuffer = nullptr;
    GfxVertexBuffer* lightmapBuffer = nullptr;
    std::vector<GfxIndexBuffer*> indexBuffers;
    uint32_t vertexCount = 0;
    GfxVertexBuffer* gridBuffer = nullptr;
    GfxVertexBuffer* gridLineBuffer = nullptr;
    GfxVertexBuffer* gridColorBuffer = nullptr;
    GfxIndexBuffer* gridListBuffer = nullptr;
    GfxIndexBuffer* gridStripBuffer = nullptr;
    uint32_t gridVertices = 0;
    uint32_t gridListTriangles = 0;
    uint32_t gridStripTriangles = 0;
};

class SoftTilesTest : public EngineFixture
{
};

// Mixed frames drawn on 2, 3 and 8 threads give every picture, read at the
// end of a frame or in its middle, and every depth buffer of one thread.
TEST_F(SoftTilesTest, RandomFramesAreTheOneThreadFramesOnAnyNumberOfThreads)
{
    std::set<int> kinds;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        RandomFrames frames(seed, 6, 90);
        const Recording one = frames.Run(1);
        ASSERT_EQ(one.drawingThreads, 1);
        ASSERT_GT(one.reads.size(), 6u);
        // The frames drew something: their pictures are not of one colour.
        size_t varied = 0;
        for (const std::vector<uint32_t>& read : one.reads)
            varied += std::count(read.begin(), read.end(), read.front()) < static_cast<std::ptrdiff_t>(read.size() / 2);
        EXPECT_GE(varied * 5, one.reads.size()) << "seed " << seed;

        kinds.insert(one.spanKinds.begin(), one.spanKinds.end());
        for (int32_t threads : {2, 3, 8}) {
            const Recording many = frames.Run(threads);
            EXPECT_EQ(many.drawingThreads, threads) << "seed " << seed;
            ASSERT_EQ(many.reads.size(), one.reads.size()) << "seed " << seed << ", " << threads << " threads";
            for (size_t i = 0; i < one.reads.size(); ++i)
                EXPECT_TRUE(many.reads[i] == one.reads[i])
                    << "seed " << seed << ", " << threads << " threads: read " << i << " differs";
        }
    }
    // The frames reached every kind of span.
    for (int kind = 0; kind < kSpanKindCount; ++kind)
        EXPECT_TRUE(kinds.count(kind)) << SpanKindName(static_cast<SpanKind>(kind)) << " was never drawn";
}

// Every device scene, drawn on one thread and on several, to the byte.
TEST_F(SoftTilesTest, DeviceScenesAreTheSameOnAnyNumberOfThreads)
{
    for (const DeviceScene& scene : DeviceScenes()) {
        Image32 one;
        {
            DrawingThreads drawing(1);
            one = RenderSceneOnSoftwareDevice(scene);
        }
        ResetEngineState();
        ASSERT_FALSE(one.IsEmpty()) << scene.name;
        for (int32_t threads : {2, 3, 8}) {
            DrawingThreads drawing(threads);
            const Image32 many = RenderSceneOnSoftwareDevice(scene);
            ResetEngineState();
            EXPECT_TRUE(many == one) << scene.name << " on " << threads << " threads";
        }
    }
}

// The same frame again and again: after the first frames nothing is
// allocated, on one thread or on several.
TEST_F(SoftTilesTest, FramesAllocateNothingAfterTheFirst)
{
    for (int32_t threads : {1, 4}) {
        DrawingThreads drawing(threads);
        SoftDeviceRun scene;
        ASSERT_TRUE(scene.ok);
        SwDevice& device = *scene.device;
        Texture* texture = scene.run->MakeTexture("alloc", 64, 64, 0, D3DFMT_A8R8G8B8,
                                                  [](uint32_t, uint32_t x, uint32_t y) { return 0xFF000000u | x * y; });
        std::vector<MeshVertex> grid;
        std::vector<uint16_t> indices;
        for (int y = 0; y <= 20; ++y)
            for (int x = 0; x <= 20; ++x)
                grid.emplace_back(Vec3(x * 0.1f - 1.0f, y * 0.1f - 1.0f, 0.5f), Vec3(0, 0, -1), x * 0.05f, y * 0.05f);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const auto a = static_cast<uint16_t>(y * 21 + x);
                for (int i : {0, 21, 22, 0, 22, 1})
                    indices.push_back(static_cast<uint16_t>(a + i));
            }
        GfxVertexBuffer* vertices =
            scene.run->MakeVertexBuffer(grid.data(), static_cast<uint32_t>(grid.size() * sizeof(MeshVertex)));
        GfxIndexBuffer* indexBuffer = scene.run->MakeIndexBuffer(indices);
        const LineVertex line[2] = {{-1, -1, 0.4f, 0xFFFF0000u}, {1, 0.8f, 0.4f, 0xFFFF0000u}};
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
        uint64_t counted = 0;
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 3) {
                allocations.store(0);
                countingAllocations.store(true);
            }
            ASSERT_TRUE(device.BeginScene());
            EXPECT_EQ(device.GetDrawingThreads(), threads);
            device.SetTexture0(texture);
            device.SetRenderMode(RenderModeModel);
            device.SetVertexStream(vertices);
            device.SetIndices(indexBuffer);
            device.BeginPass(0);
            device.DrawIndexedTriList(static_cast<uint32_t>(grid.size()), static_cast<uint32_t>(indices.size() / 3));
            device.EndPass();
            device.SetRenderMode(RenderModeLine3D);
            device.DrawLineList(line, 2);
            device.EndScene(context);
            device.Present();
        }
        countingAllocations.store(false);
        counted = allocations.load();
        EXPECT_EQ(counted, 0u) << threads << " threads";
    }
}

// A draw the device refuses leaves the picture as it is, whatever draws it;
// a reset and a release of the picture's texture in the middle of a frame
// wait for what was drawn before them.
TEST_F(SoftTilesTest, RefusedDrawsAndResetsInsideAFrameKeepTheOneThreadPicture)
{
    auto frame = [](int32_t threads) {
        DrawingThreads drawing(threads);
        SoftDeviceRun scene;
        EXPECT_TRUE(scene.ok);
        SwDevice& device = *scene.device;
        Texture* texture = scene.run->MakeSolidTexture("refused", 0xFF20C040u);
        const std::vector<MeshVertex> quad = {
            MeshVertex(Vec3(-1, 1, 0.5f), Vec3(0, 0, -1), 0, 0), MeshVertex(Vec3(1, 1, 0.5f), Vec3(0, 0, -1), 1, 0),
            MeshVertex(Vec3(1, -1, 0.5f), Vec3(0, 0, -1), 1, 1), MeshVertex(Vec3(-1, -1, 0.5f), Vec3(0, 0, -1), 0, 1)};
        GfxVertexBuffer* vertices =
            scene.run->MakeVertexBuffer(quad.data(), static_cast<uint32_t>(quad.size() * sizeof(MeshVertex)));
        GfxIndexBuffer* indices = scene.run->MakeIndexBuffer({0, 1, 2, 0, 2, 3, 0, 2, 9});
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
        std::vector<std::vector<uint32_t>> reads;
        EXPECT_TRUE(device.BeginScene());
        device.SetTexture0(texture);
        device.SetRenderMode(RenderModeModel);
        device.SetVertexStream(vertices);
        device.SetIndices(indices);
        // The third triangle names vertex 9 of 4: the whole draw is refused.
        device.DrawIndexedTriList(4, 3);
        device.DrawIndexedTriList(4, 2);
        device.WaitForFrame();
        reads.push_back(device.depthBuffer);
        // The picture's texture let go with the frame in flight: the frame
        // is drawn into it first.
        device.DeviceReset();
        device.DrawIndexedTriList(4, 2);
        device.EndScene(context);
        reads.push_back(device.depthBuffer);
        const Image32 picture = scene.run->ReadBackBuffer();
        reads.emplace_back(picture.Bits(), picture.Bits() + picture.PixelCount());
        return reads;
    };
    const auto one = frame(1);
    ASSERT_EQ(one.size(), 3u);
    // The refused draw drew nothing, the other filled the picture.
    EXPECT_EQ(std::count(one[0].begin() + 1024, one[0].end(), 0xFFFFFFFFu), 0);
    for (int32_t threads : {2, 8})
        EXPECT_TRUE(frame(threads) == one) << threads << " threads";
}

// Triangles crossing many tiles, their corners on and about the rows where
// tiles begin (a triangle whose first row or whose second part begins with a
// tile, or a row before or after), on the vector and the plain rows, in screen
// fans and in a lightmapped draw (the plain form's second unit): drawn on 2, 3
// and 8 threads, the picture is the one-thread picture.
TEST_F(SoftTilesTest, TrianglesCrossingTilesGiveTheOneThreadPicture)
{
    constexpr float kTile = static_cast<float>(SoftTiles::kTileRows);
    auto frame = [&](int32_t threads, bool fast, uint32_t height) {
        const auto rows = static_cast<float>(height);
        DrawingThreads drawing(threads);
        SoftDeviceRun scene(height);
        EXPECT_TRUE(scene.ok);
        SwDevice& device = *scene.device;
        const bool previous = SetFastRasterRows(fast);
        Texture* texture =
            scene.run->MakeTexture("crossing", 32, 32, 0, D3DFMT_A8R8G8B8, [](uint32_t level, uint32_t x, uint32_t y) {
                return 0xFF000000u | (x * 0x0A0B0Cu) ^ (y * 0x0C0B0Au) ^ level;
            });
        Texture* lightmap =
            scene.run->MakeTexture("crossing_light", 16, 16, 1, D3DFMT_A8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
                return 0xFF000000u | ((x * 16) << 16) | ((y * 16) << 8) | 0x80u;
            });
        std::mt19937 random(17);
        auto between = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
        // A row where a tile begins, or about it.
        auto boundary = [&] {
            const float offsets[] = {0.0f, 0.5f, -0.5f, 0.25f, -0.49f, 1.0f, -1.0f};
            const int tiles = static_cast<int>(rows / kTile);
            const float row = kTile * static_cast<float>(std::uniform_int_distribution<int>(0, tiles)(random));
            return std::clamp(row + offsets[std::uniform_int_distribution<int>(0, 6)(random)], 0.0f, rows);
        };
        std::vector<MeshVertex> model;
        std::vector<float> lightmapUVs;
        std::vector<uint16_t> indices;
        for (int t = 0; t < 40; ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                const float y = 1.0f - boundary() / (rows * 0.5f);
                model.emplace_back(Vec3(between(-1.2f, 1.2f), y, between(0.1f, 0.9f)), Vec3(0, 0, -1), between(0, 2),
                                   between(0, 2));
                lightmapUVs.push_back(between(0, 1));
                lightmapUVs.push_back(between(0, 1));
                indices.push_back(static_cast<uint16_t>(indices.size()));
            }
        }
        GfxVertexBuffer* vertices =
            scene.run->MakeVertexBuffer(model.data(), static_cast<uint32_t>(model.size() * sizeof(MeshVertex)));
        GfxVertexBuffer* uvs =
            scene.run->MakeVertexBuffer(lightmapUVs.data(), static_cast<uint32_t>(lightmapUVs.size() * 4));
        GfxIndexBuffer* indexBuffer = scene.run->MakeIndexBuffer(indices);
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, static_cast<int32_t>(height)));
        EXPECT_TRUE(device.BeginScene());
        const Matrix identity;
        device.SetTransforms(&identity, &identity, &identity, &identity, &identity);
        device.SetTexture0(texture);
        device.SetTexture1(lightmap);
        for (int fan = 0; fan < 60; ++fan) {
            const uint32_t count = 3 + static_cast<uint32_t>(fan % 3);
            if (fan % 2) {
                // Screen corners (the vector rows without colour).
                device.SetRenderMode(RenderModeSprite2D);
                std::vector<ScreenVertex> corners;
                for (uint32_t i = 0; i < count; ++i)
                    corners.push_back({between(-10, kWidth + 10.0f), boundary(), between(0, 1), 1.0f,
                                       0xFF000000u | static_cast<uint32_t>(random()), between(0, 1), between(0, 1)});
                device.DrawFanScreen(corners.data(), count);
            } else {
                // Coloured corners in clip space (the vector rows with colour).
                device.SetRenderMode(RenderModeSprite3D);
                std::vector<ColorUVVertex> corners;
                for (uint32_t i = 0; i < count; ++i)
                    corners.push_back({between(-1.1f, 1.1f), 1.0f - boundary() / (rows * 0.5f), between(0.1f, 0.9f),
                                       0xFF000000u | static_cast<uint32_t>(random()), between(0, 1), between(0, 1)});
                device.DrawFanColorUV(corners.data(), count);
            }
        }
        device.SetRenderMode(RenderModeModelLmap);
        device.SetVertexStream(vertices);
        device.SetLightmapStream(uvs);
        device.SetIndices(indexBuffer);
        // Both windings: each triangle is drawn one way round.
        device.DrawIndexedTriList(static_cast<uint32_t>(model.size()), static_cast<uint32_t>(indices.size() / 3));
        std::reverse(indices.begin(), indices.end());
        GfxIndexBuffer* reversed = scene.run->MakeIndexBuffer(indices);
        device.SetIndices(reversed);
        device.DrawIndexedTriList(static_cast<uint32_t>(model.size()), static_cast<uint32_t>(indices.size() / 3));
        device.EndScene(context);
        SetFastRasterRows(previous);
        const Image32 picture = scene.run->ReadBackBuffer();
        return std::vector<uint32_t>(picture.Bits(), picture.Bits() + picture.PixelCount());
    };
    // A picture tall enough for tiles of twice the rows on 2 and 3 threads
    // (not on 8), its last tile a part of one.
    constexpr auto kTall =
        static_cast<uint32_t>(2 * SoftTiles::kTileRows * SoftTiles::kTallTilesPerWorker * 3 + SoftTiles::kTileRows / 2);
    for (uint32_t height : {kHeight, kTall}) {
        for (bool fast : {true, false}) {
            const std::vector<uint32_t> one = frame(1, fast, height);
            // The triangles drew: the picture is not of one colour.
            EXPECT_LT(std::count(one.begin(), one.end(), one.front()), static_cast<std::ptrdiff_t>(one.size() / 2));
            for (int32_t threads : {2, 3, 8})
                EXPECT_TRUE(frame(threads, fast, height) == one)
                    << threads << " threads, " << (fast ? "vector" : "plain") << " rows, " << height << " high";
        }
    }
}

// Tiles take twice the rows only in a picture that has enough of them for
// every worker, and the fewer rows again in a shorter one.
TEST_F(SoftTilesTest, TilesTakeTwiceTheRowsOnlyInPicturesTallEnoughForEveryWorker)
{
    struct Case
    {
        int32_t workers;
        int32_t height;
        int32_t rows;
    };
    const Case cases[] = {{8, 1080, 32}, {8, 1024, 32}, {8, 1023, 16}, {8, 768, 16}, {8, 1080, 32},
                          {2, 256, 32},  {2, 255, 16},  {3, 383, 16},  {3, 384, 32}, {2, 0, 16}};
    std::map<int32_t, std::unique_ptr<SoftTiles>> tiles;
    for (const Case& c : cases) {
        std::unique_ptr<SoftTiles>& made = tiles[c.workers];
        if (!made)
            made = std::make_unique<SoftTiles>(c.workers);
        made->FitTiles(c.height);
        EXPECT_EQ(made->GetTileRows(), c.rows) << c.workers << " workers, " << c.height << " rows";
    }
}

// Textures made in code at sizes that are not powers of two are drawn from copies at powers of two, made again
// for each draw: a frame of fans of the caller's vertices, each from such a texture in turn, so that preparing
// the next texture waits for the draws before it, gives the one-thread picture on several threads, every fan drawn.
TEST_F(SoftTilesTest, FansFromCodeMadeTexturesOfOtherSizesGiveTheOneThreadPicture)
{
    auto frame = [&](int32_t threads) {
        DrawingThreads drawing(threads);
        SoftDeviceRun scene;
        EXPECT_TRUE(scene.ok);
        SwDevice& device = *scene.device;
        std::vector<Texture*> textures;
        for (uint32_t i = 0; i < 3; ++i)
            textures.push_back(scene.run->MakeTexture(
                "uneven", 20 + 3 * i, 12 + i, 1, D3DFMT_A8R8G8B8, [i](uint32_t, uint32_t x, uint32_t y) {
                    return 0xFF000000u | ((x * 9 + 40 * i) << 16) | (y * 17 << 8) | (0x40u + 0x30u * i);
                }));
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
        EXPECT_TRUE(device.BeginScene());
        const Matrix identity;
        device.SetTransforms(&identity, &identity, &identity, &identity, &identity);
        // Three columns of the picture, each twice: a model fan, a coloured fan and a screen fan.
        for (int round = 0; round < 2; ++round) {
            for (int column = 0; column < 3; ++column) {
                device.SetTexture0(textures[static_cast<size_t>((column + round) % 3)]);
                const float left = -1.0f + 2.0f * static_cast<float>(column) / 3.0f;
                const float right = left + 2.0f / 3.0f;
                const float top = round == 0 ? 1.0f : 0.0f;
                const float bottom = top - 1.0f;
                if (column == 0) {
                    device.SetRenderMode(RenderModeSkybox);
                    const MeshVertex corners[4] = {MeshVertex(Vec3(left, top, 0.5f), Vec3(0, 0, -1), 0, 0),
                                                   MeshVertex(Vec3(right, top, 0.5f), Vec3(0, 0, -1), 1, 0),
                                                   MeshVertex(Vec3(right, bottom, 0.5f), Vec3(0, 0, -1), 1, 1),
                                                   MeshVertex(Vec3(left, bottom, 0.5f), Vec3(0, 0, -1), 0, 1)};
                    device.DrawFan(corners, 4);
                } else if (column == 1) {
                    device.SetRenderMode(RenderModeSprite3D);
                    const ColorUVVertex corners[4] = {{left, top, 0.5f, 0xFFFFFFFFu, 0, 0},
                                                      {right, top, 0.5f, 0xFFFFFFFFu, 1, 0},
                                                      {right, bottom, 0.5f, 0xFFFFFFFFu, 1, 1},
                                                      {left, bottom, 0.5f, 0xFFFFFFFFu, 0, 1}};
                    device.DrawFanColorUV(corners, 4);
                } else {
                    device.SetRenderMode(RenderModeSprite2D);
                    const float x0 = (left + 1.0f) * 0.5f * kWidth, x1 = (right + 1.0f) * 0.5f * kWidth;
                    const float y0 = (1.0f - top) * 0.5f * kHeight, y1 = (1.0f - bottom) * 0.5f * kHeight;
                    const ScreenVertex corners[4] = {{x0, y0, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0},
                                                     {x1, y0, 0.5f, 1.0f, 0xFFFFFFFFu, 1, 0},
                                                     {x1, y1, 0.5f, 1.0f, 0xFFFFFFFFu, 1, 1},
                                                     {x0, y1, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1}};
                    device.DrawFanScreen(corners, 4);
                }
            }
        }
        device.EndScene(context);
        const Image32 picture = scene.run->ReadBackBuffer();
        return std::vector<uint32_t>(picture.Bits(), picture.Bits() + picture.PixelCount());
    };
    const std::vector<uint32_t> one = frame(1);
    // Each of the six fans drew: the middle of its place is not the black of a new frame.
    for (int round = 0; round < 2; ++round)
        for (int column = 0; column < 3; ++column) {
            const uint32_t x = kWidth * static_cast<uint32_t>(2 * column + 1) / 6;
            const uint32_t y = kHeight * static_cast<uint32_t>(2 * round + 1) / 4;
            EXPECT_NE(one[y * kWidth + x] & 0xFFFFFFu, 0u) << "column " << column << ", row " << round;
        }
    for (int32_t threads : {2, 3, 8})
        EXPECT_TRUE(frame(threads) == one) << threads << " threads";
}

// Many small translucent textured quads, as a spray draws them (two triangles
// each, in lists of many, textures of several levels changed between lists),
// of 0.2 to 14 pixels, screen-aligned and turned, on and about the rows where
// tiles begin, across the picture's edges and at every sub-pixel offset, in
// coloured clip-space lists (depth-tested alpha blending) and in uncoloured
// screen fans: the quick forms of small triangles give the picture, the depth
// buffer and the counts of the general forms, on one thread and on several,
// with the vector rows and with the plain ones.
TEST_F(SoftTilesTest, SmallQuadsDrawTheSameThroughTheQuickAndTheGeneralForms)
{
    constexpr float kTile = static_cast<float>(SoftTiles::kTileRows);
    struct Result
    {
        std::vector<uint32_t> picture;
        std::vector<uint32_t> depth;
        uint64_t drawn = 0;
        uint64_t empty = 0;
    };
    auto frame = [&](int32_t threads, bool fast, bool quick) {
        DrawingThreads drawing(threads);
        SoftDeviceRun scene;
        EXPECT_TRUE(scene.ok);
        SwDevice& device = *scene.device;
        const bool previousRows = SetFastRasterRows(fast);
        const bool previousQuick = SetQuickSmallTriangles(quick);
        std::vector<Texture*> textures;
        for (uint32_t t = 0; t < 3; ++t)
            textures.push_back(scene.run->MakeTexture(
                ("quads_" + std::to_string(t)).c_str(), 16u << t, 16u << t, 0, D3DFMT_A8R8G8B8,
                [t](uint32_t level, uint32_t x, uint32_t y) {
                    // Alpha from clear at the corners to solid in the middle.
                    const uint32_t alpha = (x * 37u + y * 53u + level * 71u + t * 19u) & 0xFFu;
                    return (alpha << 24) | ((x * 0x0D0703u) ^ (y * 0x03070Du) ^ (level << 4)) & 0xFFFFFFu;
                }));
        std::mt19937 random(73);
        auto between = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
        auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
        // A coordinate on an eighth of a pixel now and then (corners on pixel
        // centres and edges), else anywhere.
        auto snapped = [&](float value) { return pick(3) == 0 ? std::round(value * 8.0f) / 8.0f : value; };
        // The top of a quad: about a row where a tile begins, or anywhere.
        auto top = [&](float size) {
            if (pick(2) == 0)
                return between(-size - 2.0f, static_cast<float>(kHeight) + 2.0f);
            const float offsets[] = {0.0f, 0.5f, -0.5f, 0.25f, -0.49f, 1.0f, -1.0f};
            const float row = kTile * static_cast<float>(pick(static_cast<int>(kHeight / kTile) + 1));
            return row + offsets[pick(7)] - between(0.0f, size);
        };
        auto left = [&](float size) {
            // A fifth across the left or right edge.
            const int where = pick(10);
            if (where == 0)
                return between(-size, 0.5f);
            if (where == 1)
                return between(static_cast<float>(kWidth) - size, static_cast<float>(kWidth) + 0.5f);
            return between(0.0f, static_cast<float>(kWidth) - size);
        };
        // A quad's corners on the screen, clockwise from its top left.
        auto corners = [&](float(&x)[4], float(&y)[4]) {
            const float size = pick(4) == 0 ? between(0.2f, 2.0f) : between(2.0f, 14.0f);
            const float height = size * between(0.6f, 1.4f);
            const float x0 = snapped(left(size));
            const float y0 = snapped(top(height));
            if (pick(3) == 0) {
                // Turned about its centre.
                const float angle = between(0.0f, 6.2832f);
                const float cx = x0 + size * 0.5f;
                const float cy = y0 + height * 0.5f;
                const float dx[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
                const float dy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
                for (int i = 0; i < 4; ++i) {
                    x[i] = cx + (dx[i] * size) * std::cos(angle) - (dy[i] * height) * std::sin(angle);
                    y[i] = cy + (dx[i] * size) * std::sin(angle) + (dy[i] * height) * std::cos(angle);
                }
                return;
            }
            const float x1 = snapped(x0 + size);
            const float y1 = snapped(y0 + height);
            x[0] = x0, y[0] = y0, x[1] = x1, y[1] = y0, x[2] = x1, y[2] = y1, x[3] = x0, y[3] = y1;
        };
        const float halfWidth = static_cast<float>(kWidth) * 0.5f;
        const float halfHeight = static_cast<float>(kHeight) * 0.5f;
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
        const RasterCounters before = TheRasterState.counters;
        EXPECT_TRUE(device.BeginScene());
        const Matrix identity;
        device.SetTransforms(&identity, &identity, &identity, &identity, &identity);
        // Kept until the frame is drawn: the device reads the caller's lists in place.
        std::vector<std::vector<ColorUVVertex>> lists;
        std::vector<std::vector<uint16_t>> indexLists;
        for (int list = 0; list < 24; ++list) {
            device.SetTexture0(textures[static_cast<size_t>(list % 3)]);
            if (list % 4 == 3) {
                // Screen fans without colour (the vector rows' other form).
                device.SetRenderMode(RenderModeSprite2D);
                for (int quad = 0; quad < 40; ++quad) {
                    float x[4];
                    float y[4];
                    corners(x, y);
                    const float z = between(0.1f, 0.9f);
                    ScreenVertex fan[4];
                    for (int i = 0; i < 4; ++i)
                        fan[i] = {
                            x[i], y[i], z, 1.0f, 0x80FFFFFFu, (i == 1 || i == 2) ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f};
                    device.DrawFanScreen(fan, 4);
                }
                continue;
            }
            device.SetRenderMode(RenderModeSprite3D);
            std::vector<ColorUVVertex>& vertices = lists.emplace_back();
            std::vector<uint16_t>& indices = indexLists.emplace_back();
            for (int quad = 0; quad < 150; ++quad) {
                float x[4];
                float y[4];
                corners(x, y);
                const float z = between(0.05f, 0.95f);
                // Translucent, faded to clear now and then.
                const uint32_t alpha = pick(5) == 0 ? static_cast<uint32_t>(pick(8)) : 40u + pick(200);
                const uint32_t color = (alpha << 24) | (static_cast<uint32_t>(random()) & 0xFFFFFFu);
                const auto first = static_cast<uint16_t>(vertices.size());
                for (int i = 0; i < 4; ++i)
                    vertices.push_back({x[i] / halfWidth - 1.0f, 1.0f - y[i] / halfHeight, z, color,
                                        (i == 1 || i == 2) ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f});
                for (int i : {0, 1, 2, 0, 2, 3})
                    indices.push_back(static_cast<uint16_t>(first + i));
            }
            device.DrawTrianglesColorUV(vertices.data(), static_cast<uint32_t>(vertices.size()), indices.data(),
                                        static_cast<uint32_t>(indices.size()));
        }
        device.EndScene(context);
        device.WaitForFrame();
        Result result;
        result.drawn = TheRasterState.counters.drawn - before.drawn;
        result.empty = TheRasterState.counters.empty - before.empty;
        result.depth = device.depthBuffer;
        SetQuickSmallTriangles(previousQuick);
        SetFastRasterRows(previousRows);
        const Image32 picture = scene.run->ReadBackBuffer();
        result.picture.assign(picture.Bits(), picture.Bits() + picture.PixelCount());
        return result;
    };
    for (bool fast : {true, false}) {
        const Result general = frame(1, fast, false);
        // The quads drew, some of them too small to cover a pixel centre.
        EXPECT_LT(std::count(general.picture.begin(), general.picture.end(), general.picture.front()),
                  static_cast<std::ptrdiff_t>(general.picture.size() / 4));
        EXPECT_GT(general.drawn, 2000u);
        EXPECT_GT(general.empty, 50u);
        for (int32_t threads : {1, 3, 8}) {
            for (bool quick : {true, false}) {
                const Result other = frame(threads, fast, quick);
                const std::string label = std::to_string(threads) + " threads, " + (fast ? "vector" : "plain") +
                                          " rows, " + (quick ? "quick" : "general") + " forms";
                EXPECT_TRUE(other.picture == general.picture) << label;
                EXPECT_TRUE(other.depth == general.depth) << label;
                EXPECT_EQ(other.drawn, general.drawn) << label;
                EXPECT_EQ(other.empty, general.empty) << label;
            }
        }
    }
}

// Many short frames of a few batches each, one piece of work a batch: every
// piece runs once in its frame, and a worker that joined the last batches of
// a frame while the frame ends reads nothing of the next (a frame of tiny
// movie pictures ended in a crash now and then).
TEST_F(SoftTilesTest, ShortFramesOfFewBatchesRunEveryPieceOnceInItsFrame)
{
    struct Job
    {
        std::atomic<uint32_t> runs{0};
    };
    const SoftTiles::Work count = [](void* job, uint32_t begin, uint32_t end, RasterState&) {
        static_cast<Job*>(job)->runs.fetch_add(end - begin, std::memory_order_relaxed);
    };
    for (const int32_t threads : {2, 3, 8}) {
        SoftTiles tiles(threads);
        Job job;
        uint32_t expected = 0;
        for (uint32_t frame = 0; frame < 20000; ++frame) {
            const uint32_t batches = 1 + frame % 4;
            for (uint32_t batch = 0; batch < batches; ++batch)
                tiles.AddWork(count, &job, 0, 1 + batch, 1, true);
            tiles.Flush();
            expected += batches * (batches + 1) / 2;
            tiles.Finish();
            ASSERT_EQ(job.runs.load(), expected) << threads << " threads, frame " << frame;
            ASSERT_FALSE(tiles.HasPending());
        }
    }
}

// The environment variable rules over the setting; 1 draws on the calling
// thread, 0 and nothing one per core.
TEST_F(SoftTilesTest, TheEnvironmentVariableAndTheSettingChooseTheDrawingThreads)
{
    DrawingThreads drawing(3);
    EXPECT_EQ(SwDevice::WantedDrawingThreads(), 3);
    ::setenv("BRELLOW_SOFTWARE_THREADS", "1", 1);
    EXPECT_EQ(SwDevice::WantedDrawingThreads(), 1);
    ::setenv("BRELLOW_SOFTWARE_THREADS", "5", 1);
    EXPECT_EQ(SwDevice::WantedDrawingThreads(), 5);
    ::setenv("BRELLOW_SOFTWARE_THREADS", "0", 1);
    const int32_t cores = std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
    EXPECT_EQ(SwDevice::WantedDrawingThreads(), std::min(cores, 64));
    ::unsetenv("BRELLOW_SOFTWARE_THREADS");
    drawing.threads = 0;
    EXPECT_EQ(SwDevice::WantedDrawingThreads(), std::min(cores, 64));
}

// ---- Draws handed over one after the other with little changed between them

// What changes between two draws (the draws handed over share what did not).
enum class StateChange
{
    Nothing,
    OneLevelOfUnit0,
    LevelCountOfUnit0,
    NoUnit0,
    Unit1,
    Transform,
    Diffuse,
    Light,
    Mode,
    Target,
    Clamp,
    Count,
};

// The rasterizer over the test's own buffers, its draws drawn at once or
// handed to tiles of some workers.
class SoftTilesSharedStateTest : public SoftRasterFixture
{
protected:
    static constexpr uint32_t kSide = 96;
    static constexpr uint32_t kRows = 80;

    struct Draw
    {
        std::vector<ModelVertex> vertices;
        std::vector<uint16_t> indices;
        std::vector<float> lightmapUVs;
        std::vector<uint32_t> colors;
    };

    struct Result
    {
        std::vector<uint32_t> first;
        std::vector<uint32_t> second;
        std::vector<uint32_t> depth;
    };

    // A level of solid colour per level, with a mark that tells its texels
    // apart.
    static std::vector<uint32_t> Level(uint32_t side, uint32_t colour)
    {
        std::vector<uint32_t> texels(static_cast<size_t>(side) * side);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                texels[static_cast<size_t>(y) * side + x] = colour ^ ((x * 0x050301u) + (y * 0x010305u));
        return texels;
    }

    void MakeTextures()
    {
        // Unit 0: A of four levels, B the same but for its level 1, C only
        // A's first two levels.
        const uint32_t colours[4] = {0xFFE0E0E0u, 0xFFE03020u, 0xFF2040E0u, 0xFFE0E020u};
        for (uint32_t level = 0; level < 4; ++level)
            levelsA[level] = Level(16u >> level, colours[level]);
        levelB1 = Level(8, 0xFF20E040u);
        for (uint32_t level = 0; level < 4; ++level) {
            const uint32_t side = 16u >> level;
            sourcesA[level] = {levelsA[level].data(), side, side, side * 4};
        }
        sourcesB = sourcesA;
        sourcesB[1].bits = levelB1.data();
        lightA = Level(8, 0xFF808080u);
        lightB = Level(8, 0xFFF0A060u);
    }

    void SetUnit0(const std::array<RasterLevelSource, 4>& levels, int count)
    {
        SetRasterTexture(0, levels.data(), count, false);
    }

    void SetUnit1(std::vector<uint32_t>& texels)
    {
        const RasterLevelSource level{texels.data(), 8, 8, 32};
        SetRasterTexture(1, &level, 1, false);
    }

    // A list of triangles of every size about the target, some across
    // tiles, at random depths, each made and kept for the frame.
    void DrawList(std::mt19937& random)
    {
        auto between = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
        auto& draw = *draws.emplace_back(std::make_unique<Draw>());
        const int triangles = 1 + static_cast<int>(random() % 7);
        for (int t = 0; t < triangles; ++t) {
            const float cx = between(-1.0f, 1.0f);
            const float cy = between(-1.0f, 1.0f);
            const float size = t % 3 == 0 ? between(0.3f, 1.2f) : between(0.02f, 0.2f);
            const float uvScale = between(0.2f, 8.0f);
            for (int corner = 0; corner < 3; ++corner) {
                const float angle = -2.0943951f * static_cast<float>(corner) + between(-0.3f, 0.3f);
                const float u = uvScale * std::cos(angle);
                const float v = uvScale * std::sin(angle);
                draw.vertices.push_back(
                    At(cx + size * std::cos(angle), cy + size * std::sin(angle), between(0.1f, 0.9f), u, v));
                draw.indices.push_back(static_cast<uint16_t>(draw.indices.size()));
                draw.lightmapUVs.push_back(between(0.0f, 1.0f));
                draw.lightmapUVs.push_back(between(0.0f, 1.0f));
                draw.colors.push_back(static_cast<uint32_t>(random()) | 0x40000000u);
            }
        }
        for (ModelVertex& vertex : draw.vertices) {
            vertex.nx = between(-0.5f, 0.5f);
            vertex.ny = between(-0.5f, 0.5f);
        }
        RasterState& s = TheRasterState;
        s.modelVertices = {reinterpret_cast<const uint8_t*>(draw.vertices.data()),
                           static_cast<uint32_t>(draw.vertices.size())};
        s.lightmapStream = {reinterpret_cast<const uint8_t*>(draw.lightmapUVs.data()),
                            static_cast<uint32_t>(draw.vertices.size())};
        s.colorStream = {reinterpret_cast<const uint8_t*>(draw.colors.data()),
                         static_cast<uint32_t>(draw.vertices.size())};
        s.indices = {draw.indices.data(), static_cast<uint32_t>(draw.indices.size())};
        s.vertexCount = static_cast<uint32_t>(draw.vertices.size());
        s.indexCount = static_cast<uint32_t>(draw.indices.size());
        DrawTriangleList();
    }

    // The change, made one way or the other.
    void Make(StateChange change, std::mt19937& random, std::vector<uint32_t>& second)
    {
        auto between = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
        RasterState& s = TheRasterState;
        switch (change) {
        case StateChange::OneLevelOfUnit0:
            onB = !onB;
            SetUnit0(onB ? sourcesB : sourcesA, 4);
            break;
        case StateChange::LevelCountOfUnit0:
            SetUnit0(onB ? sourcesB : sourcesA, s.unit0.levelCount == 2 ? 4 : 2);
            break;
        case StateChange::NoUnit0:
            if (s.unit0.levelCount == 0)
                SetUnit0(onB ? sourcesB : sourcesA, 4);
            else
                ClearRasterTexture(0);
            break;
        case StateChange::Unit1:
            onLightB = !onLightB;
            SetUnit1(onLightB ? lightB : lightA);
            break;
        case StateChange::Transform:
            s.worldViewProj._11 = between(0.7f, 1.3f);
            s.worldViewProj._22 = between(0.7f, 1.3f);
            s.worldViewProj._41 = between(-0.2f, 0.2f);
            s.worldViewProj._42 = between(-0.2f, 0.2f);
            break;
        case StateChange::Diffuse:
            s.diffuse = {between(0, 255), between(0, 255), between(0, 255), between(60, 255)};
            break;
        case StateChange::Light:
            s.lightTowards = Vec3(between(-1, 1), between(-1, 1), between(-1, 1));
            s.ambient = {between(0, 128), between(0, 128), between(0, 128)};
            break;
        case StateChange::Mode: {
            // Lit, blended by alpha, lightmapped.
            static constexpr int32_t kModes[] = {0, 6, 2};
            SetRasterMode(kModes[random() % 3]);
            break;
        }
        case StateChange::Target:
            s.colorBits = s.colorBits == color.data() ? second.data() : color.data();
            break;
        case StateChange::Clamp:
            s.clampUnit0 = !s.clampUnit0;
            break;
        default:
            break;
        }
    }

    // The frame drawn at once (workers 0) or by tiles of that many workers.
    Result Frame(int32_t workers)
    {
        MakeTarget(kSide, kRows);
        MakeTextures();
        draws.clear();
        onB = onLightB = false;
        std::vector<uint32_t> second(static_cast<size_t>(kSide) * kRows, kBackground);
        std::unique_ptr<SoftTiles> tiles;
        if (workers > 0) {
            tiles = std::make_unique<SoftTiles>(workers);
            SetRasterTiles(tiles.get());
        }
        SetUnit0(sourcesA, 4);
        SetUnit1(lightA);
        SetRasterMode(0);
        std::mt19937 random(29);
        for (int round = 0; round < 4; ++round) {
            // Each change alone between two draws, then changes at random.
            for (int change = 0; change < static_cast<int>(StateChange::Count); ++change) {
                Make(static_cast<StateChange>(change), random, second);
                DrawList(random);
                DrawList(random);
            }
            for (int i = 0; i < 40; ++i) {
                Make(static_cast<StateChange>(random() % static_cast<uint32_t>(StateChange::Count)), random, second);
                DrawList(random);
            }
        }
        if (tiles) {
            tiles->Finish();
            SetRasterTiles(nullptr);
        }
        return {std::vector<uint32_t>(color.begin(), color.end()), second,
                std::vector<uint32_t>(depthBlock.begin() + kGuard, depthBlock.end() - kGuard)};
    }

    std::array<std::vector<uint32_t>, 4> levelsA;
    std::vector<uint32_t> levelB1;
    std::array<RasterLevelSource, 4> sourcesA{};
    std::array<RasterLevelSource, 4> sourcesB{};
    std::vector<uint32_t> lightA;
    std::vector<uint32_t> lightB;
    bool onB = false;
    bool onLightB = false;
    std::vector<std::unique_ptr<Draw>> draws;
};

// Draws that change one thing of their state between them (one level of
// unit 0, its level count, unit 0 emptied, unit 1, the transform, the
// colour, the light, the mode, the target, the addressing) or nothing: handed
// to the tiles of 1, 3 and 8 workers, they give both pictures and the depth
// drawn at once.
TEST_F(SoftTilesSharedStateTest, DrawsChangingOneThingBetweenThemGiveThePicturesDrawnAtOnce)
{
    const Result once = Frame(0);
    // Both targets were drawn into, and the depth.
    EXPECT_GT(std::count_if(once.first.begin(), once.first.end(), [](uint32_t c) { return c != kBackground; }),
              static_cast<std::ptrdiff_t>(once.first.size() / 3));
    EXPECT_GT(std::count_if(once.second.begin(), once.second.end(), [](uint32_t c) { return c != kBackground; }),
              static_cast<std::ptrdiff_t>(once.second.size() / 3));
    EXPECT_LT(std::count(once.depth.begin(), once.depth.end(), 0xFFFFFFFFu),
              static_cast<std::ptrdiff_t>(once.depth.size() * 2 / 3));
    for (const int32_t workers : {1, 3, 8}) {
        const Result tiled = Frame(workers);
        EXPECT_TRUE(tiled.first == once.first) << workers << " workers: the first target";
        EXPECT_TRUE(tiled.second == once.second) << workers << " workers: the second target";
        EXPECT_TRUE(tiled.depth == once.depth) << workers << " workers: the depth";
    }
}

} // namespace
