#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "platform/gfx/effect/GfxEffect.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "support/GuiApplication.h"

// Tests of the OpenGL backend: a Qt GUI application for the suite (made here when the test
// program has none, and ended with the suite, so other suites see no GUI), an API object in
// checking mode, a hidden window and a device over it. A test is skipped when no OpenGL 3.3 core
// context can be made; every test ends with no GL error reported.
class GlFixture : public testing::Test
{
public:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 48;

    static void SetUpTestSuite() { GuiApplication::Start("platform_tests"); }

    static void TearDownTestSuite() { GuiApplication::Stop(); }

    // The API object every GL test uses: checking mode, so that every GL error is seen; null (and
    // why) when no OpenGL 3.3 core context can be made.
    static GfxRef<GlApi> CheckingApi(std::string* why)
    {
        GlApiOptions options;
        options.checking = true;
        return GfxRef<GlApi>(GlApi::Create(options, why));
    }
    // From now until the factory is emptied, every API object asked for (GfxCreateApi) is an
    // OpenGL one in checking mode.
    static void InstallCheckingApiFactory()
    {
        GfxSetApiFactory([](GfxBackend) -> GfxApi* { return CheckingApi(nullptr).Detach(); });
    }
    // A window for a device, not shown, of the test pictures' size unless asked otherwise.
    static std::unique_ptr<QWindow> TestWindow(uint32_t width = kWidth, uint32_t height = kHeight)
    {
        auto made = std::make_unique<QWindow>();
        made->resize(static_cast<int>(width), static_cast<int>(height));
        return made;
    }
    // The GL errors a device saw, each a failure of the test.
    static void ExpectNoGlErrors(GlDevice* glDevice)
    {
        for (const std::string& e : glDevice->TakeGlErrors())
            ADD_FAILURE() << e;
    }

protected:
    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        std::string why;
        api = CheckingApi(&why);
        if (!api)
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
        window = TestWindow();
        ASSERT_EQ(CreateDevice(D3DMULTISAMPLE_NONE), D3D_OK);
    }

    void TearDown() override
    {
        if (device)
            ExpectNoGlErrors(device.Get());
        effects.clear();
        device.Reset();
        api.Reset();
        window.reset();
    }

    GfxResult CreateDevice(GfxMultisampleType multisample)
    {
        GfxPresentParameters pp = Parameters(multisample);
        GfxRef<GfxDevice> created;
        GfxResult r =
            api->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, created.Put());
        if (GfxSucceeded(r))
            device = GfxRef<GlDevice>(static_cast<GlDevice*>(created.Detach()));
        return r;
    }

    GfxPresentParameters Parameters(GfxMultisampleType multisample = D3DMULTISAMPLE_NONE) const
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.MultiSampleType = multisample;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window.get();
        pp.Windowed = true;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return pp;
    }

    // Compiles an effect for the device (fails the test on errors) and keeps it for the test.
    GfxEffect* Compile(const std::string& text, GfxEffectPool* pool = nullptr)
    {
        GfxRef<GfxEffect> effect;
        std::string errors;
        const GfxResult r = GfxEffect::Create(device.Get(), text.data(), text.size(), "test.fx", nullptr, 0, pool,
                                              effect.Put(), &errors);
        EXPECT_EQ(r, D3D_OK) << errors;
        if (GfxFailed(r))
            return nullptr;
        EXPECT_EQ(effect->CompileLog(), "");
        GfxEffectHandle technique = kNoEffectHandle;
        EXPECT_EQ(effect->FindNextValidTechnique(kNoEffectHandle, &technique), D3D_OK);
        EXPECT_NE(technique, kNoEffectHandle) << effect->CompileLog();
        effect->SetTechnique(technique);
        effects.push_back(effect);
        return effect.Get();
    }

    // Runs every pass of the effect around the draw.
    template <class Draw>
    void Run(GfxEffect* effect, Draw draw)
    {
        uint32_t passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (uint32_t i = 0; i < passes; ++i) {
            ASSERT_EQ(effect->BeginPass(i), D3D_OK);
            draw();
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
    }

    // The pixels of the current render target.
    Image32 Target()
    {
        GfxRef<GfxSurface> target;
        EXPECT_EQ(device->GetRenderTarget(0, target.Put()), D3D_OK);
        Image32 image;
        EXPECT_TRUE(GlDevice::ReadSurface(target.Get(), &image));
        return image;
    }

    GfxRef<GlApi> api;
    std::unique_ptr<QWindow> window;
    GfxRef<GlDevice> device;
    std::vector<GfxRef<GfxEffect>> effects;
};

// A textured and coloured quad over the whole target: x, y, z, colour, u, v (format 6).
struct GlTestVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

inline const GfxVertexElement kGlTestDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};

// Positions already in clip space (the graphics layer's convention: y up, z from 0 to 1).
constexpr const char* kGlPassThroughProgram = R"(
vertex PassVS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    out vec4 color;
    out vec2 uv;
    void main()
    {
        gl_Position = vec4(Position, 1.0);
        color = Color;
        uv = Uv;
    }
}
)";
