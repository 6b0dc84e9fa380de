// The Picture Import Wizard in the running program on each device, started as a user starts it on a private X server
// with a window manager, driven by xdotool and judged by PIL: Tools > "Picture import wizard...", House, a house
// front drawn by PIL chosen in the file dialog (its path typed), the measured line moved, Finish: the perspective
// view looks at the picture, whose colours fill the middle of the view.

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

#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/PictureImportWizard.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/WizardProgramFixture.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The house front: a brick-red wall under a violet roof on a white sky, 400 x 300.
const char* const kDrawHouse = "import sys\n"
                               "from PIL import Image, ImageDraw\n"
                               "im = Image.new('RGB', (400, 300), (255, 255, 255))\n"
                               "d = ImageDraw.Draw(im)\n"
                               "d.rectangle((0, 110, 399, 299), fill=(200, 50, 30))\n"
                               "d.polygon([(0, 110), (200, 0), (399, 110)], fill=(110, 30, 150))\n"
                               "d.rectangle((170, 200, 230, 299), fill=(90, 60, 20))\n"
                               "im.save(sys.argv[1])\n";

// The share of the rectangle's pixels in the house's wall or roof colours (hue, whatever the lighting).
const char* const kHouseShareJudge = "import sys\n"
                                     "from PIL import Image\n"
                                     "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                     "px = im.load()\n"
                                     "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                                     "def wall(p):\n"
                                     "    return p[0] > 90 and p[0] > p[1] + 50 and p[0] > p[2] + 40\n"
                                     "def roof(p):\n"
                                     "    return p[2] > 60 and p[2] > p[1] + 50 and p[0] > p[1] + 25\n"
                                     "n = hits = 0\n"
                                     "for y in range(t, b, 2):\n"
                                     "    for x in range(l, r, 2):\n"
                                     "        n += 1\n"
                                     "        hits += wall(px[x, y]) or roof(px[x, y])\n"
                                     "print('%.5f' % (hits / n))\n";

class PictureImportProgramTest : public WizardProgramFixture
{
protected:
    PictureImportProgramTest() : WizardProgramFixture("brellow-picture-import") {}

    double HouseShare(const std::string& picture, const QRect& r)
    {
        const JudgeRun run =
            OutsideJudge::Run(kHouseShareJudge, {picture, std::to_string(r.left()), std::to_string(r.top()),
                                                 std::to_string(r.right()), std::to_string(r.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    }
};

TEST_P(PictureImportProgramTest, TheHousePictureStandsInFrontOfTheCamera)
{
    OwnDataFolder("picture");
    const fs::path house = root / "house front.png";
    const JudgeRun drawn = OutsideJudge::Run(kDrawHouse, {house.string()});
    ASSERT_TRUE(drawn.Ok()) << drawn.errors;
    WriteSettings();
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> child;
    PrivateDisplay::ClientWindow frame;
    StartOnFrame(display, child, frame);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QRect view = ViewOf(frame.rect);
    const QRect middle(view.center() - QPoint(view.width() / 6, view.height() / 6), view.size() / 3);
    const std::string empty = Shot(display, "1-empty");
    // Tools is two menus left of File; its fourth item is the picture import wizard.
    OpenToolsItem(display, 3);
    const PrivateDisplay::ClientWindow wizard = WaitForWindow(display, "Picture Import Wizard");
    ASSERT_NE(wizard.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    const QPoint origin = wizard.rect.topLeft();
    const QPoint next = origin + WizardDlg::ButtonRect(WizardDlg::kNextId).center();
    ClickAt(display, next);
    ClickAt(display, origin + PictureTypePage::ButtonRect(PictureImportWizard::kHouse).center());
    ClickAt(display, next);
    // A new landscape asks nothing: the file dialog comes at once.
    const PrivateDisplay::ClientWindow files = WaitForWindow(display, "Open");
    ASSERT_NE(files.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "10", house.string()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Open"));
    Pause(800);
    ClickAt(display, next);
    // The measured line: its right end goes a little further right (the line stays about half the picture).
    const QRect measure = PictureFilePage::PictureRect().translated(origin);
    const QPoint rightEnd(measure.right() + 1 - measure.width() / 4, measure.top() + measure.height() / 2);
    Drag(display, rightEnd, rightEnd + QPoint(20, 0), 6);
    const std::string measured = Shot(display, "2-measured");
    ClickAt(display, next);
    ClickAt(display, origin + WizardDlg::ButtonRect(WizardDlg::kFinishId).center());
    ASSERT_TRUE(WaitForNoWindow(display, "Picture Import Wizard"));
    Pause(1500);
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(frame.rect.right() - 20), std::to_string(view.top())}));
    const std::string shown = Shot(display, "3-house");
    EXPECT_TRUE(fs::exists(root / "home/data/picture/imported/house front.png"));
    EXPECT_LT(HouseShare(empty, middle), 0.05) << empty;
    EXPECT_GT(HouseShare(shown, middle), 0.6)
        << "the picture does not fill the view's middle: " << shown << " " << measured;
    CloseWithoutSaving(display, *child, frame);
}

INSTANTIATE_TEST_SUITE_P(Devices, PictureImportProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });

} // namespace
