/*
 * Rewrites Direct3D state values as OpenGL 3.3 calls. The small functions at the top each map one
 * kind of value to its OpenGL constant and have a fallback, so an unknown value is not reported.
 * ApplyRenderStates sets state of the current context, ApplySampler sets the parameters of one
 * sampler object, and PrimitiveMode only translates. Nothing is compared with what was set before,
 * so the caller decides when applying again is worthwhile.
 */
#include "platform/gfx/gl/GlPipelineState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QOpenGLFunctions_3_3_Core>

namespace {

constexpr GLenum kTextureMaxAnisotropy = 0x84FE; // GL_TEXTURE_MAX_ANISOTROPY(_EXT)
constexpr uint32_t D3DRS_BLENDFACTOR = GlPipelineState::kBlendFactorState;

// Float states travel as bit patterns in 32-bit slots: 0x3F800000 means 1.0, while a numeric cast
// would make it 1065353216. Copying the bytes avoids reading an integer through a float pointer.
float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// D3DCMP_ALWAYS and unknown values share the default, so a state that makes no sense lets
// everything pass.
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

// A value without a case counts as a factor of one.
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
    // Both constant factors read the colour that ApplyRenderStates hands to glBlendColor.
    case 14:
        return GL_CONSTANT_COLOR; // blend factor
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR; // inverse blend factor
    default:
        return GL_ONE;
    }
}

// GL_MIN and GL_MAX ignore the blend factors and compare the plain source and destination values.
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

// 4 and 5 stop at the ends of the range, 7 and 8 wrap: in an 8-bit stencil buffer, incrementing
// 255 stays at 255 with 4 and becomes 0 with 7.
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

} // namespace

// Triangle fans and unknown types share the default.
uint32_t GlPipelineState::PrimitiveMode(GfxPrimitiveType type)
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

void GlPipelineState::ApplyRenderStates(QOpenGLFunctions_3_3_Core& f, const RenderStates& states,
                                        const GfxViewport& currentViewport, GfxFormat depthFormat)
{
    auto rs = [&](uint32_t state) { return states[state]; };
    auto enable = [&](GLenum cap, bool on) { on ? f.glEnable(cap) : f.glDisable(cap); };

    // Y is passed on without a flip, which suits targets whose row 0 is the top of the picture.
    f.glViewport(static_cast<GLint>(currentViewport.X), static_cast<GLint>(currentViewport.Y),
                 static_cast<GLsizei>(currentViewport.Width), static_cast<GLsizei>(currentViewport.Height));
    f.glDepthRange(currentViewport.MinZ, currentViewport.MaxZ);
    // A scissor rectangle left enabled elsewhere would clip the draws that follow.
    f.glDisable(GL_SCISSOR_TEST);

    // Any value other than D3DZB_FALSE turns the test on. While it is off, OpenGL writes no depth,
    // whatever the depth mask says.
    enable(GL_DEPTH_TEST, rs(D3DRS_ZENABLE) != D3DZB_FALSE);
    f.glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    f.glDepthFunc(CompareFunction(rs(D3DRS_ZFUNC)));

    switch (rs(D3DRS_CULLMODE)) {
    case D3DCULL_NONE:
        f.glDisable(GL_CULL_FACE);
        break;
    // OpenGL's default front is counter-clockwise, yet clockwise maps to GL_FRONT: with row 0 as
    // the top, the picture is mirrored in OpenGL's bottom-up window coordinates, which reverses
    // the winding. glFrontFace is not set here, so it has to stay at its default, and a change of
    // vertical direction would mean swapping these cases.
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
    if (rs(D3DRS_SEPARATEALPHABLENDENABLE)) {
        f.glBlendFuncSeparate(srcColor, dstColor, BlendFactor(rs(D3DRS_SRCBLENDALPHA)),
                              BlendFactor(rs(D3DRS_DESTBLENDALPHA)));
        f.glBlendEquationSeparate(opColor, BlendEquation(rs(D3DRS_BLENDOPALPHA)));
    } else {
        // These calls set colour and alpha together, so they also undo separate alpha factors from
        // an earlier call.
        f.glBlendFunc(srcColor, dstColor);
        f.glBlendEquation(opColor);
    }
    // The factor is packed as ARGB while glBlendColor takes RGBA: 0x80FF4000 gives red 1.0, green
    // 0.25, blue 0 and alpha 0.5, rounded.
    const uint32_t factor = rs(D3DRS_BLENDFACTOR);
    f.glBlendColor(static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((factor >> 8) & 0xFF) / 255.0f, static_cast<float>(factor & 0xFF) / 255.0f,
                   static_cast<float>(factor >> 24) / 255.0f);

    enable(GL_STENCIL_TEST, rs(D3DRS_STENCILENABLE) != 0);
    // The reference is cut to 8 bits, the width of the stencil part of a D24S8 buffer.
    f.glStencilFunc(CompareFunction(rs(D3DRS_STENCILFUNC)), static_cast<GLint>(rs(D3DRS_STENCILREF) & 0xFF),
                    rs(D3DRS_STENCILMASK));
    f.glStencilOp(StencilOperation(rs(D3DRS_STENCILFAIL)), StencilOperation(rs(D3DRS_STENCILZFAIL)),
                  StencilOperation(rs(D3DRS_STENCILPASS)));
    f.glStencilMask(rs(D3DRS_STENCILWRITEMASK));

    // Bits 0 to 3 stand for red, green, blue and alpha, so 7 writes colour and keeps the stored
    // alpha. This mask, like the depth and stencil masks, also limits glClear, so code that clears
    // later must set its own.
    const uint32_t mask = rs(D3DRS_COLORWRITEENABLE);
    f.glColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE,
                  (mask & 8) ? GL_TRUE : GL_FALSE);

    // Depth bias is given in depth units; OpenGL counts steps of the depth buffer.
    const float bias = AsFloat(rs(D3DRS_DEPTHBIAS));
    const float slope = AsFloat(rs(D3DRS_SLOPESCALEDEPTHBIAS));
    // A slot may hold the bits of a NaN or an infinity; such a bias is treated as none.
    const bool offset = (bias != 0.0f || slope != 0.0f) && std::isfinite(bias) && std::isfinite(slope);
    // OpenGL picks one of the three switches by polygon mode, so all are set alike to let the bias
    // work for filled, wireframe and point drawing.
    enable(GL_POLYGON_OFFSET_FILL, offset);
    enable(GL_POLYGON_OFFSET_LINE, offset);
    enable(GL_POLYGON_OFFSET_POINT, offset);
    if (offset) {
        // The counts are 2^16 - 1 and 2^24 - 1: a bias of 0.0001 becomes about 6.6 units on D16
        // and about 1678 otherwise. Formats other than the two D16 ones, UNKNOWN included, take
        // the 24-bit count.
        const float steps = depthFormat == D3DFMT_D16 || depthFormat == D3DFMT_D16_LOCKABLE ? 65535.0f : 16777215.0f;
        f.glPolygonOffset(slope, bias * steps);
    }
    enable(GL_MULTISAMPLE, rs(D3DRS_MULTISAMPLEANTIALIAS) != 0);
    enable(GL_DITHER, rs(D3DRS_DITHERENABLE) != 0);
    const float pointSize = AsFloat(rs(D3DRS_POINTSIZE));
    // Sizes are held between 1 and 64, so 0.5 becomes 1 and 100 becomes 64. The finite test comes
    // first because std::clamp would let a NaN through.
    f.glPointSize(std::isfinite(pointSize) ? std::clamp(pointSize, 1.0f, 64.0f) : 1.0f);
}

void GlPipelineState::ApplySampler(QOpenGLFunctions_3_3_Core& f, uint32_t sampler, const SamplerStates& s,
                                   float maxAnisotropy)
{
    f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU])));
    f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV])));
    f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSW])));
    // Also packed as ARGB and reordered to RGBA; it shows only on axes addressed with
    // GL_CLAMP_TO_BORDER.
    const uint32_t border = s[D3DSAMP_BORDERCOLOR];
    const float borderColor[4] = {
        static_cast<float>((border >> 16) & 0xFF) / 255.0f, static_cast<float>((border >> 8) & 0xFF) / 255.0f,
        static_cast<float>(border & 0xFF) / 255.0f, static_cast<float>(border >> 24) / 255.0f};
    f.glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
    // OpenGL packs two choices into the minifying filter: how texels are read within a level and
    // how levels are combined. Linear with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST; any
    // mip filter not named below leaves mipmaps unused. Anisotropic counts as linear here, its
    // amount being set further down.
    const bool minLinear = s[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR || s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC;
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (s[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR || s[D3DSAMP_MIPFILTER] == D3DTEXF_ANISOTROPIC)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    f.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    const bool magLinear = s[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    f.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    f.glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
    // The state names the finest level allowed, which is the smallest level number and so the
    // minimum LOD: 2 keeps levels 0 and 1 out of use.
    f.glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]));
    // Without the extension the parameter itself would be a GL error. The test also keeps the
    // clamp's upper bound from falling below its lower one.
    if (maxAnisotropy >= 1.0f) {
        const bool anisotropic =
            s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // With a limit of 8, a request for 16 gives 8 and one for 0 gives 1. Plain filtering
        // writes 1 explicitly, because the sampler object keeps the amount from its last use.
        const float amount =
            anisotropic ? std::clamp(static_cast<float>(s[D3DSAMP_MAXANISOTROPY]), 1.0f, maxAnisotropy) : 1.0f;
        f.glSamplerParameterf(sampler, kTextureMaxAnisotropy, amount);
    }
}
