/*
 * Puts a recording layer over the memory device. Each device method here first hands its name and
 * arguments to Take, which appends them to the call log and looks for a failure requested under
 * that name. If there is one, the method returns without reaching MemoryDevice; otherwise the base
 * method does the work, and Done stores its result in the log entry made by Take. Tests set up
 * failures with FailNext before the drawing code runs and read the log afterwards through the
 * query methods.
 */
#include "platform/gfx/NullDevice.h"

#include <bit>
#include <initializer_list>

namespace {

// The log keeps plain numbers, so it takes no reference on an object. An address in it identifies
// the object only while that object lives; later the same address may belong to another one.
int64_t P(const void* pointer)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer));
}

// A rectangle as its four edges; a null rectangle as four times -1.
std::vector<int64_t> Rect(const GfxRect* r)
{
    // Four values also for null, so that the arguments after a rectangle keep their index in the
    // log.
    if (!r)
        return {-1, -1, -1, -1};
    return {r->left, r->top, r->right, r->bottom};
}

// Joins groups of different length into one flat argument list, for calls that mix single values
// with rectangles. The order of the parts is the order in the log.
std::vector<int64_t> Args(std::initializer_list<std::vector<int64_t>> parts)
{
    std::vector<int64_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Clear: count, flags, colour, z (bit pattern), stencil, then the edges of every rectangle.
std::vector<int64_t> ClearArgs(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                               uint32_t stencil)
{
    // The depth is logged as its bits because the list holds integers and a cast would cut 0.5
    // down to 0. A z of 1.0f appears as 0x3F800000, which is 1065353216.
    std::vector<int64_t> args{count, flags, color, std::bit_cast<uint32_t>(z), stencil};
    // A null rects pointer logs no edges whatever count says. The list has 5 values without
    // rectangles and 4 more for each one, so two rectangles give 13.
    for (uint32_t i = 0; rects && i < count; ++i) {
        auto edges = Rect(&rects[i]);
        args.insert(args.end(), edges.begin(), edges.end());
    }
    return args;
}

// SetViewport: X, Y, Width, Height (or only -1 for a null viewport).
std::vector<int64_t> ViewportArgs(const GfxViewport* v)
{
    // The length of the list tells the cases apart: one value for null, four for a real viewport.
    if (!v)
        return {-1};
    return {v->X, v->Y, v->Width, v->Height};
}

} // namespace

// The result is not part of the text, so a failed call prints like a successful one. A call
// without arguments prints as "BeginScene()".
std::string GfxCall::ToString() const
{
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(args[i]);
    }
    return text + ")";
}

// Returns copies, which stay valid after ClearCalls or further device calls. The match is exact,
// including case.
std::vector<GfxCall> NullDevice::CallsNamed(const std::string& name) const
{
    std::vector<GfxCall> named;
    for (const GfxCall& call : calls) {
        if (call.name == name)
            named.push_back(call);
    }
    return named;
}

// Calls that failed on request count too, since Take records them before it looks for a failure.
uint32_t NullDevice::CountOf(const std::string& name) const
{
    uint32_t count = 0;
    for (const GfxCall& call : calls)
        count += call.name == name ? 1 : 0;
    return count;
}

std::vector<std::string> NullDevice::CallNames() const
{
    std::vector<std::string> names;
    names.reserve(calls.size());
    for (const GfxCall& call : calls)
        names.push_back(call.name);
    return names;
}

// A new request replaces the one still pending for that name; the counts do not add up. Zero times
// cancels it. The name is not checked against the device's methods, so a misspelt one stays in the
// map without effect. After FailNext("Present", code, 2) two Present calls answer code and the
// third reaches the memory device.
void NullDevice::FailNext(const std::string& name, GfxResult result, uint32_t times)
{
    if (times == 0)
        failures.erase(name);
    else
        failures[name] = {result, times};
}

bool NullDevice::Take(const char* name, std::vector<int64_t> args, GfxResult* result)
{
    // Recorded before the lookup so that a call that fails on request is in the log as well.
    // D3D_OK is provisional: a requested failure or Done overwrites it, while methods that skip
    // Done leave it.
    calls.push_back(GfxCall{name, std::move(args), D3D_OK});
    auto failure = failures.find(name);
    if (failure == failures.end())
        return false;
    *result = failure->second.first;
    calls.back().result = *result;
    // Entries are stored with a count of at least 1 and removed on reaching 0, so the decrement
    // cannot wrap. The result has to be copied out before this, because erasing destroys the pair
    // that holds it.
    if (--failure->second.second == 0)
        failures.erase(failure);
    return true;
}

// Writes to the newest log entry, so it relies on the base call having neither recorded another
// call nor cleared the log since Take. Returning the result unchanged lets the methods log and
// answer in one statement.
GfxResult NullDevice::Done(GfxResult result)
{
    calls.back().result = result;
    return result;
}

// This override is what makes the devices of a NullApi recording ones, and so what permits the
// cast to NullDevice in a test. The caller receives the raw pointer and with it the new object.
MemoryDevice* NullApi::NewDevice(uint32_t adapter, GfxDeviceType type)
{
    return new NullDevice(this, adapter, type);
}

GfxResult NullDevice::TestCooperativeLevel()
{
    // Left unset on purpose: Take fills it only when it answers true, and only then is it read.
    // The other methods follow the same pattern.
    GfxResult failed;
    if (Take("TestCooperativeLevel", {}, &failed))
        return failed;
    return Done(MemoryDevice::TestCooperativeLevel());
}

// The answer is an amount and not a GfxResult, so a requested failure reaches the caller as 0 and
// its code shows only in the log. Without a failure Done is skipped, as it would store the amount
// as a result code; the entry keeps D3D_OK.
uint32_t NullDevice::GetAvailableTextureMem()
{
    GfxResult failed;
    if (Take("GetAvailableTextureMem", {}, &failed))
        return 0;
    return MemoryDevice::GetAvailableTextureMem();
}

// What is logged is the address of the caller's variable, not the object that gets stored in it.
// The other getters with output pointers do the same.
GfxResult NullDevice::GetDirect3D(GfxApi** api)
{
    GfxResult failed;
    if (Take("GetDirect3D", {P(api)}, &failed))
        return failed;
    return Done(MemoryDevice::GetDirect3D(api));
}

GfxResult NullDevice::GetDeviceCaps(GfxCaps* caps)
{
    GfxResult failed;
    if (Take("GetDeviceCaps", {P(caps)}, &failed))
        return failed;
    return Done(MemoryDevice::GetDeviceCaps(caps));
}

GfxResult NullDevice::GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode)
{
    GfxResult failed;
    if (Take("GetDisplayMode", {swapChain, P(mode)}, &failed))
        return failed;
    return Done(MemoryDevice::GetDisplayMode(swapChain, mode));
}

// Only the address of the parameters is logged, not their fields. Neither the call log nor the
// pending failures are cleared here, so both carry on across a reset.
GfxResult NullDevice::Reset(GfxPresentParameters* parameters)
{
    GfxResult failed;
    if (Take("Reset", {P(parameters)}, &failed))
        return failed;
    return Done(MemoryDevice::Reset(parameters));
}

GfxResult NullDevice::Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow)
{
    GfxResult failed;
    // Nine values in every case: source edges at 0 to 3, destination edges at 4 to 7, the window
    // at 8.
    if (Take("Present", Args({Rect(sourceRect), Rect(destRect), {P(destWindow)}}), &failed))
        return failed;
    return Done(MemoryDevice::Present(sourceRect, destRect, destWindow));
}

// On a requested failure nothing is written through surface, so the caller's pointer keeps its
// earlier value. That holds for the other methods with output parameters too.
GfxResult NullDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type, GfxSurface** surface)
{
    GfxResult failed;
    if (Take("GetBackBuffer", {swapChain, index, type, P(surface)}, &failed))
        return failed;
    return Done(MemoryDevice::GetBackBuffer(swapChain, index, type, surface));
}

GfxResult NullDevice::GetFrontBufferData(uint32_t swapChain, GfxSurface* destination)
{
    GfxResult failed;
    if (Take("GetFrontBufferData", {swapChain, P(destination)}, &failed))
        return failed;
    return Done(MemoryDevice::GetFrontBufferData(swapChain, destination));
}

// There is no result to return, so a requested failure is visible only in the log, and the ramp
// does not reach the memory device. A call that goes through keeps the D3D_OK set by Take.
void NullDevice::SetGammaRamp(uint32_t swapChain, uint32_t flags, const GfxGammaRamp* ramp)
{
    GfxResult failed;
    if (Take("SetGammaRamp", {swapChain, flags, P(ramp)}, &failed))
        return;
    MemoryDevice::SetGammaRamp(swapChain, flags, ramp);
}

void NullDevice::GetGammaRamp(uint32_t swapChain, GfxGammaRamp* ramp)
{
    GfxResult failed;
    if (Take("GetGammaRamp", {swapChain, P(ramp)}, &failed))
        return;
    MemoryDevice::GetGammaRamp(swapChain, ramp);
}

// The output pointer is left out of the log here and in the other Create methods. The arguments
// then depend only on what was asked for, and a test can compare them with fixed numbers.
GfxResult NullDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                    GfxPool pool, GfxTexture** texture)
{
    GfxResult failed;
    if (Take("CreateTexture", {width, height, levels, usage, format, pool}, &failed))
        return failed;
    return Done(MemoryDevice::CreateTexture(width, height, levels, usage, format, pool, texture));
}

GfxResult NullDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                        GfxPool pool, GfxCubeTexture** texture)
{
    GfxResult failed;
    if (Take("CreateCubeTexture", {edgeLength, levels, usage, format, pool}, &failed))
        return failed;
    return Done(MemoryDevice::CreateCubeTexture(edgeLength, levels, usage, format, pool, texture));
}

GfxResult NullDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                         GfxVertexBuffer** buffer)
{
    GfxResult failed;
    if (Take("CreateVertexBuffer", {length, usage, fvf, pool}, &failed))
        return failed;
    return Done(MemoryDevice::CreateVertexBuffer(length, usage, fvf, pool, buffer));
}

GfxResult NullDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                        GfxIndexBuffer** buffer)
{
    GfxResult failed;
    if (Take("CreateIndexBuffer", {length, usage, format, pool}, &failed))
        return failed;
    return Done(MemoryDevice::CreateIndexBuffer(length, usage, format, pool, buffer));
}

GfxResult NullDevice::CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                         GfxMultisampleType multisample, uint32_t quality, bool lockable,
                                         GfxSurface** surface)
{
    GfxResult failed;
    // The flag is logged as 1 or 0 at index 5, after the quality.
    if (Take("CreateRenderTarget", {width, height, format, multisample, quality, lockable ? 1 : 0}, &failed))
        return failed;
    return Done(MemoryDevice::CreateRenderTarget(width, height, format, multisample, quality, lockable, surface));
}

GfxResult NullDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                GfxMultisampleType multisample, uint32_t quality, bool discard,
                                                GfxSurface** surface)
{
    GfxResult failed;
    if (Take("CreateDepthStencilSurface", {width, height, format, multisample, quality, discard ? 1 : 0}, &failed))
        return failed;
    return Done(MemoryDevice::CreateDepthStencilSurface(width, height, format, multisample, quality, discard, surface));
}

GfxResult NullDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                                  GfxSurface** surface)
{
    GfxResult failed;
    if (Take("CreateOffscreenPlainSurface", {width, height, format, pool}, &failed))
        return failed;
    return Done(MemoryDevice::CreateOffscreenPlainSurface(width, height, format, pool, surface));
}

// The log gets the address of the element array and not its contents, so two layouts built in the
// same storage look alike there.
GfxResult NullDevice::CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration)
{
    GfxResult failed;
    if (Take("CreateVertexDeclaration", {P(elements)}, &failed))
        return failed;
    return Done(MemoryDevice::CreateVertexDeclaration(elements, declaration));
}

GfxResult NullDevice::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                  const GfxRect* destRect, GfxTextureFilter filter)
{
    GfxResult failed;
    // Eleven values: source at 0, its edges at 1 to 4, destination at 5, its edges at 6 to 9,
    // filter at 10. Null rectangles do not move the later ones.
    if (Take("StretchRect", Args({{P(source)}, Rect(sourceRect), {P(destination)}, Rect(destRect), {filter}}), &failed))
        return failed;
    return Done(MemoryDevice::StretchRect(source, sourceRect, destination, destRect, filter));
}

GfxResult NullDevice::GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination)
{
    GfxResult failed;
    if (Take("GetRenderTargetData", {P(renderTarget), P(destination)}, &failed))
        return failed;
    return Done(MemoryDevice::GetRenderTargetData(renderTarget, destination));
}

GfxResult NullDevice::ColorFill(GfxSurface* surface, const GfxRect* rect, GfxColor color)
{
    GfxResult failed;
    // The colour is at index 5, behind the surface and four edges. It is widened unsigned, so
    // 0xFF000000 reads 4278190080 and not a negative number.
    if (Take("ColorFill", Args({{P(surface)}, Rect(rect), {color}}), &failed))
        return failed;
    return Done(MemoryDevice::ColorFill(surface, rect, color));
}

GfxResult NullDevice::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    GfxResult failed;
    if (Take("SetRenderTarget", {index, P(surface)}, &failed))
        return failed;
    return Done(MemoryDevice::SetRenderTarget(index, surface));
}

// Getters are recorded like setters, so state that drawing code saves and restores also appears in
// CallNames and has to be expected there.
GfxResult NullDevice::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    GfxResult failed;
    if (Take("GetRenderTarget", {index, P(surface)}, &failed))
        return failed;
    return Done(MemoryDevice::GetRenderTarget(index, surface));
}

GfxResult NullDevice::SetDepthStencilSurface(GfxSurface* surface)
{
    GfxResult failed;
    if (Take("SetDepthStencilSurface", {P(surface)}, &failed))
        return failed;
    return Done(MemoryDevice::SetDepthStencilSurface(surface));
}

GfxResult NullDevice::GetDepthStencilSurface(GfxSurface** surface)
{
    GfxResult failed;
    if (Take("GetDepthStencilSurface", {P(surface)}, &failed))
        return failed;
    return Done(MemoryDevice::GetDepthStencilSurface(surface));
}

// A requested failure keeps the call from the memory device altogether, so its scene state stays
// as it was before the call. The log alone shows that the scene was asked for.
GfxResult NullDevice::BeginScene()
{
    GfxResult failed;
    if (Take("BeginScene", {}, &failed))
        return failed;
    return Done(MemoryDevice::BeginScene());
}

GfxResult NullDevice::EndScene()
{
    GfxResult failed;
    if (Take("EndScene", {}, &failed))
        return failed;
    return Done(MemoryDevice::EndScene());
}

GfxResult NullDevice::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                            uint32_t stencil)
{
    GfxResult failed;
    if (Take("Clear", ClearArgs(count, rects, flags, color, z, stencil), &failed))
        return failed;
    return Done(MemoryDevice::Clear(count, rects, flags, color, z, stencil));
}

// The matrix is logged by address, so its values cannot be checked from the log. Repeated calls
// that reuse one matrix variable record identical arguments even if its contents changed.
GfxResult NullDevice::SetTransform(GfxTransformType type, const GfxMatrix* matrix)
{
    GfxResult failed;
    if (Take("SetTransform", {type, P(matrix)}, &failed))
        return failed;
    return Done(MemoryDevice::SetTransform(type, matrix));
}

GfxResult NullDevice::GetTransform(GfxTransformType type, GfxMatrix* matrix)
{
    GfxResult failed;
    if (Take("GetTransform", {type, P(matrix)}, &failed))
        return failed;
    return Done(MemoryDevice::GetTransform(type, matrix));
}

GfxResult NullDevice::SetViewport(const GfxViewport* viewport)
{
    GfxResult failed;
    if (Take("SetViewport", ViewportArgs(viewport), &failed))
        return failed;
    return Done(MemoryDevice::SetViewport(viewport));
}

GfxResult NullDevice::GetViewport(GfxViewport* viewport)
{
    GfxResult failed;
    if (Take("GetViewport", {P(viewport)}, &failed))
        return failed;
    return Done(MemoryDevice::GetViewport(viewport));
}

// Each call adds an entry, even one that sets the value already in place, so CountOf can show
// redundant state changes. A state whose value is a float packed into the word appears as that raw
// word.
GfxResult NullDevice::SetRenderState(GfxRenderState state, uint32_t value)
{
    GfxResult failed;
    if (Take("SetRenderState", {state, value}, &failed))
        return failed;
    return Done(MemoryDevice::SetRenderState(state, value));
}

GfxResult NullDevice::GetRenderState(GfxRenderState state, uint32_t* value)
{
    GfxResult failed;
    if (Take("GetRenderState", {state, P(value)}, &failed))
        return failed;
    return Done(MemoryDevice::GetRenderState(state, value));
}

// Unbinding is recorded as well: a null texture on stage 0 prints as "SetTexture(0, 0)".
GfxResult NullDevice::SetTexture(uint32_t stage, GfxBaseTexture* texture)
{
    GfxResult failed;
    if (Take("SetTexture", {stage, P(texture)}, &failed))
        return failed;
    return Done(MemoryDevice::SetTexture(stage, texture));
}

GfxResult NullDevice::GetTexture(uint32_t stage, GfxBaseTexture** texture)
{
    GfxResult failed;
    if (Take("GetTexture", {stage, P(texture)}, &failed))
        return failed;
    return Done(MemoryDevice::GetTexture(stage, texture));
}

GfxResult NullDevice::SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value)
{
    GfxResult failed;
    if (Take("SetTextureStageState", {stage, type, value}, &failed))
        return failed;
    return Done(MemoryDevice::SetTextureStageState(stage, type, value));
}

GfxResult NullDevice::GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t* value)
{
    GfxResult failed;
    if (Take("GetTextureStageState", {stage, type, P(value)}, &failed))
        return failed;
    return Done(MemoryDevice::GetTextureStageState(stage, type, value));
}

GfxResult NullDevice::SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value)
{
    GfxResult failed;
    if (Take("SetSamplerState", {sampler, type, value}, &failed))
        return failed;
    return Done(MemoryDevice::SetSamplerState(sampler, type, value));
}

GfxResult NullDevice::GetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t* value)
{
    GfxResult failed;
    if (Take("GetSamplerState", {sampler, type, P(value)}, &failed))
        return failed;
    return Done(MemoryDevice::GetSamplerState(sampler, type, value));
}

GfxResult NullDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration)
{
    GfxResult failed;
    if (Take("SetVertexDeclaration", {P(declaration)}, &failed))
        return failed;
    return Done(MemoryDevice::SetVertexDeclaration(declaration));
}

GfxResult NullDevice::GetVertexDeclaration(GfxVertexDeclaration** declaration)
{
    GfxResult failed;
    if (Take("GetVertexDeclaration", {P(declaration)}, &failed))
        return failed;
    return Done(MemoryDevice::GetVertexDeclaration(declaration));
}

GfxResult NullDevice::SetFVF(uint32_t fvf)
{
    GfxResult failed;
    if (Take("SetFVF", {fvf}, &failed))
        return failed;
    return Done(MemoryDevice::SetFVF(fvf));
}

GfxResult NullDevice::GetFVF(uint32_t* fvf)
{
    GfxResult failed;
    if (Take("GetFVF", {P(fvf)}, &failed))
        return failed;
    return Done(MemoryDevice::GetFVF(fvf));
}

// The buffer is logged by address at index 1, the offset at 2 and the stride at 3, both as passed
// in.
GfxResult NullDevice::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    GfxResult failed;
    if (Take("SetStreamSource", {stream, P(buffer), offset, stride}, &failed))
        return failed;
    return Done(MemoryDevice::SetStreamSource(stream, buffer, offset, stride));
}

// Of the four logged values only the stream number is an input; the others are addresses of output
// variables. A requested failure leaves all three variables unwritten.
GfxResult NullDevice::GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offset, uint32_t* stride)
{
    GfxResult failed;
    if (Take("GetStreamSource", {stream, P(buffer), P(offset), P(stride)}, &failed))
        return failed;
    return Done(MemoryDevice::GetStreamSource(stream, buffer, offset, stride));
}

GfxResult NullDevice::SetIndices(GfxIndexBuffer* buffer)
{
    GfxResult failed;
    if (Take("SetIndices", {P(buffer)}, &failed))
        return failed;
    return Done(MemoryDevice::SetIndices(buffer));
}

GfxResult NullDevice::GetIndices(GfxIndexBuffer** buffer)
{
    GfxResult failed;
    if (Take("GetIndices", {P(buffer)}, &failed))
        return failed;
    return Done(MemoryDevice::GetIndices(buffer));
}

GfxResult NullDevice::DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    GfxResult failed;
    if (Take("DrawPrimitive", {type, startVertex, primitiveCount}, &failed))
        return failed;
    return Done(MemoryDevice::DrawPrimitive(type, startVertex, primitiveCount));
}

// The base vertex index is signed and stays so in the log: -4 is recorded as -4, not as a large
// unsigned number. The primitive count is at index 5, where a test can add it up over
// CallsNamed("DrawIndexedPrimitive").
GfxResult NullDevice::DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                           uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    GfxResult failed;
    if (Take("DrawIndexedPrimitive", {type, baseVertexIndex, minIndex, numVertices, startIndex, primitiveCount},
             &failed))
        return failed;
    return Done(
        MemoryDevice::DrawIndexedPrimitive(type, baseVertexIndex, minIndex, numVertices, startIndex, primitiveCount));
}

// The vertices are logged by address only. Callers may reuse or free that memory once the call
// returns, so the address must not be followed later to inspect them.
GfxResult NullDevice::DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride)
{
    GfxResult failed;
    if (Take("DrawPrimitiveUP", {type, primitiveCount, P(vertices), stride}, &failed))
        return failed;
    return Done(MemoryDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride));
}
