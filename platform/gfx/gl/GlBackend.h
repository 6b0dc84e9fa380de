#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/effect/GfxEffectDevice.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlGammaPass.h"

// The OpenGL backend of the graphics layer: the hardware device, on OpenGL 3.3 core through a Qt
// OpenGL context (GlContext). It keeps the rules of Gfx.h and the memory backend's argument
// checks, and draws for real:
//
// - Pictures: every surface the device draws into (back buffer, render targets, depth buffers,
//   render-target textures) is a framebuffer attachment. Rows are kept top-down as the program
//   expects (row 0 is the top of the picture, as in locked memory): programs write clip
//   coordinates in the graphics layer's convention (y up, z from 0 to 1) and the framework's program
//   wrapper turns them into OpenGL's; presenting flips the picture into the window.
// - Memory: textures of the managed, system-memory and scratch pools, dynamic textures, and all
//   vertex and index buffers keep a copy in system memory that Lock hands out; what changed is
//   uploaded when it is next drawn from. Managed resources therefore survive a lost context: a
//   Reset after a loss makes a new context and they upload again. Lockable render targets, depth
//   buffers of the lockable format and default-pool off-screen surfaces are read back on Lock.
// - Programs: draws need a vertex and a fragment program set through the GfxEffectDevice side
//   (the effect framework does this); there is no fixed-function pipeline. Texture-stage states,
//   transforms, lighting and fog states are kept and answered, and have no effect on drawing.
// - Windows: a GfxWindow of this backend is a QWindow (OpenGL surface; the backend sets the
//   surface type of a window that is not created yet). Present blits the back buffer into it,
//   stretched to the window when windowed and aspect-kept with black bars when full screen (then
//   through the device's gamma ramp); a window that is not exposed gets nothing, and the presented
//   picture is still kept for GetFrontBufferData (without the ramp).
// - Loss: a context the driver lost, or a full-screen window that is no longer exposed, makes the
//   device lost; Reset (with every default-pool resource released) builds it again.
//
// DXT textures are uploaded compressed when the driver has S3TC, otherwise decoded into 32-bit
// pixels on upload.

struct GlApiOptions
{
    // Checking mode: a debug context whose errors are collected, glGetError after every call.
    bool checking = GlContext::CheckingRequested();
    // DXT textures go to the driver compressed when it has S3TC (off: always decoded on upload).
    bool s3tc = true;
    // The desktop when there is no screen to ask (tests on a display without screens).
    GfxDisplayMode fallbackDesktop{1024, 768, 60, D3DFMT_X8R8G8B8};
};

class GlDevice;
struct GlCore;

class GlApi : public GfxApi
{
public:
    // The API object when an OpenGL 3.3 core context can be made (the reason otherwise).
    static GlApi* Create(const GlApiOptions& options = {}, std::string* error = nullptr);

    uint32_t GetAdapterCount() override;
    GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* identifier) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, GfxFormat format) override;
    GfxResult EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t index, GfxDisplayMode* mode) override;
    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) override;
    GfxResult CheckDeviceMultiSampleType(uint32_t adapter, GfxDeviceType type, GfxFormat surfaceFormat, bool windowed,
                                         GfxMultisampleType multisample, uint32_t* qualityLevels) override;
    GfxResult GetDeviceCaps(uint32_t adapter, GfxDeviceType type, GfxCaps* caps) override;
    GfxResult CreateDevice(uint32_t adapter, GfxDeviceType type, GfxWindow focusWindow, uint32_t behaviorFlags,
                           GfxPresentParameters* parameters, GfxDevice** device) override;

    const GlContextInfo& Info() const { return info; }
    const GlApiOptions& Options() const { return options; }
    // The caps the context facts give.
    GfxCaps Caps() const;
    // The client rectangle of a window on the desktop; false for a null window.
    static bool WindowRect(GfxWindow window, GfxRect* rect);
    GfxDisplayMode Desktop() const;
    // Completes presentation parameters as CreateDevice and Reset do.
    GfxResult CompleteParameters(GfxWindow focusWindow, GfxPresentParameters* parameters) const;

private:
    GlApi(const GlApiOptions& apiOptions, const GlContextInfo& contextInfo);
    ~GlApi() override = default;

    GlApiOptions options;
    GlContextInfo info;
};

class GlSurface;
class GlTexture;
class GlCubeTexture;
class GlVertexBuffer;
class GlIndexBuffer;
class GlVertexDeclaration;
class GlShader;

class GlDevice : public GfxDeviceState, public GfxEffectDevice
{
public:
    // GfxDevice.
    GfxResult TestCooperativeLevel() override;
    uint32_t GetAvailableTextureMem() override;
    GfxResult GetDirect3D(GfxApi** api) override;
    GfxResult GetDeviceCaps(GfxCaps* caps) override;
    GfxResult GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode) override;
    GfxResult Reset(GfxPresentParameters* parameters) override;
    GfxResult Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow) override;
    GfxResult GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type, GfxSurface** surface) override;
    GfxResult GetFrontBufferData(uint32_t swapChain, GfxSurface* destination) override;
    void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GfxGammaRamp* ramp) override;
    void GetGammaRamp(uint32_t swapChain, GfxGammaRamp* ramp) override;

    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                            GfxPool pool, GfxTexture** texture) override;
    GfxResult CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format, GfxPool pool,
                                GfxCubeTexture** texture) override;
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                 GfxVertexBuffer** buffer) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                GfxIndexBuffer** buffer) override;
    GfxResult CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format, GfxMultisampleType multisample,
                                 uint32_t quality, bool lockable, GfxSurface** surface) override;
    GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                        GfxMultisampleType multisample, uint32_t quality, bool discard,
                                        GfxSurface** surface) override;
    GfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                          GfxSurface** surface) override;
    GfxResult CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration) override;

    GfxResult StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                          const GfxRect* destRect, GfxTextureFilter filter) override;
    GfxResult GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination) override;
    GfxResult ColorFill(GfxSurface* surface, const GfxRect* rect, GfxColor color) override;

    GfxResult SetRenderTarget(uint32_t index, GfxSurface* surface) override;
    GfxResult GetRenderTarget(uint32_t index, GfxSurface** surface) override;
    GfxResult SetDepthStencilSurface(GfxSurface* surface) override;
    GfxResult GetDepthStencilSurface(GfxSurface** surface) override;

    GfxResult BeginScene() override;
    GfxResult EndScene() override;
    GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                    uint32_t stencil) override;

    GfxResult DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    GfxResult DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                   uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;
    GfxResult DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                              uint32_t stride) override;

    // GfxEffectDevice.
    GfxResult CreateShader(const GfxEffectShaderDesc& desc, GfxEffectShader** shader, std::string* log) override;
    GfxResult ValidateShaders(GfxEffectShader* vertex, GfxEffectShader* fragment, std::string* log) override;
    GfxResult SetVertexShader(GfxEffectShader* shader) override;
    GfxResult GetVertexShader(GfxEffectShader** shader) override;
    GfxResult SetPixelShader(GfxEffectShader* shader) override;
    GfxResult GetPixelShader(GfxEffectShader** shader) override;
    GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    GfxResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    GfxResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    GfxResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    GfxResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;

    // Test hooks and backend queries.
    // Ends the GL context as a driver reset would (every GL object is gone) -> Lost.
    void SimulateDeviceLoss();
    // Lost -> NotReset: a Reset may now succeed.
    void EndDeviceLoss();
    uint32_t DefaultPoolObjectCount() const;
    GlContext* Context() const;
    // Checking mode: the GL errors seen since the last call (and forgets them).
    std::vector<std::string> TakeGlErrors();
    // GL state was changed behind the device's back (read-backs, links): the next draw applies
    // everything again.
    void MarkGlStateDirty();

    // The pixels of a colour surface of this backend as 32-bit words, whatever its pool or
    // lockability (render targets and texture levels are read from the GPU). Tests only.
    static bool ReadSurface(GfxSurface* surface, Image32* image);
    // The depth values (0..1) of a depth surface of this backend, rows top-down. Tests only.
    static bool ReadDepth(GfxSurface* surface, std::vector<float>* depth, uint32_t* width, uint32_t* height);

protected:
    friend class GlApi;
    GlDevice(GlApi* api, GfxDeviceType type, uint32_t behaviorFlags, std::unique_ptr<GlContext> context);
    ~GlDevice() override;
    GfxResult Initialize(const GfxPresentParameters& completed);

    // The state hooks.
    const GfxCaps& StateCaps() const override;
    bool RenderTargetSize(uint32_t* width, uint32_t* height) const override;
    bool CanSample(GfxBaseTexture* texture) const override;
    bool OwnsVertexBuffer(GfxVertexBuffer* buffer) const override;
    bool OwnsIndexBuffer(GfxIndexBuffer* buffer) const override;
    bool OwnsDeclaration(GfxVertexDeclaration* declaration) const override;
    uint32_t BufferSize(const GfxVertexBuffer* buffer) const override;
    uint32_t DeclarationStreamEnd(uint32_t stream) const override;

private:
    struct DeviceObjects;

    GlSurface* OwnSurface(GfxSurface* surface) const;
    void ReleaseBindings();
    void ReleaseSwapChain();
    GfxResult BuildSwapChain(const GfxPresentParameters& completed);
    void ResetStates();
    bool MakeCurrent();
    bool EnsureDeviceObjects();
    // Binds the render target and depth buffer, applies the states, the program, its constants
    // and textures and the vertex input. False when nothing can be drawn.
    bool PrepareDraw(bool userStream0, uint32_t userStride);
    bool BindTargets();
    void ApplyRenderStates();
    bool ApplyProgram();
    void ApplySamplers();
    bool ApplyVertexInput(bool userStream0, uint32_t userStride);
    bool ClearSurface(GlSurface* surface, const GfxRect* rect, uint32_t flags, GfxColor color, float z,
                      uint32_t stencil);
    void CopyToFront();
    void PresentToWindow(GfxWindow window);
    void Check(const char* where);

    GlApi* ownerApi;
    GfxDeviceType deviceType;
    uint32_t behavior;
    std::shared_ptr<GlCore> core;
    std::unique_ptr<DeviceObjects> objects;

    GlSurface* backBuffer = nullptr;
    GlSurface* autoDepth = nullptr;
    // The picture shown last: a texture of the back buffer's size (GetFrontBufferData reads it).
    GlSurface* frontBuffer = nullptr;

    GlSurface* currentTarget = nullptr;
    GlSurface* depthStencil = nullptr;
    GfxGammaRamp gamma{};
    // Full-screen presents show the picture through the ramp.
    GlGammaPass gammaPass;
    GlShader* vertexShader = nullptr;
    GlShader* pixelShader = nullptr;
    // The constant registers of the two stages.
    std::array<std::array<float, 4>, kEffectFloatRegisters> vsFloat{}, psFloat{};
    std::array<std::array<int32_t, 4>, kEffectIntRegisters> vsInt{}, psInt{};
    std::array<int32_t, kEffectBoolRegisters> vsBool{}, psBool{};
    uint64_t constantsVersion = 1;

    bool simulatedLoss = false;
};

// The OpenGL backend's API object (one reference), or null when no OpenGL 3.3 core context can
// be made.
inline GlApi* GfxCreateGlApi(const GlApiOptions& options = {}, std::string* error = nullptr)
{
    return GlApi::Create(options, error);
}
