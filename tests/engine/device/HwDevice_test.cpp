/*
 * Runs HwDevice on a real OpenGL context and judges it by pixels read back from its render target,
 * by its public members and by the result of Init. The fixture prepares the window but leaves the
 * device uninitialised, so a test can first change the data files, the environment or the API
 * factory and then call Init. One helper draws a complete scene and returns the picture, which
 * serves both the packed colour test and the device loss test. The refusal tests at the end expect
 * Init to return false, two of them also checking that it does not throw.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "engine/device/EffectStateManager.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/device/Shader.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/effect/GfxEffect.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/FatalError.h"
#include "support/GuiApplication.h"
#include "tests/core/DataTestSupport.h"
#include "tests/engine/DeviceFixture.h"
#include "support/engine/DeviceWindowFixture.h"
#include "tests/platform/gfx/GlFixture.h"

namespace {

// Size of the view and of the picture read back. The centre pixel the tests sample is column 32,
// row 24.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr const char* kWhiteTexture = "data\\default\\default_white.jpg";

// The hardware device on the OpenGL backend in checking mode, over a hidden
// window, with the repository's data folder (its effects) and fresh resource
// registries. Skipped when no OpenGL 3.3 core context can be made.
class HwDeviceTest : public DeviceWindowFixture
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        RequireDevice(Kind::Hardware);
        // A skip or fatal failure inside the base calls only leaves those functions, so it has to
        // be checked here before the window and device are set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        host.windowRect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        PrepareWindow(host, kWidth, kHeight);
        device = std::make_unique<HwDevice>();
        KeepDevice(device);
    }

    bool Init() { return device->Init(ViewWindow(), nullptr); }

    // The cast is unchecked and valid only after Init has succeeded on the OpenGL backend; after a
    // refused Init, D3DDevice is null.
    GlDevice* Gl() const { return static_cast<GlDevice*>(device->D3DDevice); }

    // A quad over the middle of the view in the terrain mode: white ground
    // texture times the packed vertex colour.
    Image32 DrawColoredQuad(uint32_t argb)
    {
        // With the identity transforms set below these are clip coordinates: -0.5 to 0.5 covers
        // columns 16 to 47 and rows 12 to 35 of the 64 by 48 view. The centre is inside and pixel
        // (1, 1) is outside.
        const LineVertex vertices[4] = {
            {-0.5f, -0.5f, 0.5f, argb},
            {-0.5f, 0.5f, 0.5f, argb},
            {0.5f, 0.5f, 0.5f, argb},
            {0.5f, -0.5f, 0.5f, argb},
        };
        // Both triangles share the diagonal from corner 0 to corner 2 and turn the same way, so
        // culling treats them alike.
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        GfxRef<GfxVertexBuffer> vb;
        GfxRef<GfxIndexBuffer> ib;
        EXPECT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_MANAGED, vb.Put()), D3D_OK);
        EXPECT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.Put()), D3D_OK);
        void* bytes = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        vb->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, vertices, sizeof vertices);
        vb->Unlock();
        ib->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, indices, sizeof indices);
        ib->Unlock();

        EXPECT_TRUE(device->BeginScene());
        device->SetDefaultStates();
        Matrix identity;
        identity.SetIdentity();
        device->SetTransforms(&identity, &identity, &identity, &identity, &identity);
        device->SetWorldToDetailUV(identity);
        device->SetRenderMode(RenderModeTerrain);
        device->SetTexture0(Resources::GetTexture(kWhiteTexture));
        device->SetLineStream(vb.Get());
        device->SetIndices(ib.Get());
        // Four vertices and two triangles, matching the arrays above.
        device->DrawIndexedTriList(4, 2);
        Image32 picture;
        EXPECT_TRUE(GlDevice::ReadSurface(device->RenderTarget, &picture));
        // The scene is ended on the inner device, past HwDevice, so InScene has to be cleared by
        // hand. Otherwise HwDevice would still count itself inside a scene when a test draws
        // again.
        device->D3DDevice->EndScene();
        device->InScene = false;
        return picture;
    }

    // Declared before device, so it is destroyed after it.
    TestRenderHost host;
    std::unique_ptr<HwDevice> device;
};

// Takes one byte of an ARGB pixel: shift 16 gives red, 8 green and 0 blue. For 0xFF336699 these
// are 0x33, 0x66 and 0x99.
uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFFu;
}

TEST_F(HwDeviceTest, InitCompilesEveryEffectWithAValidTechnique)
{
    ASSERT_TRUE(Init());
    ASSERT_NE(device->PoolShader, nullptr);
    EXPECT_TRUE(device->PoolShader->loadedOwnFile);
    // ModeShaders and kRenderModes share the mode as index, so a failure message names the effect
    // file concerned.
    for (int32_t mode = 0; mode < RenderModeCount; ++mode) {
        Shader* shader = device->ModeShaders[static_cast<size_t>(mode)];
        ASSERT_NE(shader, nullptr) << kRenderModes[mode].effectFile;
        EXPECT_TRUE(shader->loadedOwnFile) << kRenderModes[mode].effectFile;
        EXPECT_EQ(shader->GetPassCount(), 1) << kRenderModes[mode].effectFile;
        auto* effect = static_cast<FrameworkEffect*>(shader->GetEffect());
        // Any text in the log fails the test, even when the effect was created.
        EXPECT_EQ(effect->GetFrameworkEffect()->CompileLog(), "") << kRenderModes[mode].effectFile;
        // The same pass count asked through the device, by mode instead of by shader.
        EXPECT_EQ(device->GetPassCount(mode), 1);
    }
    // Every shared parameter is found through the pool effect.
    device->SetDefaultStates();
    // Handles and kSharedParameters run in parallel, so index i names the parameter whose handle
    // is missing.
    for (size_t i = 0; i < device->ParameterHandles.size(); ++i)
        EXPECT_NE(device->ParameterHandles[i], nullptr) << kSharedParameters[i].name;
}

// Packed colours are ARGB words on both devices.
TEST_F(HwDeviceTest, PackedColorsAreArgbWords)
{
    ASSERT_TRUE(Init());
    const struct
    {
        uint32_t argb;
        // The pure colours show which byte drives which channel. The last case has three different
        // values, so swapped red and blue would read 0x99 where 0x33 is expected.
        uint32_t r, g, b;
    } cases[] = {
        {0xFFFF0000u, 255, 0, 0}, {0xFF00FF00u, 0, 255, 0}, {0xFF0000FFu, 0, 0, 255}, {0xFF336699u, 0x33, 0x66, 0x99}};
    for (const auto& c : cases) {
        const Image32 picture = DrawColoredQuad(c.argb);
        ASSERT_EQ(picture.Width(), kWidth);
        const uint32_t center = picture.Row(kHeight / 2)[kWidth / 2];
        EXPECT_NEAR(static_cast<int>(Channel(center, 16)), static_cast<int>(c.r), 2) << std::hex << c.argb;
        EXPECT_NEAR(static_cast<int>(Channel(center, 8)), static_cast<int>(c.g), 2) << std::hex << c.argb;
        EXPECT_NEAR(static_cast<int>(Channel(center, 0)), static_cast<int>(c.b), 2) << std::hex << c.argb;
        // Outside the quad: the cleared background.
        EXPECT_EQ(picture.Row(1)[1] & 0xFFFFFFu, 0u);
    }
}

TEST_F(HwDeviceTest, DeviceLossAndResetRestoreEveryResource)
{
    ASSERT_TRUE(Init());
    // Proves that drawing works before the loss, so a failure further down belongs to the
    // recovery.
    ASSERT_EQ(Channel(DrawColoredQuad(0xFFFF0000u).Row(kHeight / 2)[kWidth / 2], 16), 255u);

    // The order matters: the loss is raised, Present runs into it, and OnDeviceLost leaves the
    // device marked Lost. The loss must end before CheckDeviceLost, which is expected to bring the
    // device back in that single call.
    Gl()->SimulateDeviceLoss();
    device->Present();
    device->OnDeviceLost();
    EXPECT_TRUE(device->Lost);
    Gl()->EndDeviceLoss();
    device->CheckDeviceLost();
    // Fatal, because the pointers and the drawing below mean nothing on a device that is still
    // lost.
    ASSERT_FALSE(device->Lost);

    for (auto* declaration : device->VertexDeclarations)
        EXPECT_NE(declaration, nullptr);
    EXPECT_NE(device->RenderTarget, nullptr);
    EXPECT_NE(device->DepthStencil, nullptr);
    EXPECT_NE(device->CaptureColor, nullptr);
    EXPECT_NE(device->CaptureDepth, nullptr);
    for (Shader* shader : device->ModeShaders)
        EXPECT_NE(shader->GetEffect(), nullptr);
    // Textures, buffers, effects and the state cache all work again.
    const uint32_t center = DrawColoredQuad(0xFF00FF00u).Row(kHeight / 2)[kWidth / 2];
    // Green this time, where the first picture was red: a stale picture from before the loss would
    // show 0 here and 255 in the red channel.
    EXPECT_EQ(Channel(center, 8), 255u);
    EXPECT_EQ(Channel(center, 16), 0u);
}

// A broken default effect: the device gives up without ending the program,
// and no half-made shader is left in the registry.
// A plain-coloured material draws in its own colour (lit head-on by a white light): the effects multiply the texture
// by the colour, so the colour stands on white, not on the grey checker of a missing texture. Labels and house trim
// are drawn this way.
TEST_F(HwDeviceTest, APlainColouredMaterialDrawsItsOwnColour)
{
    ASSERT_TRUE(Init());
    const struct
    {
        int32_t mode;
        Color4 color;
    } cases[] = {
        {RenderModeText, Color4(1.0f, 1.0f, 1.0f, 1.0f)},
        {RenderModeText, Color4(1.0f, 0.5f, 0.25f, 1.0f)},
        {RenderModeModel, Color4(0.25f, 0.75f, 1.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(device->BeginScene());
        device->SetDefaultStates();
        Matrix identity;
        identity.SetIdentity();
        device->SetTransforms(&identity, &identity, &identity, &identity, &identity);
        // No ambient and full diffuse light. The light runs along +z and the normals point along
        // -z, so the diffuse factor is 1 and the material colour should arrive unscaled.
        const float ambient[3] = {0.0f, 0.0f, 0.0f}, diffuse[3] = {1.0f, 1.0f, 1.0f};
        device->SetLightDir(Vec3(0, 0, 1));
        device->SetLightAmbient(ambient);
        device->SetLightDiffuse(diffuse);
        Material plain(c.color, static_cast<Texture*>(nullptr), c.mode, 1, 0);
        device->SetMaterial(plain);
        device->SetRenderMode(c.mode);
        // Corners in fan order, giving two triangles without an index buffer. The texture
        // coordinates span 0 to 1, so a patterned texture would be spread over the quad and be
        // noticed.
        const MeshVertex fan[4] = {MeshVertex(Vec3(-0.5f, -0.5f, 0.5f), Vec3(0, 0, -1), 0.0f, 1.0f),
                                   MeshVertex(Vec3(-0.5f, 0.5f, 0.5f), Vec3(0, 0, -1), 0.0f, 0.0f),
                                   MeshVertex(Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, -1), 1.0f, 0.0f),
                                   MeshVertex(Vec3(0.5f, -0.5f, 0.5f), Vec3(0, 0, -1), 1.0f, 1.0f)};
        device->DrawFan(fan, 4);
        Image32 picture;
        EXPECT_TRUE(GlDevice::ReadSurface(device->RenderTarget, &picture));
        // Ended by hand as in DrawColoredQuad, since the next case begins a scene on the same
        // device.
        device->D3DDevice->EndScene();
        device->InScene = false;
        ASSERT_FALSE(picture.IsEmpty());
        // Every pixel of the quad's middle, not one sample: the checker would show as a pattern.
        for (uint32_t y = kHeight / 2 - 6; y < kHeight / 2 + 6; ++y)
            for (uint32_t x = kWidth / 2 - 8; x < kWidth / 2 + 8; ++x) {
                // Rows 18 to 29 and columns 24 to 39 are read, well inside the quad's rows 12 to
                // 35 and columns 16 to 47, so no edge pixel is involved.
                const uint32_t p = picture.At(x, y);
                // Adding 0.5 before the cast rounds to the nearest byte: 0.25 gives 63.75, then
                // 64.25, then 64. The tolerance of 2 leaves room for rounding in the shader and
                // render target.
                EXPECT_NEAR(static_cast<int>(Channel(p, 16)), static_cast<int>(c.color.r * 255.0f + 0.5f), 2);
                EXPECT_NEAR(static_cast<int>(Channel(p, 8)), static_cast<int>(c.color.g * 255.0f + 0.5f), 2);
                EXPECT_NEAR(static_cast<int>(Channel(p, 0)), static_cast<int>(c.color.b * 255.0f + 0.5f), 2);
                // Stops at the first wrong pixel; otherwise one wrong colour could be reported for
                // all 192 pixels.
                if (HasFailure())
                    return;
            }
    }
}

TEST(HwDeviceRendererTest, OpenGlOnTheProcessorCountsAsNoHardware)
{
    struct Case
    {
        const char* renderer;
        bool processor;
    };
    // The upper-case entry shows that letter case must not matter. One hardware name also contains
    // LLVM, so matching on that word alone would wrongly refuse a graphics card.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer (swrast)", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(HwDevice::IsProcessorRenderer(c.renderer), c.processor);
    }
}

TEST_F(HwDeviceTest, AProcessorRendererIsRefusedUnlessAllowed)
{
    GlApiOptions options;
    // A separate API object reads the renderer's name before the device under test is initialised.
    GfxRef<GlApi> probe(GlApi::Create(options));
    ASSERT_TRUE(probe);
    GfxAdapterIdentifier identifier;
    ASSERT_EQ(probe->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    // On a hardware renderer Init has nothing to refuse, so the rest would prove nothing.
    if (!HwDevice::IsProcessorRenderer(identifier.Description))
        GTEST_SKIP() << "this machine's OpenGL is hardware: " << identifier.Description;

    ::setenv("BRELLOW_SOFTWARE_GL", "0", 1);
    // The variable is set to 0 explicitly, so a value inherited from the environment cannot decide
    // the result.
    EXPECT_FALSE(HwDevice::ProcessorRendererAllowed());
    EXPECT_FALSE(Init());
    EXPECT_EQ(device->D3DDevice, nullptr);
    // The second attempt gets a new device, so it does not depend on what the refused Init left
    // behind.
    device = std::make_unique<HwDevice>();
    ::setenv("BRELLOW_SOFTWARE_GL", "1", 1);
    // The answer must change within one process, so the variable cannot be read once and
    // remembered.
    EXPECT_TRUE(HwDevice::ProcessorRendererAllowed());
    EXPECT_TRUE(Init());
}

TEST_F(HwDeviceTest, InitAnswersFalseWhenAnEffectCannotRun)
{
    ScratchFolder folder;
    folder.MakeFolder("data/shader");
    {
        std::FILE* out = std::fopen("data/shader/model.fx", "wb");
        ASSERT_NE(out, nullptr);
        // undefinedThing is declared nowhere, so the vertex program cannot compile, while the
        // fragment program and the technique are complete.
        const char* text = "vertex VS { void main() { gl_Position = undefinedThing; } }\n"
                           "fragment FS { void main() { FragColor = vec4(1.0); } }\n"
                           "technique Main { pass P0 { VertexProgram = VS; FragmentProgram = FS; } }\n";
        std::fputs(text, out);
        // Closing flushes the buffered text, so the whole effect is on disk before Init reads it.
        std::fclose(out);
    }
    files = std::make_unique<DataFileSystem>();
    // Starts as true, so the false expected below can only come from Init itself.
    bool result = true;
    EXPECT_NO_THROW(result = Init());
    EXPECT_FALSE(result);
    ResourceRegistry* shaders = Resources::Get().GetRegistry(Resources::RegistryKind::Shaders);
    // Empty slots are allowed, but no shader may remain in any of them after the failed Init.
    for (size_t slot = 0; slot < shaders->SlotCount(); ++slot)
        EXPECT_EQ(shaders->At(slot), nullptr);
    EXPECT_EQ(device->PoolShader, nullptr);
    ExpectNoGlErrors();
    // The device goes before the file system, and both go while the scratch folder still exists.
    device.reset();
    files.reset();
}

// Without OpenGL (an API object that offers no programmable device) Init
// answers false and the software device can take over.
TEST_F(HwDeviceTest, InitAnswersFalseWithoutOpenGl)
{
    // The factory ignores the backend asked for and returns the memory API, so this path is also
    // taken on a machine that has OpenGL.
    GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GfxCreateMemoryApi(); });
    bool result = true;
    EXPECT_NO_THROW(result = Init());
    EXPECT_FALSE(result);
    device.reset();
}

} // namespace
