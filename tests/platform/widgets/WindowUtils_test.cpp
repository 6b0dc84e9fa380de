/*
 * Checks the widget helpers: drawing a bitmap with a transparent key colour, the line height of a
 * font, moving a child widget, the state of the mouse buttons and keeping a popup inside its
 * window. The fixture's tests share one widgets application, started before the first of them and
 * stopped after the last. Drawing goes into small QImages whose pixels are then read back. The
 * popup test is plain arithmetic on points and sizes, so it stands outside the fixture and needs
 * no application.
 */
#include "platform/widgets/WindowUtils.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"

namespace {

class WindowUtilsTest : public testing::Test
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override { BRELLOW_REQUIRE_GUI(); }
};

TEST_F(WindowUtilsTest, TransparentPixelsLeaveTheDestination)
{
    QImage bitmap(4, 3, QImage::Format_RGB32);
    bitmap.fill(qRgb(255, 0, 255));
    // The source rectangle below starts at (1, 1) and is drawn at (5, 6), so bitmap pixel (x, y)
    // lands on (x + 4, y + 5). This one goes to (5, 6), the next to (6, 6) and (3, 2) to (7, 7).
    bitmap.setPixel(1, 1, qRgb(10, 20, 30));
    bitmap.setPixel(2, 1, qRgb(255, 0, 254)); // near the key: drawn
    bitmap.setPixel(3, 2, qRgb(1, 2, 3));
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(qRgb(200, 200, 200));
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&target);
        DrawTransparentBitmap(painter, bitmap, 5, 6, QRect(1, 1, 3, 2), qRgb(255, 0, 255));
    }
    EXPECT_EQ(target.pixel(5, 6), qRgb(10, 20, 30));
    EXPECT_EQ(target.pixel(6, 6), qRgb(255, 0, 254));
    // This is bitmap pixel (3, 1), which has the key colour, so the grey underneath stays.
    EXPECT_EQ(target.pixel(7, 6), qRgb(200, 200, 200));
    EXPECT_EQ(target.pixel(5, 7), qRgb(200, 200, 200));
    EXPECT_EQ(target.pixel(7, 7), qRgb(1, 2, 3));
    // Nothing outside the source rectangle.
    EXPECT_EQ(target.pixel(4, 5), qRgb(200, 200, 200));
    EXPECT_EQ(target.pixel(8, 6), qRgb(200, 200, 200));
    // A source reaching past the bitmap is cut to it.
    QImage other(4, 4, QImage::Format_RGB32);
    other.fill(qRgb(0, 0, 0));
    {
        QPainter painter(&other);
        // From (2, 1) only 2 by 2 pixels of the 4 by 3 bitmap are left of the 10 by 10 asked for.
        // Bitmap pixel (3, 2) therefore lands on (1, 1), and (3, 3) keeps its black.
        DrawTransparentBitmap(painter, bitmap, 0, 0, QRect(2, 1, 10, 10), qRgb(255, 0, 255));
    }
    EXPECT_EQ(other.pixel(0, 0), qRgb(255, 0, 254));
    EXPECT_EQ(other.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(other.pixel(3, 3), qRgb(0, 0, 0));
}

TEST_F(WindowUtilsTest, TheInterfaceFontIsThirteenPixelsHigh)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    EXPECT_EQ(FontLineHeight(font), 13);
    QImage image(10, 10, QImage::Format_RGB32);
    EXPECT_EQ(FontHeightInDC(image, font), 13);
    font.setPixelSize(19);
    EXPECT_GT(FontLineHeight(font), 13);
}

TEST_F(WindowUtilsTest, MoveWindowToRectOnlyWhenItMoves)
{
    QWidget parent;
    // The parent deletes the child, and the child's geometry is relative to it.
    auto* child = new QWidget(&parent);
    child->setGeometry(10, 20, 30, 40);
    // The result tells whether the geometry changed: an equal rectangle gives false.
    EXPECT_FALSE(MoveWindowToRect(&parent, child, QRect(10, 20, 30, 40)));
    EXPECT_TRUE(MoveWindowToRect(&parent, child, QRect(11, 20, 30, 40)));
    EXPECT_EQ(child->geometry(), QRect(11, 20, 30, 40));
    // A change of the width alone counts as a move, and repeating the same call then gives false.
    EXPECT_TRUE(MoveWindowToRect(&parent, child, QRect(11, 20, 31, 40)));
    EXPECT_FALSE(MoveWindowToRect(&parent, child, QRect(11, 20, 31, 40)));
    EXPECT_FALSE(MoveWindowToRect(&parent, nullptr, QRect(0, 0, 1, 1)));
}

TEST_F(WindowUtilsTest, NoButtonIsHeldWithoutAUser)
{
    // The expected value is Qt's own button state and not a fixed false, so the test also holds
    // while somebody presses a button.
    EXPECT_EQ(IsLogicalButtonDown(MouseButton::Left), (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0);
    EXPECT_EQ(IsLogicalButtonDown(MouseButton::Middle), (QGuiApplication::mouseButtons() & Qt::MiddleButton) != 0);
    EXPECT_EQ(IsLogicalButtonDown(MouseButton::Right), (QGuiApplication::mouseButtons() & Qt::RightButton) != 0);
}

TEST(FitPopupInWindowTest, TheRectangleStaysInside)
{
    struct Case
    {
        QPoint point;
        int width, height;
        QPoint fitted;
    };
    // Positions inside run from 0 to 319 and from 0 to 239.
    const QSize client(320, 240);
    // Each axis is handled alone: the rectangle is pushed back until its far edge fits, and then
    // kept from going below 0. At x = 300 a width of 50 would end at 350, so x becomes 270. A
    // width of 400 would need x = -80, so x becomes 0 and the overhang is on the right.
    const Case cases[] = {
        {QPoint(10, 10), 1, 1, QPoint(10, 10)},      {QPoint(320, 10), 1, 1, QPoint(319, 10)},
        {QPoint(319, 239), 1, 1, QPoint(319, 239)},  {QPoint(300, 200), 50, 60, QPoint(270, 180)},
        {QPoint(-20, -1), 10, 10, QPoint(0, 0)},     {QPoint(100, 100), 400, 300, QPoint(0, 0)},
        {QPoint(5000, -5000), 1, 1, QPoint(319, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPopupInWindow(client, c.point, c.width, c.height), c.fitted) << c.point.x() << "," << c.point.y();
}

} // namespace
