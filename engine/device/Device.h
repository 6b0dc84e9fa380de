#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/DibSection.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"
#include "platform/gfx/Gfx.h"

class CubeTexture;
class Device;
class DrawContext;
class LiveviewWin;
class Material;
class Model;
class ScreenFont;
class Texture;
class ViewMatrix;
struct Matrix;
struct MeshVertex;

// The one device; set at the start of Device::Init, null before the device
// exists and after it is gone. Callers test it: without a device nothing is
// drawn.
extern Device* CurrentDevice;

// ---- Vertex formats ----

// The vertex layouts every draw call uses; a render mode names the one it
// expects. Little-endian floats and 32-bit ARGB colours.
enum VertexFormat : int32_t
{
    // Stream 0: model vertex (position, normal, uv; 32 bytes).
    VertexFormatModel = 0,
    // Model vertex, stream 1: diffuse colour (4 bytes).
    VertexFormatModelColor = 1,
    // Model vertex, stream 1: second texture coordinate (2 floats).
    VertexFormatModelLightmap = 2,
    // Line vertex (position, colour; 16 bytes); uvs come from the world-to-texture matrices.
    VertexFormatTerrain = 3,
    // Screen vertex (x, y, z, rhw, colour, uv; 28 bytes), already transformed.
    VertexFormatScreen = 4,
    // Line vertex (16 bytes), the layout of format 3.
    VertexFormatLine = 5,
    // Colour+uv vertex (position, colour, uv; 24 bytes).
    VertexFormatColorUV = 6,
    VertexFormatCount = 7,
};

// Bytes per vertex of stream 0 and stream 1 (0: the stream is not used).
struct VertexFormatStrides
{
    uint32_t stream0;
    uint32_t stream1;
};
VertexFormatStrides VertexFormatStridesOf(int32_t format);

// The line vertex of formats 3 and 5.
struct LineVertex
{
    float x, y, z;
    uint32_t color;
};
// The pre-transformed screen vertex of format 4.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// The coloured, textured vertex of format 6.
struct ColorUVVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 16);
static_assert(sizeof(ScreenVertex) == 28);
static_assert(sizeof(ColorUVVertex) == 24);

// ---- Render modes ----

// The 27 render modes: an index into the render-mode table. Every drawing call
// is made in one of them; each mode has its effect file and vertex format.
enum RenderModeId : int32_t
{
    RenderModeModel = 0,
    RenderModeModelVlit = 1,
    RenderModeModelLmap = 2,
    RenderModeModelEnv = 3,
    RenderModeModelEnvLmap = 4,
    RenderModeModelIcon = 5,
    RenderModeModelAlpha = 6,
    RenderModeModelValpha = 7,
    RenderModeTerrain = 8,
    RenderModeTerrainLmap0 = 9,
    RenderModeTerrainLmap1 = 10,
    RenderModeRegion = 11,
    RenderModeRegionZ = 12,
    RenderModeWater = 13,
    RenderModeFountain = 14,
    RenderModeHeightmap = 15,
    RenderModeHeightmapZ = 16,
    RenderModeText = 17,
    RenderModeSkybox = 18,
    RenderModeSprite2D = 19,
    RenderModeSprite3D = 20,
    RenderModeLine2D = 21,
    RenderModeLine3D = 22,
    RenderModeCorona = 23,
    RenderModeCopyTexture = 24,
    RenderModeBillboard = 25,
    RenderModeBackPicture = 26,
    RenderModeCount = 27,
};

// One row of the render-mode table.
struct RenderModeInfo
{
    const char* name;       // "model"
    const char* effectFile; // "data\\shader\\model.fx"
    int32_t vertexFormat;   // VertexFormat
};

// The fixed render-mode table; the mode id is the row number.
extern const RenderModeInfo kRenderModes[RenderModeCount];
// The row of a mode; null outside 0..26.
const RenderModeInfo* RenderModeInfoOf(int32_t mode);

// The lightmap switch of meshes: 0 and 1 -> 2, 3 -> 4, 8 -> 9.
int32_t LightmappedModeFor(int32_t mode);
// 1 and 2 -> 0, 4 -> 3, 9 -> 8.
int32_t UnlitModeFor(int32_t mode);
// 0 and 2 -> 1 (a mesh that loses its lightmap).
int32_t VertexLitModeFor(int32_t mode);
// Every mode not named maps to itself.

// ---- Shared effect parameters ----

// The parameters every effect shares through the effect pool, in table order.
enum SharedParameter : int32_t
{
    ParamTex0 = 0,
    ParamTex1 = 1,
    ParamTex2 = 2,
    ParamTex3 = 3,
    ParamEnvironmentMap = 4,
    ParamWaterAlpha = 5,
    ParamLightDir = 6,
    ParamLightAmbient = 7,
    ParamLightDiffuse = 8,
    ParamEyePos = 9,
    ParamWorld = 10,
    ParamView = 11,
    ParamWorldView = 12,
    ParamWorldViewProj = 13,
    ParamProjection = 14,
    ParamWorldToUV = 15,
    ParamWorldToMaskUV = 16,
    ParamWorldToDetailUV = 17,
    ParamWorldToLMapUV = 18,
    ParamDiffuseColor = 19,
    ParamSimTime = 20,
    ParamNearDetailScale = 21,
    ParamFarDetailScale = 22,
    ParamTerrainFarDetailScale = 23,
    SharedParameterCount = 24,
};

enum class SharedParameterType : int32_t
{
    Texture,
    Float,
    Float2,
    Float3,
    Float4,
    Matrix,
};

struct SharedParameterInfo
{
    const char* name; // as it stands in the effect files: "tex0", "LightDir" ...
    SharedParameterType type;
};

extern const SharedParameterInfo kSharedParameters[SharedParameterCount];

// ---- Device ----

// The walkthrough background capture: none, a full frame is being drawn for
// the capture, or the static part of the scene is held.
enum CaptureState : int32_t
{
    CaptureNone = 0,
    CaptureCapturing = 1,
    CaptureCaptured = 2,
};

// A full-screen resolution offered to the user.
struct DisplayResolution
{
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const DisplayResolution&) const = default;
};

// A line of overlay text queued for the end of the frame.
struct OverlayTextEntry
{
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t color = 0;
};

// The renderer interface: matrices, shared effect parameters, textures, vertex
// streams, drawing of primitives, scene begin and end, the walkthrough
// background capture, off-screen rendering, device loss and reset, gamma.
// The hardware device and the software device implement it; exactly one
// exists at a time (CurrentDevice). This base holds the graphics API object
// and device and does everything that does not depend on the rasterizer:
// the creation order, loss detection and reset, full-screen switching, the
// viewport, the overlay text queue, the gamma ramp, the end-of-frame screen
// shot, front-buffer capture and the list of full-screen resolutions.
class Device
{
public:
    static constexpr int32_t kMaxOverlayTexts = 8;
    static constexpr int32_t kOverlayFontHeight = 14;

    Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device();

    // ---- Virtual operations, in the order of the interface ----

    // Makes this the current device, opens the graphics API, creates the
    // device, resets it, collects the full-screen resolutions and applies the
    // gamma ramp. False when CreateDevice fails (the caller then tries the
    // software device); no graphics API at all is fatal.
    virtual bool Init(GfxWindow viewWindow, LiveviewWin* liveviewWindow);
    // The render state at the start of every frame (the draw context calls it).
    virtual void SetDefaultStates();
    // Every frame: resets the device once it may be reset again.
    virtual void CheckDeviceLost();
    virtual void OnDeviceLost();
    virtual void SetFullscreen(bool on);
    virtual bool IsSoftware() const;
    // Viewport = {0, 0, width, height, 0, 1}, passed to the graphics device
    // unless there is none yet or a reset is pending.
    virtual void SetViewportSize(uint32_t width, uint32_t height);
    virtual void ClearCapture();
    virtual CaptureState GetCaptureState() const;
    virtual void CaptureFrame();
    virtual GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                         GfxVertexBuffer** buffer) = 0;
    virtual GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                        GfxIndexBuffer** buffer) = 0;
    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                    GfxPool pool, GfxTexture** texture) = 0;
    virtual void SetRenderMode(int32_t mode);
    virtual int32_t GetPassCount(int32_t mode);
    virtual void SetTexture0(Texture* texture) = 0;
    // The unit-0 texture's addressing from now on: clamped, each edge texel standing for everything beyond it (the
    // sky's faces, whose far edges would otherwise bleed into their near edges), or wrapped (every other draw).
    void SetTexture0Clamped(bool clamped);
    bool IsTexture0Clamped() const { return texture0Clamped; }
    virtual void SetTexture1(Texture* texture) = 0;
    virtual void SetTexture2(Texture* texture) = 0;
    virtual void SetTexture3(Texture* texture) = 0;
    virtual void SetEnvironmentMap(Texture* texture) = 0;
    virtual void SetEnvironmentMap(CubeTexture* texture) = 0;
    virtual void SetMaterial(Material& material) = 0;
    virtual void SetWaterAlpha(float alpha) = 0;
    virtual float GetWaterAlpha() = 0;
    // Stream 0, stride 32.
    virtual void SetVertexStream(GfxVertexBuffer* buffer) = 0;
    // Stream 0, stride 16.
    virtual void SetLineStream(GfxVertexBuffer* buffer) = 0;
    // Stream 1, stride 4.
    virtual void SetColorStream(GfxVertexBuffer* buffer) = 0;
    // Stream 1, stride 8.
    virtual void SetLightmapStream(GfxVertexBuffer* buffer) = 0;
    virtual void SetIndices(GfxIndexBuffer* buffer) = 0;
    virtual void SetTransforms(const Matrix* world, const Matrix* view, const Matrix* projection,
                               const Matrix* worldView, const Matrix* worldViewProj) = 0;
    virtual void SetWorldToUV(const Matrix& matrix) = 0;
    virtual void SetWorldToMaskUV(const Matrix& matrix) = 0;
    virtual void SetWorldToLMapUV(const Matrix& matrix) = 0;
    virtual void SetWorldToDetailUV(const Matrix& matrix) = 0;
    virtual void SetEyePos(const Vec3& eye) = 0;
    // The direction in which the light travels, in camera space.
    virtual void SetLightDir(const Vec3& direction) = 0;
    // Colours as r, g, b.
    virtual void SetLightAmbient(const float color[3]) = 0;
    virtual void SetLightDiffuse(const float color[3]) = 0;
    // False when the device cannot begin a scene (the caller skips the frame).
    virtual bool BeginScene();
    // Ends the scene and writes a pending screen shot.
    virtual void EndScene(DrawContext& context);
    virtual void Present();
    virtual void BeginPass(int32_t pass) = 0;
    virtual void EndPass() = 0;
    virtual bool IsInPass() = 0;
    // Callers leave out overlays, selection marks and screen text while true.
    virtual bool IsRenderingToImage() const;
    virtual void DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount) = 0;
    virtual void DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount) = 0;
    virtual void DrawFan(const MeshVertex* vertices, uint32_t count) = 0;
    virtual void DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count) = 0;
    // A list of triangles (three indices each, a count not a multiple of 3 leaving the rest out) over the caller's
    // vertices, drawn as one draw in their order, each blended over the ones before it: many small quads of one
    // texture (a spray's particles) cost one draw instead of one each. A list with an index past the vertices
    // draws nothing.
    virtual void DrawTrianglesColorUV(const ColorUVVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                      uint32_t indexCount) = 0;
    virtual void DrawFanScreen(const ScreenVertex* vertices, uint32_t count) = 0;
    virtual void DrawLineList(const LineVertex* vertices, uint32_t count) = 0;
    virtual void DrawLineStrip(const LineVertex* vertices, uint32_t count) = 0;
    // Draws the object (null: the whole scene) into an off-screen picture of
    // width x height. With outSurface the picture is handed out there and the
    // result is null; otherwise the result is a new 24-bit bitmap (null on
    // failure).
    virtual std::unique_ptr<DibSection> RenderToImage(const ViewMatrix& view, Model* object, uint32_t width,
                                                      uint32_t height, uint32_t clearColor, const Matrix& projection,
                                                      GfxSurface** outSurface) = 0;
    virtual void ApplyGammaRamp(bool force);
    // Resets a lost device once the graphics device allows it.
    virtual void Restore();
    virtual bool CreateDevice() = 0;
    virtual void ResetDevice() = 0;
    // After creation and after every reset: viewport, overlay font, gamma.
    virtual void DeviceReset();
    // Draws the queued overlay lines and empties the queue.
    virtual void DrawOverlayText(DrawContext& context);

    // ---- Non-virtual operations ----

    // {0, 0, viewport width, viewport height}.
    void GetViewportRect(GfxRect& rect) const;
    // The description of adapter 0; empty when it cannot be read.
    std::string GetAdapterDescription() const;
    // Queues a line for the end of the frame; beyond 8 lines a frame the line
    // is dropped. The text is copied.
    void AddOverlayText(const ScreenPoint& position, const char* text, uint32_t color);
    // Copies the presented picture of the view (or the full screen) into
    // level 0 of a system-memory A8R8G8B8 texture at least as large as the
    // viewport, through the gamma table. False (and a log line) on failure.
    bool CaptureFrontBuffer(GfxTexture* texture);

    // ---- Fields ----

    GfxApi* Direct3D = nullptr;
    GfxDevice* D3DDevice = nullptr;
    // Always X = Y = 0, MinZ 0, MaxZ 1; the size of the render area.
    GfxViewport Viewport{0, 0, 0, 0, 0.0f, 0.0f};
    // Lost, or a reset is pending.
    bool Lost = false;
    // The full-screen resolutions offered to the user.
    std::vector<DisplayResolution> DisplayModes;
    GfxWindow ViewWindow = nullptr;
    LiveviewWin* LiveviewWindow = nullptr;
    bool Fullscreen = false;
    // TimeMs when full screen was entered; 0 while windowed.
    uint32_t FullscreenSince = 0;
    bool InScene = false;
    std::unique_ptr<ScreenFont> OverlayFont;
    int32_t OverlayFontHeight = 0;
    int32_t RenderMode = 0;
    bool RenderingToImage = false;
    // A screen shot to write at the end of the next scene; empty when none.
    std::string ScreenshotFile;
    // The last screen shot written could not be saved (its file is not there).
    bool ScreenshotFailed = false;
    // The byte lookup of the current gamma ramp, applied to captured pictures.
    std::array<uint8_t, 256> GammaTable{};
    std::array<OverlayTextEntry, kMaxOverlayTexts> OverlayTexts;
    int32_t OverlayTextCount = 0;
    // The software device, or less than 100 MB of texture memory.
    bool LowMemory = true;
    // Textures must have power-of-two sizes.
    bool Pow2Only = true;
    // Copied from the settings before each frame.
    bool BackPictureEnabled = false;

protected:
    bool texture0Clamped = false;

public:
protected:
    // Draws one line of screen text with the overlay font (nothing while
    // rendering to an image); a failing draw is a DirectX error.
    void DrawScreenTextLine(const char* text, int32_t x, int32_t y, uint32_t color);
    // Rebuilds DisplayModes from the modes adapter 0 offers in the format.
    void CollectDisplayModes(GfxFormat format);
    // The window to present into and the back buffer's size, for the
    // presentation parameters of creation and every reset. Full screen: the
    // walkthrough window, shown over the screen, and the full-screen
    // resolution. Windowed: the walkthrough window hidden, and the view window
    // at its client size (0 x 0 when the size is not known: the graphics
    // layer takes the window's).
    GfxWindow PresentationWindow(uint32_t& width, uint32_t& height);
    // The settings' full-screen resolution when the device offers it, else
    // the largest it offers.
    DisplayResolution FullscreenResolution() const;
    // Writes the pending screen shot and empties its name.
    void WriteScreenshot();
};
