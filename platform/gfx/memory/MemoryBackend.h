#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxDeviceState.h"

// The memory backend of the graphics layer: buffers, textures and surfaces live in system memory,
// so that the software device's rasterizer can lock and read them directly, and the tests can
// look at every pixel. The backend keeps every state, checks every argument as the layer's contract
// does, clears, fills and copies surfaces and presents the back buffer into a front buffer that
// tests read (GetFrontBufferData) and that a presenter hook can put on the screen. It does not
// rasterize: draw calls are checked (buffers, ranges, indices) and counted.
//
// Test hooks: adapters are configurable (description, display mode, modes, caps, texture memory,
// multisample types, depth formats, failing device creation), and a device can be lost and
// recovered on request (SimulateDeviceLoss, EndDeviceLoss).

// The caps of the memory adapter unless a test sets others: large non-power-of-two textures, 8
// simultaneous textures, hardware transform and lighting, linear and anisotropic filtering.
GfxCaps MemoryDefaultCaps();

struct MemoryAdapterConfig
{
    std::string description = "Brellow memory adapter";
    std::string driver = "brellow-memory";
    // The desktop: its size and display format.
    GfxDisplayMode displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    // The full-screen modes; empty: GfxOfferedDisplayModes of the desktop in its format.
    std::vector<GfxDisplayMode> modes;
    GfxCaps caps = MemoryDefaultCaps();
    bool halAvailable = true;
    bool refAvailable = true;
    // What GetAvailableTextureMem answers, in bytes.
    uint32_t textureMemory = 256u << 20;
    // The multisample types (beyond NONE) that surfaces may have.
    std::vector<GfxMultisampleType> multisampleTypes;
    // The depth formats the adapter offers.
    std::vector<GfxFormat> depthFormats{D3DFMT_D16, D3DFMT_D16_LOCKABLE, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    // GetAdapterDisplayMode fails with D3DERR_NOTAVAILABLE.
    bool displayModeFails = false;
    // The next that many CreateDevice calls on this adapter fail with D3DERR_NOTAVAILABLE.
    uint32_t failingCreateDevices = 0;
};

// The picture a Present shows: the front buffer in its format, packed rows.
struct MemoryFrame
{
    const uint8_t* bits = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    GfxFormat format = D3DFMT_UNKNOWN;
    GfxWindow window = nullptr; // the window it is presented into
    // The part of the picture this Present changed: the destination rectangle, or all of it.
    GfxRect changed{};
    bool windowed = true;
    const GfxGammaRamp* gamma = nullptr; // the device's ramp (full screen shows it)
};
using MemoryPresenter = std::function<void(const MemoryFrame&)>;

struct MemoryApiOptions
{
    std::vector<MemoryAdapterConfig> adapters{MemoryAdapterConfig{}};
    // The client rectangle of a window on the desktop; false for an unknown window. Empty: every
    // non-null window is a 640 x 480 client area at the desktop's top-left corner.
    std::function<bool(GfxWindow, GfxRect*)> windowRect;
    // Handed to every device this API object creates; empty: the picture stays in memory. The
    // program's API objects (GfxCreateApi) take the Qt presenter, which blits the picture into
    // the window when the window is a QWindow (QtPresenter.h).
    MemoryPresenter presenter;
};

class MemoryDevice;

class MemoryApi : public GfxApi
{
public:
    explicit MemoryApi(MemoryApiOptions options);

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

    // Tests change the adapters and the hooks through these.
    MemoryAdapterConfig& Adapter(uint32_t adapter) { return settings.adapters.at(adapter); }
    MemoryApiOptions& Options() { return settings; }

    // The full-screen modes of an adapter (its list, or the offered modes of its desktop).
    std::vector<GfxDisplayMode> ModesOf(uint32_t adapter) const;
    // The client rectangle of a window through the hook (or the default).
    bool WindowRect(GfxWindow window, GfxRect* rect) const;

protected:
    ~MemoryApi() override = default;
    // Makes the device object of a successful CreateDevice; the null device makes its own kind.
    virtual MemoryDevice* NewDevice(uint32_t adapter, GfxDeviceType type, uint32_t behaviorFlags);

private:
    // Checks and completes presentation parameters for a device on the adapter.
    friend class MemoryDevice;
    GfxResult CompleteParameters(uint32_t adapter, GfxWindow focusWindow, GfxPresentParameters* parameters) const;

    MemoryApiOptions settings;
};

class MemorySurface;
class MemoryTexture;
class MemoryCubeTexture;
class MemoryVertexBuffer;
class MemoryIndexBuffer;
class MemoryVertexDeclaration;
struct MemoryDeviceCore;

// A view of a surface's memory for tests (any surface of the memory backend, lockable or not).
struct MemorySurfaceView
{
    uint8_t* bits = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    GfxFormat format = D3DFMT_UNKNOWN;
};

class MemoryDevice : public GfxDeviceState
{
public:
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

    // Test hooks and backend queries.
    void SimulateDeviceLoss(); // -> Lost
    void EndDeviceLoss();      // Lost -> NotReset: a Reset may now succeed
    void SetPresenter(MemoryPresenter hook) { presenter = std::move(hook); }
    uint64_t DrawnPrimitiveCount() const { return drawnPrimitives; }
    // Textures, buffers and surfaces of the default pool that are still held (the swap chain's
    // own buffers not counted): a Reset needs 0.
    uint32_t DefaultPoolObjectCount() const;

    // The memory of any surface of the memory backend, whatever its pool or lockability; false
    // for other objects. Tests only: the program goes through LockRect.
    static bool PeekSurface(GfxSurface* surface, MemorySurfaceView* view);
    // The depth at a pixel of a depth surface as 0..1; false when it is not one.
    static bool PeekDepth(GfxSurface* surface, uint32_t x, uint32_t y, float* depth);

protected:
    friend class MemoryApi;
    MemoryDevice(MemoryApi* api, uint32_t adapter, GfxDeviceType type, uint32_t behaviorFlags);
    ~MemoryDevice() override;
    // Builds the swap chain for completed parameters.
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
    const MemoryAdapterConfig& Config() const;
    MemorySurface* OwnSurface(GfxSurface* surface) const;
    void ReleaseBindings();
    void ReleaseSwapChain();
    GfxResult BuildSwapChain(const GfxPresentParameters& completed);
    void ResetStates();

    MemoryApi* ownerApi;
    uint32_t adapter;
    GfxDeviceType deviceType;
    uint32_t behavior;
    std::shared_ptr<MemoryDeviceCore> core;
    MemoryPresenter presenter;

    std::vector<MemorySurface*> backBuffers;
    MemorySurface* frontBuffer = nullptr;
    MemorySurface* autoDepth = nullptr;

    MemorySurface* currentTarget = nullptr;
    MemorySurface* depthStencil = nullptr;
    GfxGammaRamp gamma{};

    uint64_t drawnPrimitives = 0;
};

// The memory backend's API object over the given adapters (one reference).
inline MemoryApi* GfxCreateMemoryApi(MemoryApiOptions options = {})
{
    return new MemoryApi(std::move(options));
}
