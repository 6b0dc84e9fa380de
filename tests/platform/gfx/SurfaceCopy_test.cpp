/*
 * Checks copying between surfaces on a device that lives in memory. The fixture makes the device,
 * and its helpers create a plain surface, fill it with 32-bit words and read a surface back as
 * such words. A typical test fills a source, calls SurfaceCopy::Copy and compares what comes back,
 * covering format conversion, scaling, colour keys and compressed sources. The last test goes
 * through the refusals: bad rectangles, a missing source, an unknown filter and surfaces that
 * cannot be locked.
 */
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/gfx/SurfaceCopy.h"
#include "platform/gfx/memory/MemoryBackend.h"

namespace {

using testing::ElementsAre;

// Each test gets its own api and device, because gtest builds a new fixture object per test.
// Surfaces made in one test can't affect another.
class SurfaceCopyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        api = GfxRef<MemoryApi>(GfxCreateMemoryApi());
        GfxPresentParameters pp;
        pp.BackBufferWidth = 8;
        pp.BackBufferHeight = 8;
        pp.hDeviceWindow = reinterpret_cast<GfxWindow>(0x30);
        // The back buffer is written and read by the processor in the copy test, which needs a
        // lock. Direct3D 9 allows that on a back buffer only when this flag was given at creation.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // device without checking it.
        ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.Put()),
                  D3D_OK);
    }

    // Uses EXPECT, since ASSERT can't be used in a function that returns a value. After a failed
    // creation the test is marked failed but goes on.
    GfxRef<GfxSurface> Plain(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool = D3DPOOL_SYSTEMMEM)
    {
        GfxRef<GfxSurface> surface;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, format, pool, surface.Put()), D3D_OK);
        return surface;
    }

    // Fills a 32-bit surface row by row from the words.
    void Put(GfxSurface* surface, const std::vector<uint32_t>& words, uint32_t width)
    {
        GfxLockedRect locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        // Rows are found through Pitch, which may be larger than width * 4. With a width of 2,
        // word 3 goes to row 1, column 1. The width has to be that of the surface, or the words
        // land in the wrong columns.
        for (size_t i = 0; i < words.size(); ++i)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + (i / width) * locked.Pitch + (i % width) * 4, &words[i],
                        4);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    }

    // Reads through ToImage, so any readable format comes back as packed ARGB words without row
    // padding. Formats without alpha show up with alpha 255.
    std::vector<uint32_t> Get(GfxSurface* surface)
    {
        Image32 image;
        EXPECT_EQ(SurfaceCopy::ToImage(surface, nullptr, image), D3D_OK);
        return std::vector<uint32_t>(image.Bits(), image.Bits() + image.PixelCount());
    }

    // Members are destroyed in reverse order, so the device reference goes before the api it came
    // from.
    GfxRef<MemoryApi> api;
    GfxRef<GfxDevice> device;
};

TEST_F(SurfaceCopyTest, CopiesConvertsAndScales)
{
    GfxRef<GfxSurface> source = Plain(2, 2, D3DFMT_A8R8G8B8);
    Put(source.Get(), {0xFF000000u, 0x80FFFFFFu, 0xFFFF0000u, 0x000000FFu}, 2);

    // Point scaling into a lockable back buffer (X8R8G8B8: alpha reads as 255).
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
    // Right and bottom are exclusive: the area is 4 x 4, and each of the four source pixels covers
    // 2 x 2 of it. The checks below look at its corners.
    const GfxRect corner{4, 4, 8, 8};
    ASSERT_EQ(SurfaceCopy::Copy(back.Get(), &corner, source.Get(), nullptr, ImageFilter::Point), D3D_OK);
    Image32 part;
    ASSERT_EQ(SurfaceCopy::ToImage(back.Get(), &corner, part), D3D_OK);
    EXPECT_EQ(part.At(0, 0), 0xFF000000u);
    EXPECT_EQ(part.At(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(part.At(0, 3), 0xFFFF0000u);
    EXPECT_EQ(part.At(3, 3), 0xFF0000FFu);

    // Box filtering into a 1 x 1 averages the four; R5G6B5 keeps 5 and 6 bits.
    GfxRef<GfxSurface> one = Plain(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH);
    ASSERT_EQ(SurfaceCopy::Copy(one.Get(), nullptr, source.Get(), nullptr, ImageFilter::Box), D3D_OK);
    // Each channel is averaged on its own and rounded. Alpha is (255 + 128 + 255 + 0) / 4 = 159.5,
    // so 0xA0; green is 255 / 4 = 63.75, so 0x40. Colours are not weighted by alpha.
    EXPECT_THAT(Get(one.Get()), ElementsAre(Image32::Argb(0xA0, 0x80, 0x40, 0x80)));
    GfxRef<GfxSurface> small = Plain(2, 2, D3DFMT_R5G6B5);
    ASSERT_EQ(SurfaceCopy::Copy(small.Get(), nullptr, source.Get(), nullptr, ImageFilter::None), D3D_OK);
    // The source colours use only channel values 0 and 255, which survive 5 and 6 bits exactly;
    // just the alpha is lost.
    EXPECT_THAT(Get(small.Get()), ElementsAre(0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF0000FFu));

    // A colour key makes matching source pixels transparent black.
    GfxRef<GfxSurface> keyed = Plain(2, 2, D3DFMT_A8R8G8B8);
    // The key is a full ARGB word. It matches the third pixel and leaves the others alone,
    // including the one whose alpha is already 0.
    ASSERT_EQ(SurfaceCopy::Copy(keyed.Get(), nullptr, source.Get(), nullptr, ImageFilter::None, 0xFFFF0000u), D3D_OK);
    EXPECT_THAT(Get(keyed.Get()), ElementsAre(0xFF000000u, 0x80FFFFFFu, 0u, 0x000000FFu));
}

TEST_F(SurfaceCopyTest, ReadsCompressedLevels)
{
    GfxRef<GfxTexture> texture;
    // A 4 x 4 DXT1 level is a single block of 8 bytes, so one memcpy fills it and the pitch plays
    // no part.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, texture.Put()), D3D_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}; // colour 0 pure red, every index 0
    std::memcpy(locked.pBits, block, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    GfxRef<GfxSurface> level, target = Plain(4, 4, D3DFMT_X8R8G8B8);
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Put()), D3D_OK);
    ASSERT_EQ(SurfaceCopy::Copy(target.Get(), nullptr, level.Get(), nullptr, ImageFilter::None), D3D_OK);
    for (uint32_t word : Get(target.Get()))
        EXPECT_EQ(word, 0xFFFF0000u);
    // Compressed levels are not written.
    EXPECT_EQ(SurfaceCopy::Copy(level.Get(), nullptr, target.Get(), nullptr, ImageFilter::None), D3DERR_INVALIDCALL);
}

TEST_F(SurfaceCopyTest, RefusesWhatItCannotDo)
{
    GfxRef<GfxSurface> source = Plain(4, 4, D3DFMT_A8R8G8B8), other = Plain(4, 4, D3DFMT_A8R8G8B8);
    GfxRef<GfxSurface> target;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, target.Put()), D3D_OK);
    // The surfaces are 4 x 4, so right and bottom at 5 reach one pixel too far. The rectangle is
    // refused, not clipped, for target and source alike.
    const GfxRect outside{2, 2, 5, 5};
    EXPECT_EQ(SurfaceCopy::Copy(target.Get(), nullptr, source.Get(), nullptr, ImageFilter::Point),
              D3DERR_INVALIDCALL); // not lockable
    EXPECT_EQ(SurfaceCopy::Copy(other.Get(), &outside, source.Get(), nullptr, ImageFilter::Point), D3DERR_INVALIDCALL);
    EXPECT_EQ(SurfaceCopy::Copy(other.Get(), nullptr, source.Get(), &outside, ImageFilter::Point), D3DERR_INVALIDCALL);
    // Source and target may not be the same surface.
    EXPECT_EQ(SurfaceCopy::Copy(source.Get(), nullptr, source.Get(), nullptr, ImageFilter::Point), D3DERR_INVALIDCALL);
    EXPECT_EQ(SurfaceCopy::Copy(other.Get(), nullptr, nullptr, nullptr, ImageFilter::Point), D3DERR_INVALIDCALL);
    EXPECT_EQ(SurfaceCopy::Copy(other.Get(), nullptr, source.Get(), nullptr, static_cast<ImageFilter>(9)),
              D3DERR_INVALIDCALL);
    // A locked source is refused and stays locked for its holder.
    GfxLockedRect locked;
    ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(SurfaceCopy::Copy(other.Get(), nullptr, source.Get(), nullptr, ImageFilter::Point), D3DERR_INVALIDCALL);
    // This unlock succeeds only if the refused copy left the lock in place.
    EXPECT_EQ(source->UnlockRect(), D3D_OK);
    // A picture of the wrong size does not go in.
    EXPECT_EQ(SurfaceCopy::FromImage(Image32(3, 4), other.Get(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(SurfaceCopy::FromImage(Image32(4, 4, 0xFF123456u), other.Get(), nullptr), D3D_OK);
    // Index 15 is the last pixel of the 4 x 4 surface, so the picture was written to its far
    // corner.
    EXPECT_EQ(Get(other.Get())[15], 0xFF123456u);
}

} // namespace
