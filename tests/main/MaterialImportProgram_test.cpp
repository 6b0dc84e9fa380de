// The Material Import Wizard in the running program on each device, started as a user starts it on a private X
// server with a window manager, driven by xdotool and judged by PIL: Tools > "Material import wizard..." shows the
// wizard's own picture, takes the kind remembered in the settings, a brick picture typed into the file dialog shows
// on the file page, and Finish copies it into the siding's import folder of the home's data.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/MaterialImportWizard.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/WizardProgramFixture.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The mean difference per channel between a rectangle of the screen shot and a picture file of its size.
const char* const kSameJudge = "import sys\n"
                               "from PIL import Image, ImageChops, ImageStat\n"
                               "shot = Image.open(sys.argv[1]).convert('RGB')\n"
                               "want = Image.open(sys.argv[2]).convert('RGB')\n"
                               "x, y = int(sys.argv[3]), int(sys.argv[4])\n"
                               "got = shot.crop((x, y, x + want.width, y + want.height))\n"
                               "print('%.2f' % (sum(ImageStat.Stat(ImageChops.difference(got, want)).mean) / 3))\n";

// The share of brick red among the pixels of a rectangle of the screen shot.
const char* const kBrickJudge = "import sys\n"
                                "from PIL import Image\n"
                                "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                                "n = red = 0\n"
                                "for y in range(t, b):\n"
                                "    for x in range(l, r):\n"
                                "        p = im.getpixel((x, y))\n"
                                "        n += 1\n"
                                "        red += p[0] > 140 and p[1] < 100 and p[2] < 90\n"
                                "print('%.4f' % (red / n))\n";

class MaterialImportProgramTest : public WizardProgramFixture
{
protected:
    MaterialImportProgramTest() : WizardProgramFixture("brellow-material-import") {}

    double Judge(const char* judge, const std::vector<std::string>& arguments)
    {
        const JudgeRun run = OutsideJudge::Run(judge, arguments);
        EXPECT_TRUE(run.Ok()) << run.errors;
        double value = -1.0;
        std::istringstream(run.output) >> value;
        return value;
    }

    bool WindowGoneWithin(const PrivateDisplay& display, const std::string& title, int milliseconds) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            const std::vector<std::string> titles = Titles(display);
            if (std::find(titles.begin(), titles.end(), title) == titles.end())
                return true;
            Pause(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
};

TEST_P(MaterialImportProgramTest, ToolsMaterialImportCopiesABrickPictureIntoTheSidingFolder)
{
    // Siding is the kind remembered from an earlier run.
    WriteSettings("MatWizardType=8\n");
    OwnDataFolder("building/wall");
    ASSERT_FALSE(fs::is_symlink(root / "home/data/building/wall"));
    ASSERT_TRUE(fs::exists(root / "home/data/default"));
    const fs::path brick = root / "photos/brick.png";
    fs::create_directories(brick.parent_path());
    {
        QImage image(128, 64, QImage::Format_RGB32);
        image.fill(QColor(226, 220, 206));
        QPainter p(&image);
        for (int row = 0; row < 8; ++row)
            for (int column = -1; column < 5; ++column)
                p.fillRect(QRect(column * 32 + (row % 2) * 16 + 1, row * 8 + 1, 30, 6), QColor(176, 60, 40));
        p.end();
        ASSERT_TRUE(image.save(QString::fromStdString(brick.string()), "PNG"));
    }
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> child;
    PrivateDisplay::ClientWindow frame;
    StartOnFrame(display, child, frame);
    if (HasFatalFailure() || IsSkipped())
        return;
    // Tools is two menus left of File; the material import is its sixth item.
    OpenToolsItem(display, 5);
    const PrivateDisplay::ClientWindow wizard = WaitForWindow(display, "Material Import Wizard");
    ASSERT_NE(wizard.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    const QPoint origin = wizard.rect.topLeft();
    // The welcome page shows the wizard's own picture at its top left.
    const std::string welcome = Shot(display, "1-welcome");
    const fs::path picture = fs::path(BRELLOW_SOURCE_DIR) / "resources/brellow/bitmaps/2189.png";
    EXPECT_LT(
        Judge(kSameJudge, {welcome, picture.string(), std::to_string(origin.x() + 7), std::to_string(origin.y() + 7)}),
        4.0)
        << welcome;
    const QPoint next = origin + WizardDlg::ButtonRect(WizardDlg::kNextId).center();
    ClickAt(display, next);
    ClickAt(display, next);
    // The file page asks for the picture at once.
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Open");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, dialog.id));
    // The name first, then its folder before it (the field's completer lists only what the whole path names).
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", brick.filename().string()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Home"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", brick.parent_path().string() + "/"}));
    GrabStill(display, 30, 100, 2);
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    if (!WindowGoneWithin(display, "Open", 5000)) {
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    }
    ASSERT_TRUE(WaitForNoWindow(display, "Open"));
    Pause(500);
    // The brick shows in the middle of the page's content.
    const std::string chosen = Shot(display, "2-file");
    const QRect middle(origin + QPoint(260, 90), QSize(120, 60));
    EXPECT_GT(Judge(kBrickJudge, {chosen, std::to_string(middle.left()), std::to_string(middle.top()),
                                  std::to_string(middle.right()), std::to_string(middle.bottom())}),
              0.3)
        << chosen;
    ClickAt(display, next);
    ClickAt(display, origin + WizardDlg::ButtonRect(WizardDlg::kFinishId).center());
    ASSERT_TRUE(WaitForNoWindow(display, "Material Import Wizard"));
    const fs::path copy = root / "home/data/building/wall/imported/brick.png";
    ASSERT_TRUE(fs::exists(copy)) << testing::PrintToString(Titles(display));
    EXPECT_EQ(Bytes(copy), Bytes(brick));
    EXPECT_FALSE(fs::exists(fs::path(BRELLOW_SOURCE_DIR) / "data/building/wall/imported"));
    CloseNormally(display, *child);
}

INSTANTIATE_TEST_SUITE_P(Devices, MaterialImportProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });

} // namespace
