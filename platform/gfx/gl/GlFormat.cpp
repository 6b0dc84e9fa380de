#include "platform/gfx/gl/GlFormat.h"

#include <QOpenGLFunctions_3_3_Core>

namespace {

// Block-compressed internal formats of the S3TC extension.
constexpr GLenum kCompressedDxt1 = 0x83F1; // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;

} // namespace

bool GlFormatOf(GfxFormat format, bool s3tc, GlFormat* out)
{
    GlFormat f;
    auto swizzle = [&](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA);
    // Colour formats that may be drawn into are held as RGBA8 (always renderable); the client
    // format and type describe the layer's memory, so OpenGL converts on upload and read-back.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGRA;
        f.type = GL_UNSIGNED_BYTE;
        f.opaque = format == D3DFMT_X8R8G8B8;
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        f.internalFormat = GL_RGBA8;
        f.format = GL_RGBA;
        f.type = GL_UNSIGNED_BYTE;
        f.opaque = format == D3DFMT_X8B8G8R8;
        break;
    case D3DFMT_R8G8B8:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGR;
        f.type = GL_UNSIGNED_BYTE;
        f.opaque = true;
        break;
    case D3DFMT_R5G6B5:
        f.internalFormat = GL_RGBA8;
        f.format = GL_RGB;
        f.type = GL_UNSIGNED_SHORT_5_6_5;
        f.opaque = true;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGRA;
        f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        f.opaque = format == D3DFMT_X1R5G5B5;
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGRA;
        f.type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        f.opaque = format == D3DFMT_X4R4G4B4;
        break;
    case D3DFMT_A8:
        f.internalFormat = GL_R8;
        f.format = GL_RED;
        f.type = GL_UNSIGNED_BYTE;
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_L8:
        f.internalFormat = GL_R8;
        f.format = GL_RED;
        f.type = GL_UNSIGNED_BYTE;
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8L8:
        f.internalFormat = GL_RG8;
        f.format = GL_RG;
        f.type = GL_UNSIGNED_BYTE;
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        if (s3tc) {
            f.compressed = true;
            f.internalFormat = format == D3DFMT_DXT1   ? kCompressedDxt1
                               : format <= D3DFMT_DXT3 ? kCompressedDxt3
                                                       : kCompressedDxt5;
        } else {
            f.decode = true;
            f.internalFormat = GL_RGBA8;
            f.format = GL_BGRA;
            f.type = GL_UNSIGNED_BYTE;
        }
        break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        f.internalFormat = GL_DEPTH_COMPONENT16;
        f.format = GL_DEPTH_COMPONENT;
        f.type = GL_UNSIGNED_SHORT;
        f.depth = true;
        break;
    case D3DFMT_D24X8:
        f.internalFormat = GL_DEPTH_COMPONENT24;
        f.format = GL_DEPTH_COMPONENT;
        f.type = GL_UNSIGNED_INT;
        f.depth = true;
        break;
    case D3DFMT_D24S8:
        f.internalFormat = GL_DEPTH24_STENCIL8;
        f.format = GL_DEPTH_STENCIL;
        f.type = GL_UNSIGNED_INT_24_8;
        f.depth = true;
        f.stencil = true;
        break;
    case D3DFMT_D32:
        f.internalFormat = GL_DEPTH_COMPONENT32F;
        f.format = GL_DEPTH_COMPONENT;
        f.type = GL_UNSIGNED_INT;
        f.depth = true;
        break;
    default:
        return false;
    }
    if (f.opaque && f.swizzle[3] == GL_ALPHA)
        f.swizzle[3] = GL_ONE;
    if (out)
        *out = f;
    return true;
}

bool GlIsRenderTargetFormat(GfxFormat format)
{
    GlFormat gl;
    return GlFormatOf(format, false, &gl) && !gl.depth && !gl.decode && !gl.compressed && gl.internalFormat == GL_RGBA8;
}

void GlMarkOpaque(GfxFormat format, std::vector<uint8_t>& bytes)
{
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8:
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 0xFF;
        break;
    case D3DFMT_X1R5G5B5:
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] |= 0x80;
        break;
    case D3DFMT_X4R4G4B4:
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] |= 0xF0;
        break;
    default:
        break;
    }
}
