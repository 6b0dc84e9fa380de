#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "platform/gfx/NullDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"

// One call the test device received: its name, the objects it was given (as
// addresses), its integer and float arguments and the matrices, in order.
struct DeviceCall
{
    std::string name;
    std::vector<const void*> objects;
    std::vector<int64_t> ints;
    std::vector<float> floats;
    std::vector<Matrix> matrices;
    // Copies of the vertices of the line, screen and colour-uv draws.
    std::vector<LineVertex> lineVertices;
    std::vector<ScreenVertex> screenVertices;
    std::vector<ColorUVVertex> colorUVVertices;
};

// A Device for tests: the base class runs as it does in the program on the graphics
// layer's null device (which records what reaches the graphics device and
// fails calls on request), and every operation the base leaves to an
// implementation is recorded here instead of drawing. The API object comes
// from the factory the fixture installs (GfxSetApiFactory).
class TestDevice : public Device
{
public:
    TestDevice() = default;
    ~TestDevice() override = default;

    // The null device under this device; null before CreateDevice.
    NullDevice* Null() const { return static_cast<NullDevice*>(D3DDevice); }

    const std::vector<DeviceCall>& Calls() const { return calls; }
    void ClearCalls() { calls.clear(); }
    std::vector<std::string> CallNames() const;
    std::vector<DeviceCall> CallsNamed(const std::string& name) const;
    int CountOf(const std::string& name) const;

    // What CreateDevice does: fail, and the memory flags it sets (as the real
    // devices' capability checks do).
    bool failCreate = false;
    bool createLowMemory = false;
    bool createPow2Only = false;
    // The back buffer in full screen.
    uint32_t fullscreenWidth = 800;
    uint32_t fullscreenHeight = 600;
    // Calls of the reset operations.
    int resetDeviceCalls = 0;
    int deviceResetCalls = 0;
    int restoreCalls = 0;

    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                 GfxVertexBuffer** buffer) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                GfxIndexBuffer** buffer) override;
    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                            GfxPool pool, GfxTexture** texture) override;
    void SetDefaultStates() override;
    void SetRenderMode(int32_t mode) override;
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
    void BeginPass(int32_t pass) override;
    void EndPass() override;
    bool IsInPass() override;
    void DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount) override;
    void DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount) override;
    void DrawFan(const MeshVertex* vertices, uint32_t count) override;
    void DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count) override;
    void DrawFanScreen(const ScreenVertex* vertices, uint32_t count) override;
    void DrawLineList(const LineVertex* vertices, uint32_t count) override;
    void DrawLineStrip(const LineVertex* vertices, uint32_t count) override;
    std::unique_ptr<DibSection> RenderToImage(const ViewMatrix& view, Model* object, uint32_t width, uint32_t height,
                                              uint32_t clearColor, const Matrix& projection,
                                              GfxSurface** outSurface) override;
    void Restore() override;
    bool CreateDevice() override;
    void ResetDevice() override;
    void DeviceReset() override;

private:
    DeviceCall& Record(const char* name);
    GfxPresentParameters PresentParameters() const;

    std::vector<DeviceCall> calls;
    float waterAlpha = 0.0f;
    bool inPass = false;
};

// A screen font that writes what it is asked to draw into a shared journal
// ("text@x,y#colour"), installed with TestScreenFont::Install.
class TestScreenFont : public ScreenFont
{
public:
    GfxResult DrawText(const char* text, int32_t x, int32_t y, GfxColor color) override;

    // Installs the recording factory and empties the journal; the previous
    // factory is restored by Uninstall.
    static void Install();
    static void Uninstall();

    static inline std::vector<std::string> journal;
    // The next draw answers this result (then D3D_OK again).
    static inline GfxResult nextResult = D3D_OK;
    // Fonts made so far.
    static inline int created = 0;
    // The next creation fails with this result (then succeeds again).
    static inline GfxResult failNextCreate = D3D_OK;
};

// A render host whose answers the test sets.
class TestRenderHost : public RenderHost
{
public:
    bool walkthrough = false;
    bool sizing = false;
    bool settings = true;
    bool gamma = false;
    float blackPoint = 0.0f;
    float whitePoint = 1.0f;
    Vec3 sun{0.0f, -1.0f, 0.0f};
    bool backPicture = false;
    float ambient[3] = {0.25f, 0.5f, 0.75f};
    float diffuse[3] = {1.0f, 0.9f, 0.8f};
    CubeTexture* cube = nullptr;
    Texture* environment = nullptr;
    // The view window's client rectangle on the desktop (any window when
    // anyWindow is set, else only the window named here).
    GfxRect windowRect{0, 0, 640, 480};
    GfxWindow knownWindow = nullptr;
    bool anyWindow = true;

    bool IsWalkthroughRunning() const override { return walkthrough; }
    bool IsFrameSizingOrMoving() const override { return sizing; }
    bool HasSettings() const override { return settings; }
    bool IsGammaEnabled() const override { return gamma; }
    void GetGammaPoints(float& lo, float& hi) const override
    {
        lo = blackPoint;
        hi = whitePoint;
    }
    Vec3 GetSunDirection() const override { return sun; }
    bool IsBackPictureEnabled() const override { return backPicture; }
    void GetLightColors(float a[3], float d[3]) const override
    {
        for (int i = 0; i < 3; ++i) {
            a[i] = ambient[i];
            d[i] = diffuse[i];
        }
    }
    void GetEnvironmentMap(CubeTexture*& c, Texture*& t) const override
    {
        c = cube;
        t = environment;
    }
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override
    {
        if (!anyWindow && window != knownWindow)
            return false;
        rect = windowRect;
        return true;
    }
};
