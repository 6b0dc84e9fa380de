/*
 * Start first installs a factory that answers requests for a graphics API with the memory backend,
 * then runs the base class's Init. CreateDevice makes D3DDevice from Direct3D, and the buffer and
 * texture methods hand their arguments on to it, so they need a successful start. The overrides
 * for state and drawing do nothing, apart from the water alpha and the pass flag, which are kept
 * so that they can be read back.
 */
#pragma once

// A Device that draws nothing, on the graphics layer's memory backend: meshes,
// textures and their buffers work in system memory, so programs without a
// window (the default-model writer, the model benchmark, the model reader's
// fuzz target) can build, read and write models through the engine's own
// code. Make one and call Start before the first mesh or texture.

#include "engine/device/Device.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/memory/MemoryBackend.h"

class HeadlessDevice : public Device
{
public:
    // Puts an empty factory in place of the one Start set. The factory is set by a free function
    // and not held per device, so this also takes it from another HeadlessDevice that is still
    // alive.
    ~HeadlessDevice() override { GfxSetApiFactory({}); }

    // Creates the device over a fresh memory API object; false when it
    // cannot be made.
    bool Start()
    {
        // The backend asked for is ignored. The factory has to stand before Init runs, so that an
        // API object requested there already comes from memory.
        GfxSetApiFactory([](GfxBackend) -> GfxApi* { return GfxCreateMemoryApi(); });
        return Init(kWindow, nullptr);
    }

    // Needs Direct3D to be set already. On failure it returns before the viewport size is set.
    bool CreateDevice() override
    {
        GfxPresentParameters pp;
        pp.Windowed = true;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = kWindow;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (GfxFailed(Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, kWindow,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &D3DDevice)))
            return false;
        // There is no real window whose size could be asked for, so the viewport gets a fixed one.
        SetViewportSize(640, 480);
        return true;
    }
    void ResetDevice() override {}

    // D3DDevice is used unchecked, here and in the two methods below, and its result code goes
    // back to the caller unchanged.
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                 GfxVertexBuffer** buffer) override
    {
        return D3DDevice->CreateVertexBuffer(length, usage, fvf, pool, buffer);
    }
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                GfxIndexBuffer** buffer) override
    {
        return D3DDevice->CreateIndexBuffer(length, usage, format, pool, buffer);
    }
    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                            GfxPool pool, GfxTexture** texture) override
    {
        return D3DDevice->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    // Gives no picture and leaves the surface argument untouched, so a caller must be ready for
    // null.
    std::unique_ptr<DibSection> RenderToImage(const ViewMatrix&, Model*, uint32_t, uint32_t, uint32_t, const Matrix&,
                                              GfxSurface**) override
    {
        return nullptr;
    }

    void SetTexture0(Texture*) override {}
    void SetTexture1(Texture*) override {}
    void SetTexture2(Texture*) override {}
    void SetTexture3(Texture*) override {}
    void SetEnvironmentMap(Texture*) override {}
    void SetEnvironmentMap(CubeTexture*) override {}
    void SetMaterial(Material&) override {}
    void SetWaterAlpha(float alpha) override { waterAlpha = alpha; }
    float GetWaterAlpha() override { return waterAlpha; }
    void SetVertexStream(GfxVertexBuffer*) override {}
    void SetLineStream(GfxVertexBuffer*) override {}
    void SetColorStream(GfxVertexBuffer*) override {}
    void SetLightmapStream(GfxVertexBuffer*) override {}
    void SetIndices(GfxIndexBuffer*) override {}
    void SetTransforms(const Matrix*, const Matrix*, const Matrix*, const Matrix*, const Matrix*) override {}
    void SetWorldToUV(const Matrix&) override {}
    void SetWorldToMaskUV(const Matrix&) override {}
    void SetWorldToLMapUV(const Matrix&) override {}
    void SetWorldToDetailUV(const Matrix&) override {}
    void SetEyePos(const Vec3&) override {}
    void SetLightDir(const Vec3&) override {}
    void SetLightAmbient(const float*) override {}
    void SetLightDiffuse(const float*) override {}
    // A flag and not a counter: after two BeginPass calls a single EndPass already makes IsInPass
    // false.
    void BeginPass(int32_t) override { inPass = true; }
    void EndPass() override { inPass = false; }
    bool IsInPass() override { return inPass; }
    void DrawIndexedTriList(uint32_t, uint32_t) override {}
    void DrawIndexedTriStrip(uint32_t, uint32_t) override {}
    void DrawFan(const MeshVertex*, uint32_t) override {}
    void DrawFanColorUV(const ColorUVVertex*, uint32_t) override {}
    void DrawFanScreen(const ScreenVertex*, uint32_t) override {}
    void DrawLineList(const LineVertex*, uint32_t) override {}
    void DrawLineStrip(const LineVertex*, uint32_t) override {}

private:
    // A made-up handle that is not null; it must not reach a function that expects a real window.
    // It is const and not constexpr because a reinterpret_cast cannot stand in a constant
    // expression.
    static inline GfxWindow const kWindow = reinterpret_cast<GfxWindow>(0x100);
    float waterAlpha = 0.0f;
    bool inPass = false;
};
