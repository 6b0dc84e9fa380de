/*
 * Runs the engine's device over an API that shows nothing and can keep a journal of what was asked
 * of it. Start puts in a factory for the chosen API, runs the base class's Init and empties the
 * factory again. Buffer and texture creation is recorded and passed on to the graphics device,
 * while texture, stream, pass and draw calls end in a journal entry. The entries come from Record,
 * and the query methods read them back in call order.
 */
#include "engine/device/HeadlessDevice.h"

#include <utility>

#include "core/base/Program.h"
#include "platform/gfx/NullDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"

namespace {

// The window of a device that shows nothing; the memory backend takes any window.
GfxWindow const kNoWindow = reinterpret_cast<GfxWindow>(0x100);

} // namespace

HeadlessDevice::HeadlessDevice(bool journal) : keepJournal(journal) {}

HeadlessDevice::~HeadlessDevice() = default;

bool HeadlessDevice::Start(Api api, const MemoryApiOptions& options)
{
    // The factory ignores the backend it is asked for; api alone decides. Both values are captured
    // by copy, so the function does not depend on Start's arguments staying alive.
    GfxSetApiFactory([api, options](GfxBackend) -> GfxApi* {
        if (api == Api::Null)
            return new NullApi(options);
        return GfxCreateMemoryApi(options);
    });
    const bool made = Init(kNoWindow, nullptr);
    // Emptied whether or not Init succeeded, so that a device made later does not get this API.
    GfxSetApiFactory({});
    return made;
}

NullDevice* HeadlessDevice::Null() const
{
    // The cast gives null for a null pointer as well as for a device of another type, so no
    // separate test is needed.
    return dynamic_cast<NullDevice*>(D3DDevice);
}

// ---- The journal ----

DeviceCall& HeadlessDevice::Record(const char* name)
{
    // Callers fill in the returned entry without asking whether a journal is kept. Clearing
    // scratch first keeps the values of the previous call from piling up or showing through.
    if (!keepJournal) {
        scratch = DeviceCall{};
        return scratch;
    }
    // The reference holds until the next entry is added, which may move the vector's storage.
    // Callers therefore fill it in at once and do not keep it.
    DeviceCall& call = calls.emplace_back();
    call.name = name;
    return call;
}

void HeadlessDevice::RecordObjects(const char* name, std::vector<const void*> objects, std::vector<int64_t> ints)
{
    // Objects are stored as bare addresses and are not owned. They serve for comparison; the
    // object behind one may be gone by the time the journal is read.
    DeviceCall& call = Record(name);
    call.objects = std::move(objects);
    call.ints = std::move(ints);
}

std::vector<std::string> HeadlessDevice::CallNames() const
{
    std::vector<std::string> names;
    for (const DeviceCall& call : calls)
        names.push_back(call.name);
    return names;
}

std::vector<DeviceCall> HeadlessDevice::CallsNamed(const std::string& name) const
{
    // The entries are copied, so the result outlives ClearCalls. Names must match exactly,
    // including the type in "SetEnvironmentMap(Texture)".
    std::vector<DeviceCall> found;
    for (const DeviceCall& call : calls) {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

int HeadlessDevice::CountOf(const std::string& name) const
{
    return static_cast<int>(CallsNamed(name).size());
}

// ---- Creation and reset ----

GfxPresentParameters HeadlessDevice::PresentParameters() const
{
    GfxPresentParameters pp;
    // Windowed, the back buffer's width and height keep the structure's defaults. CreateDevice
    // reads them from the structure after the device has been made, when the call may have filled
    // them in.
    pp.Windowed = !Fullscreen;
    if (Fullscreen) {
        pp.BackBufferWidth = fullscreenWidth;
        pp.BackBufferHeight = fullscreenHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = ViewWindow;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

bool HeadlessDevice::CreateDevice()
{
    // Recorded before the failure test, so a refused creation is in the journal too. With
    // failCreate set, LowMemory and Pow2Only keep their earlier values.
    Record("CreateDevice");
    if (failCreate)
        return false;
    LowMemory = createLowMemory;
    Pow2Only = createPow2Only;
    GfxPresentParameters pp = PresentParameters();
    if (GfxFailed(Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, ViewWindow,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &D3DDevice)))
        return false;
    SetViewportSize(pp.BackBufferWidth, pp.BackBufferHeight);
    return true;
}

void HeadlessDevice::ResetDevice()
{
    // The three reset counters run without a journal as well, so they can be checked on a device
    // that records nothing.
    ++resetDeviceCalls;
    Record("ResetDevice");
    // As the real devices do: the viewport takes the new size while the presentation parameters
    // are built, before the reset.
    GfxPresentParameters pp = PresentParameters();
    if (Fullscreen)
        SetViewportSize(fullscreenWidth, fullscreenHeight);
    else
        SetViewportSize(640, 480);
    // A failure is logged and not returned. The viewport has its new size by then: 800 by 600 in
    // full screen by default, 640 by 480 windowed.
    if (GfxFailed(D3DDevice->Reset(&pp)))
        Program::Log("Device reset failed");
}

void HeadlessDevice::DeviceReset()
{
    ++deviceResetCalls;
    // Recorded before the base class runs, so operations the base asks of this device follow this
    // entry. Restore keeps the same order; SetRenderMode calls the base first.
    Record("DeviceReset");
    Device::DeviceReset();
}

void HeadlessDevice::Restore()
{
    ++restoreCalls;
    Record("Restore");
    Device::Restore();
}

GfxResult HeadlessDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                             GfxVertexBuffer** buffer)
{
    // The integers follow the order of the arguments, here and in the two methods below. The entry
    // is made before the device is asked, so a failed creation is recorded as well.
    Record("CreateVertexBuffer").ints = {length, usage, fvf, pool};
    return D3DDevice->CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

GfxResult HeadlessDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                            GfxIndexBuffer** buffer)
{
    Record("CreateIndexBuffer").ints = {length, usage, format, pool};
    return D3DDevice->CreateIndexBuffer(length, usage, format, pool, buffer);
}

GfxResult HeadlessDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                        GfxFormat format, GfxPool pool, GfxTexture** texture)
{
    Record("CreateTexture").ints = {width, height, levels, usage, format, pool};
    return D3DDevice->CreateTexture(width, height, levels, usage, format, pool, texture);
}

// ---- States and parameters: recorded, never applied ----

void HeadlessDevice::SetDefaultStates()
{
    Record("SetDefaultStates");
}

void HeadlessDevice::SetRenderMode(int32_t mode)
{
    Device::SetRenderMode(mode);
    Record("SetRenderMode").ints = {mode};
}

void HeadlessDevice::SetTexture0(Texture* texture)
{
    // A null texture is recorded as one null address and not replaced by a default, so objects has
    // one element either way.
    RecordObjects("SetTexture0", {texture});
}

void HeadlessDevice::SetTexture1(Texture* texture)
{
    RecordObjects("SetTexture1", {texture});
}

void HeadlessDevice::SetTexture2(Texture* texture)
{
    RecordObjects("SetTexture2", {texture});
}

void HeadlessDevice::SetTexture3(Texture* texture)
{
    RecordObjects("SetTexture3", {texture});
}

void HeadlessDevice::SetEnvironmentMap(Texture* texture)
{
    // The two overloads record different names, as an address alone would not tell which kind of
    // texture was given.
    RecordObjects("SetEnvironmentMap(Texture)", {texture});
}

void HeadlessDevice::SetEnvironmentMap(CubeTexture* texture)
{
    RecordObjects("SetEnvironmentMap(CubeTexture)", {texture});
}

void HeadlessDevice::SetMaterial(Material& material)
{
    // The address is kept and not the colours or texture, so later changes to the material do not
    // show in the entry.
    RecordObjects("SetMaterial", {&material});
}

void HeadlessDevice::SetWaterAlpha(float alpha)
{
    waterAlpha = alpha;
    Record("SetWaterAlpha").floats = {alpha};
}

float HeadlessDevice::GetWaterAlpha()
{
    return waterAlpha;
}

void HeadlessDevice::SetVertexStream(GfxVertexBuffer* buffer)
{
    RecordObjects("SetVertexStream", {buffer});
}

void HeadlessDevice::SetLineStream(GfxVertexBuffer* buffer)
{
    RecordObjects("SetLineStream", {buffer});
}

void HeadlessDevice::SetColorStream(GfxVertexBuffer* buffer)
{
    RecordObjects("SetColorStream", {buffer});
}

void HeadlessDevice::SetLightmapStream(GfxVertexBuffer* buffer)
{
    RecordObjects("SetLightmapStream", {buffer});
}

void HeadlessDevice::SetIndices(GfxIndexBuffer* buffer)
{
    RecordObjects("SetIndices", {buffer});
}

void HeadlessDevice::SetTransforms(const Matrix* world, const Matrix* view, const Matrix* projection,
                                   const Matrix* worldView, const Matrix* worldViewProj)
{
    // The matrices are copied in argument order, world at 0 and worldViewProj at 4. All five
    // pointers are read, so none may be null.
    Record("SetTransforms").matrices = {*world, *view, *projection, *worldView, *worldViewProj};
}

void HeadlessDevice::SetWorldToUV(const Matrix& matrix)
{
    Record("SetWorldToUV").matrices = {matrix};
}

void HeadlessDevice::SetWorldToMaskUV(const Matrix& matrix)
{
    Record("SetWorldToMaskUV").matrices = {matrix};
}

void HeadlessDevice::SetWorldToLMapUV(const Matrix& matrix)
{
    Record("SetWorldToLMapUV").matrices = {matrix};
}

void HeadlessDevice::SetWorldToDetailUV(const Matrix& matrix)
{
    Record("SetWorldToDetailUV").matrices = {matrix};
}

void HeadlessDevice::SetEyePos(const Vec3& eye)
{
    Record("SetEyePos").floats = {eye.x, eye.y, eye.z};
}

void HeadlessDevice::SetLightDir(const Vec3& direction)
{
    Record("SetLightDir").floats = {direction.x, direction.y, direction.z};
}

void HeadlessDevice::SetLightAmbient(const float color[3])
{
    // Three floats are read from color, and no fourth is added here.
    Record("SetLightAmbient").floats = {color[0], color[1], color[2]};
}

void HeadlessDevice::SetLightDiffuse(const float color[3])
{
    Record("SetLightDiffuse").floats = {color[0], color[1], color[2]};
}

// ---- Passes and draws: recorded, nothing drawn ----

void HeadlessDevice::BeginPass(int32_t pass)
{
    // Set even without a journal, because drawing code asks IsInPass. The pass number is recorded
    // as given, with no range check.
    inPass = true;
    Record("BeginPass").ints = {pass};
}

void HeadlessDevice::EndPass()
{
    inPass = false;
    Record("EndPass");
}

bool HeadlessDevice::IsInPass()
{
    return inPass;
}

void HeadlessDevice::DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount)
{
    Record("DrawIndexedTriList").ints = {vertexCount, triangleCount};
}

void HeadlessDevice::DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount)
{
    Record("DrawIndexedTriStrip").ints = {vertexCount, triangleCount};
}

void HeadlessDevice::DrawFan(const MeshVertex* vertices, uint32_t count)
{
    // The address and the count are kept but not the vertices; the colour-uv, screen and line
    // draws below copy theirs too.
    RecordObjects("DrawFan", {vertices}, {count});
}

void HeadlessDevice::DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count)
{
    RecordObjects("DrawFanColorUV", {vertices}, {count});
    // Without a journal the call was recorded into scratch: there is no last call to add the vertices to.
    if (vertices && keepJournal)
        calls.back().colorUVVertices.assign(vertices, vertices + count);
}

void HeadlessDevice::DrawTrianglesColorUV(const ColorUVVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                          uint32_t indexCount)
{
    // The lists are copied as given, without joining indices to vertices: a quad of 4 vertices and
    // 6 indices gives the integers 4 and 6 and lists of those lengths.
    RecordObjects("DrawTrianglesColorUV", {vertices, indices}, {vertexCount, indexCount});
    // Without a journal the call was recorded into scratch: there is no last call to add the vertices to.
    if (vertices && indices && keepJournal) {
        calls.back().colorUVVertices.assign(vertices, vertices + vertexCount);
        calls.back().indices.assign(indices, indices + indexCount);
    }
}

void HeadlessDevice::DrawFanScreen(const ScreenVertex* vertices, uint32_t count)
{
    RecordObjects("DrawFanScreen", {vertices}, {count});
    // Without a journal the call was recorded into scratch: there is no last call to add the vertices to.
    if (vertices && keepJournal)
        calls.back().screenVertices.assign(vertices, vertices + count);
}

void HeadlessDevice::DrawLineList(const LineVertex* vertices, uint32_t count)
{
    // The count is of vertices and not of lines: 4 of them are two lines in a list and three in a
    // strip.
    RecordObjects("DrawLineList", {vertices}, {count});
    // Without a journal the call was recorded into scratch: there is no last call to add the vertices to.
    if (vertices && keepJournal)
        calls.back().lineVertices.assign(vertices, vertices + count);
}

void HeadlessDevice::DrawLineStrip(const LineVertex* vertices, uint32_t count)
{
    RecordObjects("DrawLineStrip", {vertices}, {count});
    // Without a journal the call was recorded into scratch: there is no last call to add the vertices to.
    if (vertices && keepJournal)
        calls.back().lineVertices.assign(vertices, vertices + count);
}

std::unique_ptr<DibSection> HeadlessDevice::RenderToImage(const ViewMatrix&, Model* object, uint32_t width,
                                                          uint32_t height, uint32_t clearColor, const Matrix&,
                                                          GfxSurface** outSurface)
{
    // The result is null and the caller's surface pointer is left untouched, so callers must cope
    // with having no picture. The view and the projection are not recorded.
    RecordObjects("RenderToImage", {object, outSurface}, {width, height, clearColor});
    return nullptr;
}
