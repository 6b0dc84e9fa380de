/*
 * Checks the plain functions and constants the graphics layer rests on, with no device created. A
 * table of rows drives the format checks: each row holds the expected number and sizes, and the
 * loop feeds its format through the size functions one after another. The remaining tests call the
 * functions directly with hand-computed results, mostly at the edges: the smallest mip levels,
 * numbers that name no format, zero primitives and an unusual desktop size. The tests share no
 * changing state, so they run in any order.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Formats.h"
#include "platform/gfx/Gfx.h"

namespace {

// A side of 5 is no multiple of 4, so the block formats must round up: 5 texels need 2 blocks,
// which makes a DXT1 row 2 * 8 = 16 bytes.
struct FormatCase
{
    GfxFormat format;
    uint32_t value;    // the fixed number
    uint32_t bits;     // bits per pixel
    uint32_t rowOf5;   // bytes of a row 5 texels wide
    uint32_t rowsOf5;  // rows of a level 5 texels high
    // Rows are packed without padding: R8G8B8 gives 7 * 3 * 9 = 189 bytes, not the 216 that rows
    // rounded up to 4 bytes would give.
    uint64_t bytes7x9; // bytes of a 7 x 9 level
};

// Sizes a surface of each format has; the block formats count 4 x 4 blocks of 8 or 16 bytes.
const FormatCase kFormats[] = {
    {D3DFMT_R8G8B8, 20, 24, 15, 5, 189},
    {D3DFMT_A8R8G8B8, 21, 32, 20, 5, 252},
    {D3DFMT_X8R8G8B8, 22, 32, 20, 5, 252},
    {D3DFMT_R5G6B5, 23, 16, 10, 5, 126},
    {D3DFMT_X1R5G5B5, 24, 16, 10, 5, 126},
    {D3DFMT_A1R5G5B5, 25, 16, 10, 5, 126},
    {D3DFMT_A4R4G4B4, 26, 16, 10, 5, 126},
    {D3DFMT_A8, 28, 8, 5, 5, 63},
    {D3DFMT_A8B8G8R8, 32, 32, 20, 5, 252},
    {D3DFMT_X8B8G8R8, 33, 32, 20, 5, 252},
    {D3DFMT_L8, 50, 8, 5, 5, 63},
    {D3DFMT_A8L8, 51, 16, 10, 5, 126},
    {D3DFMT_D16_LOCKABLE, 70, 16, 10, 5, 126},
    {D3DFMT_D24S8, 75, 32, 20, 5, 252},
    {D3DFMT_D24X8, 77, 32, 20, 5, 252},
    {D3DFMT_D16, 80, 16, 10, 5, 126},
    // 7 x 9 texels are 2 x 3 blocks.
    {D3DFMT_DXT1, 0x31545844, 4, 16, 2, 48},
    {D3DFMT_DXT3, 0x33545844, 8, 32, 2, 96},
    {D3DFMT_DXT5, 0x35545844, 8, 32, 2, 96},
};

TEST(Formats, FixedNumbersAndSizes)
{
    for (const FormatCase& c : kFormats) {
        // Names the row in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(GfxFormatName(c.format));
        EXPECT_EQ(static_cast<uint32_t>(c.format), c.value);
        EXPECT_EQ(GfxFormatBitsPerPixel(c.format), c.bits);
        EXPECT_EQ(GfxFormatRowBytes(c.format, 5), c.rowOf5);
        EXPECT_EQ(GfxFormatRowCount(c.format, 5), c.rowsOf5);
        EXPECT_EQ(GfxFormatLevelBytes(c.format, 7, 9), c.bytes7x9);
        EXPECT_TRUE(GfxFormatIsSurfaceFormat(c.format));
    }
}

TEST(Formats, BlockFormatsHoldAtLeastOneBlock)
{
    // The last mip levels of a compressed texture (1 x 1, 2 x 2) still take a whole block.
    EXPECT_EQ(GfxFormatRowBytes(D3DFMT_DXT1, 1), 8u);
    EXPECT_EQ(GfxFormatRowCount(D3DFMT_DXT1, 1), 1u);
    EXPECT_EQ(GfxFormatLevelBytes(D3DFMT_DXT5, 2, 2), 16u);
    // Zero block bytes marks a format that is not stored in blocks.
    EXPECT_EQ(GfxFormatBlockBytes(D3DFMT_A8R8G8B8), 0u);
}

TEST(Formats, UnknownNumbersHaveNoSize)
{
    // The list holds gaps between known numbers, such as 27 between 26 and 28, and the index
    // formats, which name buffer contents and not pictures.
    for (uint32_t value : {0u, 1u, 27u, 99u, 100u, 101u, 102u, 0xFFFFFFFFu}) {
        auto format = static_cast<GfxFormat>(value);
        EXPECT_EQ(GfxFormatBitsPerPixel(format), 0u) << value;
        EXPECT_FALSE(GfxFormatIsSurfaceFormat(format)) << value;
        EXPECT_EQ(GfxFormatLevelBytes(format, 16, 16), 0u) << value;
    }
    EXPECT_STREQ(GfxFormatName(static_cast<GfxFormat>(27)), "D3DFMT_UNKNOWN");
    // An index format has a name even though the surface functions give it no size.
    EXPECT_STREQ(GfxFormatName(D3DFMT_INDEX16), "D3DFMT_INDEX16");
}

TEST(Formats, Classes)
{
    EXPECT_TRUE(GfxFormatIsDepth(D3DFMT_D24S8));
    EXPECT_TRUE(GfxFormatHasStencil(D3DFMT_D24S8));
    // D24X8 takes the same 32 bits as D24S8, so the size alone cannot tell whether there is a
    // stencil.
    EXPECT_FALSE(GfxFormatHasStencil(D3DFMT_D24X8));
    EXPECT_TRUE(GfxFormatIsLockableDepth(D3DFMT_D16_LOCKABLE));
    EXPECT_FALSE(GfxFormatIsLockableDepth(D3DFMT_D16));
    EXPECT_TRUE(GfxFormatHasAlpha(D3DFMT_A4R4G4B4));
    EXPECT_FALSE(GfxFormatHasAlpha(D3DFMT_X8R8G8B8));
    // The display formats the software device accepts (20, 21, 22, 23, 32, 33), not X1R5G5B5.
    for (GfxFormat f :
         {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8})
        EXPECT_TRUE(GfxFormatIsAcceptedDisplayFormat(f)) << f;
    EXPECT_FALSE(GfxFormatIsAcceptedDisplayFormat(D3DFMT_X1R5G5B5));
}

TEST(Formats, ResultCodesKeepTheirFixedValues)
{
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
    EXPECT_EQ(D3D_OK, 0);
    EXPECT_TRUE(GfxFailed(D3DERR_NOTAVAILABLE));
    // S_FALSE is not zero but still counts as success, so callers must not compare with D3D_OK to
    // detect failure.
    EXPECT_TRUE(GfxSucceeded(S_FALSE));
    EXPECT_STREQ(GfxResultText(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(GfxResultText(E_OUTOFMEMORY), "E_OUTOFMEMORY");
    // A code without an entry yields a fixed text, so the result can be printed without a null
    // check.
    EXPECT_STREQ(GfxResultText(GfxMakeResult(0x88761234u)), "Unknown");
}

TEST(Formats, VertexCounts)
{
    EXPECT_EQ(GfxVertexCountOf(D3DPT_TRIANGLELIST, 3), 9u);
    // A strip or fan shares vertices: after the first triangle each further one adds a single
    // vertex, so 3 triangles need 3 + 2 = 5.
    EXPECT_EQ(GfxVertexCountOf(D3DPT_TRIANGLESTRIP, 3), 5u);
    EXPECT_EQ(GfxVertexCountOf(D3DPT_TRIANGLEFAN, 3), 5u);
    EXPECT_EQ(GfxVertexCountOf(D3DPT_LINELIST, 2), 4u);
    // A line strip needs one vertex more than it has lines, and the formula is applied to zero
    // lines as well.
    EXPECT_EQ(GfxVertexCountOf(D3DPT_LINESTRIP, 0), 1u);
    EXPECT_EQ(GfxVertexCountOf(static_cast<GfxPrimitiveType>(9), 3), 0u);
    EXPECT_EQ(GfxDeclTypeSize(D3DDECLTYPE_FLOAT3), 12u);
    EXPECT_EQ(GfxDeclTypeSize(D3DDECLTYPE_D3DCOLOR), 4u);
    EXPECT_EQ(GfxDeclTypeSize(D3DDECLTYPE_UNUSED), 0u);
}

TEST(Formats, OfferedDisplayModes)
{
    // A 1366 x 768 desktop offers the sizes that fit, sorted, the desktop once.
    std::vector<GfxDisplayMode> modes = GfxOfferedDisplayModes(1366, 768, D3DFMT_X8R8G8B8);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const GfxDisplayMode& m : modes) {
        sizes.emplace_back(m.Width, m.Height);
        EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
    }
    std::vector<std::pair<uint32_t, uint32_t>> expected{{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1366, 768}};
    EXPECT_EQ(sizes, expected);
    // An odd desktop size is offered too.
    modes = GfxOfferedDisplayModes(1000, 700, D3DFMT_R5G6B5);
    // 640 x 480 and 800 x 600 fit into 1000 x 700, 1024 x 768 does not, and the desktop itself
    // comes last.
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[2].Width, 1000u);
    EXPECT_EQ(modes[2].Height, 700u);
}

} // namespace
