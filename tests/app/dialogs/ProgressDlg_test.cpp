// The progress dialog over a stand-in main frame: the Cancel button only with a cancel flag, Cancel and Escape
// setting the flag, closing the dialog and enabling the frame at once, the destructor's part, and the bar's fill
// and repaint rule.

#include "app/dialogs/ProgressDlg.h"

#include <cstdint>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/base/MainFrame.h"
#include "app/base/PumpPendingMessages.h"
#include "app/controls/Bitmap.h"
#include "app/dialogs/ProgressBar.h"
#include "tests/app/controls/SkinJudge.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "support/app/AppFixture.h"

namespace {

// A main frame that is only a window.
class StandInFrame : public MainFrame
{
public:
    QWidget* GetWidget() override { return &window; }
    bool IsSizing() const override { return false; }
    bool IsMinimized() const override { return false; }
    bool OwnsActiveWindow() const override { return true; }
    void SelectViewTab(int) override {}
    void UpdateCommandUI() override {}
    void PostClose() override {}

    QWidget window;
};

class ProgressDlgTest : public AppFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        frame = std::make_unique<StandInFrame>();
        frame->window.resize(200, 100);
        frame->window.show();
        app.SetMainFrame(frame.get());
    }
    void TearDown() override
    {
        app.SetMainFrame(nullptr);
        frame.reset();
        AppFixture::TearDown();
    }

    static void PressEscape(ProgressDlg& dialog)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
    }

    std::unique_ptr<StandInFrame> frame;
};

TEST_F(ProgressDlgTest, WithoutAFlagThereIsNoCancelAndEscapeDoesNotCloseIt)
{
    ProgressDlg dialog;
    dialog.Create("Calculating 3D Camera...", nullptr);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Calculating 3D Camera...");
    // No parent: the disabled frame does not disable the dialog.
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(frame->window.isEnabled());
    ASSERT_NE(dialog.CancelButton(), nullptr);
    EXPECT_FALSE(dialog.CancelButton()->isVisible());
    EXPECT_EQ(dialog.findChild<QPushButton*>(QString::number(ProgressDlg::kCancelId)), dialog.CancelButton());

    PressEscape(dialog);
    dialog.reject();
    dialog.close();
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(frame->window.isEnabled());
}

TEST_F(ProgressDlgTest, CancelSetsTheFlagClosesTheDialogAndEnablesTheFrameAtOnce)
{
    bool cancelled = true;
    auto dialog = std::make_unique<ProgressDlg>();
    dialog->Create("Calculating shadows & lighting...", &cancelled);
    // The flag starts false, whatever it was.
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(dialog->CancelButton()->isVisible());
    EXPECT_FALSE(frame->window.isEnabled());

    dialog->CancelButton()->click();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(frame->window.isEnabled());

    // The destructor has nothing more to do: it leaves the frame as it finds it.
    frame->window.setEnabled(false);
    dialog.reset();
    EXPECT_FALSE(frame->window.isEnabled());
}

TEST_F(ProgressDlgTest, EscapeCancelsWhenThereIsAFlag)
{
    bool cancelled = false;
    ProgressDlg dialog;
    dialog.Create("Printing...", &cancelled);
    PressEscape(dialog);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_TRUE(frame->window.isEnabled());
}

TEST_F(ProgressDlgTest, ACancelClickWaitingInTheQueueArrivesThroughThePump)
{
    bool cancelled = false;
    ProgressDlg dialog;
    dialog.Create("Calculating shadows & lighting...", &cancelled);
    QMetaObject::invokeMethod(dialog.CancelButton(), "click", Qt::QueuedConnection);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(PumpPendingMessages());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(frame->window.isEnabled());
}

TEST_F(ProgressDlgTest, TheDestructorClosesAnOpenDialogAndEnablesTheFrame)
{
    bool cancelled = false;
    {
        ProgressDlg dialog;
        dialog.Create("Calculating shadows & lighting...", &cancelled);
        EXPECT_FALSE(frame->window.isEnabled());
    }
    EXPECT_TRUE(frame->window.isEnabled());
    EXPECT_FALSE(cancelled);
}

TEST_F(ProgressDlgTest, AFrameGoneBeforeTheDialogIsLeftAlone)
{
    ProgressDlg dialog;
    dialog.Create("Calculating shadows & lighting...", nullptr);
    app.SetMainFrame(nullptr);
    frame.reset();
    // Nothing to enable: the destructor must not touch the destroyed window.
}

TEST_F(ProgressDlgTest, RangeAndPositionReachTheBar)
{
    ProgressDlg dialog;
    dialog.Create("Calculating shadows & lighting...", nullptr);
    ProgressBar* bar = dialog.Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(dialog.findChild<ProgressBar*>(QString::number(ProgressDlg::kProgressId)), bar);
    dialog.SetRange(6050);
    dialog.SetPos(3025);
    EXPECT_EQ(bar->GetLow(), 0);
    EXPECT_EQ(bar->GetHigh(), 6050);
    EXPECT_EQ(bar->GetPos(), 3025);
    // Kept within the range, as the control keeps it.
    dialog.SetPos(7000);
    EXPECT_EQ(bar->GetPos(), 6050);
    dialog.SetPos(-5);
    EXPECT_EQ(bar->GetPos(), 0);
}

TEST_F(ProgressDlgTest, HalfTheRangeFillsHalfTheInnerWidthAndOnePixel)
{
    ProgressDlg dialog;
    dialog.Create("Calculating shadows & lighting...", nullptr);
    ProgressBar* bar = dialog.Bar();
    bar->SetRange(0, 50);
    bar->SetPos(25);
    // Painted off the screen: the bar's paint draws its picture and copies it.
    const QImage picture = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), bar->size());
    EXPECT_TRUE(picture == bar->GetPicture());
    const int inner = bar->width() - 2 * ProgressBar::kInset;
    // The fill bitmap's colour (1 x 13, stretched).
    const Bitmap fillBitmap(2138);
    const QRgb fillColor = fillBitmap.Image().pixel(0, 1);
    int filled = 0;
    for (int x = 0; x < picture.width(); ++x)
        filled += (picture.pixel(x, ProgressBar::kInset + 1) & 0xFFFFFFu) == (fillColor & 0xFFFFFFu);
    EXPECT_EQ(filled, inner / 2 + 1);
    // The filled part starts at the inner left and is 13 pixels high.
    EXPECT_EQ(picture.pixel(ProgressBar::kInset, ProgressBar::kInset) & 0xFFFFFFu,
              fillBitmap.Image().pixel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(picture.pixel(ProgressBar::kInset, ProgressBar::kInset + ProgressBar::kBarHeight - 1) & 0xFFFFFFu,
              fillBitmap.Image().pixel(0, 12) & 0xFFFFFFu);
    EXPECT_NE(picture.pixel(ProgressBar::kInset - 1, ProgressBar::kInset) & 0xFFFFFFu, fillColor & 0xFFFFFFu);
}

struct FillCase
{
    const char* what;
    int inner;
    int32_t lo;
    int32_t hi;
    int32_t pos;
    int fill;
};

TEST(ProgressBarFill, TableOfRangesAndPositions)
{
    const FillCase cases[] = {
        {"half of 0..50", 100, 0, 50, 25, 51},
        {"at the low end one pixel", 100, 0, 50, 0, 1},
        {"at the high end the whole width and one", 100, 0, 50, 50, 101},
        {"truncated, not rounded", 100, 0, 3, 2, 67},
        {"an offset range", 200, 100, 300, 150, 51},
        {"the bake's range", 339, 0, 6050, 3025, 170},
        {"an empty range fills nothing", 100, 0, 0, 0, 0},
        {"a reversed range fills nothing", 100, 10, 5, 7, 0},
        {"no inner width", 0, 0, 50, 25, 0},
        {"a range as wide as 32 bits", 100, -2147483647 - 1, 2147483647, 0, 51},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgressBar::FillWidth(c.inner, c.lo, c.hi, c.pos), c.fill);
    }
}

struct RedrawCase
{
    const char* what;
    uint32_t now;
    uint32_t last;
    int32_t pos;
    int32_t lastPos;
    bool redraw;
};

TEST(ProgressBarRedraw, TenTimesASecondWhileMovingTwiceOtherwise)
{
    const RedrawCase cases[] = {
        {"moved, 99 ms later", 1099, 1000, 5, 4, false},
        {"moved, 100 ms later", 1100, 1000, 5, 4, true},
        {"same position, 100 ms later", 1100, 1000, 4, 4, false},
        {"same position, 499 ms later", 1499, 1000, 4, 4, false},
        {"same position, 500 ms later", 1500, 1000, 4, 4, true},
        {"moved across the clock's wrap, 112 ms", 0x60u, 0xFFFFFFF0u, 5, 4, true},
        {"not moved across the wrap, 96 ms", 0x50u, 0xFFFFFFF0u, 4, 4, false},
    };
    for (const RedrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgressBar::NeedsRedraw(c.now, c.last, c.pos, c.lastPos), c.redraw);
    }
}

} // namespace

// The skin: the dialog's background is the pattern anchored at the frame, the bar's inside is the pattern where
// it is not filled, and a mouse click on the skinned Cancel button reaches the dialog through the queue.
TEST_F(ProgressDlgTest, TheDialogWearsTheSkin)
{
    bool cancelled = false;
    ProgressDlg dialog;
    dialog.SetRange(0);
    dialog.Create("Calculating shadows & lighting...", &cancelled);
    QCoreApplication::processEvents();
    const QImage picture = dialog.grab().toImage();
    EXPECT_EQ(SkinJudge::PixelsOffPattern(dialog, picture, QRect(0, 0, dialog.width(), 8)), 0);
    // A range with hi = lo fills nothing: inside the thin frame (beside its 5-pixel corners) only the pattern
    // shows.
    ProgressBar* bar = dialog.Bar();
    const QImage empty = bar->grab().toImage();
    const QRect inner =
        bar->rect().adjusted(ProgressBar::kInset, ProgressBar::kInset, -ProgressBar::kInset, -ProgressBar::kInset);
    EXPECT_EQ(SkinJudge::PixelsOffPattern(*bar, empty, inner.adjusted(2, 0, -2, 0)), 0);
    EXPECT_GT(SkinJudge::PixelsOffPattern(*bar, empty, QRect(0, 0, bar->width(), ProgressBar::kInset)), 0)
        << "the thin frame shades the band";
    // A real click: pressed and released on the button.
    QWidget* cancel = dialog.CancelButton();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(10, 5), QPointF(cancel->mapToGlobal(QPoint(10, 5))), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cancel, &event);
    }
    EXPECT_FALSE(cancelled) << "posted";
    EXPECT_TRUE(PumpPendingMessages());
    EXPECT_TRUE(cancelled);
}
