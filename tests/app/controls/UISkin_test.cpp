// The skin on images: the relief modulation, the nine-slice frames and their bands, the masked blend, the pattern
// anchored so that neighbouring windows run on, the colour schemes, the wells, the command icons, the bitmaps at
// their sizes and their preload, and the off-screen picture that cannot be made.

#include "app/controls/UISkin.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QPainter>

#include "app/controls/Bitmap.h"
#include "app/controls/CommandIconHost.h"
#include "app/controls/StaticText.h"
#include "support/LogCapture.h"
#include "tests/app/controls/ControlsFixture.h"

namespace {

// A relief image of one green value.
SkinImage Relief(int width, int height, uint32_t green)
{
    SkinImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                        0xFF000000u | (green << 16) | (green << 8) | green);
    return image;
}

uint32_t Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

class UISkinTest : public ControlsTest
{
protected:
    // The pattern alone over a w x h picture for the screen point (0, 0).
    QImage Pattern(int w, int h) const
    {
        QImage image(w, h, QImage::Format_RGB32);
        QPainter painter(&image);
        skin->FillBackground(painter, image.rect(), QPoint(0, 0));
        return image;
    }
};

TEST_F(UISkinTest, ReliefModulationFollowsTheGreenOfTheRelief)
{
    struct Case
    {
        uint32_t green;
        uint32_t color;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 200, 0},     // black
        {128, 200, 199}, // unchanged less one part in 256
        {255, 255, 255}, // white stays white
        {64, 200, 100},  // darker halves
        {192, 100, 202}, // (100 * 191 >> 8) + 128: lighter
    };
    for (const Case& c : cases) {
        const uint32_t start = 0xAB000000u | (c.color << 16) | (c.color << 8) | c.color;
        uint32_t pixel = start;
        UISkin::ModulateImage(&pixel, Relief(1, 1, c.green), 0, 0, 1, 1);
        const uint32_t expected = c.expected;
        EXPECT_EQ(pixel & 0xFF, expected) << "green " << c.green;
        EXPECT_EQ((pixel >> 8) & 0xFF, expected) << "green " << c.green;
        EXPECT_EQ((pixel >> 16) & 0xFF, expected) << "green " << c.green;
        EXPECT_EQ(pixel >> 24, 0u) << "the fourth byte";
    }
}

TEST_F(UISkinTest, APieceBeyondTheBufferIsCutAndOneOutsideDrawsNothing)
{
    std::vector<uint32_t> buffer(16, 0x00FFFFFFu);
    UISkin::ModulateImage(buffer.data(), Relief(3, 3, 0), 2, 2, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(buffer[y * 4 + x], x >= 2 && y >= 2 ? 0u : 0x00FFFFFFu) << x << "," << y;
    std::vector<uint32_t> untouched(16, 0x00FFFFFFu);
    for (QPoint outside : {QPoint(4, 0), QPoint(0, 4), QPoint(-1, 0), QPoint(0, -1)}) {
        UISkin::ModulateImage(untouched.data(), Relief(2, 2, 0), outside.x(), outside.y(), 4, 4);
        EXPECT_EQ(untouched, std::vector<uint32_t>(16, 0x00FFFFFFu)) << outside.x() << "," << outside.y();
    }
}

TEST_F(UISkinTest, TheWholeFramePutsItsCornersAtTheCornersOfTheRectangle)
{
    // Corners black, edges white, so each pixel tells which piece drew it.
    SkinImage pieces[8] = {Relief(1, 8, 255), Relief(16, 16, 0), Relief(8, 1, 255), Relief(16, 16, 0),
                           Relief(1, 8, 255), Relief(16, 16, 0), Relief(8, 1, 255), Relief(16, 16, 0)};
    QImage image(40, 40, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        skin->DrawNineSlice(painter, image.rect(), QPoint(0, 0), pieces, UISkin::kWholeFrame, 16, 8);
    }
    const QImage pattern = Pattern(40, 40);
    for (QPoint corner : {QPoint(0, 0), QPoint(24, 0), QPoint(0, 24), QPoint(24, 24)})
        for (QPoint at : {corner, corner + QPoint(15, 15), corner + QPoint(15, 0), corner + QPoint(0, 15)})
            EXPECT_EQ(Rgb(image, at.x(), at.y()), 0u) << at.x() << "," << at.y();
    // The edges between the corners, a band of 8; the inside keeps the pattern.
    for (QPoint at : {QPoint(16, 0), QPoint(23, 7), QPoint(20, 32), QPoint(0, 20), QPoint(39, 20)})
        EXPECT_GE(Rgb(image, at.x(), at.y()) & 0xFF, 254u) << at.x() << "," << at.y();
    for (QPoint at : {QPoint(16, 8), QPoint(20, 20), QPoint(23, 31), QPoint(8, 16)})
        EXPECT_EQ(Rgb(image, at.x(), at.y()), Rgb(pattern, at.x(), at.y())) << at.x() << "," << at.y();
}

TEST_F(UISkinTest, AFrameOverThePatternDrawsTheSamePixels)
{
    // Pieces of many greens, so that each pixel tells which pieces reached it and in what order.
    SkinImage pieces[8];
    const int sizes[8][2] = {{1, 8}, {16, 16}, {8, 1}, {16, 16}, {1, 8}, {16, 16}, {8, 1}, {16, 16}};
    for (int k = 0; k < 8; ++k) {
        pieces[k] = Relief(sizes[k][0], sizes[k][1], 0);
        for (size_t i = 0; i < pieces[k].pixels.size(); ++i) {
            const uint32_t green = (static_cast<uint32_t>(i) * 37u + static_cast<uint32_t>(k) * 50u) & 0xFFu;
            pieces[k].pixels[i] = 0xFF000000u | (green << 8);
        }
    }
    struct Case
    {
        QRect rect;
        QPoint screen;
    };
    // Wide and tall frames, ones with no inside left, and ones too small for their corners.
    const Case cases[] = {{QRect(0, 0, 40, 40), QPoint(0, 0)},     {QRect(7, 5, 200, 90), QPoint(13, 29)},
                          {QRect(3, 2, 33, 34), QPoint(-5, 4)},    {QRect(0, 0, 20, 40), QPoint(0, 0)},
                          {QRect(1, 1, 10, 40), QPoint(2, 3)},     {QRect(4, 3, 120, 25), QPoint(31, 7)},
                          {QRect(0, 0, 25, 120), QPoint(100, 50)}, {QRect(2, 9, 5, 5), QPoint(0, 0)}};
    for (const Case& c : cases) {
        const QSize size(c.rect.right() + 9, c.rect.bottom() + 9);
        const QPoint origin = c.screen - c.rect.topLeft();
        QImage whole(size, QImage::Format_RGB32);
        QImage over(size, QImage::Format_RGB32);
        for (QImage* image : {&whole, &over}) {
            QPainter painter(image);
            skin->FillBackground(painter, image->rect(), origin);
            skin->DrawNineSlice(painter, c.rect, c.screen, pieces, UISkin::kWholeFrame, 16, 8, image == &over);
        }
        EXPECT_EQ(whole, over) << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << " x " << c.rect.height();
    }
    // The skin's own thick frame, as the main frame draws it.
    QImage whole(300, 200, QImage::Format_RGB32);
    QImage over(300, 200, QImage::Format_RGB32);
    for (QImage* image : {&whole, &over}) {
        QPainter painter(image);
        skin->FillBackground(painter, image->rect(), QPoint(3, 4));
        const QRect rect(10, 12, 250, 170);
        if (image == &over)
            skin->DrawFrameOverBackground(painter, rect, QPoint(3, 4) + rect.topLeft(), UISkin::kWholeFrame);
        else
            skin->DrawFrame(painter, rect, QPoint(3, 4) + rect.topLeft(), UISkin::kWholeFrame);
    }
    EXPECT_EQ(whole, over);
}

TEST_F(UISkinTest, ANarrowFrameDrawsOnlyTheCornersWhoseOriginLiesInside)
{
    // Top-left and bottom-left black, top-right and bottom-right white; edges mid-dark.
    SkinImage pieces[8] = {Relief(1, 8, 64), Relief(16, 16, 0),   Relief(8, 1, 64), Relief(16, 16, 0),
                           Relief(1, 8, 64), Relief(16, 16, 255), Relief(8, 1, 64), Relief(16, 16, 255)};
    struct Case
    {
        int width;
        uint32_t atTopMiddle; // what the top row shows at x 5
    };
    for (const Case& c : {Case{20, 255}, Case{10, 0}}) {
        QImage image(c.width, 40, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            skin->DrawNineSlice(painter, image.rect(), QPoint(0, 0), pieces, UISkin::kWholeFrame, 16, 8);
        }
        // 20 wide: the right corners start at x 4 and cover the left ones; 10 wide: their origin (-6) lies
        // outside, so only the left corners show. No top or bottom edge either way (x 16 .. w - 17 is empty).
        const uint32_t top = Rgb(image, 5, 2) & 0xFF;
        if (c.atTopMiddle == 255)
            EXPECT_GE(top, 254u) << c.width;
        else
            EXPECT_EQ(top, 0u) << c.width;
        const uint32_t bottom = Rgb(image, 5, 30) & 0xFF;
        if (c.atTopMiddle == 255)
            EXPECT_GE(bottom, 254u) << c.width;
        else
            EXPECT_EQ(bottom, 0u) << c.width;
    }
}

TEST_F(UISkinTest, TheBandModesDrawOnlyTheEdgeBand)
{
    struct Case
    {
        bool thick;
        int mode;
        int band;
    };
    for (const Case& c : {Case{true, UISkin::kTopBand, 8}, Case{true, UISkin::kBottomBand, 8},
                          Case{false, UISkin::kTopBand, 3}, Case{false, UISkin::kBottomBand, 3}}) {
        QImage image(30, 20, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            if (c.thick)
                skin->DrawFrame(painter, image.rect(), QPoint(0, 0), c.mode);
            else
                skin->DrawThinFrame(painter, image.rect(), QPoint(0, 0), c.mode);
        }
        const QImage pattern = Pattern(30, 20);
        int changedInBand = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                if (y >= c.band)
                    ASSERT_EQ(Rgb(image, x, y), Rgb(pattern, x, y)) << x << "," << y << " mode " << c.mode;
                else if (Rgb(image, x, y) != Rgb(pattern, x, y))
                    ++changedInBand;
            }
        }
        // Every row of the band shades the pattern.
        EXPECT_GE(changedInBand, 30 * (c.band - 1)) << "thick " << c.thick << " mode " << c.mode;
    }
}

TEST_F(UISkinTest, TheMaskedBlendCopiesAtFullWeightAndKeepsAtNone)
{
    Bitmap source(4, 1);
    Bitmap mask(4, 1);
    Bitmap target(4, 1);
    source.Image().fill(0xFF204060u);
    target.Image().fill(0xFFA0A0A0u);
    const uint32_t weights[4] = {255, 0, 128, 255};
    for (int x = 0; x < 4; ++x)
        mask.Image().setPixel(x, 0, 0xFF000000u | weights[x]);
    source.BlendMasked(target, QPoint(0, 0), QRect(0, 0, 4, 1), mask, QPoint(0, 0));
    // 255: d + ((s - d) * 255 >> 8), within one step of the source; 0 keeps; 128 about halfway.
    const QColor full(target.Image().pixel(0, 0));
    EXPECT_NEAR(full.red(), 0x20, 1);
    EXPECT_NEAR(full.green(), 0x40, 1);
    EXPECT_NEAR(full.blue(), 0x60, 1);
    EXPECT_EQ(target.Image().pixel(1, 0) & 0xFFFFFFu, 0xA0A0A0u);
    const QColor half(target.Image().pixel(2, 0));
    EXPECT_NEAR(half.red(), (0x20 + 0xA0) / 2, 1);
}

TEST_F(UISkinTest, ThePatternRunsOnAcrossNeighbouringWindows)
{
    QWidget window;
    window.setGeometry(40, 60, 200, 80);
    StaticText left(false, &window);
    StaticText right(false, &window);
    left.setGeometry(0, 0, 100, 40);
    right.setGeometry(100, 0, 100, 40);
    window.show();
    Deliver();
    const QImage a = left.grab().toImage();
    const QImage b = right.grab().toImage();
    const QPoint sa = UISkin::ScreenOrigin(&left);
    const QPoint sb = UISkin::ScreenOrigin(&right);
    ASSERT_EQ(sb - sa, QPoint(100, 0));
    int wrong = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            wrong += Rgb(a, x, y) != TileAt(x, y, sa);
            wrong += Rgb(b, x, y) != TileAt(x, y, sb);
        }
    }
    EXPECT_EQ(wrong, 0);
    // Across the seam the two run on as one picture: a's last column and b's first are the tile's neighbours.
    EXPECT_EQ(Rgb(b, 0, 10), TileAt(100, 10, sa));
}

TEST_F(UISkinTest, EverySchemeHasItsTileAndAnyOtherValueIsTeak)
{
    struct Case
    {
        int32_t scheme;
        uint32_t bitmap;
        uint32_t name;
    };
    const Case cases[] = {{0, 2173, 1176},  {1, 2176, 1177}, {2, 2175, 1182},         {3, 2171, 1178},
                          {4, 2172, 1179},  {5, 2170, 1180}, {6, 2174, 1181},         {7, 2071, 1183},
                          {-1, 2071, 1183}, {8, 2071, 1183}, {INT32_MIN, 2071, 1183}, {INT32_MAX, 2071, 1183}};
    for (const Case& c : cases) {
        uint32_t bitmap = 0;
        uint32_t name = 0;
        GetColorSchemeResources(c.scheme, &bitmap, &name);
        EXPECT_EQ(bitmap, c.bitmap) << c.scheme;
        EXPECT_EQ(name, c.name) << c.scheme;
        GetColorSchemeResources(c.scheme, nullptr, nullptr);
        // A stored scheme of that value gives a skin with that tile.
        store.SetInt("Settings", UISkin::kSchemeKey, c.scheme);
        UISkin made;
        EXPECT_EQ(made.GetBackgroundId(), c.bitmap) << c.scheme;
        EXPECT_EQ(made.GetBackground().size(), QSize(256, 256)) << c.scheme;
    }
}

TEST_F(UISkinTest, FindImageKnowsTheWellsAndNothingElse)
{
    struct Case
    {
        uint32_t id;
        int width;
        int height;
    };
    for (const Case& c : {Case{2027, 86, 30}, Case{2012, 122, 137}, Case{2080, 86, 86}, Case{2014, 138, 138},
                          Case{2085, 16, 16}, Case{2112, 16, 16}}) {
        const SkinImage* image = skin->FindImage(c.id);
        ASSERT_NE(image, nullptr) << c.id;
        EXPECT_EQ(image->width, c.width) << c.id;
        EXPECT_EQ(image->height, c.height) << c.id;
    }
    for (uint32_t unknown : {0u, 2026u, 2118u, 2170u, 99999u})
        EXPECT_EQ(skin->FindImage(unknown), nullptr) << unknown;
    // A bitmap no resource has is empty, and drawing it draws nothing.
    const Bitmap missing(99999);
    EXPECT_TRUE(missing.IsEmpty());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(0xFF123456u);
    QPainter painter(&image);
    missing.DrawTransparent(painter, QPoint(0, 0));
    missing.Draw(painter, image.rect());
    painter.end();
    EXPECT_EQ(image.pixel(1, 1), 0xFF123456u);
}

// A strip of two commands' cells (39 x 36 each, the icon and its disabled form) with a mask that takes the left
// half of each cell.
class TestIcons : public CommandIconHost
{
public:
    TestIcons() : strip(4 * 39, 36), mask(4 * 39, 36)
    {
        strip.Image().fill(0xFF00FF00u);
        mask.Image().fill(0xFF000000u);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 4 * 39; ++x)
                if (x % 39 < 20)
                    mask.Image().setPixel(x, y, 0xFF0000FFu);
    }
    int FindButtonImage(int commandId) override { return commandId == 1200 ? 1 : -1; }
    const Bitmap* IconStrip() override { return &strip; }
    const Bitmap* IconMask() override { return &mask; }

    Bitmap strip;
    Bitmap mask;
};

TEST_F(UISkinTest, CommandIconsComeFromTheFramesStrip)
{
    // Without the frame's lookup there is no icon.
    EXPECT_EQ(skin->MakeCommandIcon(1200, QPoint(0, 0), 0), nullptr);
    TestIcons icons;
    ScopedInstall<CommandIconHost> install(&icons);
    EXPECT_EQ(skin->MakeCommandIcon(1201, QPoint(0, 0), 0), nullptr) << "a command without an image";
    const auto onPattern = skin->MakeCommandIcon(1200, QPoint(7, 9), 0);
    ASSERT_NE(onPattern, nullptr);
    EXPECT_EQ(onPattern->Width(), 39);
    EXPECT_EQ(onPattern->Height(), 36);
    // The strip through a full mask: d + ((s - d) * 255 >> 8), within one step of the strip's green.
    EXPECT_NEAR(QColor(onPattern->Image().pixel(5, 5)).green(), 255, 1);
    EXPECT_LE(QColor(onPattern->Image().pixel(5, 5)).red(), 1);
    // Where the mask keeps the target, the pattern aligned for the point shows.
    EXPECT_EQ(onPattern->Image().pixel(30, 5) & 0xFFFFFFu, TileAt(30, 5, QPoint(7, 9)));
    const auto onRed = skin->MakeCommandIcon(1200, QPoint(0, 0), 0x00FF0000u);
    ASSERT_NE(onRed, nullptr);
    EXPECT_EQ(onRed->Image().pixel(30, 5) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(UISkinTest, EveryBitmapLoadsAtItsSize)
{
    struct Case
    {
        uint32_t id;
        int width;
        int height;
    };
    std::vector<Case> cases = {
        {2078, 1, 8},   {2072, 16, 16},   {2076, 8, 1},   {2074, 16, 16},  {2073, 1, 8},    {2075, 16, 16},
        {2077, 8, 1},   {2079, 16, 16},   {2095, 1, 3},   {2089, 5, 5},    {2093, 3, 1},    {2091, 5, 5},
        {2090, 1, 3},   {2092, 5, 5},     {2094, 3, 1},   {2096, 5, 5},    {2027, 86, 30},  {2012, 122, 137},
        {2080, 86, 86}, {2014, 138, 138}, {2085, 16, 16}, {2112, 16, 16},  {2135, 16, 16},  {2136, 1, 16},
        {2134, 16, 16}, {2087, 16, 16},   {2088, 16, 16}, {2097, 16, 16},  {2086, 16, 16},  {2114, 16, 16},
        {2115, 16, 16}, {2116, 16, 16},   {2113, 16, 16}, {2118, 16, 16},  {2160, 11, 12},  {2163, 11, 12},
        {2162, 11, 12}, {2161, 11, 12},   {2138, 1, 13},  {2045, 209, 18}, {2046, 209, 18},
    };
    for (uint32_t tile : {2170u, 2171u, 2172u, 2173u, 2174u, 2175u, 2176u, 2071u})
        cases.push_back({tile, 256, 256});
    for (uint32_t left : {2100u, 2103u, 2106u, 2109u, 2120u})
        cases.push_back({left, 10, 24});
    for (uint32_t middle : {2101u, 2104u, 2107u, 2110u, 2121u})
        cases.push_back({middle, 1, 24});
    for (uint32_t right : {2102u, 2105u, 2108u, 2111u, 2119u})
        cases.push_back({right, 10, 24});
    for (const Case& c : cases) {
        const Bitmap bitmap(c.id);
        ASSERT_FALSE(bitmap.IsEmpty()) << c.id;
        EXPECT_EQ(bitmap.Width(), c.width) << c.id;
        EXPECT_EQ(bitmap.Height(), c.height) << c.id;
        EXPECT_EQ(bitmap.Image().format(), QImage::Format_RGB32) << c.id;
    }
}

TEST_F(UISkinTest, APreloadedBitmapIsTheOneReadAndGoesOnce)
{
    // The icon strip and a tile: what a bitmap takes from the preload is the picture it would read itself.
    const QImage strip = Bitmap::ReadResource(2128);
    const QImage tile = Bitmap::ReadResource(2170);
    ASSERT_FALSE(strip.isNull());
    ASSERT_FALSE(tile.isNull());
    {
        const BitmapPreload preload({2128, 2170, 99999});
        // A missing picture is preloaded as none: the bitmap is empty as without the preload.
        EXPECT_TRUE(Bitmap(99999).IsEmpty());
        const Bitmap first(2128);
        EXPECT_EQ(first.Image(), strip);
        EXPECT_EQ(first.Image().format(), QImage::Format_RGB32);
        // The preload gave its picture away: a second bitmap of the id reads its own, the same.
        EXPECT_FALSE(BitmapPreload::Take(2128).has_value());
        EXPECT_EQ(Bitmap(2128).Image(), strip);
        // An id the preload does not hold is not waited for.
        EXPECT_FALSE(BitmapPreload::Take(2129).has_value());
        EXPECT_EQ(Bitmap(2170).Image(), tile);
    }
    // Once the preload is gone nothing is taken from it; a preload nobody took from ends all the same.
    EXPECT_FALSE(BitmapPreload::Take(2170).has_value());
    {
        const BitmapPreload untouched({2128, 2170});
    }
    EXPECT_FALSE(BitmapPreload::Take(2128).has_value());
    EXPECT_EQ(Bitmap(2128).Image(), strip);
}

TEST_F(UISkinTest, AnOffscreenPictureThatCannotBeMadeIsLoggedAndDrawsNothing)
{
    LogCapture log;
    EXPECT_TRUE(Bitmap::MakeOffscreen(100000, 100000).isNull());
    EXPECT_EQ(log.CountLinesWith("creating DIB section (100000 x 100000)"), 1);
    EXPECT_EQ(log.CountLinesWith("Error "), 1);
    // A frame that large draws nothing and fails nothing.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(0xFF123456u);
    QPainter painter(&image);
    skin->DrawFrame(painter, QRect(0, 0, 100000, 100000), QPoint(0, 0), UISkin::kWholeFrame);
    painter.end();
    EXPECT_EQ(image.pixel(2, 2), 0xFF123456u);
}

} // namespace
