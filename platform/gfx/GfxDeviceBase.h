#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxApiBase.h"
#include "platform/gfx/GfxBuffer.h"
#include "platform/gfx/GfxDeviceCore.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/GfxSurfaceBase.h"
#include "platform/gfx/GfxTextureBase.h"

// The part of a device every backend has the same, over the states of GfxDeviceState: the
// creation calls (out parameter nulled first, the shared argument checks, the resource released
// again when it cannot be made), the swap chain and its Present, Reset, the render target and
// depth buffer bindings, scenes, the argument checks of Clear, StretchRect, ColorFill,
// GetRenderTargetData, GetFrontBufferData and of the draw calls. A backend names what it makes
// (surfaces, texture levels, what it keeps beside textures and buffers), what it allows (formats,
// depth formats, multisampling) and does the work itself: copying, filling and drawing.
class GfxDeviceBase : public GfxDeviceState
{
public:
    GfxResult TestCooperativeLevel() override;
    GfxResult GetDirect3D(GfxApi** api) override;
    GfxResult GetDeviceCaps(GfxCaps* caps) override;
    GfxResult GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode) override;
    GfxResult Reset(GfxPresentParameters* parameters) override;
    GfxResult Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow) override;
    GfxResult PresentOverlay(const GfxOverlayRect* rects, uint32_t count) override;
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

    // Test hooks and backend queries.
    // Textures, buffers and surfaces of the default pool that are still held: a Reset needs 0.
    uint32_t DefaultPoolObjectCount() const { return core->defaultPoolObjects; }
    uint64_t DrawnPrimitiveCount() const { return drawnPrimitives; }

protected:
    // The backend's own core (a type derived from GfxDeviceCore) is made by the backend and
    // shared with every resource.
    GfxDeviceBase(GfxApiBase* api, uint32_t adapter, std::shared_ptr<GfxDeviceCore> deviceCore);
    ~GfxDeviceBase() override;
    // Builds the swap chain for completed parameters and sets the default states.
    GfxResult Initialize(const GfxPresentParameters& completed);
    // Releases the render target, the depth buffer and every state binding.
    void ReleaseBindings();

    // ---- What the backend makes ----
    // A stand-alone surface of the description (its pool and usage say what it is for), with
    // its memory; countsAsDefault: it keeps a Reset from working. Null when its memory cannot be
    // had.
    virtual GfxRef<GfxSurfaceBase> MakeSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault) = 0;
    // A level of a texture (see GfxLevelMaker).
    virtual std::unique_ptr<GfxSurfaceBase> MakeLevel(GfxObject* texture, GfxBacking* backing, uint32_t face,
                                                      uint32_t level, const GfxSurfaceDesc& desc, bool lockable) = 0;
    // What the backend keeps beside a texture and a buffer; none by default.
    virtual std::unique_ptr<GfxBacking> MakeTextureBacking(const GfxTextureShape& shape);
    virtual std::unique_ptr<GfxBacking> MakeBufferBacking(uint32_t usage);

    // ---- What the backend allows ----
    virtual GfxTextureRules TextureRules() const = 0;
    // Colour formats of render targets and of fills.
    virtual bool CanDrawInto(GfxFormat format) const = 0;
    // Off-screen surfaces of the format in the pool (already a known colour format and pool).
    virtual bool CanHoldPlain(GfxFormat format, GfxPool pool) const;
    // Textures of the pool may be bound for drawing.
    virtual bool SamplesFrom(GfxPool pool) const = 0;
    // The largest side of a render target or depth buffer.
    virtual uint32_t MaxTargetSide() const;
    // StretchRect between the two surfaces (checked for pools, rectangles and depth) can be done.
    virtual bool CanStretch(GfxSurfaceBase* source, GfxSurfaceBase* destination) const;

    // ---- What the backend does ----
    // Copies a rectangle of one surface into one of the other, scaling with the filter; depth
    // surfaces are copied whole.
    virtual void CopyRect(GfxSurfaceBase* source, const GfxRect& sourceRect, GfxSurfaceBase* destination,
                          const GfxRect& destRect, GfxTextureFilter filter) = 0;
    // Clears a rectangle (inside the surface) of a colour or depth surface as Clear's flags ask.
    virtual void Fill(GfxSurfaceBase* surface, const GfxRect& rect, uint32_t flags, GfxColor color, float z,
                      uint32_t stencil) = 0;
    // Exchanges the pictures of two swap-chain buffers of one size and format (FLIP).
    virtual void SwapPictures(GfxSurfaceBase* a, GfxSurfaceBase* b) = 0;
    // A back buffer's picture is undefined after a DISCARD Present; nothing by default.
    virtual void DiscardPicture(GfxSurfaceBase* surface);
    // Shows the front buffer in the window; changed: the part this Present changed.
    virtual void ShowFront(GfxSurfaceBase* front, GfxWindow window, const GfxRect& changed) = 0;
    // False when the device was lost on the way to a Present (it is then lost).
    virtual bool CanPresent(GfxWindow window);
    // Reset, between releasing the old swap chain and building the new one; a failure leaves the
    // device to be reset again.
    virtual GfxResult Renew();
    // The draws, after every check: vertices [startVertex, + vertexCount) of the streams; indices
    // of the bound index buffer; the caller's vertices as stream 0.
    virtual void DrawArrays(GfxPrimitiveType type, uint32_t startVertex, uint32_t vertexCount) = 0;
    virtual void DrawIndexed(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                             uint32_t startIndex, uint32_t indexCount) = 0;
    virtual void DrawUser(GfxPrimitiveType type, uint32_t vertexCount, const void* vertices, uint32_t stride) = 0;
    // Notices: the bound targets changed, a scene ended, the states went back to their defaults,
    // the bindings are released.
    virtual void TargetsChanged() {}
    virtual void SceneEnded() {}
    virtual void StatesReset() {}
    virtual void BindingsReleased() {}

    // ---- The state hooks, answered once for every backend ----
    const GfxCaps& StateCaps() const override;
    bool RenderTargetSize(uint32_t* width, uint32_t* height) const override;
    bool CanSample(GfxBaseTexture* texture) const override;
    bool OwnsVertexBuffer(GfxVertexBuffer* buffer) const override;
    bool OwnsIndexBuffer(GfxIndexBuffer* buffer) const override;
    bool OwnsDeclaration(GfxVertexDeclaration* declaration) const override;
    uint32_t BufferSize(const GfxVertexBuffer* buffer) const override;
    uint32_t DeclarationStreamEnd(uint32_t stream) const override;

    // A surface of this device, or null.
    GfxSurfaceBase* OwnSurface(GfxSurface* surface) const;
    GfxApiBase* Api() const { return ownerApi; }
    uint32_t Adapter() const { return adapter; }
    GfxSurfaceBase* FrontBuffer() const { return frontBuffer.Get(); }
    GfxSurfaceBase* BackBuffer() const { return backBuffers.empty() ? nullptr : backBuffers.front().Get(); }
    GfxSurfaceBase* CurrentTarget() const { return currentTarget.Get(); }
    GfxSurfaceBase* DepthStencil() const { return depthStencil.Get(); }

    std::shared_ptr<GfxDeviceCore> core;
    GfxGammaRamp gamma{};

private:
    GfxResult BuildSwapChain(const GfxPresentParameters& completed);
    void ReleaseSwapChain();
    void ResetStates();
    bool SwapChainHeld() const;
    // Makes a stand-alone surface and hands it out; E_OUTOFMEMORY for one larger than a resource
    // may be.
    GfxResult HandSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault, GfxSurface** surface);
    template <class Texture, class Interface>
    GfxResult MakeTexture(const GfxTextureShape& shape, Interface** out);
    template <class Interface>
    GfxResult MakeBuffer(uint32_t length, uint32_t usage, uint32_t format, GfxPool pool, Interface** out);

    GfxApiBase* ownerApi;
    uint32_t adapter;

    std::vector<GfxRef<GfxSurfaceBase>> backBuffers;
    GfxRef<GfxSurfaceBase> frontBuffer;
    GfxRef<GfxSurfaceBase> autoDepth;
    // The front buffer's picture with the overlay rectangles over it (made on first use); the window
    // the last Present showed into; the part of the picture the shown rectangles cover, and whether
    // any are shown.
    GfxRef<GfxSurfaceBase> overlayPicture;
    GfxWindow shownWindow = nullptr;
    GfxRect overlayArea{};
    bool overlayShown = false;
    GfxRef<GfxSurfaceBase> currentTarget;
    GfxRef<GfxSurfaceBase> depthStencil;
    uint64_t drawnPrimitives = 0;
};
