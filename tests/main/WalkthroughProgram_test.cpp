// The walkthrough in the running program, on each device, as a user meets it: started on a private X server with a
// window manager, driven by xdotool, judged by PIL on the screen's grabs. With a landscape of a pond and a few trees,
// the view's Walkthrough tab, View > "Liveview Walkthrough..." and Ctrl+Enter each bring the walkthrough settings;
// their OK covers the screen with the full-screen walk (none of the editor's chrome shows; sky above, ground below); the Up arrow held for a second and a 30-pixel move of the pointer each
// change the picture, F1 shows or hides the help panel in the top left corner, and ESC brings the editor back with
// its chrome and the view it had, the frame maximised in its place as before.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFramePrefix = "Brellow Tavik by Quillmoor - ";
constexpr const char* kSettingsTitle = "Liveview Walkthrough Settings";
constexpr const char* kStartingLog = "*** Starting Liveview ***";
constexpr const char* kStoppingLog = "*** Stopping Liveview ***";
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pond, stream and rock border of the water features' landscape, a few trees east of it, and the perspective
// camera at the lot's south edge looking north between them (the ground below the walker is grass, not water).
std::string PondLandscape()
{
    std::string text = ReadFile(fs::path(BRELLOW_SOURCE_DIR) / "fuzz/corpus/scene_open/water_features.qdt");
    const size_t end = text.find("FilterCount=");
    if (end == std::string::npos)
        return std::string();
    std::string trees;
    const struct
    {
        const char* model;
        const char* position;
    } placed[] = {{"Blue Colorado Spruce", "1150.000000,0.000000,1560.000000"},
                  {"Paper Birch", "1480.000000,0.000000,1500.000000"},
                  {"Red Maple", "1320.000000,0.000000,1780.000000"}};
    int handle = 9000;
    for (const auto& tree : placed) {
        trees += "[Class]=Tree\nIndex=" + std::to_string(handle) + "\nMagic=" + std::to_string(handle + 1) +
                 "\nStartingAge=360.000000\nIndex=-1\nMagic=0\nPath=data\\tree\\" + tree.model +
                 ".ism\nElevation=0.000000\nPos=" + tree.position +
                 "\nSize=131.004303,242.000000,134.373322\nAngles=0.000000,0.000000,0.000000\nAlignToTerrain=0\n"
                 "Aspect=1\n";
        handle += 2;
    }
    return text.substr(0, end) + trees +
           "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,3200.000000,1344.000000\n"
           "At=1344.000000,0.000000,1344.000000\n[ViewSettings 1]=\nEye=1300.000000,90.000000,120.000000\n"
           "At=1300.000000,40.000000,700.000000\nViewSetting=1\n[PriceList]=Category\tItem\tDescription\tPrice\n";
}

// The pond landscape (in the morning) with the wildlife at its most, and the perspective camera at the pond's south
// shore at the walker's height, looking down at the middle of the pond (600..900 by 300..500, its water dug 36 deep).
std::string KoiPondLandscape()
{
    std::string text = PondLandscape();
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        return true;
    };
    if (!replace("WildlifeAmt=2\n", "WildlifeAmt=3\n") || text.find("TimeOfDay=1\n") == std::string::npos ||
        !replace("Eye=1300.000000,90.000000,120.000000\nAt=1300.000000,40.000000,700.000000\n",
                 "Eye=750.000000,60.000000,280.000000\nAt=750.000000,-10.000000,400.000000\n"))
        return std::string();
    return text;
}

// Inside the box (left, top, right, bottom) of two grabs: the pixels of a koi's warm colours seen through the water
// (red, orange or yellow scales come out with red up to blue's level, where the blue water over the pond's floor keeps
// blue well above red; the rocks and the grass, as warm, stand still) in the second grab that were not of them in the
// first (what swims), and the pixels of the pellets' dark brown in the second grab (a dark red-brown with hardly any
// blue, which neither the koi under the water nor the pond show) that were not of it in a third, earlier grab when one
// is named: a bird of the walk, as brown, may fly or perch in the box before the throw, and a thrown pellet startles
// it away.
const char* const kKoiJudge =
    "import sys\n"
    "from PIL import Image\n"
    "a = Image.open(sys.argv[1]).convert('RGB').load()\n"
    "b = Image.open(sys.argv[2]).convert('RGB').load()\n"
    "l, t, r, bottom = (int(v) for v in sys.argv[3:7])\n"
    "before = Image.open(sys.argv[7]).convert('RGB').load() if len(sys.argv) > 7 else None\n"
    "koi = lambda p: p[0] + 10 >= p[2]\n"
    "food = lambda p: p[0] + p[1] + p[2] < 240 and p[2] < 0.45 * p[0] and 1.8 * p[2] + 5 < p[1] < 0.75 * p[0]\n"
    "k = f = 0\n"
    "for y in range(t, bottom):\n"
    "    for x in range(l, r):\n"
    "        k += koi(b[x, y]) and not koi(a[x, y])\n"
    "        f += food(b[x, y]) and not (before and food(before[x, y]))\n"
    "print(k, f)\n";

// The share of the pixels inside the box (left, top, right, bottom) that differ between two pictures by more than
// 24 in a channel.
const char* const kChangeJudge = "import sys\n"
                                 "from PIL import Image, ImageChops\n"
                                 "box = tuple(int(v) for v in sys.argv[3:7])\n"
                                 "with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:\n"
                                 "    diff = ImageChops.difference(a.convert('RGB').crop(box), "
                                 "b.convert('RGB').crop(box))\n"
                                 "    changed = sum(1 for p in diff.getdata() if max(p) > 24)\n"
                                 "    print('%.4f' % (changed / ((box[2] - box[0]) * (box[3] - box[1]))))\n";

class WalkthroughProgramTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
protected:
    WalkthroughProgramTest() : ProgramFixture("brellow", {"xdotool"}, "brellow-walkthrough") {}

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!OutsideJudge::Has("PIL"))
            GTEST_SKIP() << "python3 with PIL is not available";
        // The welcome menu stays away at start-up.
        fs::create_directories(root / "config/Quillmoor");
        std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n";
        landscape = (root / "home/pond.qdt").string();
        const std::string text = PondLandscape();
        ASSERT_FALSE(text.empty());
        std::ofstream(landscape) << text;
    }

    int CountLog(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : Log())
            count += line.rfind(text, 0) == 0 ? 1 : 0;
        return count;
    }
    bool WaitForLogCount(ChildProcess& child, const std::string& text, int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (CountLog(text) >= count)
                return true;
            if (!child.Running())
                return false;
            Pause(50);
        }
        return false;
    }
    PrivateDisplay::ClientWindow Frame(const PrivateDisplay& display) const
    {
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            if (window.title.rfind(kFramePrefix, 0) == 0)
                return window;
        return {};
    }
    // Well inside the view of the frame.
    static QRect ViewArea(const QRect& client)
    {
        return QRect(QPoint(client.left() + 70, client.top() + 115),
                     QPoint(client.right() - 265, client.bottom() - 75));
    }
    std::string Shot(const PrivateDisplay& display, const std::string& name)
    {
        const QImage screen = GrabStill(display, 30, 100, 2);
        const std::string path = (root / (name + ".png")).string();
        EXPECT_TRUE(screen.save(QString::fromStdString(path)));
        return path;
    }
    // One grab of the screen as it is: the walk never stands still, so no wait for a still picture.
    std::string Snap(const PrivateDisplay& display, const std::string& name)
    {
        const std::string path = (root / (name + ".png")).string();
        EXPECT_TRUE(display.Grab().save(QString::fromStdString(path)));
        return path;
    }
    double Changed(const std::string& a, const std::string& b, const QRect& box)
    {
        const JudgeRun run =
            OutsideJudge::Run(kChangeJudge, {a, b, std::to_string(box.left()), std::to_string(box.top()),
                                             std::to_string(box.right()), std::to_string(box.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    }
    void Key(const PrivateDisplay& display, const std::string& key) { ASSERT_TRUE(Xdotool(display, {"key", key})); }

    // The settings dialog is up: OK starts the walk, which covers the screen: its first shot.
    std::string AcceptAndWalk(const PrivateDisplay& display, ChildProcess& child, int walk)
    {
        const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, kSettingsTitle);
        EXPECT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
        if (dialog.id == 0)
            return std::string();
        EXPECT_TRUE(WaitForActive(display, dialog.id));
        Key(display, "Return");
        EXPECT_TRUE(WaitForNoWindow(display, kSettingsTitle));
        EXPECT_TRUE(WaitForLogCount(child, kStartingLog, walk)) << child.Output();
        // The lighting is baked first (the log holds its lines while the walk runs): the walk is there once the
        // screen shows it.
        std::string shot;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        do {
            Pause(500);
            shot = Shot(display, "walk-" + std::to_string(walk));
        } while (!IsFullScreenWalk(display, shot) &&
                 std::chrono::steady_clock::now() < deadline - std::chrono::seconds(75));
        Pause(1000);
        return Shot(display, "walk-" + std::to_string(walk));
    }
    // Across the walk's right part (clear of the help panel, which the full-screen picture shows scaled up): the shares of the upper part that is sky, of the lower
    // part that is not, and of the rows of the menu and the tabs that are the grey of the editor's bars.
    static bool Judge(const std::string& shot, const QRect& frame, double& sky, double& ground, double& grey)
    {
        const JudgeRun run =
            OutsideJudge::Run("import sys\n"
                              "from PIL import Image\n"
                              "im = Image.open(sys.argv[1]).convert('RGB')\n"
                              "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                              "px = im.load()\n"
                              "def share(rows, test):\n"
                              "    n = good = 0\n"
                              "    for y in rows:\n"
                              "        for x in range(l + (r - l) * 80 // 100, l + (r - l) * 84 // 100, 2):\n"
                              "            n += 1\n"
                              "            good += test(px[x, y])\n"
                              "    return good / n\n"
                              "h = b - t\n"
                              "blue = lambda p: p[2] > p[0] + 20 and p[2] > 110\n"
                              "sky = share(range(t + 40, t + 100, 3), blue)\n"
                              "ground = share(range(b - h // 5, b - 40, 3), lambda p: not blue(p))\n"
                              "grey = share(range(t + 8, t + 40, 2), lambda p: abs(p[0] - p[1]) < 6 "
                              "and abs(p[1] - p[2]) < 6 and p[0] > 150)\n"
                              "print('%.3f %.3f %.3f' % (sky, ground, grey))\n",
                              {shot, std::to_string(frame.left()), std::to_string(frame.top()),
                               std::to_string(frame.right()), std::to_string(frame.bottom())});
        if (!run.Ok())
            return false;
        std::istringstream(run.output) >> sky >> ground >> grey;
        return true;
    }
    // The share of the view's part above the horizon (its upper 40%) that is not sky: the trees standing in the sky.
    // Measured in the view found again, so a frame that comes back at another size still shows its trees.
    static double Trees(const std::string& shot, const QRect& view)
    {
        const JudgeRun run = OutsideJudge::Run("import sys\n"
                                               "from PIL import Image\n"
                                               "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                               "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                                               "px = im.load()\n"
                                               "n = trees = 0\n"
                                               "for y in range(t, t + (b - t) * 2 // 5, 2):\n"
                                               "    for x in range(l, r, 2):\n"
                                               "        p = px[x, y]\n"
                                               "        n += 1\n"
                                               "        trees += not (p[2] > p[0] + 20 and p[2] > 110)\n"
                                               "print('%.4f' % (trees / n))\n",
                                               {shot, std::to_string(view.left()), std::to_string(view.top()),
                                                std::to_string(view.right()), std::to_string(view.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    }
    bool IsFullScreenWalk(const PrivateDisplay& display, const std::string& shot)
    {
        double sky = 0.0, ground = 0.0, grey = 1.0;
        return Judge(shot, Frame(display).rect, sky, ground, grey) && sky > 0.8 && ground > 0.8 && grey < 0.1;
    }
    // The walk covers the screen: no chrome of the editor, sky in the upper part, ground in the lower.
    void ExpectFullScreenWalk(const PrivateDisplay& display, const std::string& shot)
    {
        double sky = 0.0, ground = 0.0, grey = 1.0;
        ASSERT_TRUE(Judge(shot, Frame(display).rect, sky, ground, grey)) << shot;
        EXPECT_GT(sky, 0.8) << "no sky above: " << shot;
        EXPECT_GT(ground, 0.8) << "no ground below: " << shot;
        EXPECT_LT(grey, 0.1) << "the editor's chrome shows: " << shot;
    }
    // ESC ends the walk; the editor's view comes back as it was.
    void LeaveAndCompare(const PrivateDisplay& display, ChildProcess& child, int walk, const std::string& editor,
                         const QRect& view)
    {
        Key(display, "Escape");
        ASSERT_TRUE(WaitForLogCount(child, kStoppingLog, walk)) << child.Output();
        Pause(1000);
        // No error box: the device draws the editor again after the walk.
        const std::vector<std::string> titles = Titles(display);
        EXPECT_EQ(std::find(titles.begin(), titles.end(), "Error"), titles.end()) << testing::PrintToString(titles);
        // The frame comes back where it was, maximised as before.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (Frame(display).rect != placed && std::chrono::steady_clock::now() < deadline)
            Pause(100);
        EXPECT_EQ(Frame(display).rect, placed) << "the frame did not come back to its place after walk " << walk;
        const std::string back = Shot(display, "back-" + std::to_string(walk));
        // The editor with its chrome, looking as it looked before the walk: sky above, ground below.
        double sky = 0.0, below = 0.0, grey = 0.0;
        ASSERT_TRUE(Judge(back, Frame(display).rect, sky, below, grey));
        EXPECT_GT(grey, 0.3) << "the editor's chrome is not back: " << back;
        EXPECT_LT(Changed(editor, back, QRect(view.left(), view.top(), 300, 60)), 0.05)
            << "the editor's view does not look the way it looked: " << back;
        // The trees stand in the view again after the walk, as they stood before it.
        const double before = Trees(editor, view);
        EXPECT_GT(before, 0.03) << "no trees in the editor's view: " << editor;
        EXPECT_GT(Trees(back, ViewArea(Frame(display).rect)), before * 0.5)
            << "the trees are not drawn after the walk: " << back;
    }

    // The koi-coloured pixels that came in the box from the first grab to the second, and the pellet-coloured ones of
    // the second (those that were not so in the grab before, when one is named).
    static bool CountKoi(const std::string& first, const std::string& second, const QRect& box, int& koi, int& food,
                         const std::string& before = std::string())
    {
        std::vector<std::string> arguments{first,
                                           second,
                                           std::to_string(box.left()),
                                           std::to_string(box.top()),
                                           std::to_string(box.right()),
                                           std::to_string(box.bottom())};
        if (!before.empty())
            arguments.push_back(before);
        const JudgeRun run = OutsideJudge::Run(kKoiJudge, arguments);
        EXPECT_TRUE(run.Ok()) << run.errors;
        koi = food = -1;
        std::istringstream(run.output) >> koi >> food;
        return run.Ok() && koi >= 0 && food >= 0;
    }

    // Starts the program on the landscape, in the walk's default full screen, and waits for its editor with the
    // pointer over the view (which gives it the keyboard): the editor's picture and the view's place. A fatal failure
    // when the program did not come; skipped when the display has no OpenGL 3.3 for the hardware device.
    void StartEditor(const PrivateDisplay& display, std::unique_ptr<ChildProcess>& brellow, std::string& editor,
                     QRect& view)
    {
        ASSERT_TRUE(display.IsReady()) << display.Why();
        std::vector<std::string> arguments{landscape};
        if (!Hardware())
            arguments.insert(arguments.begin(), "-software");
        brellow = Start(display, arguments, Hardware() ? HardwareEnvironment() : std::vector<std::string>{});
        ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
        PrivateDisplay::ClientWindow frame;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while ((frame = Frame(display)).title.find("pond") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            Pause(100);
        ASSERT_NE(frame.title.find("pond"), std::string::npos) << testing::PrintToString(Titles(display));
        if (Hardware() && !HardwareDeviceMade()) {
            CloseNormally(display, *brellow, frame.title);
            GTEST_SKIP() << "no OpenGL 3.3 on this display";
        }
        // Where the window manager leaves it: the walk's end is judged by that place, and the pointer goes there.
        frame = ReadStill([&] { return Frame(display); });
        placed = frame.rect;
        view = ViewArea(frame.rect);
        ASSERT_TRUE(
            Xdotool(display, {"mousemove", std::to_string(view.center().x()), std::to_string(view.center().y())}));
        ASSERT_TRUE(Xdotool(
            display, {"mousemove", std::to_string(view.center().x() + 5), std::to_string(view.center().y() + 3)}));
        editor = Shot(display, "editor");
    }

    std::string landscape;
    QRect placed;
};

} // namespace

// The walk starts from the view's Walkthrough tab and, a second time, from Ctrl+Enter over the view: each fills the
// screen, and ESC leaves the editor as it was.
TEST_P(WalkthroughProgramTest, TheTabAndCtrlEnterStartTheWalkAndEscLeavesTheEditorAsItWas)
{
    PrivateDisplay display(kScreenWidth, kScreenHeight);
    std::unique_ptr<ChildProcess> brellow;
    std::string editor;
    QRect view;
    StartEditor(display, brellow, editor, view);
    if (HasFatalFailure() || IsSkipped())
        return;

    // The view's Walkthrough tab, at the bottom left of the view past the tool bar.
    const QImage tab(QStringLiteral(":/brellow/bitmaps/2053.png"));
    const int tabWidth = tab.isNull() ? 60 : tab.width();
    const int tabHeight = tab.isNull() ? 20 : tab.height();
    const QRect client = Frame(display).rect;
    const QPoint third(client.left() + 45 + 8 + 4 + 2 * (tabWidth + 1) + tabWidth / 2,
                       client.bottom() - 26 - 8 + 1 - tabHeight / 2);
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(third.x()), std::to_string(third.y())}));
    Pause(200);
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    const std::string tabbed = AcceptAndWalk(display, *brellow, 1);
    ASSERT_FALSE(tabbed.empty());
    ExpectFullScreenWalk(display, tabbed);
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(view.center().x()), std::to_string(view.center().y())}));
    LeaveAndCompare(display, *brellow, 1, editor, view);

    // Ctrl+Enter over the view (where the frame now is).
    const QRect viewNow = ViewArea(Frame(display).rect);
    ASSERT_TRUE(
        Xdotool(display, {"mousemove", std::to_string(viewNow.center().x()), std::to_string(viewNow.center().y())}));
    Key(display, "ctrl+Return");
    const std::string second = AcceptAndWalk(display, *brellow, 2);
    ASSERT_FALSE(second.empty());
    ExpectFullScreenWalk(display, second);
    LeaveAndCompare(display, *brellow, 2, editor, view);

    EXPECT_TRUE(brellow->Running()) << brellow->Output();
    EXPECT_EQ(CountLog("Fatal error"), 0);
    CloseNormally(display, *brellow, Frame(display).title);
}

// The walk started from View > "Liveview Walkthrough...": the Up arrow walks, the pointer turns and tilts the look,
// F1 shows the help panel, and ESC leaves the editor as it was.
TEST_P(WalkthroughProgramTest, TheMenusWalkMovesWithTheKeysLooksWithTheMouseAndShowsItsHelp)
{
    PrivateDisplay display(kScreenWidth, kScreenHeight);
    std::unique_ptr<ChildProcess> brellow;
    std::string editor;
    QRect view;
    StartEditor(display, brellow, editor, view);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);

    // View > "Liveview Walkthrough...".
    Key(display, "alt+v");
    Pause(500);
    Key(display, "l");
    const std::string first = AcceptAndWalk(display, *brellow, 1);
    ASSERT_FALSE(first.empty());
    ExpectFullScreenWalk(display, first);

    // The Up arrow held for a second walks: the picture changes.
    ASSERT_TRUE(Xdotool(display, {"keydown", "Up"}));
    Pause(1000);
    ASSERT_TRUE(Xdotool(display, {"keyup", "Up"}));
    Pause(500);
    const std::string walked = Shot(display, "walked");
    EXPECT_GT(Changed(first, walked, screen), 0.01) << "walking changed nothing: " << walked;

    // The mouse look: its first move only gives it a point to look from; a 30-pixel move to the right and down from
    // there turns the walker and tilts the look, and the picture changes. (The walker starts at a random place: a
    // turn alone may face grass and sky that look alike, but the tilt moves the horizon.)
    const QPoint middle = Frame(display).rect.center();
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(middle.x()), std::to_string(middle.y())}));
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(middle.x() + 1), std::to_string(middle.y() + 1)}));
    Pause(500);
    const std::string still = Shot(display, "still");
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(middle.x() + 31), std::to_string(middle.y() + 31)}));
    Pause(500);
    const std::string turned = Shot(display, "turned");
    EXPECT_GT(Changed(still, turned, screen), 0.01) << "a 30-pixel move of the pointer turned nothing: " << turned;

    // F1 shows or hides the help panel at the top left; the rest of the picture stays.
    Key(display, "F1");
    Pause(800);
    const std::string helped = Shot(display, "help");
    const QRect walkFrame = Frame(display).rect;
    const QRect panel(walkFrame.left() + 20, walkFrame.top() + 40, 300, 200);
    EXPECT_GT(Changed(turned, helped, panel), 0.1) << "F1 changed nothing in the help panel's place: " << helped;
    EXPECT_LT(Changed(turned, helped,
                      QRect(kScreenWidth / 2, kScreenHeight / 2, kScreenWidth / 2 - 4, kScreenHeight / 2 - 4)),
              0.02);

    LeaveAndCompare(display, *brellow, 1, editor, view);

    EXPECT_TRUE(brellow->Running()) << brellow->Output();
    EXPECT_EQ(CountLog("Fatal error"), 0);
    CloseNormally(display, *brellow, Frame(display).title);
}

// A pond in the morning with the wildlife at its most: while the user walks, koi swim in the pond; a left click
// throws fish food that floats on the water; ESC ends the walk and leaves neither fish nor pellet in the editor.
TEST_P(WalkthroughProgramTest, KoiSwimInThePondTheLeftClickFeedsThemAndEscLeavesNoneBehind)
{
    const std::string text = KoiPondLandscape();
    ASSERT_FALSE(text.empty());
    std::ofstream(landscape, std::ios::trunc) << text;
    PrivateDisplay display(kScreenWidth, kScreenHeight);
    std::unique_ptr<ChildProcess> brellow;
    std::string editor;
    QRect view;
    StartEditor(display, brellow, editor, view);
    if (HasFatalFailure() || IsSkipped())
        return;

    // View > "Liveview Walkthrough...": the walker stands at the pond's south shore looking down at its water, which
    // fills the picture's lower part.
    Key(display, "alt+v");
    Pause(500);
    Key(display, "l");
    const std::string walk = AcceptAndWalk(display, *brellow, 1);
    ASSERT_FALSE(walk.empty());
    const QRect pond(QPoint(kScreenWidth / 10, kScreenHeight * 30 / 100),
                     QPoint(kScreenWidth * 9 / 10, kScreenHeight * 95 / 100));
    // The koi swim: grabs go on until one shows koi colours where the one before had none.
    int koi = 0, food = 0;
    std::string shot = walk;
    int tries = 0;
    const auto seen = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    while (koi < 30 && brellow->Running() && std::chrono::steady_clock::now() < seen) {
        Pause(200);
        const std::string next = Snap(display, "koi-" + std::to_string(tries++));
        ASSERT_TRUE(CountKoi(shot, next, pond, koi, food));
        shot = next;
    }
    EXPECT_GE(koi, 30) << "no koi swim in the pond: " << shot;
    // The pond as it is just before the throw: the pellets are what is dark brown after it and was not in this grab.
    Pause(200);
    const std::string unfed = Snap(display, "unfed");

    // Three left clicks throw fifteen pellets. They fly for well under a second of the walk's own time; from then on
    // those the hungry koi have not eaten yet float on the water as small dark brown dots. The walk's clock runs at
    // most a tenth of a second a frame, so on a loaded machine its second can take many of the wall clock's: the
    // grabs go on for as long as any other wait of the program's, and end on the first that shows the pellets. (A bird
    // flying in after the throw would pass for pellets too; one startled away by it leaves water, which does not.)
    ASSERT_TRUE(Xdotool(display, {"click", "--repeat", "3", "--delay", "150", "1"}));
    const auto thrown = std::chrono::steady_clock::now();
    bool floating = false;
    tries = 0;
    while (!floating && brellow->Running() &&
           std::chrono::steady_clock::now() < thrown + std::chrono::milliseconds(kProgramWaitMs)) {
        const auto at = std::chrono::steady_clock::now();
        const std::string next = Snap(display, "fed-" + std::to_string(tries++));
        ASSERT_TRUE(CountKoi(unfed, next, pond, koi, food, unfed));
        floating = at >= thrown + std::chrono::milliseconds(1200) && food >= 4;
        shot = next;
    }
    EXPECT_TRUE(floating) << "no pellets float on the water: " << shot << " (" << food
                          << " pellet pixels that were not so before the throw: " << unfed << ")";

    // ESC: the editor is back and its pond holds neither fish nor pellet.
    Key(display, "Escape");
    ASSERT_TRUE(WaitForLogCount(*brellow, kStoppingLog, 1)) << brellow->Output();
    const auto back = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    while (Frame(display).rect != placed && std::chrono::steady_clock::now() < back)
        Pause(100);
    EXPECT_EQ(Frame(display).rect, placed);
    const std::string after = Shot(display, "after");
    EXPECT_LT(Changed(editor, after, view), 0.02) << "the editor's pond does not look as it did: " << after;

    EXPECT_TRUE(brellow->Running()) << brellow->Output();
    EXPECT_EQ(CountLog("Fatal error"), 0);
    CloseNormally(display, *brellow, Frame(display).title);
}

INSTANTIATE_TEST_SUITE_P(Devices, WalkthroughProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });
