// The text layer: DejaVu Sans for every designed face, the screen sizes of
// point sizes, measuring and painting into opaque and premultiplied pictures.

#include "platform/text/QtTextPainter.h"

#include <string>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include "platform/gfx/Image32.h"
#include "support/GuiApplication.h"

namespace {

// One application serves the whole suite, because the fonts need it. The GUI check runs before
// each test.
class QtTextPainterTest : public testing::Test
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("platform_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override { BRELLOW_REQUIRE_GUI(); }

    static TextFont Font(int32_t pixels) { return TextFont{QtTextPainter::kFace, pixels, 400}; }
};

TEST_F(QtTextPainterTest, EveryDesignedFaceIsDejaVuSansAndItIsInstalled)
{
    // The empty name is among the cases and also maps to DejaVu Sans.
    for (const char* face : {"MS Shell Dlg", "Arial", "Trebuchet MS", ""})
        EXPECT_EQ(QtTextPainter::FamilyFor(face), "DejaVu Sans") << face;
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    // QFontInfo reports the font that was really matched, so a substitute for a missing DejaVu
    // Sans would appear under its own family name.
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans") << "fonts-dejavu-core is installed";
}

TEST_F(QtTextPainterTest, PointSizesAreTheirScreenSizesAtNinetySixDotsAnInch)
{
    // A point is 1/72 inch, so the size is points * 96 / 72, rounded to the nearest: 8 gives 10.67
    // and so 11, 10 gives 13.33 and so 13, 14 gives 18.67 and so 19.
    EXPECT_EQ(QtTextPainter::PixelsForPoints(8), 11);
    EXPECT_EQ(QtTextPainter::PixelsForPoints(10), 13);
    EXPECT_EQ(QtTextPainter::PixelsForPoints(14), 19);
    EXPECT_EQ(QtTextPainter::PixelsForPoints(0), 0);
}

TEST_F(QtTextPainterTest, ALineHeightGivesTheLargestSizeThatFits)
{
    EXPECT_EQ(QtTextPainter::PixelSizeForLineHeight("DejaVu Sans", 400, 13), 11) << "the UI font's 13-pixel line";
    // The answer is checked from both sides: text of this size measures at most 14 pixels high and
    // one size more goes over, so no larger size would fit.
    const int32_t size = QtTextPainter::PixelSizeForLineHeight("DejaVu Sans", 400, 14);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(QtTextPainter::Measure(Font(size), "x", width, height));
    EXPECT_LE(height, 14);
    ASSERT_TRUE(QtTextPainter::Measure(Font(size + 1), "x", width, height));
    EXPECT_GT(height, 14);
}

TEST_F(QtTextPainterTest, MeasuresTheAdvanceAndTheLineHeight)
{
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(QtTextPainter::Measure(Font(19), "Dimension 12' 6\"", width, height));
    QFont font("DejaVu Sans");
    font.setPixelSize(19);
    // The expected numbers come from Qt's own metrics at the same pixel size, so the test holds no
    // font-specific widths.
    const QFontMetrics metrics(font);
    EXPECT_EQ(width, metrics.horizontalAdvance("Dimension 12' 6\""));
    EXPECT_EQ(height, metrics.height());
    // An empty text has no width but still has the height of a line.
    ASSERT_TRUE(QtTextPainter::Measure(Font(19), "", width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, metrics.height());
    // UTF-8 text: one character, not two.
    int32_t one = 0;
    // These two bytes are one accented e, as wide as the plain letter. Read byte by byte they
    // would be two characters and measure wider.
    ASSERT_TRUE(QtTextPainter::Measure(Font(19), "\xC3\xA9", one, height));
    int32_t plain = 0;
    ASSERT_TRUE(QtTextPainter::Measure(Font(19), "e", plain, height));
    EXPECT_EQ(one, plain);
}

TEST_F(QtTextPainterTest, PaintsOverAnOpaquePicture)
{
    Image32 picture(64, 24, 0xFF000000u);
    ASSERT_TRUE(QtTextPainter::Draw(Font(19), "Oak", picture, 0, 0, 0xFFFFFFFFu, TextTarget::Opaque));
    size_t white = 0;
    size_t grey = 0;
    for (size_t i = 0; i < picture.PixelCount(); ++i) {
        const uint32_t pixel = picture.Bits()[i];
        // Text over an opaque picture must leave each pixel opaque. ASSERT stops at the first bad
        // pixel instead of reporting up to 64 * 24 of them.
        ASSERT_EQ(Image32::AlphaOf(pixel), 255u);
        ASSERT_EQ(Image32::RedOf(pixel), Image32::GreenOf(pixel)) << "grey levels, no sub-pixel colours";
        // The comparison adds 1 or 0. Fully covered pixels count as white, and those between the
        // black ground and the white text as grey.
        white += pixel == 0xFFFFFFFFu;
        grey += pixel != 0xFFFFFFFFu && pixel != 0xFF000000u;
    }
    EXPECT_GT(white, 30u);
    EXPECT_GT(grey, 10u) << "anti-aliased edges";
}

TEST_F(QtTextPainterTest, PaintsCoverageIntoAPremultipliedPicture)
{
    Image32 picture(64, 24, 0);
    // The colour has alpha 128, red 255, green 128 and blue 0. Multiplied by its alpha, a fully
    // covered pixel holds about 128 red and 64 green.
    ASSERT_TRUE(QtTextPainter::Draw(Font(19), "Oak", picture, 2, 1, 0x80FF8000u, TextTarget::Premultiplied));
    size_t painted = 0;
    for (uint32_t y = 0; y < picture.Height(); ++y) {
        for (uint32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t pixel = picture.At(x, y);
            const uint32_t alpha = Image32::AlphaOf(pixel);
            // One step above 128 leaves room for rounding.
            ASSERT_LE(alpha, 129u) << "half the colour's alpha at most";
            // In a premultiplied picture no colour channel may exceed the alpha of its pixel.
            ASSERT_LE(Image32::RedOf(pixel), alpha);
            ASSERT_LE(Image32::GreenOf(pixel), alpha);
            ASSERT_EQ(Image32::BlueOf(pixel), 0u);
            if (pixel != 0) {
                ++painted;
                // The text was placed at x = 2, so the two columns to its left stay empty.
                EXPECT_GE(x, 2u);
            }
        }
    }
    EXPECT_GT(painted, 30u);
    for (uint32_t x = 0; x < picture.Width(); ++x)
        EXPECT_EQ(picture.At(x, 0), 0u) << "the line starts one row down";
}

// Without the GUI application there are no fonts: nothing is measured or
// painted, and nothing crashes.
TEST(QtTextPainterWithoutApplication, AnswersFalse)
{
    // The test only means something while no application exists, and suites in the same program
    // may start one.
    if (QtTextPainter::IsAvailable())
        GTEST_SKIP() << "a GUI application of another suite is still running";
    // Starting from 1 shows that a failed Measure sets the width to 0 and does not just leave it
    // alone.
    int32_t width = 1;
    int32_t height = 1;
    EXPECT_FALSE(QtTextPainter::Measure(TextFont{"DejaVu Sans", 12, 400}, "x", width, height));
    EXPECT_EQ(width, 0);
    Image32 picture(8, 8, 0);
    EXPECT_FALSE(QtTextPainter::Draw(TextFont{"DejaVu Sans", 12, 400}, "x", picture, 0, 0, 0xFFFFFFFFu,
                                     TextTarget::Premultiplied));
    // The picture is compared whole with a fresh one, so a single changed pixel would show.
    EXPECT_TRUE(picture == Image32(8, 8, 0));
    EXPECT_EQ(QtTextPainter::PixelSizeForLineHeight("DejaVu Sans", 400, 14), 0);
}

} // namespace
