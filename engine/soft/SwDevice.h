#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/device/Device.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SoftRasterizer.h"
#include "platform/gfx/memory/MemoryPixelGuard.h"

class SoftTiles;

// The device that draws without graphics hardware: the program's own
// rasterizer (SoftRasterizer, SoftSpans) writes into a scratch colour texture
// of the viewport's size and a 32-bit depth buffer in memory, and the picture
// is copied to the graphics layer's back buffer at the end of each scene. The
// graphics layer (its memory backend) holds the buffers and textures in
// system memory, where the rasterizer reads them, and presents the picture.
// Each render mode selects a fixed vertex routine and span routine instead of
// a shader.
//
// A frame is drawn on every core (SoftTiles): the calls stay on the calling
// thread, which hands each draw over, and worker threads transform, clip,
// cull and set up the draws and draw the picture by tiles; EndScene, and
// everything that reads or changes the picture or what the frame draws from,
// waits for them. The picture is the one drawn
// on one thread, byte for byte. The environment variable
// BRELLOW_SOFTWARE_THREADS, else the render host (the setting), gives
// the number of drawing threads: 1 draws on the calling thread alone, 0 or
// none one per core.
class SwDevice : public Device
{
public:
    // Presentation device types.
    static constexpr int32_t kHalDevice = 1;
    static constexpr int32_t kRefDevice = 2;
    // The string-table message of an unusable display format.
    static constexpr int kDisplayFormatMessage = 3515;

    SwDevice();
    ~SwDevice() override;

    void SetDefaultStates() override;
    bool IsSoftware() const override;
    void SetViewportSize(uint32_t width, uint32_t height) override;
    void ClearCapture() override;
    CaptureState GetCaptureState() const override;
    void CaptureFrame() override;
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                 GfxVertexBuffer** buffer) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                GfxIndexBuffer** buffer) override;
    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                            GfxPool pool, GfxTexture** texture) override;
    void SetRenderMode(int32_t mode) override;
    int32_t GetPassCount(int32_t mode) override;
    void SetTexture0(Texture* texture) override;
    void SetTexture1(Texture* texture) override;
    void SetTexture2(Texture* texture) override;
    void SetTexture3(Texture* texture) override;
    void SetEnvironmentMap(Texture* texture) override;
    void SetEnvironmentMap(CubeTexture* texture) override;
    void SetMaterial(Material& material) override;
    void SetWaterAlpha(float alpha) override;
    float GetWaterAlpha() override;
    void SetVertexStream(GfxVertexBuffer* buffer) override;
    void SetLineStream(GfxVertexBuffer* buffer) override;
    void SetColorStream(GfxVertexBuffer* buffer) override;
    void SetLightmapStream(GfxVertexBuffer* buffer) override;
    void SetIndices(GfxIndexBuffer* buffer) override;
    void SetTransforms(const Matrix* world, const Matrix* view, const Matrix* projection, const Matrix* worldView,
                       const Matrix* worldViewProj) override;
    void SetWorldToUV(const Matrix& matrix) override;
    void SetWorldToMaskUV(const Matrix& matrix) override;
    void SetWorldToLMapUV(const Matrix& matrix) override;
    void SetWorldToDetailUV(const Matrix& matrix) override;
    void SetEyePos(const Vec3& eye) override;
    void SetLightDir(const Vec3& direction) override;
    void SetLightAmbient(const float color[3]) override;
    void SetLightDiffuse(const float color[3]) override;
    bool BeginScene() override;
    void EndScene(DrawContext& context) override;
    void Present() override;
    void BeginPass(int32_t pass) override;
    void EndPass() override;
    bool IsInPass() override;
    void DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount) override;
    void DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount) override;
    void DrawFan(const MeshVertex* vertices, uint32_t count) override;
    void DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count) override;
    void DrawTrianglesColorUV(const ColorUVVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                              uint32_t indexCount) override;
    void DrawFanScreen(const ScreenVertex* vertices, uint32_t count) override;
    void DrawLineList(const LineVertex* vertices, uint32_t count) override;
    void DrawLineStrip(const LineVertex* vertices, uint32_t count) override;
    std::unique_ptr<DibSection> RenderToImage(const ViewMatrix& view, Model* object, uint32_t width, uint32_t height,
                                              uint32_t clearColor, const Matrix& projection,
                                              GfxSurface** outSurface) override;
    bool CreateDevice() override;
    void ResetDevice() override;
    void DeviceReset() override;

    // Counter ticks the last scene took to draw (the cost of reading the
    // counter taken off).
    uint64_t GetLastSceneTicks() const { return lastSceneTicks; }
    // Waits until everything drawn so far is in the picture and the depth
    // buffer (the worker threads may still be drawing it).
    void WaitForFrame();
    // The threads that draw the frames from the next BeginScene on: the
    // environment variable, the hook, one per core.
    static int32_t WantedDrawingThreads();
    // The threads drawing the current frame (1: the calling thread alone).
    int32_t GetDrawingThreads() const;

    // ---- Fields ----

    // kHalDevice or kRefDevice.
    int32_t deviceType = kHalDevice;
    // The picture being drawn (X8R8G8B8, the viewport's size, scratch pool);
    // locked between BeginScene and EndScene.
    GfxTexture* colorTexture = nullptr;
    // The captured background picture.
    GfxTexture* capturedColor = nullptr;
    // The back-buffer format.
    GfxFormat displayFormat = D3DFMT_UNKNOWN;
    // width x height x 4 + 4,096 bytes; the depth values (unsigned, smaller
    // is nearer) start 4,096 bytes in.
    std::vector<uint32_t> depthBuffer;
    std::vector<uint32_t> capturedDepth;
    // The textures of units 0, 1 and 2, each holding a reference.
    std::array<Texture*, 3> textures{};
    // The buffers last given to the stream operations in this scene, each holding a reference as the hardware
    // device's streams do: the owner of a buffer may let it go (a landscape's objects are deleted by New and Open)
    // while a stream still names it, and every draw locks all five. The scene's start and end forget them.
    GfxRef<GfxVertexBuffer> vertexBuffer;
    GfxRef<GfxVertexBuffer> lineBuffer;
    GfxRef<GfxVertexBuffer> colorBuffer;
    GfxRef<GfxVertexBuffer> lightmapBuffer;
    GfxRef<GfxIndexBuffer> indexBuffer;
    // Transformed vertices of the current draw on the calling thread and their
    // outcodes: a fan's to start with, grown to a draw's vertex count when one
    // needs more.
    std::vector<RasterVertex> vertexCache;
    std::vector<uint8_t> outcodes;
    CaptureState captureState = CaptureNone;

private:
    // The rasterizer's state from this device's viewport, depth buffer and
    // vertex cache; drops the three texture references.
    void ResetRaster();
    // The picture and the depth buffer hold a viewport of that size.
    bool TargetsHold(uint32_t width, uint32_t height) const;
    // Presentation parameters for the current window mode; the viewport takes
    // the back buffer's size when it is known before creation.
    GfxPresentParameters BuildPresentParameters();
    // The depth block and the picture drawn into, for the viewport's size; the captured background's go.
    void AllocateTargets();
    // The captured background's depth block and picture, the size of those drawn into, when it has none of them.
    void AllocateCapture();
    void SetTextureUnit(int unit, Texture* texture);
    // The units' textures for a pass, locked until the pass ends.
    void PrepareTextures();
    // The units' textures for a draw outside a pass: those read in place stay
    // locked, and described, until the scene ends (a scene's draws switch
    // among a few textures); ReleaseDrawTextures lets go of the others.
    void PrepareDrawTextures();
    void ReleaseDrawTextures();
    // Unit 0's addressing from the sampler's.
    void PrepareSampling();
    // Empties the units (kept textures stay kept).
    void ReleaseTextures();
    // Room in the vertex cache for count vertices.
    void ReserveCache(uint32_t count);
    // The caller's array of vertices a draw reads, for the state block's source named.
    struct CallerVertices
    {
        RasterSource<uint8_t> RasterState::*source;
        const void* data;
        size_t vertexBytes;
    };
    // A fan of count vertices as a triangle list from the caller's array.
    void DrawCallerFan(const CallerVertices& vertices, uint32_t count);
    // The triangle list of the indices over count vertices of the caller's array, both kept for the frame here.
    void DrawCallerTriangles(const CallerVertices& vertices, const uint16_t* indices, uint32_t indexCount,
                             uint32_t count);
    // The triangle pipelines over the device's buffers.
    void DrawBuffers(uint32_t vertexCount, uint64_t indexCount, bool strip);
    // Plain copies between X8R8G8B8 pictures of the same size.
    void CopyPicture(GfxTexture* from, GfxTexture* to);
    void CopyPictureToSurface(GfxTexture* from, GfxSurface* to);
    // The frame-rate line at the end of a scene.
    void DrawFrameRate();
    // A lock, copy, fill or release of memory pixels on this thread: the frame
    // is drawn first where it draws into or from them.
    void BeforePixelAccess(const uint8_t* bits, bool write);
    // A write or release of a buffer's bytes on this thread: the draws handed
    // over that read them are done first.
    void BeforeBufferWrite(const uint8_t* bytes);
    // A frame drawn by the tiles and grown past their limits is finished:
    // asked by each draw before it keeps anything for the frame.
    void MakeRoomForDraw();
    // The caller's array of a draw as the draw reads it: itself when the
    // frame is drawn at once, else a copy that stays until the frame is drawn.
    const uint8_t* KeptForFrame(const void* data, size_t bytes);

    uint64_t sceneStart = 0;
    uint64_t lastSceneTicks = 0;
    // The frame's tiles and workers; none while one thread draws.
    std::unique_ptr<SoftTiles> tiles;
    // Asks BeforePixelAccess while the device lives.
    class PixelGuard;
    std::unique_ptr<PixelGuard> pixelGuard;
    ScopedInstall<MemoryPixelGuard> pixelGuardInstall;
    // Forgets a texture the scene keeps locked when its storage goes.
    class StorageWatch;
    std::unique_ptr<StorageWatch> storageWatch;
    ScopedInstall<TextureStorageWatch> storageWatchInstall;
};
