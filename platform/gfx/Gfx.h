#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gfx/Formats.h"
#include "platform/gfx/GfxResult.h"
#include "platform/gfx/GfxTypes.h"

// The graphics layer: an API object (adapters, display modes, caps, device creation) and a device
// with the buffers, textures, surfaces, states and frame operations the engine calls, shaped as
// the engine is written against them. Each backend implements these interfaces in files of its
// own: "memory" (MemoryBackend.h: everything in system memory, no rasterizer; the software
// device draws with its own) and, beside it, a hardware backend.
//
// Rules shared by every backend:
// - Objects are reference counted: a creating call hands out one reference; AddRef and Release
//   count it (Release answers the new count and deletes the object at 0). Getters that answer an
//   object (GetBackBuffer, GetSurfaceLevel, GetTexture ...) add a reference the caller releases.
// - A resource does not keep its device alive, and a device may be released while resources are
//   still held; they stay valid objects (their memory, locks and descriptions) until released.
// - Bad arguments give D3DERR_INVALIDCALL and change nothing; no call crashes on a null pointer,
//   a foreign object or a size it cannot hold.

class GfxDevice;

class GfxObject
{
public:
    GfxObject(const GfxObject&) = delete;
    GfxObject& operator=(const GfxObject&) = delete;

    virtual uint32_t AddRef();
    virtual uint32_t Release();

protected:
    GfxObject() = default;
    virtual ~GfxObject() = default;
    // The current count (for subclasses that check their own references).
    uint32_t RefCount() const { return refs; }

private:
    uint32_t refs = 1;
};

class GfxResource : public GfxObject
{
public:
    // The device that made the resource (with a reference); D3DERR_INVALIDCALL and null once the
    // device is gone.
    virtual GfxResult GetDevice(GfxDevice** device) = 0;
    virtual GfxResourceType GetType() const = 0;
};

class GfxSurface : public GfxResource
{
public:
    virtual GfxResult GetDesc(GfxSurfaceDesc* desc) = 0;
    // rect null: the whole surface. A surface is locked once at a time.
    virtual GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) = 0;
    virtual GfxResult UnlockRect() = 0;
};

class GfxBaseTexture : public GfxResource
{
public:
    virtual uint32_t GetLevelCount() = 0;
};

class GfxTexture : public GfxBaseTexture
{
public:
    virtual GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) = 0;
    virtual GfxResult GetSurfaceLevel(uint32_t level, GfxSurface** surface) = 0;
    virtual GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) = 0;
    virtual GfxResult UnlockRect(uint32_t level) = 0;
};

class GfxCubeTexture : public GfxBaseTexture
{
public:
    virtual GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) = 0;
    virtual GfxResult GetCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface) = 0;
    virtual GfxResult LockRect(GfxCubeFace face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                               uint32_t flags) = 0;
    virtual GfxResult UnlockRect(GfxCubeFace face, uint32_t level) = 0;
};

class GfxVertexBuffer : public GfxResource
{
public:
    // offset and size in bytes; size 0 (with offset 0) locks the whole buffer. Locks nest: every
    // Lock needs its Unlock.
    virtual GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual GfxResult Unlock() = 0;
    virtual GfxResult GetDesc(GfxVertexBufferDesc* desc) = 0;
    // The whole buffer's bytes as a read-only lock gives them, without taking one, for readers on several threads
    // at once while nothing writes it; null (size 0) when the buffer cannot give them so: lock it then.
    virtual const void* ReadOnlyBytes(uint32_t* size) const
    {
        *size = 0;
        return nullptr;
    }

    // Counts the locks that may have written the buffer (the callers that write count theirs): what is built from
    // its contents, such as a mesh's triangle grid, knows when to build again.
    uint32_t Writes = 0;
};

class GfxIndexBuffer : public GfxResource
{
public:
    virtual GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual GfxResult Unlock() = 0;
    virtual GfxResult GetDesc(GfxIndexBufferDesc* desc) = 0;
    // As the vertex buffer's.
    virtual const void* ReadOnlyBytes(uint32_t* size) const
    {
        *size = 0;
        return nullptr;
    }

    // As the vertex buffer's.
    uint32_t Writes = 0;
};

class GfxVertexDeclaration : public GfxObject
{
public:
    virtual GfxResult GetDevice(GfxDevice** device) = 0;
    // elements null: only the count (terminator included) is written.
    virtual GfxResult GetDeclaration(GfxVertexElement* elements, uint32_t* count) = 0;
};

class GfxApi;

// A rectangle of one solid colour drawn over the presented picture (PresentOverlay).
struct GfxOverlayRect
{
    GfxRect rect;
    GfxColor color = 0;
};

class GfxDevice : public GfxObject
{
public:
    // Loss and reset: D3D_OK, D3DERR_DEVICELOST (lost, cannot be reset yet) or
    // D3DERR_DEVICENOTRESET (may be reset now).
    virtual GfxResult TestCooperativeLevel() = 0;
    // Available texture memory in bytes.
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual GfxResult GetDirect3D(GfxApi** api) = 0;
    virtual GfxResult GetDeviceCaps(GfxCaps* caps) = 0;
    virtual GfxResult GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode) = 0;
    // Rebuilds the swap chain for the parameters (zero sizes and UNKNOWN formats are filled in
    // and written back) and returns every state to its default. Fails with D3DERR_INVALIDCALL
    // while resources of the default pool or references to the swap chain's buffers are held.
    virtual GfxResult Reset(GfxPresentParameters* parameters) = 0;
    // sourceRect and destRect null: the whole back buffer to the whole window.
    virtual GfxResult Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow) = 0;
    // Shows the picture presented last (black before the first Present) again in its window with the
    // rectangles drawn over it in their colours, clipped to the picture, without a new frame: the
    // picture itself stays as it was, so the next call replaces the rectangles and an empty list
    // shows the bare picture again. The next Present or Reset drops them. An empty list while none
    // are shown does nothing. D3DERR_INVALIDCALL inside a scene or for a null list with a count;
    // D3DERR_DEVICELOST while the device is lost.
    virtual GfxResult PresentOverlay(const GfxOverlayRect* rects, uint32_t count) = 0;
    virtual GfxResult GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type,
                                    GfxSurface** surface) = 0;
    // A copy of what was presented last, as A8R8G8B8, into a system-memory surface as large as the
    // desktop (windowed: the window's picture at its place on the desktop) or the screen.
    virtual GfxResult GetFrontBufferData(uint32_t swapChain, GfxSurface* destination) = 0;
    virtual void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GfxGammaRamp* ramp) = 0;
    virtual void GetGammaRamp(uint32_t swapChain, GfxGammaRamp* ramp) = 0;

    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                    GfxPool pool, GfxTexture** texture) = 0;
    virtual GfxResult CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                        GfxPool pool, GfxCubeTexture** texture) = 0;
    virtual GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                         GfxVertexBuffer** buffer) = 0;
    virtual GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                        GfxIndexBuffer** buffer) = 0;
    virtual GfxResult CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                         GfxMultisampleType multisample, uint32_t quality, bool lockable,
                                         GfxSurface** surface) = 0;
    virtual GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                GfxMultisampleType multisample, uint32_t quality, bool discard,
                                                GfxSurface** surface) = 0;
    virtual GfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                                  GfxSurface** surface) = 0;
    virtual GfxResult CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration) = 0;

    // Copies between surfaces of the default pool (render targets, back buffers, off-screen
    // surfaces), scaling with the filter (NONE, POINT or LINEAR). Depth surfaces: whole surfaces of
    // the same size and format, outside BeginScene/EndScene.
    virtual GfxResult StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                  const GfxRect* destRect, GfxTextureFilter filter) = 0;
    // The whole render target into a system-memory surface of the same size and format.
    virtual GfxResult GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination) = 0;
    // Fills a rectangle (null: all) of a default-pool surface with a colour.
    virtual GfxResult ColorFill(GfxSurface* surface, const GfxRect* rect, GfxColor color) = 0;

    virtual GfxResult SetRenderTarget(uint32_t index, GfxSurface* surface) = 0;
    virtual GfxResult GetRenderTarget(uint32_t index, GfxSurface** surface) = 0;
    virtual GfxResult SetDepthStencilSurface(GfxSurface* surface) = 0;
    virtual GfxResult GetDepthStencilSurface(GfxSurface** surface) = 0;

    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    // Clears the viewport (intersected with the rectangles when count > 0) of the render target,
    // the depth and the stencil buffer as the flags ask.
    virtual GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                            uint32_t stencil) = 0;

    virtual GfxResult SetTransform(GfxTransformType type, const GfxMatrix* matrix) = 0;
    virtual GfxResult GetTransform(GfxTransformType type, GfxMatrix* matrix) = 0;
    virtual GfxResult SetViewport(const GfxViewport* viewport) = 0;
    virtual GfxResult GetViewport(GfxViewport* viewport) = 0;
    virtual GfxResult SetRenderState(GfxRenderState state, uint32_t value) = 0;
    virtual GfxResult GetRenderState(GfxRenderState state, uint32_t* value) = 0;
    virtual GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture) = 0;
    virtual GfxResult GetTexture(uint32_t stage, GfxBaseTexture** texture) = 0;
    virtual GfxResult SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value) = 0;
    virtual GfxResult GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t* value) = 0;
    virtual GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value) = 0;
    virtual GfxResult GetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t* value) = 0;

    virtual GfxResult SetVertexDeclaration(GfxVertexDeclaration* declaration) = 0;
    virtual GfxResult GetVertexDeclaration(GfxVertexDeclaration** declaration) = 0;
    virtual GfxResult SetFVF(uint32_t fvf) = 0;
    virtual GfxResult GetFVF(uint32_t* fvf) = 0;
    virtual GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual GfxResult GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offset,
                                      uint32_t* stride) = 0;
    virtual GfxResult SetIndices(GfxIndexBuffer* buffer) = 0;
    virtual GfxResult GetIndices(GfxIndexBuffer** buffer) = 0;

    // Drawing (between BeginScene and EndScene). A primitive count of 0 draws nothing and succeeds.
    virtual GfxResult DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual GfxResult DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                           uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Draws from the caller's memory; afterwards stream 0 is unset.
    virtual GfxResult DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride) = 0;
};

class GfxApi : public GfxObject
{
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* identifier) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, GfxFormat format) = 0;
    virtual GfxResult EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t index, GfxDisplayMode* mode) = 0;
    virtual GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) = 0;
    // D3D_OK when surfaces of the format can have that multisample type; quality levels are
    // written when the pointer is not null.
    virtual GfxResult CheckDeviceMultiSampleType(uint32_t adapter, GfxDeviceType type, GfxFormat surfaceFormat,
                                                 bool windowed, GfxMultisampleType multisample,
                                                 uint32_t* qualityLevels) = 0;
    virtual GfxResult GetDeviceCaps(uint32_t adapter, GfxDeviceType type, GfxCaps* caps) = 0;
    // The focus window may be null when the parameters name the device window.
    virtual GfxResult CreateDevice(uint32_t adapter, GfxDeviceType type, GfxWindow focusWindow, uint32_t behaviorFlags,
                                   GfxPresentParameters* parameters, GfxDevice** device) = 0;
};

enum class GfxBackend
{
    Memory, // system memory, no rasterizer (the software device and the tests)
    OpenGL, // the hardware device
};

// GfxCreateApi, which picks a backend's API object, lives with the OpenGL backend it can make
// (platform/gfx/gl/GfxApiFactory.h), so the rest of this layer needs no Qt.

// The full-screen resolutions a device offers on a desktop of that size: 640x480, 800x600,
// 1024x768, 1280x720, 1280x800, 1280x1024, 1366x768, 1600x900, 1920x1080 and the desktop size,
// those not larger than the desktop, sorted by width and then height, each once.
std::vector<GfxDisplayMode> GfxOfferedDisplayModes(uint32_t desktopWidth, uint32_t desktopHeight, GfxFormat format,
                                                   uint32_t refreshRate = 60);

// The vertex count of primitiveCount primitives of a type; 0 for unknown types.
uint32_t GfxVertexCountOf(GfxPrimitiveType type, uint32_t primitiveCount);

// A counted reference that releases what it holds: GfxRef<GfxTexture> t;
// device->CreateTexture(..., t.Put()); t->LockRect(...).
template <class T>
class GfxRef
{
public:
    GfxRef() = default;
    // Takes over a reference the caller owns.
    explicit GfxRef(T* object) : ptr(object) {}
    GfxRef(const GfxRef& other) : ptr(other.ptr)
    {
        if (ptr)
            ptr->AddRef();
    }
    GfxRef(GfxRef&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    GfxRef& operator=(GfxRef other) noexcept
    {
        std::swap(ptr, other.ptr);
        return *this;
    }
    ~GfxRef() { Reset(); }

    T* Get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    friend bool operator==(const GfxRef& ref, std::nullptr_t) { return ref.ptr == nullptr; }
    friend bool operator==(const GfxRef& ref, const T* object) { return ref.ptr == object; }
    friend bool operator==(const GfxRef& a, const GfxRef& b) { return a.ptr == b.ptr; }

    // Releases what is held and answers the slot for an out parameter.
    T** Put()
    {
        Reset();
        return &ptr;
    }
    void Reset()
    {
        if (ptr)
            std::exchange(ptr, nullptr)->Release();
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(ptr, nullptr); }

private:
    T* ptr = nullptr;
};
