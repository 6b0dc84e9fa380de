// The frame's bars: the tab strips' sizes, tabs and clicks, the button bars' sizes, state pictures, clicks and
// hover, and the status line's text.

#include <algorithm>
#include <chrono>
#include <thread>

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>

#include "app/controls/ButtonBar.h"
#include "app/controls/StatusBar.h"
#include "app/controls/TabStrip.h"
#include "app/controls/UIValues.h"
#include "tests/app/controls/ControlsFixture.h"

namespace {

void Mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A frame strip of four flat cells (grey levels 40, 80, 120, 160) with a mask that takes them fully, and an icon
// strip whose icon 1 is one white pixel at (10, 12) (its disabled form one at (20, 12)) with a mask that takes only
// that pixel.
struct TestStrips
{
    Bitmap frame{4 * 39, 36};
    Bitmap frameMask{4 * 39, 36};
    Bitmap icons{4 * 39, 36};
    Bitmap iconMask{4 * 39, 36};

    TestStrips()
    {
        for (int s = 0; s < 4; ++s) {
            const int level = 40 * (s + 1);
            QPainter(&frame.Image()).fillRect(QRect(s * 39, 0, 39, 36), QColor(level, level, level));
        }
        frameMask.Image().fill(QColor(0, 0, 255));
        icons.Image().fill(Qt::black);
        iconMask.Image().fill(Qt::black);
        for (const QPoint& p : {QPoint(78 + 10, 12), QPoint(78 + 39 + 20, 12)}) {
            icons.Image().setPixel(p, 0xFFFFFFFFu);
            iconMask.Image().setPixel(p, 0xFF0000FFu);
        }
    }
};

class BarsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (IsSkipped())
            return;
        app.SetActivationForTests(true);
        parent.resize(800, 600);
        parent.show();
    }
    void TearDown() override
    {
        app.SetActivationForTests(std::nullopt);
        ControlsTest::TearDown();
    }

    std::vector<int> Commands()
    {
        Deliver();
        std::vector<int> ids;
        for (const NotificationLog::Entry& entry : parent.Of(ControlEvent::kCommand))
            ids.push_back(entry.id);
        return ids;
    }

    std::unique_ptr<ButtonBar> MakeBar(const std::vector<ButtonBar::Entry>& entries, bool vertical)
    {
        auto bar = std::make_unique<ButtonBar>(&parent, entries, strips.frame, strips.frameMask, strips.icons,
                                               strips.iconMask, 39, vertical, QPoint(10, 20));
        bar->show();
        return bar;
    }

    NotificationLog parent;
    TestStrips strips;
};

TEST_F(BarsTest, TabStripsTakeTheirSizesAndPlaceTheirTabs)
{
    struct Case
    {
        std::vector<int> commands;
        uint32_t normal, selected, hover;
        bool hung;
        int width, height, step;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {{1900, 1901, 1902, 1903, 1904},
         2052,
         2050,
         2049,
         false,
         428,
         23,
         85,
         {"Building", "Terrain", "Landscape", "Water Features", "Utilities"}},
        {{2200, 2201, 2202}, 2053, 2055, 2054, true, 277, 24, 91, {"Top-Down", "Perspective", "Walkthrough"}},
    };
    for (const Case& c : cases) {
        TabStrip strip(&parent, c.commands, c.normal, c.selected, c.hover, c.hung);
        EXPECT_EQ(strip.width(), c.width);
        EXPECT_EQ(strip.height(), c.height);
        EXPECT_EQ(strip.GetHeight(), c.height);
        ASSERT_EQ(strip.ItemCount(), static_cast<int>(c.commands.size()));
        for (int k = 0; k < strip.ItemCount(); ++k) {
            EXPECT_EQ(strip.TabRect(k), QRect(4 + k * c.step, 0, c.step - 1, c.height)) << k;
            EXPECT_EQ(strip.TabLabel(k), c.labels[static_cast<size_t>(k)]);
        }
        EXPECT_EQ(strip.GetSelectedId(), c.commands.front());
        EXPECT_FALSE(strip.isVisible()) << "the frame shows its strips";
    }
}

// Every tab's label keeps inside the tab's outline: its ink lies at least the edge room from both sides, the longest
// label ("Water Features") drawn with its letters closer, the others exactly as plain centred text.
TEST_F(BarsTest, EveryTabsLabelStaysInsideItsTab)
{
    struct Case
    {
        const char* label;
        int width, height;
        bool closer;
    };
    const Case cases[] = {{"Building", 84, 23, false},      {"Terrain", 84, 23, false},    {"Landscape", 84, 23, false},
                          {"Water Features", 84, 23, true}, {"Utilities", 84, 23, false},  {"Top-Down", 90, 24, false},
                          {"Perspective", 90, 24, false},   {"Walkthrough", 90, 24, false}};
    const auto draw = [](const Case& c, bool plain) {
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setFont(UIValues::Font());
        painter.setPen(Qt::black);
        if (plain)
            Bitmap::DrawFormattedText(painter, picture.rect(), QString::fromLatin1(c.label),
                                      Bitmap::kCenter | Bitmap::kVCenter | Bitmap::kSingleLine);
        else
            TabStrip::DrawLabel(painter, picture.rect(), QString::fromLatin1(c.label));
        return picture;
    };
    for (const Case& c : cases) {
        const QImage picture = draw(c, false);
        int left = c.width, right = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (qGray(picture.pixel(x, y)) < 250) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << c.label;
        EXPECT_GE(left, TabStrip::kEdgeRoom - 1) << c.label;
        EXPECT_LE(right, c.width - TabStrip::kEdgeRoom) << c.label;
        EXPECT_EQ(picture != draw(c, true), c.closer) << c.label;
    }
}

TEST_F(BarsTest, ATabClickPostsItsCommandAlsoWhenCurrentAndUnknownIdsKeepTheTab)
{
    TabStrip strip(&parent, {2200, 2201, 2202}, 2053, 2055, 2054, true);
    strip.show();
    strip.SelectItem(2201);
    EXPECT_EQ(strip.GetSelectedId(), 2201);
    strip.SelectItem(1234);
    EXPECT_EQ(strip.GetSelectedId(), 2201);
    Mouse(&strip, QEvent::MouseButtonPress, strip.TabRect(2).center());
    Mouse(&strip, QEvent::MouseButtonRelease, strip.TabRect(2).center());
    EXPECT_EQ(strip.GetSelectedId(), 2202);
    Mouse(&strip, QEvent::MouseButtonPress, strip.TabRect(2).center());
    Mouse(&strip, QEvent::MouseButtonRelease, strip.TabRect(2).center());
    // Between the strip's tabs nothing is hit.
    Mouse(&strip, QEvent::MouseButtonPress, QPoint(1, 5));
    EXPECT_EQ(Commands(), (std::vector<int>{2202, 2202}));
}

// A disabled tab, as the walkthrough's while its command cannot run, takes no click, shows no hover and draws its
// label greyed; enabled again it works as before.
TEST_F(BarsTest, ADisabledTabTakesNoClickNorHoverAndIsGreyed)
{
    TabStrip strip(&parent, {2200, 2201, 2202}, 2053, 2055, 2054, true);
    strip.show();
    strip.SelectItem(2200);
    const auto grab = [&strip] {
        QImage picture(strip.size(), QImage::Format_RGB32);
        strip.render(&picture);
        return picture;
    };
    const QImage live = grab();
    strip.EnableItem(2202, false);
    EXPECT_FALSE(strip.IsItemEnabled(2));
    EXPECT_TRUE(strip.IsItemEnabled(1));
    const QImage greyed = grab();
    // The label's pixels became lighter, none darker; nothing outside the tab changed.
    const QRect tab = strip.TabRect(2);
    int lighter = 0;
    int darker = 0;
    for (int y = tab.top(); y <= tab.bottom(); ++y) {
        for (int x = tab.left(); x <= tab.right(); ++x) {
            const int before = qGray(live.pixel(x, y));
            const int after = qGray(greyed.pixel(x, y));
            lighter += after > before ? 1 : 0;
            darker += after < before ? 1 : 0;
        }
    }
    EXPECT_GT(lighter, 40);
    EXPECT_EQ(darker, 0);
    for (int x = 0; x < tab.left() - 8; ++x)
        EXPECT_EQ(live.pixel(x, tab.center().y()), greyed.pixel(x, tab.center().y())) << x;
    strip.UpdateHover(tab.center());
    EXPECT_EQ(strip.GetHover(), -1);
    Mouse(&strip, QEvent::MouseButtonPress, tab.center());
    Mouse(&strip, QEvent::MouseButtonRelease, tab.center());
    EXPECT_EQ(strip.GetSelectedId(), 2200);
    EXPECT_TRUE(Commands().empty());
    strip.EnableItem(2202, true);
    strip.UpdateHover(tab.center());
    EXPECT_EQ(strip.GetHover(), 2);
    Mouse(&strip, QEvent::MouseButtonPress, tab.center());
    EXPECT_EQ(strip.GetSelectedId(), 2202);
    EXPECT_EQ(Commands(), std::vector<int>{2202});
}

TEST_F(BarsTest, ButtonBarsTakeTheirSizesAndGapsTakeHalfAStep)
{
    struct Case
    {
        bool vertical;
        std::vector<ButtonBar::Entry> entries;
        QSize size;
        std::vector<QPoint> corners;
    };
    const Case cases[] = {
        {true, {{1300, 3}, {1301, 4}}, QSize(45, 81), {{6, 6}, {6, 45}}},
        {false, {{1300, 3}, {1301, 4}}, QSize(87, 42), {{6, 3}, {48, 3}}},
        // The tool bar: three tools, a gap, four tools, a gap, Grid snap.
        {true,
         {{1300, 3},
          {1301, 4},
          {1302, 13},
          {-1, -1},
          {1303, 12},
          {1304, 10},
          {1351, 11},
          {1305, 2},
          {-1, -1},
          {1402, 53}},
         QSize(45, 393),
         {{6, 6}, {6, 45}, {6, 84}, {6, 142}, {6, 181}, {6, 220}, {6, 259}, {6, 317}}},
        {false, {{1300, 3}, {-1, -1}, {1301, 4}}, QSize(129, 42), {{6, 3}, {69, 3}}},
    };
    for (const Case& c : cases) {
        auto bar = MakeBar(c.entries, c.vertical);
        EXPECT_EQ(bar->size(), c.size);
        EXPECT_EQ(bar->pos(), QPoint(10, 20));
        ASSERT_EQ(bar->ButtonCount(), static_cast<int>(c.corners.size()));
        for (int k = 0; k < bar->ButtonCount(); ++k)
            EXPECT_EQ(bar->ButtonRect(k), QRect(c.corners[static_cast<size_t>(k)], QSize(39, 36))) << k;
    }
}

TEST_F(BarsTest, StatePicturesBlendTheFrameCellAndTheIconSinksWhenDown)
{
    auto bar = MakeBar({{57643, 1}}, false);
    ASSERT_EQ(bar->ButtonCount(), 1);
    EXPECT_EQ(bar->ButtonTooltip(0), "Undo");
    for (int s = 0; s < 4; ++s) {
        const QImage& picture = bar->StatePicture(0, s).Image();
        ASSERT_EQ(picture.size(), QSize(39, 36));
        const uint32_t frame = 40u * static_cast<uint32_t>(s + 1);
        // The frame's cell, taken fully (255 / 256 of the way from the pattern).
        EXPECT_NEAR(static_cast<int>(qRed(picture.pixel(2, 2))), static_cast<int>(frame), 1) << s;
        // The icon's pixel: at (10, 12), sunk to (11, 13) when down, the disabled form's at (20, 12).
        const QPoint icon = s == 2 ? QPoint(11, 13) : s == 3 ? QPoint(20, 12) : QPoint(10, 12);
        EXPECT_GE(qRed(picture.pixel(icon)), 250) << s;
        if (s == 2)
            EXPECT_NEAR(static_cast<int>(qRed(picture.pixel(10, 12))), static_cast<int>(frame), 1);
    }
}

TEST_F(BarsTest, ButtonsClickHoverAndTakeTheirStates)
{
    auto bar = MakeBar({{1300, 3}, {1301, 4}}, true);
    const QPoint first = bar->ButtonRect(0).center();
    const QPoint second = bar->ButtonRect(1).center();
    // A click posts the command; the button shows down while pressed with the cursor on it.
    Mouse(bar.get(), QEvent::MouseMove, first);
    EXPECT_EQ(bar->GetHover(), 0);
    EXPECT_EQ(bar->ShownPicture(0), 1);
    Mouse(bar.get(), QEvent::MouseButtonPress, first);
    EXPECT_EQ(bar->ShownPicture(0), 2);
    Mouse(bar.get(), QEvent::MouseButtonRelease, first);
    EXPECT_EQ(Commands(), (std::vector<int>{1300}));
    // Pressed, left and released elsewhere: nothing; not down while the cursor is off the button.
    Mouse(bar.get(), QEvent::MouseButtonPress, first);
    Mouse(bar.get(), QEvent::MouseMove, second);
    EXPECT_FALSE(bar->IsPressedInside());
    EXPECT_EQ(bar->ShownPicture(0), 0);
    Mouse(bar.get(), QEvent::MouseButtonRelease, second);
    EXPECT_EQ(Commands(), (std::vector<int>{1300}));
    // Down (the current tool) and disabled.
    bar->SetButtonState(1300, ButtonBar::kDown);
    EXPECT_EQ(bar->ShownPicture(0), 2);
    bar->SetButtonState(1301, ButtonBar::kDisabled);
    EXPECT_EQ(bar->ShownPicture(1), 3);
    Mouse(bar.get(), QEvent::MouseMove, second);
    EXPECT_EQ(bar->GetHover(), -1);
    Mouse(bar.get(), QEvent::MouseButtonPress, second);
    Mouse(bar.get(), QEvent::MouseButtonRelease, second);
    EXPECT_EQ(Commands(), (std::vector<int>{1300}));
    bar->ClearButtonStates();
    EXPECT_EQ(bar->GetButtonState(1300), ButtonBar::kUp);
    EXPECT_EQ(bar->GetButtonState(1301), ButtonBar::kUp);
    Mouse(bar.get(), QEvent::MouseButtonPress, second);
    Mouse(bar.get(), QEvent::MouseButtonRelease, second);
    EXPECT_EQ(Commands(), (std::vector<int>{1300, 1301}));
}

TEST_F(BarsTest, NoHoverWhileTheProgramIsInactiveOrAModalDialogIsOpen)
{
    auto bar = MakeBar({{1300, 3}}, true);
    TabStrip strip(&parent, {2200, 2201, 2202}, 2053, 2055, 2054, true);
    strip.show();
    const QPoint button = bar->ButtonRect(0).center();
    const QPoint tab = strip.TabRect(1).center();
    app.SetActivationForTests(false);
    bar->UpdateHover(button);
    strip.UpdateHover(tab);
    EXPECT_EQ(bar->GetHover(), -1);
    EXPECT_EQ(strip.GetHover(), -1);
    app.SetActivationForTests(true);
    bar->UpdateHover(button);
    strip.UpdateHover(tab);
    EXPECT_EQ(bar->GetHover(), 0);
    EXPECT_EQ(strip.GetHover(), 1);
    {
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        Deliver();
        if (!QApplication::activeModalWidget())
            GTEST_SKIP() << "the window manager gave the dialog no activation";
        bar->UpdateHover(button);
        strip.UpdateHover(tab);
        EXPECT_EQ(bar->GetHover(), -1);
        EXPECT_EQ(strip.GetHover(), -1);
    }
}

// A hidden bar or strip stops asking the window system where the cursor is (an idle program would otherwise wake
// for it ten times a second, each time a round trip); shown again, it looks once more.
TEST_F(BarsTest, HiddenBarsStopTheirHoverChecksAndStartThemWhenShown)
{
    auto bar = MakeBar({{1300, 3}}, true);
    TabStrip strip(&parent, {2200, 2201, 2202}, 2053, 2055, 2054, true);
    strip.show();
    bar->hide();
    strip.hide();
    // The checks' next round finds them hidden (the limit only bounds a failure).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((bar->IsCheckingHover() || strip.IsCheckingHover()) && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(bar->IsCheckingHover());
    EXPECT_FALSE(strip.IsCheckingHover());
    bar->show();
    strip.show();
    EXPECT_TRUE(bar->IsCheckingHover());
    EXPECT_TRUE(strip.IsCheckingHover());
}

TEST_F(BarsTest, TheStatusLineReadsReadyWithoutAToolAndCentresItsLine)
{
    StatusBar status(&parent);
    status.setGeometry(0, 0, 400, 2 * UIValues::LineHeight());
    status.show();
    Deliver();
    EXPECT_EQ(status.GetText(), "Ready");
    // (26 - 3 - 13) / 2 = 5 above and below the line, 3 on each side.
    EXPECT_EQ(status.TextRect(), QRect(QPoint(3, 5), QPoint(396, 20)));
    status.SetText("Left-click to select");
    EXPECT_EQ(status.GetText(), "Left-click to select");
    status.ShowToolPrompt();
    EXPECT_EQ(status.GetText(), "Ready");
}

} // namespace
