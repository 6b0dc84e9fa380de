// The graphics layer's contract (Gfx.h), run on every backend: the memory backend, the null device
// that records calls over it, and the OpenGL backend (skipped without a display, as every GL test
// is). Everything here goes through the interfaces only: pixels are read back with
// GetRenderTargetData or through locks, never through a backend's own peeks.

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/NullDevice.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "tests/platform/gfx/GlFixture.h"

namespace {

// The parameter of the suite. SetUp and MakeMemoryApi choose the API object by it, and NameOf
// turns it into the suffix of the test names.
enum class Backend
{
    Memory,
    Null,
    OpenGL,
};

// The result becomes part of a GoogleTest test name, so each backend needs its own text made of
// letters, digits or underscores.
const char* NameOf(Backend backend)
{
    switch (backend) {
    case Backend::Memory:
        return "memory";
    case Backend::Null:
        return "null";
    case Backend::OpenGL:
        return "gl";
    }
    // Reached by a value outside the enumeration; the switch has no default, so compilers can warn
    // when a new backend lacks a case.
    return "?";
}

// GoogleTest finds this function by the type of its argument, so it must stay in the namespace of
// Backend. Without it a failure would print the parameter as raw bytes.
void PrintTo(Backend backend, std::ostream* out)
{
    *out << NameOf(backend);
}

// The window of the memory backends: a client area of the test size at (100, 50) on the desktop.
GfxWindow const kMemoryWindow = reinterpret_cast<GfxWindow>(0x1000);
// The right and bottom edges are exclusive. The origin is not (0, 0), so a front buffer copy that
// ignores where the window stands fails the tests that look for the picture there.
constexpr GfxRect kMemoryClient{100, 50, 100 + GlFixture::kWidth, 50 + GlFixture::kHeight};

// Compares two 32-bit colours byte by byte and returns the largest difference, alpha included. For
// 0xFF00003F and 0xFF000040 it gives 1, which the tests take as rounding.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    // The shifts 0, 8, 16 and 24 visit the four bytes. They are widened to int before the
    // subtraction, because an unsigned difference below zero would wrap round.
    for (int shift = 0; shift < 32; shift += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// The seven vertex formats of the engine, as declarations.
const GfxVertexElement kModel[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                   {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                   {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                   D3DDECL_END};
// The colour comes from stream 1, so its buffer has a stride of its own (4 bytes) beside the 12 +
// 12 + 8 = 32 bytes of stream 0. DrawingChecksBuffersAndRanges uses this to make one stream
// shorter than the other.
const GfxVertexElement kModelColor[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END};
// The second pair of texture coordinates carries usage index 1. With index 0 it would repeat the
// usage of the first pair, and a repeated usage is refused, as VertexDeclarations shows.
const GfxVertexElement kModelLightmap[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                           {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                           {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                           D3DDECL_END};
// One vertex takes 12 + 4 = 16 bytes.
const GfxVertexElement kLine[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                  {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                  D3DDECL_END};
// The position has four floats and is already transformed to the screen, so the colour starts at
// byte 16, not 12. One vertex takes 16 + 4 + 8 = 28 bytes.
const GfxVertexElement kScreen[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                    {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                    {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                    D3DDECL_END};
// One vertex takes 12 + 4 + 8 = 24 bytes.
const GfxVertexElement kColorUv[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                     {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     D3DDECL_END};

// The fixture of the suite. SetUp makes an API object, a window and a windowed device for the
// backend under test, and each test starts from that device or replaces it through Create. The
// helpers hide the few things that differ between backends, so the test bodies contain no backend
// checks.
class GfxContract : public testing::TestWithParam<Backend>
{
public:
    static constexpr uint32_t kWidth = GlFixture::kWidth;
    static constexpr uint32_t kHeight = GlFixture::kHeight;

    // Runs once before the tests of the suite, for the memory backends too, because the
    // application object must exist before the OpenGL backend opens its QWindow.
    static void SetUpTestSuite() { GuiApplication::Start("platform_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    // Fills api and window first, since Create reads both. A skip or a fatal failure here keeps
    // the test body from running, while TearDown still runs and so has to cope with an empty
    // device.
    void SetUp() override
    {
        if (GetParam() == Backend::OpenGL) {
            BRELLOW_REQUIRE_GUI();
            std::string why;
            api = GfxRef<GfxApiBase>(GlFixture::CheckingApi(&why).Detach());
            if (!api)
                GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
            glWindow = GlFixture::TestWindow();
            // A borrowed pointer: glWindow keeps the ownership and must outlive each use of
            // window.
            window = glWindow.get();
        } else {
            api = MakeMemoryApi();
            window = kMemoryWindow;
        }
        // The assertion is fatal, so no test body starts with an empty device pointer.
        ASSERT_EQ(Create(Windowed(kWidth, kHeight)), D3D_OK);
    }

    // Collects the errors the OpenGL backend noted during the test and then releases everything in
    // the reverse order of creation.
    void TearDown() override
    {
        // The cast gives null for the memory and null devices and also when SetUp skipped before a
        // device existed, so the error check applies to OpenGL devices alone. It has to come
        // before the release below, which may destroy the list of errors.
        if (auto* gl = dynamic_cast<GlDevice*>(device.Get())) {
            for (const std::string& e : gl->TakeGlErrors()) {
                // The contract draws without programs: the OpenGL backend checks the draw and
                // draws nothing.
                if (e.find("without a linked vertex and fragment program") == std::string::npos)
                    ADD_FAILURE() << e;
            }
        }
        // The device goes first, then the API that made it, and the window last, because the
        // device presents into that window until it is gone.
        device.Reset();
        api.Reset();
        glWindow.reset();
    }

    // A memory or null API object over the default adapter, whose window is kMemoryClient.
    GfxRef<GfxApiBase> MakeMemoryApi() const
    {
        // There is no real window behind these backends, so they ask this callback where the
        // window stands on the desktop.
        MemoryApiOptions options;
        options.windowRect = [](GfxWindow w, GfxRect* rect) {
            // Any other handle counts as a window that does not exist, and the rectangle is left
            // untouched.
            if (w != kMemoryWindow)
                return false;
            *rect = kMemoryClient;
            return true;
        };
        // Both kinds take the same options, so the tests see the same window rectangle with either
        // of them.
        if (GetParam() == Backend::Null)
            return GfxRef<GfxApiBase>(new NullApi(options));
        return GfxRef<GfxApiBase>(GfxCreateMemoryApi(options));
    }

    // Builds a complete and valid set of parameters. Tests change a single field of it, so a
    // refusal can be put down to that field. It reads the member window and therefore works only
    // after SetUp has set it.
    GfxPresentParameters Windowed(uint32_t width, uint32_t height, bool depth = true) const
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = true;
        // Without the automatic depth buffer the device starts with no depth surface bound; the
        // format below then has no surface to describe.
        pp.EnableAutoDepthStencil = depth;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Present does not wait for the display's refresh, which keeps the tests quick on a real
        // window.
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return pp;
    }

    // Replaces the fixture's device. The parameters are taken by value and copied into the member,
    // because CreateDevice writes the completed values back and the caller's set should stay as it
    // was.
    GfxResult Create(GfxPresentParameters pp, uint32_t flags = D3DCREATE_HARDWARE_VERTEXPROCESSING)
    {
        // Drops the fixture's reference to the old device before a new one is made for the same
        // window. References a test still holds keep the old device alive.
        device.Reset();
        parameters = pp;
        return api->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &parameters, device.Put());
    }

    // What the interface leaves to each backend: losing the device and letting it be reset.
    void Lose()
    {
        // A device that is not a GlDevice is taken to be a MemoryDevice, which covers the null
        // device as well. The static_cast is not checked, so a further backend needs a branch of
        // its own here and in EndLoss.
        if (auto* gl = dynamic_cast<GlDevice*>(device.Get()))
            gl->SimulateDeviceLoss();
        else
            static_cast<MemoryDevice*>(device.Get())->SimulateDeviceLoss();
    }
    // Takes the device from lost to ready for a reset. It does not restore the device:
    // TestCooperativeLevel then reports D3DERR_DEVICENOTRESET until Reset succeeds.
    void EndLoss()
    {
        if (auto* gl = dynamic_cast<GlDevice*>(device.Get()))
            gl->EndDeviceLoss();
        else
            static_cast<MemoryDevice*>(device.Get())->EndDeviceLoss();
    }
    // Gives access to the counters that are not part of the public interface: presents, draw
    // calls, drawn primitives and default-pool objects. The cast is unchecked and relies on each
    // backend's device deriving from GfxDeviceBase.
    GfxDeviceBase* Base() const { return static_cast<GfxDeviceBase*>(device.Get()); }

    // The returned holder owns a reference to the back buffer. A test must drop it before it calls
    // Reset, since a held swap-chain buffer makes Reset fail.
    GfxRef<GfxSurface> BackBuffer()
    {
        GfxRef<GfxSurface> back;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
        return back;
    }

    // The pixels of a render target (32-bit formats), read back the usual way.
    std::vector<uint32_t> ReadTarget(GfxSurface* target)
    {
        // The copy takes its size and format from the target's own description, because
        // GetRenderTargetData refuses a surface that differs in either.
        GfxSurfaceDesc desc;
        EXPECT_EQ(target->GetDesc(&desc), D3D_OK);
        GfxRef<GfxSurface> copy;
        EXPECT_EQ(
            device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, copy.Put()),
            D3D_OK);
        std::vector<uint32_t> pixels(static_cast<size_t>(desc.Width) * desc.Height);
        // A failed creation was already reported above. Returning the zeroed pixels lets the
        // caller's index stay in range instead of crashing the run.
        if (!copy)
            return pixels;
        EXPECT_EQ(device->GetRenderTargetData(target, copy.Get()), D3D_OK);
        GfxLockedRect locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Copies row by row, as the pitch of the locked surface may be larger than a row of
        // pixels. The result is packed, so pixel (x, y) stands at y * Width + x.
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                        static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, desc.Width * 4u);
        EXPECT_EQ(copy->UnlockRect(), D3D_OK);
        return pixels;
    }

    // A 32-bit word of a lockable surface through a read-only lock.
    static uint32_t LockedWord(GfxSurface* surface, uint32_t x, uint32_t y)
    {
        // The lock covers the whole surface, so the pixel lies y * Pitch + x * 4 bytes from its
        // start. A surface that cannot be locked reports a failure and gives 0.
        GfxLockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t word = 0;
        if (locked.pBits)
            std::memcpy(&word, static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4u, 4);
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        return word;
    }

    // The depth (0..1) at a pixel of a D16_LOCKABLE surface.
    static float LockedDepth(GfxSurface* surface, uint32_t x, uint32_t y)
    {
        // Works like LockedWord but with 2 bytes per pixel.
        GfxLockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint16_t value = 0;
        if (locked.pBits)
            std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 2u,
                        2);
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        // The full 16-bit range maps to 0..1. A cleared 0.25 would be 16383.75 steps, so the
        // stored whole number is slightly off and the tests allow a difference of 1 / 65535.
        return static_cast<float>(value / 65535.0);
    }

    // The window's client area on the desktop.
    GfxRect Client() const
    {
        // Starts as an empty rectangle, so a failed query does not leave the caller with random
        // coordinates. For the memory backends the answer comes from the callback in
        // MakeMemoryApi.
        GfxRect client{};
        EXPECT_TRUE(api->WindowRect(window, &client));
        return client;
    }

    // Held by its base class, as Client needs WindowRect, which is called through this type.
    GfxRef<GfxApiBase> api;
    // Owns the real window of the OpenGL backend; it stays empty for the others.
    std::unique_ptr<QWindow> glWindow;
    // The handle passed to the device: either a borrowed pointer to glWindow or the made-up
    // kMemoryWindow.
    GfxWindow window = nullptr;
    // Replaced by each Create and emptied by some tests on purpose.
    GfxRef<GfxDevice> device;
    // The parameters of the last Create as CreateDevice left them, so a test can read which
    // missing values were filled in.
    GfxPresentParameters parameters;
};

// ---- The API object and device creation --------------------------------------------------------

TEST_P(GfxContract, AdapterQueriesAgreeWithEachOther)
{
    // Valid adapters are 0 to adapters - 1, so the count itself serves below as the first invalid
    // index.
    const uint32_t adapters = api->GetAdapterCount();
    ASSERT_GE(adapters, 1u);
    GfxAdapterIdentifier id;
    EXPECT_EQ(api->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_FALSE(id.Description.empty());
    EXPECT_EQ(api->GetAdapterIdentifier(adapters, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(api->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);

    // The desktop mode sets the limit for the enumeration: its format selects the list and its
    // size bounds each entry.
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    // The modes of the desktop's format: each enumerated, sorted, none larger than the desktop.
    const uint32_t count = api->GetAdapterModeCount(0, desktop.Format);
    ASSERT_GT(count, 0u);
    // Starts at 0 x 0, so the first mode passes the order check like the later ones.
    GfxDisplayMode previous{};
    for (uint32_t i = 0; i < count; ++i) {
        GfxDisplayMode mode;
        ASSERT_EQ(api->EnumAdapterModes(0, desktop.Format, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Format, desktop.Format);
        EXPECT_LE(mode.Width, desktop.Width);
        EXPECT_LE(mode.Height, desktop.Height);
        // The order is strict, by width and then by height, so this rules out duplicates as well.
        EXPECT_TRUE(mode.Width > previous.Width || (mode.Width == previous.Width && mode.Height > previous.Height));
        previous = mode;
    }
    GfxDisplayMode mode;
    // The count is one past the last valid mode index.
    EXPECT_EQ(api->EnumAdapterModes(0, desktop.Format, count, &mode), D3DERR_INVALIDCALL);
    // This query returns a count and not a result code, so a bad adapter and a format that no
    // display uses both show up as zero modes.
    EXPECT_EQ(api->GetAdapterModeCount(adapters, desktop.Format), 0u);
    EXPECT_EQ(api->GetAdapterModeCount(0, D3DFMT_L8), 0u);

    GfxCaps caps;
    ASSERT_EQ(api->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The fixture creates its devices with hardware vertex processing, which these caps have to
    // offer.
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    EXPECT_EQ(api->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
    uint32_t quality = 0;
    EXPECT_EQ(api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_NONE, &quality),
              D3D_OK);
    // One quality level means that level 0 is the single valid one, which agrees with
    // CreationRefusals, where a quality of 1 is turned down.
    EXPECT_EQ(quality, 1u);
    // A block format cannot be rendered to, so it is refused even without multisampling.
    EXPECT_EQ(api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_DXT1, true, D3DMULTISAMPLE_NONE, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        api->CheckDeviceMultiSampleType(adapters, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_NONE, nullptr),
        D3DERR_INVALIDCALL);
}

// Leaves nearly everything unset and reads back through the member parameters what CreateDevice
// put in place.
TEST_P(GfxContract, CreationCompletesParameters)
{
    // Windowed with zero sizes and no format: the window's client size and the desktop format.
    GfxPresentParameters pp;
    // The device window is left out too; the focus window that Create passes has to take its
    // place.
    pp.Windowed = true;
    ASSERT_EQ(Create(pp), D3D_OK);
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, kWidth);
    EXPECT_EQ(parameters.BackBufferHeight, kHeight);
    EXPECT_EQ(parameters.BackBufferFormat, desktop.Format);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(parameters.hDeviceWindow, window);

    GfxRef<GfxSurface> back = BackBuffer();
    GfxSurfaceDesc desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, kWidth);
    // The back buffer describes itself as a default-pool render target, so it can be used wherever
    // a target made by CreateRenderTarget can.
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    GfxViewport viewport;
    EXPECT_EQ(device->GetViewport(&viewport), D3D_OK);
    // A new device starts with a viewport over the whole back buffer and the full depth range, so
    // drawing works without a call to SetViewport.
    EXPECT_EQ(viewport, (GfxViewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
    GfxDisplayMode mode;
    EXPECT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    // A windowed device does not change the display, so its mode is the desktop's.
    EXPECT_EQ(mode, desktop);
    EXPECT_GT(device->GetAvailableTextureMem(), 0u);
    GfxRef<GfxApi> owner;
    // The returned API pointer carries a reference, which the holder gives back at the end of the
    // test.
    ASSERT_EQ(device->GetDirect3D(owner.Put()), D3D_OK);
    EXPECT_EQ(owner.Get(), api.Get());
}

// Each row spoils one thing in a valid set of parameters or passes bad behaviour flags, and the
// device must be refused without touching the caller's data.
TEST_P(GfxContract, CreationRefusals)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(GfxPresentParameters&);
        // The behaviour flags are no part of the presentation parameters, so they have a column of
        // their own; rows about flags leave the parameters alone.
        uint32_t flags;
    };
    const uint32_t hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    const Case cases[] = {
        {"four back buffers", [](GfxPresentParameters& p) { p.BackBufferCount = 4; }, hardware},
        {"unknown swap effect", [](GfxPresentParameters& p) { p.SwapEffect = static_cast<GfxSwapEffect>(9); },
         hardware},
        {"copy with two back buffers",
         [](GfxPresentParameters& p) {
             // With the copy effect one back buffer is the most allowed; three are allowed
             // otherwise, as the first row asks for four.
             p.SwapEffect = D3DSWAPEFFECT_COPY;
             p.BackBufferCount = 2;
         },
         hardware},
        {"depth format that is no depth format",
         [](GfxPresentParameters& p) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }, hardware},
        {"full screen at a size no display has",
         [](GfxPresentParameters& p) {
             // 1001 x 999 is none of the display's modes. The size matters in full screen alone: a
             // windowed back buffer may have an arbitrary size, as SwapEffects shows with 8 x 8.
             p.Windowed = false;
             p.BackBufferWidth = 1001;
             p.BackBufferHeight = 999;
         },
         hardware},
        {"windowed with a refresh rate", [](GfxPresentParameters& p) { p.FullScreen_RefreshRateInHz = 60; }, hardware},
        {"a back buffer format no display has", [](GfxPresentParameters& p) { p.BackBufferFormat = D3DFMT_L8; },
         hardware},
        {"a back buffer beyond any size", [](GfxPresentParameters& p) { p.BackBufferWidth = 100000; }, hardware},
        {"an unknown presentation flag", [](GfxPresentParameters& p) { p.Flags = 0x100; }, hardware},
        {"an unknown presentation interval", [](GfxPresentParameters& p) { p.PresentationInterval = 3; }, hardware},
        {"a multisample quality", [](GfxPresentParameters& p) { p.MultiSampleQuality = 1; }, hardware},
        {"no window at all", [](GfxPresentParameters& p) { p.hDeviceWindow = nullptr; }, hardware},
        {"no vertex processing", [](GfxPresentParameters&) {}, 0},
        {"two kinds of vertex processing", [](GfxPresentParameters&) {},
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"a pure device without hardware processing", [](GfxPresentParameters&) {},
         D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh valid set, so changes do not pile up from one row to the
        // next.
        GfxPresentParameters pp = Windowed(kWidth, kHeight);
        c.change(pp);
        const GfxPresentParameters asked = pp;
        // A pointer that is neither null nor valid shows whether a refused call clears the result;
        // a null start value would hide a missing write.
        GfxDevice* created = reinterpret_cast<GfxDevice*>(0x1);
        // The focus window is taken from the changed parameters. In the row without a window both
        // are therefore null; with the fixture's window as focus window the device would be
        // created.
        EXPECT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, c.flags, &pp, &created), D3DERR_INVALIDCALL);
        EXPECT_EQ(created, nullptr);
        EXPECT_EQ(pp.BackBufferCount, asked.BackBufferCount); // nothing written back
    }
    // From here on the parameters are valid and the remaining arguments are wrong in turn: no
    // parameters, no place for the result, and an adapter past the last.
    GfxPresentParameters pp = Windowed(kWidth, kHeight);
    GfxRef<GfxDevice> created;
    EXPECT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, created.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(api->CreateDevice(api->GetAdapterCount(), D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, created.Put()),
              D3DERR_INVALIDCALL);
    // Extra behaviour flags beside one kind of processing are fine; the focus window stands in
    // for a missing device window.
    pp.hDeviceWindow = nullptr;
    // The fixture's own device still exists at this point, so this also creates a second device
    // for the same window.
    EXPECT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                &pp, created.Put()),
              D3D_OK);
    // The window that was used is written back into the parameters.
    EXPECT_EQ(pp.hDeviceWindow, window);
}

// Asks for a size out of the display's list, since full screen accepts no other, and for a back
// buffer whose format differs from the display's in the alpha bits.
TEST_P(GfxContract, FullScreenDeviceUsesAModeOfTheDisplay)
{
    GfxPresentParameters pp = Windowed(800, 600);
    pp.Windowed = false;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8; // alpha back buffer over an X8R8G8B8 display
    ASSERT_EQ(Create(pp), D3D_OK);
    GfxDisplayMode mode;
    EXPECT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Height, 600u);
    // The display mode reports the format shown on the screen, not that of the back buffer.
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // There is a single swap chain, number 0.
    EXPECT_EQ(device->GetDisplayMode(1, &mode), D3DERR_INVALIDCALL);
}

// ---- Locks and pitch ---------------------------------------------------------------------------

TEST_P(GfxContract, TextureLevelsSizesAndPitch)
{
    struct Case
    {
        GfxFormat format;
        uint32_t width, height;
        uint32_t levels;
        // Bytes from one row, or one row of blocks, to the next, in the first and in the last
        // level.
        uint32_t pitch0, pitchLast;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 65, 33, 7, 260, 4},                                  // 65x33 .. 1x1
        {D3DFMT_A4R4G4B4, 256, 4, 9, 512, 2},                                  // 256x4 .. 1x1
        {D3DFMT_R5G6B5, 3, 3, 2, 6, 2},       {D3DFMT_DXT1, 16, 16, 5, 32, 8}, // 4 blocks of 8 bytes .. 1 block
        {D3DFMT_DXT5, 8, 8, 4, 32, 16},       {D3DFMT_L8, 1, 1, 1, 1, 1},
    };
    // Zero levels asks for the full chain down to 1 x 1. For 65 x 33 the widths run 65, 32, 16, 8,
    // 4, 2, 1, which makes 7 levels.
    for (const Case& c : cases) {
        SCOPED_TRACE(GfxFormatName(c.format));
        GfxRef<GfxTexture> texture;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, 0, c.format, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), c.levels);
        EXPECT_EQ(texture->GetType(), D3DRTYPE_TEXTURE);
        GfxLockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // The pitch equals the packed row size, without padding: 3 texels of R5G6B5 take 6 bytes,
        // not 8.
        EXPECT_EQ(static_cast<uint32_t>(locked.Pitch), c.pitch0);
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        ASSERT_EQ(texture->LockRect(c.levels - 1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // A 1 x 1 level of a block format still has the pitch of one whole block, 8 bytes for DXT1
        // and 16 for DXT5.
        EXPECT_EQ(static_cast<uint32_t>(locked.Pitch), c.pitchLast);
        EXPECT_EQ(texture->UnlockRect(c.levels - 1), D3D_OK);
        GfxSurfaceDesc desc;
        ASSERT_EQ(texture->GetLevelDesc(c.levels - 1, &desc), D3D_OK);
        // Each side halves on its own and stops at 1. The 256 x 4 texture has a height of 1 from
        // level 2 on, while its width goes on shrinking until level 8.
        EXPECT_EQ(desc.Width, 1u);
        EXPECT_EQ(desc.Height, 1u);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(texture->GetLevelDesc(c.levels, &desc), D3DERR_INVALIDCALL);
    }
}

// Works on one 16 x 8 managed texture with a pitch of 64 bytes, and follows a marker through
// several locks to show where a locked pointer leads and when a lock is in force.
TEST_P(GfxContract, LockRules)
{
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    GfxLockedRect locked;

    // A rectangle's lock points at its top-left pixel; rows keep the level's pitch.
    GfxRect rect{3, 2, 7, 5};
    // The right and bottom edges are exclusive, so this covers 4 x 3 pixels.
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    // Kept for a comparison of addresses after the unlock; it must not be read or written through
    // from then on.
    auto* rectBits = static_cast<uint8_t*>(locked.pBits);
    const uint32_t marker = 0x11223344;
    std::memcpy(rectBits + locked.Pitch, &marker, 4); // pixel (3, 3)
    // One lock at a time: a second lock fails, the first stays in force.
    GfxLockedRect again;
    // The variable of its own keeps the refused call from clearing the pointer of the lock still
    // in force.
    EXPECT_EQ(texture->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(again.pBits, nullptr);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // An unlock without a lock is an error and not ignored, so locks and unlocks have to be
    // paired.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);

    // What was written stays after the unlock, where the rectangle said.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t read = 0;
    // Pixel (3, 3) lies 3 * 64 + 3 * 4 = 204 bytes into the level.
    std::memcpy(&read, static_cast<uint8_t*>(locked.pBits) + 3 * locked.Pitch + 3 * 4, 4);
    EXPECT_EQ(read, marker);
    // Pixel (3, 2) has the same address in both locks, so the level's memory does not move between
    // them.
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits) + 2 * locked.Pitch + 3 * 4, rectBits);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);

    // A level surface shares the texture's lock.
    GfxRef<GfxSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Put()), D3D_OK);
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);
    // The lock belongs to the level and not to the object it was taken through: the texture can
    // release what the surface locked, and the surface then has nothing left to unlock.
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(level->UnlockRect(), D3DERR_INVALIDCALL);

    struct Bad
    {
        // Tells the rows apart in a failure message.
        const char* what;
        GfxRect rect;
        uint32_t flags;
    };
    // The texture is managed and not dynamic, so discarding is wrong for it even with a good
    // rectangle. The last row uses a flag that has a meaning for buffers alone.
    const Bad bad[] = {
        {"empty", {4, 4, 4, 6}, 0},
        {"reversed", {5, 1, 2, 3}, 0},
        {"past the right edge", {10, 0, 17, 8}, 0},
        {"negative", {-1, 0, 4, 4}, 0},
        {"read-only and discard", {0, 0, 4, 4}, D3DLOCK_READONLY | D3DLOCK_DISCARD},
        {"discard without the dynamic usage", {0, 0, 4, 4}, D3DLOCK_DISCARD},
        {"a buffer-only flag", {0, 0, 4, 4}, D3DLOCK_NOOVERWRITE},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // Set to a nonsense value so that the check below proves that the failed lock wrote null.
        locked.pBits = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(texture->LockRect(0, &locked, &b.rect, b.flags), D3DERR_INVALIDCALL);
        EXPECT_EQ(locked.pBits, nullptr);
    }
    // The texture was created with one level, so level 1 does not exist.
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    // Nothing above left the level locked.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
}

// Lockability follows from the pool and the usage. In the default pool a texture can be locked
// when it is dynamic, while the other pools allow it without further flags.
TEST_P(GfxContract, WhatCanBeLocked)
{
    struct Case
    {
        const char* what;
        uint32_t usage;
        GfxPool pool;
        // Whether the lock succeeds; the creation itself must succeed in each row.
        bool lockable;
    };
    const Case cases[] = {
        {"managed", 0, D3DPOOL_MANAGED, true},
        {"system memory", 0, D3DPOOL_SYSTEMMEM, true},
        {"scratch", 0, D3DPOOL_SCRATCH, true},
        {"default pool", 0, D3DPOOL_DEFAULT, false},
        {"default pool, dynamic", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true},
        {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GfxRef<GfxTexture> texture;
        // Fatal on failure, as the lock below would otherwise go through an empty pointer.
        ASSERT_EQ(device->CreateTexture(8, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, texture.Put()), D3D_OK);
        GfxLockedRect locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), c.lockable ? D3D_OK : D3DERR_INVALIDCALL);
        // Unlocks when the lock was expected to work; an unlock without a lock would itself report
        // an error.
        if (c.lockable) {
            EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        }
    }
    // Block formats lock whole blocks.
    GfxRef<GfxTexture> dxt;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, dxt.Put()), D3D_OK);
    GfxLockedRect whole, part;
    // Taken and released at once just to learn the address of the first block.
    ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(dxt->UnlockRect(0), D3D_OK);
    // The left edge at 1 cuts through a block. The second rectangle has its corners on multiples
    // of 4 and covers the bottom-right block exactly.
    const GfxRect unaligned{1, 0, 4, 4}, aligned{4, 4, 8, 8};
    EXPECT_EQ(dxt->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(dxt->LockRect(0, &part, &aligned, 0), D3D_OK);
    // A row of the 8 texel wide level is 2 blocks of 8 bytes, so the block at (4, 4) starts 16 + 8
    // = 24 bytes in.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits), static_cast<uint8_t*>(whole.pBits) + 16 + 8); // second row, block
    EXPECT_EQ(dxt->UnlockRect(0), D3D_OK);
    // Lockable surfaces: render targets that asked for it, off-screen surfaces; others are not.
    GfxRef<GfxSurface> target, plain;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, target.Put()), D3D_OK);
    // The argument before the result is the lockable flag; this target was created with it off.
    GfxLockedRect locked;
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, plain.Put()), D3D_OK);
    EXPECT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(plain->UnlockRect(), D3D_OK);
}

// A backend may keep the locked memory and the picture it draws to apart. This test goes through
// both directions: written by the program and read from the device, then drawn by the device and
// read through a lock.
TEST_P(GfxContract, LockedWritesReachWhatTheDeviceReads)
{
    // A lockable render target written through a lock reads back with what was written.
    GfxRef<GfxSurface> target;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, target.Put()), D3D_OK);
    // Gives the pixels around the marker a known colour, so a write that lands beside its place is
    // noticed.
    ASSERT_EQ(device->ColorFill(target.Get(), nullptr, 0xFF000000u), D3D_OK);
    // The 2 x 2 pixels at the bottom right; the locked pointer starts at (6, 2).
    const GfxRect corner{6, 2, 8, 4};
    GfxLockedRect locked;
    ASSERT_EQ(target->LockRect(&locked, &corner, 0), D3D_OK);
    const uint32_t marker = 0xFF123456u;
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch + 4, &marker, 4); // pixel (7, 3)
    ASSERT_EQ(target->UnlockRect(), D3D_OK);
    // Reads through GetRenderTargetData, so the locked write must have reached the device's own
    // copy by now.
    std::vector<uint32_t> pixels = ReadTarget(target.Get());
    EXPECT_EQ(pixels[3 * 8 + 7], marker);
    EXPECT_EQ(pixels[3 * 8 + 6], 0xFF000000u);
    // What the device drew since reads back through the next lock.
    ASSERT_EQ(device->ColorFill(target.Get(), &corner, 0xFF00FF00u), D3D_OK);
    EXPECT_EQ(LockedWord(target.Get(), 7, 3), 0xFF00FF00u);
    // Column 5 lies just left of the filled corner and keeps the black of the first fill.
    EXPECT_EQ(LockedWord(target.Get(), 5, 3), 0xFF000000u);
}

// Fills a dynamic texture with zeros and then discards it. The first word must differ afterwards,
// so code that counts on the old contents after a discard is caught here instead of working by
// chance.
TEST_P(GfxContract, DiscardMakesContentsUndefined)
{
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, texture.Put()),
              D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The pitch times the 4 rows covers the whole level.
    std::memset(locked.pBits, 0, static_cast<size_t>(locked.Pitch) * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    uint32_t word;
    std::memcpy(&word, locked.pBits, 4);
    EXPECT_NE(word, 0u); // old contents are gone
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

// Newly created resources must read as zero even when they reuse memory that an earlier resource
// left full of other values.
TEST_P(GfxContract, NewResourcesReadZeroAfterFreedOnesWereWritten)
{
    // Small pictures and buffers and ones large enough for memory of their own from the system.
    for (uint32_t side : {4u, 64u, 1024u}) {
        SCOPED_TRACE(testing::Message() << side << " x " << side);
        // Four bytes a pixel: 64 bytes, 16 KiB and 4 MiB for the three sides.
        const size_t bytes = static_cast<size_t>(side) * side * 4;
        auto zero = [bytes](const void* p) {
            const auto* b = static_cast<const uint8_t*>(p);
            return std::all_of(b, b + bytes, [](uint8_t v) { return v == 0; });
        };
        // Each round fills its objects with 0xAB and releases them at the end of the loop body.
        // The next round can then be given the same memory, so the later rounds are the ones that
        // show a missing clear.
        for (int round = 0; round < 3; ++round) {
            GfxRef<GfxTexture> texture;
            ASSERT_EQ(device->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
            GfxLockedRect locked;
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            // Checks that the rows have no gaps; the lambda and memset below treat the level as
            // one run of bytes.
            ASSERT_EQ(static_cast<size_t>(locked.Pitch) * side, bytes);
            EXPECT_TRUE(zero(locked.pBits)) << "texture, round " << round;
            // Leaves a value other than zero behind for the next round to find.
            std::memset(locked.pBits, 0xAB, bytes);
            ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

            GfxRef<GfxSurface> plain;
            ASSERT_EQ(device->CreateOffscreenPlainSurface(side, side, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, plain.Put()),
                      D3D_OK);
            ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
            EXPECT_TRUE(zero(locked.pBits)) << "surface, round " << round;
            std::memset(locked.pBits, 0xAB, bytes);
            ASSERT_EQ(plain->UnlockRect(), D3D_OK);

            GfxRef<GfxVertexBuffer> vb;
            // The buffer gets the same number of bytes as the pictures, so the one lambda serves
            // all three kinds.
            ASSERT_EQ(device->CreateVertexBuffer(static_cast<uint32_t>(bytes), 0, 0, D3DPOOL_SYSTEMMEM, vb.Put()),
                      D3D_OK);
            void* data = nullptr;
            // A size of zero locks everything from the offset to the end.
            ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
            EXPECT_TRUE(zero(data)) << "buffer, round " << round;
            std::memset(data, 0xAB, bytes);
            ASSERT_EQ(vb->Unlock(), D3D_OK);
        }
    }
}

// Buffers differ from textures here: a second lock while one is in force succeeds, and each lock
// needs its own unlock.
TEST_P(GfxContract, BufferLocksNestAndStayInRange)
{
    GfxRef<GfxVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_SYSTEMMEM, vb.Put()), D3D_OK);
    EXPECT_EQ(vb->GetType(), D3DRTYPE_VERTEXBUFFER);
    void* whole = nullptr;
    void* part = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &whole, 0), D3D_OK);
    // This lock lies inside the first one, which is still held.
    ASSERT_EQ(vb->Lock(16, 8, &part, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part), static_cast<uint8_t*>(whole) + 16);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // Two locks allow two unlocks, and the third one fails.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);

    void* data = reinterpret_cast<void*>(0x1);
    // 60 + 8 = 68 bytes runs past the 64 of the buffer.
    EXPECT_EQ(vb->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    // An offset beyond the end is refused even though a size of zero asks for no certain number of
    // bytes.
    EXPECT_EQ(vb->Lock(65, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL); // not dynamic
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL);
    // The unknown bit spoils the call although the other flag is valid here.
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY | 0x8000000u), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(64, 0, &data, 0), D3D_OK); // an empty lock at the end
    EXPECT_EQ(vb->Unlock(), D3D_OK);

    GfxVertexBufferDesc desc;
    ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    // The vertex format given at creation is kept and handed back in the description.
    EXPECT_EQ(desc.FVF, static_cast<uint32_t>(D3DFVF_XYZ));
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);

    GfxRef<GfxIndexBuffer> ib;
    // 12 bytes hold six 16-bit indices. The dynamic usage is what permits the discard below.
    ASSERT_EQ(
        device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, ib.Put()),
        D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    // The last of the 12 bytes is checked, so the fill value has to reach the end of the buffer.
    EXPECT_EQ(static_cast<uint8_t*>(data)[11], 0xCD); // discarded memory
    EXPECT_EQ(ib->Unlock(), D3D_OK);
    GfxIndexBufferDesc indexDesc;
    ASSERT_EQ(ib->GetDesc(&indexDesc), D3D_OK);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Usage, static_cast<uint32_t>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    // An index buffer accepts index formats and no colour format.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, ib.Put()), D3DERR_INVALIDCALL);
    // A refused creation leaves the holder empty, even though it held a valid buffer before the
    // call.
    EXPECT_FALSE(ib);
    EXPECT_EQ(device->CreateVertexBuffer(16, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, vb.Put()), D3DERR_INVALIDCALL);
    EXPECT_FALSE(vb);
}

// ---- Clear, viewports and render targets -----------------------------------------------------

TEST_P(GfxContract, ClearOfRectanglesStaysInTheViewport)
{
    // Held for the whole test because the pixels are read back from it twice.
    GfxRef<GfxSurface> back = BackBuffer();
    // Clears the whole back buffer, while the viewport still covers it, as the background for the
    // checks.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    // Covers x from 8 to 47 and y from 4 to 33. Clear must cut each rectangle to this area.
    GfxViewport viewport{8, 4, 40, 30, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    const GfxRect rects[] = {
        {0, 0, 12, 10},   // cut by the viewport's top-left corner to 8..12 x 4..10
        {30, 20, 60, 40}, // cut by its bottom-right corner to 30..48 x 20..34
        {50, 0, 64, 48},  // outside the viewport: nothing
        {20, 20, 20, 25}, // empty: nothing
    };
    ASSERT_EQ(device->Clear(4, rects, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = ReadTarget(back.Get());
    // Compares each pixel of the target, so a clear that goes too far shows up as well as one that
    // falls short.
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool inFirst = x >= 8 && x < 12 && y >= 4 && y < 10;
            const bool inSecond = x >= 30 && x < 48 && y >= 20 && y < 34;
            const uint32_t expected = inFirst || inSecond ? 0xFFFF0000u : 0xFF000000u;
            ASSERT_EQ(pixels[y * kWidth + x], expected) << x << "," << y;
        }
    }
    // Without rectangles the whole viewport, and nothing outside it.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699u, 1.0f, 0), D3D_OK);
    pixels = ReadTarget(back.Get());
    EXPECT_EQ(pixels[4 * kWidth + 8], 0xFF336699u); // X8R8G8B8 reads as opaque
    // (47, 33) is the last pixel inside the viewport; (47, 34) below it is the first one outside.
    EXPECT_EQ(pixels[33 * kWidth + 47], 0xFF336699u);
    EXPECT_EQ(pixels[3 * kWidth + 8], 0xFF000000u);
    EXPECT_EQ(pixels[34 * kWidth + 47], 0xFF000000u);
}

// Uses a lockable 16-bit depth format so that the stored depth can be read directly, and then
// checks that refused clears leave the values alone.
TEST_P(GfxContract, ClearOfDepth)
{
    GfxRef<GfxSurface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, false,
                                                depth.Put()),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    // The edge at 32 is exclusive: column 31 gets the new depth and column 32 keeps 1.0.
    const GfxRect left{0, 0, 32, 48};
    ASSERT_EQ(device->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    EXPECT_NEAR(LockedDepth(depth.Get(), 0, 0), 0.25f, 1.0f / 65535);
    EXPECT_NEAR(LockedDepth(depth.Get(), 31, 47), 0.25f, 1.0f / 65535);
    // Compared exactly, because 1.0 is stored as 65535 and comes back without rounding.
    EXPECT_EQ(LockedDepth(depth.Get(), 32, 0), 1.0f);
    // The target alone keeps the depth.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 0.5f, 0), D3D_OK);
    EXPECT_NEAR(LockedDepth(depth.Get(), 0, 0), 0.25f, 1.0f / 65535);

    // Bad clears change nothing.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
    // Depths outside 0 to 1 are refused and not clamped, however small the excess is.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, -0.0001f, 0), D3DERR_INVALIDCALL);
    // A count without rectangles is an error; null is accepted together with a count of 0.
    EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A clear that names no buffer is refused, and so is the unknown bit in the next call.
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0x10, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL); // D16 has no stencil
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // The same call with a valid depth fails once no depth surface is bound.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3DERR_INVALIDCALL);
    // Had one of the refused clears gone through, the value would be 0.0 or another depth here.
    EXPECT_NEAR(LockedDepth(depth.Get(), 0, 0), 0.25f, 1.0f / 65535);
    GfxRef<GfxSurface> none;
    // A missing depth surface has a result code of its own, different from that for bad arguments.
    EXPECT_EQ(device->GetDepthStencilSurface(none.Put()), D3DERR_NOTFOUND);
}

// Follows the path of off-screen drawing: remember the current target, bind another one, clear it,
// read it back and bind the old one again.
TEST_P(GfxContract, OffscreenRenderingAndCapture)
{
    GfxRef<GfxSurface> target, depth, saved;
    ASSERT_EQ(device->CreateRenderTarget(20, 10, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, target.Put()), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(20, 10, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false, depth.Put()),
              D3D_OK);
    // Takes a reference to the back buffer, so that it can be bound again at the end.
    ASSERT_EQ(device->GetRenderTarget(0, saved.Put()), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, target.Get()), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), D3D_OK);
    // A new render target brings a viewport over all of it.
    GfxViewport viewport;
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 20u);
    EXPECT_EQ(viewport.Height, 10u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0), D3D_OK);
    // The bottom-right quarter, which makes the first and the last pixel differ below.
    const GfxRect corner{15, 5, 20, 10};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);

    std::vector<uint32_t> pixels = ReadTarget(target.Get());
    EXPECT_EQ(pixels[0], 0xFF102030u);
    // The last pixel, (19, 9), is number 9 * 20 + 19 = 199.
    EXPECT_EQ(pixels[9 * 20 + 19], 0xFFFFFFFFu);

    // The lockable render target can be read directly as well.
    EXPECT_EQ(LockedWord(target.Get(), 15, 5), 0xFFFFFFFFu);

    // GetRenderTargetData needs a system-memory surface of the same size and format.
    GfxRef<GfxSurface> wrong;
    // Each of the three surfaces differs from a valid destination in one respect: the format, the
    // pool and then the width.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(20, 10, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, wrong.Put()), D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target.Get(), wrong.Get()), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(20, 10, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, wrong.Put()), D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target.Get(), wrong.Get()), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(21, 10, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, wrong.Put()), D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target.Get(), wrong.Get()), D3DERR_INVALIDCALL);
    // The two surfaces are swapped here: the source must be the render target and the destination
    // the one in system memory.
    EXPECT_EQ(device->GetRenderTargetData(wrong.Get(), target.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTargetData(nullptr, wrong.Get()), D3DERR_INVALIDCALL);

    // Render-target textures draw through their level.
    GfxRef<GfxTexture> texture;
    // A texture has to carry the render target usage and live in the default pool to be drawn to.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, texture.Put()),
              D3D_OK);
    GfxRef<GfxSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Put()), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level.Get()), D3D_OK);
    // Unbinds the 20 x 10 depth surface, which belongs to the earlier target; the clear below is
    // of colour alone.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010u, 1.0f, 0), D3D_OK);
    // The format has alpha, so the 0x80 comes back unchanged, unlike with X8R8G8B8. Index 63 is
    // the last of the 8 x 8 pixels.
    EXPECT_EQ(ReadTarget(level.Get())[63], 0x80402010u);

    // Back to the swap chain.
    ASSERT_EQ(device->SetRenderTarget(0, saved.Get()), D3D_OK);
    // Binding the old target again also sets a viewport over all of it; no SetViewport call is
    // needed.
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, kWidth);
}

// Enlarges four coloured pixels in both filter modes, goes through the refused combinations and
// then does the same for depth surfaces, which follow stricter rules.
TEST_P(GfxContract, StretchRectScalesAndCopiesDepth)
{
    GfxRef<GfxSurface> small, big;
    ASSERT_EQ(device->CreateRenderTarget(2, 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, small.Put()), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, big.Put()), D3D_OK);
    // The cells run row by row and match the colours below: black, blue, green and red.
    const GfxRect cells[] = {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}, {1, 1, 2, 2}};
    const uint32_t colors[] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(device->ColorFill(small.Get(), &cells[i], colors[i]), D3D_OK);

    // Each source pixel becomes a block of 2 x 2.
    ASSERT_EQ(device->StretchRect(small.Get(), nullptr, big.Get(), nullptr, D3DTEXF_POINT), D3D_OK);
    std::vector<uint32_t> pixels = ReadTarget(big.Get());
    EXPECT_EQ(pixels[0], colors[0]);
    EXPECT_EQ(pixels[3], colors[1]);
    EXPECT_EQ(pixels[12], colors[2]);
    EXPECT_EQ(pixels[15], colors[3]);
    // Index 5 is pixel (1, 1), which still belongs to the block of the top-left source pixel.
    EXPECT_EQ(pixels[5], colors[0]);

    // Linear: pixel (1, 0) of the 4 x 4 lies a quarter of the way from black to blue.
    ASSERT_EQ(device->StretchRect(small.Get(), nullptr, big.Get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
    // The centre of pixel 1 falls at 1.5 / 2 = 0.75 in the source, a quarter of the way between
    // the centres at 0.5 and 1.5. Blue is then 0.25 * 255, about 64 or 0x40. The corner pixels lie
    // outside the outer centres and keep the pure colour.
    pixels = ReadTarget(big.Get());
    EXPECT_EQ(pixels[0], colors[0]);
    EXPECT_LE(ChannelDistance(pixels[1], 0xFF000040u), 1) << std::hex << pixels[1];
    EXPECT_EQ(pixels[15], colors[3]);

    // Part of one into part of another, no scaling.
    const GfxRect from{1, 1, 2, 2};
    const GfxRect to{2, 0, 3, 1};
    ASSERT_EQ(device->StretchRect(small.Get(), &from, big.Get(), &to, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(ReadTarget(big.Get())[2], colors[3]);

    // Ends at 5 on a surface of 4 pixels; a rectangle is refused and not cut to fit.
    const GfxRect outside{3, 3, 5, 5};
    EXPECT_EQ(device->StretchRect(small.Get(), nullptr, big.Get(), &outside, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    // A surface cannot be its own source, and the next call shows that the anisotropic filter is
    // not accepted for copies.
    EXPECT_EQ(device->StretchRect(small.Get(), nullptr, small.Get(), nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(small.Get(), nullptr, big.Get(), nullptr, D3DTEXF_ANISOTROPIC), D3DERR_INVALIDCALL);
    GfxRef<GfxSurface> system;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Put()), D3D_OK);
    // Both surfaces must be in the default pool, even for a copy without scaling.
    EXPECT_EQ(device->StretchRect(system.Get(), nullptr, big.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // A plain texture's level takes no part.
    GfxRef<GfxTexture> plainTexture;
    GfxRef<GfxSurface> plainLevel;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, plainTexture.Put()),
              D3D_OK);
    // The texture is in the default pool but lacks the render target usage, so its level cannot be
    // a destination.
    ASSERT_EQ(plainTexture->GetSurfaceLevel(0, plainLevel.Put()), D3D_OK);
    EXPECT_EQ(device->StretchRect(big.Get(), nullptr, plainLevel.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);

    // Depth buffers: whole ones of one size and format, outside a scene.
    GfxRef<GfxSurface> depth, copy, other;
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, false, depth.Put()),
              D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, false, copy.Put()),
              D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, false, other.Put()),
              D3D_OK);
    GfxRef<GfxSurface> target;
    ASSERT_EQ(device->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, target.Put()), D3D_OK);
    // Binding a 16 x 8 target gives a viewport of the same size, so the clears below reach the
    // whole depth surface.
    ASSERT_EQ(device->SetRenderTarget(0, target.Get()), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(copy.Get()), D3D_OK);
    // The two surfaces start with different depths, 1.0 in the copy and 0.5 in the source, so a
    // copy that did happen can be told from one that was refused.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The very call that succeeds at the end of the test fails while a scene is open.
    EXPECT_EQ(device->StretchRect(depth.Get(), nullptr, copy.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Same size but another depth format. The calls after it use a part of the surface, a colour
    // destination and a filter, each refused by itself.
    EXPECT_EQ(device->StretchRect(depth.Get(), nullptr, other.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(depth.Get(), &from, copy.Get(), &from, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(depth.Get(), nullptr, big.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(depth.Get(), nullptr, copy.Get(), nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(LockedDepth(copy.Get(), 15, 7), 1.0f); // nothing copied by the refused calls
    ASSERT_EQ(device->StretchRect(depth.Get(), nullptr, copy.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
    // The last pixel now holds the source's depth, so the whole surface was copied.
    EXPECT_NEAR(LockedDepth(copy.Get(), 15, 7), 0.5f, 1.0f / 65535);
}

// Shows which surfaces ColorFill accepts, and that a rectangle changes nothing beyond its
// exclusive right and bottom edges.
TEST_P(GfxContract, ColorFillRules)
{
    GfxRef<GfxSurface> target, plain, system;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, target.Put()), D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, plain.Put()), D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Put()), D3D_OK);
    const GfxRect part{2, 2, 4, 4};
    ASSERT_EQ(device->ColorFill(target.Get(), nullptr, 0xFF0000FFu), D3D_OK);
    ASSERT_EQ(device->ColorFill(target.Get(), &part, 0xFFFF0000u), D3D_OK);
    std::vector<uint32_t> pixels = ReadTarget(target.Get());
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[2 * 8 + 2], 0xFFFF0000u);
    // (3, 3) is the last pixel inside the part and (4, 4) the first one past its corner.
    EXPECT_EQ(pixels[3 * 8 + 3], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * 8 + 4], 0xFF0000FFu);
    // A default-pool off-screen surface is filled as well, and reads back through a lock.
    ASSERT_EQ(device->ColorFill(plain.Get(), &part, 0xFF00FF00u), D3D_OK);
    EXPECT_EQ(LockedWord(plain.Get(), 3, 3), 0xFF00FF00u);

    // Reaches one pixel beyond the 8 x 8 surface on both sides.
    const GfxRect outside{6, 6, 9, 9};
    EXPECT_EQ(device->ColorFill(target.Get(), &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->ColorFill(system.Get(), nullptr, 0), D3DERR_INVALIDCALL); // not the default pool
    EXPECT_EQ(device->ColorFill(nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    GfxRef<GfxSurface> depth;
    // The depth buffer that came with the fixture's device; depth surfaces take no colour.
    ASSERT_EQ(device->GetDepthStencilSurface(depth.Put()), D3D_OK);
    EXPECT_EQ(device->ColorFill(depth.Get(), nullptr, 0), D3DERR_INVALIDCALL);
    GfxLockedRect locked;
    // The program may be writing through the pointer, so the device refuses to fill a surface as
    // long as it is locked.
    ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(device->ColorFill(plain.Get(), nullptr, 0), D3DERR_INVALIDCALL); // locked
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);
}

// ---- Present and the front buffer ------------------------------------------------------------

TEST_P(GfxContract, PresentShowsTheWindowOnTheDesktop)
{
    // Blue is the picture that must show up later in the front buffer.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_INVALIDCALL); // inside a scene
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const GfxRect part{0, 0, 4, 4};
    EXPECT_EQ(device->Present(&part, nullptr, nullptr), D3DERR_INVALIDCALL); // rectangles need COPY
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    // The two refused calls above are not counted.
    EXPECT_EQ(Base()->PresentCount(), 1u);
    // The next frame does not change what was presented.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);

    // The front buffer as the desktop: black, the window's picture at its place.
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    GfxRef<GfxSurface> shot;
    // The front buffer is copied as the whole desktop, so the surface needs the desktop's size
    // whatever the size of the window.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  shot.Put()),
              D3D_OK);
    ASSERT_EQ(device->GetFrontBufferData(0, shot.Get()), D3D_OK);
    // A real window may stand partly outside the desktop, where the copy has no pixels, so only
    // the visible part is checked.
    const GfxRect client = GfxIntersect(
        Client(), GfxRect{0, 0, static_cast<int32_t>(desktop.Width), static_cast<int32_t>(desktop.Height)});
    ASSERT_FALSE(GfxIsEmptyRect(client));
    // Locks and unlocks the copy for each pixel, which is slow but fine for a handful of them.
    auto at = [&](int32_t x, int32_t y) { return LockedWord(shot.Get(), x, y); };
    EXPECT_EQ(at(client.left, client.top), 0xFF0000FFu);
    // The edges are exclusive, so this is the last pixel of the window's picture.
    EXPECT_EQ(at(client.right - 1, client.bottom - 1), 0xFF0000FFu);
    // The pixel beside the window exists only when the window does not touch the desktop's edge;
    // the same holds for the row below it.
    if (client.left > 0) {
        EXPECT_EQ(at(client.left - 1, client.top), 0xFF000000u);
    }
    if (client.bottom < static_cast<int32_t>(desktop.Height)) {
        EXPECT_EQ(at(client.left, client.bottom), 0xFF000000u);
    }

    // Smaller than the desktop, or not A8R8G8B8 system memory: refused.
    GfxRef<GfxSurface> small;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, small.Put()), D3D_OK);
    EXPECT_EQ(device->GetFrontBufferData(0, small.Get()), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  small.Put()),
              D3D_OK);
    EXPECT_EQ(device->GetFrontBufferData(0, small.Get()), D3DERR_INVALIDCALL);
    // There is no swap chain with the number 1.
    EXPECT_EQ(device->GetFrontBufferData(1, shot.Get()), D3DERR_INVALIDCALL);
}

// Overlay rectangles can be shown, changed and taken away between frames. Neither the count of
// presents nor the picture kept for the front buffer may change by it.
TEST_P(GfxContract, AnOverlayShowsWithoutAFrameAndLeavesThePictureAsItWas)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    // The second rectangle reaches far beyond the window on three sides, which is accepted. Its
    // part inside the window is the top row.
    const GfxOverlayRect rects[] = {{GfxRect{2, 2, 20, 4}, 0xFFFFFFFFu}, {GfxRect{-10, -10, 5000, 1}, 0xFFFF0000u}};
    // A count above zero needs rectangles; null goes with a count of 0.
    EXPECT_EQ(device->PresentOverlay(nullptr, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->PresentOverlay(rects, 2), D3DERR_INVALIDCALL); // inside a scene
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->PresentOverlay(rects, 2), D3D_OK);
    // Each call may bring a different number of rectangles than the one before.
    EXPECT_EQ(device->PresentOverlay(rects, 1), D3D_OK);
    // Zero rectangles is valid, and a second time in a row as well, when there is nothing left to
    // take away.
    EXPECT_EQ(device->PresentOverlay(nullptr, 0), D3D_OK);
    EXPECT_EQ(device->PresentOverlay(nullptr, 0), D3D_OK);
    EXPECT_EQ(Base()->PresentCount(), 1u) << "no frame is presented for an overlay";

    // The presented picture itself, as the front buffer keeps it, has no overlay in it.
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    GfxRef<GfxSurface> shot;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  shot.Put()),
              D3D_OK);
    // Puts the overlay up again just before the capture, so that it would be in the picture if the
    // backend mixed the two.
    EXPECT_EQ(device->PresentOverlay(rects, 2), D3D_OK);
    ASSERT_EQ(device->GetFrontBufferData(0, shot.Get()), D3D_OK);
    const GfxRect client = Client();
    // (3, 3) lies under the white rectangle and (8, 0) under the red row; both must still show the
    // presented blue.
    EXPECT_EQ(LockedWord(shot.Get(), client.left + 3, client.top + 3), 0xFF0000FFu);
    EXPECT_EQ(LockedWord(shot.Get(), client.left + 8, client.top), 0xFF0000FFu);
    // A reset drops the overlay with the swap chain; the device goes on presenting.
    GfxPresentParameters pp = Windowed(kWidth, kHeight, false);
    shot.Reset();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->PresentOverlay(nullptr, 0), D3D_OK);
    EXPECT_EQ(device->PresentOverlay(rects, 2), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
}

// Presents two pictures, 0xFF111111 and then 0xFF222222, and looks at what the back buffer holds
// afterwards. That depends on the swap effect, while the front buffer shows the second picture in
// each case.
TEST_P(GfxContract, SwapEffects)
{
    struct Case
    {
        GfxSwapEffect effect;
        uint32_t backBuffers;
        bool backKept;       // the back buffer still holds the presented picture
        bool backIsOldFront; // the back buffer holds what was shown before
    };
    // With one back buffer a flip exchanges two pictures, so the back buffer gets the one shown
    // before. The discard row and the flip with two back buffers make no claim about the contents,
    // and both flags are false.
    for (Case c : {Case{D3DSWAPEFFECT_DISCARD, 1, false, false}, Case{D3DSWAPEFFECT_FLIP, 1, false, true},
                   Case{D3DSWAPEFFECT_FLIP, 2, false, false}, Case{D3DSWAPEFFECT_COPY, 1, true, false}}) {
        SCOPED_TRACE(testing::Message() << "swap effect " << c.effect << " with " << c.backBuffers << " back buffers");
        // The 8 x 8 picture is shown in a window of another size. Since it has one colour, the
        // scaling cannot disturb the checks.
        GfxPresentParameters pp = Windowed(8, 8, false);
        pp.SwapEffect = c.effect;
        pp.BackBufferCount = c.backBuffers;
        // LockedWord needs a back buffer that can be locked, which has to be asked for at
        // creation.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(Create(pp), D3D_OK);
        // Fetched once and used after both presents: the same surface object stays the back
        // buffer, and what changes is the picture in it.
        GfxRef<GfxSurface> back = BackBuffer();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF111111u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF222222u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
        const uint32_t backWord = LockedWord(back.Get(), 3, 3);
        if (c.backKept) {
            EXPECT_EQ(backWord, 0xFF222222u);
        } else if (c.backIsOldFront) {
            EXPECT_EQ(backWord, 0xFF111111u);
        }
        // The front buffer holds the picture presented last, whatever the swap effect.
        GfxDisplayMode desktop;
        ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
        GfxRef<GfxSurface> shot;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      shot.Put()),
                  D3D_OK);
        ASSERT_EQ(device->GetFrontBufferData(0, shot.Get()), D3D_OK);
        const GfxRect client = Client();
        EXPECT_EQ(LockedWord(shot.Get(), client.left + 1, client.top + 1), 0xFF222222u);
        const GfxRect part{0, 0, 4, 4};
        // A source rectangle is accepted with the copy effect alone.
        EXPECT_EQ(device->Present(&part, nullptr, nullptr),
                  c.effect == D3DSWAPEFFECT_COPY ? D3D_OK : D3DERR_INVALIDCALL);
        GfxRef<GfxSurface> extra;
        // Valid numbers run from 0 to the count less one; the call after it asks for one too many.
        EXPECT_EQ(device->GetBackBuffer(0, c.backBuffers - 1, D3DBACKBUFFER_TYPE_MONO, extra.Put()), D3D_OK);
        EXPECT_EQ(device->GetBackBuffer(0, c.backBuffers, D3DBACKBUFFER_TYPE_MONO, extra.Put()), D3DERR_INVALIDCALL);
    }
}

// Presents the whole picture once and then a small part of it to another place, and checks that
// the rest of the front buffer stays as it was.
TEST_P(GfxContract, PresentOfRectanglesCopiesPartOfThePicture)
{
    GfxPresentParameters pp = Windowed(kWidth, kHeight, false);
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    ASSERT_EQ(Create(pp), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    const GfxRect red{0, 0, 8, 8};
    // Only the back buffer changes here; the front buffer is still all black.
    ASSERT_EQ(device->Clear(1, &red, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    // The red square of the back buffer lands at (20, 10) of the front buffer.
    const GfxRect to{20, 10, 28, 18};
    // Both rectangles are 8 x 8, so nothing is scaled.
    ASSERT_EQ(device->Present(&red, &to, nullptr), D3D_OK);
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    GfxRef<GfxSurface> shot;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  shot.Put()),
              D3D_OK);
    ASSERT_EQ(device->GetFrontBufferData(0, shot.Get()), D3D_OK);
    const GfxRect client = Client();
    EXPECT_EQ(LockedWord(shot.Get(), client.left + 21, client.top + 11), 0xFFFF0000u);
    // The back buffer is red at (1, 1), yet the front buffer must remain black there, because the
    // second present wrote to the destination rectangle and nowhere else.
    EXPECT_EQ(LockedWord(shot.Get(), client.left + 1, client.top + 1), 0xFF000000u);
    // Reaches past the window's edge, and a present to such a place is refused.
    const GfxRect outside{60, 40, 70, 50};
    EXPECT_EQ(device->Present(nullptr, &outside, nullptr), D3DERR_INVALIDCALL);
}

// ---- Loss and reset ---------------------------------------------------------------------------

TEST_P(GfxContract, LossAndResetReleaseDefaultPoolAndKeepManaged)
{
    GfxRef<GfxTexture> managed, target;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, managed.Put()), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A value to recognise after the reset, when the managed texture must still hold it.
    const uint32_t marker = 0x12345678;
    std::memcpy(locked.pBits, &marker, 4);
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target.Put()),
              D3D_OK);
    // Sets up a binding and a state other than the default, so that their return to the defaults
    // can be seen after the reset.
    ASSERT_EQ(device->SetTexture(0, managed.Get()), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // Counts the render target texture alone: neither the managed texture nor the device's own
    // back buffer and depth buffer are included.
    EXPECT_EQ(Base()->DefaultPoolObjectCount(), 1u);

    Lose();
    // The device goes through three states here: lost, ready for a reset, and usable again after a
    // successful Reset. A program learns from this call when trying Reset makes sense.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    GfxPresentParameters pp = Windowed(32, 16);
    // As long as the device is lost, Reset fails even with good parameters.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    // Drawing while lost succeeds without doing anything.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);

    EndLoss();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A default-pool resource still held keeps Reset from succeeding.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    // The failed Reset does not fall back to the lost state, so it can be tried again once the
    // resource is released.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    target.Reset();
    EXPECT_EQ(Base()->DefaultPoolObjectCount(), 0u);
    // So does a reference to a swap-chain buffer.
    GfxRef<GfxSurface> back = BackBuffer();
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    // With the last outside reference gone, the same parameters are accepted.
    back.Reset();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // The new swap chain has the new size; states are back at their defaults, nothing is bound.
    back = BackBuffer();
    GfxSurfaceDesc desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    uint32_t cull = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    // The test had set D3DCULL_NONE, so the default value proves that Reset restored the states.
    EXPECT_EQ(cull, static_cast<uint32_t>(D3DCULL_CCW));
    GfxRef<GfxBaseTexture> bound;
    ASSERT_EQ(device->GetTexture(0, bound.Put()), D3D_OK);
    // The managed texture survives, but the device no longer has it bound; a program must bind its
    // textures again after a reset.
    EXPECT_FALSE(bound);
    GfxViewport viewport;
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    // The viewport follows the new back buffer and does not keep the old size.
    EXPECT_EQ(viewport.Width, 32u);

    // The managed texture kept its contents, and the device draws again.
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t read = 0;
    std::memcpy(&read, locked.pBits, 4);
    EXPECT_EQ(read, marker);
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566u, 1.0f, 0), D3D_OK);
    // Index 31 is the last pixel of the first row in the new width of 32.
    EXPECT_EQ(ReadTarget(back.Get())[31], 0xFF445566u);
}

// A Reset with bad parameters takes a working device out of service: it must be followed by a
// successful one before frames can be presented again.
TEST_P(GfxContract, ResetWithBadParametersLeavesTheDeviceToBeReset)
{
    GfxPresentParameters pp = Windowed(32, 16);
    // More back buffers than a swap chain can have.
    pp.BackBufferCount = 9;
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present reports the device as lost although TestCooperativeLevel already asks for the reset.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
    // Repairs the one bad field; nothing else is needed for the device to work again.
    pp.BackBufferCount = 1;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
}

// ---- Reference counts -------------------------------------------------------------------------

TEST_P(GfxContract, ReferenceCounts)
{
    // Raw pointers are used here because a holder would add and release references of its own.
    // AddRef and Release return the new count, so an AddRef followed by a Release reads the count
    // without changing it.
    GfxTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);

    // A level shares its texture's count.
    GfxSurface* level = nullptr;
    // The count is 2 now, one for the texture pointer and one for the level. It makes no
    // difference through which of the two a reference is added or released.
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(level->Release(), 2u);
    EXPECT_EQ(texture->Release(), 1u);

    // Binding holds a reference until the stage is cleared.
    ASSERT_EQ(device->SetTexture(2, texture), D3D_OK);
    // One reference belongs to the test and one to the binding; the third is the one just added.
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(texture->Release(), 2u);
    GfxBaseTexture* got = nullptr;
    ASSERT_EQ(device->GetTexture(2, &got), D3D_OK);
    EXPECT_EQ(got, texture);
    // GetTexture added a reference for the caller, which is given back here, so the count returns
    // to 2.
    EXPECT_EQ(got->Release(), 2u);
    // Clearing the stage releases the binding's reference and leaves the test's own.
    ASSERT_EQ(device->SetTexture(2, nullptr), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);

    // Getters hand out references too.
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
    EXPECT_EQ(back->AddRef(), 4u); // the chain, the render target binding, back and this call
    EXPECT_EQ(back->Release(), 3u);

    // A resource outlives its device: it still locks, and no longer names a device.
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    GfxDevice* owner = nullptr;
    ASSERT_EQ(texture->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device.Get());
    // GetDevice added a reference. If it were kept, the Reset of the holder below would not end
    // the device.
    owner->Release();
    back.Reset();
    device.Reset(); // the device releases its binding on the way out
    // The count was 2 with the binding. It is 1 again after the device has gone, and this call
    // makes it 2.
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(texture->GetDevice(&owner), D3DERR_INVALIDCALL);
    // The failed call overwrites the old pointer, which would otherwise point to a destroyed
    // device.
    EXPECT_EQ(owner, nullptr);
    GfxLockedRect locked;
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
    // The last reference goes, and the texture is destroyed with it.
    EXPECT_EQ(texture->Release(), 0u);

    // An extra reference keeps the device alive past its owner's release (as the shutdown does).
    ASSERT_EQ(Create(Windowed(8, 8)), D3D_OK);
    // A second pointer to the device that is not counted until the AddRef below.
    GfxDevice* raw = device.Get();
    EXPECT_EQ(raw->AddRef(), 2u);
    device.Reset();
    // The device still answers calls although the fixture has let go of it.
    EXPECT_EQ(raw->TestCooperativeLevel(), D3D_OK);
    GfxApi* ownerApi = nullptr;
    ASSERT_EQ(raw->GetDirect3D(&ownerApi), D3D_OK);
    EXPECT_EQ(ownerApi, api.Get());
    // GetDirect3D handed out a reference as well, which must be returned for the counts to come
    // out even.
    ownerApi->Release();
    // Destroys the device. The fixture's holder is already empty, so TearDown does not release it
    // a second time.
    EXPECT_EQ(raw->Release(), 0u);
}

// ---- Bad arguments ----------------------------------------------------------------------------

TEST_P(GfxContract, BadCreationArgumentsAreRefused)
{
    // The caps supply the largest width, so the row that goes one beyond it fits each backend.
    GfxCaps caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    GfxRef<GfxTexture> texture;
    struct Case
    {
        const char* what;
        uint32_t width, height, levels, usage;
        GfxFormat format;
        GfxPool pool;
        // Checked against the result of the creation, and the holder must be filled exactly when
        // it is D3D_OK.
        GfxResult expected;
    };
    // Each row has one fault. A 4 x 4 texture has the levels 4, 2 and 1, so asking for 4 levels is
    // one too many.
    const Case cases[] = {
        {"zero width", 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"wider than the caps", caps.MaxTextureWidth + 1, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
         D3DERR_INVALIDCALL},
        {"more levels than the chain", 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unknown format", 4, 4, 1, 0, static_cast<GfxFormat>(27), D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"index format", 4, 4, 1, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unknown pool", 4, 4, 1, 0, D3DFMT_A8R8G8B8, static_cast<GfxPool>(7), D3DERR_INVALIDCALL},
        {"render target outside the default pool", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
         D3DERR_INVALIDCALL},
        {"render target of a block format", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT,
         D3DERR_INVALIDCALL},
        {"dynamic and managed", 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"depth without the depth usage", 4, 4, 1, 0, D3DFMT_D16, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"unknown usage bits", 4, 4, 1, 0x80000, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"levels with automatic mip maps", 4, 4, 2, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, texture.Put()),
                  c.expected);
        // A refused creation must leave no object in the holder.
        EXPECT_EQ(static_cast<bool>(texture), c.expected == D3D_OK);
    }
    texture.Reset();
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
    GfxRef<GfxCubeTexture> cube;
    // A cube texture cannot be a depth buffer, and its edge must not be zero.
    EXPECT_EQ(device->CreateCubeTexture(8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT, cube.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Put()), D3DERR_INVALIDCALL);
    EXPECT_FALSE(cube);

    GfxRef<GfxSurface> surface;
    EXPECT_EQ(device->CreateRenderTarget(100000, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, surface.Put()),
              D3DERR_INVALIDCALL);
    // 16384 * 16384 * 4 bytes are 2 to the power of 30. The arguments are valid in themselves, so
    // the result is a lack of memory and not an invalid call.
    EXPECT_EQ(device->CreateRenderTarget(16384, 16384, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, surface.Put()),
              E_OUTOFMEMORY); // 1 GiB of pixels is more than one resource may take
    EXPECT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_DXT1, D3DMULTISAMPLE_NONE, 0, false, surface.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false, surface.Put()),
              D3DERR_INVALIDCALL);
    // Quality 1 is refused because without multisampling there is just level 0.
    EXPECT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1, false, surface.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, surface.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(0, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false, surface.Put()),
              D3DERR_INVALIDCALL);
    // Off-screen surfaces have no managed form; the call after it shows that they cannot have a
    // depth format either.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, surface.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_D16, D3DPOOL_SYSTEMMEM, surface.Put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, nullptr),
              D3DERR_INVALIDCALL);
    GfxRef<GfxVertexBuffer> vb;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_SYSTEMMEM, vb.Put()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexBuffer(16, 0x40000000u, 0, D3DPOOL_SYSTEMMEM, vb.Put()), D3DERR_INVALIDCALL);
    // The largest 32-bit size, which would wrap round if a few bytes were added to it in 32 bits.
    // It must end in a clean refusal.
    EXPECT_EQ(device->CreateVertexBuffer(0xFFFFFFFFu, 0, 0, D3DPOOL_SYSTEMMEM, vb.Put()), E_OUTOFMEMORY);
    EXPECT_FALSE(surface);
    EXPECT_FALSE(vb);
    // None of the refused creations may leave an object counted, since a leftover would block a
    // later Reset.
    EXPECT_EQ(Base()->DefaultPoolObjectCount(), 0u);
}

// Offers the device objects and values that its setters must turn down, and checks at places that
// the state in force was kept.
TEST_P(GfxContract, BadStateArgumentsAreRefused)
{
    // Objects of another device are not taken.
    GfxPresentParameters pp = Windowed(8, 8);
    // A second device of the same API and window; what it creates is valid in itself but belongs
    // to the wrong device.
    GfxRef<GfxDevice> other;
    ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, other.Put()),
              D3D_OK);
    GfxRef<GfxTexture> foreignTexture, scratch;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, foreignTexture.Put()), D3D_OK);
    GfxRef<GfxSurface> foreignTarget, plain;
    ASSERT_EQ(other->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, foreignTarget.Put()),
              D3D_OK);
    GfxRef<GfxVertexBuffer> foreignBuffer, vb;
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_SYSTEMMEM, foreignBuffer.Put()), D3D_OK);
    GfxRef<GfxIndexBuffer> foreignIndices;
    ASSERT_EQ(other->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, foreignIndices.Put()), D3D_OK);
    GfxRef<GfxVertexDeclaration> foreignDeclaration;
    ASSERT_EQ(other->CreateVertexDeclaration(kLine, foreignDeclaration.Put()), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, foreignTexture.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, foreignTarget.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSource(0, foreignBuffer.Get(), 0, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetIndices(foreignIndices.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexDeclaration(foreignDeclaration.Get()), D3DERR_INVALIDCALL);
    // The temporary holder from BackBuffer lives until the end of the statement, so its pointer
    // stays valid during the call.
    EXPECT_EQ(device->StretchRect(foreignTarget.Get(), nullptr, BackBuffer().Get(), nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->ColorFill(foreignTarget.Get(), nullptr, 0), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, scratch.Put()), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, scratch.Get()), D3DERR_INVALIDCALL); // never drawn from
    // There are 16 stages, numbered 0 to 15. Clearing a stage that does not exist is an error too.
    EXPECT_EQ(device->SetTexture(16, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, plain.Put()), D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(0, plain.Get()), D3DERR_INVALIDCALL); // not a render target
    // The render target cannot be unbound, unlike the depth surface, which accepts null.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(1, nullptr), D3DERR_INVALIDCALL); // one render target at a time
    EXPECT_EQ(device->SetRenderTarget(1, BackBuffer().Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetDepthStencilSurface(plain.Get()), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_SYSTEMMEM, vb.Put()), D3D_OK);
    // An offset of 2 is no multiple of 4.
    EXPECT_EQ(device->SetStreamSource(0, vb.Get(), 2, 16), D3DERR_INVALIDCALL); // unaligned offset
    EXPECT_EQ(device->SetStreamSource(16, vb.Get(), 0, 16), D3DERR_INVALIDCALL);
    // The stride of 256 exceeds the limit, although it is aligned and the buffer is valid.
    EXPECT_EQ(device->SetStreamSource(0, vb.Get(), 0, 256), D3DERR_INVALIDCALL);

    // The viewports fail for one reason each: one pixel wider than the target, a depth range that
    // ends above 1, and a width of zero.
    const GfxViewport tooWide{0, 0, kWidth + 1, kHeight, 0.0f, 1.0f};
    const GfxViewport badDepth{0, 0, 8, 8, 0.5f, 1.5f};
    const GfxViewport empty{0, 0, 0, 8, 0.0f, 1.0f};
    for (const GfxViewport* v : {&tooWide, &badDepth, &empty})
        EXPECT_EQ(device->SetViewport(v), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetViewport(nullptr), D3DERR_INVALIDCALL);
    GfxViewport viewport;
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    // The viewport over the whole target is still in force after the refused calls.
    EXPECT_EQ(viewport.Width, kWidth);

    // The numbers from here on lie past the last valid state, sampler, stage or transform, so they
    // would reach beyond the stored values if they were not checked.
    EXPECT_EQ(device->SetRenderState(static_cast<GfxRenderState>(256), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(0, static_cast<GfxSamplerState>(14), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(static_cast<GfxTransformType>(1), nullptr), D3DERR_INVALIDCALL);
    GfxMatrix m{};
    EXPECT_EQ(device->SetTransform(static_cast<GfxTransformType>(4), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, plain.Put()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, plain.Put()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    // Scenes do not nest: the second begin fails without ending the first, which still takes one
    // EndScene and not two.
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

// Reads the values a new device starts with and then checks that a set value comes back unchanged.
TEST_P(GfxContract, StatesKeepTheirValuesAndDefaults)
{
    struct Case
    {
        GfxRenderState state;
        uint32_t defaultValue;
    };
    for (Case c : {Case{D3DRS_ZENABLE, D3DZB_TRUE}, Case{D3DRS_CULLMODE, D3DCULL_CCW},
                   Case{D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, Case{D3DRS_LIGHTING, 1}, Case{D3DRS_FILLMODE, D3DFILL_SOLID},
                   Case{D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, Case{D3DRS_COLORWRITEENABLE, 0xF}}) {
        SCOPED_TRACE(c.state);
        uint32_t value = 0;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.defaultValue);
        // 1234 is no meaningful value for several of these states. The device stores it without a
        // check and returns it as it is.
        ASSERT_EQ(device->SetRenderState(c.state, 1234), D3D_OK);
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, 1234u);
    }
    uint32_t value = 0;
    // Only stage 0 works by default; stage 1 is switched off until a program sets it.
    ASSERT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<uint32_t>(D3DTOP_MODULATE));
    ASSERT_EQ(device->GetTextureStageState(1, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<uint32_t>(D3DTOP_DISABLE));
    ASSERT_EQ(device->GetSamplerState(3, D3DSAMP_MINFILTER, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<uint32_t>(D3DTEXF_POINT));
    // Sampler 3 is used and not 0, so an implementation that ignores the sampler number has a
    // chance to be noticed.
    ASSERT_EQ(device->SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC), D3D_OK);
    ASSERT_EQ(device->GetSamplerState(3, D3DSAMP_MINFILTER, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<uint32_t>(D3DTEXF_ANISOTROPIC));

    GfxMatrix world{};
    // Elements 12 to 14 hold the translation, so this moves by 5 along x.
    world.m[12] = 5.0f;
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    // Cleared to zeros first, so the 5 can only come from the device.
    GfxMatrix read{};
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &read), D3D_OK);
    EXPECT_EQ(read.m[12], 5.0f);
    ASSERT_EQ(device->GetTransform(D3DTS_VIEW, &read), D3D_OK);
    EXPECT_EQ(read.m[0], 1.0f); // identity by default
    EXPECT_EQ(read.m[12], 0.0f);

    GfxGammaRamp ramp{};
    device->GetGammaRamp(0, &ramp);
    // The default ramp changes nothing: entry i is i * 257, which gives 257 for entry 1 and 65535
    // for entry 255.
    EXPECT_EQ(ramp.red[255], 65535);
    EXPECT_EQ(ramp.blue[1], 257);
    ramp.green[10] = 7;
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    GfxGammaRamp again{};
    device->GetGammaRamp(0, &again);
    // One entry was changed to a value the default does not have, so the ramp read back is the one
    // that was set.
    EXPECT_EQ(again.green[10], 7);
}

// ---- Vertex declarations and drawing ------------------------------------------------------------

TEST_P(GfxContract, VertexDeclarations)
{
    // Each declaration is created and read back. The first call passes no array and gets the
    // number of elements, and the second fills an array of that size.
    for (const GfxVertexElement* elements : {kModel, kModelColor, kModelLightmap, kLine, kScreen, kColorUv}) {
        GfxRef<GfxVertexDeclaration> decl;
        ASSERT_EQ(device->CreateVertexDeclaration(elements, decl.Put()), D3D_OK);
        uint32_t count = 0;
        ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
        std::vector<GfxVertexElement> back(count);
        ASSERT_EQ(decl->GetDeclaration(back.data(), &count), D3D_OK);
        // The count includes the end mark, recognised by its stream number 0xFF, so the array can
        // be passed to CreateVertexDeclaration again.
        EXPECT_EQ(back.back().Stream, 0xFF);
        EXPECT_EQ(back[1].Offset, elements[1].Offset);
        GfxRef<GfxDevice> owner;
        ASSERT_EQ(decl->GetDevice(owner.Put()), D3D_OK);
        EXPECT_EQ(owner.Get(), device.Get());
    }
    // Position with index 0 appears twice, and a shader input could not tell the two apart.
    const GfxVertexElement duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END};
    // Type 40 lies past the last known type; the next two have an offset that is no multiple of 4
    // and a stream beyond the valid 0 to 15.
    const GfxVertexElement badType[] = {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    const GfxVertexElement unaligned[] = {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    const GfxVertexElement badStream[] = {{16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    // A declaration needs at least one element before the end mark.
    const GfxVertexElement onlyEnd[] = {D3DDECL_END};
    GfxRef<GfxVertexDeclaration> decl;
    for (const GfxVertexElement* elements : {duplicate, badType, unaligned, badStream, onlyEnd}) {
        EXPECT_EQ(device->CreateVertexDeclaration(elements, decl.Put()), D3DERR_INVALIDCALL);
        EXPECT_FALSE(decl);
    }
    EXPECT_EQ(device->CreateVertexDeclaration(nullptr, decl.Put()), D3DERR_INVALIDCALL);

    // A declaration and a flexible vertex format replace each other.
    ASSERT_EQ(device->CreateVertexDeclaration(kLine, decl.Put()), D3D_OK);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl.Get()), D3D_OK);
    // Starts at 1, so the zero read below must have been written by the device.
    uint32_t fvf = 1;
    ASSERT_EQ(device->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    GfxRef<GfxVertexDeclaration> current;
    ASSERT_EQ(device->GetVertexDeclaration(current.Put()), D3D_OK);
    // With a vertex format set the query succeeds and returns no declaration, so callers must
    // check the pointer as well as the result.
    EXPECT_FALSE(current);
}

// The device compares what a draw would read with the sizes of the bound buffers and refuses it
// when it would go past the end. The data is valid for 4 vertices and 6 indices, and the refused
// calls each step over one limit.
TEST_P(GfxContract, DrawingChecksBuffersAndRanges)
{
    GfxRef<GfxVertexDeclaration> model, color;
    ASSERT_EQ(device->CreateVertexDeclaration(kModel, model.Put()), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kModelColor, color.Put()), D3D_OK);
    GfxRef<GfxVertexBuffer> vertices, colors;
    ASSERT_EQ(device->CreateVertexBuffer(4 * 32, 0, 0, D3DPOOL_SYSTEMMEM, vertices.Put()), D3D_OK);
    // One colour fewer than there are vertices, which matters for the draw of 4 vertices further
    // down.
    ASSERT_EQ(device->CreateVertexBuffer(3 * 4, 0, 0, D3DPOOL_SYSTEMMEM, colors.Put()), D3D_OK);
    GfxRef<GfxIndexBuffer> indices;
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, indices.Put()), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    // Two triangles that share an edge. The highest index is 3, so a draw must allow for 4
    // vertices.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(indices->Unlock(), D3D_OK);

    ASSERT_EQ(device->SetVertexDeclaration(model.Get()), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vertices.Get(), 0, 32), D3D_OK);
    ASSERT_EQ(device->SetIndices(indices.Get()), D3D_OK);
    // The same call succeeds after BeginScene; outside a scene nothing can be drawn.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL); // no scene
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The numbers are the base vertex, the lowest index, the number of vertices, the first index
    // and the number of triangles.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Two triangles of a strip take 4 vertices. Started at 1 they would be 1 to 4, and the buffer
    // ends at 3.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);                // past the buffer
    // Three vertices from 0 on allow the indices 0 to 2, but the list contains 3.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL); // index 3
    // The base is added to each index, so index 3 would read vertex 4.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL); // base 1
    // Starting at index 3, two triangles need 3 + 6 = 9 indices, and the buffer has 6.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL); // 9 indices
    // The lowest index is declared as 1, but the list contains 0, which the base of -1 would turn
    // into a vertex before the buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 1, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 0, 0, 2), D3DERR_INVALIDCALL); // no vertices
    EXPECT_EQ(device->DrawPrimitive(static_cast<GfxPrimitiveType>(0), 0, 1), D3DERR_INVALIDCALL);
    // No primitives: nothing drawn, no error.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_LINESTRIP, 0, 0), D3D_OK);

    // A declaration with a colour stream needs stream 1, as long as the vertices.
    ASSERT_EQ(device->SetVertexDeclaration(color.Get()), D3D_OK);
    // No buffer is bound to stream 1 yet, which the colour of this declaration is read from.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetStreamSource(1, colors.Get(), 0, 4), D3D_OK);
    // One triangle needs 3 vertices, and the 3 colours are just enough.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL); // 4 vertices, 3 colours

    // Drawing from memory leaves stream 0 unset; the stride must hold a whole vertex.
    ASSERT_EQ(device->SetVertexDeclaration(model.Get()), D3D_OK);
    // A fan of 3 triangles has 5 vertices, each of 8 floats or 32 bytes.
    float fan[5 * 8] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, fan, 32), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, nullptr, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, fan, 0), D3DERR_INVALIDCALL);
    // The declaration reads 32 bytes a vertex, so a stride of 16 would let the vertices overlap.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, fan, 16), D3DERR_INVALIDCALL); // shorter than a vertex
    GfxRef<GfxVertexBuffer> stream0;
    // Values other than zero, so that the query has to write them for the checks to pass.
    uint32_t offset = 1, stride = 1;
    ASSERT_EQ(device->GetStreamSource(0, stream0.Put(), &offset, &stride), D3D_OK);
    EXPECT_FALSE(stream0);
    EXPECT_EQ(stride, 0u);
    // Stream 0 has to be bound again after a draw from memory; the buffer set earlier is not
    // restored.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    // Four draws count: the indexed one, the strip, the coloured triangle and the fan. Refused
    // calls and the draw of zero primitives do not.
    EXPECT_EQ(Base()->DrawCallCount(), 4u);
    EXPECT_EQ(Base()->DrawnPrimitiveCount(), 2u + 2u + 1u + 3u);

    // Without a declaration or a vertex format nothing draws.
    ASSERT_EQ(device->SetVertexDeclaration(nullptr), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, fan, 32), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The refused draw after the declaration was removed left the counter alone.
    EXPECT_EQ(Base()->DrawCallCount(), 4u);
}

// Each face has levels, memory and locks of its own, so two faces can be locked at the same time.
TEST_P(GfxContract, CubeTextureFacesAreSeparate)
{
    GfxRef<GfxCubeTexture> cube;
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Put()), D3D_OK);
    // Zero levels asks for the full chain: 8, 4, 2 and 1.
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    GfxLockedRect a, b;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &a, nullptr, 0), D3D_OK);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &b, nullptr, 0), D3D_OK);
    EXPECT_NE(a.pBits, b.pBits);
    // The other lock on this same face is still in force. The failed call also clears the pointer
    // in a, which is not used again before the next lock.
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &a, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0), D3D_OK);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0), D3D_OK);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0), D3DERR_INVALIDCALL);
    // The six faces are numbered 0 to 5, so 6 is the first invalid one.
    EXPECT_EQ(cube->LockRect(static_cast<GfxCubeFace>(6), 0, &a, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(a.pBits, nullptr);
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 4, &a, nullptr, 0), D3DERR_INVALIDCALL);
    GfxRef<GfxSurface> face;
    // Level 3 is the last of the chain and has a single pixel.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 3, face.Put()), D3D_OK);
    GfxSurfaceDesc desc;
    ASSERT_EQ(face->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 4, face.Put()), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
    // A cube texture can be bound to a stage through the same call as a flat one. The holder still
    // owns its own reference afterwards.
    EXPECT_EQ(device->SetTexture(0, cube.Get()), D3D_OK);
}

// Runs each test of the suite once for each listed backend and ends its name with the text from
// NameOf. A further backend needs an entry here, a name there, and its own way through SetUp and
// the loss helpers.
INSTANTIATE_TEST_SUITE_P(Backends, GfxContract, testing::Values(Backend::Memory, Backend::Null, Backend::OpenGL),
                         [](const testing::TestParamInfo<Backend>& row) { return std::string(NameOf(row.param)); });

} // namespace
