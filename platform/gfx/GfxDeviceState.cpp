/*
 * Holds the fixed-function and binding state of a device and decides whether a setter, getter or
 * draw call is acceptable before a backend acts on it. Setters check their arguments first and
 * change stored state only once these pass, so a refused call leaves the old state in force. Bound
 * objects are raw pointers that carry one reference each, taken on binding and dropped on
 * replacement or in ReleaseStateBindings. ResetStateDefaults has to run before transforms are
 * used, because it gives their table its size. For a draw, CheckDrawCommon and CheckVertexStreams
 * read what the setters stored, with VertexStreamEnd turning the declaration or FVF into bytes per
 * stream.
 */
#include "platform/gfx/GfxDeviceState.h"

#include <algorithm>
#include <utility>

namespace {

// The accepted types are scattered ranges, so an upper bound alone would let the gaps between them
// through. With Direct3D's D3DTS_WORLD of 256 the last world matrix is 511, which just fits the
// kTransforms entries that SetTransform and GetTransform index.
bool IsTransformSlot(uint32_t type)
{
    return type == D3DTS_VIEW || type == D3DTS_PROJECTION || (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) ||
           (type >= D3DTS_WORLD && type < D3DTS_WORLD + 256);
}

} // namespace

// Adds up the parts the format bits announce. For example 0x152 is XYZ (12), a normal (12), a
// diffuse colour (4) and one texture coordinate set of the default two floats (8), 36 bytes in
// all.
uint32_t GfxDeviceState::FvfVertexSize(uint32_t vertexFvf)
{
    uint32_t size = 0;
    // The position is a code within these bits and not a set of independent flags, so it needs a
    // switch: 0x6 is XYZB1, not XYZ plus XYZRHW. An unlisted code adds no position bytes, while
    // the other parts are still counted.
    switch (vertexFvf & 0x400E) {
    case 0x2:
        size = 12;
        break; // XYZ
    case 0x4:
        size = 16;
        break; // XYZRHW
    case 0x6:
        size = 16;
        break; // XYZB1
    case 0x8:
        size = 20;
        break; // XYZB2
    case 0xA:
        size = 24;
        break; // XYZB3
    case 0xC:
        size = 28;
        break; // XYZB4
    case 0xE:
        size = 32;
        break; // XYZB5
    case 0x4002:
        size = 16;
        break; // XYZW
    default:
        break;
    }
    if (vertexFvf & D3DFVF_NORMAL)
        size += 12;
    if (vertexFvf & 0x20) // point size
        size += 4;
    if (vertexFvf & D3DFVF_DIFFUSE)
        size += 4;
    if (vertexFvf & D3DFVF_SPECULAR)
        size += 4;
    const uint32_t texCount = (vertexFvf >> 8) & 0xF;
    // The count field can hold up to 15, but there are size codes for eight sets only, two bits
    // each from bit 16 up. Stopping at eight also keeps the shift at 30 or less. Code 0 means two
    // floats, 1 three, 2 four and 3 a single one, hence the order of the table.
    for (uint32_t i = 0; i < texCount && i < 8; ++i) {
        static constexpr uint32_t kTexSize[4] = {8, 12, 16, 4};
        size += kTexSize[(vertexFvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

uint32_t GfxDeviceState::VertexStreamEnd(uint32_t stream) const
{
    // A declaration takes precedence and may spread a vertex over several streams; an FVF vertex
    // lies wholly in stream 0.
    if (vertexDeclaration)
        return DeclarationStreamEnd(stream);
    return stream == 0 ? FvfVertexSize(vertexFvf) : 0;
}

void GfxDeviceState::ReleaseStateBindings()
{
    // The exchange empties the slot before Release runs, so the member no longer names an object
    // that this release may destroy.
    for (GfxBaseTexture*& t : textures) {
        if (t)
            std::exchange(t, nullptr)->Release();
    }
    for (StreamBinding& s : streams) {
        if (s.buffer)
            s.buffer->Release();
        s = StreamBinding{};
    }
    if (indices)
        std::exchange(indices, nullptr)->Release();
    if (vertexDeclaration)
        std::exchange(vertexDeclaration, nullptr)->Release();
    vertexFvf = 0;
}

// Reads presentParams for the viewport and the depth test, so these must be filled in first. Bound
// textures, streams, indices and the vertex format are not touched here; ReleaseStateBindings
// handles those.
void GfxDeviceState::ResetStateDefaults()
{
    currentViewport = GfxViewport{0, 0, presentParams.BackBufferWidth, presentParams.BackBufferHeight, 0.0f, 1.0f};

    // Clearing first gives states left over from earlier use a known value; those not named below
    // stay 0.
    renderStates.fill(0);
    auto rs = [&](GfxRenderState s, uint32_t v) { renderStates[s] = v; };
    rs(D3DRS_ZENABLE, presentParams.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, 1);
    rs(D3DRS_LASTPIXEL, 1);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_FOGEND, 0x3F800000u); // 1.0f
    rs(D3DRS_FOGDENSITY, 0x3F800000u);
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(D3DRS_CLIPPING, 1);
    rs(D3DRS_LIGHTING, 1);
    rs(D3DRS_COLORVERTEX, 1);
    rs(D3DRS_POINTSIZE, 0x3F800000u);
    rs(D3DRS_MULTISAMPLEANTIALIAS, 1);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

    for (auto& sampler : samplerStates) {
        sampler.fill(0);
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Only stage 0 starts out active: its colour is texture times current, its alpha the texture's
    // alone. The later stages are disabled, yet each already points at the texture coordinate set
    // of its own number.
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        auto& s = stageStates[stage];
        s.fill(0);
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    GfxMatrix identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    // The vector is empty until this call, and the transform accessors index it without checking
    // its size.
    transforms.assign(kTransforms, identity);
    inScene = false;
}

void GfxDeviceState::UnbindStream0()
{
    if (streams[0].buffer)
        streams[0].buffer->Release();
    streams[0] = StreamBinding{};
}

GfxResult GfxDeviceState::CheckDrawCommon(GfxPrimitiveType type) const
{
    // Asking for the vertex count of a single primitive doubles as the test for a known type, as 0
    // is taken to mean that there is no such type.
    if (!inScene || GfxVertexCountOf(type, 1) == 0)
        return D3DERR_INVALIDCALL;
    if (!vertexDeclaration && vertexFvf == 0)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

GfxResult GfxDeviceState::CheckVertexStreams(int64_t firstVertex, uint32_t vertexCount, bool userStream0) const
{
    // Refusing an empty range also keeps the index of the last vertex below from becoming first -
    // 1.
    if (firstVertex < 0 || vertexCount == 0)
        return D3DERR_INVALIDCALL;
    for (uint32_t stream = 0; stream < kStreams; ++stream) {
        const uint32_t end = VertexStreamEnd(stream);
        // A stream the format does not read may stay unbound or hold a buffer that is too small
        // without failing the draw.
        if (end == 0 || (stream == 0 && userStream0))
            continue;
        const StreamBinding& s = streams[stream];
        if (!s.buffer || s.stride == 0)
            return D3DERR_INVALIDCALL;
        // The last vertex needs only the bytes actually read, not a whole stride. With offset 16,
        // first vertex 10, 4 vertices, stride 32 and 24 bytes read, it is vertex 13 and ends at 16
        // + 13 * 32 + 24 = 456, so a 456-byte buffer is enough. The 64-bit product keeps large
        // indices from wrapping to a small, acceptable value.
        const uint64_t last = s.offset + static_cast<uint64_t>(firstVertex + vertexCount - 1) * s.stride + end;
        if (last > BufferSize(s.buffer))
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

GfxResult GfxDeviceState::SetTransform(GfxTransformType type, const GfxMatrix* matrix)
{
    if (!matrix || !IsTransformSlot(type))
        return D3DERR_INVALIDCALL;
    transforms[type] = *matrix;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetTransform(GfxTransformType type, GfxMatrix* matrix)
{
    if (!matrix || !IsTransformSlot(type))
        return D3DERR_INVALIDCALL;
    *matrix = transforms[type];
    return D3D_OK;
}

GfxResult GfxDeviceState::SetViewport(const GfxViewport* vp)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!vp || !RenderTargetSize(&width, &height))
        return D3DERR_INVALIDCALL;
    // The sums are widened because in 32 bits an X of 0xFFFFFFFF plus a width of 2 would wrap to 1
    // and pass.
    if (vp->Width == 0 || vp->Height == 0 || static_cast<uint64_t>(vp->X) + vp->Width > width ||
        static_cast<uint64_t>(vp->Y) + vp->Height > height)
        return D3DERR_INVALIDCALL;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // MinZ may be greater than MaxZ.
    if (!(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f && vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    currentViewport = *vp;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetViewport(GfxViewport* vp)
{
    if (!vp)
        return D3DERR_INVALIDCALL;
    *vp = currentViewport;
    return D3D_OK;
}

GfxResult GfxDeviceState::SetRenderState(GfxRenderState state, uint32_t value)
{
    // State 0 is refused although the array has a slot for it. The value itself is stored
    // unchecked.
    if (state == 0 || state >= kGfxStateLimit)
        return D3DERR_INVALIDCALL;
    renderStates[state] = value;
    statesDirty = true;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetRenderState(GfxRenderState state, uint32_t* value)
{
    if (!value || state == 0 || state >= kGfxStateLimit)
        return D3DERR_INVALIDCALL;
    *value = renderStates[state];
    return D3D_OK;
}

GfxResult GfxDeviceState::SetTexture(uint32_t stage, GfxBaseTexture* texture)
{
    if (stage >= kSamplers)
        return D3DERR_INVALIDCALL;
    if (texture) {
        if (!CanSample(texture))
            return D3DERR_INVALIDCALL;
        // The new reference is taken before the old one is dropped: when the same texture is set
        // again and the binding holds its last reference, releasing first would destroy it. A null
        // texture skips this and simply unbinds the stage.
        texture->AddRef();
    }
    if (textures[stage])
        textures[stage]->Release();
    textures[stage] = texture;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetTexture(uint32_t stage, GfxBaseTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The caller's pointer is already null here, so a bad stage does not leave a stale one behind.
    if (stage >= kSamplers)
        return D3DERR_INVALIDCALL;
    return Hand(textures[stage], texture);
}

GfxResult GfxDeviceState::SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value)
{
    // The smaller limit wins: the table has kStages rows, and a device reporting 4 blend stages
    // refuses stage 5 though there is room for it.
    if (stage >= std::min(kStages, StateCaps().MaxTextureBlendStages) || type == 0 || type >= kStageStates)
        return D3DERR_INVALIDCALL;
    stageStates[stage][type] = value;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t* value)
{
    if (!value || stage >= std::min(kStages, StateCaps().MaxTextureBlendStages) || type == 0 || type >= kStageStates)
        return D3DERR_INVALIDCALL;
    *value = stageStates[stage][type];
    return D3D_OK;
}

GfxResult GfxDeviceState::SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value)
{
    // Unlike texture stages, samplers are limited by the table size alone, whatever the caps
    // report.
    if (sampler >= kSamplers || type == 0 || type >= kSamplerStates)
        return D3DERR_INVALIDCALL;
    samplerStates[sampler][type] = value;
    samplersDirty = true;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t* value)
{
    if (!value || sampler >= kSamplers || type == 0 || type >= kSamplerStates)
        return D3DERR_INVALIDCALL;
    *value = samplerStates[sampler][type];
    return D3D_OK;
}

// Passing null clears the declaration and the FVF alike, after which CheckDrawCommon refuses draws
// until one of them is set again.
GfxResult GfxDeviceState::SetVertexDeclaration(GfxVertexDeclaration* decl)
{
    if (decl) {
        if (!OwnsDeclaration(decl))
            return D3DERR_INVALIDCALL;
        decl->AddRef();
    }
    if (vertexDeclaration)
        vertexDeclaration->Release();
    vertexDeclaration = decl;
    // A declaration replaces a flexible vertex format and the other way round.
    vertexFvf = 0;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetVertexDeclaration(GfxVertexDeclaration** decl)
{
    // Succeeds with null while an FVF is in use; otherwise the caller receives a reference of its
    // own to release.
    return Hand(vertexDeclaration, decl);
}

GfxResult GfxDeviceState::SetFVF(uint32_t vertexFormat)
{
    // The declaration goes even when the new format is 0, since VertexStreamEnd would otherwise
    // keep preferring it.
    if (vertexDeclaration)
        std::exchange(vertexDeclaration, nullptr)->Release();
    vertexFvf = vertexFormat;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetFVF(uint32_t* vertexFormat)
{
    if (!vertexFormat)
        return D3DERR_INVALIDCALL;
    *vertexFormat = vertexFvf;
    return D3D_OK;
}

GfxResult GfxDeviceState::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    const GfxCaps& caps = StateCaps();
    // A stride of 0 is accepted here, but CheckVertexStreams refuses it once a draw reads the
    // stream.
    if (stream >= std::min(kStreams, caps.MaxStreams) || stride > caps.MaxStreamStride || offset % 4 != 0)
        return D3DERR_INVALIDCALL;
    if (buffer) {
        if (!OwnsVertexBuffer(buffer))
            return D3DERR_INVALIDCALL;
        buffer->AddRef();
    }
    if (streams[stream].buffer)
        streams[stream].buffer->Release();
    streams[stream] = StreamBinding{buffer, offset, stride};
    return D3D_OK;
}

GfxResult GfxDeviceState::GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offset, uint32_t* stride)
{
    // All pointers are checked before Hand adds a reference, so a failed call leaves the caller
    // nothing to release.
    if (!buffer || !offset || !stride || stream >= kStreams)
        return D3DERR_INVALIDCALL;
    Hand(streams[stream].buffer, buffer);
    *offset = streams[stream].offset;
    *stride = streams[stream].stride;
    return D3D_OK;
}

GfxResult GfxDeviceState::SetIndices(GfxIndexBuffer* buffer)
{
    if (buffer) {
        if (!OwnsIndexBuffer(buffer))
            return D3DERR_INVALIDCALL;
        buffer->AddRef();
    }
    // Released only after the new buffer has its reference, which keeps rebinding the same buffer
    // from destroying it.
    if (indices)
        indices->Release();
    indices = buffer;
    return D3D_OK;
}

GfxResult GfxDeviceState::GetIndices(GfxIndexBuffer** buffer)
{
    return Hand(indices, buffer);
}
