/*
 * Runs the OpenGL device behind its Direct3D 9 style interface and judges it mainly by pixels read
 * back. A typical test compiles a small effect, fills buffers or textures through locks, draws
 * inside BeginScene and EndScene, and compares the target's ARGB words with expected values. Other
 * tests follow pictures through surface copies, presentation and a lost context. The fixture owns
 * the device and a vertex declaration; tests that replace or reset the device must make that
 * declaration again before drawing.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/gfx/PixelConvert.h"
#include "tests/platform/gfx/GlFixture.h"

namespace {

// Compares the four bytes separately and returns the largest gap. Subtracting whole words would
// mislead: 0x00010000 and 0x0000FFFF differ by 1 as numbers, but by 255 in two channels. The casts
// to int allow negative differences before the absolute value.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// Allows a rounding step of 1 per channel. The first argument is written out twice, so on failure
// an expression such as Target() is evaluated again for the message.
#define EXPECT_COLOR_NEAR(actual, expected)                                                                            \
    EXPECT_LE(ChannelDistance((actual), (expected)), 1) << std::hex << "0x" << (actual) << " != 0x" << (expected)

// Passes the vertex colour straight through. The pass does not set CullMode, so what is drawn
// depends on the device's current mode and on the winding of the vertices.
const std::string kColorEffect = std::string(kGlPassThroughProgram) + R"(
fragment ColorFS
{
    in vec4 color;
    in vec2 uv;
    void main() { FragColor = color; }
}
technique Main
{
    pass P0 { VertexProgram = PassVS; FragmentProgram = ColorFS; ZEnable = false; }
}
)";

// Point filtering, no mip levels and clamped addresses make each pixel the colour of one texel,
// with no blending between neighbours. The tests depend on that to compare colours directly.
const std::string kTextureEffect = std::string(kGlPassThroughProgram) + R"(
texture tex0;
sampler2D Diffuse
{
    Texture = tex0;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}
fragment TextureFS
{
    in vec4 color;
    in vec2 uv;
    void main() { FragColor = texture(Diffuse, uv); }
}
technique Main
{
    pass P0 { VertexProgram = PassVS; FragmentProgram = TextureFS; ZEnable = false; CullMode = None; }
}
)";

// The whole target, as a strip: top-left, top-right, bottom-left, bottom-right (the graphics layer's
// clockwise front faces).
std::vector<GlTestVertex> Quad(uint32_t color, float z = 0.5f)
{
    // The colour is a packed ARGB word, and uv runs from 0,0 at the top left to 1,1 at the bottom
    // right. The default depth lies midway between the near and far planes.
    return {{-1, 1, z, color, 0, 0}, {1, 1, z, color, 1, 0}, {-1, -1, z, color, 0, 1}, {1, -1, z, color, 1, 1}};
}

class GlBackend : public GlFixture
{
protected:
    // The base SetUp can skip or fail and still return here, so the test state is checked before
    // the device is used.
    void SetUp() override
    {
        GlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(device->CreateVertexDeclaration(kGlTestDeclaration, declaration.Put()), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), D3D_OK);
    }

    // The declaration was made by the device, so it is let go before the base class releases that
    // device.
    void TearDown() override
    {
        declaration.Reset();
        GlFixture::TearDown();
    }

    // Sets the declaration on each call, because some tests replace the device or its declaration
    // after SetUp and a new device starts without one. A failed assertion here leaves this helper,
    // not the calling test.
    void DrawQuad(GfxEffect* effect, const std::vector<GlTestVertex>& quad)
    {
        ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), D3D_OK);
        Run(effect, [&] {
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(GlTestVertex)), D3D_OK);
        });
    }

    GfxRef<GfxVertexDeclaration> declaration;
};

// The answers depend on the machine, so the checks use lower bounds and consistency between two
// answers rather than exact figures.
TEST_F(GlBackend, ApiAnswersFromTheContext)
{
    GfxCaps caps;
    ASSERT_EQ(api->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR);
    EXPECT_EQ(api->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    GfxAdapterIdentifier id;
    ASSERT_EQ(api->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_FALSE(id.Description.empty());
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    ASSERT_GT(api->GetAdapterModeCount(0, desktop.Format), 0u);
    GfxDisplayMode first;
    ASSERT_EQ(api->EnumAdapterModes(0, desktop.Format, 0, &first), D3D_OK);
    EXPECT_EQ(first.Width, 640u);
    EXPECT_EQ(api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_NONE, nullptr),
              D3D_OK);
    // Written as an equality of two conditions so that it holds on any driver: 16 samples must be
    // accepted exactly when the context reports at least 16.
    EXPECT_EQ(api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_16_SAMPLES,
                                              nullptr) == D3D_OK,
              api->Info().maxSamples >= 16);
    // 30u << 20 is 31457280 bytes, or 30 MiB.
    EXPECT_GT(device->GetAvailableTextureMem(), 30u << 20);
}

// A clear with rectangles touches only the part of them that lies inside the viewport. Four
// neighbouring pixels around that part pin its edges exactly.
TEST_F(GlBackend, ClearHonoursViewportAndRectangles)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    // Covers x 16 to 47 and y 8 to 31. It is set after the first clear, which therefore fills the
    // whole target with blue.
    GfxViewport vp{16, 8, 32, 24, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    // Rectangles count from the target's corner, not the viewport's, and their right and bottom
    // edges are exclusive. What remains is x 16 to 19 and y 8 to 11, so 19,11 turns red and 20,8
    // stays blue.
    const GfxRect rects[] = {{0, 0, 20, 12}};
    ASSERT_EQ(device->Clear(1, rects, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    const Image32 image = Target();
    EXPECT_EQ(image.At(0, 0), 0xFF0000FFu);  // outside the viewport
    EXPECT_EQ(image.At(16, 8), 0xFFFF0000u); // viewport and rectangle
    EXPECT_EQ(image.At(19, 11), 0xFFFF0000u);
    EXPECT_EQ(image.At(20, 8), 0xFF0000FFu);  // right of the rectangle
    EXPECT_EQ(image.At(16, 12), 0xFF0000FFu); // below it
    // A depth of 2.0 lies outside the range 0 to 1, so the call is refused.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(GlBackend, VertexColorsArriveAsArgbWords)
{
    // A packed 0xFFFF0000 is red, whatever the bytes' order in memory.
    GfxEffect* effect = Compile(kColorEffect);
    ASSERT_TRUE(effect);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(effect, Quad(0xFFFF0000u));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const Image32 image = Target();
    // Opposite corners are read to show that the quad reaches the target's edges. If red and blue
    // were swapped, the result would be 0xFF0000FF.
    EXPECT_EQ(image.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.At(kWidth - 1, kHeight - 1), 0xFFFF0000u);
}

// Direct3D names the winding to remove, so D3DCULL_CCW keeps clockwise triangles. Each cull mode
// is tried on triangles whose fate is known.
TEST_F(GlBackend, TheLayersWindingIsFrontAndCullModesFollowIt)
{
    // The text leaves CullMode out on purpose. If the pass set it, it would override the mode
    // chosen by the loop below.
    const std::string effectText = std::string(kGlPassThroughProgram) + R"(
fragment ColorFS { in vec4 color; in vec2 uv; void main() { FragColor = color; } }
technique Main { pass P0 { VertexProgram = PassVS; FragmentProgram = ColorFS; ZEnable = false; } }
)";
    GfxEffect* effect = Compile(effectText);
    ASSERT_TRUE(effect);
    // Clockwise on the screen: top-left, top-right, bottom-left.
    const GlTestVertex clockwise[] = {
        {-1, 1, 0.5f, 0xFF00FF00u, 0, 0}, {1, 1, 0.5f, 0xFF00FF00u, 0, 0}, {-1, -1, 0.5f, 0xFF00FF00u, 0, 0}};
    // Swapping the last two vertices reverses the winding and keeps the same area on screen, so
    // one pixel serves for both triangles.
    const GlTestVertex counter[] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case
    {
        uint32_t cull;
        const GlTestVertex* triangle;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCULL_CCW, clockwise, true}, {D3DCULL_CCW, counter, false}, {D3DCULL_CW, clockwise, false},
        {D3DCULL_CW, counter, true},    {D3DCULL_NONE, counter, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        Run(effect, [&] { device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.triangle, sizeof(GlTestVertex)); });
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // Pixel 2,2 lies near the top left, inside the triangle. It is green if the triangle was
        // drawn and the black of the clear if it was culled.
        EXPECT_EQ(Target().At(2, 2), c.drawn ? 0xFF00FF00u : 0xFF000000u) << "cull " << c.cull;
    }
}

// One run of the format test. With s3tc false the test builds a device that has to decode
// compressed blocks itself.
struct FormatCase
{
    GfxFormat format;
    bool s3tc;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// FormatCase. Failure messages then show the format's name instead of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << GfxFormatName(c.format);
}

// Adds a FormatCase parameter to the fixture, so SetUp has already made a device with default
// options before the parameter is looked at.
class GlTextureFormats : public GlBackend, public testing::WithParamInterface<FormatCase>
{
};

// Textures of every format the program loads go up to the GPU and come back through a draw as
// the picture layer reads the same bytes.
TEST_P(GlTextureFormats, RoundTripThroughADraw)
{
    const FormatCase param = GetParam();
    if (!param.s3tc) {
        // A device that decodes DXT blocks itself.
        device.Reset();
        GlApiOptions options;
        options.checking = true;
        options.s3tc = false;
        // The replacement api is assigned after the old device has been released. The declaration
        // from SetUp belonged to that device, so a new one is made below, and DrawQuad sets it.
        api = GfxRef<GlApi>(GlApi::Create(options));
        ASSERT_TRUE(api);
        ASSERT_EQ(CreateDevice(D3DMULTISAMPLE_NONE), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kGlTestDeclaration, declaration.Put()), D3D_OK);
    } else if (GfxFormatIsBlockCompressed(param.format) && !api->Info().s3tc) {
        GTEST_SKIP() << "no S3TC";
    }
    // Four texels a side is the size of one DXT block, the smallest picture such a format stores
    // whole.
    constexpr uint32_t kSide = 4;
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, 0, param.format, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Compressed formats count rows of blocks: DXT1 has one row of 8 bytes at this size, while
    // A8R8G8B8 has four rows of 16 bytes.
    const uint32_t rows = GfxFormatRowCount(param.format, kSide);
    const uint32_t rowBytes = GfxFormatRowBytes(param.format, kSide);
    std::vector<uint8_t> bytes(static_cast<size_t>(rows) * rowBytes);
    // The format feeds the seed, so the bytes differ between formats but are the same in each run.
    // Unsigned overflow simply wraps. Bits 16 to 23 are taken because the low bits of such a
    // generator repeat after few steps.
    uint32_t seed = 12345u + static_cast<uint32_t>(param.format);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    // Copies row by row because the locked pitch may be larger than the bytes in one row.
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    bytes.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    Image32 expected(kSide, kSide);
    // The expected picture is decoded on the CPU from the very bytes that went into the texture.
    ASSERT_TRUE(PixelConvert::ToArgb(param.format, bytes.data(), rowBytes, kSide, kSide, expected));

    GfxEffect* effect = Compile(kTextureEffect);
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "tex0"), texture.Get()), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(effect, Quad(0xFFFFFFFFu));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const Image32 image = Target();
    // Each texel covers a block of kWidth / 4 by kHeight / 4 pixels. Adding 5 moves the sample off
    // the block's edge, where a neighbouring texel could be picked.
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            EXPECT_COLOR_NEAR(image.At(x * (kWidth / kSide) + 5, y * (kHeight / kSide) + 5), expected.At(x, y))
                << GfxFormatName(param.format) << " texel " << x << "," << y;
}

// DXT1 and DXT5 appear twice, once for the GPU's own decoding and once for the device's. The other
// formats run once.
INSTANTIATE_TEST_SUITE_P(
    Formats, GlTextureFormats,
    testing::Values(FormatCase{D3DFMT_A8R8G8B8, true}, FormatCase{D3DFMT_X8R8G8B8, true},
                    FormatCase{D3DFMT_R8G8B8, true}, FormatCase{D3DFMT_R5G6B5, true}, FormatCase{D3DFMT_A1R5G5B5, true},
                    FormatCase{D3DFMT_X1R5G5B5, true}, FormatCase{D3DFMT_A4R4G4B4, true}, FormatCase{D3DFMT_A8, true},
                    FormatCase{D3DFMT_L8, true}, FormatCase{D3DFMT_A8L8, true}, FormatCase{D3DFMT_A8B8G8R8, true},
                    FormatCase{D3DFMT_DXT1, true}, FormatCase{D3DFMT_DXT3, true}, FormatCase{D3DFMT_DXT5, true},
                    FormatCase{D3DFMT_DXT1, false}, FormatCase{D3DFMT_DXT5, false}),
    [](const testing::TestParamInfo<FormatCase>& param) {
        // Skips seven characters, the length of "D3DFMT_", which leaves names like DXT1. Test
        // names must be unique, so the second DXT1 case becomes DXT1_decoded.
        return std::string(GfxFormatName(param.param.format) + 7) + (param.param.s3tc ? "" : "_decoded");
    });

TEST_F(GlBackend, IndexedDrawsFromBuffersWithBaseVertexAndBothIndexSizes)
{
    GfxEffect* effect = Compile(kColorEffect);
    ASSERT_TRUE(effect);
    // Four vertices nothing should read, then the quad.
    std::vector<GlTestVertex> vertices = Quad(0xFF00FF00u, 0.5f);
    // The quad moves to vertices 4 to 7. The four in front share one point, so if the base vertex
    // were ignored, the triangles would have no area and the target would stay black.
    vertices.insert(vertices.begin(), 4, GlTestVertex{0, 0, 0, 0xFFFFFFFFu, 0, 0});
    GfxRef<GfxVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(GlTestVertex)),
                                         D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, vb.Put()),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(GlTestVertex));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb.Get(), 0, sizeof(GlTestVertex)), D3D_OK);

    // Both index sizes draw the same picture. The target is cleared in each round, so the second
    // cannot pass on pixels left by the first.
    for (GfxFormat format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        const uint32_t size = format == D3DFMT_INDEX16 ? 2 : 4;
        GfxRef<GfxIndexBuffer> ib;
        ASSERT_EQ(device->CreateIndexBuffer(6 * size, 0, format, D3DPOOL_MANAGED, ib.Put()), D3D_OK);
        // Splits the quad into 0,1,2 and 2,1,3. Both are clockwise, which matters because this
        // effect does not switch culling off.
        const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        for (int i = 0; i < 6; ++i) {
            if (size == 2) {
                // For 16-bit buffers the value is narrowed first and then two bytes are copied.
                // Copying from the 32-bit value directly would depend on the machine's byte order.
                const auto v = static_cast<uint16_t>(indices[i]);
                std::memcpy(static_cast<uint8_t*>(data) + i * 2, &v, 2);
            } else {
                std::memcpy(static_cast<uint8_t*>(data) + i * 4, &indices[i], 4);
            }
        }
        ASSERT_EQ(ib->Unlock(), D3D_OK);
        ASSERT_EQ(device->SetIndices(ib.Get()), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // An index outside the named range is refused before the GPU sees it.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 3, 0, 2), D3DERR_INVALIDCALL);
        // The arguments are base vertex 4, lowest index 0, four vertices, first index 0 and two
        // triangles. The call above named three vertices, so indices 0 to 2, while the buffer also
        // holds 3.
        Run(effect, [&] { EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK); });
        ASSERT_EQ(device->EndScene(), D3D_OK);
        const Image32 image = Target();
        // The first pixel falls in one triangle and the second in the other, so both halves are
        // checked.
        EXPECT_EQ(image.At(1, 1), 0xFF00FF00u) << GfxFormatName(format);
        EXPECT_EQ(image.At(kWidth - 2, kHeight - 2), 0xFF00FF00u) << GfxFormatName(format);
    }
    // A buffer changed after a draw is drawn anew.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // Writes to the quad's four vertices, skipping the four in front. The whole buffer is locked,
    // so the index counts from its start.
    auto* v = static_cast<GlTestVertex*>(data);
    for (int i = 4; i < 8; ++i)
        v[i].color = 0xFF0000FFu;
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The loop's reference to the 32-bit index buffer is gone, but the buffer is still set on the
    // device and is used here. The target is not cleared either, so blue must replace the earlier
    // green.
    Run(effect, [&] { EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK); });
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(Target().At(5, 5), 0xFF0000FFu);
}

// OpenGL counts rows from the bottom while this interface counts them from the top. The test would
// catch a flip both when reading the surface and when sampling it as a texture.
TEST_F(GlBackend, RenderTargetTexturesKeepTheirTopRowOnTop)
{
    GfxEffect* color = Compile(kColorEffect);
    GfxEffect* textured = Compile(kTextureEffect);
    ASSERT_TRUE(color && textured);
    GfxRef<GfxTexture> target;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target.Put()),
              D3D_OK);
    GfxRef<GfxSurface> level;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Put()), D3D_OK);
    // Keeps the back buffer so that it can be made the render target again later.
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->GetRenderTarget(0, back.Put()), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level.Get()), D3D_OK);
    GfxViewport vp;
    // No viewport was set for the new target: choosing it must have set the viewport to its 8
    // pixels.
    ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 8u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    // The upper half red.
    const std::vector<GlTestVertex> top = {{-1, 1, 0.5f, 0xFFFF0000u, 0, 0},
                                           {1, 1, 0.5f, 0xFFFF0000u, 0, 0},
                                           {-1, 0, 0.5f, 0xFFFF0000u, 0, 0},
                                           {1, 0, 0.5f, 0xFFFF0000u, 0, 0}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // In clip space y runs from 1 at the top to 0 in the middle, so the lower half keeps the blue
    // of the clear.
    DrawQuad(color, top);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    Image32 rendered;
    ASSERT_TRUE(GlDevice::ReadSurface(level.Get(), &rendered));
    EXPECT_EQ(rendered.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(rendered.At(7, 7), 0xFF0000FFu);

    // Drawn as a texture, it shows the same way up.
    ASSERT_EQ(device->SetRenderTarget(0, back.Get()), D3D_OK);
    // The back buffer is the target again at this point, so the texture is not sampled while it is
    // being drawn into.
    ASSERT_EQ(textured->SetTexture(textured->GetParameterByName(kNoEffectHandle, "tex0"), target.Get()), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(textured, Quad(0xFFFFFFFFu));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const Image32 image = Target();
    // Samples near the top and near the bottom must match the halves drawn before. A flipped
    // texture would swap the two colours.
    EXPECT_EQ(image.At(kWidth / 2, 2), 0xFFFF0000u);
    EXPECT_EQ(image.At(kWidth / 2, kHeight - 3), 0xFF0000FFu);
    // Takes the texture out of the effect, which the test does not own, before the local
    // references end.
    textured->SetTexture(textured->GetParameterByName(kNoEffectHandle, "tex0"), nullptr);
}

TEST_F(GlBackend, BackBufferCopiesIntoRenderTargetsAndSystemMemory)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
    // Covers x 0 to 7 and y 0 to 3, so 8,0 and 0,4 are the first pixels outside it.
    const GfxRect corner[] = {{0, 0, 8, 4}};
    ASSERT_EQ(device->Clear(1, corner, D3DCLEAR_TARGET, 0xFFF0E0D0u, 1.0f, 0), D3D_OK);
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);

    // Into a lockable render target, then read through a lock.
    GfxRef<GfxSurface> copy;
    // The true argument makes the target lockable, which the locks below need.
    ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, copy.Put()),
              D3D_OK);
    ASSERT_EQ(device->StretchRect(back.Get(), nullptr, copy.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Captures locked by reference, so it reads whichever surface was locked last: first the copy,
    // later the system memory surface. It must not be called after the unlock.
    auto word = [&](uint32_t x, uint32_t y) {
        uint32_t w;
        std::memcpy(&w, static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4, 4);
        return w;
    };
    EXPECT_EQ(word(0, 0), 0xFFF0E0D0u);
    EXPECT_EQ(word(8, 0), 0xFF102030u);
    EXPECT_EQ(word(0, 4), 0xFF102030u);
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);

    // Written through a lock, it goes back to the GPU.
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    const uint32_t green = 0xFF00FF00u;
    std::memcpy(locked.pBits, &green, 4);
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);

    // Scaled into the back buffer's corner and read into system memory.
    const GfxRect source{0, 0, 2, 2};
    // Two source pixels stretch over four, so each covers a 2 by 2 area. Green from 0,0 lands on
    // 40,30, the pixel at 1,1 lands on 43,33, and 44,34 is just outside and keeps the background.
    const GfxRect dest{40, 30, 44, 34};
    ASSERT_EQ(device->StretchRect(copy.Get(), &source, back.Get(), &dest, D3DTEXF_POINT), D3D_OK);
    GfxRef<GfxSurface> system;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Put()),
              D3D_OK);
    // Copies the GPU's picture into memory of the same size and format, where it can be locked.
    ASSERT_EQ(device->GetRenderTargetData(back.Get(), system.Get()), D3D_OK);
    ASSERT_EQ(system->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(word(40, 30), green);
    EXPECT_EQ(word(43, 33), 0xFFF0E0D0u);
    EXPECT_EQ(word(44, 34), 0xFF102030u);
    ASSERT_EQ(system->UnlockRect(), D3D_OK);

    // ColorFill on a default-pool surface, refused on system memory.
    EXPECT_EQ(device->ColorFill(copy.Get(), nullptr, 0xFF123456u), D3D_OK);
    Image32 filled;
    // Reads the GPU's copy back, so the fill has to show there.
    ASSERT_TRUE(GlDevice::ReadSurface(copy.Get(), &filled));
    EXPECT_EQ(filled.At(5, 5), 0xFF123456u);
    EXPECT_EQ(device->ColorFill(system.Get(), nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(GlBackend, DepthBufferCapturedAndRestoredKeepsItsTest)
{
    // The pass both tests and writes depth, so each quad drawn leaves its own depth for the next
    // one to be compared with.
    const std::string depthEffect = std::string(kGlPassThroughProgram) + R"(
fragment ColorFS { in vec4 color; in vec2 uv; void main() { FragColor = color; } }
technique Main
{
    pass P0 { VertexProgram = PassVS; FragmentProgram = ColorFS; ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; }
}
)";
    GfxEffect* effect = Compile(depthEffect);
    ASSERT_TRUE(effect);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // 0.25 is nearer than the cleared 1.0, so the red quad passes and its depth is stored.
    DrawQuad(effect, Quad(0xFFFF0000u, 0.25f));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    GfxRef<GfxSurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.Put()), D3D_OK);
    std::vector<float> values;
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(GlDevice::ReadDepth(depth.Get(), &values, &w, &h));
    ASSERT_EQ(w, kWidth);
    // Takes the middle of the picture: row h / 2 times the width, plus w / 2. The tolerance covers
    // the rounding of a stored depth value.
    EXPECT_NEAR(values[static_cast<size_t>(h / 2) * w + w / 2], 0.25f, 1e-4f);

    // Capture the depth buffer, wipe it, bring it back: a farther quad stays hidden.
    GfxRef<GfxSurface> capture;
    // Has the same size and format as the device's depth buffer, because depth is copied whole and
    // not scaled or converted.
    ASSERT_EQ(
        device->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, false, capture.Put()),
        D3D_OK);
    ASSERT_EQ(device->StretchRect(depth.Get(), nullptr, capture.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
    // Without the copy that follows, depth would be 1.0 here and the blue quad at 0.5 would show.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->StretchRect(capture.Get(), nullptr, depth.Get(), nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Depth copies are refused between BeginScene and EndScene. The refusal leaves the scene open,
    // so the draw after it still counts.
    EXPECT_EQ(device->StretchRect(capture.Get(), nullptr, depth.Get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    DrawQuad(effect, Quad(0xFF0000FFu, 0.5f));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(Target().At(10, 10), 0xFFFF0000u);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // 0.1 is nearer than the restored 0.25, so this quad must appear. It shows that the blue one
    // was hidden by the depth test and not by a draw that did nothing.
    DrawQuad(effect, Quad(0xFF00FF00u, 0.1f));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(Target().At(10, 10), 0xFF00FF00u);
}

TEST_F(GlBackend, PresentKeepsThePictureForTheFrontBufferRead)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Presenting inside an open scene is refused, and the count of 1 at the end shows that this
    // attempt was not counted.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    // The next frame does not change what was presented.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
    // The front buffer read returns the whole screen, so the surface receiving it has the size of
    // the desktop mode.
    GfxDisplayMode desktop;
    ASSERT_EQ(api->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    GfxRef<GfxSurface> shot;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  shot.Put()),
              D3D_OK);
    ASSERT_EQ(device->GetFrontBufferData(0, shot.Get()), D3D_OK);
    GfxRect client;
    // Gives the window's place within the desktop picture. The pixel read below lies 5 in from its
    // top left corner.
    ASSERT_TRUE(api->WindowRect(window.get(), &client));
    GfxLockedRect locked;
    ASSERT_EQ(shot->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t inside;
    std::memcpy(&inside,
                static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(client.top + 5) * locked.Pitch +
                    static_cast<size_t>(client.left + 5) * 4,
                4);
    // White would mean that the read returned the frame begun after Present.
    EXPECT_EQ(inside, 0xFF336699u);
    ASSERT_EQ(shot->UnlockRect(), D3D_OK);
    EXPECT_EQ(device->PresentCount(), 1u);
}

TEST_F(GlBackend, PresentIntoAShownWindow)
{
    // A window becomes exposed through events, so they are handled in slices of up to 50 ms for
    // about 3 seconds. Some systems do not expose it at all, and there the test is skipped instead
    // of failing.
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (!window->isExposed() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window->isExposed())
        GTEST_SKIP() << "the window was not exposed";
    GfxEffect* effect = Compile(kColorEffect);
    ASSERT_TRUE(effect);
    // The second frame draws after a Present has taken place, so state disturbed by presenting
    // would show in it.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        DrawQuad(effect, Quad(0xFFFFFF00u));
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    }
    // Presenting left the drawing state as it was.
    EXPECT_EQ(Target().At(3, 3), 0xFFFFFF00u);
}

TEST_F(GlBackend, MultisampledBackBufferResolvesOnPresent)
{
    // Not every driver offers four samples, so support is asked for before the device is replaced.
    if (GfxFailed(api->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, true, D3DMULTISAMPLE_4_SAMPLES,
                                                  nullptr)))
        GTEST_SKIP() << "no 4x multisampling";
    // The device from SetUp is released before another is made for the same window, and the
    // declaration is made anew because it belonged to the old one.
    device.Reset();
    ASSERT_EQ(CreateDevice(D3DMULTISAMPLE_4_SAMPLES), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kGlTestDeclaration, declaration.Put()), D3D_OK);
    GfxEffect* effect = Compile(kColorEffect);
    ASSERT_TRUE(effect);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(effect, Quad(0xFF00FFFFu));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The quad covers the pixel completely, so its samples are equal and the resolved colour is
    // exact.
    EXPECT_EQ(Target().At(7, 7), 0xFF00FFFFu);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    GfxRef<GfxSurface> lockable;
    // A surface with several samples per pixel cannot be lockable, so asking for both is refused.
    EXPECT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, true, lockable.Put()),
              D3DERR_INVALIDCALL);
}

// Walks through a loss in order: lost, ready for reset, reset refused, reset done. The managed
// texture and the effect are neither filled nor compiled again by the test, yet the picture must
// be the same.
TEST_F(GlBackend, ResetAfterALostContextRestoresManagedResources)
{
    GfxEffect* effect = Compile(kTextureEffect);
    ASSERT_TRUE(effect);
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // Eight bytes are two texels, one row. The second row starts at the pitch, which may be more
    // than 8.
    std::memcpy(locked.pBits, texels, 8);
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, texels + 2, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "tex0"), texture.Get()), D3D_OK);
    // Uses EXPECT inside because the fatal ASSERT macros cannot be used in a function that returns
    // a value. It sets the declaration first, since the one made after the reset is a new object.
    auto draw = [&]() -> Image32 {
        EXPECT_EQ(device->SetVertexDeclaration(declaration.Get()), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        DrawQuad(effect, Quad(0xFFFFFFFFu));
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return Target();
    };
    const Image32 before = draw();
    EXPECT_EQ(before.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(before.At(kWidth - 2, kHeight - 2), 0xFFFFFFFFu);

    // Default-pool memory does not survive a reset, so this surface is held on purpose to make the
    // first attempt after the loss fail.
    GfxRef<GfxSurface> defaultPool;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, defaultPool.Put()),
              D3D_OK);
    device->SimulateDeviceLoss();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    GfxPresentParameters pp = Parameters();
    // While the context is still lost a reset reports that too. After the loss ends the device
    // asks for the reset with another code.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    // Drawing while lost does nothing and fails nothing.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad(0).data(), sizeof(GlTestVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    device->EndDeviceLoss();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A default-pool resource still held stops the reset.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    // Dropping the surface removes what blocked the reset. The declaration is released as well and
    // made again afterwards.
    defaultPool.Reset();
    declaration.Reset();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kGlTestDeclaration, declaration.Put()), D3D_OK);

    const Image32 after = draw();
    // Compares the complete pictures, so a change in any of the four texels would be noticed.
    EXPECT_EQ(after, before);
}

// The two quads lie on either side of the alpha test's limit: the first must leave the blue
// background as it is, and the second must blend with it.
TEST_F(GlBackend, AlphaTestAndBlendingFollowTheRenderStates)
{
    const std::string blendEffect = std::string(kGlPassThroughProgram) + R"(
fragment ColorFS { in vec4 color; in vec2 uv; void main() { FragColor = color; } }
technique Main
{
    pass P0
    {
        VertexProgram = PassVS; FragmentProgram = ColorFS; ZEnable = false;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0x40;
    }
}
)";
    GfxEffect* effect = Compile(blendEffect);
    ASSERT_TRUE(effect);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(effect, Quad(0x40FF0000u)); // alpha 0x40 is not greater than 0x40: discarded
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(Target().At(5, 5), 0xFF0000FFu);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawQuad(effect, Quad(0x80FF0000u));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Alpha 0x80 is 128/255, about 0.502. Red becomes 255 * 0.502 = 128 (0x80) and blue 255 *
    // 0.498 = 127 (0x7F). Alpha blends the same way: 64 + 127 = 191 (0xBF).
    EXPECT_COLOR_NEAR(Target().At(5, 5), 0xBF80007Fu);
}

TEST_F(GlBackend, ScreenVerticesCoverTheirOwnPixels)
{
    // Has its own vertex program, because positions arrive in pixels and must be turned into clip
    // space by ScreenToClip.
    const std::string screenEffect = R"(
vertex ScreenVS
{
    layout(location = ATTR_POSITION) in vec4 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec4 color;
    void main() { gl_Position = ScreenToClip(Position); color = Color; }
}
fragment ColorFS { in vec4 color; void main() { FragColor = color; } }
technique Main { pass P0 { VertexProgram = ScreenVS; FragmentProgram = ColorFS; ZEnable = false; CullMode = None; } }
)";
    GfxEffect* effect = Compile(screenEffect);
    ASSERT_TRUE(effect);
    // The layout must match the elements below: four floats fill bytes 0 to 15, the colour starts
    // at 16 and the texture coordinates at 20. The struct's size is also the stride of the draw.
    struct ScreenVertex
    {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };
    const GfxVertexElement elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END,
    };
    GfxRef<GfxVertexDeclaration> screen;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, screen.Put()), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(screen.Get()), D3D_OK);
    // Pixel centres lie on whole coordinates: this rectangle covers pixels 8..15 by 4..11.
    const uint32_t c = 0xFFFFFFFFu;
    // Edges at half coordinates run between pixel centres, so no pixel's result hangs on how a tie
    // at an edge is decided. From 7.5 to 15.5 the centres inside are 8 to 15.
    const ScreenVertex quad[] = {{7.5f, 3.5f, 0.5f, 1, c, 0, 0},
                                 {15.5f, 3.5f, 0.5f, 1, c, 0, 0},
                                 {7.5f, 11.5f, 0.5f, 1, c, 0, 0},
                                 {15.5f, 11.5f, 0.5f, 1, c, 0, 0}};
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    Run(effect,
        [&] { EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK); });
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const Image32 image = Target();
    // Scans two pixels beyond the rectangle on each side, so a shift by a single pixel in any
    // direction fails.
    for (uint32_t y = 2; y < 14; ++y) {
        for (uint32_t x = 6; x < 18; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 4 && y < 12;
            EXPECT_EQ(image.At(x, y), inside ? c : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(GlBackend, CubeTextureFacesAnswerTheirDirections)
{
    // Direction is the same for the whole draw, so the entire quad samples a single face.
    const std::string cubeEffect = std::string(kGlPassThroughProgram) + R"(
texture emap;
float3 Direction;
samplerCube Sky { Texture = emap; MinFilter = Point; MagFilter = Point; }
fragment CubeFS { in vec4 color; in vec2 uv; void main() { FragColor = texture(Sky, Direction); } }
technique Main { pass P0 { VertexProgram = PassVS; FragmentProgram = CubeFS; ZEnable = false; } }
)";
    GfxEffect* effect = Compile(cubeEffect);
    ASSERT_TRUE(effect);
    GfxRef<GfxCubeTexture> cube;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, cube.Put()), D3D_OK);
    // Six different colours, listed in the order of the face numbers: positive then negative x, y
    // and z. A swapped pair of faces therefore cannot go unnoticed.
    const uint32_t colors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    for (uint32_t face = 0; face < 6; ++face) {
        GfxLockedRect locked;
        ASSERT_EQ(cube->LockRect(static_cast<GfxCubeFace>(face), 0, &locked, nullptr, 0), D3D_OK);
        // The whole face gets one colour, so the texel hit within it does not matter.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colors[face], 4);
        ASSERT_EQ(cube->UnlockRect(static_cast<GfxCubeFace>(face), 0), D3D_OK);
    }
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "emap"), cube.Get()), D3D_OK);
    // Follows the same face order as the colours. There are four floats per entry because
    // SetVector takes a four-component vector, though Direction is a float3.
    const float directions[6][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                    {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    for (uint32_t face = 0; face < 6; ++face) {
        ASSERT_EQ(effect->SetVector(effect->GetParameterByName(kNoEffectHandle, "Direction"), directions[face]),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // The vertex colour is 0 because the fragment program takes its colour from the cube
        // alone.
        DrawQuad(effect, Quad(0));
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(Target().At(4, 4), colors[face]) << "face " << face;
    }
}

} // namespace
