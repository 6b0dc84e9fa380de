// The welcome menu over a test clock and generator: the choice under the cursor, ENTER on exit and on the web
// caption, two quick clicks on the toggle, the sprites after a long block, its pictures and the dimmed frame.

#include "app/dialogs/IntroDlg.h"

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/controls/ShadeWin.h"
#include "app/controls/UISkin.h"
#include "app/document/Settings.h"
#include "platform/process/QtDesktopOpener.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "support/app/AppFixture.h"

namespace {

// Time that moves only when the test says, and random numbers that are always the middle of their range.
class TestClock : public IntroDlg::Clock
{
public:
    uint32_t NowMs() override { return now; }
    // The middle of the range makes each run the same: 2 to 6 gives 4.
    float RandomFloat(float low, float high) override { return (low + high) / 2.0f; }
    // Integer division drops the half, so 0 to 5 gives 2.
    int RandomInt(int low, int high) override { return (low + high) / 2; }
    // In milliseconds. The tests add to it between calls to set how much time the dialog believes
    // has passed.
    uint32_t now = 100000;
};

// While it lives, pages that would open on the desktop are only written to a list. The destructor
// puts the earlier opener back, so a test needs just a local object.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        // The opener captures this object, so the object has to stay in place until its destructor
        // runs. Returning true reports that the page was opened.
        previous = QtDesktopOpener::SetOpenerForTests([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
    }
    ~RecordingOpener() { QtDesktopOpener::SetOpenerForTests(previous); }
    std::vector<std::string> opened;

private:
    QtDesktopOpener::Opener previous;
};

// Starts the Qt Widgets application once for the suite and gives each test settings, a skin and a
// clock that it moves itself. The dialogs are driven directly through Tick, Click and Key.
class IntroDlgTest : public AppFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    // Without a usable display the test is skipped at the second step, so the settings and the
    // skin are made only when windows can be.
    void SetUp() override
    {
        AppFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
    }
    void TearDown() override
    {
        // The skin goes before the base fixture is torn down. It is empty after a skipped test,
        // and the reset then does nothing.
        skin.reset();
        AppFixture::TearDown();
    }

    // sendEvent hands the key to the dialog at once, so the result can be read on the next line
    // and neither focus nor an event loop is needed.
    static void Key(IntroDlg& dialog, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
    }

    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
    // The dialogs get its address. They are local to the test bodies, so they are gone before the
    // fixture and its clock.
    TestClock clock;
};

TEST_F(IntroDlgTest, TheHotRectanglesAndTheirChoices)
{
    // The points lie on both sides of the edges: x = 149 is still choice 0 and x = 150 is choice
    // 1, while 551 belongs to choice 5 and 552 to nothing. The result -1 means no choice, which
    // also holds at (20, 400), beside the toggle.
    const std::pair<QPoint, int> cases[] = {{{0, 136}, 0},    {{149, 357}, 0},  {{150, 200}, 1},  {{449, 300}, 2},
                                            {{599, 357}, 3},  {{600, 200}, -1}, {{300, 391}, 4},  {{449, 422}, 4},
                                            {{508, 392}, 5},  {{551, 415}, 5},  {{552, 415}, -1}, {{20, 400}, -1},
                                            {{300, 100}, -1}, {{0, 358}, -1}};
    for (const auto& [point, choice] : cases)
        EXPECT_EQ(IntroDlg::HitTest(point), choice) << point.x() << "," << point.y();
}

TEST_F(IntroDlgTest, EnterOnExitReturnsFiveAndEscapeMinusOne)
{
    {
        IntroDlg dialog(nullptr, "", &clock);
        // Tick takes the cursor position and settles which choice is hovered. ENTER then acts on
        // that choice, so the tick has to come first.
        dialog.Tick(IntroDlg::ChoiceRect(5).center());
        EXPECT_EQ(dialog.GetHovered(), 5);
        Key(dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), 5);
    }
    {
        IntroDlg dialog(nullptr, "", &clock);
        dialog.Tick(QPoint(300, 50));
        Key(dialog, Qt::Key_Return);
        // The result is 0 until the dialog ends, so 0 here means that it is still open.
        EXPECT_EQ(dialog.result(), 0) << "nothing hovered: ENTER does nothing";
        Key(dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), -1);
    }
    // A click on one of these choices ends the dialog, so each gets a new one.
    for (int choice : {0, 1, 2, 3}) {
        IntroDlg dialog(nullptr, "", &clock);
        dialog.Click(IntroDlg::ChoiceRect(choice).center());
        EXPECT_EQ(dialog.result(), choice);
    }
}

TEST_F(IntroDlgTest, EnterOnTheWebCaptionOpensThePageAndKeepsTheMenu)
{
    RecordingOpener opener;
    IntroDlg dialog(nullptr, "https://example.invalid/brellow", &clock);
    // Shown so that isVisible below can tell a menu that stayed from one that closed.
    dialog.show();
    dialog.Tick(IntroDlg::ChoiceRect(4).center());
    // Key_Enter is the key on the number pad, while the other tests send Key_Return; the menu
    // answers to both.
    Key(dialog, Qt::Key_Enter);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.invalid/brellow"});
    EXPECT_TRUE(dialog.isVisible()) << "the menu stays";
    // Without an address nothing opens.
    IntroDlg none(nullptr, "", &clock);
    none.Click(IntroDlg::ChoiceRect(4).center());
    // The count is still the one page from the first menu, so the click without an address added
    // nothing.
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(IntroDlgTest, TwoQuickClicksOnTheToggleFlipTheSettingOnce)
{
    ASSERT_TRUE(settings->IsShowIntro());
    IntroDlg dialog(nullptr, "", &clock);
    const QPoint toggle(20, 405);
    dialog.Click(toggle);
    EXPECT_FALSE(settings->IsShowIntro());
    // The default of 7 is a value the setting would not hold, so reading 0 shows that the change
    // was written to the store.
    EXPECT_EQ(store.GetInt(Settings::kSection, "ShowIntro", 7), 0);
    clock.now += 60;
    dialog.Click(toggle);
    EXPECT_FALSE(settings->IsShowIntro()) << "within 100 ms";
    // Now 161 ms after the click that counted and 101 ms after the one that was ignored, so the
    // wait is over whichever of them it is measured from.
    clock.now += 101;
    dialog.Click(toggle);
    EXPECT_TRUE(settings->IsShowIntro());
    // The check mark follows at the next tick.
    dialog.Tick(QPoint(-1, -1));
    const QImage on = dialog.GetPicture();
    clock.now += 500;
    dialog.Click(toggle);
    dialog.Tick(QPoint(-1, -1));
    const QImage off = dialog.GetPicture();
    // Compares the 16 by 16 pixels around the check mark, 256 in all, and wants more than 10 to
    // differ between on and off. Each comparison adds 0 or 1.
    int differs = 0;
    for (int y = 398; y < 414; ++y)
        for (int x = 12; x < 28; ++x)
            differs += on.pixel(x, y) != off.pixel(x, y);
    EXPECT_GT(differs, 10);
}

TEST_F(IntroDlgTest, ALongBlockMovesTheSpritesByAtMostHalfASecond)
{
    IntroDlg dialog(nullptr, "", &clock);
    dialog.Tick(QPoint(-1, -1));
    // There is no earlier tick to measure from, so the first step is a fixed tenth of a second.
    EXPECT_FLOAT_EQ(dialog.GetStep(), 0.1f) << "the first tick";
    // Every sprite wakes (they sleep at most 6 s) and falls at 100 pixels a second.
    clock.now += 7000;
    dialog.Tick(QPoint(-1, -1));
    for (const IntroDlg::Sprite& sprite : dialog.GetSprites()) {
        EXPECT_EQ(sprite.wake, 0.0f);
        EXPECT_EQ(sprite.frame, 2);
        EXPECT_FLOAT_EQ(sprite.vy, 100.0f);
    }
    // A copy, because the next tick moves the sprites and the positions before it are needed for
    // the comparison.
    const std::array<IntroDlg::Sprite, IntroDlg::kSpriteCount> before = dialog.GetSprites();
    clock.now += 60000;
    dialog.Tick(QPoint(-1, -1));
    // 60000 ms passed, but the step is cut to 0.5 seconds. At 100 pixels a second each sprite
    // falls 50 pixels instead of 6000.
    EXPECT_FLOAT_EQ(dialog.GetStep(), 0.5f);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FLOAT_EQ(dialog.GetSprites()[i].y - before[i].y, 50.0f);
    // Below the limit the real time counts: 30 ms give a step of 0.03, so the long block leaves
    // nothing to catch up.
    clock.now += 30;
    dialog.Tick(QPoint(-1, -1));
    EXPECT_NEAR(dialog.GetStep(), 0.03f, 1e-4);
}

TEST_F(IntroDlgTest, ThePictureLightsTheHoveredChoice)
{
    IntroDlg dialog(nullptr, "", &clock);
    ASSERT_EQ(dialog.GetPicture().size(), QSize(602, 429));
    // A point outside the picture hovers nothing, which gives the unlit picture to compare with.
    dialog.Tick(QPoint(-1, -1));
    const QImage plain = dialog.GetPicture();
    dialog.Tick(IntroDlg::ChoiceRect(1).center());
    const QImage lit = dialog.GetPicture();
    // Counts the pixels that differ within a rectangle, looking at every third one in both
    // directions, so about one in nine.
    const auto changed = [&](const QRect& rect) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); y += 3)
            for (int x = rect.left(); x <= rect.right(); x += 3)
                n += plain.pixel(x, y) != lit.pixel(x, y);
        return n;
    };
    EXPECT_GT(changed(IntroDlg::ChoiceRect(1)), 500);
    // Exactly none: lighting one choice must not touch the pixels of another.
    EXPECT_EQ(changed(IntroDlg::ChoiceRect(3)), 0);
}

// A choice that cannot run is shown greyed (its pixels grey, none of them lit), is never lit under the cursor, and a
// click or ENTER on it leaves the menu open; the web page without an address is such a choice from the start.
TEST_F(IntroDlgTest, AChoiceThatCannotRunIsGreyedAndTakesNoClickNorEnter)
{
    IntroDlg dialog(nullptr, "", &clock);
    EXPECT_FALSE(dialog.IsChoiceEnabled(IntroDlg::kWebChoice));
    IntroDlg withAddress(nullptr, "https://example.invalid/", &clock);
    EXPECT_TRUE(withAddress.IsChoiceEnabled(IntroDlg::kWebChoice));
    dialog.Tick(QPoint(-1, -1));
    const QImage live = dialog.GetPicture();
    dialog.EnableChoice(2, false);
    EXPECT_FALSE(dialog.IsChoiceEnabled(2));
    // Taken without a tick in between, so disabling a choice has to redraw the picture by itself.
    const QImage greyed = dialog.GetPicture();
    const QRect wizard = IntroDlg::ChoiceRect(2);
    int coloured = 0;
    for (int y = wizard.top(); y <= wizard.bottom(); y += 2) {
        for (int x = wizard.left(); x <= wizard.right(); x += 2) {
            const QRgb p = greyed.pixel(x, y);
            // A pixel is grey when red, green and blue are equal. Every second pixel in both
            // directions is looked at.
            coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0) << "the wizard's choice is grey";
    // The other picture choices have to stay the same pixel for pixel, so the greying keeps to its
    // own rectangle.
    for (const int other : {0, 1, 3})
        EXPECT_EQ(live.copy(IntroDlg::ChoiceRect(other)), greyed.copy(IntroDlg::ChoiceRect(other))) << other;
    dialog.Tick(wizard.center());
    EXPECT_EQ(dialog.GetHovered(), -1);
    EXPECT_EQ(dialog.GetPicture(), greyed) << "not lit";
    Key(dialog, Qt::Key_Return);
    dialog.Click(wizard.center());
    EXPECT_EQ(dialog.result(), 0) << "still open";
    dialog.Click(IntroDlg::ChoiceRect(4).center());
    EXPECT_EQ(dialog.result(), 0);
    // A choice that is still enabled ends the menu as usual, which shows that the clicks before it
    // were refused and the dialog had not stopped answering.
    dialog.Click(IntroDlg::ChoiceRect(3).center());
    EXPECT_EQ(dialog.result(), 3);
}

TEST_F(IntroDlgTest, TheFrameIsDimmedWhileTheMenuIsOpenAndNotAfter)
{
    // Declared before the dialog, so the parent outlives it. It is shown because a child widget
    // counts as visible only while its parent is.
    QWidget frame;
    frame.resize(800, 600);
    frame.show();
    {
        IntroDlg dialog(&frame, "", &clock);
        ASSERT_NE(dialog.GetShade(), nullptr);
        EXPECT_TRUE(dialog.GetShade()->isVisible());
        EXPECT_EQ(dialog.GetShade()->GetPicture().size(), frame.size());
    }
    // Looked up among the frame's children after the dialog is gone, since a pointer kept from
    // GetShade might no longer be valid.
    const QList<ShadeWin*> shades = frame.findChildren<ShadeWin*>();
    for (const ShadeWin* shade : shades)
        EXPECT_FALSE(shade->isVisible());
    EXPECT_TRUE(shades.isEmpty()) << "the shade goes with the menu";
}

} // namespace
