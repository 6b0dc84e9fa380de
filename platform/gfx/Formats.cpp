/*
 * Answers size and kind questions about pixel formats from fixed tables. The bits-per-pixel switch
 * is the base: the surface-format test is simply whether it gives a non-zero size, and the row and
 * level sizes of uncompressed formats are computed from it. Block-compressed formats take a
 * separate path through the block size, since their smallest stored unit is a 4 x 4 block. The
 * functions keep no state, so they can be called in any order.
 */
#include "platform/gfx/Formats.h"

uint32_t GfxFormatBitsPerPixel(GfxFormat format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
        return 32;
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
        return 16;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 8;
    // The block formats give the average per texel: an 8-byte DXT1 block over 16 texels is 4 bits,
    // a 16-byte block is 8.
    case D3DFMT_DXT1:
        return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 8;
    // Vertex and index formats land here too, and this 0 is what keeps them from counting as
    // surface formats.
    default:
        return 0;
    }
}

bool GfxFormatIsSurfaceFormat(GfxFormat format)
{
    return GfxFormatBitsPerPixel(format) != 0;
}

bool GfxFormatIsBlockCompressed(GfxFormat format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

uint32_t GfxFormatBlockBytes(GfxFormat format)
{
    if (!GfxFormatIsBlockCompressed(format))
        return 0;
    return format == D3DFMT_DXT1 ? 8 : 16;
}

bool GfxFormatIsDepth(GfxFormat format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ||
           format == D3DFMT_D32;
}

bool GfxFormatHasStencil(GfxFormat format)
{
    return format == D3DFMT_D24S8;
}

bool GfxFormatIsLockableDepth(GfxFormat format)
{
    return format == D3DFMT_D16_LOCKABLE;
}

bool GfxFormatHasAlpha(GfxFormat format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A8L8:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    // DXT1 ends here with the X formats: its one-bit transparency does not count as an alpha
    // channel.
    default:
        return false;
    }
}

bool GfxFormatIsAcceptedDisplayFormat(GfxFormat format)
{
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ||
           format == D3DFMT_R5G6B5 || format == D3DFMT_A8B8G8R8 || format == D3DFMT_X8B8G8R8;
}

uint32_t GfxFormatRowBytes(GfxFormat format, uint32_t width)
{
    if (GfxFormatIsBlockCompressed(format)) {
        // Rounds up without adding to width first, which could wrap near the 32-bit limit. A width
        // of 5 gives 1 + 1 = 2 blocks, so 16 bytes in DXT1.
        uint32_t blocks = width / 4 + (width % 4 != 0 ? 1 : 0);
        if (blocks == 0)
            blocks = 1;
        return blocks * GfxFormatBlockBytes(format);
    }
    // The product is taken in 64 bits because the bit count can pass 32 bits while the byte count
    // still fits: 200,000,000 texels of 32 bits are 6.4 billion bits but 800,000,000 bytes.
    return static_cast<uint32_t>(static_cast<uint64_t>(width) * GfxFormatBitsPerPixel(format) / 8);
}

uint32_t GfxFormatRowCount(GfxFormat format, uint32_t height)
{
    if (GfxFormatIsBlockCompressed(format)) {
        uint32_t blocks = height / 4 + (height % 4 != 0 ? 1 : 0);
        // A height of 6 gives 2 rows of blocks. Height 0 still gives 1 here, whereas an
        // uncompressed format gives 0.
        return blocks == 0 ? 1 : blocks;
    }
    return height;
}

uint64_t GfxFormatLevelBytes(GfxFormat format, uint32_t width, uint32_t height)
{
    if (GfxFormatIsBlockCompressed(format)) {
        // For example, 10 x 6 in DXT5 is 3 blocks of 16 bytes by 2 rows, 96 bytes.
        return static_cast<uint64_t>(GfxFormatRowBytes(format, width)) * GfxFormatRowCount(format, height);
    }
    // Widened before the first multiplication and not built on the row size, which is narrowed to
    // 32 bits.
    return static_cast<uint64_t>(width) * height * GfxFormatBitsPerPixel(format) / 8;
}

const char* GfxFormatName(GfxFormat format)
{
    // Vertex and index formats have names here although they have no pixel size. The results are
    // string literals, so callers never free them.
    switch (format) {
    case D3DFMT_R8G8B8:
        return "D3DFMT_R8G8B8";
    case D3DFMT_A8R8G8B8:
        return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8:
        return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5:
        return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5:
        return "D3DFMT_X1R5G5B5";
    case D3DFMT_A1R5G5B5:
        return "D3DFMT_A1R5G5B5";
    case D3DFMT_A4R4G4B4:
        return "D3DFMT_A4R4G4B4";
    case D3DFMT_A8:
        return "D3DFMT_A8";
    case D3DFMT_X4R4G4B4:
        return "D3DFMT_X4R4G4B4";
    case D3DFMT_A8B8G8R8:
        return "D3DFMT_A8B8G8R8";
    case D3DFMT_X8B8G8R8:
        return "D3DFMT_X8B8G8R8";
    case D3DFMT_L8:
        return "D3DFMT_L8";
    case D3DFMT_A8L8:
        return "D3DFMT_A8L8";
    case D3DFMT_D16_LOCKABLE:
        return "D3DFMT_D16_LOCKABLE";
    case D3DFMT_D32:
        return "D3DFMT_D32";
    case D3DFMT_D24S8:
        return "D3DFMT_D24S8";
    case D3DFMT_D24X8:
        return "D3DFMT_D24X8";
    case D3DFMT_D16:
        return "D3DFMT_D16";
    case D3DFMT_VERTEXDATA:
        return "D3DFMT_VERTEXDATA";
    case D3DFMT_INDEX16:
        return "D3DFMT_INDEX16";
    case D3DFMT_INDEX32:
        return "D3DFMT_INDEX32";
    case D3DFMT_DXT1:
        return "D3DFMT_DXT1";
    case D3DFMT_DXT2:
        return "D3DFMT_DXT2";
    case D3DFMT_DXT3:
        return "D3DFMT_DXT3";
    case D3DFMT_DXT4:
        return "D3DFMT_DXT4";
    case D3DFMT_DXT5:
        return "D3DFMT_DXT5";
    default:
        return "D3DFMT_UNKNOWN";
    }
}
