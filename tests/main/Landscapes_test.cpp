// The program itself with landscapes, as a user meets it on each device: started on a private X server with a
// window manager, driven by xdotool, judged by PIL on the screen as ImageMagick's `import` grabs it. New from the
// welcome menu, New again, File > Open of a landscape holding every object class the program installs (houses and
// hedges among them), Open again and New: each step shows its landscape and the program goes on to a normal close (under the
// sanitizers, without a report). And the far edge of the lot in perspective at evening: no pale band of the snap grid's colour between the
// dark ground and the dark sky. And a tree designer in a landscape: selected, grown from its branch count's slider,
// saved as a model through the save dialog, and its count taken back with Ctrl+Z.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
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

constexpr const char* kFramePrefix = "Brellow Tavik by Quillmoor - ";
constexpr const char* kWelcomeTitle = "Welcome to Brellow";
// The welcome menu's choice "New landscape from scratch": the middle of its picture's right quarter.
constexpr int kFromScratchX = 525;
constexpr int kFromScratchY = 247;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The object classes the program installs: the object library's (its installer's and its families' installers') and
// the document's group (the terrain's lightmap pass is made by the terrain itself and never stored).
std::set<std::string> InstalledObjectClasses()
{
    std::set<std::string> classes = {"Group"};
    const std::filesystem::path objects = std::filesystem::path(BRELLOW_SOURCE_DIR) / "objects";
    std::string installers = ReadFile(objects / "ObjectClasses.cpp");
    for (const auto& family : std::filesystem::directory_iterator(objects))
        if (family.is_directory())
            for (const auto& file : std::filesystem::directory_iterator(family.path()))
                if (file.path().filename().string().ends_with("Classes.cpp"))
                    installers += ReadFile(file.path());
    // Abstract classes (installed without a maker) have no records.
    const std::regex install(R"re(ClassTable::Install\("(\w+)", (?!nullptr))re");
    for (auto it = std::sregex_iterator(installers.begin(), installers.end(), install); it != std::sregex_iterator();
         ++it)
        classes.insert((*it)[1].str());
    classes.erase("RenderTerrainLMap");
    // The compass is the scene's own and never saved with the objects: its place is in the settings.
    classes.erase("Compass");
    // The wildlife lives only while a walkthrough runs: a landscape never holds it.
    for (const char* actor : {"Actor", "Bird", "Butterfly", "Fish", "FishFood"})
        classes.erase(actor);
    return classes;
}

// A landscape with every installed class: the object records of the landscapes the object families' tests write
// (the fuzz seeds), each file's handles moved into a range of its own, the terrain and the sky once, and a group of
// two of them; seen from straight above the lot.
std::string EveryClassLandscape(std::set<std::string>& classes)
{
    const std::filesystem::path seeds = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz/corpus/scene_open";
    const char* const files[] = {"grading_all.qdt",     "ground_regions.qdt",
                                 "ground_path.qdt",     "ground_overlay.qdt",
                                 "placed_models.qdt",   "plants_rocks_lights.qdt",
                                 "sculpting.qdt",       "walls.qdt",
                                 "water_features.qdt",  "houses.qdt",
                                 "hedges.qdt",          "house_wallobjects.qdt",
                                 "cameras.qdt",         "water_features_placed.qdt",
                                 "designers.qdt",       "patios.qdt",
                                 "decks.qdt",           "fences.qdt",
                                 "sprinklers_jets.qdt", "annotations.qdt"};
    std::string head;
    std::string records;
    std::vector<std::pair<int, int>> members;
    int offset = 0;
    for (const char* name : files) {
        offset += 1000;
        const std::string text = ReadFile(seeds / name);
        const size_t begin = text.find("[SceneObjects]=0\n");
        const size_t end = text.find("FilterCount=");
        if (begin == std::string::npos || end == std::string::npos)
            continue;
        if (head.empty())
            head = text.substr(0, begin);
        std::istringstream lines(text.substr(begin, end - begin));
        std::string line;
        std::getline(lines, line);
        std::string className;
        int handleLines = 0;
        bool keep = false;
        while (std::getline(lines, line)) {
            if (line.rfind("[Class]=", 0) == 0) {
                className = line.substr(8);
                keep = (className != "Terrain" && className != "Skybox") || classes.count(className) == 0;
                handleLines = 0;
                if (keep) {
                    classes.insert(className);
                    records += line + "\n";
                }
                continue;
            }
            if (!keep)
                continue;
            // The record's own handle (its first two lines) and the handles it names (a wall object's house),
            // numbered anew; the handle of none stays.
            const bool handleLine = line.rfind("Index=", 0) == 0 || line.rfind("Magic=", 0) == 0;
            if (handleLine && handleLines >= 2 && line != "Index=-1" && line != "Magic=0") {
                const size_t equals = line.find('=');
                line = line.substr(0, equals + 1) + std::to_string(std::stoi(line.substr(equals + 1)) + offset);
            } else if (handleLines < 2 && handleLine) {
                const size_t equals = line.find('=');
                const int value = std::stoi(line.substr(equals + 1)) + offset;
                line = line.substr(0, equals + 1) + std::to_string(value);
                if (handleLines == 0 && className == "Accessory" && members.size() < 2)
                    members.push_back({value, 0});
                if (handleLines == 1 && !members.empty() && members.back().second == 0)
                    members.back().second = value;
                ++handleLines;
            }
            records += line + "\n";
        }
    }
    // The two accessories become the members of a group: their parent handle, and the group's record.
    for (const auto& [index, magic] : members) {
        const std::string own = "Index=" + std::to_string(index) + "\nMagic=" + std::to_string(magic) + "\n";
        const size_t at = records.find(own + "Index=-1\nMagic=0\n");
        if (at != std::string::npos)
            records.replace(at + own.size(), 17, "Index=99000\nMagic=99000\n");
    }
    records +=
        "[Class]=Group\nIndex=99000\nMagic=99000\nIndex=-1\nMagic=0\nCount=" + std::to_string(members.size()) + "\n";
    for (const auto& [index, magic] : members)
        records += "Index=" + std::to_string(index) + "\nMagic=" + std::to_string(magic) + "\n";
    classes.insert("Group");
    return head + "[SceneObjects]=0\n" + records +
           "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,3200.000000,1344.000000\n"
           "At=1344.000000,0.000000,1344.000000\nViewSetting=0\n[PriceList]=Category\tItem\tDescription\tPrice\n";
}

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

class LandscapesTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
protected:
    LandscapesTest() : ProgramFixture("brellow", {"xdotool"}, "brellow-landscapes") {}

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    std::unique_ptr<ChildProcess> StartOnDevice(const PrivateDisplay& display, std::vector<std::string> arguments)
    {
        if (!Hardware())
            arguments.insert(arguments.begin(), "-software");
        return Start(display, arguments, Hardware() ? HardwareEnvironment() : std::vector<std::string>{});
    }

    // How many lines of the log begin with the text.
    int CountLog(const std::string& text) const
    {
        const std::vector<std::string> log = Log();
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(text, 0) == 0; }));
    }
    // Waits until that many lines of the log begin with the text; false when the program ended or the time ran out.
    bool WaitForLogCount(ChildProcess& child, const std::string& text, int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (CountLog(text) >= count)
                return true;
            if (!child.Running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The program's frame: the client window whose title starts with the program's name.
    PrivateDisplay::ClientWindow Frame(const PrivateDisplay& display) const
    {
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            if (window.title.rfind(kFramePrefix, 0) == 0)
                return window;
        return {};
    }
    // Waits until the frame's title names a landscape (not "Untitled"), or names none, and its place holds still.
    PrivateDisplay::ClientWindow WaitForFrameTitle(const PrivateDisplay& display, bool untitled)
    {
        const auto titled = [&] {
            const PrivateDisplay::ClientWindow frame = Frame(display);
            return (frame.title == kUntitledFrameTitle) == untitled ? frame : PrivateDisplay::ClientWindow();
        };
        // The title may change again while its place is read (a landscape opened again goes through a new one).
        return WaitForStill(titled);
    }
    // Well inside the view of the frame: past the tool bar and the chrome above it, before the side panel and the
    // view-mode tabs.
    static QRect ViewArea(const QRect& client)
    {
        return QRect(QPoint(client.left() + 70, client.top() + 115),
                     QPoint(client.right() - 265, client.bottom() - 75));
    }
    // The screen once it holds still, saved in the test's folder under the name.
    std::string Shot(const PrivateDisplay& display, const std::string& name)
    {
        const QImage screen = GrabStill(display, 30, 100, 2);
        const std::string path = (root / (name + ".png")).string();
        EXPECT_TRUE(screen.save(QString::fromStdString(path)));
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
    // Whether no client window has the title within the time.
    bool DialogGoneWithin(const PrivateDisplay& display, const std::string& title, int milliseconds) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            const std::vector<std::string> titles = Titles(display);
            if (std::find(titles.begin(), titles.end(), title) == titles.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // Return in a file dialog whose field holds a whole path, again while the dialog stays: the field's completer
    // may list the file under the typed path at any moment, even late on a busy machine, and a Return that finds
    // the list open only takes the completion and closes the list; the dialog opens the file at the next one. Once
    // the dialog has gone, a further Return reaches the view, which does nothing with it.
    void ReturnUntilGone(const PrivateDisplay& display, const std::string& title)
    {
        for (int press = 0; press < 6; ++press) {
            ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
            if (DialogGoneWithin(display, title, 5000))
                return;
        }
    }
    // The pointer over the view (which takes the keyboard from it), then the keys.
    void KeysOverView(const PrivateDisplay& display, const QRect& view, const std::string& keys)
    {
        ASSERT_TRUE(
            Xdotool(display, {"mousemove", std::to_string(view.center().x()), std::to_string(view.center().y())}));
        ASSERT_TRUE(Xdotool(
            display, {"mousemove", std::to_string(view.center().x() + 7), std::to_string(view.center().y() + 5)}));
        ASSERT_TRUE(Xdotool(display, {"key", keys}));
    }
};

} // namespace

TEST_P(LandscapesTest, NewNewOpenOpenAndNewEachShowTheirLandscapeAndTheProgramGoesOn)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    std::set<std::string> classes;
    const std::string garden = (root / "home/garden.qdt").string();
    std::ofstream(garden) << EveryClassLandscape(classes);
    for (const std::string& installed : InstalledObjectClasses())
        EXPECT_TRUE(classes.count(installed)) << installed << " is in no landscape of the test";

    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> brellow = StartOnDevice(display, {});
    // The welcome menu over the new landscape; it follows the frame to its place within a tick of its animation.
    PrivateDisplay::ClientWindow welcome = WaitForWindow(display, kWelcomeTitle);
    ASSERT_NE(welcome.id, 0u) << brellow->Output() << testing::PrintToString(Titles(display));
    const bool skip = Hardware() && !HardwareDeviceMade();
    PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    // The menu and the frame as they are now (a null window when it is not there).
    const auto shown = [&display](const std::string& title) {
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            if (window.title == title)
                return window;
        return PrivateDisplay::ClientWindow();
    };
    const auto centred = [](const PrivateDisplay::ClientWindow& menu, const PrivateDisplay::ClientWindow& on) {
        return std::abs(menu.rect.center().x() - on.rect.center().x()) <= 2 &&
               std::abs(menu.rect.center().y() - on.rect.center().y()) <= 2;
    };
    const auto placed = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    while (!centred(welcome, frame) && std::chrono::steady_clock::now() < placed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        welcome = WaitForWindow(display, kWelcomeTitle);
        frame = WaitForWindow(display, kUntitledFrameTitle);
    }
    const int started = CountLog("New document");
    ASSERT_EQ(started, 1) << "the start-up makes one new landscape";

    // 1. New from the welcome menu. The window manager may still place the frame after the menu first centred on
    // it, and the menu follows at its next tick: a click the menu did not take (no new landscape begun, the menu
    // still there) is made again where the menu is then.
    bool taken = false;
    for (int click = 0; click < 6 && !taken; ++click) {
        welcome = shown(kWelcomeTitle);
        if (welcome.id == 0)
            break;
        ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(welcome.rect.left() + kFromScratchX),
                                      std::to_string(welcome.rect.top() + kFromScratchY)}));
        ASSERT_TRUE(Xdotool(display, {"click", "1"}));
        const auto answered = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs / 6);
        while (!taken && std::chrono::steady_clock::now() < answered) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            taken = shown(kWelcomeTitle).id == 0 || CountLog("New document") > started;
        }
    }
    ASSERT_TRUE(WaitForNoWindow(display, kWelcomeTitle));
    ASSERT_TRUE(WaitForLogCount(*brellow, "New document", 2)) << brellow->Output();
    ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
    if (skip) {
        CloseNormally(display, *brellow);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    frame = WaitForFrameTitle(display, true);
    ASSERT_NE(frame.id, 0u);
    const QRect view = ViewArea(frame.rect);
    const std::string firstNew = Shot(display, "1-new");

    // 2. New again, with the pointer over the view, by its key.
    KeysOverView(display, view, "ctrl+n");
    ASSERT_TRUE(WaitForLogCount(*brellow, "New document", 3)) << brellow->Output();
    ASSERT_NE(WaitForFrameTitle(display, true).id, 0u);
    const std::string secondNew = Shot(display, "2-new");
    EXPECT_LT(Changed(firstNew, secondNew, view), 0.01) << "a new landscape is the one before";

    // 3. and 4. The landscape of every class through File > Open, twice.
    std::vector<std::string> opened;
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("Open " + std::to_string(time));
        KeysOverView(display, view, "ctrl+o");
        const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Open");
        ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
        // The keys go to the dialog's file name field once the dialog has the keyboard.
        ASSERT_TRUE(WaitForActive(display, dialog.id));
        // The file's name first, then its folder before it: the field's completer lists what the text so far
        // names, and a list of a folder met on the way (the path typed from its start) could be taken by the Return
        // under load, the dialog going to that folder instead. Only the whole path names anything here.
        const std::filesystem::path typed(garden);
        ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", typed.filename().string()}));
        ASSERT_TRUE(Xdotool(display, {"key", "Home"}));
        ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", typed.parent_path().string() + "/"}));
        // Return once the dialog has taken the path in: the screen holds still with it.
        GrabStill(display, 30, 100, 2);
        ReturnUntilGone(display, "Open");
        ASSERT_TRUE(WaitForNoWindow(display, "Open"));
        ASSERT_TRUE(WaitForLogCount(*brellow, "Opening ", time)) << brellow->Output();
        ASSERT_NE(WaitForFrameTitle(display, false).id, 0u) << testing::PrintToString(Titles(display));
        opened.push_back(Shot(display, std::to_string(2 + time) + "-open"));
        EXPECT_GT(Changed(firstNew, opened.back(), view), 0.05) << "the landscape's objects are not shown";
    }
    EXPECT_LT(Changed(opened[0], opened[1], view), 0.02) << "the landscape opened again is not the one before";

    // 5. New after the landscape.
    KeysOverView(display, view, "ctrl+n");
    ASSERT_TRUE(WaitForLogCount(*brellow, "New document", 4)) << brellow->Output();
    ASSERT_NE(WaitForFrameTitle(display, true).id, 0u);
    const std::string lastNew = Shot(display, "5-new");
    EXPECT_LT(Changed(firstNew, lastNew, view), 0.01) << "nothing of the landscape may stay";

    EXPECT_TRUE(brellow->Running()) << brellow->Output();
    EXPECT_EQ(CountLog("Fatal error"), 0);
    CloseNormally(display, *brellow);
}

// Seen across the lot from eye height at evening, on both devices: in the middle of the view, no two neighbouring
// rows are each mostly the snap grid's pale colour (far off its lines once merged into a band along the lot's far
// edge); the grid is there, its near lines whole rows of its colour.
TEST_P(LandscapesTest, AtEveningNoPaleBandLiesAlongTheFarEdgeOfTheLot)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    const std::string evening = (root / "home/evening.qdt").string();
    std::ofstream(evening) << "FileVersion=202\n[Settings]=0\nTimeOfDay=5\n[ViewSettings 0]=\n"
                              "Eye=1344.000000,2000.000000,1344.000000\nAt=1344.000000,0.000000,1344.000000\n"
                              "[ViewSettings 1]=\nEye=1344.000000,60.000000,200.000000\n"
                              "At=1344.000000,60.000000,2400.000000\nViewSetting=1\n";
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> brellow = StartOnDevice(display, {evening});
    ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
    const PrivateDisplay::ClientWindow frame = WaitForFrameTitle(display, false);
    ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
    if (Hardware() && !HardwareDeviceMade()) {
        CloseNormally(display, *brellow, frame.title);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    const QRect view = ViewArea(frame.rect);
    const std::string shot = Shot(display, "evening");
    // Per row of the view's middle third: the share of pixels of the grid's colour; then the longest run of rows
    // mostly of it, the number of such rows, and the rows of the sky (the evening's dark blue) and of the ground.
    const JudgeRun run = OutsideJudge::Run(
        "import sys\n"
        "from PIL import Image\n"
        "left, top, right, bottom = (int(v) for v in sys.argv[2:6])\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "px = im.load()\n"
        "third = (right - left) // 3\n"
        "grid = (184, 219, 254)\n"
        "def pale(p):\n"
        "    return max(abs(p[i] - grid[i]) for i in range(3)) <= 16\n"
        "run = longest = rows = 0\n"
        "for y in range(top, bottom + 1):\n"
        "    share = sum(pale(px[x, y]) for x in range(left + third, right - third)) / (right - 2 * third - left)\n"
        "    if share > 0.5:\n"
        "        rows += 1\n"
        "        run += 1\n"
        "        longest = max(longest, run)\n"
        "    else:\n"
        "        run = 0\n"
        "sky = sum(1 for y in range(top, bottom + 1) if px[(left + right) // 2, y][2] > px[(left + right) // 2, y][1] "
        "+ 25)\n"
        "print(longest, rows, sky)\n",
        {shot, std::to_string(view.left()), std::to_string(view.top()), std::to_string(view.right()),
         std::to_string(view.bottom())});
    ASSERT_TRUE(run.Ok()) << run.errors;
    int longest = 99;
    int rows = 0;
    int sky = 0;
    std::istringstream(run.output) >> longest >> rows >> sky;
    EXPECT_LE(longest, 1) << "a band of " << longest << " rows of the grid's colour: " << shot;
    EXPECT_GE(rows, 3) << "no grid line: " << run.output;
    EXPECT_GE(sky, 50) << "the evening sky is not above: " << run.output;
    CloseNormally(display, *brellow, frame.title);
}

// A landscape holding one tree designer, seen from straight above on a screen tall enough for the panel's foliage
// section with its "Save..." button: a click selects the tree; dragging the branch count's slider to its left end
// grows it again while the drag goes on (its picture changes around it, nowhere else); "Save..." with a path typed into
// the save dialog writes a model of one branch that the independent reader takes; Ctrl+Z over the view takes the count
// back, the tree's picture and the panel's row as they were.
TEST_P(LandscapesTest, ATreeDesignerGrowsFromItsBranchSliderSavesItsModelAndCtrlZTakesTheCountBack)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    std::filesystem::create_directories(root / "config/Quillmoor");
    std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n";
    const std::string seed =
        ReadFile(std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz/corpus/scene_open/designers.qdt");
    // The first record of the seeds: the designer with the defaults, moved to the middle of the lot.
    const size_t first = seed.find("[Class]=TreeEditor\n");
    const size_t next = seed.find("[Class]=", first + 1);
    ASSERT_TRUE(first != std::string::npos && next != std::string::npos);
    std::string tree = seed.substr(first, next - first);
    const size_t pos = tree.find("Pos=");
    ASSERT_NE(pos, std::string::npos);
    tree.replace(pos, tree.find('\n', pos) - pos, "Pos=1344,0,1344");
    const std::string landscape = (root / "home/designer.qdt").string();
    std::ofstream(landscape) << "FileVersion=202\n[SceneObjects]=0\n"
                             << tree
                             << "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,600.000000,1344.000000\n"
                                "At=1344.000000,0.000000,1344.000000\nViewSetting=0\n";

    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> brellow = StartOnDevice(display, {landscape});
    ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
    const PrivateDisplay::ClientWindow frame = WaitForFrameTitle(display, false);
    ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
    if (Hardware() && !HardwareDeviceMade()) {
        CloseNormally(display, *brellow, frame.title);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    const QRect client = frame.rect;
    const QRect view = ViewArea(client);
    // The tree stands in the middle of the view; its picture lies well inside this box.
    const QRect treeBox(view.center() - QPoint(150, 150), QSize(300, 300));
    // The side panel's places, from the frame's top right: the section headers, the branch count's row and its thumb
    // at 13 of 1..60, and "Save..." under the foliage section open alone.
    const auto at = [&](int fromRight, int fromTop) {
        return QPoint(client.right() - fromRight, client.top() + fromTop);
    };
    const QPoint branchesClosed = at(121, 447);
    const QPoint branchesOpen = at(121, 185);
    const QPoint foliageAlone = at(121, 214);
    const QPoint thumb = at(116, 301);
    const QPoint save = at(187, 724);
    const QRect countRow(at(230, 291), at(8, 311));
    const auto moveTo = [&](QPoint p) {
        ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(p.x()), std::to_string(p.y())}));
    };
    const auto click = [&](QPoint p) {
        moveTo(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    };
    // Pictures are taken with the pointer over the frame's title bar, away from the view and the panel.
    const QPoint away(client.left() + 200, client.top() - 10);
    const auto same = [&](const std::string& a, const std::string& b, const QRect& box) { return Changed(a, b, box); };

    const std::string opened = Shot(display, "1-opened");
    click(view.center());
    moveTo(away);
    const std::string selected = Shot(display, "2-selected");
    EXPECT_GT(same(opened, selected, QRect(at(236, 99), at(8, 139))), 0.02) << "no panel title for the selection";
    click(branchesClosed);
    moveTo(away);
    const std::string branches = Shot(display, "3-branches");
    EXPECT_GT(same(selected, branches, countRow), 0.05) << "the branches section did not open";

    // The drag: the tree grows again while the button is down.
    moveTo(thumb);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
    for (int x = 4; x <= 40; x += 4)
        moveTo(thumb - QPoint(x, 0));
    const std::string dragging = Shot(display, "4-dragging");
    EXPECT_GT(same(branches, dragging, treeBox), 0.05) << "the tree did not change during the drag: " << dragging;
    const QRect outside(view.left(), view.top() + 40, treeBox.left() - 10, view.bottom());
    EXPECT_LT(same(branches, dragging, outside), 0.002) << "the view changed away from the tree";
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    moveTo(away);
    const std::string dropped = Shot(display, "5-dropped");
    EXPECT_GT(same(branches, dropped, treeBox), 0.05);
    EXPECT_GT(same(branches, dropped, countRow), 0.01) << "the count's row shows no change";

    // "Save..." under the foliage section, opened alone (the branches' header closes theirs), with a path typed into
    // the save dialog. The panel is let settle after each header.
    click(branchesOpen);
    moveTo(away);
    GrabStill(display, 30, 100, 2);
    click(foliageAlone);
    moveTo(away);
    GrabStill(display, 30, 100, 2);
    click(save);
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Save As");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, dialog.id));
    const std::filesystem::path model = root / "saved/one branch.ism";
    std::filesystem::create_directories(model.parent_path());
    // The name first, then its folder before it (the field's completer lists only what the whole path names).
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", model.filename().string()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Home"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", model.parent_path().string() + "/"}));
    GrabStill(display, 30, 100, 2);
    ReturnUntilGone(display, "Save As");
    ASSERT_TRUE(WaitForNoWindow(display, "Save As"));
    const auto written = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    while (!std::filesystem::exists(model) && std::chrono::steady_clock::now() < written)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(model)) << brellow->Output();
    // The saved tree has the one branch the slider left it.
    const JudgeRun read = OutsideJudge::Run(
        "import subprocess, sys\n"
        "r = subprocess.run([sys.executable, sys.argv[1], sys.argv[2]], capture_output=True, text=True)\n"
        "assert r.returncode == 0, r.stdout + r.stderr\n"
        "names = [l.split('\\t')[2] for l in r.stdout.splitlines() if l.startswith('node\\t')]\n"
        "print(int('Trunk' in names), sum(1 for n in names if n.startswith('Branch') and n.endswith('_Wind1')))\n",
        {std::string(BRELLOW_SOURCE_DIR) + "/tests/engine/ism_reader.py", model.string()});
    ASSERT_TRUE(read.Ok()) << read.output << read.errors;
    int trunk = 0;
    int branchNodes = -1;
    std::istringstream(read.output) >> trunk >> branchNodes;
    EXPECT_EQ(trunk, 1) << read.output;
    EXPECT_EQ(branchNodes, 1) << read.output;

    // Ctrl+Z over the view: the count comes back, the tree's picture with it.
    KeysOverView(display, view, "ctrl+z");
    if (HasFatalFailure())
        return;
    click(branchesOpen);
    moveTo(away);
    const std::string undone = Shot(display, "6-undone");
    EXPECT_LT(same(branches, undone, treeBox), 0.01) << "the tree is not as it was: " << undone;
    EXPECT_LT(same(branches, undone, countRow), 0.01) << "the count's row is not as it was: " << undone;

    EXPECT_TRUE(brellow->Running()) << brellow->Output();
    // The landscape is saved, so that the close asks nothing.
    const auto saved = std::filesystem::last_write_time(landscape);
    KeysOverView(display, view, "ctrl+s");
    const auto stored = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    while (std::filesystem::last_write_time(landscape) == saved && std::chrono::steady_clock::now() < stored)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GrabStill(display, 30, 100, 2);
    CloseNormally(display, *brellow, frame.title);
}

INSTANTIATE_TEST_SUITE_P(Devices, LandscapesTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });
