/*
 * Checks how a CubeTexture loads a DDS cube map, falls back to the default cube and reloads after
 * an unload. The files are built in memory with one colour for each face and a seed for each file,
 * so a pixel read back from the D3D texture tells both the face and the file it came from. The
 * fixture writes a default cube with seed 7 before each test. FromFile and the log tell a real
 * load from a fallback, and lastUse is stamped from the frame clock.
 */
#include "engine/resources/CubeTexture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "tests/engine/TextureFixture.h"

namespace {

// Writes the lowest byte first, as DDS files store their numbers: 124 becomes 7C 00 00 00. The
// vector must already reach to at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The colour of face f of a test cube.
uint32_t FaceColor(uint32_t face, uint32_t seed)
{
    // Face 2 with seed 7 gives red 87, green 7 and blue 3. With seed 90, face 5 reaches 290 in
    // red; the carry lands in the alpha bits, which are already full, and leaves red at 34, still
    // different from the other faces.
    return 0xFF000000u | ((face * 40 + seed) << 16) | (seed << 8) | (face + 1);
}

// An uncompressed A8R8G8B8 DDS: a cube map of one level, each face one colour,
// or (cube false) a plain texture.
std::vector<uint8_t> Dds(uint32_t side, uint32_t seed, bool cube = true)
{
    // Four bytes of magic and a header of 124. Fields not set below stay zero, among them the mip
    // count, so the file holds a single level.
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    Put32(out, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
    Put32(out, 12, side);
    Put32(out, 16, side);
    // The bytes in one row, at four for each pixel.
    Put32(out, 20, side * 4);
    Put32(out, 76, 32);
    Put32(out, 80, 0x40 | 0x1);
    Put32(out, 88, 32);
    Put32(out, 92, 0x00FF0000);
    Put32(out, 96, 0x0000FF00);
    Put32(out, 100, 0x000000FF);
    Put32(out, 104, 0xFF000000);
    Put32(out, 108, cube ? 0x1008 : 0x1000);
    // The cube flag together with the bits of all six faces; the plain texture has none of them.
    Put32(out, 112, cube ? 0x200 | 0xFC00 : 0);
    for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
        // The start of this face, taken before the vector grows. A cube of side 8 ends up with 128
        // + 6 * 256 = 1664 bytes.
        const size_t at = out.size();
        out.resize(at + side * side * 4);
        for (uint32_t i = 0; i < side * side; ++i)
            Put32(out, at + 4 * i, FaceColor(face, seed));
    }
    return out;
}

// The first pixel of a face and level.
uint32_t FacePixel(GfxCubeTexture* cube, uint32_t face, uint32_t level)
{
    GfxLockedRect locked;
    EXPECT_EQ(cube->LockRect(static_cast<GfxCubeFace>(face), level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t word = 0;
    std::memcpy(&word, locked.pBits, 4);
    cube->UnlockRect(static_cast<GfxCubeFace>(face), level);
    return word;
}

class CubeTextureTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // Needs the folder that the base SetUp prepares. Seed 7 differs from the 90 of the other
        // files, so the default can be told apart by its pixels.
        folder->WriteBytes("data/default/default_cube.dds", Dds(4, 7));
    }
};

TEST_F(CubeTextureTest, LoadsTheSixFacesWithAFullMipChain)
{
    folder->WriteBytes("data/envmap/noon_env.dds", Dds(8, 90));
    FrameClock::SetFrameStartTime(1234);
    CubeTexture cube("data\\envmap\\noon_env.dds");
    cube.Load();
    EXPECT_TRUE(cube.FromFile);
    EXPECT_EQ(cube.lastUse, 1234u);
    ASSERT_NE(cube.D3DCubeTexture, nullptr);
    // The file has one level, but a side of 8 gives 8, 4, 2 and 1, so the other three are made
    // while loading. Shrinking a face of one colour keeps that colour, which is why level 3 can be
    // compared exactly.
    EXPECT_EQ(cube.D3DCubeTexture->GetLevelCount(), 4u);
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(FacePixel(cube.D3DCubeTexture, face, 0), FaceColor(face, 90)) << face;
        EXPECT_EQ(FacePixel(cube.D3DCubeTexture, face, 3), FaceColor(face, 90)) << "level 3 of face " << face;
    }
}

TEST_F(CubeTextureTest, MissingOrUnusableFilesLoadTheDefault)
{
    folder->WriteBytes("data/envmap/flat.dds", Dds(8, 90, false));
    // Stops after the magic and the first byte of the header size.
    folder->Write("data/envmap/broken.dds", "DDS \x7C");
    for (const char* name : {"data\\envmap\\none.dds", "data\\envmap\\flat.dds", "data\\envmap\\broken.dds"}) {
        CubeTexture cube(name);
        cube.Load();
        EXPECT_FALSE(cube.FromFile) << name;
        ASSERT_NE(cube.D3DCubeTexture, nullptr) << name;
        EXPECT_EQ(FacePixel(cube.D3DCubeTexture, 2, 0), FaceColor(2, 7)) << "the default's face";
        EXPECT_EQ(LogCount(std::string("Cube texture ") + name + " not found, loading default"), 1);
    }
}

TEST_F(CubeTextureTest, ARefusedFileLogsWhy)
{
    folder->WriteBytes("data/envmap/flat.dds", Dds(8, 90, false));
    folder->Write("data/envmap/broken.dds", "DDS \x7C");
    folder->Write("data/envmap/empty.dds", "");
    struct Case
    {
        const char* name;
        const char* reason; // null: the file is missing
    };
    // All four fall back to the default and differ only in the reason. The flat file is a valid
    // DDS without the cube flags, so it is refused for its content and not its format.
    const Case cases[] = {
        {"data\\envmap\\flat.dds", "not a cube map of six faces"},
        {"data\\envmap\\broken.dds", "not a DDS file"},
        {"data\\envmap\\empty.dds", "empty file"},
        {"data\\envmap\\none.dds", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CubeTexture cube(c.name);
        cube.Load();
        EXPECT_FALSE(cube.FromFile);
        ExpectDefaultLogged("Cube texture", c.name, c.reason);
    }
}

TEST_F(CubeTextureTest, AMissingDefaultLeavesTheCubeEmpty)
{
    // SetUp has just written this file, so it has to be removed here.
    std::filesystem::remove(folder->Path("data/default/default_cube.dds"));
    FrameClock::SetFrameStartTime(99);
    CubeTexture cube("data\\envmap\\none.dds");
    cube.Load(); // not fatal
    EXPECT_EQ(cube.D3DCubeTexture, nullptr);
    EXPECT_EQ(cube.lastUse, 99u) << "stamped in every case";
    EXPECT_EQ(LogCount("Default cube texture .\\data\\default\\default_cube.dds not found"), 1);
    // The stamp of 99 makes the cube count as loaded although it is empty. Without that, each use
    // would try the files again and log the failure once more.
    EXPECT_EQ(cube.GetD3DCubeTexture(), nullptr);
    EXPECT_EQ(LogCount("Cube texture data\\envmap\\none.dds not found"), 1) << "no reload while stamped";
}

TEST_F(CubeTextureTest, TheRegistrySharesAndReloadsCubes)
{
    folder->WriteBytes("data/envmap/noon_env.dds", Dds(8, 90));
    CubeTexture* cube = Resources::GetCubeTexture("data\\envmap\\noon_env.dds");
    ASSERT_NE(cube, nullptr);
    // Case and a leading ".\" do not matter: both spellings lead to the same object.
    EXPECT_EQ(Resources::GetCubeTexture(".\\DATA\\EnvMap\\Noon_Env.DDS"), cube);
    // Two lookups leave the count at 1, so a lookup does not add a reference.
    EXPECT_EQ(cube->refCount, 1);
    cube->Unload();
    EXPECT_EQ(cube->D3DCubeTexture, nullptr);
    // Zero marks the cube as not loaded, which makes the next GetD3DCubeTexture read the file
    // again.
    EXPECT_EQ(cube->lastUse, 0u);
    ASSERT_NE(cube->GetD3DCubeTexture(), nullptr) << "reloaded on its next use";
    EXPECT_TRUE(cube->FromFile);
}

} // namespace
