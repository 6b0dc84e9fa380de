#pragma once

#include <cstdint>

// Pixel, depth and index formats of the graphics layer. The numbers are the stored format
// numbers the program stores and compares (A8R8G8B8 = 21, D24X8 = 77, INDEX16 = 101 ...); the
// block-compressed formats are the four-character codes "DXT1" .. "DXT5" read as little-endian
// words. Names of the colour formats list the channels from the most significant bit down:
// A8R8G8B8 is the 32-bit word (a << 24) | (r << 16) | (g << 8) | b, in memory on our platform the
// bytes b, g, r, a.
enum GfxFormat : uint32_t
{
    D3DFMT_UNKNOWN = 0,

    D3DFMT_R8G8B8 = 20, // 24 bits: bytes b, g, r
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22, // the top byte is unused (written as 255 by the layer)
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,

    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,

    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,

    D3DFMT_DXT1 = 0x31545844, // 'D' 'X' 'T' '1'
    D3DFMT_DXT2 = 0x32545844,
    D3DFMT_DXT3 = 0x33545844,
    D3DFMT_DXT4 = 0x34545844,
    D3DFMT_DXT5 = 0x35545844,
};

// Bits per pixel (per texel; 4 or 8 for the block formats); 0 for UNKNOWN and for the
// numbers the layer does not know.
uint32_t GfxFormatBitsPerPixel(GfxFormat format);

// Whether the layer knows the format as a surface format (colour, depth or block), i.e. a
// texture, surface or buffer of it can exist. VERTEXDATA and the index formats are not
// surface formats.
bool GfxFormatIsSurfaceFormat(GfxFormat format);

// DXT1 .. DXT5: 4 x 4 texel blocks of 8 (DXT1) or 16 bytes.
bool GfxFormatIsBlockCompressed(GfxFormat format);
uint32_t GfxFormatBlockBytes(GfxFormat format); // 0 for formats without blocks

bool GfxFormatIsDepth(GfxFormat format);         // D16, D16_LOCKABLE, D24X8, D24S8, D32
bool GfxFormatHasStencil(GfxFormat format);      // D24S8
bool GfxFormatIsLockableDepth(GfxFormat format); // D16_LOCKABLE
bool GfxFormatHasAlpha(GfxFormat format);        // a channel that holds alpha (A8R8G8B8, A4R4G4B4, DXT2..5 ...)

// The formats the program accepts as display (back-buffer) formats: R8G8B8, A8R8G8B8, X8R8G8B8,
// R5G6B5, A8B8G8R8, X8B8G8R8 (20, 21, 22, 23, 32, 33).
bool GfxFormatIsAcceptedDisplayFormat(GfxFormat format);

// The bytes of one row of a level `width` texels wide: width x bytes per pixel, or, for the
// block formats, one row of blocks (at least one block). Rows of the layer's surfaces are
// packed: this is also their pitch. 0 for formats without a size.
uint32_t GfxFormatRowBytes(GfxFormat format, uint32_t width);
// The number of rows of a level `height` texels high (rows of blocks for the block formats).
uint32_t GfxFormatRowCount(GfxFormat format, uint32_t height);
// The bytes of a whole width x height level (64-bit: sizes are checked before allocation).
uint64_t GfxFormatLevelBytes(GfxFormat format, uint32_t width, uint32_t height);

// The enumerator's name ("D3DFMT_A8R8G8B8"), or "D3DFMT_UNKNOWN" for numbers the layer does not
// know. For diagnostics and test output.
const char* GfxFormatName(GfxFormat format);
