/*
 * Covers a texture's life from file to device: loading and resizing, falling back to the default
 * picture, locking levels, unloading and reloading, and the conversions that rewrite pixels. Most
 * tests write a picture into the scratch data tree, load it through the fixture without
 * registering it, and read levels back with Pixels to compare exact values. Flags record which
 * treatments were applied; they stop a treatment from running twice and are dropped on unload.
 * Failures are checked through log lines and FatalError as well as through the pixels, and the
 * frame clock is set by hand so that use stamps can be predicted.
 */
#include "engine/resources/Texture.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "support/FatalError.h"
#include "tests/engine/TextureFixture.h"

namespace {

// Opaque magenta, the colour that loading with a colour key turns transparent.
constexpr uint32_t kMagenta = 0xFFFF00FF;

// A picture whose pixels differ, so copies and scaling show.
Image32 Gradient(uint32_t width, uint32_t height, uint32_t alpha = 255)
{
    Image32 picture(width, height);
    // Steps of 16 wrap after 16 pixels, so pictures up to 16 x 16 have no two pixels alike. Blue
    // stays at 0x40, which keeps the key colour out of the picture unless a test puts it in.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.At(x, y) = Image32::Argb(alpha, (x * 16) & 0xFF, (y * 16) & 0xFF, 0x40);
    return picture;
}

class TextureTest : public TextureFixture
{
protected:
    // A texture of the name, loaded at once (not registered).
    std::unique_ptr<Texture> Load(const std::string& name, bool colorKey = false, bool allowLarge = false)
    {
        auto texture = std::make_unique<Texture>(name);
        // Both options have to be set before Load, because they decide the pixel format and the
        // size limit it uses.
        texture->SetColorKey(colorKey);
        texture->SetAllowLarge(allowLarge);
        texture->Load();
        return texture;
    }
};

// ---- Loading ----

TEST_F(TextureTest, LoadedPicturesBecomePowersOfTwoWithinTheSizeLimit)
{
    struct Case
    {
        uint32_t width, height;
        bool allowLarge;
        uint16_t expectedWidth, expectedHeight;
    };
    // Sides round up to a power of two, at least 4 and at most 512, or 1024 when large textures
    // are allowed. So 700 becomes 1024 and is cut to 512 without the permission, 2000 is cut to
    // 1024, and 1 is raised to 4.
    const Case cases[] = {
        {300, 700, false, 512, 512}, {300, 700, true, 512, 1024}, {3, 3, false, 4, 4},
        {64, 32, false, 64, 32},     {2000, 10, true, 1024, 16},  {1, 1024, false, 4, 512},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The increment happens here, so the file written on the next line uses index - 1 to get
        // the same number. The texture name has a backslash where the path on disk has a slash.
        const std::string name = "data\\size" + std::to_string(index++) + ".png";
        WritePng("data/size" + std::to_string(index - 1) + ".png", Gradient(c.width, c.height));
        // The log keeps the lines of earlier cases, so the total is compared with its value just
        // before this load.
        const int before = LogCount("Resizing ");
        std::unique_ptr<Texture> texture = Load(name, false, c.allowLarge);
        EXPECT_EQ(texture->Width, c.expectedWidth) << name;
        EXPECT_EQ(texture->Height, c.expectedHeight) << name;
        EXPECT_TRUE(texture->IsFromFile());
        EXPECT_EQ(texture->GetLevelCount(), ImageResize::MipLevelCount(c.expectedWidth, c.expectedHeight));
        const std::string line = "Resizing " + name + " from " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " to " + std::to_string(c.expectedWidth) + "x" +
                                 std::to_string(c.expectedHeight);
        const bool resized = c.width != c.expectedWidth || c.height != c.expectedHeight;
        EXPECT_EQ(LogCount(line), resized ? 1 : 0) << line;
        EXPECT_EQ(LogCount("Resizing "), before + (resized ? 1 : 0));
    }
}

TEST_F(TextureTest, ResizingCopiesWithPointFiltering)
{
    // 3 x 2 to 4 x 4: the destination columns 0..3 take source columns 0, 1, 1, 2 (the pixel
    // under each destination pixel's centre).
    Image32 picture(3, 2);
    // Row 0 varies in red and row 1 in green, so a wrong row shows as clearly as a wrong column.
    for (uint32_t x = 0; x < 3; ++x) {
        picture.At(x, 0) = Image32::Argb(255, 10 * (x + 1), 0, 0);
        picture.At(x, 1) = Image32::Argb(255, 0, 10 * (x + 1), 0);
    }
    WritePng("data/odd.png", picture);
    std::unique_ptr<Texture> texture = Load("data\\odd.png");
    const Image32 level0 = Pixels(*texture);
    ASSERT_EQ(level0.Width(), 4u);
    ASSERT_EQ(level0.Height(), 4u);
    // Column x samples (x + 0.5) * 3 / 4, which is 0.375, 1.125, 1.875 and 2.625 before rounding
    // down. Rows work the same way: row 3 samples 3.5 * 2 / 4 = 1.75 and lands on source row 1.
    const uint32_t columns[] = {0, 1, 1, 2};
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(level0.At(x, 0), picture.At(columns[x], 0)) << x;
        EXPECT_EQ(level0.At(x, 3), picture.At(columns[x], 1)) << x;
    }
}

TEST_F(TextureTest, MissingOrBrokenFilesLoadTheDefault)
{
    std::vector<uint8_t> png;
    ASSERT_EQ(ImageCodec::Encode(Gradient(8, 8), ImageFileFormat::Png, png), D3D_OK);
    // Half a PNG still starts with a valid header, so the failure comes only while the pixels are
    // read. The header.png below keeps just the 8 signature bytes, and the garbage file has no
    // recognisable start at all.
    folder->Write("data/truncated.png", std::string(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
    folder->Write("data/garbage.jpg", std::string(300, '\x5A'));
    folder->Write("data/empty.bmp", "");
    folder->Write("data/header.png", std::string(png.begin(), png.begin() + 8));
    for (const char* name :
         {"data\\missing.png", "data\\truncated.png", "data\\garbage.jpg", "data\\empty.bmp", "data\\header.png"}) {
        std::unique_ptr<Texture> texture = Load(name);
        EXPECT_FALSE(texture->IsFromFile()) << name;
        // 16 x 8 is the size of the default picture, which shows that its pixels were loaded under
        // the missing file's name.
        EXPECT_EQ(texture->Width, 16) << name;
        EXPECT_EQ(texture->Height, 8) << name;
        EXPECT_TRUE(AllEqual(Pixels(*texture), kDefaultColor)) << name;
        EXPECT_EQ(LogCount(std::string("Texture ") + name + " not found, loading default"), 1) << name;
        EXPECT_NE(texture->lastUse, 0u);
    }
}

// Little-endian words into a byte string, for the hand-made headers below.
std::string Words(std::initializer_list<uint32_t> words)
{
    // The lowest byte goes first and the cast drops the higher ones: 54 becomes the bytes 36 00 00
    // 00 in hex.
    std::string out;
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>(w >> shift);
    return out;
}

// A file that is there but refused logs the reader's reason before the usual line, so that a
// broken file is not taken for a missing one; a missing file logs the usual line only.
TEST_F(TextureTest, ARefusedFileLogsTheReadersReason)
{
    std::vector<uint8_t> png;
    ASSERT_EQ(ImageCodec::Encode(Gradient(8, 8), ImageFileFormat::Png, png), D3D_OK);
    // The 8 signature bytes, 4 of length, 4 of chunk type and 13 of header data put the checksum
    // at offset 29. Flipping one bit breaks it and leaves the header fields themselves intact.
    png[29] ^= 0x01; // the header chunk's checksum
    folder->WriteBytes("data/checksum.png", png);
    // A bitmap header of 20000 x 20000 at 24 bits and a few bytes of rows.
    folder->Write("data/huge.bmp", "BM" + Words({0, 0, 54, 40, 20000, 20000}) + std::string("\x01\x00\x18\x00", 4) +
                                       Words({0, 0, 0, 0, 0, 0}) + std::string(64, '\0'));
    // A bitmap wrapping a PNG stream (compression 5, no bit count of its own).
    folder->Write("data/wrapped.bmp", "BM" + Words({0, 0, 54, 40, 8, 8}) + std::string("\x01\x00\x00\x00", 4) +
                                          Words({5, 0, 0, 0, 0, 0}) + std::string(png.begin(), png.end()));
    // A DDS file of a four-character code we do not read.
    std::string dds = "DDS " + Words({124, 0x1007, 4, 4}) + std::string(56, '\0') + Words({32, 4}) + "ATI2";
    // Pads the 128 bytes of magic and header and adds 64 bytes of picture data, so the refusal is
    // about the format and not about a short file.
    dds.resize(128 + 64, '\0');
    folder->Write("data/unknown.dds", dds);
    folder->Write("data/empty.png", "");
    struct Case
    {
        const char* name;
        const char* reason; // null: the file is missing
    };
    const Case cases[] = {
        {"data\\checksum.png", "PNG: IHDR: CRC error"},
        {"data\\huge.bmp", "picture too large (20000 x 20000)"},
        {"data\\wrapped.bmp", "unsupported bitmap compression"},
        {"data\\unknown.dds", "unsupported DDS pixel format"},
        {"data\\empty.png", "empty file"},
        {"data\\absent.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Texture> texture = Load(c.name);
        EXPECT_FALSE(texture->IsFromFile());
        EXPECT_TRUE(AllEqual(Pixels(*texture), kDefaultColor));
        // Takes the reason as a pointer, where null stands for a file that is absent and so has
        // only the usual line in the log.
        ExpectDefaultLogged("Texture", c.name, c.reason);
    }
}

TEST_F(TextureTest, AMissingDefaultTextureIsFatal)
{
    // Without the default picture there is nothing left to fall back on, so Load has to throw.
    std::filesystem::remove(folder->Path("data/default/default.jpg"));
    Texture texture("data\\missing.png");
    try {
        texture.Load();
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Default texture .\\data\\default\\default.jpg not found");
    }
    // The line about the missing file is written before the default is tried, so the log still
    // names the texture that started it.
    EXPECT_EQ(LogCount("Texture data\\missing.png not found, loading default"), 1);
}

TEST_F(TextureTest, FormatFollowsTheNameAndTheColorKey)
{
    // Alpha 128 everywhere; a TGA name (any case) keeps it, other names load opaque.
    WriteTga("data/leaf.TGA", Gradient(8, 8, 128));
    WritePng("data/leaf.png", Gradient(8, 8, 128), true);
    WritePng("data/leaf.tga.png", Gradient(8, 8, 128), true);
    struct Case
    {
        const char* name;
        GfxFormat format;
        bool transparent;
    };
    // The second name differs in case from the file on disk and must still find it; the default
    // picture would come out opaque.
    const Case cases[] = {
        {"data\\leaf.TGA", D3DFMT_A8R8G8B8, true},
        {"data\\LEAF.tga", D3DFMT_A8R8G8B8, true},
        {"data\\leaf.tga.png", D3DFMT_A8R8G8B8, true}, // ".tga" anywhere in the name
        {"data\\leaf.png", D3DFMT_X8R8G8B8, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Texture> texture = Load(c.name);
        EXPECT_EQ(FormatOf(*texture), c.format) << c.name;
        EXPECT_EQ(texture->IsTransparent(), c.transparent) << c.name;
        // An opaque format reads back as alpha 255 even though the file stored 128.
        EXPECT_EQ(Image32::AlphaOf(Pixels(*texture).At(3, 3)), c.transparent ? 128u : 255u) << c.name;
    }

    // A JPEG without the colour key is never transparent.
    WriteJpeg("data/photo.jpg", Gradient(16, 16));
    std::unique_ptr<Texture> photo = Load("data\\photo.jpg");
    EXPECT_EQ(FormatOf(*photo), D3DFMT_X8R8G8B8);
    EXPECT_FALSE(photo->IsTransparent());
}

TEST_F(TextureTest, TheColorKeyMakesMagentaTransparent)
{
    Image32 picture = Gradient(8, 8);
    picture.At(2, 3) = kMagenta;
    picture.At(7, 7) = kMagenta;
    WritePng("data/keyed.png", picture);
    std::unique_ptr<Texture> keyed = Load("data\\keyed.png", true);
    EXPECT_EQ(FormatOf(*keyed), D3DFMT_A8R8G8B8);
    EXPECT_TRUE(keyed->IsTransparent());
    const Image32 level0 = Pixels(*keyed);
    // Loading with the key clears the whole pixel, colour included, whereas SetAlpha with a key
    // keeps the colour and changes the alpha only.
    EXPECT_EQ(level0.At(2, 3), 0u) << "transparent black";
    EXPECT_EQ(level0.At(7, 7), 0u);
    EXPECT_EQ(level0.At(0, 0), picture.At(0, 0));

    // A keyed picture without magenta loads opaque: the flag is found again after loading.
    WritePng("data/plain.png", Gradient(8, 8));
    std::unique_ptr<Texture> plain = Load("data\\plain.png", true);
    // The key alone selects the format with alpha. Whether the texture counts as transparent
    // depends on the pixels found in it.
    EXPECT_EQ(FormatOf(*plain), D3DFMT_A8R8G8B8);
    EXPECT_FALSE(plain->IsTransparent());
}

// ---- Locks ----

TEST_F(TextureTest, NestedLocksShareOneDeviceLock)
{
    WritePng("data/lock.png", Gradient(8, 8));
    std::unique_ptr<Texture> texture = Load("data\\lock.png");
    uint32_t pitch = 0;
    // The last argument is the level. The pitch is in bytes, so 8 pixels of 4 bytes give 32, and a
    // caller that does not need it may pass null as the next line does.
    void* first = texture->Lock(0, &pitch, 0);
    void* second = texture->Lock(1, nullptr, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(pitch, 32u);
    GfxLockedRect probe;
    texture->Unlock(0);
    EXPECT_EQ(texture->LockRecords[0].lockCount, 1);
    // Locking the device texture directly bypasses the counter. It fails while the level is held
    // and succeeds only after the second Unlock, which shows that the device was locked once and
    // unlocked once.
    EXPECT_NE(texture->D3DTexture->LockRect(0, &probe, nullptr, 0), D3D_OK) << "level 0 is still locked";
    texture->Unlock(0);
    EXPECT_EQ(texture->LockRecords[0].lockCount, 0);
    ASSERT_EQ(texture->D3DTexture->LockRect(0, &probe, nullptr, 0), D3D_OK) << "unlocked";
    // Ends the probe's own lock, which LockRecords knows nothing about.
    texture->D3DTexture->UnlockRect(0);

    // Unlocking a level that is not locked does nothing; a lock of a level that does not exist
    // is a DirectX error.
    texture->Unlock(2);
    texture->Unlock(99);
    EXPECT_THROW(texture->Lock(0, nullptr, 99), FatalError);
    EXPECT_EQ(LogCount("DirectX error 8876086CH: D3DERR_INVALIDCALL"), 1);
}

// FromFile and AllowLarge survive an unload, while flags describing the pixels do not, because the
// next load starts again from the file.
TEST_F(TextureTest, UnloadForgetsDerivedStateAndTheNextUseReloads)
{
    WriteTga("data/leaf.tga", Gradient(8, 8, 100));
    std::unique_ptr<Texture> texture = Load("data\\leaf.tga", false, true);
    texture->Lock(0, nullptr, 1); // left locked: Unload must unlock it
    texture->SetBorderAlpha(0);
    ASSERT_TRUE(texture->GetFlags() & Texture::BorderAlphaDone);

    texture->Unload();
    EXPECT_EQ(texture->lastUse, 0u);
    EXPECT_EQ(texture->D3DTexture, nullptr);
    EXPECT_TRUE(texture->LockRecords.empty());
    EXPECT_EQ(texture->GetFlags(), Texture::FromFile | Texture::AllowLarge);

    FrameClock::SetFrameStartTime(5000);
    // The getter loads the texture on demand and stamps the current frame time, so the checks that
    // follow see the reloaded pixels.
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(texture->lastUse, 5000u);
    EXPECT_TRUE(texture->IsTransparent()) << "transparency found again";
    EXPECT_FALSE(texture->GetFlags() & Texture::BorderAlphaDone);
    // 100 is the alpha stored in the file. Had the border treatment survived the reload, this
    // corner would be 0.
    EXPECT_EQ(Image32::AlphaOf(Pixels(*texture).At(0, 0)), 100u) << "the border treatment is gone";
}

TEST_F(TextureTest, UseStampsTheFrameTimeAndIdleTexturesUnload)
{
    WritePng("data/idle.png", Gradient(8, 8));
    ResourceRegistry* registry = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
    FrameClock::SetFrameStartTime(3000);
    Texture* idle = Resources::GetTexture("data\\idle.png");
    Texture* held = Resources::GetTexture("data\\default\\default.jpg");
    // A second holder besides the registry, which exempts this texture from the idle pass however
    // old its stamp is.
    held->AddRef();
    EXPECT_EQ(idle->lastUse, 3000u);
    FrameClock::SetFrameStartTime(4000);
    // The limit is exclusive: a texture goes when its stamp is below the number passed, so 3000
    // survives a limit of 3000 and falls to 3001.
    registry->UnloadUnused(3000);
    EXPECT_TRUE(idle->IsLoaded()) << "used at 3000, not before";
    registry->UnloadUnused(3001);
    EXPECT_FALSE(idle->IsLoaded());
    EXPECT_TRUE(held->IsLoaded()) << "held by someone besides the registry";
    held->Release();
    // The reload stamps the frame time set above, 4000, and not the time of the first load.
    EXPECT_EQ(idle->GetHeight(), 8) << "reloads on its next use";
    EXPECT_EQ(idle->lastUse, 4000u);
}

// ---- Created textures and conversions ----

TEST_F(TextureTest, CreatedTexturesCountAsLoaded)
{
    Texture texture("__made__");
    FrameClock::SetFrameStartTime(700);
    texture.Create(8, 4, 1, D3DFMT_A8R8G8B8);
    // A texture made in code counts as coming from a file, so this flag tells real content from
    // the default picture and does not prove that a file exists.
    EXPECT_TRUE(texture.IsFromFile());
    EXPECT_EQ(texture.lastUse, 700u);
    EXPECT_EQ(texture.GetLevelCount(), 1u);
    EXPECT_EQ(texture.Width, 8);
    texture.DetectTransparency();
    EXPECT_TRUE(texture.IsTransparent()) << "a new A8R8G8B8 texture is transparent black";

    Texture sixteen("__sixteen__");
    // A level count of 0 asks for the full chain: 4 x 4, 2 x 2 and 1 x 1 make three levels.
    sixteen.Create(4, 4, 0, D3DFMT_A4R4G4B4);
    EXPECT_EQ(sixteen.GetLevelCount(), 3u);
    sixteen.DetectTransparency();
    EXPECT_TRUE(sixteen.IsTransparent());

    Texture bad("__bad__");
    // A side of zero is refused by an exception, so a caller cannot carry on with a texture that
    // was never made.
    EXPECT_THROW(bad.Create(0, 4, 1, D3DFMT_A8R8G8B8), FatalError);
}

TEST_F(TextureTest, ResizeConvertsWithoutLogging)
{
    WritePng("data/square.png", Gradient(8, 8));
    std::unique_ptr<Texture> texture = Load("data\\square.png");
    ASSERT_EQ(FormatOf(*texture), D3DFMT_X8R8G8B8);
    const Image32 before = Pixels(*texture);
    // The device pointer is kept because an unchanged pointer shows that no new texture was
    // created and copied into.
    GfxTexture* old = texture->D3DTexture;
    texture->Resize(8, 8, D3DFMT_X8R8G8B8, true, true);
    EXPECT_EQ(texture->D3DTexture, old) << "size and format match: nothing happens";

    texture->Resize(8, 8, D3DFMT_A8R8G8B8, true, true);
    EXPECT_EQ(FormatOf(*texture), D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixels(*texture), before);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    // The new format can hold alpha, but the pixels converted from the opaque format have 255
    // everywhere, so the texture stays opaque.
    EXPECT_FALSE(texture->IsTransparent());
    EXPECT_EQ(LogCount("Resizing "), 0);

    texture->Resize(4, 2, D3DFMT_A8R8G8B8, false, false);
    EXPECT_EQ(texture->Width, 4);
    EXPECT_EQ(texture->Height, 2);
    // Going from 8 x 8 to 4 x 2, column 1 samples 1.5 * 2 = 3 and row 1 samples 1.5 * 4 = 6, hence
    // the source pixel (3, 6).
    EXPECT_EQ(Pixels(*texture).At(1, 1), before.At(3, 6)) << "point filtering";
}

TEST_F(TextureTest, SetAlphaKeyOnlyTouchesTheKeyColor)
{
    Image32 picture = Gradient(8, 8);
    picture.At(1, 1) = kMagenta;
    WritePng("data/sprite.png", picture);
    std::unique_ptr<Texture> texture = Load("data\\sprite.png");

    // Alpha 255 on the key colour changes nothing and leaves the flag as it was.
    texture->SetAlpha(255, 0x123456, true);
    EXPECT_FALSE(texture->IsTransparent());
    EXPECT_EQ(Pixels(*texture), picture);

    texture->SetAlpha(0, kMagenta, true);
    EXPECT_TRUE(texture->IsTransparent());
    const Image32 level0 = Pixels(*texture);
    EXPECT_EQ(level0.At(1, 1), 0x00FF00FFu) << "alpha 0, colour kept";
    EXPECT_EQ(level0.At(2, 1), picture.At(2, 1));
    // The first pixel of level 1 covers the 2 x 2 block that contains (1, 1), so the cleared pixel
    // pulls its alpha below 255.
    EXPECT_LT(Image32::AlphaOf(Pixels(*texture, 1).At(0, 0)), 255u) << "the lower levels are rebuilt";

    // With the last argument false the key is not consulted, and a pixel of another colour gets
    // the alpha as well.
    texture->SetAlpha(77, 0, false);
    EXPECT_EQ(Image32::AlphaOf(Pixels(*texture).At(5, 6)), 77u);
}

TEST_F(TextureTest, FadeAlphaByLevelRisesFromTransparentToOpaque)
{
    WritePng("data/fade.png", Gradient(16, 16));
    std::unique_ptr<Texture> texture = Load("data\\fade.png");
    // Applied first so that the fade has a detail treatment to undo. The flags checked below show
    // DetailDone gone, since a texture carries one of the two treatments at a time.
    texture->MakeDetailTexture(false);
    texture->FadeAlphaByLevel();
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    // t = 1 - i / 4; alpha = (1 - t t) 255, truncated.
    const uint32_t expected[] = {0, 111, 191, 239, 255};
    for (uint32_t level = 0; level < 5; ++level) {
        const Image32 pixels = Pixels(*texture, level);
        for (size_t i = 0; i < pixels.PixelCount(); ++i)
            ASSERT_EQ(Image32::AlphaOf(pixels.Bits()[i]), expected[level]) << "level " << level;
    }
    EXPECT_EQ(FormatOf(*texture), D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetFlags() & (Texture::Transparent | Texture::MipFadeDone | Texture::DetailDone),
              Texture::Transparent | Texture::MipFadeDone);

    // Once only.
    texture->SetAlpha(200, 0, false);
    texture->FadeAlphaByLevel();
    EXPECT_EQ(Image32::AlphaOf(Pixels(*texture).At(0, 0)), 200u);
}

TEST_F(TextureTest, DetailTexturesPullColorsTowardGrey)
{
    // 512 x 512: ten levels.
    Image32 picture(512, 512);
    // Squares of 8 pixels alternate, starting with black at the origin. That is why (0, 0) reads
    // the dark colour and (8, 0) the bright one.
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x)
            picture.At(x, y) = ((x / 8 + y / 8) % 2) ? 0xFFFFC800u : 0xFF000000u; // (255, 200, 0) or black
    WritePng("data/near.png", picture);
    WritePng("data/far.png", picture);

    std::unique_ptr<Texture> fading = Load("data\\near.png");
    // The opposite order to the fade test: here the detail treatment drops the fade, its flags and
    // the alpha format.
    fading->FadeAlphaByLevel();
    fading->MakeDetailTexture(true);
    ASSERT_EQ(fading->GetLevelCount(), 10u);
    EXPECT_EQ(FormatOf(*fading), D3DFMT_X8R8G8B8);
    EXPECT_EQ(fading->GetFlags() & (Texture::Transparent | Texture::MipFadeDone | Texture::DetailDone),
              Texture::DetailDone);
    const Image32 level0 = Pixels(*fading);
    // Factor 255 keeps the contrast: 255 -> 254, 200 -> 199, 0 -> 0.
    EXPECT_EQ(level0.At(8, 0) & 0xFFFFFF, 0xFEC700u);
    EXPECT_EQ(level0.At(0, 0) & 0xFFFFFF, 0x000000u);
    // With true the contrast falls along the chain and reaches zero at the last level, where the
    // formula leaves 128, or 0x80, in each channel.
    EXPECT_TRUE(AllEqual(Pixels(*fading, 9), 0xFF808080u)) << "the last level is flat grey";

    std::unique_ptr<Texture> constant = Load("data\\far.png");
    // With false the contrast is the constant one, so level 0 is already pulled toward grey: black
    // rises by 83 and 255 drops to 172.
    constant->MakeDetailTexture(false);
    // Factor 89: 255 -> 172, 200 -> 153, 0 -> 83 (the shift rounds down).
    const Image32 far0 = Pixels(*constant);
    EXPECT_EQ(far0.At(8, 0) & 0xFFFFFF, 0xAC9953u);
    EXPECT_EQ(far0.At(0, 0) & 0xFFFFFF, 0x535353u);

    // Once only.
    constant->MakeDetailTexture(true);
    EXPECT_EQ(Pixels(*constant).At(8, 0) & 0xFFFFFF, 0xAC9953u);
}

TEST_F(TextureTest, SetBorderAlphaMarksTheOuterRowsAndColumnsOfEveryLevel)
{
    WritePng("data/tile.png", Gradient(8, 8));
    std::unique_ptr<Texture> texture = Load("data\\tile.png");
    texture->SetBorderAlpha(10);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    for (uint32_t level = 0; level < 4; ++level) {
        const Image32 pixels = Pixels(*texture, level);
        for (uint32_t y = 0; y < pixels.Height(); ++y) {
            for (uint32_t x = 0; x < pixels.Width(); ++x) {
                // Adding 1 to the coordinate avoids subtracting from an unsigned size. The 2 x 2
                // and 1 x 1 levels are border throughout, while 4 x 4 keeps an inner block of 2 x
                // 2.
                const bool border = x == 0 || y == 0 || x + 1 == pixels.Width() || y + 1 == pixels.Height();
                EXPECT_EQ(Image32::AlphaOf(pixels.At(x, y)), border ? 10u : 255u)
                    << "level " << level << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(texture->GetFlags() & (Texture::Transparent | Texture::BorderAlphaDone),
              Texture::Transparent | Texture::BorderAlphaDone);
}

TEST_F(TextureTest, GetImageSizeAnswersThePictureFile)
{
    WritePng("data/photo.png", Gradient(300, 700));
    // Large textures are not allowed here, so 300 x 700 loads as 512 x 512. The two sizes differ,
    // which tells the file's answer from the texture's own.
    std::unique_ptr<Texture> texture = Load("data\\photo.png");
    uint32_t width = 0, height = 0;
    texture->GetImageSize(&width, &height);
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 700u);
    // Either pointer may be left null when the caller wants one side only; the width is passed as
    // null here.
    texture->GetImageSize(nullptr, &height);
    EXPECT_EQ(height, 700u);

    // Gone from disk: the texture's own size.
    std::filesystem::remove(folder->Path("data/photo.png"));
    texture->GetImageSize(&width, &height);
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(height, 512u);
    // Neither a file nor a loaded texture exists, so the answer is 0 x 0. Asking for the size must
    // not trigger a load, which would bring in the default picture and its 16 x 8.
    Texture never("data\\never.png");
    never.GetImageSize(&width, &height);
    EXPECT_EQ(width, 0u) << "without loading";
    EXPECT_FALSE(never.IsLoaded());
}

// The size read stands while the file is there, until the texture is loaded again: another picture written under
// the name is read then.
TEST_F(TextureTest, GetImageSizeReadsTheFileAgainOnceTheTextureIsLoadedAgain)
{
    WritePng("data/photo.png", Gradient(300, 700));
    std::unique_ptr<Texture> texture = Load("data\\photo.png");
    uint32_t width = 0, height = 0;
    texture->GetImageSize(&width, &height);
    EXPECT_EQ(width, 300u);
    // The new picture replaces the file while the size already read is still remembered, so the
    // next query answers 300 and only Load makes it look again.
    WritePng("data/photo.png", Gradient(40, 20));
    texture->GetImageSize(&width, &height);
    EXPECT_EQ(width, 300u);
    texture->Load();
    texture->GetImageSize(&width, &height);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 20u);
}

TEST_F(TextureTest, TextureLockHoldsTheLevelForItsScope)
{
    Texture texture("__scoped__");
    texture.Create(4, 4, 2, D3DFMT_A8R8G8B8);
    {
        // Level 1 of a 4 x 4 texture is 2 x 2, and two pixels of 4 bytes make the pitch of 8
        // checked below.
        TextureLock lock(texture, 0, 1);
        ASSERT_NE(lock.Bits(), nullptr);
        EXPECT_EQ(lock.Pitch(), 8u);
        EXPECT_EQ(texture.LockRecords[1].lockCount, 1);
    }
    // There is one lock record for each of the two levels. The records outlive the scope, but the
    // count and the pointer are cleared, so nobody can go on using the bits of an unlocked level.
    ASSERT_EQ(texture.LockRecords.size(), 2u);
    EXPECT_EQ(texture.LockRecords[1].lockCount, 0);
    EXPECT_EQ(texture.LockRecords[1].bits, nullptr);
}

} // namespace
