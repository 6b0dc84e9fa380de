/*
 * Keeps an ordered log of the calls a Device receives, so that a test can check what was asked for
 * and in which order. Each recorded operation appends an entry through Record and fills in its
 * arguments; tests read the log back by name. Creation, reset and the buffer and texture calls
 * also go on to the graphics device, so CreateDevice must succeed before those are used, while
 * state and draw calls end in the log. The screen font at the end works apart from this, with a
 * static journal and a factory that is swapped in and out.
 */
#include "tests/engine/TestDevice.h"

#include <cstdio>
#include <utility>

#include "core/base/Program.h"

namespace {

// Holds the factory that was in place before TestScreenFont::Install until Uninstall puts it back.
ScreenFont::Factory previousFontFactory;

} // namespace

// ---- TestDevice ----

DeviceCall& TestDevice::Record(const char* name)
{
    // Only the name is set here; the argument lists start empty, so an entry shows just what the
    // caller fills in afterwards.
    calls.push_back(DeviceCall{name, {}, {}, {}, {}});
    // The reference points into the vector, so it holds only until the next Record or ClearCalls;
    // callers fill in the entry at once.
    return calls.back();
}

std::vector<std::string> TestDevice::CallNames() const
{
    std::vector<std::string> names;
    for (const DeviceCall& call : calls)
        names.push_back(call.name);
    return names;
}

// Matches the whole name exactly and returns copies in call order, which stay usable after
// ClearCalls. The result is empty when nothing matches.
std::vector<DeviceCall> TestDevice::CallsNamed(const std::string& name) const
{
    std::vector<DeviceCall> found;
    for (const DeviceCall& call : calls) {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

int TestDevice::CountOf(const std::string& name) const
{
    return static_cast<int>(CallsNamed(name).size());
}

// Built anew on each call from the current Fullscreen and ViewWindow, so a switch of mode takes
// effect at the next create or reset. In a window the back buffer's size and format keep the
// structure's defaults.
GfxPresentParameters TestDevice::PresentParameters() const
{
    GfxPresentParameters pp;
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

bool TestDevice::CreateDevice()
{
    // Recorded before the failure check, so a refused creation also shows in the log.
    Record("CreateDevice");
    if (failCreate)
        return false;
    // Set before the graphics device is made, so both flags hold their new values even when that
    // creation fails.
    LowMemory = createLowMemory;
    Pow2Only = createPow2Only;
    GfxPresentParameters pp = PresentParameters();
    if (GfxFailed(Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, ViewWindow,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &D3DDevice)))
        return false;
    // The viewport size is read from the back buffer actually made, since the windowed parameters
    // name no size. The reference releases the surface when the function ends.
    GfxRef<GfxSurface> back;
    GfxSurfaceDesc desc;
    D3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put());
    back->GetDesc(&desc);
    SetViewportSize(desc.Width, desc.Height);
    return true;
}

void TestDevice::ResetDevice()
{
    ++resetDeviceCalls;
    Record("ResetDevice");
    // As the real devices do: the viewport takes the new size while the
    // presentation parameters are built, before the reset.
    GfxPresentParameters pp = PresentParameters();
    if (Fullscreen)
        SetViewportSize(fullscreenWidth, fullscreenHeight);
    else
        SetViewportSize(640, 480);
    // A failed reset is only logged: the caller gets no result, and the viewport already has the
    // new size.
    if (GfxFailed(D3DDevice->Reset(&pp)))
        Program::Log("Device reset failed");
}

void TestDevice::DeviceReset()
{
    ++deviceResetCalls;
    Record("DeviceReset");
    // The base runs after the entry is made, so whatever it records on this device follows
    // "DeviceReset" in the log. Restore keeps the same order.
    Device::DeviceReset();
}

void TestDevice::Restore()
{
    ++restoreCalls;
    Record("Restore");
    Device::Restore();
}

GfxResult TestDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                         GfxVertexBuffer** buffer)
{
    // Recorded before the call is passed on, so creations that fail are logged and counted too.
    // The integers stand in parameter order; the index buffer and texture versions do the same.
    Record("CreateVertexBuffer").ints = {length, usage, fvf, pool};
    return D3DDevice->CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

GfxResult TestDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                        GfxIndexBuffer** buffer)
{
    Record("CreateIndexBuffer").ints = {length, usage, format, pool};
    return D3DDevice->CreateIndexBuffer(length, usage, format, pool, buffer);
}

GfxResult TestDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                    GfxPool pool, GfxTexture** texture)
{
    Record("CreateTexture").ints = {width, height, levels, usage, format, pool};
    return D3DDevice->CreateTexture(width, height, levels, usage, format, pool, texture);
}

void TestDevice::SetDefaultStates()
{
    Record("SetDefaultStates");
}

void TestDevice::SetRenderMode(int32_t mode)
{
    // Here the base runs first, so anything it records on this device comes before the
    // "SetRenderMode" entry.
    Device::SetRenderMode(mode);
    Record("SetRenderMode").ints = {mode};
}

void TestDevice::SetTexture0(Texture* texture)
{
    // Only the address is kept, with no hold on the texture: compare it with an expected pointer
    // rather than following it later. Null is logged as a null entry.
    Record("SetTexture0").objects = {texture};
}

void TestDevice::SetTexture1(Texture* texture)
{
    Record("SetTexture1").objects = {texture};
}

void TestDevice::SetTexture2(Texture* texture)
{
    Record("SetTexture2").objects = {texture};
}

void TestDevice::SetTexture3(Texture* texture)
{
    Record("SetTexture3").objects = {texture};
}

void TestDevice::SetEnvironmentMap(Texture* texture)
{
    // The parameter type is part of the name so that a test can tell the two overloads apart in
    // the log.
    Record("SetEnvironmentMap(Texture)").objects = {texture};
}

void TestDevice::SetEnvironmentMap(CubeTexture* texture)
{
    Record("SetEnvironmentMap(CubeTexture)").objects = {texture};
}

void TestDevice::SetMaterial(Material& material)
{
    Record("SetMaterial").objects = {&material};
}

void TestDevice::SetWaterAlpha(float alpha)
{
    // Kept as well as logged, so GetWaterAlpha answers the last value set, or 0 before the first.
    waterAlpha = alpha;
    Record("SetWaterAlpha").floats = {alpha};
}

float TestDevice::GetWaterAlpha()
{
    return waterAlpha;
}

void TestDevice::SetVertexStream(GfxVertexBuffer* buffer)
{
    Record("SetVertexStream").objects = {buffer};
}

void TestDevice::SetLineStream(GfxVertexBuffer* buffer)
{
    Record("SetLineStream").objects = {buffer};
}

void TestDevice::SetColorStream(GfxVertexBuffer* buffer)
{
    Record("SetColorStream").objects = {buffer};
}

void TestDevice::SetLightmapStream(GfxVertexBuffer* buffer)
{
    Record("SetLightmapStream").objects = {buffer};
}

void TestDevice::SetIndices(GfxIndexBuffer* buffer)
{
    Record("SetIndices").objects = {buffer};
}

void TestDevice::SetTransforms(const Matrix* world, const Matrix* view, const Matrix* projection,
                               const Matrix* worldView, const Matrix* worldViewProj)
{
    // The matrices are copied, so later changes by the caller don't alter the log. All five
    // pointers are followed without a check and must not be null.
    Record("SetTransforms").matrices = {*world, *view, *projection, *worldView, *worldViewProj};
}

void TestDevice::SetWorldToUV(const Matrix& matrix)
{
    Record("SetWorldToUV").matrices = {matrix};
}

void TestDevice::SetWorldToMaskUV(const Matrix& matrix)
{
    Record("SetWorldToMaskUV").matrices = {matrix};
}

void TestDevice::SetWorldToLMapUV(const Matrix& matrix)
{
    Record("SetWorldToLMapUV").matrices = {matrix};
}

void TestDevice::SetWorldToDetailUV(const Matrix& matrix)
{
    Record("SetWorldToDetailUV").matrices = {matrix};
}

void TestDevice::SetEyePos(const Vec3& eye)
{
    Record("SetEyePos").floats = {eye.x, eye.y, eye.z};
}

void TestDevice::SetLightDir(const Vec3& direction)
{
    Record("SetLightDir").floats = {direction.x, direction.y, direction.z};
}

void TestDevice::SetLightAmbient(const float color[3])
{
    Record("SetLightAmbient").floats = {color[0], color[1], color[2]};
}

void TestDevice::SetLightDiffuse(const float color[3])
{
    Record("SetLightDiffuse").floats = {color[0], color[1], color[2]};
}

void TestDevice::BeginPass(int32_t pass)
{
    // A plain flag, not a depth: after two BeginPass calls a single EndPass already makes IsInPass
    // answer false.
    inPass = true;
    Record("BeginPass").ints = {pass};
}

void TestDevice::EndPass()
{
    inPass = false;
    Record("EndPass");
}

bool TestDevice::IsInPass()
{
    return inPass;
}

void TestDevice::DrawIndexedTriList(uint32_t vertexCount, uint32_t triangleCount)
{
    Record("DrawIndexedTriList").ints = {vertexCount, triangleCount};
}

void TestDevice::DrawIndexedTriStrip(uint32_t vertexCount, uint32_t triangleCount)
{
    Record("DrawIndexedTriStrip").ints = {vertexCount, triangleCount};
}

void TestDevice::DrawFan(const MeshVertex* vertices, uint32_t count)
{
    DeviceCall& call = Record("DrawFan");
    // Only the array's address and the count are kept for this draw; unlike the draws below, it
    // copies no vertices.
    call.objects = {vertices};
    call.ints = {count};
}

void TestDevice::DrawFanColorUV(const ColorUVVertex* vertices, uint32_t count)
{
    DeviceCall& call = Record("DrawFanColorUV");
    call.objects = {vertices};
    call.ints = {count};
    // The vertices are copied because the caller's array may be gone when the test looks at the
    // entry. A null array is still logged with its count, but without copies.
    if (vertices)
        call.colorUVVertices.assign(vertices, vertices + count);
}

void TestDevice::DrawFanScreen(const ScreenVertex* vertices, uint32_t count)
{
    DeviceCall& call = Record("DrawFanScreen");
    call.objects = {vertices};
    call.ints = {count};
    if (vertices)
        call.screenVertices.assign(vertices, vertices + count);
}

void TestDevice::DrawLineList(const LineVertex* vertices, uint32_t count)
{
    DeviceCall& call = Record("DrawLineList");
    call.objects = {vertices};
    call.ints = {count};
    if (vertices)
        call.lineVertices.assign(vertices, vertices + count);
}

void TestDevice::DrawLineStrip(const LineVertex* vertices, uint32_t count)
{
    DeviceCall& call = Record("DrawLineStrip");
    call.objects = {vertices};
    call.ints = {count};
    if (vertices)
        call.lineVertices.assign(vertices, vertices + count);
}

std::unique_ptr<DibSection> TestDevice::RenderToImage(const ViewMatrix&, Model* object, uint32_t width, uint32_t height,
                                                      uint32_t clearColor, const Matrix&, GfxSurface** outSurface)
{
    DeviceCall& call = Record("RenderToImage");
    // The address of the output pointer is logged, but nothing is written through it, so the
    // caller's surface stays as it was. The view and projection matrices are not recorded.
    call.objects = {object, outSurface};
    call.ints = {width, height, clearColor};
    return nullptr;
}

// ---- TestScreenFont ----

GfxResult TestScreenFont::DrawText(const char* text, int32_t x, int32_t y, GfxColor color)
{
    // Taken and set back to D3D_OK first, so a requested failure applies to one draw only. A
    // failed draw leaves no journal line.
    const GfxResult result = nextResult;
    nextResult = D3D_OK;
    if (GfxSucceeded(result)) {
        char tail[48];
        // Drawing "Hi" at 3, 4 in 0xFF00FF00 gives "Hi@3,4#FF00FF00". Only the position and colour
        // go through the fixed buffer, which has room for the longest 32-bit values; the text can
        // be of any length.
        std::snprintf(tail, sizeof tail, "@%d,%d#%08X", x, y, color);
        journal.push_back(std::string(text) + tail);
    }
    return result;
}

void TestScreenFont::Install()
{
    journal.clear();
    nextResult = D3D_OK;
    created = 0;
    failNextCreate = D3D_OK;
    // Pair each Install with an Uninstall before the next one: a second Install in a row would
    // save the recording factory as the previous one and lose the original.
    previousFontFactory = ScreenFont::SetFactory([](GfxDevice*, const ScreenFontDesc& desc, ScreenFont** font) {
        // Checked before the description, so a pending failure is used up by the next creation
        // whatever font it asks for.
        if (GfxFailed(failNextCreate))
            return std::exchange(failNextCreate, D3D_OK);
        // Just this one description is accepted, so code that asks for a different font gets an
        // error instead of a font.
        if (desc.face != "MS Shell Dlg" || desc.height != 14 || desc.weight != 400 || desc.charSet != 1)
            return D3DERR_INVALIDCALL;
        // Counts successful creations only; both refusals above return earlier and leave the
        // output pointer unwritten.
        ++created;
        *font = new TestScreenFont;
        return D3D_OK;
    });
}

void TestScreenFont::Uninstall()
{
    ScreenFont::SetFactory(std::move(previousFontFactory));
    // A moved-from value need not be empty, so it is cleared explicitly. The journal and counters
    // stay readable until the next Install.
    previousFontFactory = nullptr;
}
