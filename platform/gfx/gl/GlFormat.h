#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Formats.h"

// How a layer format is held by OpenGL: the internal format, the client format and type that
// describe the layer's memory layout (so uploads and read-backs need no conversion), and the
// channel swizzle that makes sampling answer as the layer's format does.
struct GlFormat
{
    uint32_t internalFormat = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    int32_t swizzle[4] = {0, 0, 0, 0};
    bool compressed = false; // uploaded as blocks (S3TC)
    bool decode = false;     // DXT without S3TC: decoded into 32-bit words on upload
    bool depth = false;
    bool stencil = false;
    bool opaque = false; // the format has no alpha: read-backs write it as all ones
};

// False for formats the backend cannot hold.
bool GlFormatOf(GfxFormat format, bool s3tc, GlFormat* out);
// Colour formats a render target of this backend may have (drawn into as RGBA8).
bool GlIsRenderTargetFormat(GfxFormat format);
// Sets the alpha bits of the formats without alpha in read-back bytes.
void GlMarkOpaque(GfxFormat format, std::vector<uint8_t>& bytes);
