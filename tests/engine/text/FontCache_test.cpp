// The text textures: one texture per text and font, texts that differ only in
// case kept apart, the least recently used slot making room once all 128 are
// taken, the size rules and the transparent background.

#include "engine/text/FontCache.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "core/io/ResourceRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "core/text/TextUtils.h"
#include "platform/gfx/Image32.h"
#include "support/GuiApplication.h"
#include "tests/engine/TextureFixture.h"

namespace {

// Each test gets a fresh cache on top of the texture fixture, so no slot, time stamp or texture
// reference is carried from one test to the next.
class FontCacheTest : public TextureFixture
{
public:
    // Qt can measure and paint text only while a GUI application exists, so one is started for the
    // whole suite before the first SetUp.
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only; without this question
        // the cache would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        BRELLOW_REQUIRE_GUI();
        // A known start time makes the slots' ages comparable; the eviction test counts its own
        // times up from the same 1000.
        FrameClock::SetFrameStartTime(1000);
        cache = std::make_unique<FontCache>();
    }

    void TearDown() override
    {
        // The cache goes first, so that it gives back its texture references while the base
        // fixture is still standing.
        cache.reset();
        TextureFixture::TearDown();
    }

    // Level 0 of the texture as a picture.
    static Image32 Level0(Texture& texture)
    {
        Image32 picture(texture.GetWidth(), texture.GetHeight());
        TextureLock lock(texture, 1, 0);
        const auto* bits = static_cast<const uint8_t*>(lock.Bits());
        // The rows are copied one at a time because the locked pitch may be larger than the four
        // bytes per pixel that a row of the picture holds.
        for (uint32_t y = 0; y < picture.Height(); ++y)
            std::memcpy(picture.Row(y), bits + static_cast<size_t>(y) * lock.Pitch(), picture.Width() * 4);
        return picture;
    }

    // Measures by the text layer itself, so the expected widths do not depend on the cache. EXPECT
    // is used because a gtest ASSERT cannot stand in a function that returns a value.
    static int32_t MeasuredWidth(const TextFont& font, const std::string& text)
    {
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_TRUE(QtTextPainter::Measure(font, text, width, height));
        return width;
    }

    std::unique_ptr<FontCache> cache;
};

TEST_F(FontCacheTest, TheFontsAreDejaVuSansAtTheScreenSizesOfTheirPoints)
{
    EXPECT_EQ(cache->GetFont(0).family, "DejaVu Sans");
    // The pixel sizes fit 96 pixels to the inch: 14 * 96 / 72 = 18.67 gives 19, and 10 * 96 / 72 =
    // 13.33 gives 13.
    EXPECT_EQ(cache->GetFont(0).pixelSize, 19) << "14 points";
    EXPECT_EQ(cache->GetFont(1).family, "DejaVu Sans");
    EXPECT_EQ(cache->GetFont(1).pixelSize, 13) << "10 points";
    // The addresses are compared, so a number without a font of its own gets font 0 itself.
    // TextTexture is stricter and refuses such numbers.
    EXPECT_EQ(&cache->GetFont(7), &cache->GetFont(0));
}

TEST_F(FontCacheTest, OneTextInBothFontsGivesTwoTexturesOfTheirOwnSizes)
{
    TextExtent large;
    TextExtent small;
    Texture* first = cache->TextTexture("Oak tree", 0, large);
    Texture* second = cache->TextTexture("Oak tree", 1, small);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The font is part of a slot's key: the same text lies in two slots at once.
    EXPECT_NE(cache->FindSlot("Oak tree", 0), cache->FindSlot("Oak tree", 1));
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_EQ(large.width, MeasuredWidth(cache->GetFont(0), "Oak tree"));

    // Asked again: the same textures and extents, nothing painted anew.
    TextExtent again;
    EXPECT_EQ(cache->TextTexture("Oak tree", 0, again), first);
    EXPECT_EQ(again.width, large.width);
    EXPECT_EQ(again.height, large.height);
}

TEST_F(FontCacheTest, TextsThatDifferOnlyInCaseKeepTextures)
{
    TextExtent size;
    Texture* mixed = cache->TextTexture("Oak", 0, size);
    ASSERT_NE(mixed, nullptr);
    // The picture is copied before the second text is asked for; otherwise a texture painted over
    // by "OAK" would be compared with itself.
    const Image32 mixedPicture = Level0(*mixed);
    Texture* upper = cache->TextTexture("OAK", 0, size);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(mixed, upper);
    // The names have to differ even when case is ignored, since a lookup by name without regard to
    // case would otherwise give both labels one texture.
    EXPECT_FALSE(EqualsNoCase(mixed->GetName(), upper->GetName()));
    EXPECT_FALSE(Level0(*upper) == mixedPicture);
    EXPECT_TRUE(Level0(*mixed) == mixedPicture) << "the first label keeps its own text";
    EXPECT_EQ(cache->TextTexture("Oak", 0, size), mixed);
}

TEST_F(FontCacheTest, The129thTextTakesTheSlotUsedLongestAgo)
{
    std::vector<Texture*> textures;
    for (int i = 0; i < FontCache::kSlotCount; ++i) {
        // Each label gets its own time, 1000 to 1127, so that there is exactly one oldest slot and
        // no tie to break.
        FrameClock::SetFrameStartTime(1000 + static_cast<uint32_t>(i));
        TextExtent size;
        textures.push_back(cache->TextTexture("label " + std::to_string(i), 0, size));
        ASSERT_NE(textures.back(), nullptr);
    }
    // 128 different pointers show that no slot was reused while free ones were left.
    EXPECT_EQ(std::set<Texture*>(textures.begin(), textures.end()).size(), size_t{FontCache::kSlotCount});

    // Label 0 is used again, so label 1 is now the one used longest ago.
    FrameClock::SetFrameStartTime(2000);
    TextExtent size;
    cache->TextTexture("label 0", 0, size);
    // The slot number has to be read before the eviction, because afterwards the text can no
    // longer be found.
    const int32_t slotOfLabel1 = cache->FindSlot("label 1", 0);
    ASSERT_GE(slotOfLabel1, 0);

    FrameClock::SetFrameStartTime(2001);
    Texture* newest = cache->TextTexture("label 128", 0, size);
    EXPECT_EQ(cache->FindSlot("label 1", 0), -1) << "evicted";
    EXPECT_EQ(cache->FindSlot("label 128", 0), slotOfLabel1);
    EXPECT_EQ(newest, textures[1]) << "the slot's texture, made anew";
    EXPECT_GE(cache->FindSlot("label 0", 0), 0);
    EXPECT_GE(cache->FindSlot("label 2", 0), 0);

    // The evicted text is painted anew in the slot then used longest ago.
    FrameClock::SetFrameStartTime(2002);
    // Label 2, used at 1002, is now the oldest, behind label 0 at 2000 and label 128 at 2001.
    // Looking it up here must not count as a use, or the next text would evict another slot.
    const int32_t slotOfLabel2 = cache->FindSlot("label 2", 0);
    Texture* repainted = cache->TextTexture("label 1", 0, size);
    ASSERT_NE(repainted, nullptr);
    EXPECT_EQ(cache->FindSlot("label 1", 0), slotOfLabel2);
    EXPECT_EQ(cache->FindSlot("label 2", 0), -1);
}

TEST_F(FontCacheTest, ALongTextGetsTheLargestTextureAndItsWholeWidth)
{
    std::string text;
    // The text grows until it is wider than the largest texture, whatever the exact width of a
    // letter is.
    while (MeasuredWidth(cache->GetFont(0), text) < 700)
        text += "W";
    TextExtent size;
    Texture* texture = cache->TextTexture(text, 0, size);
    ASSERT_NE(texture, nullptr);
    EXPECT_GE(size.width, 700);
    EXPECT_EQ(size.width, MeasuredWidth(cache->GetFont(0), text));
    // The texture stops at 512 while the extent keeps the full width of 700 or more, so a caller
    // cannot take the extent for the texture's size. The height of 22 goes up to the next power of
    // two, 32.
    EXPECT_EQ(texture->GetWidth(), 512);
    EXPECT_EQ(texture->GetHeight(), 32) << "a 22-pixel line";
}

TEST_F(FontCacheTest, TexturesArePowersOfTwoAtLeastFour)
{
    TextExtent size;
    Texture* dot = cache->TextTexture(".", 1, size);
    ASSERT_NE(dot, nullptr);
    // An extent of at most 4 pixels brings the lower limit into play: the texture is 4 wide even
    // for a narrower dot.
    EXPECT_LE(size.width, 4);
    EXPECT_EQ(dot->GetWidth(), 4);
    EXPECT_EQ(dot->GetHeight(), 16);

    // An empty text is measured, kept and painted like any other.
    Texture* empty = cache->TextTexture("", 0, size);
    ASSERT_NE(empty, nullptr);
    // Nothing is painted across, but the line height remains, and the texture still has the
    // smallest width of 4.
    EXPECT_EQ(size.width, 0);
    EXPECT_GT(size.height, 0);
    EXPECT_EQ(empty->GetWidth(), 4);
    EXPECT_GE(cache->FindSlot("", 0), 0);
}

TEST_F(FontCacheTest, TheBackgroundIsTransparentAndTheTextOpaque)
{
    TextExtent size;
    Texture* texture = cache->TextTexture("Hedge 12'", 0, size);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsTransparent());
    const Image32 picture = Level0(*texture);
    size_t opaque = 0;
    for (uint32_t y = 0; y < picture.Height(); ++y) {
        for (uint32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t pixel = picture.At(x, y);
            const uint32_t alpha = Image32::AlphaOf(pixel);
            ASSERT_TRUE(alpha == 0 || alpha == 255) << x << "," << y;
            // Colour and alpha are tied together: a pixel of 0x00000000 passes and so does a grey
            // 0xFF404040, but an opaque black 0xFF000000 fails, as does a grey with partial alpha.
            if ((pixel & 0xFFFFFFu) == 0)
                EXPECT_EQ(alpha, 0u) << "black is the background, at " << x << "," << y;
            else
                EXPECT_EQ(alpha, 255u) << "text, edges included, is opaque, at " << x << "," << y;
            if (alpha == 255) {
                ++opaque;
                // One column of slack is left for smoothed edges: with an extent of 60, column 60
                // may still be lit but column 61 may not.
                EXPECT_LT(x, static_cast<uint32_t>(size.width) + 1) << "text beyond its extent";
                EXPECT_EQ(Image32::RedOf(pixel), Image32::BlueOf(pixel)) << "grey levels only";
            }
        }
    }
    // Without a least count, an entirely empty picture would pass every check in the loop above.
    EXPECT_GT(opaque, 40u);
    // The middle of the glyphs is white.
    bool white = false;
    for (size_t i = 0; i < picture.PixelCount(); ++i)
        white = white || picture.Bits()[i] == 0xFFFFFFFFu;
    EXPECT_TRUE(white);
}

TEST_F(FontCacheTest, OtherFontNumbersGiveNothing)
{
    // The extent starts at 5 by 5, so the zero below proves that a refused call clears it rather
    // than leaving it alone.
    TextExtent size{5, 5};
    EXPECT_EQ(cache->TextTexture("Oak", 2, size), nullptr);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(cache->TextTexture("Oak", -1, size), nullptr);
}

TEST_F(FontCacheTest, TheCacheLetsGoOfItsTexturesWhenItGoes)
{
    TextExtent size;
    Texture* texture = cache->TextTexture("Rose", 0, size);
    ASSERT_NE(texture, nullptr);
    // Two holders are expected, so after the cache is gone the registry's reference keeps the
    // texture alive and its count can still be read.
    EXPECT_EQ(texture->refCount, 2) << "the registry's and the slot's";
    cache.reset();
    EXPECT_EQ(texture->refCount, 1);
}

// Without the GUI application no text can be measured: nothing is cached.
class FontCacheWithoutTextLayerTest : public TextureFixture
{
};

// This suite starts no GUI application of its own. A refused text must also leave no slot behind,
// or a later call would find a label without a picture.
TEST_F(FontCacheWithoutTextLayerTest, AnswersNullAndKeepsNothing)
{
    // The application belongs to the whole process, so one left running by another suite would
    // take away the condition tested here.
    if (QtTextPainter::IsAvailable())
        GTEST_SKIP() << "a GUI application of another suite is still running";
    FontCache cache;
    TextExtent size;
    EXPECT_EQ(cache.TextTexture("Oak", 0, size), nullptr);
    EXPECT_EQ(cache.FindSlot("Oak", 0), -1);
}

} // namespace
