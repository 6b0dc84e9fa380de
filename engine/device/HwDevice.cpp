/*
 * Draws for the engine through a hardware Direct3D device and compiled effects. Init brings up the
 * base device and loads a pool effect and the effects of the render modes; SetRenderMode then
 * chooses the vertex layout and the effect. Values the effects share are set through the pool
 * effect and, while a pass is open, committed at once so that the next draw sees them. Mesh and
 * fan draws use the caller's open pass or else run through the effect's passes themselves.
 * DeviceReset builds the declarations and surfaces that Restore lets go of, and a captured frame
 * can stand in for the clear when a scene begins.
 */
#include "engine/device/HwDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/DirectXErrorLog.h"
#include "core/base/Program.h"
#include "core/image/ImageUtils.h"
#include "core/io/ResourceRegistry.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/text/TextUtils.h"
#include "engine/device/EffectStateManager.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/RenderHost.h"
#include "engine/model/Model.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/CubeTexture.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

// A failure is logged and the caller carries on, so this suits calls whose failure costs a draw or
// a state and not the device.
void Check(GfxResult result)
{
    if (GfxFailed(result))
        LogDirectXError(result);
}

// The vertex declarations of the seven formats.
constexpr GfxVertexElement kModelElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};
// Stream 0 holds 12 bytes of position, 12 of normal and 8 of texture coordinates, the 32-byte
// stride of SetVertexStream. The colour comes from stream 1 at 4 bytes a vertex, as SetColorStream
// binds it.
constexpr GfxVertexElement kModelColorElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END,
};
// The second pair of texture coordinates comes from stream 1, with the 8-byte stride of
// SetLightmapStream.
constexpr GfxVertexElement kModelLightmapElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END,
};
// 12 bytes of position and 4 of colour make the 16-byte stride used by SetLineStream and
// DrawLines.
constexpr GfxVertexElement kLineElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END,
};
// POSITIONT marks positions that are already in screen space, so the vertex transform is skipped.
// The sizes 16, 4 and 8 add up to the stride of 28 in DrawFanScreen.
constexpr GfxVertexElement kScreenElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};
// 12, 4 and 8 bytes make the stride of 24 that the colour-uv draws pass.
constexpr GfxVertexElement kColorUVElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};
// Indexed by a render mode's vertexFormat, so the order must follow that enumeration. Places 3 and
// 5 share the line layout.
constexpr const GfxVertexElement* kDeclarations[VertexFormatCount] = {
    kModelElements,  kModelColorElements, kModelLightmapElements, kLineElements,
    kScreenElements, kLineElements,       kColorUVElements,
};

constexpr const char* kPerfHudAdapter = "NVIDIA NVPerfHUD";

// Takes the pointer by reference so that the caller's own variable becomes null; a second call
// then does nothing.
template <class T>
void ReleaseAndNull(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

HwDevice::HwDevice() : StateManager(new EffectStateManager()) {}

HwDevice::~HwDevice()
{
    // The base class's destructor runs after this body, so these device objects are let go before
    // anything the base releases.
    ReleaseSurfaces();
    for (auto*& declaration : VertexDeclarations)
        ReleaseAndNull(declaration);
    ReleaseAndNull(StateManager);
    AssignResource(PoolShader, static_cast<Shader*>(nullptr));
    for (Shader*& shader : ModeShaders)
        AssignResource(shader, static_cast<Shader*>(nullptr));
}

EffectStateManager* HwDevice::CurrentStateManager()
{
    // Besides a missing or software device, a Device of another class also gives null, through the
    // cast below. Callers must expect it.
    if (!CurrentDevice || CurrentDevice->IsSoftware())
        return nullptr;
    auto* hardware = dynamic_cast<HwDevice*>(CurrentDevice);
    return hardware ? hardware->StateManager : nullptr;
}

void HwDevice::ReleaseSurfaces()
{
    ReleaseAndNull(RenderTarget);
    ReleaseAndNull(DepthStencil);
    ReleaseAndNull(CaptureColor);
    ReleaseAndNull(CaptureDepth);
}

// ---- Creation ----

bool HwDevice::Init(GfxWindow viewWindow, LiveviewWin* liveviewWindow)
{
    // The base class must come first: the state manager and the effect compiler both need the
    // device it creates.
    if (!Device::Init(viewWindow, liveviewWindow))
        return false;
    StateManager->Reset(D3DDevice);
    if (!LoadShaders()) {
        Program::Log("Hardware renderer: the effects cannot run on this device.");
        return false;
    }
    return true;
}

bool HwDevice::LoadShaders()
{
    // The compiler must be in place before the first Shader below is built.
    FrameworkEffect::Install();
    ResourceRegistry* registry = Resources::Get().GetRegistry(Resources::RegistryKind::Shaders);
    // The pool effect, then one per mode. Each is compiled on trial: an
    // effect that cannot run here fails the device instead of the program,
    // and only when every effect runs do they enter the registry.
    std::vector<const char*> files{kDefaultShaderFile};
    for (int32_t mode = 0; mode < RenderModeCount; ++mode)
        files.push_back(kRenderModes[mode].effectFile);
    std::vector<std::unique_ptr<Shader>> compiled;
    {
        Shader::TrialScope trial;
        for (const char* file : files) {
            // An effect that is already registered, for instance by an earlier device, is not
            // compiled again.
            if (registry->Find(file))
                continue;
            // Several modes may name the same file. It is compared without regard to case with
            // those compiled in this run, so the names "a.fx", "b.fx" and "A.fx" compile two
            // effects.
            bool already = false;
            for (const auto& shader : compiled)
                already = already || EqualsNoCase(shader->name, file);
            if (already)
                continue;
            auto shader = std::make_unique<Shader>(file);
            // Leaving here destroys the effects compiled so far along with the list, and the
            // registry has not been touched.
            if (shader->Failed())
                return false;
            compiled.push_back(std::move(shader));
        }
    }
    for (auto& shader : compiled)
        registry->Add(std::move(shader));
    // The shaders are looked up by name after registration, so that the lookups can find the ones
    // just added.
    AssignResource(PoolShader, Resources::GetShader(kDefaultShaderFile));
    for (int32_t mode = 0; mode < RenderModeCount; ++mode)
        AssignResource(ModeShaders[static_cast<size_t>(mode)], Resources::GetShader(kRenderModes[mode].effectFile));
    return true;
}

bool HwDevice::CheckTextureMemory()
{
    // Starts afresh at each call, so a low-memory mark from an earlier device does not stick.
    LowMemory = IsSoftware();
    // Bytes to megabytes: 268435456 shifted right by 20 is 256.
    const uint32_t megabytes = D3DDevice->GetAvailableTextureMem() >> 20;
    if (megabytes < 30) {
        Program::Log("Insufficient video memory (%d MB) -- minimum is 32 MB.", static_cast<int>(megabytes));
        return false;
    }
    // From 30 to 99 MB the device runs but is marked as low on memory; from 100 MB upwards the
    // value set at the top stands.
    if (megabytes < 100)
        LowMemory = true;
    Program::Log("Adapter reports %d MB video memory.", static_cast<int>(megabytes));
    return true;
}

bool HwDevice::CheckHardwareCaps()
{
    GfxCaps caps;
    if (!Direct3D || GfxFailed(Direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
        Program::Log("No hardware support");
        return false;
    }
    const std::string description = GetAdapterDescription();
    Program::Log("HAL adapter description: %s", description.c_str());
    // A driver that draws on the processor is refused unless the environment variable read in
    // ProcessorRendererAllowed lets it through.
    if (IsProcessorRenderer(description) && !ProcessorRendererAllowed()) {
        // Such a renderer is much slower than the software device.
        Program::Log("Hardware renderer: %s draws on the processor; the software renderer is faster",
                     description.c_str());
        return false;
    }
    // The conditional flag outweighs the power-of-two flag: an adapter that reports both is
    // treated as able to take other sizes.
    Pow2Only = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    if (Pow2Only) {
        const bool conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
        if (conditional)
            Pow2Only = false;
        Program::Log("Non-pow2 textures are %s supported", conditional ? "conditionally" : "not");
    } else {
        Program::Log("Non-pow2 textures are unconditionally supported");
    }

    const bool pure = (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0;
    const bool hwtl = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // One shortfall is enough to refuse the device: 2048-texel textures do not help an adapter
    // that binds a single texture at a time. The log lines below give the measured values, from
    // which the refusal can be explained.
    if (caps.MaxTextureWidth < 1024 || caps.MaxTextureHeight < 1024 || caps.MaxTextureBlendStages < 3 || !pure ||
        !hwtl || caps.MaxSimultaneousTextures < 2 || (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) == 0) {
        Program::Log("Insufficient device caps for hardware support");
        Program::Log("maxtex=%d, mintex=%d, texblend=%d, simultex=%d, filtercaps=%XH, vshader=%XH, pure=%d, hwtl=%d",
                     static_cast<int>(caps.MaxTextureWidth), static_cast<int>(caps.MaxTextureHeight),
                     static_cast<int>(caps.MaxTextureBlendStages), static_cast<int>(caps.MaxSimultaneousTextures),
                     caps.TextureFilterCaps, caps.VertexShaderVersion & 0xFFFFu, pure ? 1 : 0, hwtl ? 1 : 0);
        Program::Log("caps=%XH, caps2=%XH, caps3=%XH, rastercaps=%XH", caps.Caps, caps.Caps2, caps.Caps3,
                     caps.RasterCaps);
        return false;
    }

    GfxDisplayMode mode;
    if (GfxFailed(Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        Program::Log("Compatible display mode not found");
        return false;
    }
    Program::Log("Using display format %s", PixelFormatName(mode.Format));
    // Display formats other than these are refused. The 16-bit format is matched with a 16-bit
    // depth buffer and the others with a 24-bit one, the same split that CreateDevice makes.
    switch (mode.Format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        Program::Log("24-bit zbuffer available");
        break;
    case D3DFMT_R5G6B5:
        Program::Log("16-bit zbuffer available");
        break;
    default:
        Program::Log("Compatible display mode not found");
        return false;
    }
    // Before the device exists there is nothing to ask for its memory. CreateDevice calls
    // CheckTextureMemory itself once it has one.
    if (!D3DDevice)
        return true;
    return CheckTextureMemory();
}

bool HwDevice::IsProcessorRenderer(std::string_view renderer)
{
    // The names are searched for anywhere in the description, ignoring case, so "LLVMpipe (256
    // bits)" matches.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
        if (FindNoCase(renderer, name) != std::string_view::npos)
            return true;
    }
    return false;
}

bool HwDevice::ProcessorRendererAllowed()
{
    const char* allowed = std::getenv("BRELLOW_SOFTWARE_GL");
    // Just the text "1" counts; an unset variable or "true" does not. The null test comes first
    // because a string_view must not be built from a null pointer.
    return allowed && std::string_view(allowed) == "1";
}

int32_t HwDevice::CheckMultisample(bool fullscreen)
{
    if (!Direct3D)
        return 0;
    // Four samples are tried before two, and a count is taken if both the depth and the display
    // format support it. DepthFormat and DisplayFormat must therefore be set before this is
    // called. A result of 0 means no multisampling.
    for (GfxMultisampleType samples : {D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_2_SAMPLES}) {
        if (GfxSucceeded(Direct3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, DepthFormat,
                                                              !fullscreen, samples, nullptr)) &&
            GfxSucceeded(Direct3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, DisplayFormat,
                                                              !fullscreen, samples, nullptr)))
            return static_cast<int32_t>(samples);
    }
    return 0;
}

// Does more than fill in a structure: it drops a held capture, picks MultisampleType, may raise or
// lower MaxAnisotropy and moves the viewport. CreateDevice and ResetDevice both rely on these
// effects, so it must run before the device is made or reset.
GfxPresentParameters HwDevice::BuildPresentParameters(uint32_t* behavior)
{
    Capture = CaptureNone;
    // The walkthrough window presents full screen at the full-screen
    // resolution; windowed, the view window does at its own size.
    uint32_t width = 0;
    uint32_t height = 0;
    // Fills in width and height through references. They are used for the viewport even when
    // windowed.
    const GfxWindow window = PresentationWindow(width, height);
    MultisampleType = RenderHost::Get().IsAntiAliasingEnabled() ? CheckMultisample(Fullscreen) : 0;

    GfxPresentParameters parameters;
    // A size of 0 in windowed mode makes Direct3D take the size of the window's client area.
    parameters.BackBufferWidth = Fullscreen ? width : 0;
    parameters.BackBufferHeight = Fullscreen ? height : 0;
    parameters.BackBufferFormat = DisplayFormat;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = static_cast<GfxMultisampleType>(MultisampleType);
    parameters.MultiSampleQuality = 0;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = !Fullscreen;
    parameters.EnableAutoDepthStencil = true;
    parameters.AutoDepthStencilFormat = DepthFormat;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    GfxCaps caps;
    const bool capsKnown = GfxSucceeded(Direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps));
    // Vertex shaders of version 1.1 are the least needed for hardware processing. If the
    // capabilities cannot be read, software processing is chosen and MaxAnisotropy keeps its old
    // value.
    if (capsKnown && caps.VertexShaderVersion >= GfxVertexShaderVersion(1, 1)) {
        *behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        Program::Log("Using hardware vertex processing");
        MaxAnisotropy = caps.MaxAnisotropy;
    } else {
        *behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        Program::Log("Using software vertex processing");
    }
    // A window without area leaves the viewport as it was, so no viewport of size 0 is set from
    // here.
    if (width > 0 && height > 0)
        SetViewportSize(width, height);
    return parameters;
}

bool HwDevice::CreateDevice()
{
    Program::Log("Hardware renderer: Creating device.");
    if (!CheckHardwareCaps())
        return false;
    GfxDisplayMode mode;
    // Asked again here because the check above keeps the mode to itself.
    const GfxResult modeResult = Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    if (GfxFailed(modeResult)) {
        Program::Log("Unable to get adapter display mode (rc=%XH)", static_cast<unsigned>(modeResult));
        return false;
    }
    DisplayFormat = mode.Format;
    // Both formats must be known before the parameters are built, as the multisample check reads
    // them. A 5-6-5 display gets 16-bit depth, the others 24-bit.
    DepthFormat = DisplayFormat == D3DFMT_R5G6B5 ? D3DFMT_D16 : D3DFMT_D24X8;

    uint32_t behavior = 0;
    GfxPresentParameters parameters = BuildPresentParameters(&behavior);

    uint32_t adapter = D3DADAPTER_DEFAULT;
    GfxDeviceType type = D3DDEVTYPE_HAL;
    // The first adapter whose description equals the given name is used with the reference device
    // type. Without a match, the default adapter and the hardware type stay.
    for (uint32_t i = 0; i < Direct3D->GetAdapterCount(); ++i) {
        GfxAdapterIdentifier identifier;
        if (GfxSucceeded(Direct3D->GetAdapterIdentifier(i, 0, &identifier)) &&
            identifier.Description == kPerfHudAdapter) {
            adapter = i;
            type = D3DDEVTYPE_REF;
            break;
        }
    }

    // The flag keeps Direct3D from lowering the processor's floating-point precision, which would
    // change the results of the program's own calculations.
    GfxResult result = Direct3D->CreateDevice(adapter, type, parameters.hDeviceWindow,
                                              behavior | D3DCREATE_FPU_PRESERVE, &parameters, &D3DDevice);
    if (GfxFailed(result)) {
        Program::Log("Trying 16-bit zbuffer");
        // One more try with a smaller depth buffer. The member changes with the parameter, so that
        // later resets and the capture's depth surface use the format that worked.
        DepthFormat = D3DFMT_D16;
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        result = Direct3D->CreateDevice(adapter, type, parameters.hDeviceWindow, behavior | D3DCREATE_FPU_PRESERVE,
                                        &parameters, &D3DDevice);
        if (GfxFailed(result)) {
            D3DDevice = nullptr;
            Program::Log("CreateDevice failed: %s (%XH)", GfxResultText(result), static_cast<unsigned>(result));
            return false;
        }
    }
    // Available memory can be asked only of a device that exists, so one with too little is made
    // and then released again.
    if (!CheckTextureMemory()) {
        ReleaseAndNull(D3DDevice);
        return false;
    }
    Program::Log("Hardware device created successfully");
    return true;
}

void HwDevice::ResetDevice()
{
    uint32_t behavior = 0;
    // Rebuilt at each reset, since the window, full-screen mode or anti-aliasing setting may have
    // changed. The vertex processing choice is a creation flag, which Reset does not take.
    GfxPresentParameters parameters = BuildPresentParameters(&behavior);
    if (!D3DDevice || GfxFailed(D3DDevice->Reset(&parameters)))
        Program::Log("Device reset failed");
}

void HwDevice::DeviceReset()
{
    // A reset device holds none of the states the manager remembers.
    StateManager->Reset(D3DDevice);
    // The same index picks the element list and the slot, so SetRenderMode can use vertexFormat
    // directly. Old declarations are released first, as creating one overwrites the pointer.
    for (size_t format = 0; format < VertexDeclarations.size(); ++format) {
        ReleaseAndNull(VertexDeclarations[format]);
        Check(D3DDevice->CreateVertexDeclaration(kDeclarations[format], &VertexDeclarations[format]));
    }
    Device::DeviceReset();
    // The getters below each hand out a new reference, so the ones held from before must be given
    // up first or they would leak.
    ReleaseAndNull(RenderTarget);
    ReleaseAndNull(DepthStencil);
    Check(D3DDevice->GetRenderTarget(0, &RenderTarget));
    Check(D3DDevice->GetDepthStencilSurface(&DepthStencil));
    ReleaseAndNull(CaptureColor);
    ReleaseAndNull(CaptureDepth);
    // No capture with anti-aliasing: the copies need plain surfaces.
    if (MultisampleType != 0)
        return;
    // Same size and format as the view, so that StretchRect copies without scaling or converting.
    GfxResult result = D3DDevice->CreateRenderTarget(Viewport.Width, Viewport.Height, DisplayFormat,
                                                     D3DMULTISAMPLE_NONE, 0, true, &CaptureColor);
    if (GfxFailed(result)) {
        CaptureColor = nullptr;
        Program::Log("HwDevice: Failed to create back buffer for capturing %s (%XH)", GfxResultText(result),
                     static_cast<unsigned>(result));
        return;
    }
    result = D3DDevice->CreateDepthStencilSurface(Viewport.Width, Viewport.Height, DepthFormat, D3DMULTISAMPLE_NONE, 0,
                                                  false, &CaptureDepth);
    // A capture needs both surfaces. If the depth surface fails, the colour one goes too, and
    // CaptureFrame has a simple test for whether it can work.
    if (GfxFailed(result)) {
        CaptureDepth = nullptr;
        Program::Log("HwDevice: Failed to create depth buffer for capturing %s (%XH)", GfxResultText(result),
                     static_cast<unsigned>(result));
        ReleaseAndNull(CaptureColor);
    }
}

void HwDevice::Restore()
{
    // Direct3D refuses to reset a device while such surfaces are still held, so they are released
    // before the reset. DeviceReset fetches or creates them again.
    ReleaseSurfaces();
    for (auto*& declaration : VertexDeclarations)
        ReleaseAndNull(declaration);
    Device::Restore();
}

// ---- Frame state ----

Shader& HwDevice::Pool()
{
    // The pool shader must have been assigned by LoadShaders before this is called; the pointer is
    // not tested here.
    PoolShader->Use();
    return *PoolShader;
}

void HwDevice::SetDefaultStates()
{
    // The manager forgets its remembered states before the lines below write to the device
    // directly, so it cannot go by values from before them.
    StateManager->Reset(D3DDevice);
    // Handles are looked up by name once and kept. The parameter setters index this array, so the
    // loop must come before the SetParameterFloats calls further down and before a frame sets its
    // values.
    for (int32_t i = 0; i < SharedParameterCount; ++i)
        ParameterHandles[static_cast<size_t>(i)] = Pool().GetParameterByName(kSharedParameters[i].name);

    GfxDevice* device = D3DDevice;
    const std::pair<GfxRenderState, uint32_t> renderStates[] = {
        {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_STENCILENABLE, 0},        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, 1},       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_CLIPPING, 1},
        {D3DRS_LIGHTING, 0},           {D3DRS_SPECULARENABLE, 0},       {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    };
    for (const auto& [state, value] : renderStates)
        device->SetRenderState(state, value);
    // A maximum of 1 means no anisotropy at all, so at least 2 is required along with the user's
    // setting.
    const bool anisotropic = MaxAnisotropy >= 2 && RenderHost::Get().IsAnisotropicFilteringEnabled();
    for (uint32_t sampler = 0; sampler < 4; ++sampler) {
        if (anisotropic) {
            device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
            device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, MaxAnisotropy);
        } else {
            device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        }
        device->SetSamplerState(sampler, D3DSAMP_BORDERCOLOR, 0xFFFFFF);
        device->SetTexture(sampler, nullptr);
    }
    for (uint32_t stage = 0; stage < 4; ++stage) {
        // Stage 0 passes its first argument through, which at that stage is the interpolated
        // vertex colour. The later stages are switched off.
        const uint32_t op = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        device->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
        device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_CURRENT);
        device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    }
    for (uint32_t sampler = 0; sampler < 4; ++sampler)
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_FILLMODE, RenderHost::Get().IsWireframeEnabled() ? D3DFILL_WIREFRAME : D3DFILL_SOLID);

    // A fixed value that depends on whether a walkthrough runs when the states are set; no clock
    // is read.
    const float simTime = RenderHost::Get().IsWalkthroughRunning() ? 0.1f : 0.0f;
    const float nearScale[2] = {4.0f, 4.0f};
    const float farScale[2] = {0.02f, 0.02f};
    const float terrainFarScale[2] = {0.25f, 0.25f};
    SetParameterFloats(ParamSimTime, &simTime, 1);
    SetParameterFloats(ParamNearDetailScale, nearScale, 2);
    SetParameterFloats(ParamFarDetailScale, farScale, 2);
    SetParameterFloats(ParamTerrainFarDetailScale, terrainFarScale, 2);
    device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, RenderHost::Get().IsAntiAliasingEnabled() ? 1 : 0);
}

Shader* HwDevice::ModeShader()
{
    // A mode outside the table, such as -1, falls back to mode 0, so the array is not read out of
    // bounds.
    const size_t mode = RenderMode >= 0 && RenderMode < RenderModeCount ? static_cast<size_t>(RenderMode) : 0;
    return ModeShaders[mode];
}

void HwDevice::CommitInPass()
{
    // A value changed between an effect's BeginPass and EndPass reaches the device through
    // CommitChanges. Outside a pass the next BeginPass picks it up, so the call is left out.
    if (InPass)
        if (Shader* shader = ModeShader())
            shader->CommitChanges();
}

void HwDevice::SetParameterTexture(SharedParameter parameter, GfxBaseTexture* texture)
{
    // Set on the pool effect, not on the mode's own. The commit that follows goes to the mode's
    // effect, which sees the value because the two share it.
    Pool().SetTexture(ParameterHandles[static_cast<size_t>(parameter)], texture);
    CommitInPass();
}

void HwDevice::SetParameterFloats(SharedParameter parameter, const float* values, uint32_t count)
{
    Pool().SetFloats(ParameterHandles[static_cast<size_t>(parameter)], values, count);
    CommitInPass();
}

void HwDevice::SetParameterMatrix(SharedParameter parameter, const Matrix& matrix)
{
    Pool().SetMatrix(ParameterHandles[static_cast<size_t>(parameter)], matrix);
    CommitInPass();
}

// ---- Capture ----

void HwDevice::ClearCapture()
{
    Capture = CaptureNone;
}

CaptureState HwDevice::GetCaptureState() const
{
    return Capture;
}

void HwDevice::CaptureFrame()
{
    // The surfaces are missing with anti-aliasing on, after a failed creation or after an earlier
    // failed copy. In these cases the state falls back to none and scenes are drawn in full.
    if (Lost || !CaptureColor || !CaptureDepth) {
        Capture = CaptureNone;
        return;
    }
    // Without a frame to render there is nothing to capture.
    Capture = CaptureCapturing;
    // While the state is CaptureCapturing, Present returns at once and EndScene leaves out the
    // frame rate. The frame therefore stays in the render target, free of that text, and is not
    // lost to a buffer swap.
    if (!RenderHost::Get().RenderFrame()) {
        Capture = CaptureNone;
        return;
    }
    // Colour first, then depth; depthFailed records which copy failed so that the log can name it.
    GfxResult result = D3DDevice->StretchRect(RenderTarget, nullptr, CaptureColor, nullptr, D3DTEXF_NONE);
    bool depthFailed = false;
    if (GfxSucceeded(result)) {
        result = D3DDevice->StretchRect(DepthStencil, nullptr, CaptureDepth, nullptr, D3DTEXF_NONE);
        depthFailed = GfxFailed(result);
    }
    if (GfxFailed(result)) {
        if (depthFailed)
            Program::Log("HwDevice: Failed to capture depth buffer %s (%XH)", GfxResultText(result),
                         static_cast<unsigned>(result));
        else
            Program::Log("HwDevice: Failed to capture back buffer %s (%XH)", GfxResultText(result),
                         static_cast<unsigned>(result));
        // Without the surfaces, later calls stop at the first test until DeviceReset creates them
        // again, so the failure is not repeated with each frame.
        ReleaseAndNull(CaptureColor);
        ReleaseAndNull(CaptureDepth);
        Capture = CaptureNone;
        return;
    }
    Capture = CaptureCaptured;
}

// ---- Resources and streams ----

GfxResult HwDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                       GfxVertexBuffer** buffer)
{
    return D3DDevice->CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

GfxResult HwDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                      GfxIndexBuffer** buffer)
{
    return D3DDevice->CreateIndexBuffer(length, usage, format, pool, buffer);
}

GfxResult HwDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                  GfxPool pool, GfxTexture** texture)
{
    return D3DDevice->CreateTexture(width, height, levels, usage, format, pool, texture);
}

void HwDevice::SetRenderMode(int32_t mode)
{
    Device::SetRenderMode(mode);
    // For a mode without an entry, the base class still takes the new mode but the old vertex
    // declaration stays bound.
    const RenderModeInfo* info = RenderModeInfoOf(mode);
    if (!info)
        return;
    Check(D3DDevice->SetVertexDeclaration(VertexDeclarations[static_cast<size_t>(info->vertexFormat)]));
}

int32_t HwDevice::GetPassCount(int32_t mode)
{
    // An unknown mode, or one whose effect is not loaded, counts as one pass, so a caller's pass
    // loop still runs once.
    if (mode < 0 || mode >= RenderModeCount || !ModeShaders[static_cast<size_t>(mode)])
        return 1;
    return ModeShaders[static_cast<size_t>(mode)]->GetPassCount();
}

namespace {

// The white picture under plain-coloured materials.
constexpr const char* kPlainColorTexture = "data\\default\\default_white.jpg";

// A null texture binds the default texture, never nothing.
GfxBaseTexture* TextureOrDefault(Texture* texture)
{
    if (!texture)
        texture = Resources::GetTexture(Texture::kDefaultFile);
    // Tested again because the default may be unavailable as well; null is then passed on.
    return texture ? texture->GetD3DTexture() : nullptr;
}

} // namespace

void HwDevice::SetTexture0(Texture* texture)
{
    SetParameterTexture(ParamTex0, TextureOrDefault(texture));
}

void HwDevice::SetTexture1(Texture* texture)
{
    SetParameterTexture(ParamTex1, TextureOrDefault(texture));
}

void HwDevice::SetTexture2(Texture* texture)
{
    SetParameterTexture(ParamTex2, TextureOrDefault(texture));
}

void HwDevice::SetTexture3(Texture* texture)
{
    SetParameterTexture(ParamTex3, TextureOrDefault(texture));
}

void HwDevice::SetEnvironmentMap(Texture* texture)
{
    // A missing environment map stays null, unlike the four numbered units, which fall back to the
    // default texture.
    SetParameterTexture(ParamEnvironmentMap, texture ? texture->GetD3DTexture() : nullptr);
}

void HwDevice::SetEnvironmentMap(CubeTexture* texture)
{
    SetParameterTexture(ParamEnvironmentMap, texture ? texture->GetD3DCubeTexture() : nullptr);
}

void HwDevice::SetMaterial(Material& material)
{
    // White leaves the texture's colours as they are when multiplied. It is sent for textured
    // materials too, or the plain colour of the material before would tint them.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (material.SolidColor) {
        color[0] = material.Color.r;
        color[1] = material.Color.g;
        color[2] = material.Color.b;
        color[3] = material.Color.a;
        // Set on the pool without a commit. Inside an open pass, the SetTexture0 that follows
        // commits colour and texture together, so the colour has to come first.
        Pool().SetFloats(ParameterHandles[ParamDiffuseColor], color, 4);
        // The effects multiply the texture by the colour: a plain colour takes the white picture, not the grey
        // checker that stands in for a missing texture, or every plain-coloured mesh (labels, house trim) would be
        // drawn in the checker's dark grey.
        SetTexture0(Resources::GetTexture(kPlainColorTexture));
    } else {
        Pool().SetFloats(ParameterHandles[ParamDiffuseColor], color, 4);
        SetTexture0(material.Texture);
    }
}

void HwDevice::SetWaterAlpha(float alpha)
{
    // Kept on this side so that GetWaterAlpha can answer without reading the effect.
    WaterAlpha = alpha;
    SetParameterFloats(ParamWaterAlpha, &alpha, 1);
}

float HwDevice::GetWaterAlpha()
{
    return WaterAlpha;
}

void HwDevice::SetVertexStream(GfxVertexBuffer* buffer)
{
    // The stride must equal the 32 bytes that the model declarations lay out for stream 0; with
    // another value, vertices would be read from the wrong places.
    Check(D3DDevice->SetStreamSource(0, buffer, 0, 32));
}

void HwDevice::SetLineStream(GfxVertexBuffer* buffer)
{
    Check(D3DDevice->SetStreamSource(0, buffer, 0, 16));
}

void HwDevice::SetColorStream(GfxVertexBuffer* buffer)
{
    Check(D3DDevice->SetStreamSource(1, buffer, 0, 4));
}

void HwDevice::SetLightmapStream(GfxVertexBuffer* buffer)
{
    // Takes the same stream 1 as the vertex colours, so a draw has one or the other. The
    // declaration of the render mode decides how the stream is read.
    Check(D3DDevice->SetStreamSource(1, buffer, 0, 8));
}

void HwDevice::SetIndices(GfxIndexBuffer* buffer)
{
    Check(D3DDevice->SetIndices(buffer));
}

void HwDevice::SetTransforms(const Matrix* world, const Matrix* view, const Matrix* projection, const Matrix* worldView,
                             const Matrix* worldViewProj)
{
    // The device's own transforms serve fixed-function drawing, the parameters below serve the
    // effects. All five pointers are read, so none may be null, and Matrix must have the layout of
    // GfxMatrix.
    D3DDevice->SetTransform(D3DTS_WORLD, reinterpret_cast<const GfxMatrix*>(world));
    D3DDevice->SetTransform(D3DTS_VIEW, reinterpret_cast<const GfxMatrix*>(view));
    D3DDevice->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const GfxMatrix*>(projection));
    SetParameterMatrix(ParamWorld, *world);
    SetParameterMatrix(ParamView, *view);
    SetParameterMatrix(ParamWorldView, *worldView);
    SetParameterMatrix(ParamWorldViewProj, *worldViewProj);
    SetParameterMatrix(ParamProjection, *projection);
}

void HwDevice::SetWorldToUV(const Matrix& matrix)
{
    SetParameterMatrix(ParamWorldToUV, matrix);
}

void HwDevice::SetWorldToMaskUV(const Matrix& matrix)
{
    SetParameterMatrix(ParamWorldToMaskUV, matrix);
}

void HwDevice::SetWorldToLMapUV(const Matrix& matrix)
{
    SetParameterMatrix(ParamWorldToLMapUV, matrix);
}

void HwDevice::SetWorldToDetailUV(const Matrix& matrix)
{
    SetParameterMatrix(ParamWorldToDetailUV, matrix);
}

void HwDevice::SetEyePos(const Vec3& eye)
{
    // Copied into an array so that the three values lie next to each other, whatever the layout of
    // Vec3.
    const float values[3] = {eye.x, eye.y, eye.z};
    SetParameterFloats(ParamEyePos, values, 3);
}

void HwDevice::SetLightDir(const Vec3& direction)
{
    const float values[3] = {direction.x, direction.y, direction.z};
    SetParameterFloats(ParamLightDir, values, 3);
}

void HwDevice::SetLightAmbient(const float color[3])
{
    // The effects take four values and the callers give three; the fourth is sent as 0.
    const float values[4] = {color[0], color[1], color[2], 0.0f};
    SetParameterFloats(ParamLightAmbient, values, 4);
}

void HwDevice::SetLightDiffuse(const float color[3])
{
    const float values[4] = {color[0], color[1], color[2], 0.0f};
    SetParameterFloats(ParamLightDiffuse, values, 4);
}

// ---- Scenes ----

bool HwDevice::BeginScene()
{
    // The captured picture and its depth replace the clear, so new objects are still hidden
    // correctly behind the captured ones. Both copies come before Device::BeginScene, because
    // Direct3D does not allow a depth surface to be copied inside a scene.
    if (Capture == CaptureCaptured) {
        GfxResult result = D3DDevice->StretchRect(CaptureColor, nullptr, RenderTarget, nullptr, D3DTEXF_NONE);
        bool depthFailed = false;
        if (GfxSucceeded(result)) {
            result = D3DDevice->StretchRect(CaptureDepth, nullptr, DepthStencil, nullptr, D3DTEXF_NONE);
            depthFailed = GfxFailed(result);
        }
        if (GfxSucceeded(result))
            return Device::BeginScene();
        if (depthFailed)
            Program::Log("HwDevice: Failed to copy captured depth buffer %s (%XH)", GfxResultText(result),
                         static_cast<unsigned>(result));
        else
            Program::Log("HwDevice: Failed to copy captured back buffer %s (%XH)", GfxResultText(result),
                         static_cast<unsigned>(result));
        // After a failed copy the capture is given up and control falls through to the clear, so
        // the scene starts as an ordinary one.
        ReleaseAndNull(CaptureColor);
        ReleaseAndNull(CaptureDepth);
        Capture = CaptureNone;
    }
    // Depth is cleared to 1, the farthest value, so that the first thing drawn passes the
    // less-or-equal test from SetDefaultStates.
    D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    return Device::BeginScene();
}

void HwDevice::EndScene(DrawContext& context)
{
    // Text has to be drawn before the base class ends the scene, as does the frame rate below.
    DrawOverlayText(context);
    const RenderHost& host = RenderHost::Get();
    uint32_t frames = 0;
    uint32_t timeA = 0;
    uint32_t timeB = 0;
    // The statistics are fetched last, once the rate is known to be shown, and frames above 0
    // guards the divisions below.
    if (host.IsFrameRateShown() && host.IsWalkthroughRunning() && Capture != CaptureCapturing &&
        host.GetFrameStatistics(frames, timeA, timeB) && frames > 0) {
        // Each time is averaged in whole milliseconds: 10 frames with 95 and 78 give 9 + 7 = 16,
        // shown as 62.5 fps. An average of 0 counts as 1, so the display tops out at 1000.0.
        uint32_t ms = timeA / frames + timeB / frames;
        if (ms == 0)
            ms = 1;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f fps", 1000.0 / ms);
        // Placed from the bottom edge: in a view 600 high, the text is at 580.
        DrawScreenTextLine(text, 10, static_cast<int32_t>(Viewport.Height) - 20, 0xFFFFFFFFu);
    }
    Device::EndScene(context);
}

void HwDevice::Present()
{
    if (Capture == CaptureCapturing)
        return;
    Device::Present();
}

// ---- Passes and drawing ----

void HwDevice::BeginPass(int32_t pass)
{
    InPass = true;
    // EndPass asks for the mode's shader again, so the render mode must not change while a pass is
    // open or another effect would be closed.
    Shader* shader = ModeShader();
    shader->Begin();
    shader->BeginPass(pass);
    // Comes after the shader's BeginPass, which applies the pass's own sampler states and would
    // otherwise overwrite the clamp.
    ApplyTexture0Addressing();
}

void HwDevice::ApplyTexture0Addressing()
{
    // The effects' samplers wrap; a clamped unit 0 overrides them for the pass (the effect restores its states at
    // its end).
    if (!texture0Clamped || !D3DDevice)
        return;
    // Clamping both directions keeps filtering at a border from mixing in texels of the opposite
    // edge.
    D3DDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    D3DDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

void HwDevice::EndPass()
{
    // Cleared first, so that a parameter set from here on is not committed to an effect that is
    // closing.
    InPass = false;
    Shader* shader = ModeShader();
    shader->EndPass();
    shader->End();
}

bool HwDevice::IsInPass()
{
    return InPass;
}

template <class DrawFunction>
void HwDevice::DrawInPasses(DrawFunction draw)
{
    // Inside an open pass the caller runs the pass loop, so the geometry is drawn once. Otherwise
    // it is drawn once per pass: for two passes, Begin, then BeginPass, draw and EndPass twice,
    // then End. The function given must therefore be able to run more than once with the same
    // result.
    if (InPass) {
        Check(draw());
        return;
    }
    Shader* shader = ModeShader();
    const int32_t passes = shader->Begin();
    for (int32_t pass = 0; pass < passes; ++pass) {
        shader->BeginPass(pass);
        ApplyTexture0Addressing();
        Check(draw());
        shader->EndPass();
    }
    shader->End();
}

void HwDevice::DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount)
{
    // The vertex and index buffers bound beforehand supply the geometry. vertexCount is the range
    // of vertices the indices may touch, starting at 0.
    DrawInPasses(
        [&] { return D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, triangleCount); });
}

void HwDevice::DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount)
{
    // The count is of triangles: a strip of 10 reads 12 indices.
    DrawInPasses(
        [&] { return D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, vertexCount, 0, triangleCount); });
}

namespace {

// Fans of fewer than 3 vertices draw nothing.
uint32_t FanTriangles(uint32_t count)
{
    // Tested before subtracting because the count is unsigned: 1 minus 2 would wrap to 4294967295
    // triangles. Six vertices give 4.
    return count >= 3 ? count - 2 : 0;
}

} // namespace

void HwDevice::DrawFan(const MeshVertex* vertices, uint32_t count)
{
    // The vertices are read straight from the caller's memory. In Direct3D such a draw leaves
    // stream 0 unset, so a later indexed draw needs its vertex stream bound again.
    DrawInPasses([&] { return D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, FanTriangles(count), vertices, 32); });
}

void HwDevice::DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count)
{
    DrawInPasses([&] { return D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, FanTriangles(count), vertices, 24); });
}

void HwDevice::DrawTrianglesColorUV(const ColorUVVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                    uint32_t indexCount)
{
    // Leftover indices that do not complete a triangle are dropped: of 8, 6 are used.
    const uint32_t used = indexCount - indexCount % 3;
    if (!vertices || !indices || used == 0)
        return;
    // A member used as working space: clearing keeps its memory, so repeated draws seldom
    // allocate.
    listed.clear();
    listed.reserve(used);
    for (uint32_t i = 0; i < used; ++i) {
        // One index out of range drops the whole draw. The drawing starts after this loop, so no
        // part of the list has reached the device by then.
        if (indices[i] >= vertexCount)
            return;
        listed.push_back(vertices[indices[i]]);
    }
    // The indices are resolved already, so vertices are repeated: a quad with indices 0 1 2 0 2 3
    // becomes 6 vertices and 2 triangles.
    DrawInPasses([&] { return D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, used / 3, listed.data(), 24); });
}

void HwDevice::DrawFanScreen(const ScreenVertex* vertices, uint32_t count)
{
    DrawInPasses([&] { return D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, FanTriangles(count), vertices, 28); });
}

void HwDevice::DrawLines(GfxPrimitiveType type, uint32_t primitives, const LineVertex* vertices)
{
    // Lines use pass 0 alone and open and close it here without looking at InPass, so they belong
    // outside BeginPass and EndPass.
    Shader* shader = ModeShader();
    shader->Begin();
    shader->BeginPass(0);
    Check(D3DDevice->DrawPrimitiveUP(type, primitives, vertices, 16));
    shader->EndPass();
    shader->End();
}

void HwDevice::DrawLineList(const LineVertex* vertices, uint32_t count)
{
    // Two vertices make a line; with 5 the last one is left over and 2 lines are drawn.
    DrawLines(D3DPT_LINELIST, count / 2, vertices);
}

void HwDevice::DrawLineStrip(const LineVertex* vertices, uint32_t count)
{
    // Each vertex after the first adds a line, so 5 give 4. The test keeps a count of 0 from
    // wrapping around.
    DrawLines(D3DPT_LINESTRIP, count >= 1 ? count - 1 : 0, vertices);
}

// ---- Off-screen pictures ----

std::unique_ptr<DibSection> HwDevice::RenderToImage(const ViewMatrix& view, Model* object, uint32_t width,
                                                    uint32_t height, uint32_t clearColor, const Matrix& projection,
                                                    GfxSurface** outSurface)
{
    RenderingToImage = true;
    // A capture made of the view is dropped, so the next ordinary scene clears and draws in full.
    ClearCapture();
    GfxRef<GfxSurface> depth;
    GfxRef<GfxSurface> target;
    // Plain surfaces of the image's size, whatever anti-aliasing the view uses. The colour target
    // is created lockable, which allows its pixels to be read back.
    Check(D3DDevice->CreateDepthStencilSurface(width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false, depth.Put()));
    Check(D3DDevice->CreateRenderTarget(width, height, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, target.Put()));

    const GfxViewport keptViewport = Viewport;
    GfxRef<GfxSurface> keptTarget;
    GfxRef<GfxSurface> keptDepth;
    // The view's surfaces are held by reference until the end, so they stay alive while the
    // image's surfaces are bound.
    D3DDevice->GetRenderTarget(0, keptTarget.Put());
    D3DDevice->GetDepthStencilSurface(keptDepth.Put());
    // The image's target first: a viewport is checked against the target it
    // is set on, and the image may be larger than the view.
    Check(D3DDevice->SetRenderTarget(0, target.Get()));
    Check(D3DDevice->SetDepthStencilSurface(depth.Get()));
    SetViewportSize(width, height);
    D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor, 1.0f, 0);
    // The base class is called directly: this class's BeginScene would clear again with its own
    // colour, and its EndScene would draw the overlay text into the image.
    Device::BeginScene();
    {
        DrawContext context(view, projection,
                            ScreenRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
        // Without an object, the scene's objects are drawn instead.
        if (object)
            object->Draw(context);
        else
            RenderHost::Get().DrawSceneObjects(context);
        // Queued items must be drawn while the scene is open and the image's target is still
        // bound.
        context.FlushRenderItems();
        Device::EndScene(context);
    }
    // The view's target again before its viewport, which may be larger than the image.
    D3DDevice->SetRenderTarget(0, keptTarget.Get());
    D3DDevice->SetDepthStencilSurface(keptDepth.Get());
    SetViewportSize(keptViewport.Width, keptViewport.Height);

    std::unique_ptr<DibSection> picture;
    // The caller gets one of two results. With outSurface, the surface's reference passes to the
    // caller, who must release it, and the returned picture is null. Without it, the pixels go
    // into a picture, and the surface is released when this method returns.
    if (outSurface)
        *outSurface = target.Detach();
    else
        picture = CreateDib(target.Get(), static_cast<int32_t>(width), static_cast<int32_t>(height), false);
    RenderingToImage = false;
    return picture;
}
