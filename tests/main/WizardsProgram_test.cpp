// The wizards in the running program on each device, started as a user starts it on a private X server with a window
// manager, driven by xdotool and judged by PIL: the welcome menu's wizard choice opens the Landscape Wizard, whose
// Finish (after a 100' x 100' lot, the styles as they come and the house dragged on the map) shows the house's roof,
// the pond's water and the fence; Tools > "Pond wizard..." with the second pond style chosen through the picture
// puts a pond in the middle, and Ctrl+Z takes it away again.

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dialogs/IntroDlg.h"
#include "catalog/wizards/LandscapeWizard.h"
#include "catalog/wizards/StylePages.h"
#include "catalog/wizards/WizardDlg.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/WizardProgramFixture.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The view's pixels of each kind: the share of water (the pond's blue from above: blue over green over red, never as
// pale as the grid), the share of roof (the default house roof's dark brown-grey), and the longest row or column of
// fence wood (light tan) in pixels, printed in that order. The light blue grid lines and the green ground are neither.
const char* const kKindsJudge =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]).convert('RGB')\n"
    "px = im.load()\n"
    "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
    "def water(p):\n"
    "    return 50 <= p[0] <= 150 and 10 <= p[1] - p[0] <= 40 and 4 <= p[2] - p[1] <= 36\n"
    "def roof(p):\n"
    "    return 50 < p[0] < 120 and p[0] >= p[1] + 4 and p[1] >= p[2] + 2 and p[0] - p[2] < 30\n"
    "def wood(p):\n"
    "    return p[0] > 120 and p[0] > p[1] + 25 and p[1] > p[2] + 25\n"
    "n = wet = roofs = 0\n"
    "for y in range(t, b, 2):\n"
    "    for x in range(l, r, 2):\n"
    "        n += 1\n"
    "        wet += water(px[x, y])\n"
    "        roofs += roof(px[x, y])\n"
    "cols = max(sum(wood(px[x, y]) for y in range(t, b)) for x in range(l, r))\n"
    "rows = max(sum(wood(px[x, y]) for x in range(l, r)) for y in range(t, b))\n"
    "print('%.5f %.5f %d' % (wet / n, roofs / n, max(cols, rows)))\n";

class WizardsProgramTest : public WizardProgramFixture
{
protected:
    WizardsProgramTest() : WizardProgramFixture("brellow-wizards") {}

    // The water and roof shares and the longest fence run of the rectangle of the picture.
    std::vector<double> Kinds(const std::string& picture, const QRect& r)
    {
        const JudgeRun run = OutsideJudge::Run(kKindsJudge, {picture, std::to_string(r.left()), std::to_string(r.top()),
                                                             std::to_string(r.right()), std::to_string(r.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        std::vector<double> shares(3, -1.0);
        std::istringstream in(run.output);
        in >> shares[0] >> shares[1] >> shares[2];
        return shares;
    }

    // How many pixels of the rectangle are pure white (the selection's outlines).
    int WhiteIn(const std::string& picture, const QRect& r)
    {
        const JudgeRun run = OutsideJudge::Run("import sys\n"
                                               "from PIL import Image\n"
                                               "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                               "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                                               "print(sum(1 for y in range(t, b) for x in range(l, r)\n"
                                               "          if im.getpixel((x, y)) == (255, 255, 255)))\n",
                                               {picture, std::to_string(r.left()), std::to_string(r.top()),
                                                std::to_string(r.right()), std::to_string(r.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        int count = -1;
        std::istringstream(run.output) >> count;
        return count;
    }
};

TEST_P(WizardsProgramTest, TheWelcomeMenusWizardBuildsAGardenWithHousePondAndFence)
{
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = StartOnDevice(display);
    ASSERT_NE(WaitForWindow(display, IntroDlg::kTitle).id, 0u) << child->Output();
    Pause(1500);
    if (Hardware() && !HardwareDeviceMade()) {
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        CloseNormally(display, *child);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    const PrivateDisplay::ClientWindow menu = WaitForWindow(display, IntroDlg::kTitle);
    ClickAt(display, menu.rect.topLeft() + IntroDlg::ChoiceRect(2).center());
    const PrivateDisplay::ClientWindow wizard = WaitForWindow(display, "Landscape Wizard");
    ASSERT_NE(wizard.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    const QPoint origin = wizard.rect.topLeft();
    const QPoint next = origin + WizardDlg::ButtonRect(WizardDlg::kNextId).center();
    ClickAt(display, next);
    // 100' by 100'.
    ClickAt(display, origin + LotSizePage::ButtonRect(LotSizePage::kFirstWidthId + 1).center());
    ClickAt(display, origin + LotSizePage::ButtonRect(LotSizePage::kFirstLengthId + 1).center());
    for (int page = 0; page < 4; ++page)
        ClickAt(display, next);
    // The house icon starts at three quarters down the middle of the map; it goes 40 pixels left.
    const QRect map = LotPositionsPage::MapRect().translated(origin);
    const QPoint house(map.left() + map.width() / 2, map.top() + 3 * map.height() / 4);
    const std::string before = Shot(display, "1-map");
    Drag(display, house, house + QPoint(-40, 0), 8);
    const std::string after = Shot(display, "2-dragged");
    // The house's pale yellow is where the icon went and no longer where it was.
    const JudgeRun moved = OutsideJudge::Run("import sys\n"
                                             "from PIL import Image\n"
                                             "a = Image.open(sys.argv[1]).convert('RGB')\n"
                                             "b = Image.open(sys.argv[2]).convert('RGB')\n"
                                             "x, y = int(sys.argv[3]), int(sys.argv[4])\n"
                                             "def yellow(im, cx, cy):\n"
                                             "    return sum(1 for dx in range(-6, 7) for dy in range(9, 15)\n"
                                             "               if im.getpixel((cx + dx, cy + dy)) == (255, 255, 160))\n"
                                             "print(yellow(a, x, y), yellow(b, x - 40, y), yellow(b, x + 12, y))\n",
                                             {before, after, std::to_string(house.x()), std::to_string(house.y())});
    ASSERT_TRUE(moved.Ok()) << moved.errors;
    int wasThere = 0, isHere = 0, leftBehind = 0;
    std::istringstream(moved.output) >> wasThere >> isHere >> leftBehind;
    EXPECT_GT(wasThere, 20) << moved.output << before;
    EXPECT_GT(isHere, 20) << moved.output << after;
    EXPECT_EQ(leftBehind, 0) << moved.output << after;
    ClickAt(display, next);
    ClickAt(display, origin + WizardDlg::ButtonRect(WizardDlg::kFinishId).center());
    ASSERT_TRUE(WaitForNoWindow(display, "Landscape Wizard"));
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
    // The view looks down on the house; the wheel takes it back until the whole lot shows.
    const QRect view = ViewOf(frame.rect);
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(view.center().x()), std::to_string(view.center().y())}));
    Pause(300);
    for (int step = 0; step < 18; ++step) {
        ASSERT_TRUE(Xdotool(display, {"click", "5"}));
        Pause(150);
    }
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(frame.rect.right() - 20), std::to_string(view.top())}));
    const std::string garden = Shot(display, "3-garden");
    const std::vector<double> kinds = Kinds(garden, view);
    // Bare ground has about 0.002 of water's colour and no roof; the deck's wood runs about 110 pixels.
    EXPECT_GT(kinds[0], 0.005) << "no water: " << garden;
    EXPECT_GT(kinds[1], 0.01) << "no roof: " << garden;
    EXPECT_GT(kinds[2], 200) << "no fence: " << garden;
    CloseWithoutSaving(display, *child, frame);
}

TEST_P(WizardsProgramTest, ThePondWizardPutsTheChosenPondInTheMiddleAndCtrlZTakesItAway)
{
    WriteSettings();
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> child;
    PrivateDisplay::ClientWindow frame;
    StartOnFrame(display, child, frame);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::string empty = Shot(display, "1-empty");
    // Tools is two menus left of File; its first item is the Pond Wizard.
    OpenToolsItem(display, 0);
    const PrivateDisplay::ClientWindow wizard = WaitForWindow(display, "Pond Wizard");
    ASSERT_NE(wizard.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    const QPoint origin = wizard.rect.topLeft();
    ClickAt(display, origin + WizardDlg::ButtonRect(WizardDlg::kNextId).center());
    ClickAt(display, origin + StylePage::PictureArea().center());
    const PrivateDisplay::ClientWindow chooser = WaitForWindow(display, "Choose artwork");
    ASSERT_NE(chooser.id, 0u) << testing::PrintToString(Titles(display));
    Pause(1500);
    // The second style: one step right of the chosen first, then OK.
    ASSERT_TRUE(Xdotool(display, {"key", "Right"}));
    Pause(300);
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Choose artwork"));
    Pause(500);
    ClickAt(display, origin + WizardDlg::ButtonRect(WizardDlg::kNextId).center());
    ClickAt(display, origin + WizardDlg::ButtonRect(WizardDlg::kFinishId).center());
    ASSERT_TRUE(WaitForNoWindow(display, "Pond Wizard"));
    const std::string pond = Shot(display, "2-pond");
    const QRect view = ViewOf(frame.rect);
    const QRect middle(view.center() - QPoint(view.width() / 4, view.height() / 4), view.size() / 2);
    EXPECT_GT(Kinds(pond, middle)[0], Kinds(empty, middle)[0] + 0.01) << "no water in the middle: " << pond;
    // Selected: the selection's white outlines stand around the pond's parts.
    EXPECT_GT(WhiteIn(pond, middle), 500) << "nothing selected: " << pond;
    EXPECT_EQ(WhiteIn(empty, middle), 0) << empty;
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
    Pause(1000);
    const std::string undone = Shot(display, "3-undone");
    EXPECT_LT(Kinds(undone, middle)[0], Kinds(empty, middle)[0] + 0.002) << "the pond stays: " << undone;
    CloseWithoutSaving(display, *child, frame);
}

INSTANTIATE_TEST_SUITE_P(Devices, WizardsProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });

} // namespace
