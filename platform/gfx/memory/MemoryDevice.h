#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDeviceBase.h"

// The device of the memory backend: buffers, textures and surfaces live in system memory, so that
// the software device's rasterizer can lock and read them directly, and the tests can look at
// every pixel. It clears, fills and copies surfaces and presents the back buffer into a front
// buffer that tests read (GetFrontBufferData) and that a presenter hook can put on the screen. It
// does not rasterize: draw calls are checked (buffers, ranges, indices) and counted.
//
// Test hooks: a device can be lost and recovered on request (SimulateDeviceLoss, EndDeviceLoss).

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

// A view of a surface's memory for tests (any surface of the memory backend, lockable or not).
struct MemorySurfaceView
{
    uint8_t* bits = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    GfxFormat format = D3DFMT_UNKNOWN;
};

class MemoryApi;
struct MemoryAdapterConfig;

class MemoryDevice : public GfxDeviceBase
{
public:
    uint32_t GetAvailableTextureMem() override;

    // Test hooks and backend queries.
    void SimulateDeviceLoss(); // -> Lost
    void EndDeviceLoss();      // Lost -> NotReset: a Reset may now succeed
    void SetPresenter(MemoryPresenter hook) { presenter = std::move(hook); }

    // The memory of any surface of the memory backend, whatever its pool or lockability; false
    // for other objects. Tests only: the program goes through LockRect.
    static bool PeekSurface(GfxSurface* surface, MemorySurfaceView* view);
    // The depth at a pixel of a depth surface as 0..1; false when it is not one.
    static bool PeekDepth(GfxSurface* surface, uint32_t x, uint32_t y, float* depth);

protected:
    friend class MemoryApi;
    MemoryDevice(MemoryApi* api, uint32_t adapter, GfxDeviceType type);
    ~MemoryDevice() override = default;

    GfxRef<GfxSurfaceBase> MakeSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault) override;
    std::unique_ptr<GfxSurfaceBase> MakeLevel(GfxObject* texture, GfxBacking* backing, uint32_t face, uint32_t level,
                                              const GfxSurfaceDesc& desc, bool lockable) override;
    GfxTextureRules TextureRules() const override;
    bool CanDrawInto(GfxFormat format) const override;
    bool SamplesFrom(GfxPool pool) const override;
    bool CanStretch(GfxSurfaceBase* source, GfxSurfaceBase* destination) const override;
    void CopyRect(GfxSurfaceBase* source, const GfxRect& sourceRect, GfxSurfaceBase* destination,
                  const GfxRect& destRect, GfxTextureFilter filter) override;
    void Fill(GfxSurfaceBase* surface, const GfxRect& rect, uint32_t flags, GfxColor color, float z,
              uint32_t stencil) override;
    void SwapPictures(GfxSurfaceBase* a, GfxSurfaceBase* b) override;
    void DiscardPicture(GfxSurfaceBase* surface) override;
    void ShowFront(GfxSurfaceBase* front, GfxWindow window, const GfxRect& changed) override;
    void DrawArrays(GfxPrimitiveType type, uint32_t startVertex, uint32_t vertexCount) override;
    void DrawIndexed(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                     uint32_t startIndex, uint32_t indexCount) override;
    void DrawUser(GfxPrimitiveType type, uint32_t vertexCount, const void* vertices, uint32_t stride) override;

private:
    const MemoryAdapterConfig& Config() const;

    MemoryApi* memoryApi;
    MemoryPresenter presenter;
};
