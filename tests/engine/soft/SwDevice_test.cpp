#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/DibSection.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/SurfaceCopy.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/FatalError.h"
#include "tests/engine/DeviceFixture.h"

namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// The software device over the memory backend, with a view window of 64 x 48.
class SwDeviceTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        host.windowRect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        GfxSetApiFactory([this](GfxBackend backend) -> GfxApi* {
            requestedBackend = backend;
            memoryApi = GfxCreateMemoryApi(memoryOptions);
            return memoryApi;
        });
        sw = std::make_unique<SwDevice>();
    }
    void TearDown() override
    {
        textures.clear();
        buffers.clear();
        sw.reset();
        DeviceFixture::TearDown();
    }

    bool InitSoftware() { return sw->Init(kViewWindow, nullptr); }

    MemoryDevice* Memory() const { return static_cast<MemoryDevice*>(sw->D3DDevice); }

    Texture* Solid(uint32_t argb, uint32_t size = 4)
    {
        auto texture = std::make_unique<Texture>("solid");
        texture->Create(size, size, 1, D3DFMT_A8R8G8B8);
        Fill(*texture, argb, size);
        textures.push_back(std::move(texture));
        return textures.back().get();
    }

    // Level 0 of a texture of size x size texels, all of one colour.
    static void Fill(Texture& texture, uint32_t argb, uint32_t size = 4)
    {
        uint32_t pitch = 0;
        auto* bits = static_cast<uint8_t*>(texture.Lock(0, &pitch, 0));
        ASSERT_NE(bits, nullptr);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                std::memcpy(bits + y * pitch + 4 * x, &argb, 4);
        texture.Unlock(0);
    }

    // A quad in clip space (identity matrices) over pixels x0..x1, y0..y1.
    static std::vector<MeshVertex> Quad(float x0, float y0, float x1, float y1, float z)
    {
        auto cx = [](float x) { return x / (kWidth * 0.5f) - 1.0f; };
        auto cy = [](float y) { return 1.0f - y / (kHeight * 0.5f); };
        return {MeshVertex(Vec3(cx(x0), cy(y0), z), Vec3(0, 0, -1), 0, 0),
                MeshVertex(Vec3(cx(x1), cy(y0), z), Vec3(0, 0, -1), 1, 0),
                MeshVertex(Vec3(cx(x1), cy(y1), z), Vec3(0, 0, -1), 1, 1),
                MeshVertex(Vec3(cx(x0), cy(y1), z), Vec3(0, 0, -1), 0, 1)};
    }

    void DrawQuad(Texture* texture, int32_t mode, float x0, float y0, float x1, float y1, float z)
    {
        const std::vector<MeshVertex> quad = Quad(x0, y0, x1, y1, z);
        sw->SetTexture0(texture);
        sw->SetRenderMode(mode);
        sw->DrawFan(quad.data(), 4);
    }

    // One frame with identity matrices.
    void Frame(const std::function<void()>& draw)
    {
        ASSERT_TRUE(sw->BeginScene());
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
        draw();
        sw->EndScene(context);
    }

    Image32 BackBuffer()
    {
        GfxRef<GfxSurface> back;
        EXPECT_EQ(sw->D3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
        Image32 picture;
        EXPECT_EQ(SurfaceCopy::ToImage(back.Get(), nullptr, picture), D3D_OK);
        picture.MakeOpaque();
        return picture;
    }

    GfxVertexBuffer* Buffer(const void* data, uint32_t bytes)
    {
        GfxRef<GfxVertexBuffer> buffer;
        EXPECT_EQ(sw->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, buffer.Put()), D3D_OK);
        void* target = nullptr;
        buffer->Lock(0, 0, &target, 0);
        std::memcpy(target, data, bytes);
        buffer->Unlock();
        buffers.emplace_back(buffer.Get());
        buffer.Get()->AddRef();
        return buffer.Get();
    }

    GfxIndexBuffer* Indices(const std::vector<uint16_t>& indices)
    {
        GfxRef<GfxIndexBuffer> buffer;
        const auto bytes = static_cast<uint32_t>(indices.size() * 2);
        EXPECT_EQ(sw->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.Put()), D3D_OK);
        void* target = nullptr;
        buffer->Lock(0, 0, &target, 0);
        std::memcpy(target, indices.data(), bytes);
        buffer->Unlock();
        indexBuffers.emplace_back(buffer.Get());
        buffer.Get()->AddRef();
        return buffer.Get();
    }

    MemoryApiOptions memoryOptions;
    MemoryApi* memoryApi = nullptr;
    std::unique_ptr<SwDevice> sw;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<GfxRef<GfxVertexBuffer>> buffers;
    std::vector<GfxRef<GfxIndexBuffer>> indexBuffers;
};

TEST_F(SwDeviceTest, StartsOnTheMemoryBackendWithTheViewWindowsSize)
{
    ASSERT_TRUE(InitSoftware());
    EXPECT_EQ(requestedBackend, GfxBackend::Memory);
    EXPECT_TRUE(sw->IsSoftware());
    EXPECT_EQ(CurrentDevice, sw.get());
    EXPECT_EQ(sw->Viewport.Width, kWidth);
    EXPECT_EQ(sw->Viewport.Height, kHeight);
    EXPECT_EQ(sw->deviceType, SwDevice::kHalDevice);
    EXPECT_EQ(sw->displayFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(sw->depthBuffer.size(), 1024u + kWidth * kHeight);
    EXPECT_EQ(Memory()->PresentParameters().Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER,
              D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(LogCount("Software renderer: Creating device."), 1);
    EXPECT_EQ(LogCount("Using display format "), 1);
    EXPECT_EQ(LogCount("Device creation succeeded Using HAL device."), 1);
    EXPECT_EQ(sw->GetPassCount(3), 1);

    // Buffers and textures live in system memory, whatever the caller asks.
    GfxRef<GfxVertexBuffer> vb;
    ASSERT_EQ(sw->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, vb.Put()), D3D_OK);
    GfxVertexBufferDesc desc;
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
}

TEST_F(SwDeviceTest, AcceptsSixteenAndThirtyTwoBitDisplaysOnly)
{
    memoryOptions.adapters[0].displayMode.Format = D3DFMT_R5G6B5;
    ASSERT_TRUE(InitSoftware());
    EXPECT_EQ(sw->displayFormat, D3DFMT_R5G6B5);
    Texture* red = Solid(kRed);
    Frame([&] { DrawQuad(red, RenderModeSkybox, 0, 0, 64, 48, 0.5f); });
    EXPECT_EQ(BackBuffer().At(10, 10), kRed); // converted to 5-6-5 and back

    sw.reset();
    textures.clear();
    memoryOptions.adapters[0].displayMode.Format = D3DFMT_X1R5G5B5;
    sw = std::make_unique<SwDevice>();
    try {
        InitSoftware();
        FAIL() << "a 15-bit display is accepted";
    } catch (const FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("16-bit or 32-bit"), std::string::npos) << error.what();
    }
}

TEST_F(SwDeviceTest, FallsBackToTheReferenceDeviceAndGivesUpAfterIt)
{
    memoryOptions.adapters[0].failingCreateDevices = 1;
    ASSERT_TRUE(InitSoftware());
    EXPECT_EQ(sw->deviceType, SwDevice::kRefDevice);
    EXPECT_EQ(LogCount("Trying again using REF device"), 1);
    EXPECT_EQ(LogCount("Device creation succeeded Using REF device."), 1);

    sw = std::make_unique<SwDevice>();
    memoryOptions.adapters[0].failingCreateDevices = 2;
    EXPECT_FALSE(InitSoftware());
    EXPECT_EQ(LogCount(". Giving up."), 1);
}

TEST_F(SwDeviceTest, DrawsFansOfUpTo87Vertices)
{
    ASSERT_TRUE(InitSoftware());
    Texture* white = Solid(0xFFFFFFFFu);
    Texture* black = Solid(0xFF000000u);
    for (const uint32_t count : {87u, 88u}) {
        std::vector<MeshVertex> fan;
        fan.emplace_back(Vec3(0, 0, 0.5f), Vec3(0, 0, -1), 0, 0);
        for (uint32_t k = 0; k + 1 < count; ++k) {
            const float a = -static_cast<float>(k) * 6.2831853f / static_cast<float>(count - 2);
            fan.emplace_back(Vec3(0.8f * std::cos(a), 0.8f * std::sin(a), 0.5f), Vec3(0, 0, -1), 0, 0);
        }
        Frame([&] {
            DrawQuad(black, RenderModeSkybox, 0, 0, 64, 48, 0.9f);
            sw->SetTexture0(white);
            sw->SetRenderMode(RenderModeSkybox);
            sw->DrawFan(fan.data(), count);
        });
        EXPECT_EQ(BackBuffer().At(32, 24), count == 87 ? 0xFFFFFFFFu : 0xFF000000u) << count;
    }
}

// Textures stay locked for a whole pass and are swapped at once when one is
// set inside it; outside a pass a texture a draw reads stays locked until the
// scene ends.
TEST_F(SwDeviceTest, TextureLevelsAreLockedForThePassAndSwappedInside)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    Texture* green = Solid(kGreen);
    auto locks = [](Texture* texture) {
        return texture->LockRecords.empty() ? 0 : static_cast<int>(texture->LockRecords[0].lockCount);
    };
    ASSERT_TRUE(sw->BeginScene());
    sw->SetTexture0(red);
    EXPECT_EQ(locks(red), 0);
    sw->BeginPass(0);
    EXPECT_TRUE(sw->IsInPass());
    EXPECT_EQ(locks(red), 1);
    sw->SetTexture0(green);
    EXPECT_EQ(locks(red), 0);
    EXPECT_EQ(locks(green), 1);
    const std::vector<MeshVertex> quad = Quad(0, 0, 64, 48, 0.5f);
    sw->SetRenderMode(RenderModeSkybox);
    sw->DrawFan(quad.data(), 4);
    EXPECT_EQ(locks(green), 1);
    sw->EndPass();
    EXPECT_FALSE(sw->IsInPass());
    EXPECT_EQ(locks(green), 0);
    sw->SetTexture0(red);
    sw->DrawFan(quad.data(), 4);
    sw->SetTexture0(green);
    sw->DrawFan(quad.data(), 4);
    sw->SetTexture0(red);
    sw->DrawFan(quad.data(), 4);
    EXPECT_EQ(locks(red), 1);
    EXPECT_EQ(locks(green), 1);
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
    sw->EndScene(context);
    EXPECT_EQ(locks(red), 0);
    EXPECT_EQ(locks(green), 0);
    EXPECT_EQ(BackBuffer().At(5, 5), kRed);
    // The scene's end drops the device's texture references.
    EXPECT_EQ(sw->textures[0], nullptr);
}

// Setting the texture a pass already draws from keeps it as it is: locked
// once, drawn from again, and let go at the end of the pass.
TEST_F(SwDeviceTest, TheSameTextureAgainInsideAPassStaysLockedOnce)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    Texture* green = Solid(kGreen);
    auto locks = [](Texture* texture) {
        return texture->LockRecords.empty() ? 0 : static_cast<int>(texture->LockRecords[0].lockCount);
    };
    const std::vector<MeshVertex> left = Quad(0, 0, 32, 48, 0.5f);
    const std::vector<MeshVertex> right = Quad(32, 0, 64, 48, 0.5f);
    ASSERT_TRUE(sw->BeginScene());
    sw->SetRenderMode(RenderModeSkybox);
    sw->SetTexture0(green);
    sw->BeginPass(0);
    sw->SetTexture0(red);
    sw->SetTexture0(red);
    EXPECT_EQ(locks(red), 1);
    sw->DrawFan(left.data(), 4);
    sw->SetTexture0(red);
    EXPECT_EQ(locks(red), 1);
    sw->SetTexture0(green);
    sw->SetTexture0(red);
    EXPECT_EQ(locks(green), 0);
    EXPECT_EQ(locks(red), 1);
    sw->DrawFan(right.data(), 4);
    sw->EndPass();
    EXPECT_EQ(locks(red), 0);
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
    sw->EndScene(context);
    const Image32 picture = BackBuffer();
    EXPECT_EQ(picture.At(5, 5), kRed);
    EXPECT_EQ(picture.At(50, 40), kRed);
}

// Texels the span routines cannot read as 32-bit words leave the unit empty:
// nothing is drawn from them.
// A texture written again between two draws of a scene, in place or into new storage (made again, as a region's
// mask is): each draw shows the texels it had when it was drawn.
TEST_F(SwDeviceTest, ATextureChangedBetweenDrawsOfASceneIsDrawnAsItWasAtEachDraw)
{
    ASSERT_TRUE(InitSoftware());
    for (const bool newStorage : {false, true}) {
        Texture* texture = Solid(kRed);
        Frame([&] {
            DrawQuad(texture, RenderModeSkybox, 0, 0, 32, 48, 0.5f);
            if (newStorage)
                texture->Create(4, 4, 1, D3DFMT_A8R8G8B8);
            Fill(*texture, kGreen);
            DrawQuad(texture, RenderModeSkybox, 32, 0, 64, 48, 0.5f);
        });
        const Image32 picture = BackBuffer();
        EXPECT_EQ(picture.At(5, 5), kRed) << newStorage;
        EXPECT_EQ(picture.At(50, 40), kGreen) << newStorage;
        EXPECT_TRUE(texture->LockRecords.empty() || texture->LockRecords[0].lockCount == 0) << newStorage;
    }
}

// The scene keeps the textures its draws read until it ends, yet their owners may unload or delete one in the
// middle of it: the scene lets the texture go with its storage and never reaches it again.
TEST_F(SwDeviceTest, ATextureUnloadedOrDeletedWhileTheSceneKeepsItIsLetGoAtOnce)
{
    ASSERT_TRUE(InitSoftware());
    Texture* unloaded = Solid(kRed);
    const int32_t references = unloaded->refCount;
    Frame([&] {
        DrawQuad(unloaded, RenderModeSkybox, 0, 0, 32, 48, 0.5f);
        sw->SetTexture0(nullptr);
        EXPECT_EQ(unloaded->refCount, references + 1);
        unloaded->Unload();
        EXPECT_EQ(unloaded->refCount, references);
    });
    EXPECT_EQ(unloaded->refCount, references);

    // A texture deleted by its owner: its memory, refilled, stays as it was left.
    alignas(Texture) std::byte room[sizeof(Texture)];
    auto* deleted = new (room) Texture("deleted");
    deleted->Create(4, 4, 1, D3DFMT_A8R8G8B8);
    Fill(*deleted, kGreen);
    Frame([&] {
        DrawQuad(deleted, RenderModeSkybox, 0, 0, 32, 48, 0.5f);
        sw->SetTexture0(nullptr);
        deleted->~Texture();
        std::memset(room, 0xA5, sizeof(room));
        DrawQuad(Solid(kBlue), RenderModeSkybox, 32, 0, 64, 48, 0.5f);
    });
    EXPECT_TRUE(std::all_of(std::begin(room), std::end(room), [](std::byte b) { return b == std::byte{0xA5}; }));
    const Image32 picture = BackBuffer();
    EXPECT_EQ(picture.At(5, 5), kGreen);
    EXPECT_EQ(picture.At(50, 40), kBlue);
}

TEST_F(SwDeviceTest, TexturesOfOtherTexelSizesAreNotDrawnFrom)
{
    ASSERT_TRUE(InitSoftware());
    Texture* black = Solid(0xFF000000u);
    auto texture = std::make_unique<Texture>("sixteen bits");
    texture->Create(4, 4, 1, D3DFMT_R5G6B5);
    Frame([&] {
        DrawQuad(black, RenderModeSkybox, 0, 0, 64, 48, 0.9f);
        DrawQuad(texture.get(), RenderModeSkybox, 0, 0, 64, 48, 0.5f);
    });
    EXPECT_EQ(BackBuffer().At(32, 24), 0xFF000000u);
    sw->SetTexture0(nullptr);
}

// A texture made in code at a size that is not a power of two (64 x 48, the view's own) drawn over the whole view:
// every row and every column of it shows once, in order, in the modes that wrap and in the sky's, which clamps.
TEST_F(SwDeviceTest, ACodeMadeTextureWhoseSizeIsNotAPowerOfTwoDrawsEachRowAndColumnOnce)
{
    ASSERT_TRUE(InitSoftware());
    auto owned = std::make_unique<Texture>("rows and columns");
    owned->Create(kWidth, kHeight, 1, D3DFMT_A8R8G8B8);
    uint32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(owned->Lock(0, &pitch, 0));
    ASSERT_NE(bits, nullptr);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t texel = 0xFF000000u | ((4 * y + 2) << 16) | ((3 * x + 1) << 8) | 0x80u;
            std::memcpy(bits + y * pitch + 4 * x, &texel, 4);
        }
    owned->Unlock(0);
    Texture* texture = owned.get();
    textures.push_back(std::move(owned));
    Material white(Color4(1, 1, 1, 1), texture, RenderModeModel, 0, 0);
    for (const int32_t mode : {RenderModeSkybox, RenderModeModel}) {
        Frame([&] {
            sw->SetMaterial(white);
            DrawQuad(texture, mode, 0, 0, kWidth, kHeight, 0.5f);
        });
        const Image32 picture = BackBuffer();
        std::vector<uint32_t> rows, columns;
        for (uint32_t y = 0; y < kHeight; ++y)
            rows.push_back(Image32::RedOf(picture.At(kWidth / 2, y)));
        for (uint32_t x = 0; x < kWidth; ++x)
            columns.push_back(Image32::GreenOf(picture.At(x, kHeight / 2)));
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << mode;
        EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end())) << mode;
        EXPECT_EQ(std::set<uint32_t>(rows.begin(), rows.end()).size(), kHeight) << mode;
        EXPECT_EQ(std::set<uint32_t>(columns.begin(), columns.end()).size(), kWidth) << mode;
    }
    sw->SetTexture0(nullptr);
}

// A quad whose coordinates reach a quarter beyond the texture on every side: with unit 0 clamped (the sky's faces)
// the texture's own edge texels show there, in the sky's mode and in the lit one; wrapped, the opposite edge's.
TEST_F(SwDeviceTest, AClampedUnitZeroSamplesItsOwnEdgeTexels)
{
    ASSERT_TRUE(InitSoftware());
    // Four rows: sky blue on top, then two between, the ground's brown at the bottom.
    auto owned = std::make_unique<Texture>("sky face");
    owned->Create(4, 4, 1, D3DFMT_A8R8G8B8);
    const uint32_t rowColors[4] = {0xFF3060F0u, 0xFF6080F0u, 0xFF80A0C0u, 0xFF604020u};
    uint32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(owned->Lock(0, &pitch, 0));
    ASSERT_NE(bits, nullptr);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            std::memcpy(bits + y * pitch + 4 * x, &rowColors[y], 4);
    owned->Unlock(0);
    Texture* texture = owned.get();
    textures.push_back(std::move(owned));
    std::vector<MeshVertex> quad = Quad(0, 0, kWidth, kHeight, 0.5f);
    for (MeshVertex& v : quad) {
        v.u = v.u * 1.5f - 0.25f;
        v.v = v.v * 1.5f - 0.25f;
    }
    struct Case
    {
        int32_t mode;
        bool clamped;
    };
    const Case cases[] = {
        {RenderModeSkybox, false},
        {RenderModeSkybox, true},
        {RenderModeModel, false},
        {RenderModeModel, true},
    };
    Material white(Color4(1, 1, 1, 1), texture, RenderModeModel, 0, 0);
    for (const Case& c : cases) {
        sw->SetTexture0Clamped(c.clamped);
        Frame([&] {
            sw->SetMaterial(white);
            sw->SetTexture0(texture);
            sw->SetRenderMode(c.mode);
            sw->DrawFan(quad.data(), 4);
        });
        const Image32 picture = BackBuffer();
        // The top rows lie before the texture's first row, the bottom rows past its last.
        const uint32_t top = picture.At(kWidth / 2, 1);
        const uint32_t bottom = picture.At(kWidth / 2, kHeight - 2);
        const uint32_t expectedTop = c.clamped ? rowColors[0] : rowColors[3];
        const uint32_t expectedBottom = c.clamped ? rowColors[3] : rowColors[0];
        // The model's mode multiplies by the white light (255 / 256): within one step.
        EXPECT_NEAR(Image32::BlueOf(top), Image32::BlueOf(expectedTop), 1) << c.mode << " " << c.clamped;
        EXPECT_NEAR(Image32::RedOf(top), Image32::RedOf(expectedTop), 1) << c.mode << " " << c.clamped;
        EXPECT_NEAR(Image32::BlueOf(bottom), Image32::BlueOf(expectedBottom), 1) << c.mode << " " << c.clamped;
        EXPECT_NEAR(Image32::RedOf(bottom), Image32::RedOf(expectedBottom), 1) << c.mode << " " << c.clamped;
    }
    sw->SetTexture0Clamped(false);
    sw->SetTexture0(nullptr);
}

TEST_F(SwDeviceTest, MaterialColorsDoNotTintTheTexture)
{
    ASSERT_TRUE(InitSoftware());
    Texture* texture = Solid(0xFF8090A0u);
    Material red(Color4(1, 0, 0, 1), texture, RenderModeModel, 0, 0);
    Material white(Color4(1, 1, 1, 1), texture, RenderModeModel, 0, 0);
    const std::vector<MeshVertex> quad = Quad(0, 0, 64, 48, 0.5f);
    uint32_t pixels[2] = {};
    for (int i = 0; i < 2; ++i) {
        Frame([&] {
            sw->SetMaterial(i == 0 ? red : white);
            sw->SetRenderMode(RenderModeModel);
            sw->DrawFan(quad.data(), 4);
        });
        pixels[i] = BackBuffer().At(32, 24);
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_NE(pixels[0], 0xFF000000u);
}

TEST_F(SwDeviceTest, ACapturedBackgroundStartsEveryFrameUntilCleared)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    Texture* green = Solid(kGreen);
    Texture* blue = Solid(kBlue);
    const uint32_t presents = Memory()->PresentCount();
    int frames = 0;
    host.renderFrame = [&] {
        ++frames;
        EXPECT_EQ(sw->GetCaptureState(), CaptureCapturing);
        // The background: blue everywhere, a red quad near the viewer.
        Frame([&] {
            DrawQuad(blue, RenderModeSkybox, 0, 0, 64, 48, 0.9f);
            DrawQuad(red, RenderModeModel, 8, 8, 32, 40, 0.3f); // textured-lit writes depth
        });
        sw->Present();
    };
    sw->CaptureFrame();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(sw->GetCaptureState(), CaptureCaptured);
    EXPECT_EQ(Memory()->PresentCount(), presents) << "a capture frame is not shown";

    // A green quad behind the red one: hidden where they overlap.
    for (int frame = 0; frame < 2; ++frame) {
        Frame([&] {
            if (frame == 0)
                DrawQuad(green, RenderModeModel, 16, 16, 56, 32, 0.5f);
        });
        const Image32 picture = BackBuffer();
        EXPECT_EQ(picture.At(20, 20) & 0xFFFFFFu, 0xFE0000u & 0xFFFFFFu) << "red in front";
        if (frame == 0) {
            EXPECT_NE(picture.At(40, 20), kBlue) << "green where nothing is in front";
        } else {
            EXPECT_EQ(picture.At(40, 20), kBlue) << "the next frame starts from the capture again";
        }
        EXPECT_EQ(picture.At(60, 44), kBlue);
    }

    sw->ClearCapture();
    EXPECT_EQ(sw->GetCaptureState(), CaptureNone);
    sw->BackPictureEnabled = true;
    Frame([] {});
    EXPECT_EQ(BackBuffer().At(40, 20), 0xFF000000u);
}

TEST_F(SwDeviceTest, FramesStartBlackWithTheBackgroundPictureAndKeepTheLastFrameWithout)
{
    ASSERT_TRUE(InitSoftware());
    Texture* green = Solid(kGreen);
    Frame([&] { DrawQuad(green, RenderModeSkybox, 0, 0, 64, 48, 0.5f); });
    Frame([] {});
    EXPECT_EQ(BackBuffer().At(5, 5), kGreen);
    sw->BackPictureEnabled = true;
    Frame([] {});
    EXPECT_EQ(BackBuffer().At(5, 5), 0xFF000000u);
}

TEST_F(SwDeviceTest, DrawsThatNameMissingVerticesAreRefused)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    Texture* black = Solid(0xFF000000u);
    const std::vector<MeshVertex> quad = Quad(0, 0, 64, 48, 0.5f);
    GfxVertexBuffer* vertices = Buffer(quad.data(), static_cast<uint32_t>(quad.size() * sizeof(MeshVertex)));
    struct Case
    {
        std::vector<uint16_t> indices;
        uint32_t vertexCount;
        uint32_t triangles;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 1, 2, 0, 2, 3}, 4, 2, true},
        {{0, 1, 2, 0, 2, 7}, 4, 2, false}, // an index beyond the vertices
        {{0, 1, 2, 0, 2, 3}, 5, 2, false}, // more vertices than the buffer holds
        {{0, 1, 2, 0, 2, 3}, 4, 3, false}, // more triangles than the indices
        {{0, 1, 2, 0, 2, 3}, 4, 0xFFFFFFFFu, false},
        {{0, 1, 2, 0, 2, 3}, 0xFFFFFFFFu, 2, false},
    };
    for (const Case& c : cases) {
        GfxIndexBuffer* indices = Indices(c.indices);
        Frame([&] {
            DrawQuad(black, RenderModeSkybox, 0, 0, 64, 48, 0.9f);
            sw->SetTexture0(red);
            sw->SetRenderMode(RenderModeSkybox);
            sw->SetVertexStream(vertices);
            sw->SetIndices(indices);
            sw->DrawIndexedTriList(c.vertexCount, c.triangles);
            sw->DrawIndexedTriStrip(c.vertexCount, c.triangles);
        });
        EXPECT_EQ(BackBuffer().At(32, 24), c.drawn ? kRed : 0xFF000000u) << c.vertexCount << " " << c.triangles;
    }
    // Outside a scene nothing is drawn and nothing breaks.
    sw->DrawIndexedTriList(4, 2);
    sw->DrawFan(quad.data(), 4);
}

// A landscape's objects let their buffers go when New or Open deletes them, while a stream may still name one (the
// terrain binds its line stream last, the sky draws first); every draw locks all five streams. A bound buffer is held
// by the device until the scene ends, so the draws after its owner let it go read no freed memory, and the next
// scene holds none of them.
TEST_F(SwDeviceTest, AStreamHoldsItsBufferUntilTheSceneEndsWhenItsOwnerLetsItGo)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    const std::vector<MeshVertex> quad = Quad(0, 0, 64, 48, 0.5f);
    GfxVertexBuffer* vertices = Buffer(quad.data(), static_cast<uint32_t>(quad.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = Indices({0, 1, 2, 0, 2, 3});
    // The references a buffer has: one more taken and given back at once.
    auto references = [](auto* buffer) {
        const uint32_t count = buffer->AddRef();
        buffer->Release();
        return count - 1;
    };
    const struct
    {
        const char* stream;
        std::function<void(GfxVertexBuffer*)> bindVertices;
        bool indexBuffer;
    } slots[] = {
        {"vertex", [this](GfxVertexBuffer* b) { sw->SetVertexStream(b); }, false},
        {"line", [this](GfxVertexBuffer* b) { sw->SetLineStream(b); }, false},
        {"color", [this](GfxVertexBuffer* b) { sw->SetColorStream(b); }, false},
        {"lightmap", [this](GfxVertexBuffer* b) { sw->SetLightmapStream(b); }, false},
        {"index", nullptr, true},
    };
    for (const auto& slot : slots) {
        SCOPED_TRACE(slot.stream);
        GfxRef<GfxVertexBuffer> ownVertices;
        GfxRef<GfxIndexBuffer> ownIndices;
        ASSERT_EQ(sw->CreateVertexBuffer(4096, 0, 0, D3DPOOL_MANAGED, ownVertices.Put()), D3D_OK);
        ASSERT_EQ(sw->CreateIndexBuffer(4096, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ownIndices.Put()), D3D_OK);
        Frame([&] {
            if (slot.indexBuffer)
                sw->SetIndices(ownIndices.Get());
            else
                slot.bindVertices(ownVertices.Get());
            EXPECT_EQ(slot.indexBuffer ? references(ownIndices.Get()) : references(ownVertices.Get()), 2u)
                << "a bound buffer is held by the device as well as by its owner";
            GfxVertexBuffer* const watched = ownVertices.Get();
            GfxIndexBuffer* const watchedIndices = ownIndices.Get();
            // The owner goes (its object was deleted); the device's reference keeps the buffer.
            ownVertices.Reset();
            ownIndices.Reset();
            EXPECT_EQ(slot.indexBuffer ? references(watchedIndices) : references(watched), 1u);
            // The sky's mesh, drawn next, binds its own vertices and indices and locks the other streams as well.
            sw->SetTexture0(red);
            sw->SetRenderMode(RenderModeSkybox);
            sw->SetVertexStream(vertices);
            sw->SetIndices(indices);
            sw->DrawIndexedTriList(4, 2);
        });
        EXPECT_EQ(BackBuffer().At(32, 24), kRed);
        // The next scene starts from no streams: the mesh's own buffers are held by their owner alone again.
        EXPECT_EQ(references(vertices), 1u);
        EXPECT_EQ(references(indices), 1u);
        Frame([&] {
            sw->SetTexture0(red);
            sw->SetRenderMode(RenderModeSkybox);
            sw->SetVertexStream(vertices);
            sw->SetIndices(indices);
            sw->DrawIndexedTriList(4, 2);
        });
        EXPECT_EQ(BackBuffer().At(32, 24), kRed);
    }
}

// The device's vertex cache takes what its draws need: a frame of a quad leaves it at a fan's size, not the 1.8 MB
// of a cache made large ahead of any draw.
TEST_F(SwDeviceTest, TheVertexCacheHoldsWhatTheLargestDrawNeeds)
{
    ASSERT_TRUE(InitSoftware());
    EXPECT_LE(sw->vertexCache.size(), 87u);
    Texture* red = Solid(kRed);
    Frame([&] { DrawQuad(red, RenderModeSkybox, 0, 0, 64, 48, 0.5f); });
    EXPECT_EQ(BackBuffer().At(32, 24), kRed);
    EXPECT_LE(sw->vertexCache.size(), 87u);
    EXPECT_EQ(sw->vertexCache.size(), sw->outcodes.size());
}

// More vertices than the first cache holds (an imported mesh may have up to
// 65,535): the cache grows to the draw.
TEST_F(SwDeviceTest, DrawsMeshesWithMoreVerticesThanTheFirstCache)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    std::vector<MeshVertex> many(40000, MeshVertex(Vec3(5, 5, 5), Vec3(0, 0, -1), 0, 0));
    const std::vector<MeshVertex> quad = Quad(0, 0, 64, 48, 0.5f);
    std::copy(quad.begin(), quad.end(), many.end() - 4);
    GfxVertexBuffer* vertices = Buffer(many.data(), static_cast<uint32_t>(many.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = Indices({39996, 39997, 39998, 39996, 39998, 39999});
    Frame([&] {
        sw->SetTexture0(red);
        sw->SetRenderMode(RenderModeSkybox);
        sw->SetVertexStream(vertices);
        sw->SetIndices(indices);
        sw->DrawIndexedTriList(40000, 2);
    });
    EXPECT_EQ(BackBuffer().At(32, 24), kRed);
    EXPECT_GE(sw->vertexCache.size(), 40000u);
}

TEST_F(SwDeviceTest, LinesAreDepthTestedInTheLine3DModeOnly)
{
    ASSERT_TRUE(InitSoftware());
    Texture* blue = Solid(kBlue);
    const LineVertex behind[2] = {{-1.0f, 0.0f, 0.8f, kGreen}, {1.0f, 0.0f, 0.8f, kGreen}};
    for (const int32_t mode : {RenderModeLine2D, RenderModeLine3D}) {
        Frame([&] {
            DrawQuad(blue, RenderModeModel, 0, 0, 64, 48, 0.5f);
            sw->SetRenderMode(mode);
            sw->DrawLineList(behind, 2);
        });
        EXPECT_EQ(BackBuffer().At(32, 24) == kGreen, mode == RenderModeLine2D) << mode;
    }
}

TEST_F(SwDeviceTest, RendersImagesOfAnotherSizeAndComesBackToTheView)
{
    ASSERT_TRUE(InitSoftware());
    Texture* green = Solid(kGreen);
    int sceneDraws = 0;
    host.drawScene = [&](DrawContext&) {
        ++sceneDraws;
        EXPECT_TRUE(sw->IsRenderingToImage());
        // The middle of a 100 x 30 picture.
        const std::vector<MeshVertex> quad = {MeshVertex(Vec3(-0.5f, 0.5f, 0.5f), Vec3(0, 0, -1), 0, 0),
                                              MeshVertex(Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, -1), 1, 0),
                                              MeshVertex(Vec3(0.5f, -0.5f, 0.5f), Vec3(0, 0, -1), 1, 1),
                                              MeshVertex(Vec3(-0.5f, -0.5f, 0.5f), Vec3(0, 0, -1), 0, 1)};
        sw->SetTexture0(green);
        sw->SetRenderMode(RenderModeSkybox);
        sw->DrawFan(quad.data(), 4);
    };
    int resets = 0;
    host.resetFrameCount = [&] { ++resets; };

    const std::unique_ptr<DibSection> bitmap =
        sw->RenderToImage(ViewMatrix(), nullptr, 100, 30, 0xFF102030u, Matrix(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 100);
    EXPECT_EQ(bitmap->Height(), 30);
    EXPECT_EQ(bitmap->BitsPerPixel(), 24);
    auto pixel = [&](int x, int y) {
        const uint8_t* row = bitmap->Row(y);
        return 0xFF000000u | (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
    };
    EXPECT_EQ(pixel(2, 2), 0xFF102030u);
    EXPECT_EQ(pixel(50, 15), kGreen);
    EXPECT_EQ(pixel(20, 15), 0xFF102030u);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(sw->IsRenderingToImage());
    EXPECT_EQ(sw->Viewport.Width, kWidth);
    EXPECT_EQ(sw->Viewport.Height, kHeight);

    // The surface form hands out the picture as a render target.
    GfxSurface* surface = nullptr;
    EXPECT_EQ(sw->RenderToImage(ViewMatrix(), nullptr, 100, 30, 0xFF102030u, Matrix(), &surface), nullptr);
    ASSERT_NE(surface, nullptr);
    Image32 picture;
    EXPECT_EQ(SurfaceCopy::ToImage(surface, nullptr, picture), D3D_OK);
    surface->Release();
    EXPECT_EQ(picture.Width(), 100u);
    EXPECT_EQ(picture.At(50, 15) & 0xFFFFFFu, kGreen & 0xFFFFFFu);

    EXPECT_EQ(sceneDraws, 2);

    // An image of one model draws the model, not the scene: here an empty one.
    Model empty("empty model");
    empty.MakeEmpty();
    const std::unique_ptr<DibSection> modelPicture =
        sw->RenderToImage(ViewMatrix(), &empty, 100, 30, 0xFF102030u, Matrix(), nullptr);
    ASSERT_NE(modelPicture, nullptr);
    EXPECT_EQ(sceneDraws, 2);
    EXPECT_EQ(modelPicture->Row(15)[3 * 50], 0x30);

    // The view draws as before.
    Texture* red = Solid(kRed);
    Frame([&] { DrawQuad(red, RenderModeSkybox, 0, 0, 64, 48, 0.5f); });
    EXPECT_EQ(BackBuffer().At(63, 47), kRed);
}

// A viewport grown while a reset is pending (the window was enlarged) is
// not drawn into before the reset has made pictures of its size.
TEST_F(SwDeviceTest, AViewportLargerThanItsPicturesIsNotDrawnIntoBeforeTheReset)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    sw->Lost = true;
    sw->SetViewportSize(200, 150);
    EXPECT_EQ(TheRasterState.width, 0);
    ASSERT_TRUE(sw->BeginScene());
    EXPECT_EQ(TheRasterState.width, 0);
    const std::vector<MeshVertex> quad = {
        MeshVertex(Vec3(-1, 1, 0.5f), Vec3(0, 0, -1), 0, 0), MeshVertex(Vec3(1, 1, 0.5f), Vec3(0, 0, -1), 1, 0),
        MeshVertex(Vec3(1, -1, 0.5f), Vec3(0, 0, -1), 1, 1), MeshVertex(Vec3(-1, -1, 0.5f), Vec3(0, 0, -1), 0, 1)};
    sw->SetTexture0(red);
    sw->SetRenderMode(RenderModeSkybox);
    sw->DrawFan(quad.data(), 4);
    const LineVertex line[2] = {{-1, -1, 0.5f, kRed}, {1, 1, 0.5f, kRed}};
    sw->DrawLineList(line, 2);
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 200, 150));
    sw->EndScene(context);
    EXPECT_NE(BackBuffer().At(32, 24), kRed);
}

TEST_F(SwDeviceTest, DrawsAgainAfterTheDeviceIsLostAndReset)
{
    ASSERT_TRUE(InitSoftware());
    Texture* red = Solid(kRed);
    Memory()->SimulateDeviceLoss();
    sw->Present();
    EXPECT_TRUE(sw->Lost);
    Memory()->EndDeviceLoss();
    sw->CheckDeviceLost();
    ASSERT_FALSE(sw->Lost);
    EXPECT_EQ(sw->Viewport.Width, kWidth);
    Frame([&] { DrawQuad(red, RenderModeSkybox, 0, 0, 64, 48, 0.5f); });
    EXPECT_EQ(BackBuffer().At(32, 24), kRed);
}

} // namespace
