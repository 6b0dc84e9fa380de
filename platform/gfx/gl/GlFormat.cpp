/*
 * Translates a layer pixel format into the OpenGL formats, channel swizzle and flags that hold it.
 * GlFormatOf settles the block-compressed formats by itself and looks the others up in kFormats; a
 * format found in neither way is refused. GlIsRenderTargetFormat filters the answer of GlFormatOf,
 * so a new table row held as RGBA8 becomes a render target format as well. GlMarkOpaque works on
 * raw bytes and has to agree with the client layouts in the table. Nothing here calls OpenGL or
 * keeps state, so no context is needed.
 */
#include "platform/gfx/gl/GlFormat.h"

#include <algorithm>
#include <iterator>

#include <QOpenGLFunctions_3_3_Core>

namespace {

// Block-compressed internal formats of the S3TC extension.
constexpr GLenum kCompressedDxt1 = 0x83F1; // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;

} // namespace

namespace {

// How the channels are read when sampled.
enum class Swizzle
{
    Rgba,      // as stored
    AlphaOnly, // A8: black with the alpha
    Luminance, // L8: grey, opaque
    LumAlpha,  // A8L8: grey with the alpha
};

// One layer format as OpenGL holds it. Colour formats that may be drawn into are held as RGBA8
// (always renderable); the client format and type describe the layer's memory, so OpenGL
// converts on upload and read-back.
struct FormatRow
{
    GfxFormat format;
    GLenum internalFormat;
    GLenum clientFormat;
    GLenum type;
    Swizzle swizzle;
    bool opaque;
    bool depth;
    bool stencil;
};

// The _REV types put the first component in the lowest bits: GL_BGRA with 1_5_5_5_REV has blue in
// bits 0 to 4 and alpha in bit 15. The search takes the first row that matches, so a format should
// have one row.
constexpr FormatRow kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, Swizzle::Rgba, false, false, false},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, Swizzle::Rgba, true, false, false},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, Swizzle::Rgba, false, false, false},
    {D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, Swizzle::Rgba, true, false, false},
    {D3DFMT_R8G8B8, GL_RGBA8, GL_BGR, GL_UNSIGNED_BYTE, Swizzle::Rgba, true, false, false},
    {D3DFMT_R5G6B5, GL_RGBA8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, Swizzle::Rgba, true, false, false},
    {D3DFMT_X1R5G5B5, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, Swizzle::Rgba, true, false, false},
    {D3DFMT_A1R5G5B5, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, Swizzle::Rgba, false, false, false},
    {D3DFMT_A4R4G4B4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, Swizzle::Rgba, false, false, false},
    {D3DFMT_X4R4G4B4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, Swizzle::Rgba, true, false, false},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, Swizzle::AlphaOnly, false, false, false},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, Swizzle::Luminance, false, false, false},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, Swizzle::LumAlpha, false, false, false},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, Swizzle::Rgba, false, true, false},
    {D3DFMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, Swizzle::Rgba, false, true,
     false},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, Swizzle::Rgba, false, true, false},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, Swizzle::Rgba, false, true, true},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, Swizzle::Rgba, false, true, false},
};

void SetSwizzle(GlFormat& f, GLint r, GLint g, GLint b, GLint a)
{
    f.swizzle[0] = r;
    f.swizzle[1] = g;
    f.swizzle[2] = b;
    f.swizzle[3] = a;
}

} // namespace

// Writes the result only on success; a null out just asks whether the format can be held.
bool GlFormatOf(GfxFormat format, bool s3tc, GlFormat* out)
{
    GlFormat f;
    SetSwizzle(f, GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA);
    if (GfxFormatIsBlockCompressed(format)) {
        if (s3tc) {
            f.compressed = true;
            // This leans on the numeric order of the format values: anything but DXT1 up to
            // D3DFMT_DXT3 takes the DXT3 blocks, higher values the DXT5 blocks.
            f.internalFormat = format == D3DFMT_DXT1   ? kCompressedDxt1
                               : format <= D3DFMT_DXT3 ? kCompressedDxt3
                                                       : kCompressedDxt5;
        } else {
            // The client layout is that of A8R8G8B8, so the caller must decode the blocks to such
            // words before the upload.
            f.decode = true;
            f.internalFormat = GL_RGBA8;
            f.format = GL_BGRA;
            f.type = GL_UNSIGNED_BYTE;
        }
    } else {
        const auto row = std::find_if(std::begin(kFormats), std::end(kFormats),
                                      [&](const FormatRow& r) { return r.format == format; });
        if (row == std::end(kFormats))
            return false;
        f.internalFormat = row->internalFormat;
        f.format = row->clientFormat;
        f.type = row->type;
        f.opaque = row->opaque;
        f.depth = row->depth;
        f.stencil = row->stencil;
        switch (row->swizzle) {
        case Swizzle::AlphaOnly:
            // The single stored channel is red, so alpha reads red: a byte of 0x80 samples as (0,
            // 0, 0, 0.5).
            SetSwizzle(f, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
            break;
        case Swizzle::Luminance:
            SetSwizzle(f, GL_RED, GL_RED, GL_RED, GL_ONE);
            break;
        case Swizzle::LumAlpha:
            SetSwizzle(f, GL_RED, GL_RED, GL_RED, GL_GREEN);
            break;
        case Swizzle::Rgba:
            break;
        }
    }
    // The unused bits of an X format may hold anything, so alpha must not read them: the X8R8G8B8
    // word 0x00FF0000 has to sample as opaque red. L8 already answers one.
    if (f.opaque && f.swizzle[3] == GL_ALPHA)
        f.swizzle[3] = GL_ONE;
    if (out)
        *out = f;
    return true;
}

bool GlIsRenderTargetFormat(GfxFormat format)
{
    GlFormat gl;
    // Without S3TC the block formats come back as decode and drop out there; the RGBA8 test drops
    // A8, L8 and A8L8.
    return GlFormatOf(format, false, &gl) && !gl.depth && !gl.decode && !gl.compressed && gl.internalFormat == GL_RGBA8;
}

// The bytes are walked as one run of little-endian pixels without regard to rows, so a row's
// length must be a multiple of the pixel size.
void GlMarkOpaque(GfxFormat format, std::vector<uint8_t>& bytes)
{
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8:
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 0xFF;
        break;
    case D3DFMT_X1R5G5B5:
        // Bit 15 lies in the second byte: 0x1234, stored as 34 12, becomes 34 92, that is 0x9234.
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] |= 0x80;
        break;
    case D3DFMT_X4R4G4B4:
        // Only the upper four bits are alpha; the lower four are red and stay, so 0x0123 becomes
        // 0xF123.
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] |= 0xF0;
        break;
    default:
        break;
    }
}
