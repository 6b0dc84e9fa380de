/*
 * Compiles effects from text and checks them in two settings. On a memory device that runs no
 * programs, the tests look at creation, shared parameter values, refused calls and error text. On
 * an OpenGL device they draw a quad through an effect and read pixels back. Values reach a draw in
 * a fixed order: parameters are set on an effect, Begin and BeginPass apply them, CommitChanges
 * sends later changes, then EndPass and End close the run inside the device's scene. A recording
 * hook placed between effect and device shows which calls the effect makes.
 */
#include "platform/gfx/effect/GfxEffect.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/memory/MemoryBackend.h"
#include "tests/platform/gfx/GlFixture.h"

namespace {

// Tint is declared shared and Scale is not, so two effects built from this one text show both
// pooled and private values. Tint starts with alpha 1 and the rest 0, which tells its initial
// value from zeroed memory and from the colours the tests set. Depth test and culling are off, so
// neither can hide the quad.
const std::string kSharedTint = std::string(kGlPassThroughProgram) + R"(
shared float4 Tint = {0, 0, 0, 1};
float Scale = 1;
fragment TintFS { in vec4 color; in vec2 uv; void main() { FragColor = Tint * Scale; } }
technique Main { pass P0 { VertexProgram = PassVS; FragmentProgram = TintFS; ZEnable = false; CullMode = None; } }
)";

// Messages carry the name given here, which is why the tests look for text starting with
// "test.fx(". The effect comes back through the out pointer, and errors may be left null when a
// test does not read the messages.
GfxResult CreateEffect(GfxDevice* device, const std::string& text, GfxEffectPool* pool, GfxEffect** effect,
                       std::string* errors = nullptr)
{
    return GfxEffect::Create(device, text.data(), text.size(), "test.fx", nullptr, 0, pool, effect, errors);
}

// ---- Without a device that runs programs ----

class EffectOnMemoryDevice : public testing::Test
{
protected:
    // The window handle is just the number 1, with no window behind it. The same value goes into
    // the parameters and the call, so the two agree.
    void SetUp() override
    {
        api = GfxRef<GfxApi>(GfxCreateMemoryApi());
        GfxPresentParameters pp;
        pp.hDeviceWindow = reinterpret_cast<GfxWindow>(0x1);
        ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                    device.Put()),
                  D3D_OK);
        pool = GfxRef<GfxEffectPool>(GfxEffectPool::Create());
    }

    // C++ destroys members in reverse order, so the pool goes first, then the device, and the api
    // last. Keep this order when adding members that depend on the device.
    GfxRef<GfxApi> api;
    GfxRef<GfxDevice> device;
    GfxRef<GfxEffectPool> pool;
};

// Both effects join the fixture's pool, and each looks up its own handle for Tint. A value written
// through one handle must be readable through the other.
TEST_F(EffectOnMemoryDevice, PoolParametersAreSharedBetweenEffects)
{
    GfxRef<GfxEffect> first;
    GfxRef<GfxEffect> second;
    ASSERT_EQ(CreateEffect(device.Get(), kSharedTint, pool.Get(), first.Put()), D3D_OK);
    ASSERT_EQ(CreateEffect(device.Get(), kSharedTint, pool.Get(), second.Put()), D3D_OK);
    // No programs on this device: the effects exist, no technique is valid.
    GfxEffectHandle technique = 99;
    // The variable starts at 99 so that the next check proves the call wrote to it. Finding no
    // valid technique still counts as success; the answer is in the handle.
    ASSERT_EQ(first->FindNextValidTechnique(kNoEffectHandle, &technique), D3D_OK);
    EXPECT_EQ(technique, kNoEffectHandle);
    uint32_t passes = 0;
    // Choosing a technique succeeds even though it cannot run here. The failure comes from Begin.
    ASSERT_EQ(first->SetTechnique(first->GetTechnique(0)), D3D_OK);
    EXPECT_EQ(first->Begin(&passes, 0), E_FAIL);

    const GfxEffectHandle tint1 = first->GetParameterByName(kNoEffectHandle, "Tint");
    const GfxEffectHandle tint2 = second->GetParameterByName(kNoEffectHandle, "Tint");
    ASSERT_NE(tint1, kNoEffectHandle);
    float value[4] = {};
    // A float4 takes 16 bytes. Component 3 is checked because it is the one that is not zero at
    // the start.
    ASSERT_EQ(second->GetValue(tint2, value, 16), D3D_OK);
    EXPECT_EQ(value[3], 1.0f); // the initial value
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(first->SetVector(tint1, red), D3D_OK);
    ASSERT_EQ(second->GetValue(tint2, value, 16), D3D_OK);
    EXPECT_EQ(std::memcmp(value, red, 16), 0);
    // A third effect of the pool sees the value set, not its own initial value.
    GfxRef<GfxEffect> third;
    ASSERT_EQ(CreateEffect(device.Get(), kSharedTint, pool.Get(), third.Put()), D3D_OK);
    // The first component tells the two cases apart: it is 1 in the red set above and 0 in the
    // initial value of the text.
    ASSERT_EQ(third->GetValue(third->GetParameterByName(kNoEffectHandle, "Tint"), value, 16), D3D_OK);
    EXPECT_EQ(value[0], 1.0f);
    // Parameters not shared stay the effect's own.
    ASSERT_EQ(first->SetFloat(first->GetParameterByName(kNoEffectHandle, "Scale"), 3.0f), D3D_OK);
    // Scale is a single float, so 4 bytes are read into value[0]. The first effect now holds 3,
    // while the second must still hold the initial 1.
    ASSERT_EQ(second->GetValue(second->GetParameterByName(kNoEffectHandle, "Scale"), value, 4), D3D_OK);
    EXPECT_EQ(value[0], 1.0f);
    GfxEffectParameterDesc desc;
    ASSERT_EQ(first->GetParameterDesc(tint1, &desc), D3D_OK);
    EXPECT_TRUE(desc.Shared);
    EXPECT_EQ(desc.Bytes, 16u);
    // Three effects have joined by now, yet the pool counts one entry: they share the name Tint,
    // and Scale is not pooled.
    EXPECT_EQ(pool->Size(), 1u);

    // Without a pool, the same effect keeps its own value.
    GfxRef<GfxEffect> alone;
    ASSERT_EQ(CreateEffect(device.Get(), kSharedTint, nullptr, alone.Put()), D3D_OK);
    // value[0] holds 1 from the read of Scale, so a 0 here must come from this effect's own Tint.
    ASSERT_EQ(alone->GetValue(alone->GetParameterByName(kNoEffectHandle, "Tint"), value, 16), D3D_OK);
    EXPECT_EQ(value[0], 0.0f);
}

// Covers what creation and the setters turn down. A refused call is reported through its result
// code, and for creation also through the error text.
TEST_F(EffectOnMemoryDevice, ConflictingSharedParametersAndBadValuesAreRefused)
{
    GfxRef<GfxEffect> first;
    ASSERT_EQ(CreateEffect(device.Get(), kSharedTint, pool.Get(), first.Put()), D3D_OK);
    const std::string other = std::string(kGlPassThroughProgram) +
                              "shared float3 Tint;\nfragment F { void main() {} }\n"
                              "technique T { pass P { VertexProgram = PassVS; FragmentProgram = F; } }\n";
    GfxRef<GfxEffect> conflicting;
    std::string errors;
    // A failed creation leaves the out reference empty as well as returning E_FAIL.
    EXPECT_EQ(CreateEffect(device.Get(), other, pool.Get(), conflicting.Put(), &errors), E_FAIL);
    EXPECT_FALSE(conflicting);
    EXPECT_NE(errors.find("test.fx(16): error: shared parameter 'Tint'"), std::string::npos) << errors;

    const GfxEffectHandle tint = first->GetParameterByName(kNoEffectHandle, "Tint");
    // Five floats make 20 bytes, one float more than the 16 bytes of Tint, so the too large size
    // below still reads inside the array.
    const float v[5] = {};
    EXPECT_EQ(first->SetValue(tint, v, 20), D3DERR_INVALIDCALL); // larger than the parameter
    EXPECT_EQ(first->SetValue(tint, v, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(first->SetValue(tint, v, 12), D3D_OK); // its first components
    // The next calls fail for different reasons: a null matrix, a texture given to a float4, no
    // handle, and a handle of the wrong kind. Techniques and parameters share one handle type, so
    // the compiler cannot catch the last mistake.
    EXPECT_EQ(first->SetMatrix(tint, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(first->SetTexture(tint, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(first->SetFloat(kNoEffectHandle, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(first->SetFloat(first->GetTechnique(0), 1), D3DERR_INVALIDCALL); // a technique is no parameter
    EXPECT_EQ(first->GetParameterByName(kNoEffectHandle, "Missing"), kNoEffectHandle);
    // Begin has not been called, so there is no open run for BeginPass or End to act on.
    EXPECT_EQ(first->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(first->End(), D3DERR_INVALIDCALL);

    GfxRef<GfxEffect> broken;
    EXPECT_EQ(CreateEffect(device.Get(), "technique", pool.Get(), broken.Put(), &errors), E_FAIL);
    // errors still held the message of the conflicting effect. Comparing the whole string shows
    // that a new failure replaces old text instead of adding to it.
    EXPECT_EQ(errors, "test.fx(1): error: technique name expected at the end of the file");
}

// ---- On the OpenGL device ----

// Passes every call on to the device and writes down what it was.
class RecordingHook : public GfxEffectStateHook
{
public:
    // Keeps a plain pointer without taking a reference, so the device has to outlive the hook.
    explicit RecordingHook(GlDevice* target) : device(target) {}

    // Holds one entry per call, in call order. Tests compare it as a whole and clear it between
    // steps.
    std::vector<std::string> calls;

    // States are logged as plain numbers: switching off ZEnable gives "RS 7=0". The device's own
    // result is returned, so the effect sees the same success or failure as it would without the
    // hook.
    GfxResult SetRenderState(GfxRenderState state, uint32_t value) override
    {
        calls.push_back("RS " + std::to_string(state) + "=" + std::to_string(value));
        return device->SetRenderState(state, value);
    }
    GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value) override
    {
        calls.push_back("SS " + std::to_string(sampler) + "." + std::to_string(type) + "=" + std::to_string(value));
        return device->SetSamplerState(sampler, type, value);
    }
    GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture) override
    {
        // Logs whether a texture was set, not which one. Two different textures on stage 0 both
        // give "Texture 0".
        calls.push_back("Texture " + std::to_string(stage) + (texture ? "" : " null"));
        return device->SetTexture(stage, texture);
    }
    GfxResult SetVertexShader(GfxEffectShader* shader) override
    {
        // A null shader is a legal argument here, so it is tested before its description is read.
        calls.push_back("VS " + (shader ? shader->Desc().name : std::string("null")));
        return device->SetVertexShader(shader);
    }
    GfxResult SetPixelShader(GfxEffectShader* shader) override
    {
        calls.push_back("PS " + (shader ? shader->Desc().name : std::string("null")));
        return device->SetPixelShader(shader);
    }
    GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        // Float constants are logged as start and count of four-component registers: "VSF 0+4"
        // would be one 4x4 matrix. The integer and boolean versions log the start alone.
        calls.push_back("VSF " + std::to_string(start) + "+" + std::to_string(count));
        return device->SetVertexShaderConstantF(start, data, count);
    }
    GfxResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        calls.push_back("VSI " + std::to_string(start));
        return device->SetVertexShaderConstantI(start, data, count);
    }
    GfxResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        calls.push_back("VSB " + std::to_string(start));
        return device->SetVertexShaderConstantB(start, data, count);
    }
    GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        calls.push_back("PSF " + std::to_string(start) + "+" + std::to_string(count));
        return device->SetPixelShaderConstantF(start, data, count);
    }
    GfxResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        calls.push_back("PSI " + std::to_string(start));
        return device->SetPixelShaderConstantI(start, data, count);
    }
    GfxResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        calls.push_back("PSB " + std::to_string(start));
        return device->SetPixelShaderConstantB(start, data, count);
    }

private:
    GlDevice* device;
};

class EffectOnGl : public GlFixture
{
protected:
    // A skip or fatal failure in the base SetUp returns from that function but not from this one.
    // Without the check, the lines below would go on with a device that may not exist.
    void SetUp() override
    {
        GlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(device->CreateVertexDeclaration(kGlTestDeclaration, declaration.Put()), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), D3D_OK);
        pool = GfxRef<GfxEffectPool>(GfxEffectPool::Create());
    }
    // Releases in the reverse order of creation: effects before the pool they joined, and
    // everything made by the device before the base class takes the device down.
    void TearDown() override
    {
        effects.clear();
        pool.Reset();
        declaration.Reset();
        GlFixture::TearDown();
    }

    // Four strip vertices give two triangles that cover the whole target. Vertex colour is 0
    // because the fragment programs drawn with this helper do not read it.
    void Draw() const
    {
        const GlTestVertex quad[] = {
            {-1, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 1, 0}, {-1, -1, 0.5f, 0, 0, 1}, {1, -1, 0.5f, 0, 1, 1}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(GlTestVertex)), D3D_OK);
    }

    GfxRef<GfxVertexDeclaration> declaration;
    GfxRef<GfxEffectPool> pool;
};

TEST_F(EffectOnGl, ASharedValueSetThroughOneEffectDrawsThroughAnother)
{
    GfxEffect* setter = Compile(kSharedTint, pool.Get());
    GfxEffect* drawer = Compile(kSharedTint, pool.Get());
    ASSERT_TRUE(setter && drawer);
    const float green[4] = {0, 1, 0, 1};
    ASSERT_EQ(setter->SetVector(setter->GetParameterByName(kNoEffectHandle, "Tint"), green), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    uint32_t passes = 0;
    // With this flag Begin saves no device state, so End puts none back. This test does not look
    // at state afterwards.
    ASSERT_EQ(drawer->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(passes, 1u);
    ASSERT_EQ(drawer->BeginPass(0), D3D_OK);
    Draw();
    EXPECT_EQ(Target().At(3, 3), 0xFF00FF00u);
    // Set through the other effect while the pass is open: seen at the commit.
    const float blue[4] = {0, 0, 1, 1};
    ASSERT_EQ(setter->SetVector(setter->GetParameterByName(kNoEffectHandle, "Tint"), blue), D3D_OK);
    // An open pass keeps the constants it was given. Without this commit the second draw would
    // still be green.
    ASSERT_EQ(drawer->CommitChanges(), D3D_OK);
    Draw();
    EXPECT_EQ(Target().At(3, 3), 0xFF0000FFu);
    ASSERT_EQ(drawer->EndPass(), D3D_OK);
    ASSERT_EQ(drawer->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

// One program that does not compile must not make the whole effect fail. Creation succeeds, and
// the failure shows up when the technique using that program is validated.
TEST_F(EffectOnGl, TheFirstValidTechniqueIsFoundAndCompileErrorsNameTheLine)
{
    const std::string text = std::string(kGlPassThroughProgram) + R"(
fragment Broken
{
    void main()
    {
        FragColor = undeclaredThing;
    }
}
fragment Fine { void main() { FragColor = vec4(1.0); } }
technique NeedsBroken { pass P { VertexProgram = PassVS; FragmentProgram = Broken; } }
technique Works { pass P { VertexProgram = PassVS; FragmentProgram = Fine; } }
)";
    GfxRef<GfxEffect> effect;
    std::string errors;
    ASSERT_EQ(CreateEffect(device.Get(), text, pool.Get(), effect.Put(), &errors), D3D_OK);
    GfxEffectHandle technique = kNoEffectHandle;
    ASSERT_EQ(effect->FindNextValidTechnique(kNoEffectHandle, &technique), D3D_OK);
    EXPECT_EQ(technique, effect->GetTechniqueByName("Works"));
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechniqueByName("NeedsBroken")), E_FAIL);
    // The search continues after the handle passed in. Works is the last technique, so the call
    // succeeds and replaces the 1 with kNoEffectHandle.
    GfxEffectHandle next = 1;
    ASSERT_EQ(effect->FindNextValidTechnique(technique, &next), D3D_OK);
    EXPECT_EQ(next, kNoEffectHandle);
    GfxEffectTechniqueDesc desc;
    ASSERT_EQ(effect->GetTechniqueDesc(technique, &desc), D3D_OK);
    EXPECT_EQ(desc.Name, "Works");
    EXPECT_EQ(desc.Passes, 1u);
    // The compiler's message points into the effect file: line 21 holds the bad name.
    EXPECT_NE(effect->CompileLog().find("program 'Broken' does not compile"), std::string::npos);
    EXPECT_NE(effect->CompileLog().find("test.fx(21)"), std::string::npos) << effect->CompileLog();
    EXPECT_EQ(errors, effect->CompileLog());
    device->TakeGlErrors(); // the failed compile is reported by the driver on purpose
}

TEST_F(EffectOnGl, PassesGoThroughTheHookAndCommitOnlyWhatChanged)
{
    // Unused is declared but read by no program, to show that it is not sent. Mode is an int, so a
    // constant call other than the float one is seen too.
    const std::string text = std::string(kGlPassThroughProgram) + R"(
shared texture tex0;
float4 Tint = {1, 1, 1, 1};
float4x4 Unused;
int Mode = 1;
sampler2D Diffuse { Texture = tex0; MinFilter = Point; MagFilter = Point; }
fragment TexFS
{
    in vec4 color; in vec2 uv;
    void main() { FragColor = (Mode == 1 ? texture(Diffuse, uv) : vec4(1.0)) * Tint; }
}
technique Main { pass P0 { VertexProgram = PassVS; FragmentProgram = TexFS; ZEnable = false; CullMode = None; } }
)";
    GfxEffect* effect = Compile(text, pool.Get());
    ASSERT_TRUE(effect);
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t white = 0xFFFFFFFFu;
    std::memcpy(locked.pBits, &white, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "tex0"), texture.Get()), D3D_OK);

    GfxRef<RecordingHook> hook(new RecordingHook(device.Get()));
    // From here on the effect's calls go through the hook. Calls the test makes on the device
    // directly bypass it and do not appear in the log.
    ASSERT_EQ(effect->SetStateManager(hook.Get()), D3D_OK);
    // This mode would cull the clockwise quad, so the draw depends on the pass setting CullMode to
    // None. It also gives End a recognisable value to restore.
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK); // saves what the passes change
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // In order: ZEnable off, CullMode none, texture, min and mag filter of sampler 0, both
    // programs, then Tint as one float register and Mode as an integer. Begin itself adds nothing
    // to the list.
    const std::vector<std::string> pass = {
        "RS 7=0", "RS 22=1", "Texture 0", "SS 0.6=1", "SS 0.5=1", "VS PassVS", "PS TexFS", "PSF 0+1", "PSI 0",
    };
    EXPECT_EQ(hook->calls, pass); // the unused matrix is not sent
    Draw();
    EXPECT_EQ(Target().At(3, 3), 0xFFFFFFFFu);

    hook->calls.clear();
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_TRUE(hook->calls.empty());
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(effect->SetVector(effect->GetParameterByName(kNoEffectHandle, "Tint"), half), D3D_OK);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    // Tint alone is sent again; neither Mode nor the render states are repeated.
    EXPECT_EQ(hook->calls, std::vector<std::string>{"PSF 0+1"});
    Draw();
    // Half of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1. The mask
    // picks the blue channel.
    EXPECT_LE(std::abs(static_cast<int>(Target().At(3, 3) & 0xFF) - 128), 1);

    hook->calls.clear();
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    // End put back what Begin saved: the caller's cull mode among it.
    uint32_t cull = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    EXPECT_EQ(cull, D3DCULL_CW);
    // The log was cleared before EndPass, so entries here show that putting state back also goes
    // through the hook.
    EXPECT_FALSE(hook->calls.empty());
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(effect->SetStateManager(nullptr), D3D_OK);
    // tex0 is a pooled parameter. Clearing it keeps the pool from referring to the texture after
    // this test.
    effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "tex0"), nullptr);
}

TEST_F(EffectOnGl, ProgramsAreMadeAgainAfterALostContext)
{
    GfxEffect* effect = Compile(kSharedTint, pool.Get());
    ASSERT_TRUE(effect);
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(effect->SetVector(effect->GetParameterByName(kNoEffectHandle, "Tint"), red), D3D_OK);
    // The order matters: the effect is told of the loss before the device is reset, and told of
    // the reset only after it has succeeded. The vertex declaration is dropped before the reset
    // and made again afterwards.
    device->SimulateDeviceLoss();
    ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
    device->EndDeviceLoss();
    declaration.Reset();
    GfxPresentParameters pp = Parameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(effect->OnResetDevice(), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kGlTestDeclaration, declaration.Put()), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    Run(effect, [&] { Draw(); });
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Red was set before the loss and not again, so the value must have outlived the remaking of
    // the programs.
    EXPECT_EQ(Target().At(3, 3), 0xFFFF0000u);
}

} // namespace
