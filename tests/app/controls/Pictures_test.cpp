// The picture controls: the texture image's fitting and its missing file, the thumbnail's preview references,
// tooltip and click, and the shade window's darkened copy.

#include <QMouseEvent>

#include "app/controls/ShadeWin.h"
#include "app/controls/TextureImage.h"
#include "app/controls/Thumbnail.h"
#include "core/io/DataFileSystem.h"
#include "engine/preview/PreviewCache.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "support/LogCapture.h"
#include "tests/app/controls/ControlsFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

// A window that keeps the mouse presses it gets.
class PressLog : public QWidget
{
public:
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
};

// Counts the hide events of the object it watches.
class ShadeHideCounter : public QObject
{
public:
    explicit ShadeHideCounter(int& counted) : hides(counted) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        hides += e->type() == QEvent::Hide ? 1 : 0;
        return false;
    }

private:
    int& hides;
};

class PicturesTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (IsSkipped())
            return;
        folder = std::make_unique<ScratchFolder>();
        folder->MakeFolder("data/default");
        files = std::make_unique<DataFileSystem>();
        parent.resize(400, 300);
        parent.show();
    }
    void TearDown() override
    {
        files.reset();
        folder.reset();
        ControlsTest::TearDown();
    }

    void WritePicture(const std::string& relative, uint32_t w, uint32_t h, uint32_t argb)
    {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageCodec::Encode(Image32(w, h, argb), ImageFileFormat::Png, bytes), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    PressLog parent;
};

TEST_F(PicturesTest, ATextureImageFitsItsPictureAndTellsAMissingFile)
{
    WritePicture("data/picture/wide.png", 40, 20, 0xFF336699);
    struct Case
    {
        bool fit;
        bool framed;
        QSize control;
        QRect image;
    };
    const Case cases[] = {
        {true, false, QSize(100, 100), QRect(0, 25, 100, 50)},
        {true, true, QSize(106, 106), QRect(3, 28, 100, 50)},
        {false, true, QSize(106, 106), QRect(3, 3, 40, 20)},
        {false, false, QSize(106, 106), QRect(0, 0, 40, 20)},
    };
    for (const Case& c : cases) {
        TextureImage image(c.fit, c.framed);
        image.Create(&parent, QRect(QPoint(10, 10), c.control), 7);
        ASSERT_TRUE(image.LoadImageFile("data\\picture\\wide.png"));
        EXPECT_EQ(image.GetImageWidth(), 40);
        EXPECT_EQ(image.GetImageHeight(), 20);
        EXPECT_EQ(image.ImageRect(), c.image) << c.fit << c.framed;
        EXPECT_EQ(image.GetBitmap().pixel(c.image.width() / 2, c.image.height() / 2) & 0xFFFFFFu, 0x336699u);
    }
    LogCapture log;
    TextureImage missing(true, false);
    missing.Create(&parent, QRect(0, 0, 50, 50), 8);
    EXPECT_FALSE(missing.LoadImageFile("data\\picture\\gone.png"));
    EXPECT_EQ(log.CountLines("Warning: Error reading data\\picture\\gone.png"), 1);
    EXPECT_TRUE(missing.GetBitmap().isNull());
    EXPECT_FALSE(missing.LoadImageFile(""));
}

TEST_F(PicturesTest, AThumbnailHoldsOneReferenceShowsItsTitleAndPassesItsClickToTheCentre)
{
    std::vector<uint8_t> bmp;
    ASSERT_EQ(ImageCodec::Encode(Image32(112, 112, 0xFF804020), ImageFileFormat::Bmp, bmp), D3D_OK);
    folder->WriteBytes("data/plant/preview/preview_rose.bmp", bmp);
    PreviewCache& cache = App::GetPreviewCache();
    Thumbnail thumbnail(Thumbnail::kSmall);
    ASSERT_TRUE(thumbnail.Create(&parent, QPoint(20, 30), 5));
    EXPECT_EQ(thumbnail.size(), QSize(86, 86));
    EXPECT_EQ(thumbnail.GetSize(), QSize(86, 86));
    // An empty name: an empty well without tooltip.
    EXPECT_EQ(thumbnail.GetPreview(), nullptr);
    EXPECT_TRUE(thumbnail.TooltipText().isEmpty());
    thumbnail.SetPicture("data\\plant\\rose.png");
    const PreviewRef* first = thumbnail.GetPreview();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetData(), nullptr);
    EXPECT_EQ(cache.UseCountAt(first->Slot()), 1);
    // The same name again keeps the reference (nothing is loaded again).
    thumbnail.SetPicture("data\\plant\\rose.png");
    EXPECT_EQ(thumbnail.GetPreview(), first);
    EXPECT_EQ(cache.UseCountAt(first->Slot()), 1);
    EXPECT_EQ(thumbnail.TooltipText(), "rose");
    // The picture in its rectangle with a dark frame.
    const QImage shown = thumbnail.grab().toImage();
    EXPECT_EQ(shown.pixel(40, 40) & 0xFFFFFFu, 0x804020u);
    EXPECT_EQ(shown.pixel(5, 40) & 0xFFFFFFu, 0x404040u);
    // A click reaches the parent as a press at the thumbnail's centre.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(thumbnail.mapToGlobal(QPoint(3, 3))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&thumbnail, &press);
    ASSERT_EQ(parent.presses.size(), 1u);
    EXPECT_EQ(parent.presses.front(), QPoint(20 + 43, 30 + 43));
    thumbnail.SetPicture("");
    EXPECT_EQ(cache.UseCountAt(cache.FindIndex("data\\plant\\rose.png")), 0);
}

TEST_F(PicturesTest, TheShadeWindowDarkensEveryOtherPixelOfTheFrame)
{
    QImage frame(6, 4, QImage::Format_RGB32);
    frame.fill(QColor(200, 100, 50));
    const QImage shaded = ShadeWin::Shade(frame);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(shaded.pixel(x, y) & 0xFFFFFFu, (x + y) % 2 == 0 ? 0u : 0xC86432u) << x << "," << y;
    ShadeWin shade;
    shade.Create(&parent);
    EXPECT_EQ(shade.GetPicture().size(), parent.size());
    EXPECT_TRUE(shade.testAttribute(Qt::WA_ShowWithoutActivating));

    // Made again over the frame at another size, it takes the new size without leaving the screen: a shade taken
    // off and shown again lets the frame show through until it has painted.
    const WId window = shade.winId();
    int hides = 0;
    ShadeHideCounter counter(hides);
    shade.installEventFilter(&counter);
    parent.resize(500, 320);
    shade.Create(&parent);
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(shade.isVisible());
    EXPECT_EQ(shade.winId(), window);
    EXPECT_EQ(shade.GetPicture().size(), QSize(500, 320));
    EXPECT_EQ(shade.size(), QSize(500, 320));
}

} // namespace
