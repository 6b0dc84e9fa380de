// The catalog's preview pictures: where an item's preview lies, stored previews (".bmp", then ".jpg"), the picture
// preview of an imported picture judged by PIL, the shared records and their housekeeping, Refresh, and the bad
// input of landscape files (a path out of the program's folders, a truncated preview, a picture of extreme shape).

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/image/ImageUtils.h"
#include "core/io/DataFileSystem.h"
#include "engine/preview/PreviewCache.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "support/LogCapture.h"
#include "support/OutsideJudge.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed encode
// the caller goes on with whatever bytes there are.
std::vector<uint8_t> Encode(const Image32& picture, ImageFileFormat format)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ImageCodec::Encode(picture, format, bytes), D3D_OK);
    return bytes;
}

Image32 Flat(uint32_t w, uint32_t h, uint32_t argb)
{
    return Image32(w, h, argb);
}

// Gives each test a scratch folder, a file system and an empty cache of its own. Members are
// destroyed in reverse order, so the cache goes first and the folder last; references held by a
// test body are gone before either.
class PreviewCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The data folder is made before the file system is constructed.
        folder.MakeFolder("data/default");
        files = std::make_unique<DataFileSystem>();
    }

    // The colour of a preview's pixel (0x00RRGGBB).
    static uint32_t Pixel(const DibSection& dib, int x, int y)
    {
        // Works for 24 and 32 bits a pixel: the bytes lie as blue, green, red, and a fourth byte
        // is ignored.
        const int bytes = dib.BitsPerPixel() / 8;
        const uint8_t* p = dib.Row(y) + bytes * x;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }

    ScratchFolder folder;
    std::unique_ptr<DataFileSystem> files;
    PreviewCache cache;
};

TEST_F(PreviewCacheTest, AnItemsPreviewLiesInThePreviewFolderBesideIt)
{
    struct Case
    {
        // The preview path is formed from the item's text alone: "preview\preview_" goes in after
        // the last separator, of either kind, and the extension becomes ".bmp" while the case of
        // the name is kept. A path that climbs with ".." or starts at the root still gets a
        // preview path but is not writable.
        const char* item;
        const char* preview;
        bool writable;
    };
    const Case cases[] = {
        {"data\\plant\\rose.ism", "data\\plant\\preview\\preview_rose.bmp", true},
        {"data\\picture\\imported\\Gate.PNG", "data\\picture\\imported\\preview\\preview_Gate.bmp", true},
        {"data\\..\\..\\etc\\x.png", "data\\..\\..\\etc\\preview\\preview_x.bmp", false},
        {"/etc/x.png", "/etc/preview\\preview_x.bmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewCache::PreviewPath(c.item), c.preview) << c.item;
        EXPECT_EQ(PreviewCache::IsWritableItem(c.item), c.writable) << c.item;
    }
}

TEST_F(PreviewCacheTest, StoredPreviewsAreReadAsBmpThenJpegAndAShippedModelWithoutOneHasNone)
{
    folder.WriteBytes("data/plant/preview/preview_rose.bmp", Encode(Flat(112, 112, 0xFF204060), ImageFileFormat::Bmp));
    folder.WriteBytes("data/plant/preview/preview_fern.jpg", Encode(Flat(112, 112, 0xFF808080), ImageFileFormat::Jpg));
    std::unique_ptr<PreviewRef> rose = cache.GetPreview("data\\plant\\rose.ism");
    ASSERT_NE(rose->GetData(), nullptr);
    EXPECT_EQ(rose->GetData()->Width(), 112);
    EXPECT_EQ(Pixel(*rose->GetData(), 5, 5), 0x204060u);
    // No preview_fern.bmp was written, so the lookup has to go on to the ".jpg".
    std::unique_ptr<PreviewRef> fern = cache.GetPreview("data\\plant\\fern.ism");
    ASSERT_NE(fern->GetData(), nullptr);
    // A shipped model without a preview: none, and its record keeps its name.
    std::unique_ptr<PreviewRef> oak = cache.GetPreview("data\\plant\\oak.ism");
    EXPECT_EQ(oak->GetData(), nullptr);
    EXPECT_EQ(oak->GetKey(), "data\\plant\\oak.ism");
    // Asking for a preview that is not there must not leave a file behind for a shipped model.
    EXPECT_FALSE(std::filesystem::exists(folder.root / "data/plant/preview/preview_oak.bmp"));
}

TEST_F(PreviewCacheTest, AnImportedPictureBecomesACentredPreviewOnBlackThatPilReads)
{
    // 224 x 112, grey with a magenta column at x 100 .. 107.
    Image32 picture(224, 112, 0xFF6080A0);
    for (uint32_t y = 0; y < 112; ++y)
        for (uint32_t x = 100; x < 108; ++x)
            picture.At(x, y) = 0xFFFF00FF;
    folder.WriteBytes("data/picture/imported/wide.png", Encode(picture, ImageFileFormat::Png));
    std::unique_ptr<PreviewRef> preview = cache.GetImagePreview("data\\picture\\imported\\wide.png");
    ASSERT_NE(preview->GetData(), nullptr);
    const std::filesystem::path file = folder.root / "data/picture/imported/preview/preview_wide.bmp";
    ASSERT_TRUE(std::filesystem::exists(file));
    // 112 * 112 pixels of 3 bytes are 37,632, and the BMP headers add 54. A row of 336 bytes is a
    // multiple of 4 and needs no padding.
    EXPECT_EQ(std::filesystem::file_size(file), 37686u);
    // The skip comes after the checks on the file's existence and size, so these run even where
    // Python is missing.
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    // Halved to 112 x 56, the picture fills rows 28 to 83 and leaves black bands of (112 - 56) / 2
    // = 28 rows. The magenta column shrinks to x 50 to 53 and has to come out black; only 51 and
    // 52 are tested, clear of the edges where scaling may blend colours.
    const JudgeRun run = OutsideJudge::Run("import sys\n"
                                           "from PIL import Image\n"
                                           "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                           "assert im.size == (112, 112), im.size\n"
                                           "black = lambda rows: all(im.getpixel((x, y)) == (0, 0, 0)\n"
                                           "                         for y in rows for x in range(112))\n"
                                           "assert black(range(0, 28)) and black(range(84, 112)), 'bands'\n"
                                           "assert im.getpixel((10, 56)) == (0x60, 0x80, 0xA0), im.getpixel((10, 56))\n"
                                           "assert all(im.getpixel((x, 56)) == (0, 0, 0) for x in (51, 52)), 'key'\n"
                                           "print('ok')\n",
                                           {file.string()});
    ASSERT_TRUE(run.Ok()) << run.errors << run.output;
    EXPECT_EQ(run.output, "ok\n");
}

TEST_F(PreviewCacheTest, ReferencesInAnyCaseShareOneRecordFreedOnceBothAreGone)
{
    // Neither picture exists, yet a record is made: sharing and counting do not depend on a
    // preview having been found.
    std::unique_ptr<PreviewRef> first = cache.GetImagePreview("data\\picture\\Stone.jpg");
    std::unique_ptr<PreviewRef> second = cache.GetImagePreview("DATA\\PICTURE\\stone.JPG");
    EXPECT_EQ(first->Slot(), second->Slot());
    EXPECT_EQ(cache.RecordCount(), 1u);
    EXPECT_EQ(cache.UseCountAt(first->Slot()), 2);
    first.reset();
    // One reference is left, so the record has to survive this call; only after the second reset
    // may it be freed.
    cache.UnloadUnused(0);
    EXPECT_EQ(cache.RecordCount(), 1u);
    second.reset();
    cache.UnloadUnused(0);
    EXPECT_EQ(cache.RecordCount(), 0u);
    // The empty slot is taken again.
    std::unique_ptr<PreviewRef> third = cache.GetImagePreview("data\\picture\\other.jpg");
    EXPECT_EQ(third->Slot(), 0u);
}

TEST_F(PreviewCacheTest, RefreshRewritesTheFileAndCachesOnlyWhatIsShown)
{
    folder.WriteBytes("data/picture/imported/a.png", Encode(Flat(10, 10, 0xFF102030), ImageFileFormat::Png));
    cache.Refresh("data\\picture\\imported\\a.png");
    // Nothing refers to this item yet, so Refresh writes the file without leaving a record.
    EXPECT_EQ(cache.RecordCount(), 0u);
    const std::filesystem::path file = folder.root / "data/picture/imported/preview/preview_a.bmp";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::unique_ptr<PreviewRef> shown = cache.GetImagePreview("data\\picture\\imported\\a.png");
    ASSERT_NE(shown->GetData(), nullptr);
    // The pixel at (56, 56) is near the middle of the preview, so it shows the picture and not the
    // black around it.
    EXPECT_EQ(Pixel(*shown->GetData(), 56, 56), 0x102030u);
    // A new picture: the shown record takes it.
    folder.WriteBytes("data/picture/imported/a.png", Encode(Flat(10, 10, 0xFF405060), ImageFileFormat::Png));
    cache.Refresh("data\\picture\\imported\\a.png");
    // The data is asked for again through the reference, because Refresh may have put another
    // picture object in the record; a pointer kept from before must not be used.
    ASSERT_NE(shown->GetData(), nullptr);
    EXPECT_EQ(Pixel(*shown->GetData(), 56, 56), 0x405060u);
}

TEST_F(PreviewCacheTest, BadInputGivesNullOrTheDesignedDefaultAndTouchesNothingOutside)
{
    // The capture has to stand before the first request, or the warning would be missed.
    LogCapture log;
    // A missing imported picture is logged; a truncated preview reads as none.
    EXPECT_EQ(cache.GetImagePreview("data\\picture\\imported\\missing.png")->GetData(), nullptr);
    EXPECT_EQ(log.CountLines("Warning: Error reading data\\picture\\imported\\missing.png"), 1);
    const std::vector<uint8_t> bmp = Encode(Flat(112, 112, 0xFF00FF00), ImageFileFormat::Bmp);
    // 80 bytes are far too few for 112 x 112 pixels, so the file opens but cannot be read as a
    // picture. The item is not an imported one, so no preview is made in its place.
    folder.WriteBytes("data/plant/preview/preview_cut.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 80));
    EXPECT_EQ(cache.GetPreview("data\\plant\\cut.ism")->GetData(), nullptr);
    // A picture 300 times wider than high keeps a row of at least one pixel.
    folder.WriteBytes("data/picture/imported/strip.png", Encode(Flat(600, 2, 0xFF303030), ImageFileFormat::Png));
    std::unique_ptr<PreviewRef> strip = cache.GetImagePreview("data\\picture\\imported\\strip.png");
    ASSERT_NE(strip->GetData(), nullptr);
    // 600 x 2 scaled to a width of 112 would be 0.37 rows high, so one row is kept. Centred, it
    // lies at (112 - 1) / 2 = 55, the row read here.
    EXPECT_EQ(Pixel(*strip->GetData(), 56, 55), 0x303030u);
    // A path that leaves the program's folders is read but makes no folder and no file.
    const std::filesystem::path outside = folder.root.parent_path() / (folder.root.filename().string() + "-outside");
    std::filesystem::create_directories(outside / "imported");
    const std::vector<uint8_t> png = Encode(Flat(8, 8, 0xFF506070), ImageFileFormat::Png);
    {
        // The inner block closes the stream, so the whole picture is on disk before the cache
        // reads it.
        std::ofstream out(outside / "imported/p.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    const std::string escaped = "..\\" + outside.filename().string() + "\\imported\\p.png";
    std::unique_ptr<PreviewRef> far = cache.GetImagePreview(escaped);
    EXPECT_FALSE(std::filesystem::exists(outside / "imported/preview"));
    std::filesystem::remove_all(outside);
    // A style file without a preview shows the default style picture (missing here: none, no crash).
    EXPECT_EQ(cache.GetStylePreview("data\\style\\plain.sty")->GetData(), nullptr);
    folder.WriteBytes("data/default/default_style_preview.bmp",
                      Encode(Flat(112, 112, 0xFF112233), ImageFileFormat::Bmp));
    // A different style name gets a record of its own, so the null preview given for plain.sty
    // plays no part in this check.
    std::unique_ptr<PreviewRef> style = cache.GetStylePreview("data\\style\\other.sty");
    ASSERT_NE(style->GetData(), nullptr);
    EXPECT_EQ(Pixel(*style->GetData(), 1, 1), 0x112233u);
}

} // namespace
