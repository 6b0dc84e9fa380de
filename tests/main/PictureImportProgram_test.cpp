// The Picture Import Wizard in the running program on each device, started as a user starts it on a private X server
// with a window manager, driven by xdotool and judged by PIL: Tools > "Picture import wizard...", House, a house
// front drawn by PIL chosen in the file dialog (its path typed), the measured line moved, Finish: the perspective
// view looks at the picture, whose colours fill the middle of the view.

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "support/GuiApplication.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"
#include "support/WidgetsApplication.h"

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

class PictureImportProgramTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("main_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    PictureImportProgramTest() : ProgramFixture("brellow", {"xdotool"}, "brellow-picture-import") {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BRELLOW_REQUIRE_GUI();
        if (!OutsideJudge::Has("PIL"))
            GTEST_SKIP() << "PIL is missing";
    }

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    std::unique_ptr<ChildProcess> StartOnDevice(const PrivateDisplay& display)
    {
        if (Hardware())
            return Start(display, {}, HardwareEnvironment());
        return Start(display, {"-software"});
    }

    // The home's data folder becomes a folder of its own that links every bundled folder but the pictures', whose
    // files are linked one by one: the wizard's copy lands in this home, never among the bundled data.
    void OwnPictureFolder()
    {
        const fs::path data = root / "home/data";
        const fs::path bundled = fs::read_symlink(data);
        fs::remove(data);
        fs::create_directories(data / "picture");
        for (const fs::directory_entry& entry : fs::directory_iterator(bundled))
            if (entry.path().filename() != "picture")
                fs::create_symlink(entry.path(), data / entry.path().filename());
        for (const fs::directory_entry& entry : fs::directory_iterator(bundled / "picture"))
            fs::create_symlink(entry.path(), data / "picture" / entry.path().filename());
    }

    void ClickAt(const PrivateDisplay& display, QPoint at)
    {
        ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
        Pause(250);
        ASSERT_TRUE(Xdotool(display, {"click", "1"}));
        Pause(400);
    }

    void Drag(const PrivateDisplay& display, QPoint from, QPoint to)
    {
        ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(from.x()), std::to_string(from.y())}));
        Pause(250);
        ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
        for (int step = 1; step <= 6; ++step) {
            const QPoint at = from + (to - from) * step / 6;
            ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
            Pause(60);
        }
        ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
        Pause(300);
    }

    std::string Shot(const PrivateDisplay& display, const std::string& name)
    {
        const std::string path = (root / (name + ".png")).string();
        EXPECT_TRUE(GrabStill(display, 40, 150, 2).save(QString::fromStdString(path)));
        return path;
    }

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

    // The frame's close box; the question whether to save the changed landscape is answered No.
    void CloseWithoutSaving(const PrivateDisplay& display, ChildProcess& child,
                            const PrivateDisplay::ClientWindow& frame)
    {
        ASSERT_TRUE(Xdotool(display, {"windowactivate", std::to_string(frame.id)}));
        Pause(300);
        ASSERT_TRUE(Xdotool(display, {"key", "alt+F4"}));
        if (WaitForWindow(display, "Brellow Tavik").id != 0) {
            Pause(500);
            ASSERT_TRUE(Xdotool(display, {"key", "alt+n"}));
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (child.Running() && std::chrono::steady_clock::now() < until)
            Pause(100);
        EXPECT_FALSE(child.Running()) << testing::PrintToString(Titles(display));
        EXPECT_EQ(child.ExitCode(), 0) << child.Output();
    }

    // The view: the frame's client area right of the tool bar and left of the side panel, above the status line.
    static QRect ViewOf(const QRect& client) { return client.adjusted(60, 110, -300, -60); }
};

TEST_P(PictureImportProgramTest, TheHousePictureStandsInFrontOfTheCamera)
{
    OwnPictureFolder();
    const fs::path house = root / "house front.png";
    const JudgeRun drawn = OutsideJudge::Run(kDrawHouse, {house.string()});
    ASSERT_TRUE(drawn.Ok()) << drawn.errors;
    fs::create_directories(root / "config/Quillmoor");
    std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n";
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = StartOnDevice(display);
    ASSERT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    if (Hardware() && !HardwareDeviceMade()) {
        CloseNormally(display, *child);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    ASSERT_TRUE(WaitForActive(display, frame.id));
    const QRect view = ViewOf(frame.rect);
    const QRect middle(view.center() - QPoint(view.width() / 6, view.height() / 6), view.size() / 3);
    const std::string empty = Shot(display, "1-empty");
    // Tools is two menus left of File; its fourth item is the picture import wizard.
    ASSERT_TRUE(Xdotool(display, {"key", "alt+f"}));
    Pause(500);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Xdotool(display, {"key", "Left"}));
        Pause(200);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Xdotool(display, {"key", "Down"}));
        Pause(150);
    }
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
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
    Drag(display, rightEnd, rightEnd + QPoint(20, 0));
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
