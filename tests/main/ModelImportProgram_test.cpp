// The Model Import Wizard in the running program on each device, started as a user starts it on a private X server
// with a window manager, driven by xdotool and judged by PIL: Tools > "Model import wizard...", a chair file (written
// by the importer tests' chunk writer) typed into the file dialog, Next to the end, Finish, and one click on the
// ground: the red chair stands where the click was, and its model was written into the accessories' import folder.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include "catalog/wizards/WizardDlg.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/WizardProgramFixture.h"
#include "testkit/Chunk3dsWriter.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A red box 300 inches on each side (file axes: z up).
std::vector<uint8_t> RedChair()
{
    File3ds file;
    file.materials = {{"Paint", 0xE01010, true, ""}};
    File3dsObject object;
    object.name = "Chair";
    for (int i = 0; i < 8; ++i)
        object.vertices.push_back(Vec3(i & 1 ? 300.0f : 0.0f, i & 2 ? 300.0f : 0.0f, i & 4 ? 300.0f : 0.0f));
    const uint16_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                   {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    File3dsGroup group{"Paint", {}};
    for (uint16_t f = 0; f < 12; ++f) {
        object.faces.push_back({faces[f][0], faces[f][1], faces[f][2]});
        group.faces.push_back(f);
    }
    object.groups.push_back(group);
    file.objects.push_back(object);
    return Write3ds(file);
}

class ModelImportProgramTest : public WizardProgramFixture
{
protected:
    ModelImportProgramTest() : WizardProgramFixture("brellow-modelimport") {}

    void SetUp() override
    {
        WizardProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The bundled data stays read-only: the wizard's import folder is made in the test's own home.
        OwnDataFolder("accessory");
        WriteSettings();
        const std::vector<uint8_t> bytes = RedChair();
        fs::create_directories(root / "models");
        std::ofstream(root / "models/chair.3ds", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The share of the chair's red in the square of the side around the point.
    double RedAround(const std::string& picture, QPoint at, int side)
    {
        const JudgeRun run =
            OutsideJudge::Run("import sys\n"
                              "from PIL import Image\n"
                              "im = Image.open(sys.argv[1]).convert('RGB')\n"
                              "x, y, s = (int(v) for v in sys.argv[2:5])\n"
                              "n = red = 0\n"
                              "for py in range(y - s // 2, y + s // 2):\n"
                              "    for px in range(x - s // 2, x + s // 2):\n"
                              "        r, g, b = im.getpixel((px, py))\n"
                              "        n += 1\n"
                              "        red += r > 90 and r > g + 50 and r > b + 50\n"
                              "print('%.5f' % (red / n))\n",
                              {picture, std::to_string(at.x()), std::to_string(at.y()), std::to_string(side)});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    }
};

TEST_P(ModelImportProgramTest, TheImportedChairStandsWhereTheNextClickIs)
{
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> child;
    PrivateDisplay::ClientWindow frame;
    StartOnFrame(display, child, frame);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QRect view = ViewOf(frame.rect);
    const QPoint spot = view.center() + QPoint(-view.width() / 6, view.height() / 8);
    const std::string empty = Shot(display, "1-empty");

    // Tools is two menus left of File; its fifth item is the Model Import Wizard.
    OpenToolsItem(display, 4);
    const PrivateDisplay::ClientWindow wizard = WaitForWindow(display, "Model Import Wizard");
    ASSERT_NE(wizard.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    const QPoint next = wizard.rect.topLeft() + WizardDlg::ButtonRect(WizardDlg::kNextId).center();
    // Welcome, then the type page (Accessory, as it starts).
    ClickAt(display, next);
    ClickAt(display, next);

    // The file page asks for the file at once.
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Open");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, dialog.id));
    // The name first, then its folder before it: the field's completer lists only what the whole path names.
    const fs::path chair = root / "models/chair.3ds";
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", chair.filename().string()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Home"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", chair.parent_path().string() + "/"}));
    GrabStill(display, 30, 100, 2);
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    for (int again = 0; again < 2 && !WaitForNoWindow(display, "Open"); ++again)
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Open"));
    Pause(800);
    // The rotation and size page, the completion page, Finish.
    ClickAt(display, next);
    ClickAt(display, next);
    ClickAt(display, wizard.rect.topLeft() + WizardDlg::ButtonRect(WizardDlg::kFinishId).center());
    ASSERT_TRUE(WaitForNoWindow(display, "Model Import Wizard")) << testing::PrintToString(Titles(display));
    EXPECT_TRUE(fs::is_regular_file(root / "home/data/accessory/imported/chair.ism"));
    EXPECT_FALSE(fs::exists(fs::read_symlink(root / "home/data/accessory/bench1.ism").parent_path() / "imported"));

    // The Accessory tool is current: one click on the ground places the chair.
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(spot.x() + 30), std::to_string(spot.y() + 30)}));
    Pause(400);
    ClickAt(display, spot);
    // Away from the view, so only the placed chair is left there.
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(frame.rect.right() - 20), std::to_string(view.top())}));
    Pause(500);
    const std::string placed = Shot(display, "2-placed");
    EXPECT_LT(RedAround(empty, spot, 80), 0.01) << empty;
    EXPECT_GT(RedAround(placed, spot, 80), 0.05) << "no chair at the click: " << placed;
    CloseWithoutSaving(display, *child, frame);
}

INSTANTIATE_TEST_SUITE_P(Devices, ModelImportProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });

} // namespace
