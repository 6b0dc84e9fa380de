#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/memory/MemoryBackend.h"

// A device for tests that records every call it receives, so that drawing code can be checked
// without any rasterizer: the memory device (buffers, textures and surfaces work, arguments are
// checked as usual) plus a call log and failures on request. Made by a NullApi:
//
//   GfxRef<GfxApi> api(new NullApi(MemoryApiOptions{}));
//   api->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put());
//   auto* null = static_cast<NullDevice*>(device.Get());
//   ... null->Calls(), null->CountOf("DrawIndexedPrimitive"), null->FailNext("Present", D3DERR_DEVICELOST)

// One received call: the method's name, its arguments as integers (object pointers as their
// address, 0 for null; floats as their 32-bit pattern; a rectangle as its four edges) and what
// it answered.
struct GfxCall
{
    std::string name;
    std::vector<int64_t> args;
    GfxResult result = D3D_OK;

    // "SetRenderState(22, 3)".
    std::string ToString() const;
};

class NullDevice : public MemoryDevice
{
public:
    const std::vector<GfxCall>& Calls() const { return calls; }
    void ClearCalls() { calls.clear(); }
    // The calls of that name, in order.
    std::vector<GfxCall> CallsNamed(const std::string& name) const;
    uint32_t CountOf(const std::string& name) const;
    // The names of the calls, in order ("BeginScene", "Clear", ...).
    std::vector<std::string> CallNames() const;

    // The next `times` calls of that name answer `result` without doing anything (they are
    // recorded with that result).
    void FailNext(const std::string& name, GfxResult result, uint32_t times = 1);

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

    GfxResult SetTransform(GfxTransformType type, const GfxMatrix* matrix) override;
    GfxResult GetTransform(GfxTransformType type, GfxMatrix* matrix) override;
    GfxResult SetViewport(const GfxViewport* viewport) override;
    GfxResult GetViewport(GfxViewport* viewport) override;
    GfxResult SetRenderState(GfxRenderState state, uint32_t value) override;
    GfxResult GetRenderState(GfxRenderState state, uint32_t* value) override;
    GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture) override;
    GfxResult GetTexture(uint32_t stage, GfxBaseTexture** texture) override;
    GfxResult SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value) override;
    GfxResult GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t* value) override;
    GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value) override;
    GfxResult GetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t* value) override;

    GfxResult SetVertexDeclaration(GfxVertexDeclaration* declaration) override;
    GfxResult GetVertexDeclaration(GfxVertexDeclaration** declaration) override;
    GfxResult SetFVF(uint32_t fvf) override;
    GfxResult GetFVF(uint32_t* fvf) override;
    GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    GfxResult GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) override;
    GfxResult SetIndices(GfxIndexBuffer* buffer) override;
    GfxResult GetIndices(GfxIndexBuffer** buffer) override;

    GfxResult DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    GfxResult DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                   uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;
    GfxResult DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                              uint32_t stride) override;

protected:
    friend class NullApi;
    using MemoryDevice::MemoryDevice;
    ~NullDevice() override = default;

private:
    // Records the call; answers true (with the result stored) when a requested failure takes it.
    bool Take(const char* name, std::vector<int64_t> args, GfxResult* result);
    GfxResult Done(GfxResult result);

    std::vector<GfxCall> calls;
    std::map<std::string, std::pair<GfxResult, uint32_t>> failures;
};

// The API object whose devices are null devices; adapters and hooks as for the memory backend.
class NullApi : public MemoryApi
{
public:
    explicit NullApi(MemoryApiOptions options) : MemoryApi(std::move(options)) {}

protected:
    ~NullApi() override = default;
    MemoryDevice* NewDevice(uint32_t adapter, GfxDeviceType type) override;
};
