#include "engine/soft/SwDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/base/DirectXErrorLog.h"
#include "core/base/Program.h"
#include "core/base/TimeMs.h"
#include "core/image/DibSection.h"
#include "core/image/ImageUtils.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SoftRasterizerModes.h"
#include "engine/soft/SoftTiles.h"
#include "platform/gfx/Formats.h"
#include "platform/gfx/SurfaceCopy.h"
#include "platform/gfx/memory/MemoryPixelGuard.h"

namespace {

// The depth values start this many 32-bit words into their block (4,096 bytes).
constexpr size_t kDepthLead = 1024;
// A fan of more vertices than this (more than 256 indices) is not drawn.
constexpr uint32_t kMaxFanVertices = 87;
// The vertex cache to start with: a fan's, whose draws make no room first; every other draw makes room for its
// vertices, so the cache holds what the largest draw so far needs. A frame drawn by the workers transforms into the
// frame's own memory: a large first cache (32,768 vertices are 1.8 MB, all written as the device is made) would be
// pages touched for nothing on the start's way to its first frame.
constexpr uint32_t kInitialCache = kMaxFanVertices;
// Drawing threads asked for beyond this get this many.
constexpr int32_t kMaxDrawingThreads = 64;

void Check(GfxResult result)
{
    if (GfxFailed(result))
        LogDirectXError(result);
}

// The counter reading's own cost, measured once over 1,000 readings.
uint64_t CounterReadingCost()
{
    static const uint64_t cost = [] {
        const uint64_t start = ReadHighResCounter();
        for (int i = 0; i < 1000; ++i)
            (void)ReadHighResCounter();
        return (ReadHighResCounter() - start) / 1000;
    }();
    return cost;
}

// The rows of a locked picture as 32-bit pixels.
struct LockedPicture
{
    uint32_t* bits = nullptr;
    uint32_t pitch = 0; // in pixels
};

LockedPicture LockLevel(GfxTexture* texture, uint32_t flags)
{
    GfxLockedRect locked;
    Check(texture->LockRect(0, &locked, nullptr, flags));
    return {static_cast<uint32_t*>(locked.pBits), static_cast<uint32_t>(locked.Pitch) / 4};
}

// A counted reference of the caller's buffer (null stays null).
template <class T>
GfxRef<T> Counted(T* buffer)
{
    if (buffer)
        buffer->AddRef();
    return GfxRef<T>(buffer);
}

} // namespace

// The device's calls, and with them every access of its thread to the pixels a frame uses, come from the thread
// that made it; other threads' pixels are none of the frame's.
class SwDevice::PixelGuard : public MemoryPixelGuard
{
public:
    explicit PixelGuard(SwDevice& guarded) : device(guarded), owner(std::this_thread::get_id()) {}
    void BeforeAccess(const uint8_t* bits, bool write) override
    {
        if (std::this_thread::get_id() == owner)
            device.BeforePixelAccess(bits, write);
    }
    void BeforeBufferWrite(const uint8_t* bytes) override
    {
        if (std::this_thread::get_id() == owner)
            device.BeforeBufferWrite(bytes);
    }

private:
    SwDevice& device;
    std::thread::id owner;
};

// Textures are deleted by their owners, whatever the scene still keeps of them; the device's own thread is the
// one that keeps them.
class SwDevice::StorageWatch : public TextureStorageWatch
{
public:
    void StorageGoes(Texture& texture) override
    {
        if (std::this_thread::get_id() == owner)
            ForgetTexture(&texture);
    }

private:
    std::thread::id owner = std::this_thread::get_id();
};

SwDevice::SwDevice()
{
    vertexCache.resize(kInitialCache);
    outcodes.resize(kInitialCache);
    ResetRaster();
    pixelGuard = std::make_unique<PixelGuard>(*this);
    pixelGuardInstall.Install(pixelGuard.get());
    storageWatch = std::make_unique<StorageWatch>();
    storageWatchInstall.Install(storageWatch.get());
}

SwDevice::~SwDevice()
{
    // The workers go first: nothing of the frame is drawn after this.
    if (tiles && GetRasterTiles() == tiles.get())
        SetRasterTiles(nullptr);
    tiles.reset();
    pixelGuardInstall.Restore();
    ReleaseTextures();
    ReleaseKeptTextures();
    ResetRasterState({});
    if (colorTexture)
        colorTexture->Release();
    if (capturedColor)
        capturedColor->Release();
    colorTexture = capturedColor = nullptr;
    depthBuffer.clear();
    capturedDepth.clear();
    for (Texture*& texture : textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
}

bool SwDevice::TargetsHold(uint32_t width, uint32_t height) const
{
    if (!colorTexture || depthBuffer.size() < kDepthLead + static_cast<size_t>(width) * height)
        return false;
    GfxSurfaceDesc desc;
    return GfxSucceeded(colorTexture->GetLevelDesc(0, &desc)) && desc.Width >= width && desc.Height >= height;
}

int32_t SwDevice::WantedDrawingThreads()
{
    int32_t wanted = 0;
    if (const char* text = std::getenv("BRELLOW_SOFTWARE_THREADS"); text && *text)
        wanted = static_cast<int32_t>(std::clamp(std::strtol(text, nullptr, 10), 0L, 1L << 20));
    else
        wanted = RenderHost::Get().GetSoftwareThreads();
    if (wanted <= 0)
        wanted = static_cast<int32_t>(std::thread::hardware_concurrency());
    return std::clamp(wanted, 1, kMaxDrawingThreads);
}

int32_t SwDevice::GetDrawingThreads() const
{
    return tiles && GetRasterTiles() == tiles.get() ? tiles->GetWorkerCount() : 1;
}

void SwDevice::WaitForFrame()
{
    if (tiles)
        tiles->Finish();
}

void SwDevice::BeforePixelAccess(const uint8_t* bits, bool write)
{
    if (tiles && tiles->HasPending() && (write || tiles->DrawsInto(bits)))
        tiles->Finish();
}

void SwDevice::BeforeBufferWrite(const uint8_t* bytes)
{
    // The draws handed over read their vertices and indices where they are.
    if (tiles && tiles->WillRead(bytes))
        tiles->FinishGeometry();
}

void SwDevice::MakeRoomForDraw()
{
    // A frame past its limits is finished before the draw keeps anything in
    // the frame's memory.
    if (tiles && GetRasterTiles() == tiles.get())
        tiles->MakeRoom();
}

const uint8_t* SwDevice::KeptForFrame(const void* data, size_t bytes)
{
    // Drawn later, by the frame's workers: the caller's array is copied.
    if (!tiles || GetRasterTiles() != tiles.get())
        return static_cast<const uint8_t*>(data);
    void* kept = tiles->FrameBytes(bytes);
    std::memcpy(kept, data, bytes);
    return static_cast<const uint8_t*>(kept);
}

void SwDevice::ResetRaster()
{
    WaitForFrame();
    ReleaseTextures();
    ReleaseKeptTextures();
    RasterDeviceSetup setup;
    // Until the targets are made for a new viewport size (DeviceReset) the
    // rasterizer has an empty viewport and draws nothing.
    if (TargetsHold(Viewport.Width, Viewport.Height)) {
        setup.width = Viewport.Width;
        setup.height = Viewport.Height;
        setup.depthBits = depthBuffer.data() + kDepthLead;
    }
    setup.vertexCache = vertexCache.data();
    setup.outcodes = outcodes.data();
    setup.cacheCapacity = static_cast<uint32_t>(std::min(vertexCache.size(), outcodes.size()));
    ResetRasterState(setup);
    // Nothing of one scene is drawn from in the next: a buffer whose owner went between them is freed now.
    vertexBuffer.Reset();
    lineBuffer.Reset();
    colorBuffer.Reset();
    lightmapBuffer.Reset();
    indexBuffer.Reset();
    for (Texture*& texture : textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
}

void SwDevice::SetDefaultStates() {}

bool SwDevice::IsSoftware() const
{
    return true;
}

void SwDevice::SetViewportSize(uint32_t width, uint32_t height)
{
    WaitForFrame();
    Device::SetViewportSize(width, height);
    if (TargetsHold(width, height))
        SetRasterViewport(width, height);
    else
        SetRasterViewport(0, 0);
}

void SwDevice::ClearCapture()
{
    captureState = CaptureNone;
}

CaptureState SwDevice::GetCaptureState() const
{
    return captureState;
}

void SwDevice::CaptureFrame()
{
    if (Lost) {
        captureState = CaptureNone;
        return;
    }
    captureState = CaptureCapturing;
    RenderHost::Get().RenderFrame();
    WaitForFrame();
    if (colorTexture)
        AllocateCapture();
    if (colorTexture && capturedColor) {
        const size_t values = static_cast<size_t>(Viewport.Width) * Viewport.Height;
        if (depthBuffer.size() >= kDepthLead + values && capturedDepth.size() >= kDepthLead + values)
            std::copy_n(depthBuffer.begin() + kDepthLead, values, capturedDepth.begin() + kDepthLead);
        CopyPicture(colorTexture, capturedColor);
    }
    captureState = CaptureCaptured;
}

GfxResult SwDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool, GfxVertexBuffer** buffer)
{
    if (!D3DDevice)
        return D3DERR_INVALIDCALL;
    return D3DDevice->CreateVertexBuffer(length, usage, fvf, D3DPOOL_SYSTEMMEM, buffer);
}

GfxResult SwDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool,
                                      GfxIndexBuffer** buffer)
{
    if (!D3DDevice)
        return D3DERR_INVALIDCALL;
    return D3DDevice->CreateIndexBuffer(length, usage, format, D3DPOOL_SYSTEMMEM, buffer);
}

GfxResult SwDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                  GfxPool, GfxTexture** texture)
{
    if (!D3DDevice)
        return D3DERR_INVALIDCALL;
    return D3DDevice->CreateTexture(width, height, levels, usage, format, D3DPOOL_SYSTEMMEM, texture);
}

void SwDevice::SetRenderMode(int32_t mode)
{
    Device::SetRenderMode(mode);
    SetRasterMode(mode);
}

int32_t SwDevice::GetPassCount(int32_t)
{
    return 1;
}

void SwDevice::SetTextureUnit(int unit, Texture* texture)
{
    Texture*& held = textures[static_cast<size_t>(unit)];
    if (texture)
        texture->AddRef();
    if (held)
        held->Release();
    held = texture;
    if (!TheRasterState.inPass)
        return;
    // Inside a pass the levels stay locked: swap them at once.
    switch (unit) {
    case 0:
        PrepareTexture0(texture);
        break;
    case 1:
        PrepareTexture1(texture);
        break;
    default:
        PrepareTexture2(texture);
        break;
    }
}

void SwDevice::SetTexture0(Texture* texture)
{
    SetTextureUnit(0, texture);
}

void SwDevice::SetTexture1(Texture* texture)
{
    SetTextureUnit(1, texture);
}

void SwDevice::SetTexture2(Texture* texture)
{
    SetTextureUnit(2, texture);
}

void SwDevice::SetTexture3(Texture*) {}

void SwDevice::SetEnvironmentMap(Texture*) {}

void SwDevice::SetEnvironmentMap(CubeTexture*) {}

void SwDevice::SetMaterial(Material& material)
{
    // Material colours are not used: the texture is drawn unmodulated.
    if (CurrentDevice)
        CurrentDevice->SetTexture0(material.Texture);
    else
        SetTexture0(material.Texture);
    TheRasterState.diffuse = {255.0f, 255.0f, 255.0f, 255.0f};
}

void SwDevice::SetWaterAlpha(float alpha)
{
    TheRasterState.waterAlpha = alpha;
}

float SwDevice::GetWaterAlpha()
{
    return TheRasterState.waterAlpha;
}

void SwDevice::SetVertexStream(GfxVertexBuffer* buffer)
{
    vertexBuffer = Counted(buffer);
}

void SwDevice::SetLineStream(GfxVertexBuffer* buffer)
{
    lineBuffer = Counted(buffer);
}

void SwDevice::SetColorStream(GfxVertexBuffer* buffer)
{
    colorBuffer = Counted(buffer);
}

void SwDevice::SetLightmapStream(GfxVertexBuffer* buffer)
{
    lightmapBuffer = Counted(buffer);
}

void SwDevice::SetIndices(GfxIndexBuffer* buffer)
{
    indexBuffer = Counted(buffer);
}

void SwDevice::SetTransforms(const Matrix*, const Matrix*, const Matrix*, const Matrix* worldView,
                             const Matrix* worldViewProj)
{
    if (worldView)
        TheRasterState.worldView = *worldView;
    if (worldViewProj)
        TheRasterState.worldViewProj = *worldViewProj;
}

void SwDevice::SetWorldToUV(const Matrix& matrix)
{
    TheRasterState.worldToUV = matrix;
}

void SwDevice::SetWorldToMaskUV(const Matrix& matrix)
{
    TheRasterState.worldToMaskUV = matrix;
}

void SwDevice::SetWorldToLMapUV(const Matrix& matrix)
{
    TheRasterState.worldToLMapUV = matrix;
}

void SwDevice::SetWorldToDetailUV(const Matrix& matrix)
{
    TheRasterState.worldToDetailUV = matrix;
}

void SwDevice::SetEyePos(const Vec3& eye)
{
    TheRasterState.eye = eye;
}

void SwDevice::SetLightDir(const Vec3& direction)
{
    TheRasterState.lightTowards = -direction;
}

void SwDevice::SetLightAmbient(const float color[3])
{
    for (size_t i = 0; i < 3; ++i)
        TheRasterState.ambient[i] = color[i] * 255.0f;
}

void SwDevice::SetLightDiffuse(const float color[3])
{
    for (size_t i = 0; i < 3; ++i)
        TheRasterState.lightDiffuse[i] = color[i];
}

bool SwDevice::BeginScene()
{
    ResetRaster();
    SetRasterTiles(nullptr);
    if (!colorTexture || !Device::BeginScene())
        return false;
    // The drawing threads as asked now; the workers are kept from frame to
    // frame while the number stays.
    const int32_t threads = WantedDrawingThreads();
    if (threads <= 1)
        tiles.reset();
    else if (!tiles || tiles->GetWorkerCount() != threads)
        tiles = std::make_unique<SoftTiles>(threads);
    if (tiles)
        tiles->FitTiles(static_cast<int32_t>(Viewport.Height));

    const size_t values = static_cast<size_t>(Viewport.Width) * Viewport.Height;
    const bool depthSized = depthBuffer.size() >= kDepthLead + values;
    if (captureState == CaptureCaptured && capturedColor && depthSized && capturedDepth.size() >= kDepthLead + values) {
        // The captured background is the start of the frame.
        std::copy_n(capturedDepth.begin() + kDepthLead, values, depthBuffer.begin() + kDepthLead);
        CopyPicture(capturedColor, colorTexture);
    } else if (depthSized) {
        std::fill_n(depthBuffer.begin() + kDepthLead, values, 0xFFFFFFFFu);
    }

    const LockedPicture target = LockLevel(colorTexture, 0);
    TheRasterState.colorBits = target.bits;
    TheRasterState.colorPitch = target.pitch;
    if (BackPictureEnabled && captureState != CaptureCaptured) {
        GfxSurfaceDesc desc;
        Check(colorTexture->GetLevelDesc(0, &desc));
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::fill_n(target.bits + static_cast<size_t>(y) * target.pitch, desc.Width, 0u);
    }
    SetRasterTiles(tiles.get());
    sceneStart = ReadHighResCounter();
    return true;
}

void SwDevice::EndScene(DrawContext& context)
{
    // The picture is complete once the workers are done with it.
    WaitForFrame();
    SetRasterTiles(nullptr);
    const uint64_t ticks = ReadHighResCounter() - sceneStart;
    const uint64_t cost = CounterReadingCost();
    lastSceneTicks = ticks > cost ? ticks - cost : 0;

    if (colorTexture && TheRasterState.colorBits)
        colorTexture->UnlockRect(0);
    TheRasterState.colorBits = nullptr;

    if (captureState == CaptureCapturing) {
        // A capture frame is kept, not shown.
        if (D3DDevice)
            D3DDevice->EndScene();
        InScene = false;
        ResetRaster();
        return;
    }

    // While an image is rendered the picture goes to its own render target
    // (RenderToImage), not to the window's back buffer.
    if (!RenderingToImage && D3DDevice && colorTexture) {
        GfxRef<GfxSurface> back;
        Check(D3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()));
        CopyPictureToSurface(colorTexture, back.Get());
    }
    DrawOverlayText(context);
    DrawFrameRate();
    Device::EndScene(context);
    ResetRaster();
}

void SwDevice::DrawFrameRate()
{
    const RenderHost& host = RenderHost::Get();
    if (captureState == CaptureCapturing || !host.IsFrameRateShown())
        return;
    uint32_t frames = 0;
    uint32_t update = 0;
    uint32_t render = 0;
    if (!host.GetFrameStatistics(frames, update, render) || frames == 0)
        return;
    uint32_t t = update / frames + render / frames;
    if (t == 0)
        t = 1;
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f fps", 1000.0 / t);
    DrawScreenTextLine(text, 10, static_cast<int32_t>(Viewport.Height) - 20, 0xFFFFFFFFu);
}

void SwDevice::Present()
{
    WaitForFrame();
    if (captureState == CaptureCapturing)
        return;
    Device::Present();
}

void SwDevice::PrepareTextures()
{
    PrepareTexture0(textures[0]);
    PrepareTexture1(textures[1]);
    PrepareTexture2(textures[2]);
    PrepareSampling();
}

void SwDevice::PrepareDrawTextures()
{
    for (int unit = 0; unit < 3; ++unit)
        PrepareKeptTexture(unit, textures[static_cast<size_t>(unit)]);
    PrepareSampling();
}

void SwDevice::ReleaseDrawTextures()
{
    if (!TextureUnitIsKept(0))
        ReleaseTexture0();
    if (!TextureUnitIsKept(1))
        ReleaseTexture1();
    if (!TextureUnitIsKept(2))
        ReleaseTexture2();
}

void SwDevice::PrepareSampling()
{
    // Unit 0 honours its sampler's addressing: clamped when both directions clamp, else wrapped.
    uint32_t u = D3DTADDRESS_WRAP, v = D3DTADDRESS_WRAP;
    if (D3DDevice) {
        D3DDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &u);
        D3DDevice->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
    }
    TheRasterState.clampUnit0 = u == D3DTADDRESS_CLAMP && v == D3DTADDRESS_CLAMP;
}

void SwDevice::ReleaseTextures()
{
    ReleaseTexture0();
    ReleaseTexture1();
    ReleaseTexture2();
}

void SwDevice::BeginPass(int32_t)
{
    TheRasterState.inPass = true;
    PrepareTextures();
}

void SwDevice::EndPass()
{
    TheRasterState.inPass = false;
    ReleaseTextures();
}

bool SwDevice::IsInPass()
{
    return TheRasterState.inPass;
}

void SwDevice::ReserveCache(uint32_t count)
{
    if (count <= vertexCache.size() && count <= outcodes.size())
        return;
    vertexCache.resize(count);
    outcodes.resize(count);
    TheRasterState.vertexCache = vertexCache.data();
    TheRasterState.outcodes = outcodes.data();
    TheRasterState.cacheCapacity = count;
}

void SwDevice::DrawBuffers(uint32_t vertexCount, uint64_t indexCount, bool strip)
{
    RasterState& s = TheRasterState;
    if (!s.colorBits || !s.depthBits || indexCount == 0)
        return;
    MakeRoomForDraw();
    LockBuffers(vertexBuffer.Get(), lineBuffer.Get(), colorBuffer.Get(), lightmapBuffer.Get(), indexBuffer.Get());
    // A draw beyond its indices or beyond every vertex buffer is refused by
    // the rasterizer; the cache only grows for vertices that exist.
    const uint32_t available = std::max(s.modelVertices.count, s.lineVertices.count);
    if (vertexCount <= available && indexCount <= s.indices.count) {
        ReserveCache(vertexCount);
        s.vertexCount = vertexCount;
        s.indexCount = static_cast<uint32_t>(indexCount);
        const bool prepare = !s.inPass;
        if (prepare)
            PrepareDrawTextures();
        if (strip)
            DrawTriangleStrip();
        else
            DrawTriangleList();
        if (prepare)
            ReleaseDrawTextures();
    }
    UnlockBuffers(vertexBuffer.Get(), lineBuffer.Get(), colorBuffer.Get(), lightmapBuffer.Get(), indexBuffer.Get());
    s.vertexCount = s.indexCount = 0;
}

void SwDevice::DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount)
{
    DrawBuffers(vertexCount, static_cast<uint64_t>(triangleCount) * 3, false);
}

void SwDevice::DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount)
{
    DrawBuffers(vertexCount, triangleCount == 0 ? 0 : static_cast<uint64_t>(triangleCount) + 2, true);
}

void SwDevice::DrawCallerFan(const CallerVertices& vertices, uint32_t count)
{
    uint16_t fan[3 * (kMaxFanVertices - 2)];
    uint32_t used = 0;
    for (uint32_t i = 1; i + 1 < count; ++i) {
        fan[used++] = 0;
        fan[used++] = static_cast<uint16_t>(i);
        fan[used++] = static_cast<uint16_t>(i + 1);
    }
    DrawCallerTriangles(vertices, fan, used, count);
}

void SwDevice::DrawCallerTriangles(const CallerVertices& vertices, const uint16_t* indices, uint32_t indexCount,
                                   uint32_t count)
{
    RasterState& s = TheRasterState;
    const bool prepare = !s.inPass;
    // The textures first: preparing one may finish the frame drawn so far, and that takes back the frame's memory,
    // where this draw's copies of the caller's arrays go.
    if (prepare)
        PrepareDrawTextures();
    s.*vertices.source = {KeptForFrame(vertices.data, vertices.vertexBytes * count), count};
    s.indices = {reinterpret_cast<const uint16_t*>(KeptForFrame(indices, sizeof(uint16_t) * indexCount)), indexCount};
    s.vertexCount = count;
    s.indexCount = indexCount;
    DrawTriangleList();
    if (prepare)
        ReleaseDrawTextures();
    ClearRasterSources();
}

void SwDevice::DrawFan(const MeshVertex* vertices, uint32_t count)
{
    if (!vertices || count < 3 || count > kMaxFanVertices || !TheRasterState.colorBits)
        return;
    MakeRoomForDraw();
    ClearRasterSources();
    DrawCallerFan({&RasterState::modelVertices, vertices, sizeof(MeshVertex)}, count);
}

void SwDevice::DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count)
{
    if (!vertices || count < 3 || count > kMaxFanVertices || !TheRasterState.colorBits)
        return;
    MakeRoomForDraw();
    ClearRasterSources();
    DrawCallerFan({&RasterState::colorUVVertices, vertices, sizeof(ColorUVVertex)}, count);
}

void SwDevice::DrawTrianglesColorUV(const ColorUVVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                    uint32_t indexCount)
{
    const uint32_t used = indexCount - indexCount % 3;
    if (!vertices || !indices || vertexCount == 0 || used == 0 || !TheRasterState.colorBits)
        return;
    for (uint32_t i = 0; i < used; ++i) {
        if (indices[i] >= vertexCount)
            return;
    }
    MakeRoomForDraw();
    ClearRasterSources();
    ReserveCache(vertexCount);
    DrawCallerTriangles({&RasterState::colorUVVertices, vertices, sizeof(ColorUVVertex)}, indices, used, vertexCount);
}

void SwDevice::DrawFanScreen(const ScreenVertex* vertices, uint32_t count)
{
    if (!vertices || count < 3 || count > kMaxFanVertices || !TheRasterState.colorBits)
        return;
    MakeRoomForDraw();
    ClearRasterSources();
    DrawCallerFan({&RasterState::screenVertices, vertices, sizeof(ScreenVertex)}, count);
}

void SwDevice::DrawLineList(const LineVertex* vertices, uint32_t count)
{
    RasterState& s = TheRasterState;
    if (!vertices || count < 2 || !s.colorBits)
        return;
    MakeRoomForDraw();
    ClearRasterSources();
    ReserveCache(count);
    // Lines read no texture: outside a pass the units are empty for them. Then the copy of the caller's array, as
    // for triangles.
    if (!s.inPass)
        ReleaseTextures();
    s.userLineVertices = {KeptForFrame(vertices, sizeof(LineVertex) * count), count};
    s.vertexCount = count;
    ::DrawLineList(RenderMode == RenderModeLine3D);
    ClearRasterSources();
}

void SwDevice::DrawLineStrip(const LineVertex* vertices, uint32_t count)
{
    RasterState& s = TheRasterState;
    if (!vertices || count < 2 || !s.colorBits)
        return;
    MakeRoomForDraw();
    ClearRasterSources();
    ReserveCache(count);
    // Lines read no texture: outside a pass the units are empty for them. Then the copy of the caller's array, as
    // for triangles.
    if (!s.inPass)
        ReleaseTextures();
    s.userLineVertices = {KeptForFrame(vertices, sizeof(LineVertex) * count), count};
    s.vertexCount = count;
    ::DrawLineStrip(RenderMode == RenderModeLine3D);
    ClearRasterSources();
}

void SwDevice::CopyPicture(GfxTexture* from, GfxTexture* to)
{
    GfxSurfaceDesc fromDesc;
    GfxSurfaceDesc toDesc;
    Check(from->GetLevelDesc(0, &fromDesc));
    Check(to->GetLevelDesc(0, &toDesc));
    const LockedPicture source = LockLevel(from, D3DLOCK_READONLY);
    const LockedPicture target = LockLevel(to, 0);
    const uint32_t width = std::min(fromDesc.Width, toDesc.Width);
    const uint32_t height = std::min(fromDesc.Height, toDesc.Height);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(source.bits + static_cast<size_t>(y) * source.pitch, width,
                    target.bits + static_cast<size_t>(y) * target.pitch);
    to->UnlockRect(0);
    from->UnlockRect(0);
}

void SwDevice::CopyPictureToSurface(GfxTexture* from, GfxSurface* to)
{
    GfxRef<GfxSurface> level;
    Check(from->GetSurfaceLevel(0, level.Put()));
    GfxSurfaceDesc fromDesc;
    GfxSurfaceDesc toDesc;
    Check(level->GetDesc(&fromDesc));
    Check(to->GetDesc(&toDesc));
    if (fromDesc.Format == toDesc.Format && fromDesc.Width == toDesc.Width && fromDesc.Height == toDesc.Height) {
        // The same picture format: row by row.
        GfxLockedRect source;
        GfxLockedRect target;
        Check(level->LockRect(&source, nullptr, D3DLOCK_READONLY));
        Check(to->LockRect(&target, nullptr, 0));
        const size_t rowBytes = GfxFormatRowBytes(fromDesc.Format, fromDesc.Width);
        for (uint32_t y = 0; y < fromDesc.Height; ++y)
            std::memcpy(static_cast<uint8_t*>(target.pBits) + static_cast<size_t>(y) * target.Pitch,
                        static_cast<const uint8_t*>(source.pBits) + static_cast<size_t>(y) * source.Pitch, rowBytes);
        to->UnlockRect();
        level->UnlockRect();
        return;
    }
    // Another format or size: the overlapping area, converted, without
    // filtering.
    const uint32_t width = std::min(fromDesc.Width, toDesc.Width);
    const uint32_t height = std::min(fromDesc.Height, toDesc.Height);
    if (width == 0 || height == 0)
        return;
    const GfxRect area{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    Check(SurfaceCopy::Copy(to, &area, level.Get(), &area, ImageFilter::None));
}

std::unique_ptr<DibSection> SwDevice::RenderToImage(const ViewMatrix& view, Model* object, uint32_t width,
                                                    uint32_t height, uint32_t clearColor, const Matrix& projection,
                                                    GfxSurface** outSurface)
{
    if (outSurface)
        *outSurface = nullptr;
    if (!D3DDevice || width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    // The frame in flight is finished before its targets are set aside.
    WaitForFrame();
    RenderingToImage = true;
    ClearCapture();

    // Kept: the current render target, the picture, the depth buffer and the
    // viewport.
    GfxRef<GfxSurface> keptTarget;
    Check(D3DDevice->GetRenderTarget(0, keptTarget.Put()));
    GfxTexture* keptColor = colorTexture;
    std::vector<uint32_t> keptDepth = std::move(depthBuffer);
    const GfxViewport keptViewport = Viewport;

    GfxRef<GfxSurface> target;
    Check(D3DDevice->CreateRenderTarget(width, height, displayFormat, D3DMULTISAMPLE_NONE, 0, true, target.Put()));
    Check(D3DDevice->SetRenderTarget(0, target.Get()));
    GfxRef<GfxTexture> picture;
    Check(D3DDevice->CreateTexture(width, height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, picture.Put()));
    colorTexture = picture.Get();
    depthBuffer.assign(static_cast<size_t>(width) * height + kDepthLead, 0xFFFFFFFFu);

    SetViewportSize(width, height);
    std::unique_ptr<DibSection> result;
    {
        const bool began = BeginScene();
        if (began) {
            RasterState& s = TheRasterState;
            for (uint32_t y = 0; y < height; ++y)
                std::fill_n(s.colorBits + static_cast<size_t>(y) * s.colorPitch, s.colorPitch, clearColor);
        }
        DrawContext context(view, projection,
                            ScreenRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
        if (began) {
            if (object)
                object->Draw(context);
            else
                RenderHost::Get().DrawSceneObjects(context);
            context.FlushRenderItems();
            RenderHost::Get().ResetFrameCount();
            EndScene(context);
        }

        // The kept render target first: the graphics layer checks a viewport
        // against the current render target.
        Check(D3DDevice->SetRenderTarget(0, keptTarget.Get()));
        SetViewportSize(keptViewport.Width, keptViewport.Height);

        GfxRef<GfxSurface> level;
        Check(picture->GetSurfaceLevel(0, level.Put()));
        if (outSurface) {
            CopyPictureToSurface(picture.Get(), target.Get());
            *outSurface = target.Get();
            (*outSurface)->AddRef();
        } else {
            result = CreateDib(level.Get(), static_cast<int32_t>(width), static_cast<int32_t>(height), false);
        }
    }
    colorTexture = keptColor;
    depthBuffer = std::move(keptDepth);
    ResetRaster();
    RenderingToImage = false;
    return result;
}

GfxPresentParameters SwDevice::BuildPresentParameters()
{
    GfxPresentParameters pp;
    // The walkthrough window shows the picture full screen at the full-screen
    // resolution; windowed, the view window does, at its client size (filled
    // in by the graphics layer when it is not known here).
    uint32_t width = 0;
    uint32_t height = 0;
    const GfxWindow window = PresentationWindow(width, height);
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = displayFormat;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.hDeviceWindow = window;
    pp.Windowed = !Fullscreen;
    pp.EnableAutoDepthStencil = false;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    captureState = CaptureNone;
    if (width > 0 && height > 0)
        SetViewportSize(width, height);
    return pp;
}

bool SwDevice::CreateDevice()
{
    Program::Log("Software renderer: Creating device.");
    GfxDisplayMode mode;
    const GfxResult modeResult = Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    if (GfxFailed(modeResult)) {
        Program::Log("Unable to get adapter display mode (rc=%XH)", static_cast<uint32_t>(modeResult));
        return false;
    }
    if (!GfxFormatIsAcceptedDisplayFormat(mode.Format))
        Program::FatalById(kDisplayFormatMessage, "");
    Program::Log("Using display format %s", PixelFormatName(static_cast<uint32_t>(mode.Format)));
    displayFormat = mode.Format;

    const uint32_t behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
    GfxPresentParameters pp = BuildPresentParameters();
    deviceType = kHalDevice;
    GfxResult result =
        Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, ViewWindow, behaviour, &pp, &D3DDevice);
    if (GfxSucceeded(result)) {
        Program::Log("Device creation succeeded Using HAL device.");
    } else {
        Program::Log("CreateDevice failed: %s (%XH). Trying again using REF device", GfxResultText(result),
                     static_cast<uint32_t>(result));
        deviceType = kRefDevice;
        pp = BuildPresentParameters();
        result = Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, ViewWindow, behaviour, &pp, &D3DDevice);
        if (GfxFailed(result)) {
            Program::Log("CreateDevice failed: %s (%XH). Giving up.", GfxResultText(result),
                         static_cast<uint32_t>(result));
            D3DDevice = nullptr;
            return false;
        }
        Program::Log("Device creation succeeded Using REF device.");
    }
    // The back buffer's size as the layer completed it.
    if (pp.BackBufferWidth > 0 && pp.BackBufferHeight > 0)
        SetViewportSize(pp.BackBufferWidth, pp.BackBufferHeight);
    return true;
}

void SwDevice::ResetDevice()
{
    WaitForFrame();
    if (!D3DDevice)
        return;
    GfxPresentParameters pp = BuildPresentParameters();
    if (GfxFailed(D3DDevice->Reset(&pp))) {
        Program::Log("Device reset failed");
        return;
    }
    if (pp.BackBufferWidth > 0 && pp.BackBufferHeight > 0)
        SetViewportSize(pp.BackBufferWidth, pp.BackBufferHeight);
}

void SwDevice::AllocateTargets()
{
    WaitForFrame();
    const uint32_t width = Viewport.Width;
    const uint32_t height = Viewport.Height;
    const size_t values = static_cast<size_t>(width) * height + kDepthLead;
    depthBuffer.assign(values, 0xFFFFFFFFu);
    // The captured background is made for the new size by the next capture: most sizes (the first frame's among
    // them) never see one, and the first frame waits on every block the window's size makes.
    std::vector<uint32_t>().swap(capturedDepth);
    if (colorTexture)
        colorTexture->Release();
    if (capturedColor)
        capturedColor->Release();
    colorTexture = capturedColor = nullptr;
    // A window without area still gets pictures of one pixel; nothing is
    // drawn into them while the viewport is empty.
    const uint32_t w = std::max(width, 1u);
    const uint32_t h = std::max(height, 1u);
    Check(D3DDevice->CreateTexture(w, h, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &colorTexture));
}

void SwDevice::AllocateCapture()
{
    if (capturedColor && capturedDepth.size() == depthBuffer.size())
        return;
    GfxSurfaceDesc desc;
    if (!colorTexture || !GfxSucceeded(colorTexture->GetLevelDesc(0, &desc)))
        return;
    capturedDepth.assign(depthBuffer.size(), 0xFFFFFFFFu);
    if (capturedColor)
        capturedColor->Release();
    capturedColor = nullptr;
    Check(D3DDevice->CreateTexture(desc.Width, desc.Height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &capturedColor));
}

void SwDevice::DeviceReset()
{
    WaitForFrame();
    Device::DeviceReset();
    if (!D3DDevice)
        return;
    AllocateTargets();
    ResetRaster();
}
