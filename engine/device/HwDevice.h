#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/Shader.h"

class EffectStateManager;

// The device on the graphics hardware: chooses the adapter, checks the
// capabilities and texture memory, creates the device, keeps one effect per
// render mode and sets the shared effect parameters through the pool effect,
// draws every primitive in all passes of the current mode's technique, keeps
// a copy of the back and depth buffers for the walkthrough's captured static
// frame, renders off-screen images and resets itself after device loss.
class HwDevice : public Device
{
public:
    HwDevice();
    ~HwDevice() override;

    // The state manager of the current device when it is a hardware device, else null.
    static EffectStateManager* CurrentStateManager();

    bool Init(GfxWindow viewWindow, LiveviewWin* liveviewWindow) override;
    void SetDefaultStates() override;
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
    void Restore() override;
    bool CreateDevice() override;
    void ResetDevice() override;
    void DeviceReset() override;

    // 4 or 2 when both the depth and the display format take that many
    // samples, else 0.
    int32_t CheckMultisample(bool fullscreen);
    // Whether adapter 0 can run the program (logs why not); with a device,
    // also whether it has enough texture memory. An OpenGL that draws on the
    // processor counts as no hardware unless ProcessorRendererAllowed.
    bool CheckHardwareCaps();

    // Whether the renderer name is one of an OpenGL that draws on the
    // processor (llvmpipe, softpipe, swrast; case ignored).
    static bool IsProcessorRenderer(std::string_view renderer);
    // The environment lets such a renderer through (BRELLOW_SOFTWARE_GL=1: the
    // tests of this device and the side-by-side comparisons).
    static bool ProcessorRendererAllowed();

    std::array<GfxVertexDeclaration*, VertexFormatCount> VertexDeclarations{};
    GfxFormat DisplayFormat = D3DFMT_UNKNOWN;
    GfxFormat DepthFormat = D3DFMT_D24X8;
    Shader* PoolShader = nullptr;
    std::array<Shader*, RenderModeCount> ModeShaders{};
    bool InPass = false;
    float WaterAlpha = 0.0f;
    GfxSurface* RenderTarget = nullptr;
    GfxSurface* DepthStencil = nullptr;
    std::array<Shader::Parameter, SharedParameterCount> ParameterHandles{};
    EffectStateManager* StateManager = nullptr;
    GfxSurface* CaptureColor = nullptr;
    GfxSurface* CaptureDepth = nullptr;
    CaptureState Capture = CaptureNone;
    int32_t MultisampleType = 0;
    uint32_t MaxAnisotropy = 0;

private:
    // Compiles the pool effect and every mode's effect; false (nothing
    // registered, nothing fatal) when one cannot run on this device.
    bool LoadShaders();
    // Texture memory: enough (at least 30 MB), setting LowMemory below 100 MB.
    bool CheckTextureMemory();
    // The presentation parameters of creation and every reset; the vertex
    // processing flag through `behavior`.
    GfxPresentParameters BuildPresentParameters(uint32_t* behavior);
    void ReleaseSurfaces();
    // The pool effect, loaded and stamped.
    Shader& Pool();
    // Sets a shared parameter and commits it when inside a pass.
    void SetParameterTexture(SharedParameter parameter, GfxBaseTexture* texture);
    void SetParameterFloats(SharedParameter parameter, const float* values, uint32_t count);
    void SetParameterMatrix(SharedParameter parameter, const Matrix& matrix);
    void CommitInPass();
    // Draws once inside the caller's pass, else in every pass of the mode.
    template <class DrawFunction>
    void DrawInPasses(DrawFunction draw);
    // Unit 0 clamped over the pass the effect began, when asked (SetTexture0Clamped).
    void ApplyTexture0Addressing();
    // Lines: always their own begin, pass 0 and end.
    void DrawLines(GfxPrimitiveType type, uint32_t primitives, const LineVertex* vertices);
    Shader* ModeShader();

    // A triangle list's vertices laid out one after another (the graphics layer draws the caller's vertices
    // without indices); kept from draw to draw.
    std::vector<ColorUVVertex> listed;
};
