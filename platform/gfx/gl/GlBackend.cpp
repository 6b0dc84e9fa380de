/*
 * Carries out a Direct3D 9 style interface on an OpenGL 3.3 core context: an API object checks
 * parameters and makes devices, and a device records state and turns it into GL calls when
 * something is drawn. PrepareDraw makes the context current, binds the targets, then applies
 * render states, samplers, program and vertex input. Surface copies, fills and presents change GL
 * state on their own and end in MarkGlStateDirty, so that the next draw applies the recorded state
 * again. After a lost context, Reset makes a new one and raises core->generation, by which the
 * device notices that its GL objects must be remade.
 */
#include "platform/gfx/gl/GlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QScreen>
#include <QWindow>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/gl/GlResources.h"

namespace {

constexpr GLenum kTextureMaxAnisotropy = 0x84FE; // GL_TEXTURE_MAX_ANISOTROPY(_EXT)
constexpr uint32_t D3DRS_BLENDFACTOR = 193;

// Float-valued states travel as raw 32-bit words. The bits are reinterpreted, not converted, so
// 0x3F800000 gives 1.0f; memcpy does this without breaking the aliasing rules as a pointer cast
// would.
float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// CompleteParameters asks this after it has filled in the defaults, so for a windowed device
// D3DFMT_UNKNOWN has already been replaced by the desktop's format.
bool IsBackBufferFormat(GfxFormat format)
{
    return GfxFormatIsAcceptedDisplayFormat(format) || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// Callers pair this with GfxFormatIsDepth: that one tells whether the format is a depth format at
// all, this list whether the backend offers it.
bool IsDepthFormatOffered(GfxFormat format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ||
           format == D3DFMT_D32;
}

// Colour formats a render target may have.
bool IsRenderTargetFormat(GfxFormat format)
{
    // This one test governs render-target textures, CreateRenderTarget, ColorFill and default-pool
    // plain surfaces, so widening it opens all of them. Formats that are decoded on upload or
    // stored compressed can be sampled but are not drawn into.
    GlFormat gl;
    return GlFormatOf(format, false, &gl) && !gl.depth && !gl.decode && !gl.compressed && gl.internalFormat == GL_RGBA8;
}

// Serves the depth test and the stencil test alike. A value outside the listed ones, 0 included,
// falls to GL_ALWAYS, so an unset function lets everything pass.
GLenum CompareFunction(uint32_t d3d)
{
    switch (d3d) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Values 14 and 15 refer to the constant colour, which ApplyRenderStates sets from
// D3DRS_BLENDFACTOR with glBlendColor. A value not listed acts as GL_ONE.
GLenum BlendFactor(uint32_t d3d)
{
    switch (d3d) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR; // blend factor
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR; // inverse blend factor
    default:
        return GL_ONE;
    }
}

// With GL_MIN and GL_MAX OpenGL ignores the blend factors and compares the plain source and
// destination values.
GLenum BlendEquation(uint32_t d3d)
{
    switch (d3d) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Operations 4 and 5 stop at the ends of the range while 7 and 8 wrap: in an 8-bit stencil buffer
// 255 stays 255 under 4 and becomes 0 under 7. Value 1 and anything unknown keep the stored
// stencil.
GLenum StencilOperation(uint32_t d3d)
{
    switch (d3d) {
    case 2:
        return GL_ZERO;
    case 3:
        return GL_REPLACE;
    case 4:
        return GL_INCR;
    case 5:
        return GL_DECR;
    case 6:
        return GL_INVERT;
    case 7:
        return GL_INCR_WRAP;
    case 8:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// The border mode takes its colour from the sampler object, where ApplySamplers puts it. An
// unknown or unset mode repeats.
GLenum AddressMode(uint32_t d3d)
{
    switch (d3d) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case 5:
        return GL_MIRRORED_REPEAT; // mirror once: the nearest OpenGL 3.3 has
    default:
        return GL_REPEAT;
    }
}

// Whatever is not listed is drawn as a fan, so the type has to be checked before it gets here;
// each draw method passes it to CheckDrawCommon first.
GLenum PrimitiveMode(GfxPrimitiveType type)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

// The vertex attribute a declaration element feeds: the numbers the effect framework's program
// prelude names (ATTR_POSITION ...). -1: an element no program reads.
int AttributeLocation(uint8_t usage, uint8_t index)
{
    // Texture coordinates take locations 4 to 11, so TEXCOORD 3 goes to 4 + 3 = 7 and COLOR 1 to 2
    // + 1 = 3. No two accepted elements share a location, and the highest is 15, which fits the 16
    // attributes ApplyVertexInput walks through. The numbers must stay equal to those in the
    // program prelude.
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT:
        return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL:
        return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR:
        return index < 2 ? 2 + index : -1;
    case D3DDECLUSAGE_TEXCOORD:
        return index < 8 ? 4 + index : -1;
    case D3DDECLUSAGE_BLENDWEIGHT:
        return index == 0 ? 12 : -1;
    case D3DDECLUSAGE_BLENDINDICES:
        return index == 0 ? 13 : -1;
    case D3DDECLUSAGE_TANGENT:
        return index == 0 ? 14 : -1;
    case D3DDECLUSAGE_BINORMAL:
        return index == 0 ? 15 : -1;
    default:
        return -1;
    }
}

// The declaration a flexible vertex format stands for (without the terminator).
std::vector<GfxVertexElement> FvfElements(uint32_t vertexFvf)
{
    std::vector<GfxVertexElement> out;
    uint16_t offset = 0;
    // Each element starts where the one before it ended, so the order of the calls below is the
    // memory order of a flexible vertex: position, blend weights, normal, point size, colours,
    // texture coordinates. A vertex with a three-float position, a diffuse colour and one 2D
    // coordinate gets offsets 0, 12 and 16 and is 24 bytes long.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
        out.push_back(GfxVertexElement{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<uint16_t>(offset + GfxDeclTypeSize(type));
    };
    // The mask keeps 0x4000 beside the position bits, since only that bit tells the four-float
    // position 0x4002 from the three-float position 0x2.
    switch (vertexFvf & 0x400E) {
    case 0x2:
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        break;
    case 0x4:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
        break;
    case 0x4002:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
        break;
    default:
        // Positions followed by blend weights: 0x6 has one weight, and each step of 2 adds
        // another. The weights get no element of their own, only room: for 0x8 the offset moves on
        // by 4 * ((8 - 4) / 2) = 8 bytes, so the next element starts at 12 + 8 = 20.
        if ((vertexFvf & 0xE) >= 0x6) {
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            offset = static_cast<uint16_t>(offset + 4 * (((vertexFvf & 0xE) - 0x4) / 2));
        }
        break;
    }
    if (vertexFvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (vertexFvf & 0x20)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (vertexFvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (vertexFvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // Four bits can name up to 15 coordinate sets; the loop stops at 8, the number
    // AttributeLocation has places for.
    const uint32_t texCount = (vertexFvf >> 8) & 0xF;
    for (uint32_t i = 0; i < texCount && i < 8; ++i) {
        // Two bits per coordinate set, from bit 16 up, choose its size. The code 0 means two
        // floats and 3 means one float, which is why the table does not run from one to four.
        static constexpr uint8_t kTexType[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                                D3DDECLTYPE_FLOAT1};
        add(kTexType[(vertexFvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
    }
    return out;
}

// Textures of this backend hold the formats OpenGL can store and render into the colour formats
// it can draw into.
bool CanStore(GfxFormat format)
{
    return GlFormatOf(format, false, nullptr);
}
// CreateTexture and CreateCubeTexture pass this pair to the shared argument check, which knows
// nothing of OpenGL by itself.
const GfxTextureRules kTextureRules{CanStore, IsRenderTargetFormat};

QWindow* WindowOf(GfxWindow window)
{
    return static_cast<QWindow*>(window);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The API object.

GlApi::GlApi(const GlApiOptions& apiOptions, const GlContextInfo& contextInfo) : options(apiOptions), info(contextInfo)
{
}

// A GlApi exists only with facts from a successful probe, so the other methods use info without
// asking whether it was filled.
GlApi* GlApi::Create(const GlApiOptions& apiOptions, std::string* error)
{
    GlContextInfo contextInfo;
    if (!GlContext::Probe(&contextInfo, error))
        return nullptr;
    // The caller gets the one reference. Each GlDevice takes another in its constructor, so the
    // API object outlives its devices even when the caller lets go first.
    return new GlApi(apiOptions, contextInfo);
}

GfxCaps GlApi::Caps() const
{
    GfxCaps c;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    if (info.maxAnisotropy >= 2.0f)
        c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Copied only after the anisotropic bits were added, so that cube textures report the same
    // filters as plain ones.
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    const auto side =
        static_cast<uint32_t>(std::clamp(info.maxTextureSize, 0, static_cast<int32_t>(kGfxMaxSurfaceSide)));
    // CreateRenderTarget and CreateDepthStencilSurface use MaxTextureWidth as their size limit
    // too, so this value bounds more than textures.
    c.MaxTextureWidth = side;
    c.MaxTextureHeight = side;
    c.MaxAnisotropy = static_cast<uint32_t>(std::max(0.0f, info.maxAnisotropy));
    c.MaxTextureBlendStages = 8;
    // Held within 0 to 16: a driver with 32 units is reported with 16.
    c.MaxSimultaneousTextures = static_cast<uint32_t>(std::clamp(info.maxTextureUnits, 0, 16));
    c.MaxPrimitiveCount = 0xFFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = GfxVertexShaderVersion(3, 0);
    c.PixelShaderVersion = GfxPixelShaderVersion(3, 0);
    // With one target, SetRenderTarget and GetRenderTarget accept index 0 and refuse the rest.
    c.NumSimultaneousRTs = 1;
    return c;
}

// Asked anew on each call, so a changed screen shows up at once. With no primary screen, or one
// with an empty geometry, the configured fallback stands in, and the mode list and the full-screen
// check then work from that.
GfxDisplayMode GlApi::Desktop() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return options.fallbackDesktop;
    const QRect geometry = screen->geometry();
    if (geometry.width() <= 0 || geometry.height() <= 0)
        return options.fallbackDesktop;
    // The offered modes carry this rate on, so a screen that reports 0 or less is given 60 instead
    // of a mode with no refresh rate.
    const auto refresh = static_cast<uint32_t>(std::lround(std::max(0.0, static_cast<double>(screen->refreshRate()))));
    return GfxDisplayMode{static_cast<uint32_t>(geometry.width()), static_cast<uint32_t>(geometry.height()),
                          refresh ? refresh : 60, D3DFMT_X8R8G8B8};
}

uint32_t GlApi::GetAdapterCount()
{
    return 1;
}

GfxResult GlApi::GetAdapterIdentifier(uint32_t adapter, uint32_t /*flags*/, GfxAdapterIdentifier* identifier)
{
    if (adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = GfxAdapterIdentifier{};
    identifier->Description = info.renderer;
    identifier->Driver = info.version;
    identifier->DeviceName = info.vendor;
    return D3D_OK;
}

// Counts the same list EnumAdapterModes indexes, so 0 to count - 1 are the valid indices as long
// as the desktop stays the same between the calls. A format other than the desktop's has no modes.
uint32_t GlApi::GetAdapterModeCount(uint32_t adapter, GfxFormat format)
{
    if (adapter != 0)
        return 0;
    const GfxDisplayMode desktop = Desktop();
    if (format != desktop.Format)
        return 0;
    return static_cast<uint32_t>(
        GfxOfferedDisplayModes(desktop.Width, desktop.Height, desktop.Format, desktop.RefreshRate).size());
}

GfxResult GlApi::EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t index, GfxDisplayMode* mode)
{
    if (adapter != 0 || !mode)
        return D3DERR_INVALIDCALL;
    // The list is built from the desktop at this moment and not kept, so walking through all modes
    // builds it once per index.
    const GfxDisplayMode desktop = Desktop();
    if (format != desktop.Format)
        return D3DERR_INVALIDCALL;
    const auto modes = GfxOfferedDisplayModes(desktop.Width, desktop.Height, desktop.Format, desktop.RefreshRate);
    if (index >= modes.size())
        return D3DERR_INVALIDCALL;
    *mode = modes[index];
    return D3D_OK;
}

GfxResult GlApi::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode)
{
    if (adapter != 0 || !mode)
        return D3DERR_INVALIDCALL;
    *mode = Desktop();
    return D3D_OK;
}

GfxResult GlApi::CheckDeviceMultiSampleType(uint32_t adapter, GfxDeviceType type, GfxFormat surfaceFormat,
                                            bool /*windowed*/, GfxMultisampleType multisample, uint32_t* qualityLevels)
{
    // Malformed arguments are answered with D3DERR_INVALIDCALL before anything that is merely
    // unsupported gets D3DERR_NOTAVAILABLE. CreateDepthStencilSurface and CreateRenderTarget come
    // here too, with D3DMULTISAMPLE_NONE for plain surfaces; then the sample test falls away and
    // the format tests remain.
    if (adapter != 0 || !GfxFormatIsSurfaceFormat(surfaceFormat) || GfxFormatIsBlockCompressed(surfaceFormat))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (multisample != D3DMULTISAMPLE_NONE) {
        // The enum value is compared as a sample count. With 8 colour samples but maxSamples at 4,
        // type 8 fails because 8 > min(8, 4), while type 4 passes.
        const int32_t limit = GfxFormatIsDepth(surfaceFormat) ? info.maxDepthSamples : info.maxColorSamples;
        if (multisample == D3DMULTISAMPLE_NONMASKABLE ||
            static_cast<int32_t>(multisample) > std::min(limit, info.maxSamples))
            return D3DERR_NOTAVAILABLE;
    }
    if (GfxFormatIsDepth(surfaceFormat) && !IsDepthFormatOffered(surfaceFormat))
        return D3DERR_NOTAVAILABLE;
    // One level means that quality 0 is the only one; CompleteParameters and the surface creators
    // refuse any other.
    if (qualityLevels)
        *qualityLevels = 1;
    return D3D_OK;
}

GfxResult GlApi::GetDeviceCaps(uint32_t adapter, GfxDeviceType type, GfxCaps* caps)
{
    if (adapter != 0 || !caps)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    *caps = Caps();
    return D3D_OK;
}

bool GlApi::WindowRect(GfxWindow window, GfxRect* rect)
{
    QWindow* w = WindowOf(window);
    if (!w || !rect)
        return false;
    // The corner is in desktop coordinates, and right and bottom lie one past the last column and
    // row: an 800 x 600 window at (100, 50) gives 100, 50, 900, 650. These are Qt's logical units;
    // PresentToWindow applies the pixel ratio itself.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    *rect = GfxRect{origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height()};
    return true;
}

// Fills in defaults and checks in the same pass, so the structure may be partly changed when it
// fails. CreateDevice and Reset therefore pass a copy and write it back to the caller only after
// success.
GfxResult GlApi::CompleteParameters(GfxWindow focusWindow, GfxPresentParameters* pp) const
{
    // The device window wins over the focus window. With neither there is nothing to present to,
    // and the call is refused.
    if (!pp->hDeviceWindow)
        pp->hDeviceWindow = focusWindow;
    if (!pp->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    if (pp->BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (pp->SwapEffect != D3DSWAPEFFECT_DISCARD && pp->SwapEffect != D3DSWAPEFFECT_FLIP &&
        pp->SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (pp->SwapEffect == D3DSWAPEFFECT_COPY && pp->BackBufferCount != 1)
        return D3DERR_INVALIDCALL;
    // Bits outside this set are refused, not ignored, so a caller learns at once that a flag has
    // no effect here.
    constexpr uint32_t kFlags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL | 0x4;
    if ((pp->Flags & ~kFlags) != 0)
        return D3DERR_INVALIDCALL;
    switch (pp->PresentationInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE:
    case 2:
    case 4:
    case 8:
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    const GfxDisplayMode desktop = Desktop();
    // A windowed device may leave size and format open and gets them from the window and the
    // desktop. A refresh rate makes sense only for full screen, so here it must be 0.
    if (pp->Windowed) {
        if (pp->FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        // Only a side left at 0 is taken from the window: 0 x 600 on an 800 x 500 window becomes
        // 800 x 600. The lower bound of 1 keeps an empty window from giving a back buffer without
        // pixels.
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
            GfxRect client;
            if (!WindowRect(pp->hDeviceWindow, &client))
                return D3DERR_INVALIDCALL;
            if (pp->BackBufferWidth == 0)
                pp->BackBufferWidth = static_cast<uint32_t>(std::max(1, client.right - client.left));
            if (pp->BackBufferHeight == 0)
                pp->BackBufferHeight = static_cast<uint32_t>(std::max(1, client.bottom - client.top));
        }
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
            pp->BackBufferFormat = desktop.Format;
    } else {
        // Full screen: one of the offered sizes; the display mode itself never changes.
        GfxFormat displayFormat = pp->BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : pp->BackBufferFormat;
        // The match is exact in width, height and format, and nothing is filled in from the
        // window, so a full-screen caller must name all three. The alpha format was mapped to its
        // X8 twin above because the offered modes carry the desktop's format.
        bool found = false;
        for (const GfxDisplayMode& m :
             GfxOfferedDisplayModes(desktop.Width, desktop.Height, desktop.Format, desktop.RefreshRate)) {
            if (m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight && m.Format == displayFormat)
                found = true;
        }
        if (!found)
            return D3DERR_INVALIDCALL;
    }
    if (!IsBackBufferFormat(pp->BackBufferFormat))
        return D3DERR_INVALIDCALL;
    // The back buffer is a texture, or a renderbuffer when multisampled, so the smaller of the two
    // driver limits counts for both cases.
    const auto limit = static_cast<uint32_t>(std::clamp(std::min(info.maxTextureSize, info.maxRenderbufferSize), 1,
                                                        static_cast<int32_t>(kGfxMaxSurfaceSide)));
    if (pp->BackBufferWidth > limit || pp->BackBufferHeight > limit)
        return D3DERR_INVALIDCALL;
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) {
        // CheckDeviceMultiSampleType is not const, but it only reads info, so calling it through
        // the cast changes nothing in this object.
        GlApi* self = const_cast<GlApi*>(this);
        if (GfxFailed(self->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, pp->BackBufferFormat, pp->Windowed,
                                                       pp->MultiSampleType, nullptr)))
            return D3DERR_NOTAVAILABLE;
        // A multisampled back buffer goes only with the discard effect and cannot be locked. A
        // wrong combination is an invalid call, while an unsupported sample count above was merely
        // not available.
        if (pp->SwapEffect != D3DSWAPEFFECT_DISCARD || (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    }
    if (pp->MultiSampleQuality != 0)
        return D3DERR_INVALIDCALL;
    // A format that is no depth format at all is an invalid call; a depth format this backend does
    // not offer is not available. With the automatic surface switched off, the format is not
    // looked at.
    if (pp->EnableAutoDepthStencil) {
        if (!GfxFormatIsDepth(pp->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        if (!IsDepthFormatOffered(pp->AutoDepthStencilFormat))
            return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

GfxResult GlApi::CreateDevice(uint32_t adapter, GfxDeviceType type, GfxWindow focusWindow, uint32_t behaviorFlags,
                              GfxPresentParameters* presentParams, GfxDevice** device)
{
    // Tested before everything else so that the pointer can be cleared, and each later failure
    // leaves the caller with null.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || !presentParams)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    constexpr uint32_t kProcessing =
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
    // Exactly one processing mode must be chosen. Comparing the masked bits with each single flag
    // refuses none of them as well as two at once.
    const uint32_t processing = behaviorFlags & kProcessing;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // The checks work on a copy; the caller's structure receives the filled-in values only at the
    // end, together with the device.
    GfxPresentParameters completed = *presentParams;
    GfxResult r = CompleteParameters(focusWindow, &completed);
    if (GfxFailed(r))
        return r;
    std::unique_ptr<GlContext> context = GlContext::Create(options.checking);
    if (!context)
        return D3DERR_NOTAVAILABLE;
    // The context moves into the device, whose constructor also takes a reference to this API
    // object. Releasing a device whose Initialize failed lets its destructor give both back.
    auto* created = new GlDevice(this, type, behaviorFlags, std::move(context));
    r = created->Initialize(completed);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *presentParams = completed;
    *device = created;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// The device.

// GL objects of the device itself, made again in a new context.
struct GlDevice::DeviceObjects
{
    // 0 means that nothing has been made yet, and the destructor then has nothing to delete. A
    // value other than core->generation means that the names below belong to a context that is
    // gone.
    uint32_t generation = 0;
    GLuint vao = 0;
    // Drawing has a framebuffer to itself, so copies and fills, which use readFbo and blitFbo,
    // leave its attachments in place.
    GLuint drawFbo = 0;
    GLuint readFbo = 0;
    GLuint blitFbo = 0;
    // DrawPrimitiveUP fills it anew with the caller's vertices for each draw.
    GLuint streamVbo = 0;
    std::array<GLuint, kSamplers> samplers{};
    // What the draw framebuffer holds.
    bool attachmentsKnown = false;
    // Meaningful only while attachmentsKnown is set; BindTargets compares them with the wanted
    // storage to avoid attaching the same thing again.
    GlStorage color{};
    GlStorage depth{};
    bool hasDepth = false;
    // Kept for comparison in ApplyProgram and not followed. Null makes the next draw upload all
    // uniforms.
    GlProgram* program = nullptr;
    uint64_t programVersion = 0;
};

GlDevice::GlDevice(GlApi* api, GfxDeviceType type, uint32_t behaviorFlags, std::unique_ptr<GlContext> context)
    : ownerApi(api), deviceType(type), behavior(behaviorFlags), core(std::make_shared<GlCore>()),
      objects(std::make_unique<DeviceObjects>())
{
    // Held for the device's whole life, since caps, options and the desktop are asked from the API
    // object later; given back as the last step of the destructor.
    ownerApi->AddRef();
    // The core is shared with the resources and can live longer than the device. The destructor
    // sets this pointer to null for that case.
    core->device = this;
    core->context = std::move(context);
    core->caps = api->Caps();
    // Compressed upload needs both the driver's support and the option; either one alone leaves it
    // off.
    core->s3tc = api->Info().s3tc && api->Options().s3tc;
    // The starting ramp changes nothing: multiplying by 257 spreads 0 to 255 evenly over 16 bits,
    // so 128 becomes 32896 and 255 becomes exactly 65535.
    for (uint32_t i = 0; i < 256; ++i)
        gamma.red[i] = gamma.green[i] = gamma.blue[i] = static_cast<uint16_t>(i * 257);
}

GlDevice::~GlDevice()
{
    // Bindings and swap chain are released while core->device is still set; that pointer is
    // cleared only after the device's GL objects are dealt with.
    ReleaseBindings();
    ReleaseSwapChain();
    // Names are deleted only if they were made and their generation is still alive. The same
    // numbers in a newer context could belong to unrelated objects.
    if (objects->generation && core->Alive(objects->generation)) {
        QOpenGLFunctions_3_3_Core& f = core->Gl();
        f.glDeleteVertexArrays(1, &objects->vao);
        GLuint fbos[3] = {objects->drawFbo, objects->readFbo, objects->blitFbo};
        f.glDeleteFramebuffers(3, fbos);
        f.glDeleteBuffers(1, &objects->streamVbo);
        gammaPass.Release(f, objects->generation);
        f.glDeleteSamplers(static_cast<GLsizei>(kSamplers), objects->samplers.data());
    }
    core->device = nullptr;
    ownerApi->Release();
}

// The swap chain has to exist before ResetStates, which binds its back buffer and depth surface as
// the first targets. CreateDevice calls this before the device is given out; Reset goes through
// the same order by itself.
GfxResult GlDevice::Initialize(const GfxPresentParameters& completed)
{
    GfxResult r = BuildSwapChain(completed);
    if (GfxFailed(r))
        return r;
    presentParams = completed;
    ResetStates();
    return D3D_OK;
}

GlContext* GlDevice::Context() const
{
    return core->context.get();
}

std::vector<std::string> GlDevice::TakeGlErrors()
{
    return core->context ? core->context->TakeErrors() : std::vector<std::string>{};
}

// Has to follow whatever changes GL state behind the draw path. The recorded states stay as they
// are; the next draw only applies render states, samplers, attachments and uniforms in full.
// Without it, a draw after a copy would run with the scissor, masks or framebuffer the copy left
// behind.
void GlDevice::MarkGlStateDirty()
{
    statesDirty = true;
    samplersDirty = true;
    objects->attachmentsKnown = false;
    objects->program = nullptr;
}

void GlDevice::Check(const char* where)
{
    core->Check(where);
}

// Both halves are needed: the context can be current while the device's objects still stem from an
// older generation. After false no GL call may follow, and callers leave out the drawing.
bool GlDevice::MakeCurrent()
{
    return core->Current() && EnsureDeviceObjects();
}

bool GlDevice::EnsureDeviceObjects()
{
    if (objects->generation == core->generation)
        return true;
    // The assignment below forgets the old names without deleting them, because they belonged to
    // another context. Since a new context starts with default state and its sampler objects are
    // unset, everything is marked for a fresh upload at the end.
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    *objects = DeviceObjects{};
    objects->generation = core->generation;
    f.glGenVertexArrays(1, &objects->vao);
    f.glGenFramebuffers(1, &objects->drawFbo);
    f.glGenFramebuffers(1, &objects->readFbo);
    f.glGenFramebuffers(1, &objects->blitFbo);
    f.glGenBuffers(1, &objects->streamVbo);
    f.glGenSamplers(static_cast<GLsizei>(kSamplers), objects->samplers.data());
    // The pictures are kept top-down (see the header), which keeps the graphics layer's winding: the
    // front faces are the ones OpenGL counts as counter-clockwise.
    f.glFrontFace(GL_CCW);
    MarkGlStateDirty();
    Check("device objects");
    return true;
}

GlSurface* GlDevice::OwnSurface(GfxSurface* surface) const
{
    // Null comes out for a null argument, for a surface of another class and for one made by
    // another device, so callers need just one test before they use the GlSurface members.
    auto* s = dynamic_cast<GlSurface*>(surface);
    return s && s->BelongsTo(core.get()) ? s : nullptr;
}

const GfxCaps& GlDevice::StateCaps() const
{
    return core->caps;
}

bool GlDevice::RenderTargetSize(uint32_t* width, uint32_t* height) const
{
    if (!currentTarget)
        return false;
    *width = currentTarget->desc.Width;
    *height = currentTarget->desc.Height;
    return true;
}

bool GlDevice::CanSample(GfxBaseTexture* texture) const
{
    GfxPool pool;
    if (auto* t = dynamic_cast<GlTexture*>(texture); t && t->BelongsTo(core.get()))
        pool = t->Pool();
    else if (auto* c = dynamic_cast<GlCubeTexture*>(texture); c && c->BelongsTo(core.get()))
        pool = c->Pool();
    else
        return false;
    // Only textures the GPU holds are drawn from.
    return pool != D3DPOOL_SCRATCH && pool != D3DPOOL_SYSTEMMEM;
}

bool GlDevice::OwnsVertexBuffer(GfxVertexBuffer* buffer) const
{
    // The same test as in OwnSurface: the cast settles null and foreign classes, BelongsTo settles
    // buffers of another device, whose GL names mean nothing in this context.
    auto* b = dynamic_cast<GlVertexBuffer*>(buffer);
    return b && b->BelongsTo(core.get());
}

bool GlDevice::OwnsIndexBuffer(GfxIndexBuffer* buffer) const
{
    auto* b = dynamic_cast<GlIndexBuffer*>(buffer);
    return b && b->BelongsTo(core.get());
}

bool GlDevice::OwnsDeclaration(GfxVertexDeclaration* declaration) const
{
    auto* d = dynamic_cast<GlVertexDeclaration*>(declaration);
    return d && d->BelongsTo(core.get());
}

uint32_t GlDevice::BufferSize(const GfxVertexBuffer* buffer) const
{
    return static_cast<const GlVertexBuffer*>(buffer)->Size();
}

// Needs a declaration to be set. The result is the byte just past the furthest element of that
// stream within one vertex, as CreateVertexDeclaration worked it out.
uint32_t GlDevice::DeclarationStreamEnd(uint32_t stream) const
{
    return static_cast<const GlVertexDeclaration*>(vertexDeclaration)->streamEnd[stream];
}

GfxResult GlDevice::BuildSwapChain(const GfxPresentParameters& pp)
{
    GfxSurfaceDesc d;
    d.Format = pp.BackBufferFormat;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = D3DUSAGE_RENDERTARGET;
    d.Pool = D3DPOOL_DEFAULT;
    d.MultiSampleType = pp.MultiSampleType;
    d.Width = pp.BackBufferWidth;
    d.Height = pp.BackBufferHeight;
    // The depth surface gets the same kind and, through the copied description, the same sample
    // count as the back buffer: attachments with different sample counts would leave the draw
    // framebuffer incomplete.
    const bool multisampled = pp.MultiSampleType != D3DMULTISAMPLE_NONE;
    const auto kind = multisampled ? GlSurface::Kind::Renderbuffer : GlSurface::Kind::Texture;
    backBuffer = new GlSurface(core, kind, d, (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, false);
    // The front buffer is a plain single-sampled texture even when the back buffer is not, because
    // CopyToFront resolves into it and the gamma pass reads it as a texture.
    GfxSurfaceDesc front = d;
    front.Usage = 0;
    front.MultiSampleType = D3DMULTISAMPLE_NONE;
    frontBuffer = new GlSurface(core, GlSurface::Kind::Texture, front, false, false);
    if (pp.EnableAutoDepthStencil) {
        GfxSurfaceDesc z = d;
        z.Format = pp.AutoDepthStencilFormat;
        z.Usage = D3DUSAGE_DEPTHSTENCIL;
        autoDepth = new GlSurface(core, kind, z, GfxFormatIsLockableDepth(z.Format), false);
    }
    // Failing to make the context current only leaves out the clearing; the surfaces are kept and
    // the method still succeeds.
    if (MakeCurrent()) {
        // A new chain starts black with its depth at the far plane.
        ClearSurface(frontBuffer, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ClearSurface(backBuffer, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        if (autoDepth)
            ClearSurface(autoDepth, nullptr,
                         D3DCLEAR_ZBUFFER | (GfxFormatHasStencil(autoDepth->desc.Format) ? D3DCLEAR_STENCIL : 0), 0,
                         1.0f, 0);
    }
    return D3D_OK;
}

void GlDevice::ReleaseSwapChain()
{
    // The member is emptied before Release runs, so nothing that happens during the release can
    // reach a surface on its way out.
    if (backBuffer)
        std::exchange(backBuffer, nullptr)->Release();
    if (frontBuffer)
        std::exchange(frontBuffer, nullptr)->Release();
    if (autoDepth)
        std::exchange(autoDepth, nullptr)->Release();
}

void GlDevice::ReleaseBindings()
{
    // Covers the references taken by the Set methods. Reset calls this before it looks at
    // reference counts, so that the device's own bindings are not taken for references held by the
    // caller.
    if (currentTarget)
        std::exchange(currentTarget, nullptr)->Release();
    if (depthStencil)
        std::exchange(depthStencil, nullptr)->Release();
    ReleaseStateBindings();
    if (vertexShader)
        std::exchange(vertexShader, nullptr)->Release();
    if (pixelShader)
        std::exchange(pixelShader, nullptr)->Release();
    vertexFvf = 0;
    MarkGlStateDirty();
}

void GlDevice::ResetStates()
{
    // The old bindings go first. The new ones take references of their own beside those of the
    // swap chain members, so the back buffer counts two afterwards: one as a member of the chain
    // and one as the current target.
    ReleaseBindings();
    currentTarget = backBuffer;
    currentTarget->AddRef();
    depthStencil = autoDepth;
    if (depthStencil)
        depthStencil->AddRef();
    ResetStateDefaults();
    // Opaque white makes the constant blend factors act as one until a caller sets them. It stands
    // after ResetStateDefaults so that this call cannot overwrite it.
    renderStates[static_cast<GfxRenderState>(D3DRS_BLENDFACTOR)] = 0xFFFFFFFFu;

    for (auto& r : vsFloat)
        r.fill(0.0f);
    psFloat = vsFloat;
    for (auto& r : vsInt)
        r.fill(0);
    psInt = vsInt;
    vsBool.fill(0);
    psBool.fill(0);
    // No program's uploadedVersion matches any longer, so the zeroed registers reach each program
    // at its next draw.
    ++constantsVersion;
    inScene = false;
    MarkGlStateDirty();
}

uint32_t GlDevice::DefaultPoolObjectCount() const
{
    return core->defaultPoolObjects;
}

// Really destroys the context, so recovery runs through the same steps as after a loss caused by
// the driver. The flag keeps TestCooperativeLevel at D3DERR_DEVICELOST until EndDeviceLoss is
// called.
void GlDevice::SimulateDeviceLoss()
{
    if (core->context)
        core->context->Destroy();
    loss = LossState::Lost;
    simulatedLoss = true;
}

void GlDevice::EndDeviceLoss()
{
    // The state goes to NotReset and not back to Operational, because the context is gone and only
    // Reset can make another.
    if (loss == LossState::Lost)
        loss = LossState::NotReset;
    simulatedLoss = false;
}

// Moves the state from Operational to Lost and from Lost to NotReset; a successful Reset leads
// back. One call can take both steps: if a windowed device has lost its context, it is marked
// Lost, then NotReset, and the answer is D3DERR_DEVICENOTRESET.
GfxResult GlDevice::TestCooperativeLevel()
{
    if (loss == LossState::Operational && !(core->context && core->context->IsValid()))
        loss = LossState::Lost; // the driver lost the context
    switch (loss) {
    case LossState::Operational:
        return D3D_OK;
    case LossState::Lost: {
        if (simulatedLoss)
            return D3DERR_DEVICELOST;
        // A full-screen device waits until its window is shown again.
        QWindow* w = WindowOf(presentParams.hDeviceWindow);
        if (!presentParams.Windowed && w && (w->windowStates() & Qt::WindowMinimized))
            return D3DERR_DEVICELOST;
        loss = LossState::NotReset;
        return D3DERR_DEVICENOTRESET;
    }
    case LossState::NotReset:
        return D3DERR_DEVICENOTRESET;
    }
    return D3DERR_DEVICELOST;
}

uint32_t GlDevice::GetAvailableTextureMem()
{
    // A size of 0 means the context told none, and 1 GiB is assumed. The upper bound keeps the
    // result in 32 bits: 8 GiB is reported as 0xFFF00000, where a plain cast would give 0.
    const uint64_t bytes = ownerApi->Info().videoMemory ? ownerApi->Info().videoMemory : (1024ull << 20);
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFF00000u));
}

GfxResult GlDevice::GetDirect3D(GfxApi** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = ownerApi;
    ownerApi->AddRef();
    return D3D_OK;
}

GfxResult GlDevice::GetDeviceCaps(GfxCaps* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = core->caps;
    return D3D_OK;
}

GfxResult GlDevice::GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode)
{
    if (swapChain != 0 || !mode)
        return D3DERR_INVALIDCALL;
    // Full screen does not switch the real display mode, so the device reports the size it was
    // asked for as if it were the mode. The refresh rate is likewise the requested one, even when
    // it is 0.
    if (presentParams.Windowed) {
        *mode = ownerApi->Desktop();
    } else {
        const GfxFormat format =
            presentParams.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : presentParams.BackBufferFormat;
        *mode = GfxDisplayMode{presentParams.BackBufferWidth, presentParams.BackBufferHeight,
                               presentParams.FullScreen_RefreshRateInHz, format};
    }
    return D3D_OK;
}

// Checks the new parameters, drops the device's bindings, refuses while somebody still holds
// default-pool objects or chain surfaces, then renews the context if needed, the swap chain and
// the states. A failure from the parameter check on leaves the device in NotReset, so drawing
// stays off until a later Reset succeeds.
GfxResult GlDevice::Reset(GfxPresentParameters* pp)
{
    if (!pp)
        return D3DERR_INVALIDCALL;
    // A lost device must first be moved on to NotReset, by TestCooperativeLevel or EndDeviceLoss,
    // before it can be reset.
    if (loss == LossState::Lost)
        return D3DERR_DEVICELOST;
    GfxPresentParameters completed = *pp;
    // The present device window takes the place of the focus window, so parameters without a
    // window keep the one in use.
    GfxResult r = ownerApi->CompleteParameters(presentParams.hDeviceWindow, &completed);
    if (GfxFailed(r)) {
        loss = LossState::NotReset;
        return r;
    }
    ReleaseBindings();
    inScene = false;
    // After ReleaseBindings the device holds one reference to each chain surface, so a count above
    // 1 means that somebody else still uses it. These surfaces are about to be replaced and must
    // not be held elsewhere.
    const bool chainHeld = (backBuffer && backBuffer->References() > 1) ||
                           (frontBuffer && frontBuffer->References() > 1) || (autoDepth && autoDepth->References() > 1);
    if (core->defaultPoolObjects > 0 || chainHeld) {
        loss = LossState::NotReset;
        return D3DERR_INVALIDCALL;
    }
    ReleaseSwapChain();
    if (!core->context || !core->context->IsValid()) {
        // The old context is gone with every GL object in it: a new one, in which the managed
        // resources and the programs are made again from what they keep.
        std::unique_ptr<GlContext> context = GlContext::Create(ownerApi->Options().checking);
        if (!context) {
            loss = LossState::NotReset;
            return D3DERR_DEVICELOST;
        }
        core->context = std::move(context);
        // Raised together with the new context. EnsureDeviceObjects compares this number and makes
        // the device's objects again at the next MakeCurrent, which BuildSwapChain calls right
        // below.
        ++core->generation;
    }
    r = BuildSwapChain(completed);
    if (GfxFailed(r)) {
        loss = LossState::NotReset;
        return r;
    }
    presentParams = completed;
    ResetStates();
    loss = LossState::Operational;
    *pp = completed;
    return D3D_OK;
}

void GlDevice::CopyToFront()
{
    // Copies the picture on the GPU without scaling. If the back buffer is multisampled, the same
    // blit resolves it; OpenGL asks for equal rectangles in that case, and they are equal because
    // BuildSwapChain gives both buffers one size.
    GlStorage src;
    GlStorage dst;
    if (!MakeCurrent() || !backBuffer->Storage(&src) || !frontBuffer->Storage(&dst))
        return;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, objects->readFbo);
    if (src.renderbuffer)
        f.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, src.name);
    else
        f.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, src.target, src.name, src.level);
    f.glReadBuffer(GL_COLOR_ATTACHMENT0);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects->blitFbo);
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, dst.target, dst.name, dst.level);
    // An earlier fill or copy of a depth surface may have left it attached to blitFbo. A leftover
    // with another sample count would make the framebuffer incomplete and the blit fail.
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    f.glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Blits obey the scissor test, so a rectangle left from an earlier clear would cut the
    // picture.
    f.glDisable(GL_SCISSOR_TEST);
    const auto w = static_cast<GLint>(backBuffer->desc.Width);
    const auto h = static_cast<GLint>(backBuffer->desc.Height);
    f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    MarkGlStateDirty();
    Check("Present (copy)");
}

void GlDevice::PresentToWindow(GfxWindow window)
{
    QWindow* w = WindowOf(window);
    if (!w)
        return;
    // The surface type has an effect only until the native window is created, so it is set only
    // while there is no handle.
    if (!w->handle() && w->surfaceType() != QSurface::OpenGLSurface)
        w->setSurfaceType(QSurface::OpenGLSurface);
    // A hidden or empty window gets no picture, but that is no failure: Present has already
    // updated the front buffer, counts the call and returns D3D_OK.
    if (!w->isExposed() || w->width() <= 0 || w->height() <= 0)
        return;
    GlStorage front;
    if (!frontBuffer->Storage(&front) || !core->context->MakeCurrent(w))
        return;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    // Qt measures windows in logical units and OpenGL in pixels: a width of 800 at a ratio of 1.5
    // is 1200 pixels.
    const qreal ratio = w->devicePixelRatio();
    const auto ww = static_cast<GLint>(std::lround(w->width() * ratio));
    const auto wh = static_cast<GLint>(std::lround(w->height() * ratio));
    const auto bw = static_cast<GLint>(frontBuffer->desc.Width);
    const auto bh = static_cast<GLint>(frontBuffer->desc.Height);
    // Windowed: the picture fills the window. Full screen: the whole picture, its aspect kept,
    // with black bars.
    GLint x0 = 0, y0 = 0, x1 = ww, y1 = wh;
    if (!presentParams.Windowed) {
        // The smaller ratio makes the whole picture fit. A 640 x 480 picture on 1920 x 1080 pixels
        // scales by min(3, 2.25) = 2.25 to 1440 x 1080, so x0 is 240 and a black bar 240 pixels
        // wide stays on each side.
        const double scale = std::min(static_cast<double>(ww) / bw, static_cast<double>(wh) / bh);
        const auto sw = static_cast<GLint>(std::lround(bw * scale));
        const auto sh = static_cast<GLint>(std::lround(bh * scale));
        x0 = (ww - sw) / 2;
        y0 = (wh - sh) / 2;
        x1 = x0 + sw;
        y1 = y0 + sh;
    }
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core->context->WindowFramebuffer());
    f.glDisable(GL_SCISSOR_TEST);
    // glClear obeys the colour mask, which the last draw may have narrowed; without this the bars
    // could keep old colours.
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glViewport(0, 0, ww, wh);
    f.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f.glClear(GL_COLOR_BUFFER_BIT);
    // At exactly the picture's own size the pixels are copied one to one; otherwise linear
    // filtering smooths the scaling.
    const bool scaled = (x1 - x0) != bw || (y1 - y0) != bh;
    // Full screen, the picture goes through the gamma ramp (the desktop's own ramp is never changed).
    const bool throughRamp = !presentParams.Windowed && !GlGammaPass::IsIdentity(gamma) && !front.renderbuffer &&
                             front.target == GL_TEXTURE_2D && front.level == 0;
    // When the ramp is not wanted, or the gamma pass reports that it could not draw, the plain
    // blit shows the picture unchanged. The pass is given the bottom edge as wh - y1 because
    // window rows count upwards.
    if (!throughRamp ||
        !gammaPass.Draw(f, core->generation, front.name, gamma, x0, wh - y1, x1 - x0, y1 - y0, scaled)) {
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, objects->readFbo);
        f.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, front.target, front.name, front.level);
        f.glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Row 0 of the picture is its top; the window counts rows from the bottom.
        f.glBlitFramebuffer(0, 0, bw, bh, x0, wh - y0, x1, wh - y1, GL_COLOR_BUFFER_BIT,
                            scaled ? GL_LINEAR : GL_NEAREST);
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    Check("Present (window)");
    core->context->SwapBuffers(w);
    // The context returns to its own surface, so that later drawing does not depend on this window
    // still being there.
    core->context->MakeCurrent();
    MarkGlStateDirty();
}

GfxResult GlDevice::Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow)
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    // A context that died since the last call is noticed here and recorded as a loss. The caller
    // then goes on with TestCooperativeLevel and Reset.
    if (!core->context || !core->context->IsValid()) {
        loss = LossState::Lost;
        return D3DERR_DEVICELOST;
    }
    // Partial presents exist only with the copy effect. CompleteParameters allows that effect only
    // without multisampling, so the StretchRect below never has to resolve the back buffer.
    if ((sourceRect || destRect) && presentParams.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (backBuffer->IsLocked())
        return D3DERR_INVALIDCALL;
    // A window passed to this call replaces the device window for this one present, for the
    // minimised test as well as for the output.
    QWindow* window = WindowOf(destWindow ? destWindow : presentParams.hDeviceWindow);
    if (!presentParams.Windowed && window && (window->windowStates() & Qt::WindowMinimized)) {
        // A full-screen device whose window went away is lost until it is shown again.
        loss = LossState::Lost;
        return D3DERR_DEVICELOST;
    }
    // One rectangle is enough to take this path; the missing one stands for the whole surface.
    // Both are checked here before StretchRect copies into the front buffer with point filtering.
    if (sourceRect || destRect) {
        const GfxRect s = sourceRect ? *sourceRect : GfxFullRect(backBuffer->desc.Width, backBuffer->desc.Height);
        const GfxRect d = destRect ? *destRect : GfxFullRect(frontBuffer->desc.Width, frontBuffer->desc.Height);
        if (!GfxRectInside(s, backBuffer->desc.Width, backBuffer->desc.Height) ||
            !GfxRectInside(d, frontBuffer->desc.Width, frontBuffer->desc.Height))
            return D3DERR_INVALIDCALL;
        GfxResult r = StretchRect(backBuffer, &s, frontBuffer, &d, D3DTEXF_POINT);
        if (GfxFailed(r))
            return r;
    } else {
        CopyToFront();
    }
    PresentToWindow(window);
    ++presentCount;
    return D3D_OK;
}

GfxResult GlDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only index 0 exists, since BuildSwapChain makes a single back buffer whatever the count in
    // the parameters is.
    if (swapChain != 0 || type != D3DBACKBUFFER_TYPE_MONO || index != 0 || !backBuffer)
        return D3DERR_INVALIDCALL;
    *surface = backBuffer;
    (*surface)->AddRef();
    return D3D_OK;
}

GfxResult GlDevice::GetFrontBufferData(uint32_t swapChain, GfxSurface* destination)
{
    // The pixels are written straight into the destination's memory as 32-bit words, so it has to
    // be an unlocked A8R8G8B8 surface in system memory.
    GlSurface* dst = OwnSurface(destination);
    if (swapChain != 0 || !dst || dst->desc.Pool != D3DPOOL_SYSTEMMEM || dst->desc.Format != D3DFMT_A8R8G8B8 ||
        dst->IsLocked() || !dst->IsMemory())
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    Image32 front;
    if (!ReadSurface(frontBuffer, &front))
        return D3DERR_DEVICELOST;
    // A screen has no transparency, so alpha is forced to 255. Rows follow each other without
    // padding: pixel (2, 1) of a surface 10 pixels wide lies at byte (1 * 10 + 2) * 4 = 48.
    auto put = [&](uint32_t x, uint32_t y, uint32_t argb) {
        const uint32_t word = argb | 0xFF000000u;
        std::memcpy(dst->Memory().data() + (static_cast<size_t>(y) * dst->desc.Width + x) * 4, &word, 4);
    };
    if (!presentParams.Windowed) {
        // The destination may be larger than the picture; the pixels beyond it then keep what they
        // held.
        if (dst->desc.Width < front.Width() || dst->desc.Height < front.Height())
            return D3DERR_INVALIDCALL;
        for (uint32_t y = 0; y < front.Height(); ++y)
            for (uint32_t x = 0; x < front.Width(); ++x)
                put(x, y, front.At(x, y));
        return D3D_OK;
    }
    // Windowed: the desktop, black, with the presented picture in the window's client area.
    const GfxDisplayMode desktop = ownerApi->Desktop();
    if (dst->desc.Width < desktop.Width || dst->desc.Height < desktop.Height)
        return D3DERR_INVALIDCALL;
    std::fill(dst->Memory().begin(), dst->Memory().end(), 0);
    // Zero bytes alone would be transparent black; writing through put gives each pixel its opaque
    // alpha.
    for (uint32_t y = 0; y < dst->desc.Height; ++y)
        for (uint32_t x = 0; x < dst->desc.Width; ++x)
            put(x, y, 0);
    GfxRect client;
    // Without a window to place the picture in, the answer is the black desktop, and the call
    // still succeeds.
    if (!GlApi::WindowRect(presentParams.hDeviceWindow, &client))
        return D3D_OK;
    // The window may hang over the edge of the desktop, so only the part on it is written. A
    // window wholly outside leaves the desktop black.
    const GfxRect shown = GfxIntersect(client, GfxFullRect(desktop.Width, desktop.Height));
    if (GfxIsEmptyRect(shown))
        return D3D_OK;
    // Neither side can be 0 here, since an empty client area would have made the intersection
    // empty and returned above; the divisions below rely on that.
    const auto cw = static_cast<uint64_t>(client.right - client.left);
    const auto ch = static_cast<uint64_t>(client.bottom - client.top);
    for (int32_t y = shown.top; y < shown.bottom; ++y) {
        const auto fy = static_cast<uint32_t>(static_cast<uint64_t>(y - client.top) * front.Height() / ch);
        for (int32_t x = shown.left; x < shown.right; ++x) {
            // Picks the nearest source column, so the picture is stretched to the client area:
            // with a front buffer 800 wide and a window 400 wide, the column 100 from the window's
            // left edge reads 100 * 800 / 400 = 200. The product is taken in 64 bits to keep it
            // from overflowing.
            const auto fx = static_cast<uint32_t>(static_cast<uint64_t>(x - client.left) * front.Width() / cw);
            put(static_cast<uint32_t>(x), static_cast<uint32_t>(y), front.At(fx, fy));
        }
    }
    return D3D_OK;
}

void GlDevice::SetGammaRamp(uint32_t swapChain, uint32_t /*flags*/, const GfxGammaRamp* ramp)
{
    // The ramp is only stored and takes effect at the next full-screen present; a windowed picture
    // is shown without it. With no result to return, another swap chain or a null ramp is ignored.
    if (swapChain == 0 && ramp)
        gamma = *ramp;
}

void GlDevice::GetGammaRamp(uint32_t swapChain, GfxGammaRamp* ramp)
{
    if (swapChain == 0 && ramp)
        *ramp = gamma;
}

// ---- Resource creation ----

GfxResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                  GfxPool pool, GfxTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The level count goes in by address, so the check can settle it before Build uses it.
    GfxResult r = GfxCheckTextureArguments(core->caps, width, height, &levels, usage, format, pool, kTextureRules);
    if (GfxFailed(r))
        return r;
    auto* created = new GlTexture(core, pool);
    // Building can fail after the object exists. Release then frees it, and the caller's pointer
    // keeps the null written at the start; the other creators that allocate follow the same
    // pattern.
    r = created->Build(width, height, levels, usage, format);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *texture = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                      GfxPool pool, GfxCubeTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GfxResult r =
        GfxCheckTextureArguments(core->caps, edgeLength, edgeLength, &levels, usage, format, pool, kTextureRules);
    if (GfxFailed(r))
        return r;
    // The shared check also serves plain textures, so depth formats need this refusal of their own
    // for cubes.
    if (GfxFormatIsDepth(format))
        return D3DERR_INVALIDCALL;
    auto* created = new GlCubeTexture(core, pool);
    r = created->Build(edgeLength, levels, usage, format);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *texture = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, GfxPool pool,
                                       GfxVertexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    GfxResult r = GfxCheckBufferArguments(length, usage, pool);
    if (GfxFailed(r))
        return r;
    auto* created = new GlVertexBuffer(core, usage, vertexFormat, pool);
    // The byte store is separate from the object that wraps it, so the length is handed over here
    // and a failed allocation discards the whole buffer.
    r = created->store.Allocate(length);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *buffer = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                      GfxIndexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The draw code knows indices of two and four bytes only, so other formats are turned away
    // before a buffer exists.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    GfxResult r = GfxCheckBufferArguments(length, usage, pool);
    if (GfxFailed(r))
        return r;
    auto* created = new GlIndexBuffer(core, usage, format, pool);
    r = created->store.Allocate(length);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *buffer = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                       GfxMultisampleType multisample, uint32_t quality, bool lockable,
                                       GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!GfxSurfaceSizeOk(width, height, core->caps.MaxTextureWidth) || !IsRenderTargetFormat(format) || quality != 0)
        return D3DERR_INVALIDCALL;
    // A sample count the API object calls unavailable becomes an invalid call here. Multisampled
    // targets are renderbuffers and cannot be asked for as lockable.
    if (GfxFailed(ownerApi->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, true, multisample, nullptr)) ||
        (lockable && multisample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = D3DUSAGE_RENDERTARGET;
    d.Pool = D3DPOOL_DEFAULT;
    d.MultiSampleType = multisample;
    d.Width = width;
    d.Height = height;
    const auto kind = multisample != D3DMULTISAMPLE_NONE ? GlSurface::Kind::Renderbuffer : GlSurface::Kind::Texture;
    auto* created = new GlSurface(core, kind, d, lockable, true);
    *surface = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                              GfxMultisampleType multisample, uint32_t quality, bool /*discard*/,
                                              GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Width and height are both measured against the texture width limit, which Caps sets equal to
    // the height limit.
    if (!GfxSurfaceSizeOk(width, height, core->caps.MaxTextureWidth) || !GfxFormatIsDepth(format) ||
        !IsDepthFormatOffered(format) || quality != 0 ||
        GfxFailed(ownerApi->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, true, multisample, nullptr)))
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    d.Pool = D3DPOOL_DEFAULT;
    d.MultiSampleType = multisample;
    d.Width = width;
    d.Height = height;
    const auto kind = multisample != D3DMULTISAMPLE_NONE ? GlSurface::Kind::Renderbuffer : GlSurface::Kind::Texture;
    // Whether it can be locked follows from the format alone; the caller has no say in it, unlike
    // for render targets.
    auto* created = new GlSurface(core, kind, d, GfxFormatIsLockableDepth(format), true);
    *surface = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                                GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The bound is kGfxMaxSurfaceSide and not the driver's texture limit. Managed surfaces are
    // refused, as are formats OpenGL has no storage for, even when the surface would stay in
    // memory.
    if (!GfxSurfaceSizeOk(width, height, kGfxMaxSurfaceSide) || !GfxFormatIsSurfaceFormat(format) ||
        GfxFormatIsDepth(format) || !GfxIsKnownPool(pool) || pool == D3DPOOL_MANAGED ||
        !GlFormatOf(format, false, nullptr))
        return D3DERR_INVALIDCALL;
    // Default-pool surfaces take part in GPU copies and fills; they need a colour format the
    // GPU can draw into.
    if (pool == D3DPOOL_DEFAULT && !IsRenderTargetFormat(format))
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = 0;
    d.Pool = pool;
    d.Width = width;
    d.Height = height;
    // Only the default pool puts the surface on the GPU; in the other pools it is plain memory,
    // which GetRenderTargetData and GetFrontBufferData need as their destination.
    const auto kind = pool == D3DPOOL_DEFAULT ? GlSurface::Kind::Texture : GlSurface::Kind::Memory;
    auto* created = new GlSurface(core, kind, d, true, pool == D3DPOOL_DEFAULT);
    GfxResult r = created->Allocate();
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *surface = created;
    return D3D_OK;
}

GfxResult GlDevice::CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!elements)
        return D3DERR_INVALIDCALL;
    auto* created = new GlVertexDeclaration(core);
    // Becomes true only at a proper terminator, so leaving the loop at a bad element and running
    // through all kGfxMaxVertexElements entries both end in failure. The terminator is stored as
    // well, which is why at least two elements are asked for below and why ApplyVertexInput leaves
    // one off.
    bool ok = false;
    for (uint32_t i = 0; i < kGfxMaxVertexElements; ++i) {
        const GfxVertexElement& e = elements[i];
        if (e.Stream == 0xFF) {
            ok = e.Type == D3DDECLTYPE_UNUSED;
            created->elements.push_back(D3DDECL_END);
            break;
        }
        const uint32_t size = GfxDeclTypeSize(e.Type);
        if (e.Stream >= kStreams || size == 0 || e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > D3DDECLUSAGE_FOG ||
            e.Offset % 4 != 0)
            break;
        // Two elements with the same usage and index would feed one vertex attribute, and the
        // later would silently win in ApplyVertexInput.
        bool duplicate = false;
        for (const GfxVertexElement& other : created->elements)
            duplicate = duplicate || (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex);
        if (duplicate)
            break;
        created->elements.push_back(e);
        // The furthest end counts, in whatever order the elements come: three floats at offset 0
        // and two floats at offset 16 give 16 + 8 = 24.
        created->streamEnd[e.Stream] = std::max(created->streamEnd[e.Stream], static_cast<uint32_t>(e.Offset) + size);
    }
    if (!ok || created->elements.size() < 2) {
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = created;
    return D3D_OK;
}

// ---- Copies and fills ----

bool GlDevice::ClearSurface(GlSurface* surface, const GfxRect* rect, uint32_t flags, GfxColor color, float z,
                            uint32_t stencil)
{
    // Clears through blitFbo, so the attachments for drawing stay untouched. The flags must suit
    // the surface: D3DCLEAR_TARGET for colour, the other two for depth and stencil. Callers see to
    // that.
    GlStorage s;
    if (!MakeCurrent() || !surface->Storage(&s))
        return false;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects->blitFbo);
    const bool depth = surface->IsDepth();
    // This framebuffer still holds whatever the last copy or fill attached. Both points are
    // emptied first, so a colour surface is never combined with a stray depth surface of another
    // sample count.
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    const GLenum attachment =
        depth ? (surface->gl.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
    if (s.renderbuffer)
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, s.name);
    else
        f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, s.target, s.name, s.level);
    f.glDrawBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    const GfxRect r = rect ? *rect : GfxFullRect(surface->desc.Width, surface->desc.Height);
    // glClear covers the whole framebuffer unless the scissor limits it. The rectangle needs no
    // flipping, because the pictures are kept with their top row first.
    f.glEnable(GL_SCISSOR_TEST);
    f.glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        // Clears obey the write masks, so each mask is opened before its buffer is cleared. The
        // recorded masks come back with the next draw through MarkGlStateDirty.
        f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The packed colour holds alpha in the top byte, then red, green and blue: 0x80FF0000
        // gives red 1.0, green and blue 0.0 and alpha 128 / 255, about 0.5.
        f.glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                       static_cast<float>(color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        f.glDepthMask(GL_TRUE);
        f.glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        f.glStencilMask(0xFF);
        f.glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    f.glClear(bits);
    f.glDisable(GL_SCISSOR_TEST);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    MarkGlStateDirty();
    Check("clear");
    return true;
}

GfxResult GlDevice::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                const GfxRect* destRect, GfxTextureFilter filter)
{
    GlSurface* src = OwnSurface(source);
    GlSurface* dst = OwnSurface(destination);
    // Source and destination must be two different, unlocked surfaces of this device. A blit
    // within one surface could read pixels it has already overwritten.
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked())
        return D3DERR_INVALIDCALL;
    if (src->desc.Pool != D3DPOOL_DEFAULT || dst->desc.Pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const bool depth = src->IsDepth() || dst->IsDepth();
    // Depth is copied only as a whole: no rectangles, outside a scene, with equal format and size
    // and no linear filter.
    if (depth) {
        if (!src->IsDepth() || !dst->IsDepth() || sourceRect || destRect || inScene || filter == D3DTEXF_LINEAR ||
            src->desc.Format != dst->desc.Format || src->desc.Width != dst->desc.Width ||
            src->desc.Height != dst->desc.Height)
            return D3DERR_INVALIDCALL;
    } else {
        // A level of a texture takes part only if the texture was made as a render target;
        // surfaces that belong to no texture are not bound by this.
        if ((src->IsTextureLevel() && !src->IsRenderTarget()) || (dst->IsTextureLevel() && !dst->IsRenderTarget()))
            return D3DERR_INVALIDCALL;
        if (dst->desc.MultiSampleType != D3DMULTISAMPLE_NONE)
            return D3DERR_INVALIDCALL;
    }
    const GfxRect s = sourceRect ? *sourceRect : GfxFullRect(src->desc.Width, src->desc.Height);
    const GfxRect d = destRect ? *destRect : GfxFullRect(dst->desc.Width, dst->desc.Height);
    if (!GfxRectInside(s, src->desc.Width, src->desc.Height) || !GfxRectInside(d, dst->desc.Width, dst->desc.Height))
        return D3DERR_INVALIDCALL;
    // The arguments were valid, so a lost device is no error here: nothing is copied, and the
    // caller hears of the loss from Present or TestCooperativeLevel.
    if (loss != LossState::Operational)
        return D3D_OK;
    GlStorage a;
    GlStorage b;
    if (!MakeCurrent() || !src->Storage(&a) || !dst->Storage(&b))
        return D3D_OK;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    const GLenum attachment =
        depth ? (src->gl.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
    auto attach = [&](GLenum target, const GlStorage& st) {
        f.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        f.glFramebufferTexture2D(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (st.renderbuffer)
            f.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, st.name);
        else
            f.glFramebufferTexture2D(target, attachment, st.target, st.name, st.level);
    };
    f.glDisable(GL_SCISSOR_TEST);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glDepthMask(GL_TRUE);
    f.glStencilMask(0xFF);
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, objects->readFbo);
    attach(GL_READ_FRAMEBUFFER, a);
    f.glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth)
        mask = GL_DEPTH_BUFFER_BIT | (src->gl.stencil ? GL_STENCIL_BUFFER_BIT : 0);
    // OpenGL allows only nearest filtering when depth or stencil is blitted, so linear is kept for
    // colour.
    const GLenum glFilter = (!depth && filter == D3DTEXF_LINEAR) ? GL_LINEAR : GL_NEAREST;
    // Compares the sizes and not the positions, so a multisampled source copied to another place
    // at the same size still takes the direct way.
    const bool sameSize = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    GLuint resolved = 0;
    GLuint resolveFbo = 0;
    // OpenGL refuses to scale straight from a multisampled source. Depth copies never come in
    // here, since without rectangles and with equal surfaces their sizes match.
    if (src->desc.MultiSampleType != D3DMULTISAMPLE_NONE && !sameSize) {
        // A multisampled picture is resolved at its own size before it can be scaled.
        f.glGenRenderbuffers(1, &resolved);
        f.glBindRenderbuffer(GL_RENDERBUFFER, resolved);
        f.glRenderbufferStorage(GL_RENDERBUFFER, src->gl.internalFormat, static_cast<GLsizei>(src->desc.Width),
                                static_cast<GLsizei>(src->desc.Height));
        f.glGenFramebuffers(1, &resolveFbo);
        f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
        const auto w = static_cast<GLint>(src->desc.Width);
        const auto h = static_cast<GLint>(src->desc.Height);
        f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The resolved copy becomes the read side. It has the full size of the source, so the
        // source rectangle needs no change for the scaling blit.
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
    }
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects->blitFbo);
    attach(GL_DRAW_FRAMEBUFFER, b);
    f.glDrawBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    f.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask, glFilter);
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (resolveFbo)
        f.glDeleteFramebuffers(1, &resolveFbo);
    if (resolved)
        f.glDeleteRenderbuffers(1, &resolved);
    MarkGlStateDirty();
    Check("StretchRect");
    return D3D_OK;
}

GfxResult GlDevice::GetRenderTargetData(GfxSurface* renderTargetSurface, GfxSurface* destination)
{
    GlSurface* src = OwnSurface(renderTargetSurface);
    GlSurface* dst = OwnSurface(destination);
    if (!src || !dst || !src->IsRenderTarget() || src->desc.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    // Format and size must be equal because the bytes are taken over as they are, without
    // conversion or scaling.
    if (dst->desc.Pool != D3DPOOL_SYSTEMMEM || dst->desc.Format != src->desc.Format ||
        dst->desc.Width != src->desc.Width || dst->desc.Height != src->desc.Height || dst->IsLocked() ||
        src->IsLocked() || !dst->IsMemory())
        return D3DERR_INVALIDCALL;
    // Unlike StretchRect, this reports a lost device, since the caller is waiting for pixels that
    // cannot be delivered.
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    std::vector<uint8_t> bytes;
    if (!src->ReadBack(&bytes))
        return D3DERR_DEVICELOST;
    // The read-back buffer replaces the destination's memory as a whole; read and destination have
    // the same byte layout after the checks above.
    dst->Memory() = std::move(bytes);
    return D3D_OK;
}

GfxResult GlDevice::ColorFill(GfxSurface* surface, const GfxRect* rect, GfxColor color)
{
    GlSurface* s = OwnSurface(surface);
    if (!s || s->IsLocked() || s->desc.Pool != D3DPOOL_DEFAULT || s->IsDepth() || !IsRenderTargetFormat(s->desc.Format))
        return D3DERR_INVALIDCALL;
    if (s->IsTextureLevel() && !s->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    const GfxRect r = rect ? *rect : GfxFullRect(s->desc.Width, s->desc.Height);
    if (!GfxRectInside(r, s->desc.Width, s->desc.Height))
        return D3DERR_INVALIDCALL;
    // On a lost device the fill is left out and the call still succeeds, as with StretchRect.
    if (loss == LossState::Operational)
        ClearSurface(s, &r, D3DCLEAR_TARGET, color, 1.0f, 0);
    return D3D_OK;
}

// ---- Targets, scene, clear ----

GfxResult GlDevice::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    if (index >= std::max(1u, core->caps.NumSimultaneousRTs))
        return D3DERR_INVALIDCALL;
    if (index > 0)
        return surface ? D3DERR_INVALIDCALL : D3D_OK;
    GlSurface* s = OwnSurface(surface);
    if (!s || !s->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is given back. When the same surface is set
    // again, the reverse order could destroy it in between.
    s->AddRef();
    if (currentTarget)
        currentTarget->Release();
    currentTarget = s;
    // A new target brings a viewport over its whole area with depth 0 to 1, so a caller who wants
    // a smaller viewport has to set it after the target.
    currentViewport = GfxViewport{0, 0, s->desc.Width, s->desc.Height, 0.0f, 1.0f};
    objects->attachmentsKnown = false;
    return D3D_OK;
}

GfxResult GlDevice::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index >= std::max(1u, core->caps.NumSimultaneousRTs))
        return D3DERR_INVALIDCALL;
    if (index > 0 || !currentTarget)
        return D3DERR_NOTFOUND;
    return Hand<GfxSurface>(currentTarget, surface);
}

GfxResult GlDevice::SetDepthStencilSurface(GfxSurface* surface)
{
    // Stays null for a null argument, which is a valid way to unbind depth. A foreign surface or
    // one without depth usage is refused and leaves the old binding in place.
    GlSurface* s = nullptr;
    if (surface) {
        s = OwnSurface(surface);
        if (!s || !(s->desc.Usage & D3DUSAGE_DEPTHSTENCIL))
            return D3DERR_INVALIDCALL;
        s->AddRef();
    }
    if (depthStencil)
        depthStencil->Release();
    depthStencil = s;
    // Makes BindTargets attach the targets again before the next draw.
    objects->attachmentsKnown = false;
    return D3D_OK;
}

GfxResult GlDevice::GetDepthStencilSurface(GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!depthStencil)
        return D3DERR_NOTFOUND;
    return Hand<GfxSurface>(depthStencil, surface);
}

GfxResult GlDevice::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    // While this is set, Present and depth copies through StretchRect are refused; scenes do not
    // nest.
    inScene = true;
    return D3D_OK;
}

GfxResult GlDevice::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    // The flush hands the queued commands to the driver at the end of the scene without waiting
    // for them to finish.
    if (core->Current())
        core->Gl().glFlush();
    return D3D_OK;
}

bool GlDevice::BindTargets()
{
    GlStorage color;
    if (!currentTarget || !currentTarget->Storage(&color))
        return false;
    GlStorage depth;
    // Colour storage is a must, depth is not: without a depth surface or its storage the draw goes
    // on with no depth attachment.
    const bool hasDepth = depthStencil && depthStencil->Storage(&depth);
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects->drawFbo);
    // Compares GL storage and not surface pointers, so a surface whose storage was made anew
    // counts as changed and is attached again.
    auto same = [](const GlStorage& x, const GlStorage& y) {
        return x.name == y.name && x.target == y.target && x.level == y.level && x.renderbuffer == y.renderbuffer;
    };
    if (!objects->attachmentsKnown || !same(objects->color, color) || objects->hasDepth != hasDepth ||
        (hasDepth && !same(objects->depth, depth))) {
        if (color.renderbuffer)
            f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.name);
        else
            f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color.target, color.name, color.level);
        // Empties the depth and the stencil point together. Otherwise a depth-only surface that
        // follows one with stencil would leave the old stencil attached.
        f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (hasDepth) {
            const GLenum attachment = depthStencil->gl.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            if (depth.renderbuffer)
                f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth.name);
            else
                f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, depth.target, depth.name, depth.level);
        }
        f.glDrawBuffer(GL_COLOR_ATTACHMENT0);
        objects->color = color;
        objects->depth = depth;
        objects->hasDepth = hasDepth;
        objects->attachmentsKnown = true;
        // Completeness is asked only when something was attached. On failure the cached
        // attachments are withdrawn, so the next draw tries again and does not trust a broken
        // framebuffer.
        if (f.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            core->context->AddError("incomplete framebuffer for drawing");
            objects->attachmentsKnown = false;
            return false;
        }
    }
    return true;
}

GfxResult GlDevice::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                          uint32_t stencil)
{
    constexpr uint32_t kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (flags == 0 || (flags & ~kKnown) != 0 || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3D_OK;
    if (!currentTarget)
        return D3DERR_INVALIDCALL;
    // Clearing depth or stencil needs a depth surface. The stencil test that follows reads its
    // format and relies on this check having passed.
    const bool depthFlags = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    if (depthFlags && !depthStencil)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !GfxFormatHasStencil(depthStencil->desc.Format))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent() || !BindTargets())
        return D3D_OK;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    // The viewport bounds each clear, even one without rectangles.
    const GfxRect view{static_cast<int32_t>(currentViewport.X), static_cast<int32_t>(currentViewport.Y),
                       static_cast<int32_t>(currentViewport.X + currentViewport.Width),
                       static_cast<int32_t>(currentViewport.Y + currentViewport.Height)};
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        f.glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                       static_cast<float>(color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        f.glDepthMask(GL_TRUE);
        f.glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        f.glStencilMask(0xFF);
        f.glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    f.glEnable(GL_SCISSOR_TEST);
    // Cuts each rectangle to the viewport and skips it when nothing is left: with a viewport 640
    // wide, a rectangle from 600 to 800 clears columns 600 to 639. The clear values and masks are
    // set once before, so only the scissor changes between rectangles.
    auto clear = [&](const GfxRect& area) {
        const GfxRect r = GfxIntersect(area, view);
        if (GfxIsEmptyRect(r))
            return;
        f.glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        f.glClear(bits);
    };
    if (count == 0) {
        clear(view);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            clear(rects[i]);
    }
    f.glDisable(GL_SCISSOR_TEST);
    // Only scissor, masks and clear values were touched. Attachments, samplers and program are
    // still as known, so this avoids the full MarkGlStateDirty.
    statesDirty = true;
    Check("Clear");
    return D3D_OK;
}

// ---- States ----

// ---- Programs ----

GfxResult GlDevice::CreateShader(const GfxEffectShaderDesc& desc, GfxEffectShader** shader, std::string* log)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    for (const GfxEffectConstant& c : desc.constants) {
        // Added in 64 bits, so that an index near the top of the 32-bit range cannot wrap around
        // and pass the limit. What is not a float, int or bool register is measured against the
        // sampler stages.
        const uint64_t end = static_cast<uint64_t>(c.registerIndex) + c.registerCount;
        const uint32_t limit = c.set == GfxEffectRegisterSet::Float  ? kEffectFloatRegisters
                               : c.set == GfxEffectRegisterSet::Int  ? kEffectIntRegisters
                               : c.set == GfxEffectRegisterSet::Bool ? kEffectBoolRegisters
                                                                     : kEffectSamplerStages;
        if (end > limit)
            return D3DERR_INVALIDCALL;
    }
    auto* created = new GlShader(core, desc);
    // If the context cannot be made current, the compile is left out and the shader object is
    // still handed out. A compile error is reported only when compiling was tried.
    if (MakeCurrent() && !created->Ensure()) {
        if (log)
            *log = created->Log();
        created->Release();
        return E_FAIL;
    }
    *shader = created;
    return D3D_OK;
}

GfxResult GlDevice::ValidateShaders(GfxEffectShader* vertex, GfxEffectShader* fragment, std::string* log)
{
    auto* vs = dynamic_cast<GlShader*>(vertex);
    auto* fs = dynamic_cast<GlShader*>(fragment);
    if (!vs || !fs || !vs->BelongsTo(core.get()) || !fs->BelongsTo(core.get()) ||
        vs->Stage() != GfxEffectStage::Vertex || fs->Stage() != GfxEffectStage::Fragment)
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    // Links the pair with the same function ApplyProgram uses, so a mismatch between the stages
    // shows up here with its log and not at the first draw.
    return GlLinkProgram(*core, vs, fs, log) ? D3D_OK : E_FAIL;
}

GfxResult GlDevice::SetVertexShader(GfxEffectShader* shader)
{
    GlShader* s = nullptr;
    // Null unbinds. A shader of another device or of the fragment stage is refused before anything
    // changes, so the old one stays bound.
    if (shader) {
        s = dynamic_cast<GlShader*>(shader);
        if (!s || !s->BelongsTo(core.get()) || s->Stage() != GfxEffectStage::Vertex)
            return D3DERR_INVALIDCALL;
        s->AddRef();
    }
    if (vertexShader)
        vertexShader->Release();
    vertexShader = s;
    return D3D_OK;
}

GfxResult GlDevice::GetVertexShader(GfxEffectShader** shader)
{
    // Having no shader set is not an error: the result is null with D3D_OK, whereas
    // GetRenderTarget answers D3DERR_NOTFOUND when nothing is bound.
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = vertexShader;
    if (vertexShader)
        vertexShader->AddRef();
    return D3D_OK;
}

GfxResult GlDevice::SetPixelShader(GfxEffectShader* shader)
{
    GlShader* s = nullptr;
    if (shader) {
        s = dynamic_cast<GlShader*>(shader);
        if (!s || !s->BelongsTo(core.get()) || s->Stage() != GfxEffectStage::Fragment)
            return D3DERR_INVALIDCALL;
        // Taken before the old shader is released, so that setting the bound shader again cannot
        // destroy it.
        s->AddRef();
    }
    if (pixelShader)
        pixelShader->Release();
    pixelShader = s;
    return D3D_OK;
}

GfxResult GlDevice::GetPixelShader(GfxEffectShader** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = pixelShader;
    if (pixelShader)
        pixelShader->AddRef();
    return D3D_OK;
}

namespace {

// Copies whole registers of W values, all or none: in a file of 256, start 254 with count 4 ends
// at 258 and is refused with nothing written. The sum is taken in 64 bits so that it cannot wrap.
template <size_t N, size_t W, class T>
GfxResult SetRegisters(std::array<std::array<T, W>, N>& file, uint32_t start, const T* data, uint32_t count)
{
    if (!data || static_cast<uint64_t>(start) + count > N)
        return D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(file[start + i].data(), data + static_cast<size_t>(i) * W, sizeof(T) * W);
    return D3D_OK;
}

// Any value other than 0 is stored as 1, so programs see nothing but 0 and 1.
template <size_t N>
GfxResult SetBoolRegisters(std::array<int32_t, N>& file, uint32_t start, const int32_t* data, uint32_t count)
{
    if (!data || static_cast<uint64_t>(start) + count > N)
        return D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i)
        file[start + i] = data[i] ? 1 : 0;
    return D3D_OK;
}

} // namespace

GfxResult GlDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    // One counter serves the float, int and bool registers of both stages. ApplyProgram looks only
    // at this number, so a setter that did not raise it would leave old values in the program.
    // Raising it for a refused call costs no more than one needless upload.
    ++constantsVersion;
    return SetRegisters(vsFloat, start, data, count);
}

GfxResult GlDevice::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    ++constantsVersion;
    return SetRegisters(vsInt, start, data, count);
}

GfxResult GlDevice::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    ++constantsVersion;
    return SetBoolRegisters(vsBool, start, data, count);
}

GfxResult GlDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    ++constantsVersion;
    return SetRegisters(psFloat, start, data, count);
}

GfxResult GlDevice::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    ++constantsVersion;
    return SetRegisters(psInt, start, data, count);
}

GfxResult GlDevice::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    ++constantsVersion;
    return SetBoolRegisters(psBool, start, data, count);
}

// ---- Drawing ----

void GlDevice::ApplyRenderStates()
{
    // Runs from PrepareDraw when statesDirty is set and writes the whole set, whatever single
    // state changed. That makes it independent of what copies and clears left behind.
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    auto rs = [&](uint32_t state) { return renderStates[state]; };
    auto enable = [&](GLenum cap, bool on) { on ? f.glEnable(cap) : f.glDisable(cap); };

    f.glViewport(static_cast<GLint>(currentViewport.X), static_cast<GLint>(currentViewport.Y),
                 static_cast<GLsizei>(currentViewport.Width), static_cast<GLsizei>(currentViewport.Height));
    f.glDepthRange(currentViewport.MinZ, currentViewport.MaxZ);
    // Drawing is bounded by the viewport alone; the scissor belongs to the clears.
    f.glDisable(GL_SCISSOR_TEST);

    enable(GL_DEPTH_TEST, rs(D3DRS_ZENABLE) != D3DZB_FALSE);
    f.glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    f.glDepthFunc(CompareFunction(rs(D3DRS_ZFUNC)));

    // Which winding counts as front was fixed with glFrontFace in EnsureDeviceObjects, so the two
    // places must be changed together. Any mode other than none or clockwise culls the back faces.
    switch (rs(D3DRS_CULLMODE)) {
    case D3DCULL_NONE:
        f.glDisable(GL_CULL_FACE);
        break;
    case D3DCULL_CW:
        f.glEnable(GL_CULL_FACE);
        f.glCullFace(GL_FRONT);
        break;
    default:
        f.glEnable(GL_CULL_FACE);
        f.glCullFace(GL_BACK);
        break;
    }
    const uint32_t fill = rs(D3DRS_FILLMODE);
    f.glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                       : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                   : GL_FILL);

    enable(GL_BLEND, rs(D3DRS_ALPHABLENDENABLE) != 0);
    const GLenum srcColor = BlendFactor(rs(D3DRS_SRCBLEND));
    const GLenum dstColor = BlendFactor(rs(D3DRS_DESTBLEND));
    const GLenum opColor = BlendEquation(rs(D3DRS_BLENDOP));
    // Without separate alpha blending, the colour factors and operation apply to alpha as well.
    if (rs(D3DRS_SEPARATEALPHABLENDENABLE)) {
        f.glBlendFuncSeparate(srcColor, dstColor, BlendFactor(rs(D3DRS_SRCBLENDALPHA)),
                              BlendFactor(rs(D3DRS_DESTBLENDALPHA)));
        f.glBlendEquationSeparate(opColor, BlendEquation(rs(D3DRS_BLENDOPALPHA)));
    } else {
        f.glBlendFunc(srcColor, dstColor);
        f.glBlendEquation(opColor);
    }
    const uint32_t factor = rs(D3DRS_BLENDFACTOR);
    f.glBlendColor(static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((factor >> 8) & 0xFF) / 255.0f, static_cast<float>(factor & 0xFF) / 255.0f,
                   static_cast<float>(factor >> 24) / 255.0f);

    enable(GL_STENCIL_TEST, rs(D3DRS_STENCILENABLE) != 0);
    f.glStencilFunc(CompareFunction(rs(D3DRS_STENCILFUNC)), static_cast<GLint>(rs(D3DRS_STENCILREF) & 0xFF),
                    rs(D3DRS_STENCILMASK));
    f.glStencilOp(StencilOperation(rs(D3DRS_STENCILFAIL)), StencilOperation(rs(D3DRS_STENCILZFAIL)),
                  StencilOperation(rs(D3DRS_STENCILPASS)));
    f.glStencilMask(rs(D3DRS_STENCILWRITEMASK));

    // Bit 1 is red, 2 green, 4 blue and 8 alpha, so a mask of 7 writes the colours and leaves the
    // stored alpha alone.
    const uint32_t mask = rs(D3DRS_COLORWRITEENABLE);
    f.glColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE,
                  (mask & 8) ? GL_TRUE : GL_FALSE);

    // Depth bias is given in depth units; OpenGL counts steps of the depth buffer.
    const float bias = AsFloat(rs(D3DRS_DEPTHBIAS));
    const float slope = AsFloat(rs(D3DRS_SLOPESCALEDEPTHBIAS));
    // The offset is off when both values are 0, and also when either is NaN or infinite, so that
    // no such number reaches OpenGL.
    const bool offset = (bias != 0.0f || slope != 0.0f) && std::isfinite(bias) && std::isfinite(slope);
    enable(GL_POLYGON_OFFSET_FILL, offset);
    enable(GL_POLYGON_OFFSET_LINE, offset);
    enable(GL_POLYGON_OFFSET_POINT, offset);
    if (offset) {
        // The factor is the number of steps in the depth buffer: a bias of 0.0001 becomes about
        // 6.6 steps with 16 bits and about 1678 with 24 bits. Other formats, and drawing without a
        // depth surface, count as 24 bits.
        const float steps = depthStencil && (depthStencil->desc.Format == D3DFMT_D16 ||
                                             depthStencil->desc.Format == D3DFMT_D16_LOCKABLE)
                                ? 65535.0f
                                : 16777215.0f;
        f.glPolygonOffset(slope, bias * steps);
    }
    enable(GL_MULTISAMPLE, rs(D3DRS_MULTISAMPLEANTIALIAS) != 0);
    enable(GL_DITHER, rs(D3DRS_DITHERENABLE) != 0);
    const float pointSize = AsFloat(rs(D3DRS_POINTSIZE));
    // Held within 1 to 64 pixels; a size that is NaN or infinite becomes 1.
    f.glPointSize(std::isfinite(pointSize) ? std::clamp(pointSize, 1.0f, 64.0f) : 1.0f);
}

bool GlDevice::ApplyProgram()
{
    std::string log;
    GlProgram* program = GlLinkProgram(*core, vertexShader, pixelShader, &log);
    if (!program)
        return false;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    f.glUseProgram(program->name);
    // OpenGL keeps uniform values in each program, so they are sent again only when the constants
    // have changed since this program's last upload, another program was in use, or
    // MarkGlStateDirty cleared the remembered one.
    if (objects->program != program || program->uploadedVersion != constantsVersion) {
        // The float array has room for the whole register file at four components each; the range
        // test before each copy keeps the writes within it.
        float floats[kEffectFloatRegisters * 4];
        int32_t ints[kEffectFloatRegisters];
        for (const GlProgram::Uniform& u : program->uniforms) {
            const GfxEffectConstant& c = u.constant;
            // An array size of 0 marks a single value and counts as one element.
            const uint32_t n = std::max(1u, c.arraySize);
            const auto& fr = u.fromVertex ? vsFloat : psFloat;
            const auto& ir = u.fromVertex ? vsInt : psInt;
            const auto& br = u.fromVertex ? vsBool : psBool;
            const uint32_t start = c.registerIndex;
            switch (c.type) {
            case GfxEffectValueType::Float:
            case GfxEffectValueType::Float2:
            case GfxEffectValueType::Float3:
            case GfxEffectValueType::Float4: {
                // Relies on the four float types following each other in the enum: Float3 lies two
                // after Float and gives 1 + 2 = 3 components.
                const uint32_t components =
                    1 + static_cast<uint32_t>(c.type) - static_cast<uint32_t>(GfxEffectValueType::Float);
                if (start + n > kEffectFloatRegisters)
                    break;
                // Registers are four floats wide, but glUniform1fv to glUniform3fv expect packed
                // values. The second element of a Float3 array therefore starts at floats[3],
                // although it comes from a register of its own.
                for (uint32_t i = 0; i < n; ++i)
                    for (uint32_t k = 0; k < components; ++k)
                        floats[i * components + k] = fr[start + i][k];
                const auto count = static_cast<GLsizei>(n);
                if (components == 1)
                    f.glUniform1fv(u.location, count, floats);
                else if (components == 2)
                    f.glUniform2fv(u.location, count, floats);
                else if (components == 3)
                    f.glUniform3fv(u.location, count, floats);
                else
                    f.glUniform4fv(u.location, count, floats);
                break;
            }
            case GfxEffectValueType::Matrix:
                // Each matrix takes four registers, so two matrices from register 8 on use 8 to
                // 15. They can be sent without repacking because the registers of the file lie
                // directly one after another.
                if (start + 4 * n > kEffectFloatRegisters)
                    break;
                // The 16 floats as the program keeps them: with OpenGL's column order a program
                // writes `Matrix * v` for the program's row-vector product `v * Matrix`.
                f.glUniformMatrix4fv(u.location, static_cast<GLsizei>(n), GL_FALSE, fr[start].data());
                break;
            case GfxEffectValueType::Int:
                if (start + n > kEffectIntRegisters)
                    break;
                // An int constant uses only the first component of its register; the others are
                // not passed on.
                for (uint32_t i = 0; i < n; ++i)
                    ints[i] = ir[start + i][0];
                f.glUniform1iv(u.location, static_cast<GLsizei>(n), ints);
                break;
            case GfxEffectValueType::Bool:
                if (start + n > kEffectBoolRegisters)
                    break;
                for (uint32_t i = 0; i < n; ++i)
                    ints[i] = br[start + i];
                f.glUniform1iv(u.location, static_cast<GLsizei>(n), ints);
                break;
            default:
                break;
            }
        }
        program->uploadedVersion = constantsVersion;
        objects->program = program;
    }
    // Viewport and alpha test are not part of constantsVersion, so they are sent for each draw. A
    // negative location means that the program has no such uniform.
    if (program->viewportLocation >= 0)
        f.glUniform4f(program->viewportLocation, static_cast<float>(currentViewport.X),
                      static_cast<float>(currentViewport.Y), static_cast<float>(currentViewport.Width),
                      static_cast<float>(currentViewport.Height));
    // Core OpenGL has no alpha test of its own, so the program carries it out. Function 0 tells it
    // that the test is off, as the real functions start at 1; the reference stays in the range 0
    // to 255.
    if (program->alphaTestLocation >= 0) {
        const bool test = renderStates[D3DRS_ALPHATESTENABLE] != 0;
        f.glUniform4f(program->alphaTestLocation, test ? static_cast<float>(renderStates[D3DRS_ALPHAFUNC]) : 0.0f,
                      static_cast<float>(renderStates[D3DRS_ALPHAREF] & 0xFF), 0.0f, 0.0f);
    }
    // Textures and samplers of the stages the program samples.
    for (const auto& [stage, cube] : program->samplers) {
        if (stage >= kSamplers)
            continue;
        // Stays 0 when the stage has no texture, its kind does not fit the sampler, or its storage
        // cannot be made. Binding 0 then keeps a texture from an earlier draw from being sampled.
        GLuint name = 0;
        GfxBaseTexture* t = textures[stage];
        if (auto* plain = dynamic_cast<GlTexture*>(t); plain && !cube && plain->Store()->Ensure())
            name = plain->Store()->Name();
        else if (auto* c = dynamic_cast<GlCubeTexture*>(t); c && cube && c->Store()->Ensure())
            name = c->Store()->Name();
        f.glActiveTexture(GL_TEXTURE0 + stage);
        f.glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
        // A sampler object overrides the parameters of the texture itself, so one texture can be
        // read with different filters on two stages.
        f.glBindSampler(stage, objects->samplers[stage]);
    }
    return true;
}

void GlDevice::ApplySamplers()
{
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    const float maxAnisotropy = ownerApi->Info().maxAnisotropy;
    // Goes through all units, since samplersDirty does not tell which one changed.
    for (uint32_t unit = 0; unit < kSamplers; ++unit) {
        const auto& s = samplerStates[unit];
        const GLuint sampler = objects->samplers[unit];
        f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU])));
        f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV])));
        f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSW])));
        const uint32_t border = s[D3DSAMP_BORDERCOLOR];
        const float borderColor[4] = {
            static_cast<float>((border >> 16) & 0xFF) / 255.0f, static_cast<float>((border >> 8) & 0xFF) / 255.0f,
            static_cast<float>(border & 0xFF) / 255.0f, static_cast<float>(border >> 24) / 255.0f};
        f.glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
        const bool minLinear = s[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR || s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC;
        // Starts as the choice without mipmaps, which reads only the base level. The mip filter
        // then picks the matching pair: linear minification with point mip filtering gives
        // GL_LINEAR_MIPMAP_NEAREST.
        GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        if (s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (s[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR || s[D3DSAMP_MIPFILTER] == D3DTEXF_ANISOTROPIC)
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        f.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        const bool magLinear = s[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        f.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        f.glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
        // The state names the largest picture that may be used, which is OpenGL's lowest level of
        // detail: a value of 2 keeps levels 0 and 1 out.
        f.glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]));
        // Without the extension the parameter is unknown to OpenGL and would raise an error, so a
        // reported maximum below 1 skips it. A unit that is not anisotropic is set back to 1, or
        // its sampler object would keep an earlier amount.
        if (maxAnisotropy >= 1.0f) {
            const bool anisotropic =
                s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
            const float amount =
                anisotropic ? std::clamp(static_cast<float>(s[D3DSAMP_MAXANISOTROPY]), 1.0f, maxAnisotropy) : 1.0f;
            f.glSamplerParameterf(sampler, kTextureMaxAnisotropy, amount);
        }
    }
}

bool GlDevice::ApplyVertexInput(bool userStream0, uint32_t userStride)
{
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    // A core context cannot draw without a vertex array object. All layouts share this one, so
    // what an earlier draw enabled has to be undone further down.
    f.glBindVertexArray(objects->vao);
    std::vector<GfxVertexElement> fvf;
    const GfxVertexElement* elements = nullptr;
    size_t count = 0;
    // An explicit declaration wins; without one the elements are worked out from the flexible
    // vertex format for each draw. The local vector must live on to the end of the loop, because
    // elements points into it.
    if (vertexDeclaration) {
        const auto* declaration = static_cast<const GlVertexDeclaration*>(vertexDeclaration);
        elements = declaration->elements.data();
        count = declaration->elements.size() - 1; // without the terminator
    } else {
        fvf = FvfElements(vertexFvf);
        elements = fvf.data();
        count = fvf.size();
    }
    uint32_t enabled = 0;
    for (size_t i = 0; i < count; ++i) {
        const GfxVertexElement& e = elements[i];
        const int location = AttributeLocation(e.Usage, e.UsageIndex);
        // Elements no program reads are passed over before their stream is looked at, so a missing
        // buffer behind them does not stop the draw.
        if (location < 0)
            continue;
        GLuint buffer = 0;
        uint32_t offset = 0;
        uint32_t stride = 0;
        // DrawPrimitiveUP has copied the caller's vertices to the start of streamVbo, so there is
        // a stride but no stream offset.
        if (e.Stream == 0 && userStream0) {
            buffer = objects->streamVbo;
            stride = userStride;
        } else {
            const StreamBinding& s = streams[e.Stream];
            // A wanted element without a buffer gives up the whole draw; going on would leave the
            // attribute pointing at whatever an earlier layout had set.
            if (!s.buffer)
                return false;
            buffer = static_cast<GlVertexBuffer*>(s.buffer)->store.Ensure();
            offset = s.offset;
            stride = s.stride;
        }
        if (!buffer)
            return false;
        // glVertexAttribPointer remembers the buffer bound at the moment of the call, so the right
        // one must be bound before each element.
        f.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // With a buffer bound, the pointer argument is a byte offset into it: a stream offset of
        // 64 and an element offset of 12 give 76.
        const auto pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + e.Offset));
        const auto loc = static_cast<GLuint>(location);
        const auto glStride = static_cast<GLsizei>(stride);
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1:
            f.glVertexAttribPointer(loc, 1, GL_FLOAT, GL_FALSE, glStride, pointer);
            break;
        case D3DDECLTYPE_FLOAT2:
            f.glVertexAttribPointer(loc, 2, GL_FLOAT, GL_FALSE, glStride, pointer);
            break;
        case D3DDECLTYPE_FLOAT3:
            f.glVertexAttribPointer(loc, 3, GL_FLOAT, GL_FALSE, glStride, pointer);
            break;
        case D3DDECLTYPE_FLOAT4:
            f.glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, glStride, pointer);
            break;
        // A packed colour word in memory is b, g, r, a: OpenGL's BGRA order gives (r, g, b, a).
        case D3DDECLTYPE_D3DCOLOR:
            f.glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, glStride, pointer);
            break;
        case D3DDECLTYPE_UBYTE4:
            f.glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, glStride, pointer);
            break;
        case D3DDECLTYPE_UBYTE4N:
            f.glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, glStride, pointer);
            break;
        case D3DDECLTYPE_SHORT2:
            f.glVertexAttribPointer(loc, 2, GL_SHORT, GL_FALSE, glStride, pointer);
            break;
        case D3DDECLTYPE_SHORT4:
            f.glVertexAttribPointer(loc, 4, GL_SHORT, GL_FALSE, glStride, pointer);
            break;
        // A type with no OpenGL counterpart here leaves its bit unset, so the loop below switches
        // the attribute off.
        default:
            continue;
        }
        f.glEnableVertexAttribArray(loc);
        enabled |= 1u << loc;
    }
    // Attributes left enabled by an earlier layout would still be fetched, perhaps from a buffer
    // that is gone or too short for this draw.
    for (GLuint loc = 0; loc < 16; ++loc) {
        if (!(enabled & (1u << loc)))
            f.glDisableVertexAttribArray(loc);
    }
    return true;
}

bool GlDevice::PrepareDraw(bool userStream0, uint32_t userStride)
{
    // Comes before the dirty flags are looked at, because MakeCurrent may have to remake the
    // device's objects and then marks everything dirty. BindTargets in turn needs those objects.
    if (!MakeCurrent() || !BindTargets())
        return false;
    if (statesDirty) {
        ApplyRenderStates();
        statesDirty = false;
    }
    if (samplersDirty) {
        ApplySamplers();
        samplersDirty = false;
    }
    if (!ApplyProgram()) {
        if (core->context)
            core->context->AddError("draw without a linked vertex and fragment program");
        return false;
    }
    // Comes last and leaves the vertex array bound for the draw call that follows.
    return ApplyVertexInput(userStream0, userStride);
}

GfxResult GlDevice::DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    GfxResult r = CheckDrawCommon(type);
    // With no primitives or on a lost device the call does nothing and still succeeds, but only
    // after the common check, so a wrong call is reported either way.
    if (GfxFailed(r) || primitiveCount == 0 || loss != LossState::Operational)
        return r;
    if (primitiveCount > core->caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    // The number depends on the type: two triangles take 6 vertices as a list and 4 as a strip.
    const uint32_t vertexCount = GfxVertexCountOf(type, primitiveCount);
    r = CheckVertexStreams(startVertex, vertexCount, false);
    if (GfxFailed(r))
        return r;
    if (PrepareDraw(false, 0)) {
        core->Gl().glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex),
                                static_cast<GLsizei>(vertexCount));
        Check("DrawPrimitive");
    }
    // Counts accepted calls, including those for which PrepareDraw could not set up the GL state.
    ++drawCalls;
    return D3D_OK;
}

GfxResult GlDevice::DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r) || primitiveCount == 0 || loss != LossState::Operational)
        return r;
    if (primitiveCount > core->caps.MaxPrimitiveCount || !indices || numVertices == 0)
        return D3DERR_INVALIDCALL;
    auto* indexBuffer = static_cast<GlIndexBuffer*>(indices);
    const uint32_t indexCount = GfxVertexCountOf(type, primitiveCount);
    // The sum is taken in 64 bits, so a start index near the top of the range cannot wrap around
    // and pass.
    if (static_cast<uint64_t>(startIndex) + indexCount > indexBuffer->IndexCount())
        return D3DERR_INVALIDCALL;
    // Every index must fall into the vertex range the caller named: the GPU must never read
    // past the buffers.
    const uint64_t rangeEnd = static_cast<uint64_t>(minIndex) + numVertices;
    // With minIndex 10 and numVertices 5 the range is 10 to 14, and an index of 15 refuses the
    // whole call before anything is drawn. The loop reads each index on the CPU, so its cost grows
    // with the size of the draw.
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t index = indexBuffer->IndexAt(startIndex + i);
        if (index < minIndex || index >= rangeEnd)
            return D3DERR_INVALIDCALL;
    }
    // The base may be negative: base -10 with minIndex 10 starts at vertex 0. That is why the sum
    // is signed and 64 bits wide. Together with the loop above, this bounds the vertices the draw
    // can reach.
    r = CheckVertexStreams(static_cast<int64_t>(baseVertexIndex) + minIndex, numVertices, false);
    if (GfxFailed(r))
        return r;
    if (PrepareDraw(false, 0)) {
        QOpenGLFunctions_3_3_Core& f = core->Gl();
        // The index buffer binding is stored in the vertex array object, so it must come after
        // PrepareDraw, which binds that object.
        const GLuint ib = indexBuffer->store.Ensure();
        if (ib) {
            f.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
            const GLenum indexType = indexBuffer->IndexSize() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            const auto offset =
                reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexBuffer->IndexSize());
            // The range end is inclusive in OpenGL, hence rangeEnd - 1. It names indices before
            // the base is added, just as the loop above checked them.
            f.glDrawRangeElementsBaseVertex(PrimitiveMode(type), minIndex, static_cast<GLuint>(rangeEnd - 1),
                                            static_cast<GLsizei>(indexCount), indexType, const_cast<void*>(offset),
                                            baseVertexIndex);
            Check("DrawIndexedPrimitive");
        }
    }
    ++drawCalls;
    return D3D_OK;
}

GfxResult GlDevice::DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r))
        return r;
    if (!vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    // The layout must fit into the stride the caller gives; otherwise the last vertex would be
    // read beyond the end of the caller's memory.
    const uint32_t end0 = VertexStreamEnd(0);
    if (end0 > stride)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || loss != LossState::Operational)
        return D3D_OK;
    if (primitiveCount > core->caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    const uint32_t vertexCount = GfxVertexCountOf(type, primitiveCount);
    // The last argument leaves stream 0 out of the check, as its data comes from the caller; other
    // streams the layout uses must still be long enough.
    r = CheckVertexStreams(0, vertexCount, true);
    if (GfxFailed(r))
        return r;
    const uint64_t bytes = static_cast<uint64_t>(vertexCount) * stride;
    if (bytes > kGfxMaxResourceBytes)
        return D3DERR_INVALIDCALL;
    // MakeCurrent has to come first because streamVbo may only be made there. The vertices are
    // uploaded before PrepareDraw points the attributes at that buffer.
    if (MakeCurrent()) {
        QOpenGLFunctions_3_3_Core& f = core->Gl();
        f.glBindBuffer(GL_ARRAY_BUFFER, objects->streamVbo);
        // Allocating new storage for each draw lets the driver keep the old contents for draws
        // that have not finished yet, so the CPU need not wait for them.
        f.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
        if (PrepareDraw(true, stride)) {
            f.glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(vertexCount));
            Check("DrawPrimitiveUP");
        }
    }
    // Drawing from the caller's memory leaves stream 0 unset.
    UnbindStream0();
    ++drawCalls;
    return D3D_OK;
}

// ---- Test reads ----

bool GlDevice::ReadSurface(GfxSurface* surface, Image32* image)
{
    // Reads colour surfaces only; ReadDepth is the counterpart for depth. GetFrontBufferData uses
    // this as well, to fetch the front buffer.
    auto* s = dynamic_cast<GlSurface*>(surface);
    if (!s || !image || s->IsDepth())
        return false;
    std::vector<uint8_t> bytes;
    if (!s->ReadBack(&bytes))
        return false;
    *image = Image32(s->desc.Width, s->desc.Height);
    // The rows come without padding, so the row length follows from the format and the width. If
    // the format cannot be converted the result is false, though the image has already been given
    // its new size.
    return PixelConvert::ToArgb(s->desc.Format, bytes.data(), GfxFormatRowBytes(s->desc.Format, s->desc.Width),
                                s->desc.Width, s->desc.Height, *image);
}

bool GlDevice::ReadDepth(GfxSurface* surface, std::vector<float>* depth, uint32_t* width, uint32_t* height)
{
    auto* s = dynamic_cast<GlSurface*>(surface);
    if (!s || !depth || !s->IsDepth())
        return false;
    std::vector<uint8_t> bytes;
    if (!s->ReadBack(&bytes))
        return false;
    const uint32_t w = s->desc.Width;
    const uint32_t h = s->desc.Height;
    // One float per pixel, row after row from the top, so pixel (x, y) is at y * width + x.
    depth->assign(static_cast<size_t>(w) * h, 0.0f);
    for (size_t i = 0; i < depth->size(); ++i) {
        switch (s->desc.Format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE: {
            // Divided by the largest 16-bit value, so 65535 gives exactly 1.0 and 0 gives 0.0.
            uint16_t v;
            std::memcpy(&v, bytes.data() + i * 2, 2);
            (*depth)[i] = static_cast<float>(v / 65535.0);
            break;
        }
        case D3DFMT_D24X8:
        case D3DFMT_D24S8: {
            // Depth fills the upper 24 bits, and the lowest byte is stencil or unused. Shifted
            // down by 8, 0xFFFFFF00 becomes 16777215 and gives 1.0 whatever that byte holds.
            uint32_t v;
            std::memcpy(&v, bytes.data() + i * 4, 4);
            (*depth)[i] = static_cast<float>((v >> 8) / 16777215.0);
            break;
        }
        default: {
            // Here the depth takes all 32 bits. The division runs in double, since a float cannot
            // hold 4294967295 exactly; only the result is narrowed.
            uint32_t v;
            std::memcpy(&v, bytes.data() + i * 4, 4);
            (*depth)[i] = static_cast<float>(v / 4294967295.0);
            break;
        }
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}
