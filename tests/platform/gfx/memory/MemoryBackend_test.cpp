/*
 * Checks a graphics device that keeps its surfaces in main memory, with Direct3D 9 style calls and
 * result codes. The fixture makes an API object and a 64 x 48 windowed device before each of its
 * tests; tests then change the adapter's settings or the API's options and make the device again.
 * Settings are changed on the living API object, while options are read only when that object is
 * made, so it has to be dropped first for new options to count. Pixels are checked through peeks
 * or through a presenter callback, so no real window is needed.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/gfx/memory/MemorySurface.h"
#include "platform/gfx/gl/GfxApiFactory.h"

namespace {

// An invented handle that no window stands behind. The tests only pass it on and compare it, so
// nothing may dereference it.
GfxWindow const kWindow = reinterpret_cast<GfxWindow>(0x1000);

// Starting point for most devices here: a discarding swap effect and, unless depth is false, a
// D24S8 depth buffer. Tests change single fields of the result; a width and height of 0 leave the
// size to be taken from the window.
GfxPresentParameters Windowed(uint32_t width, uint32_t height, bool depth = true)
{
    GfxPresentParameters pp;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = kWindow;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = depth;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

// Reads a 32-bit word of a surface through the backend's peek (any surface).
uint32_t Word(GfxSurface* surface, uint32_t x, uint32_t y)
{
    MemorySurfaceView view;
    EXPECT_TRUE(MemoryDevice::PeekSurface(surface, &view));
    uint32_t word = 0;
    // Rows are pitch bytes apart and pixels 4 bytes, so the format must be a 32-bit one: with a
    // pitch of 64, pixel (3, 2) starts at byte 2 * 64 + 3 * 4 = 140. The copy avoids reading a
    // uint32_t through a byte pointer.
    std::memcpy(&word, view.bits + static_cast<size_t>(y) * view.pitch + x * 4u, 4);
    return word;
}

// Holds one API object and the device made from it. A test may call Create as often as it likes;
// the API object and its adapter settings last across these calls, the device does not.
class MemoryDeviceTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use device
    // without checking it first.
    void SetUp() override { ASSERT_EQ(Create(Windowed(64, 48)), D3D_OK); }

    // Replaces the device and answers the creation's result rather than asserting it, so tests can
    // also expect a refusal.
    GfxResult Create(GfxPresentParameters pp, GfxDeviceType type = D3DDEVTYPE_HAL,
                     uint32_t flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING)
    {
        // The only place where options are read. A test that changes them must call api.Reset()
        // before Create, or the object made in SetUp stays in use with the old ones.
        if (!api)
            api = GfxRef<MemoryApi>(GfxCreateMemoryApi(options));
        // The old device lets go before the new one is made, so device.Put() fills an empty
        // reference.
        device.Reset();
        // Creation writes the sizes it settled on back into the structure it is given. Working on
        // the member lets tests read them afterwards.
        parameters = pp;
        GfxResult r = api->CreateDevice(0, type, kWindow, flags, &parameters, device.Put());
        // A null device gives a null pointer here, so memory must not be used after a failed
        // creation.
        memory = static_cast<MemoryDevice*>(device.Get());
        return r;
    }

    GfxRef<GfxSurface> BackBuffer()
    {
        GfxRef<GfxSurface> back;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
        return back;
    }

    MemoryApiOptions options;
    // Declared before device and so destroyed after it: the device's reference is dropped while
    // the fixture still holds the API object.
    GfxRef<MemoryApi> api;
    GfxRef<GfxDevice> device;
    // The same object as device under its concrete type, for calls the general interface lacks. It
    // owns nothing and is renewed by each Create.
    MemoryDevice* memory = nullptr;
    GfxPresentParameters parameters;
};

// What the memory backend alone offers: configurable adapters, the presenter hook, the marker of
// discarded pictures and its peeks into every surface. The contract every backend keeps is in
// tests/platform/gfx/GfxContract_test.cpp.

TEST_F(MemoryDeviceTest, AdapterQueries)
{
    EXPECT_EQ(api->GetAdapterCount(), 1u);
    GfxAdapterIdentifier id;
    EXPECT_EQ(api->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_EQ(id.Description, "Brellow memory adapter");
    EXPECT_EQ(api->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);

    GfxDisplayMode desktop;
    EXPECT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop, (GfxDisplayMode{1024, 768, 60, D3DFMT_X8R8G8B8}));
    // The desktop of 1024 x 768 offers three full-screen modes in its format, none in others.
    EXPECT_EQ(api->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(api->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    GfxDisplayMode mode;
    EXPECT_EQ(api->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    // Mode indices run from 0 to 2 for the three modes, so 3 is the first one past the end.
    EXPECT_EQ(api->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3DERR_INVALIDCALL);

    GfxCaps caps;
    EXPECT_EQ(api->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_EQ(api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_NONE, nullptr),
              D3D_OK);
    EXPECT_EQ(
        api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_4_SAMPLES, nullptr),
        D3DERR_NOTAVAILABLE);
    // Adapter gives access to the settings in use, so the type refused just above is accepted by
    // the next query without a new API object.
    api->Adapter(0).multisampleTypes = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
    uint32_t quality = 0;
    EXPECT_EQ(
        api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24X8, false, D3DMULTISAMPLE_4_SAMPLES, &quality),
        D3D_OK);
    EXPECT_EQ(quality, 1u);

    api->Adapter(0).displayModeFails = true;
    EXPECT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3DERR_NOTAVAILABLE);
}

TEST_F(MemoryDeviceTest, WithoutAWindowHookEveryWindowIsTheDesktopsCorner)
{
    // Windowed with zero sizes: a client area of 640 x 480.
    GfxPresentParameters pp;
    pp.Windowed = true;
    ASSERT_EQ(Create(pp), D3D_OK);
    // Read from the member that Create passed on, since the local pp was copied and still holds
    // what the test set.
    EXPECT_EQ(parameters.BackBufferWidth, 640u);
    EXPECT_EQ(parameters.BackBufferHeight, 480u);
    // 256 << 20 is 268,435,456 bytes, or 256 MiB.
    EXPECT_EQ(memory->GetAvailableTextureMem(), 256u << 20);
}

// Each case spoils one thing in a request that is otherwise accepted, and the expected code tells
// what the adapter does not offer from what is an invalid request.
TEST_F(MemoryDeviceTest, CreationFollowsTheAdapter)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(GfxPresentParameters&, MemoryAdapterConfig&);
        GfxResult expected;
    };
    const Case cases[] = {
        {"depth format the adapter lacks",
         [](GfxPresentParameters& p, MemoryAdapterConfig& a) {
             p.AutoDepthStencilFormat = D3DFMT_D24X8;
             // The adapter now lists D16 alone, so the D24X8 asked for is not among its depth
             // formats.
             a.depthFormats = {D3DFMT_D16};
         },
         D3DERR_NOTAVAILABLE},
        {"multisampling not offered",
         [](GfxPresentParameters& p, MemoryAdapterConfig&) { p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; },
         D3DERR_NOTAVAILABLE},
        {"lockable multisampled back buffer",
         [](GfxPresentParameters& p, MemoryAdapterConfig& a) {
             // The sample type is offered here, so the refusal comes from combining it with the
             // lockable flag and not from the sample type itself.
             a.multisampleTypes = {D3DMULTISAMPLE_2_SAMPLES};
             p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
             p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
         },
         D3DERR_INVALIDCALL},
        {"full screen at a size the adapter lacks",
         [](GfxPresentParameters& p, MemoryAdapterConfig&) {
             p.Windowed = false;
             // Both sides exceed the 1024 x 768 desktop.
             p.BackBufferWidth = 1280;
             p.BackBufferHeight = 1024;
         },
         D3DERR_INVALIDCALL},
        {"the next creation fails", [](GfxPresentParameters&, MemoryAdapterConfig& a) { a.failingCreateDevices = 1; },
         D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new API object for each case keeps one case's adapter changes out of the next.
        api = GfxRef<MemoryApi>(GfxCreateMemoryApi());
        GfxPresentParameters pp = Windowed(64, 48);
        c.change(pp, api->Adapter(0));
        // Starts as a non-null value that is no object, so the check below proves that a failed
        // creation writes null instead of leaving the pointer alone.
        GfxDevice* created = reinterpret_cast<GfxDevice*>(0x1);
        GfxWindow focus = pp.hDeviceWindow;
        EXPECT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, focus, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &created),
                  c.expected);
        EXPECT_EQ(created, nullptr);
    }
}

TEST_F(MemoryDeviceTest, DeviceTypesAndProcessingFlags)
{
    // Create keeps the existing API object, so this setting applies to the creations that follow
    // until it is changed back.
    api->Adapter(0).halAvailable = false;
    EXPECT_EQ(Create(Windowed(8, 8)), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_REF), D3D_OK);
    GfxCaps caps;
    EXPECT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);

    api->Adapter(0).halAvailable = true;
    EXPECT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_HAL, 0), D3DERR_INVALIDCALL); // no processing flag
    // Exactly one kind of vertex processing has to be named: none was refused above, and two at
    // once are refused here. FPU_PRESERVE is no such kind and may be added freely.
    EXPECT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_HAL,
                     D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE),
              D3D_OK);
    api->Adapter(0).caps.DevCaps = 0; // no hardware transform and lighting
    EXPECT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
}

TEST_F(MemoryDeviceTest, DepthAndStencilAsTheSoftwareDeviceReadsThem)
{
    GfxRef<GfxSurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.Put()), D3D_OK);
    // Right and bottom are exclusive: columns 0 to 31 are cleared and column 32 keeps its starting
    // value, which the peek at (32, 0) relies on.
    const GfxRect left{0, 0, 32, 48};
    ASSERT_EQ(device->Clear(1, &left, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.25f, 7), D3D_OK);
    float z = 0;
    ASSERT_TRUE(MemoryDevice::PeekDepth(depth.Get(), 0, 0, &z));
    // Depth is stored in 24 bits, in steps of about 6e-8, so 0.25 comes back only nearly exact.
    EXPECT_NEAR(z, 0.25f, 1e-6f);
    // The stencil value is in the low 8 bits of a D24S8 word, the depth in the 24 above.
    EXPECT_EQ(Word(depth.Get(), 0, 0) & 0xFF, 7u);
    ASSERT_TRUE(MemoryDevice::PeekDepth(depth.Get(), 32, 0, &z));
    EXPECT_EQ(z, 1.0f); // the auto depth buffer starts at the far plane
    // Clearing the stencil alone keeps the depth.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 3), D3D_OK);
    ASSERT_TRUE(MemoryDevice::PeekDepth(depth.Get(), 0, 0, &z));
    EXPECT_NEAR(z, 0.25f, 1e-6f);
    EXPECT_EQ(Word(depth.Get(), 0, 0) & 0xFF, 3u);

    // Bad clears change nothing.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
    // Depth has to lie within 0 to 1; this value is only just below the range.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, -0.0001f, 0), D3DERR_INVALIDCALL);
    // Announces two rectangles but passes no list.
    EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A bit that is none of the target, depth and stencil flags.
    EXPECT_EQ(device->Clear(0, nullptr, 0x10, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // The depth reference taken at the start keeps this surface alive after it is unbound, so it
    // can still be peeked at the end.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // D24X8 has depth but no stencil bits, so a stencil clear must be refused even though a depth
    // surface is bound.
    GfxRef<GfxSurface> d24x8;
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 48, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, false, d24x8.Put()),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(d24x8.Get()), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_TRUE(MemoryDevice::PeekDepth(depth.Get(), 0, 0, &z));
    EXPECT_NEAR(z, 0.25f, 1e-6f);
}

TEST_F(MemoryDeviceTest, PresentHandsTheFrameToThePresenter)
{
    // Tells the backend where a window's client area lies; false means the window is unknown. The
    // size is the difference of the edges: 164 - 100 = 64 and 98 - 50 = 48.
    options.windowRect = [](GfxWindow window, GfxRect* rect) {
        if (window != kWindow)
            return false;
        *rect = GfxRect{100, 50, 164, 98}; // 64 x 48 client area
        return true;
    };
    // SetUp already made an API object without these options. Dropping it makes Create build one
    // with the window hook and the presenter set below.
    api.Reset();
    std::vector<MemoryFrame> frames;
    options.presenter = [&](const MemoryFrame& frame) { frames.push_back(frame); };
    ASSERT_EQ(Create(Windowed(0, 0)), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 64u);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The refused call must leave no trace: after the accepted one that follows, there is one
    // frame and a present count of 1.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_INVALIDCALL); // inside a scene
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 64u);
    EXPECT_EQ(frames[0].window, kWindow);
    EXPECT_EQ(memory->PresentCount(), 1u);
}

TEST_F(MemoryDeviceTest, ADiscardedBackBufferHoldsTheMarker)
{
    GfxPresentParameters pp = Windowed(8, 8, false);
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // The discarding swap effect set by Windowed is what this test depends on; a flipping chain
    // hands its buffers on with their contents.
    ASSERT_EQ(Create(pp), D3D_OK);
    GfxRef<GfxSurface> back = BackBuffer();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF222222u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    // Code that draws over a discarded picture without clearing it shows up.
    EXPECT_EQ(Word(back.Get(), 3, 3), kGfxDiscardedWord);
}

// A new flipping chain's buffers have no memory until they are reached: the whole-picture fills that make them
// black, and a clear of the whole back buffer, are kept and done when the memory is first had, and a present
// exchanges them as they are. What is presented and what each buffer reads afterwards are as if done at once.
TEST_F(MemoryDeviceTest, AFlippingChainsBuffersGetTheirMemoryWhenFirstReached)
{
    // Pixels of all presented pictures in one row: pixel (x, y) of picture n, counted from 0, is
    // at n * 128 + y * 16 + x for the 16 x 8 size used here.
    std::vector<uint32_t> presented;
    // Copies the pixels during the call, so later checks do not depend on frame.bits staying
    // valid.
    options.presenter = [&](const MemoryFrame& frame) {
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x) {
                uint32_t word = 0;
                std::memcpy(&word, frame.bits + static_cast<size_t>(y) * frame.pitch + x * 4u, 4);
                presented.push_back(word);
            }
    };
    api.Reset();
    GfxPresentParameters pp = Windowed(16, 8, false);
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    // One back buffer and the front buffer make a chain of two, so a single present brings the old
    // front buffer to the back.
    pp.BackBufferCount = 1;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(Create(pp), D3D_OK);
    // Reaches the concrete surface to ask whether its memory is still put off. This has to be
    // asked before Word, which reads the pixels and would itself be a first use.
    const auto bufferOf = [](const GfxRef<GfxSurface>& surface) { return static_cast<MemorySurface*>(surface.Get()); };
    GfxRef<GfxSurface> back = BackBuffer();
    EXPECT_TRUE(bufferOf(back)->pixels.PutOff()) << "a new chain's back buffer";
    uint8_t black[4] = {};
    uint8_t red[4] = {};
    // Writes the colours the way the format stores them, so whole words can be compared, including
    // the byte X8R8G8B8 does not use for colour.
    PixelConvert::WritePixel(D3DFMT_X8R8G8B8, 0xFF000000u, black);
    PixelConvert::WritePixel(D3DFMT_X8R8G8B8, 0xFFFF0000u, red);
    uint32_t blackWord = 0;
    uint32_t redWord = 0;
    std::memcpy(&blackWord, black, 4);
    std::memcpy(&redWord, red, 4);

    // A clear of the whole picture is kept too; the present shows it and makes the old front buffer the back one.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(bufferOf(back)->pixels.PutOff()) << "a cleared back buffer";
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(presented.size(), 16u * 8u);
    for (uint32_t word : presented)
        EXPECT_EQ(word, redWord);
    // The reference taken before the present now reads the other buffer's picture, and the
    // exchange alone did not give it memory.
    EXPECT_TRUE(bufferOf(back)->pixels.PutOff()) << "the old front buffer, now the back one";
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(Word(back.Get(), x, y), blackWord) << x << ", " << y;

    // A part cleared in the next picture over the black of the chain's start; the rest stays black.
    presented.clear();
    // Starts again with a new chain whose buffers are both untouched; back is then fetched anew
    // because it still refers to the former device's surface.
    ASSERT_EQ(Create(pp), D3D_OK);
    back = BackBuffer();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    // Covers x 2 to 4 and y 1 to 2, six pixels in all.
    const GfxRect part{2, 1, 5, 3};
    ASSERT_EQ(device->Clear(1, &part, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    // Only fills of the whole picture can be kept for later. A partial one needs the black beneath
    // it, so the memory is made now.
    EXPECT_FALSE(bufferOf(back)->pixels.PutOff());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(Word(back.Get(), x, y), x >= 2 && x < 5 && y >= 1 && y < 3 ? redWord : blackWord)
                << x << ", " << y;
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(presented.size(), 2u * 16u * 8u);
    for (uint32_t i = 0; i < 16u * 8u; ++i)
        EXPECT_EQ(presented[i], blackWord) << "the chain's first picture, black";
    // Index 128 + 16 + 2 = 146 is pixel (2, 1) of the second picture, the top left corner of the
    // cleared part.
    EXPECT_EQ(presented[16u * 8u + 1u * 16u + 2u], redWord);
}

TEST_F(MemoryDeviceTest, PowerOfTwoCaps)
{
    // Set before the device is made, so the new device is created under this restriction.
    api->Adapter(0).caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    ASSERT_EQ(Create(Windowed(8, 8)), D3D_OK);
    GfxRef<GfxTexture> texture;
    EXPECT_EQ(device->CreateTexture(300, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Put()),
              D3DERR_INVALIDCALL);
    // A level count of 0 asks for the full mip chain, which is allowed here because both sides are
    // powers of two.
    EXPECT_EQ(device->CreateTexture(512, 256, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    // Conditional support: other sizes without mip levels only.
    api->Adapter(0).caps.TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    ASSERT_EQ(Create(Windowed(8, 8)), D3D_OK);
    EXPECT_EQ(device->CreateTexture(300, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    // The same size that was just accepted with one level is refused once the count of 0 asks for
    // a full chain.
    EXPECT_EQ(device->CreateTexture(300, 256, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Put()),
              D3DERR_INVALIDCALL);
}

// A texture level's memory waits for its first use; whatever reaches the level first, it finds the
// whole level there and zero, and what is written stays.
TEST_F(MemoryDeviceTest, TextureLevelsReadAsZeroWhenFirstReachedAndKeepWhatIsWritten)
{
    struct Case
    {
        const char* name;
        uint32_t usage;
        GfxPool pool;
        // Reaches level 1 (16 x 8) first; answers the word it left at (3, 2) (0 for a read).
        uint32_t (*reach)(GfxDevice& device, GfxSurface* level);
    };
    const Case cases[] = {
        {"lock to read", 0, D3DPOOL_MANAGED,
         [](GfxDevice&, GfxSurface* level) {
             GfxLockedRect locked;
             EXPECT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
             EXPECT_EQ(locked.Pitch, 16 * 4);
             EXPECT_EQ(level->UnlockRect(), D3D_OK);
             return 0u;
         }},
        {"lock to write", 0, D3DPOOL_MANAGED,
         [](GfxDevice&, GfxSurface* level) {
             GfxLockedRect locked;
             EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
             const uint32_t word = 0xFF102030u;
             // With the pitch of 64 checked in the case above, this is byte 2 * 64 + 3 * 4 = 140,
             // pixel (3, 2).
             std::memcpy(static_cast<uint8_t*>(locked.pBits) + 2 * locked.Pitch + 3 * 4, &word, 4);
             EXPECT_EQ(level->UnlockRect(), D3D_OK);
             return word;
         }},
        {"peek", 0, D3DPOOL_MANAGED, [](GfxDevice&, GfxSurface*) { return 0u; }},
        {"fill", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
         [](GfxDevice& device, GfxSurface* level) {
             // A single pixel, (3, 2), as the right and bottom edges are exclusive. The shared
             // check below expects the rest of the level to be zero.
             const GfxRect rect{3, 2, 4, 3};
             EXPECT_EQ(device.ColorFill(level, &rect, 0xFF405060u), D3D_OK);
             return 0xFF405060u;
         }},
        {"copy from", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
         [](GfxDevice& device, GfxSurface* level) {
             GfxRef<GfxSurface> target;
             EXPECT_EQ(device.CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, target.Put()),
                       D3D_OK);
             // The target is given a non-zero colour first; otherwise a copy that did nothing
             // would also read as zero.
             EXPECT_EQ(device.ColorFill(target.Get(), nullptr, 0xFF778899u), D3D_OK);
             EXPECT_EQ(device.StretchRect(level, nullptr, target.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
             EXPECT_EQ(Word(target.Get(), 3, 2), 0u) << "the copy reads the level as zero";
             return 0u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GfxRef<GfxTexture> texture;
        ASSERT_EQ(device->CreateTexture(32, 16, 0, c.usage, D3DFMT_A8R8G8B8, c.pool, texture.Put()), D3D_OK);
        // Sides halve down to 1: 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1.
        ASSERT_EQ(texture->GetLevelCount(), 6u);
        GfxRef<GfxSurface> level;
        ASSERT_EQ(texture->GetSurfaceLevel(1, level.Put()), D3D_OK);
        // Has to come before any peek, or the peek would be the level's first use. The "peek" case
        // does nothing here, so that PeekSurface below is the first.
        const uint32_t left = c.reach(*device, level.Get());
        MemorySurfaceView view;
        ASSERT_TRUE(MemoryDevice::PeekSurface(level.Get(), &view));
        ASSERT_NE(view.bits, nullptr);
        EXPECT_EQ(view.pitch, 16u * 4u);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                EXPECT_EQ(Word(level.Get(), x, y), x == 3 && y == 2 ? left : 0u) << x << ", " << y;
        // The other levels are as made.
        GfxRef<GfxSurface> top;
        ASSERT_EQ(texture->GetSurfaceLevel(0, top.Put()), D3D_OK);
        // The last pixel of the 32 x 16 level, which no case has touched.
        EXPECT_EQ(Word(top.Get(), 31, 15), 0u);
    }
}

TEST(GfxApi, FactoryAndVersion)
{
    // A version of 31 is turned away with null, while the next call leaves the version at its
    // default and gets an object.
    EXPECT_EQ(GfxCreateApi(GfxBackend::Memory, 31), nullptr);
    GfxRef<GfxApi> memory(GfxCreateApi(GfxBackend::Memory));
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->GetAdapterCount(), 1u);
    // Without the hardware backend its API object offers no device, so callers fall back.
    GfxRef<GfxApi> hardware(GfxCreateApi(GfxBackend::OpenGL));
    ASSERT_TRUE(hardware);
    GfxCaps caps;
    EXPECT_EQ(hardware->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    GfxPresentParameters pp;
    pp.hDeviceWindow = kWindow;
    GfxRef<GfxDevice> device;
    EXPECT_EQ(
        hardware->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()),
        D3DERR_NOTAVAILABLE);
    // A test can stand in its own API objects.
    int asked = 0;
    // The factory ignores the backend it is asked for, so the OpenGL request below is answered
    // with a memory API object.
    GfxSetApiFactory([&](GfxBackend) -> GfxApi* {
        ++asked;
        return GfxCreateMemoryApi();
    });
    GfxRef<GfxApi> replaced(GfxCreateApi(GfxBackend::OpenGL));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(asked, 1);
    // The factory is shared by the whole process and holds a reference to the local asked, so it
    // must be removed before this test returns.
    GfxSetApiFactory(nullptr);
}

} // namespace
