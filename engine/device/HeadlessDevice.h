#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "platform/gfx/memory/MemoryBackend.h"

class NullDevice;

// One operation the headless device was asked for: its name, the objects it was given (as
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
    // The indices of a triangle-list draw.
    std::vector<uint16_t> indices;
};

// The Device of everything that runs without a window or a rasterizer: the programs that build
// data at build time, the benchmarks, the fuzz targets and the engine's tests. The base class runs
// as it does in the program over a graphics device of the memory backend (or its null device,
// which records what reaches the graphics layer and fails calls on request): meshes, textures and
// their buffers work in system memory. Every operation the base leaves to a rasterizer draws
// nothing; with a journal each is recorded instead, so that tests see what drawing code asked.
class HeadlessDevice : public Device
{
public:
    // The graphics API the device opens in Start.
    enum class Api
    {
        Memory, // the memory backend
        Null,   // the null device over it, which records the graphics calls
    };

    // journal: every operation is recorded (tests); the programs go without.
    explicit HeadlessDevice(bool journal = false);
    ~HeadlessDevice() override;

    // Makes this the current device over a fresh API object of that kind with those adapters, for
    // programs and tests that have no API factory of their own (the factory is used for the call
    // and emptied). False when the device cannot be made.
    bool Start(Api api = Api::Memory, const MemoryApiOptions& options = {});

    // The null device under this device; null before CreateDevice or over the memory backend.
    NullDevice* Null() const;

    const std::vector<DeviceCall>& Calls() const { return calls; }
    void ClearCalls() { calls.clear(); }
    std::vector<std::string> CallNames() const;
    std::vector<DeviceCall> CallsNamed(const std::string& name) const;
    int CountOf(const std::string& name) const;

    // What CreateDevice does: fail, and the memory flags it sets (as the real devices' capability
    // checks do).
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

private:
    // The journal's new entry (a scratch entry without a journal).
    DeviceCall& Record(const char* name);
    // Records a call with objects and integers.
    void RecordObjects(const char* name, std::vector<const void*> objects, std::vector<int64_t> ints = {});
    GfxPresentParameters PresentParameters() const;

    bool keepJournal;
    std::vector<DeviceCall> calls;
    DeviceCall scratch;
    float waterAlpha = 0.0f;
    bool inPass = false;
};
