// The editing tools in the real frame: the program as its entry puts it together, with three test blocks seen from
// straight above, started on a private X server with a window manager on each device and driven by xdotool as a
// user drives it. What the program did is read from the state it tells (tools_window_program writes it whenever it
// changes) and from screenshots judged by PIL: T, R and S make their tools current with their cursors, a rubber band
// is framed over the last picture and selects what it holds, a pan past the view's edge wraps the cursor and the
// camera moves on without a jump, a drag ended by another tool is one step, and a right click shows the context menu.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"

namespace {

// The cursor pictures of the Move, Rotate and Scale tools over a selected object, and of the middle-button pan.
constexpr int kMoveCursor = 201;
constexpr int kRotateCursor = 2025;
constexpr int kScaleCursor = 2026;
constexpr int kPanCursor = 203;

bool FirstFramePresented(const std::vector<std::string>& log)
{
    return std::any_of(log.begin(), log.end(),
                       [](const std::string& line) { return line.rfind(kFirstFramePresented, 0) == 0; });
}

// A rectangle as the program tells it: left and top inside, right and bottom past the last pixel (the band's and
// the blocks' screen rectangles in the view's client pixels).
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const Rect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool Inside(const Rect& outer) const
    {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// What the program told last ("toolstate.txt").
struct ToolState
{
    bool complete = false;
    std::string text;
    std::string tool;
    bool captured = false;
    // The view's client area on the screen.
    int viewX = 0;
    int viewY = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    int cursor = -1;
    // The view's window has the keyboard (the frame's accelerators are translated only then).
    bool viewKeys = false;
    // 0 top-down, 1 perspective.
    int viewMode = -1;
    double camera[6] = {};
    // The last mouse move the program was given, in screen pixels.
    int moveX = -1;
    int moveY = -1;
    std::vector<std::string> selection;
    std::map<std::string, Rect> blocks;
    bool band = false;
    Rect bandRect;
    bool menu = false;
    // The undo stack's position and the name of the step Undo would take back ("-": none).
    int undoPosition = 0;
    std::string undoName;
    // With the object classes built: the objects the add tools made, and the items of the menu bar and the open
    // menus (titles with underscores for spaces).
    struct Made
    {
        std::string className;
        bool selected = false;
        Rect rect;
        // A selected accessory's point inside its rectangle whose pick ray misses its box (-1: none), in the view's
        // client pixels.
        int beyondX = -1;
        int beyondY = -1;
    };
    std::vector<Made> objects;
    struct Item
    {
        std::string title;
        Rect rect;
        bool enabled = false;
    };
    std::vector<Item> items;
    // The side panel's class ("-" for none) and mode (tool mode: an add tool's defaults), the width slider and the
    // section that holds it on the screen (the slider's thumb as an x offset), the selected accessory's width.
    std::string panel;
    bool panelDefaults = false;
    Rect slider;
    int thumb = -1;
    Rect section;
    bool hasSection = false;
    double width = -1.0;
    double panelWidth = -1.0;
    // The selected plant's starting age (months).
    double plantAge = -1.0;
    double roofPitch = -1.0;
    // The selected hedge's height.
    double hedgeHeight = -1.0;
    // The first deck's board height, the first stairs' and the first accessory's heights (-1e9: none).
    double deckTop = -1e9;
    double stairsY = -1e9;
    double accessoryY = -1e9;
    // A lot boundary's panel: its area's text and its acres.
    std::string panelArea;
    double panelAcres = -1.0;
    // The selected sprinkler head's angle.
    double headAngle = -1.0;
    // The first sprinkler line's curve on the ground (x, y, z of each point in turn).
    std::vector<double> lineCurve;
    // The first jumping jet's arc: each point on the screen (view client pixels) and its height over the jet (x, y,
    // height in turn); and where the lot's place for a jet lies on the screen (-1: not told).
    std::vector<int> jetArc;
    int lotPlaceX = -1;
    int lotPlaceY = -1;
    // The project material list while it is open (screen pixels) and its items.
    bool matList = false;
    Rect matListRect;
    struct MatItem
    {
        std::string category;
        std::string name;
        double quantity = 0.0;
        int unitKind = -1;
        // The quantity as its cell shows it (spaces as '_').
        std::string shown;
    };
    std::vector<MatItem> matItems;
    // The scene's compass on the screen (view client pixels) and its place on the plan.
    bool hasCompass = false;
    Rect compass;
    double compassX = 0.0;
    double compassZ = 0.0;
    // A label's text row in its panel and the text dialog's OK button (screen pixels; empty: not shown), and the
    // first label's text (line feeds as '|', spaces as '_', "-" for none).
    Rect textRow;
    Rect textOk;
    std::string labelText;
    // The fence panel's style picture (screen pixels), the first fence's style (spaces as '_'), and the open
    // chooser's items (their file names, spaces as '_') and OK button.
    Rect styleRow;
    std::string fenceStyle;
    // The first fence's bounds with its posts' height on the screen (view client pixels).
    Rect fenceBox;
    std::map<std::string, Rect> chooserItems;
    Rect chooserOk;

    const Item* FindItem(const std::string& title) const
    {
        for (const Item& item : items)
            if (item.title == title)
                return &item;
        return nullptr;
    }
    int Count(const std::string& className) const
    {
        return static_cast<int>(std::count_if(objects.begin(), objects.end(),
                                              [&](const Made& made) { return made.className == className; }));
    }

    static ToolState Parse(const std::string& text)
    {
        ToolState state;
        state.text = text;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string key;
            in >> key;
            if (key == "tool") {
                in >> state.tool;
            } else if (key == "captured") {
                in >> state.captured;
            } else if (key == "view") {
                in >> state.viewX >> state.viewY >> state.viewWidth >> state.viewHeight;
            } else if (key == "cursor") {
                in >> state.cursor;
            } else if (key == "viewkeys") {
                in >> state.viewKeys;
            } else if (key == "camera") {
                for (double& value : state.camera)
                    in >> value;
            } else if (key == "move") {
                in >> state.moveX >> state.moveY;
            } else if (key == "selection") {
                std::string name;
                while (in >> name)
                    state.selection.push_back(name);
            } else if (key == "block") {
                std::string name;
                Rect r;
                in >> name >> r.left >> r.top >> r.right >> r.bottom;
                state.blocks[name] = r;
            } else if (key == "band") {
                state.band = true;
                in >> state.bandRect.left >> state.bandRect.top >> state.bandRect.right >> state.bandRect.bottom;
            } else if (key == "undo") {
                in >> state.undoPosition;
                std::getline(in >> std::ws, state.undoName);
            } else if (key == "menu") {
                in >> state.menu;
            } else if (key == "object") {
                Made made;
                in >> made.className >> made.selected >> made.rect.left >> made.rect.top >> made.rect.right >>
                    made.rect.bottom;
                if (!(in >> made.beyondX >> made.beyondY))
                    made.beyondX = made.beyondY = -1;
                state.objects.push_back(made);
            } else if (key == "compass") {
                in >> state.compass.left >> state.compass.top >> state.compass.right >> state.compass.bottom >>
                    state.compassX >> state.compassZ;
                state.hasCompass = true;
            } else if (key == "panel") {
                in >> state.panel >> state.panelDefaults;
            } else if (key == "slider" || key == "section") {
                Rect& r = key == "slider" ? state.slider : state.section;
                int width = 0;
                int height = 0;
                int extra = 0;
                in >> r.left >> r.top >> width >> height >> extra;
                r.right = r.left + width;
                r.bottom = r.top + height;
                if (key == "slider")
                    state.thumb = extra;
                else
                    state.hasSection = true;
            } else if (key == "textrow" || key == "textok" || key == "stylerow" || key == "artok") {
                Rect& r = key == "textrow"    ? state.textRow
                          : key == "textok"   ? state.textOk
                          : key == "stylerow" ? state.styleRow
                                              : state.chooserOk;
                int width = 0;
                int height = 0;
                in >> r.left >> r.top >> width >> height;
                r.right = r.left + width;
                r.bottom = r.top + height;
            } else if (key == "artitem") {
                std::string name;
                Rect r;
                int width = 0;
                int height = 0;
                in >> name >> r.left >> r.top >> width >> height;
                r.right = r.left + width;
                r.bottom = r.top + height;
                state.chooserItems[name] = r;
            } else if (key == "fencebox") {
                in >> state.fenceBox.left >> state.fenceBox.top >> state.fenceBox.right >> state.fenceBox.bottom;
            } else if (key == "fencestyle") {
                in >> state.fenceStyle;
            } else if (key == "viewmode") {
                in >> state.viewMode;
            } else if (key == "labeltext") {
                in >> state.labelText;
            } else if (key == "width") {
                in >> state.width;
            } else if (key == "plantage") {
                in >> state.plantAge;
            } else if (key == "roofpitch") {
                in >> state.roofPitch;
            } else if (key == "hedgeheight") {
                in >> state.hedgeHeight;
            } else if (key == "decktop") {
                in >> state.deckTop;
            } else if (key == "stairsy") {
                in >> state.stairsY;
            } else if (key == "accessoryy") {
                in >> state.accessoryY;
            } else if (key == "panelacres") {
                in >> state.panelAcres;
            } else if (key == "panelarea") {
                std::getline(in >> std::ws, state.panelArea);
            } else if (key == "headangle") {
                in >> state.headAngle;
            } else if (key == "jetarc") {
                int value = 0;
                while (in >> value)
                    state.jetArc.push_back(value);
            } else if (key == "lotplace") {
                in >> state.lotPlaceX >> state.lotPlaceY;
            } else if (key == "linecurve") {
                double value = 0.0;
                while (in >> value)
                    state.lineCurve.push_back(value);
            } else if (key == "matlist") {
                int width = 0;
                int height = 0;
                in >> state.matListRect.left >> state.matListRect.top >> width >> height;
                state.matListRect.right = state.matListRect.left + width;
                state.matListRect.bottom = state.matListRect.top + height;
                state.matList = true;
            } else if (key == "matitem") {
                MatItem item;
                in >> item.category >> item.name >> item.quantity >> item.unitKind >> item.shown;
                state.matItems.push_back(item);
            } else if (key == "panelwidth") {
                in >> state.panelWidth;
            } else if (key == "item") {
                Item item;
                int width = 0;
                int height = 0;
                in >> item.title >> item.rect.left >> item.rect.top >> width >> height >> item.enabled;
                item.rect.right = item.rect.left + width;
                item.rect.bottom = item.rect.top + height;
                state.items.push_back(item);
            } else if (key == "end") {
                state.complete = true;
            }
        }
        return state;
    }

    // A client point of the view on the screen.
    int ScreenX(int clientX) const { return viewX + clientX; }
    int ScreenY(int clientY) const { return viewY + clientY; }
    bool MovedTo(int x, int y) const { return moveX == x && moveY == y; }
};

// The judge of the rubber band on a screenshot: how much of each of the band's four two-pixel edges is white, the
// least of them, and how much of the picture inside the band (three pixels in from the frame) is the picture before
// the press.
const char* const kBandJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom = (int(v) for v in sys.argv[3:7])\n"
    "with Image.open(sys.argv[1]) as im:\n"
    "    shot = im.convert('RGB').load()\n"
    "with Image.open(sys.argv[2]) as im:\n"
    "    before = im.convert('RGB').load()\n"
    "def white(points):\n"
    "    points = list(points)\n"
    "    return sum(1 for p in points if shot[p] == (255, 255, 255)) / len(points)\n"
    "edges = [\n"
    "    white((x, y) for x in range(left, right) for y in (top, top + 1)),\n"
    "    white((x, y) for x in range(left, right) for y in (bottom, bottom + 1)),\n"
    "    white((x, y) for x in (left, left + 1) for y in range(top + 2, bottom)),\n"
    "    white((x, y) for x in (right - 2, right - 1) for y in range(top + 2, bottom)),\n"
    "]\n"
    "inside = [(x, y) for x in range(left + 5, right - 5) for y in range(top + 5, bottom - 3)]\n"
    "kept = sum(1 for p in inside if shot[p] == before[p]) / len(inside)\n"
    "print('%.4f %.4f' % (min(edges), kept))\n";

// The share of pixels inside a screen rectangle that differ between two pictures.
const char* const kChangeJudge =
    "import sys\n"
    "from PIL import Image, ImageChops\n"
    "left, top, right, bottom = (int(v) for v in sys.argv[3:7])\n"
    "with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:\n"
    "    box = (left, top, right, bottom)\n"
    "    diff = ImageChops.difference(a.convert('RGB').crop(box), b.convert('RGB').crop(box)).convert('L')\n"
    "    changed = sum(1 for v in diff.getdata() if v > 24)\n"
    "    print('%.4f' % (changed / max(1, (right - left) * (bottom - top))))\n";

// The submenus of Add that the tests below go through, entry by entry.
const std::vector<std::string> kAddSubmenus = {"Landscape", "Terrain", "Building", "Water_Features", "Utilities"};

class ToolWindowTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
protected:
    ToolWindowTest() : ProgramFixture("tests/tools_window_program", {"xdotool"}, "brellow-toolwindow") {}

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    std::unique_ptr<ChildProcess> Start(const PrivateDisplay& display)
    {
        std::vector<std::string> environment;
        if (withObjects)
            environment.push_back("BRELLOW_TEST_OBJECTS=1");
        if (withBridge)
            environment.push_back("BRELLOW_TEST_BRIDGE=1");
        if (withCompass)
            environment.push_back("BRELLOW_TEST_COMPASS=1");
        if (withLot)
            environment.push_back("BRELLOW_TEST_LOT=1");
        if (command != 0)
            environment.push_back("BRELLOW_TEST_COMMAND=" + std::to_string(command));
        if (!Hardware())
            return ProgramFixture::Start(display, {"-software"}, environment);
        // OpenGL on the processor (Mesa) is allowed here, so that the OpenGL device runs on the test display.
        for (const std::string& entry : HardwareEnvironment())
            environment.push_back(entry);
        return ProgramFixture::Start(display, {}, environment);
    }

    ToolState ReadState() const
    {
        std::ifstream in(root / "home/toolstate.txt");
        std::stringstream text;
        text << in.rdbuf();
        return ToolState::Parse(text.str());
    }

    // Waits until the program's state meets the condition; on time out the test fails with the last state.
    ToolState WaitForState(ChildProcess& child, const std::string& what,
                           const std::function<bool(const ToolState&)>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        ToolState state;
        while (std::chrono::steady_clock::now() < deadline) {
            state = ReadState();
            if (state.complete && condition(state))
                return state;
            if (!child.Running())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the program never showed " << what << "; its last state:\n" << state.text << child.Output();
        state.complete = false;
        return state;
    }

    // Moves the pointer to the screen point and waits until the program was given the move there.
    ToolState MoveTo(const PrivateDisplay& display, ChildProcess& child, int x, int y)
    {
        EXPECT_TRUE(Xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)}));
        return WaitForState(child, "the move to " + std::to_string(x) + "," + std::to_string(y),
                            [x, y](const ToolState& s) { return s.MovedTo(x, y); });
    }

    // Starts the program and waits until it shows what the test starts from: the state that meets the condition,
    // the first frame presented (the test is skipped on the hardware device when there is no OpenGL 3.3), its frame
    // the active window, and then the view's place and what settled tells of the state no longer changing.
    void StartShown(const PrivateDisplay& display, std::unique_ptr<ChildProcess>& child, ToolState& state,
                    const std::string& what, const std::function<bool(const ToolState&)>& condition,
                    const std::function<bool(const ToolState& before, const ToolState& again)>& settled)
    {
        ASSERT_TRUE(display.IsReady()) << display.Why();
        child = Start(display);
        state = WaitForState(*child, what, condition);
        ASSERT_TRUE(state.complete);
        const auto presented = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (std::chrono::steady_clock::now() < presented && child->Running() && !FirstFramePresented(Log()))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(FirstFramePresented(Log())) << child->Output();
        if (Hardware() && !HardwareDeviceMade()) {
            CloseNormally(display, *child);
            GTEST_SKIP() << "no OpenGL 3.3 on this display";
        }
        const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
        ASSERT_NE(frame.id, 0u);
        ASSERT_TRUE(WaitForActive(display, frame.id));
        // The frame once it holds still: the view's place and what settled tells read the same kStillReads times in
        // a row (the window manager may still move a frame whose first frame came).
        for (int attempt = 0, still = 1; attempt < 200 && still < kStillReads; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStillPauseMs));
            const ToolState again = ReadState();
            if (!again.complete)
                continue;
            const bool same = again.viewX == state.viewX && again.viewY == state.viewY &&
                              again.viewWidth == state.viewWidth && again.viewHeight == state.viewHeight &&
                              settled(state, again);
            still = same ? still + 1 : 1;
            state = again;
        }
    }

    // The picture of the screen once two grabs in a row agree, saved under the name in the test's folder.
    std::string Picture(const PrivateDisplay& display, const std::string& name)
    {
        const std::string path = (root / (name + ".png")).string();
        EXPECT_TRUE(GrabStill(display, 40, 100, 1).save(QString::fromStdString(path)));
        return path;
    }
    // The share of the pixels that differ between two pictures inside the screen rectangle (judged by PIL); -1
    // without PIL.
    static double Changed(const std::string& a, const std::string& b, int left, int top, int right, int bottom)
    {
        if (!OutsideJudge::Has("PIL"))
            return -1.0;
        const JudgeRun run = OutsideJudge::Run(kChangeJudge, {a, b, std::to_string(left), std::to_string(top),
                                                              std::to_string(right), std::to_string(bottom)});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    }

    bool withObjects = false;
    bool withBridge = false;
    // The landscape's compass stands beside the blocks.
    bool withCompass = false;
    // The perspective camera looks across the middle of the lot.
    bool withLot = false;
    // A command the program runs once it has started (0: none).
    int command = 0;

    // Adds, checks and takes back every built Add entry of the named submenus of Add, in one start of the program.
    void AddEveryBuiltEntryOf(const std::vector<std::string>& menus);
};

TEST_P(ToolWindowTest, KeysCursorsRubberBandReplacedDragsPanWrapAndContextMenu)
{
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the blocks in the view",
        [](const ToolState& s) { return s.tool == "MoveTool" && s.viewWidth > 0 && s.blocks.size() == 3; },
        [](const ToolState& before, const ToolState& again) {
            return again.viewHeight == before.viewHeight && again.blocks.size() == 3 &&
                   again.blocks.at("A") == before.blocks.at("A");
        });
    if (HasFatalFailure() || IsSkipped())
        return;
    const Rect a = state.blocks.at("A");
    const Rect b = state.blocks.at("B");
    const Rect c = state.blocks.at("C");
    ASSERT_GT(a.right - a.left, 4) << a;
    ASSERT_GT(state.viewWidth, 400);

    {
        SCOPED_TRACE("a rubber band over A and B");
        const Rect wanted{std::min(a.left, b.left) - 20, std::min(a.top, b.top) - 20, std::max(a.right, b.right) + 20,
                          std::max(a.bottom, b.bottom) + 20};
        ASSERT_FALSE(c.Inside(wanted)) << c << " inside " << wanted;
        ASSERT_GE(wanted.left, 0);
        ASSERT_LT(wanted.right, state.viewWidth);
        MoveTo(display, *child, state.ScreenX(wanted.left), state.ScreenY(wanted.top));
        // The picture before the press, once it holds still.
        const QImage still = GrabStill(display, 20);
        const std::string before = (root / "before.png").string();
        ASSERT_TRUE(still.save(QString::fromStdString(before)));
        ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
        WaitForState(*child, "the press", [](const ToolState& s) { return s.captured; });
        for (int step = 1; step <= 4; ++step)
            MoveTo(display, *child, state.ScreenX(wanted.left + (wanted.right - wanted.left) * step / 4),
                   state.ScreenY(wanted.top + (wanted.bottom - wanted.top) * step / 4));
        const ToolState dragging =
            WaitForState(*child, "the band", [&wanted](const ToolState& s) { return s.band && s.bandRect == wanted; });
        ASSERT_TRUE(dragging.complete);
        // The band over the last picture, judged by PIL on a screenshot (again until the frame reached the screen).
        if (OutsideJudge::Has("PIL")) {
            const std::string shot = (root / "band.png").string();
            double edges = 0.0;
            double kept = 0.0;
            std::string judged;
            for (int attempt = 0; attempt < 50 && edges < 1.0; ++attempt) {
                ASSERT_TRUE(display.Grab().save(QString::fromStdString(shot)));
                const JudgeRun run = OutsideJudge::Run(
                    kBandJudge, {shot, before, std::to_string(state.ScreenX(wanted.left)),
                                 std::to_string(state.ScreenY(wanted.top)), std::to_string(state.ScreenX(wanted.right)),
                                 std::to_string(state.ScreenY(wanted.bottom))});
                ASSERT_TRUE(run.Ok()) << run.errors;
                std::istringstream(run.output) >> edges >> kept;
                judged = run.output;
            }
            EXPECT_EQ(edges, 1.0) << "the band's frame is not white all round";
            EXPECT_GE(kept, 0.99) << "the picture inside the band changed: " << judged;
        }
        ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
        state = WaitForState(*child, "A and B selected", [](const ToolState& s) {
            return !s.captured && !s.band && s.selection == std::vector<std::string>{"A", "B"};
        });
        ASSERT_TRUE(state.complete);
    }

    {
        SCOPED_TRACE("T, R and S");
        MoveTo(display, *child, state.ScreenX(a.CentreX()), state.ScreenY(a.CentreY()));
        WaitForState(*child, "the Move tool's cursor over A",
                     [](const ToolState& s) { return s.tool == "MoveTool" && s.cursor == kMoveCursor; });
        struct Case
        {
            const char* key;
            const char* tool;
            int cursor;
        };
        const Case cases[] = {
            {"r", "RotateTool", kRotateCursor}, {"s", "ScaleTool", kScaleCursor},   {"t", "MoveTool", kMoveCursor},
            {"s", "ScaleTool", kScaleCursor},   {"r", "RotateTool", kRotateCursor}, {"t", "MoveTool", kMoveCursor},
        };
        int side = 1;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.tool);
            ASSERT_TRUE(Xdotool(display, {"key", k.key}));
            ASSERT_TRUE(WaitForState(*child, k.tool, [&k](const ToolState& s) { return s.tool == k.tool; }).complete);
            // The new tool shows its cursor over the selected block at the next move.
            const QPoint at = MouseLocation(display);
            side = -side;
            MoveTo(display, *child, at.x() + side, at.y());
            EXPECT_TRUE(
                WaitForState(*child, "its cursor", [&k](const ToolState& s) { return s.cursor == k.cursor; }).complete);
        }
    }

    {
        // A drag of the selected blocks ended by another tool mid-drag (R, then S) is one step, as its release would
        // make it; the new tool takes the rest of the drag without moving anything, and the release ends it.
        SCOPED_TRACE("a tool replaced mid-drag");
        struct Case
        {
            const char* during;
            const char* dragTool;
            const char* key;
            const char* nextTool;
            const char* step;
        };
        const Case cases[] = {
            {"a move", "MoveTool", "r", "RotateTool", "Move"},
            {"a turn", "RotateTool", "s", "ScaleTool", "Rotate"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.during);
            ASSERT_EQ(state.tool, k.dragTool);
            const Rect start = state.blocks.at("A");
            const int steps = state.undoPosition;
            MoveTo(display, *child, state.ScreenX(start.CentreX()), state.ScreenY(start.CentreY()));
            ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
            WaitForState(*child, "the press", [](const ToolState& s) { return s.captured; });
            for (int step = 1; step <= 3; ++step)
                MoveTo(display, *child, state.ScreenX(start.CentreX() + 10 * step),
                       state.ScreenY(start.CentreY() + 6 * step));
            ASSERT_TRUE(Xdotool(display, {"key", k.key}));
            const ToolState replaced = WaitForState(
                *child, k.nextTool, [&k](const ToolState& s) { return s.tool == k.nextTool && !s.captured; });
            ASSERT_TRUE(replaced.complete);
            EXPECT_EQ(replaced.undoPosition, steps + 1);
            EXPECT_EQ(replaced.undoName, k.step);
            // The rest of the drag and the release reach the new tool, which was not pressed: nothing more is
            // recorded.
            MoveTo(display, *child, state.ScreenX(start.CentreX() + 40), state.ScreenY(start.CentreY() + 30));
            ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
            state = WaitForState(*child, "the release", [](const ToolState& s) { return !s.captured; });
            ASSERT_TRUE(state.complete);
            EXPECT_EQ(state.undoPosition, steps + 1);
            EXPECT_EQ(state.selection, (std::vector<std::string>{"A", "B"}));
        }
        // Back to the Move tool.
        ASSERT_TRUE(Xdotool(display, {"key", "t"}));
        state = WaitForState(*child, "the Move tool", [](const ToolState& s) { return s.tool == "MoveTool"; });
        ASSERT_TRUE(state.complete);
    }

    {
        SCOPED_TRACE("a pan past the view's right edge");
        const int y = state.ScreenY(state.viewHeight / 2);
        int x = state.ScreenX(state.viewWidth / 2);
        const int viewEnd = state.viewX + state.viewWidth;
        ASSERT_LT(viewEnd + 2, 1024) << "no room past the view's edge on the screen";
        ToolState at = MoveTo(display, *child, x, y);
        ASSERT_TRUE(Xdotool(display, {"mousedown", "2"}));
        at = WaitForState(*child, "the pan's cursor",
                          [](const ToolState& s) { return s.captured && s.cursor == kPanCursor; });
        ASSERT_TRUE(at.complete);
        // The camera's target after each step against the pointer's travel from the press (the wrap's jump left out).
        struct Sample
        {
            int travel;
            double targetX;
            double targetZ;
        };
        std::vector<Sample> samples = {{0, at.camera[3], at.camera[5]}};
        int travel = 0;
        bool wrapped = false;
        constexpr int kStep = 40;
        for (int step = 0; step < 40 && samples.size() < 20; ++step) {
            const int move = wrapped || x + kStep < viewEnd - 1 ? kStep : viewEnd + 2 - x;
            ASSERT_TRUE(Xdotool(display, {"mousemove_relative", "--", std::to_string(move), "0"}));
            travel += move;
            int expected = x + move;
            if (!wrapped && expected >= viewEnd) {
                // The program puts the pointer at the view's opposite edge.
                expected = state.viewX;
                wrapped = true;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
                QPoint where = MouseLocation(display);
                while (where.x() != expected && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    where = MouseLocation(display);
                }
                ASSERT_EQ(where, QPoint(expected, y)) << "the pointer did not wrap to the view's left edge";
            }
            x = expected;
            at = WaitForState(*child, "the pan's move", [x, y](const ToolState& s) { return s.MovedTo(x, y); });
            ASSERT_TRUE(at.complete);
            samples.push_back({travel, at.camera[3], at.camera[5]});
            if (wrapped && samples.size() >= 6 && x > state.viewX + 3 * kStep)
                break;
        }
        ASSERT_TRUE(wrapped);
        // The camera moves as far for each pixel of travel before the wrap, across it and after it.
        const double perPixelX = (samples[1].targetX - samples[0].targetX) / samples[1].travel;
        const double perPixelZ = (samples[1].targetZ - samples[0].targetZ) / samples[1].travel;
        ASSERT_GT(std::abs(perPixelX), 1e-3) << "the pan did not move the camera";
        for (const Sample& sample : samples) {
            const double wantedX = samples[0].targetX + perPixelX * sample.travel;
            const double wantedZ = samples[0].targetZ + perPixelZ * sample.travel;
            const double tolerance = 0.01 * std::abs(perPixelX) * sample.travel + 0.05;
            EXPECT_NEAR(sample.targetX, wantedX, tolerance) << "after " << sample.travel << " pixels";
            EXPECT_NEAR(sample.targetZ, wantedZ, tolerance) << "after " << sample.travel << " pixels";
        }
        ASSERT_TRUE(Xdotool(display, {"mouseup", "2"}));
        state = WaitForState(*child, "the pan's end", [](const ToolState& s) { return !s.captured; });
        ASSERT_TRUE(state.complete);
    }

    {
        SCOPED_TRACE("a right click");
        // A point over no block.
        int x = state.viewWidth / 4;
        const int y = state.viewHeight / 4;
        for (const auto& [name, r] : state.blocks)
            if (x >= r.left - 5 && x <= r.right + 5 && y >= r.top - 5 && y <= r.bottom + 5)
                x = std::max(r.right + 30, x);
        MoveTo(display, *child, state.ScreenX(x), state.ScreenY(y));
        ASSERT_TRUE(Xdotool(display, {"click", "3"}));
        EXPECT_TRUE(WaitForState(*child, "the context menu", [](const ToolState& s) { return s.menu; }).complete);
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        EXPECT_TRUE(WaitForState(*child, "the menu closed", [](const ToolState& s) { return !s.menu; }).complete);
        // The camera did not orbit: the view still looks straight down.
        const ToolState after = ReadState();
        EXPECT_NEAR(after.camera[0], after.camera[3], 0.01);
        EXPECT_NEAR(after.camera[2], after.camera[5], 0.01);
    }
    CloseNormally(display, *child);
}

// Adding objects through the Add menu in the real frame: the add tool shows the class's defaults in the panel; an
// accessory placed with one click appears selected with its values in the panel, its width slider widens it live,
// and Ctrl+Z takes the drag back and then the model away; a region
// drawn with four clicks and a right click, undone and redone. ImageMagick takes a picture of the screen after each step, and PIL judges the
// place of the object on them.
TEST_P(ToolWindowTest, AddAnAccessoryAndDrawARegionThroughTheAddMenu)
{
    withObjects = true;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the view",
        [](const ToolState& s) {
            return s.tool == "MoveTool" && s.viewWidth > 0 && s.blocks.size() == 3 && s.FindItem("Add");
        },
        [](const ToolState& before, const ToolState& again) {
            return again.FindItem("Add") && before.FindItem("Add") &&
                   again.FindItem("Add")->rect == before.FindItem("Add")->rect;
        });
    if (HasFatalFailure() || IsSkipped())
        return;

    int shots = 0;
    // A picture of the screen by ImageMagick, once two in a row agree (the frame reached the screen).
    auto picture = [&](const std::string& name) {
        const std::string path = (root / (std::to_string(++shots) + "-" + name + ".png")).string();
        std::string previous;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ChildProcess import("import", {"-window", "root", path}, {"DISPLAY=" + display.Name()}, root.string());
            EXPECT_TRUE(import.Wait(kProgramWaitMs) && import.ExitCode() == 0) << import.Output();
            std::ifstream in(path, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (bytes.str() == previous)
                break;
            previous = bytes.str();
        }
        return path;
    };
    // The share of the rectangle (view client pixels, with a margin) that differs between two pictures.
    auto changed = [&](const std::string& a, const std::string& b, const Rect& r) {
        if (!OutsideJudge::Has("PIL"))
            return -1.0;
        const JudgeRun run = OutsideJudge::Run(
            kChangeJudge, {a, b, std::to_string(state.ScreenX(r.left - 2)), std::to_string(state.ScreenY(r.top - 2)),
                           std::to_string(state.ScreenX(r.right + 2)), std::to_string(state.ScreenY(r.bottom + 2))});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    };
    auto click = [&](int x, int y, int button) {
        MoveTo(display, *child, x, y);
        EXPECT_TRUE(Xdotool(display, {"click", std::to_string(button)}));
    };
    // Add, the sub-menu, the item: each clicked once the program shows it.
    auto choose = [&](const std::vector<std::string>& path) {
        for (const std::string& title : path) {
            const ToolState shown = WaitForState(*child, "the menu item " + title,
                                                 [&](const ToolState& s) { return s.FindItem(title) != nullptr; });
            const ToolState::Item* item = shown.FindItem(title);
            if (!item)
                return false;
            EXPECT_TRUE(item->enabled) << title;
            click(item->rect.CentreX(), item->rect.CentreY(), 1);
        }
        return true;
    };
    // A free place of the ground in the view: away from the blocks.
    const int groundX = state.viewWidth / 4;
    const int groundY = state.viewHeight * 3 / 4;

    const std::string start = picture("start");
    {
        SCOPED_TRACE("an accessory");
        ASSERT_TRUE(choose({"Add", "Landscape"}));
        const ToolState menu = WaitForState(*child, "the Landscape menu", [](const ToolState& s) {
            return s.FindItem("Accessory") && s.FindItem("Region") && s.FindItem("Path");
        });
        for (const char* title : {"Accessory", "Region", "Path"})
            EXPECT_TRUE(menu.FindItem(title) && menu.FindItem(title)->enabled) << title;
        ASSERT_TRUE(choose({"Accessory"}));
        state = WaitForState(*child, "the add tool with the class's defaults in the panel", [](const ToolState& s) {
            return s.tool == "AddAccessoryTool" && s.panel == "Accessory" && s.panelDefaults;
        });
        ASSERT_TRUE(state.complete);
        MoveTo(display, *child, state.ScreenX(groundX - 10), state.ScreenY(groundY));
        click(state.ScreenX(groundX), state.ScreenY(groundY), 1);
        state = WaitForState(*child, "the accessory placed and selected", [](const ToolState& s) {
            return s.tool == "MoveTool" && s.Count("Accessory") == 1 && s.objects[0].selected &&
                   s.undoName == "Accessory";
        });
        ASSERT_TRUE(state.complete);
        EXPECT_TRUE(state.selection.empty()) << "the blocks stay unselected";
        const Rect placed = state.objects[0].rect;
        EXPECT_GT(placed.right - placed.left, 2) << placed;
        const std::string added = picture("accessory-added");
        const double share = changed(start, added, placed);
        if (share >= 0.0)
            EXPECT_GT(share, 0.05) << "the model is not drawn in " << placed;

        // Its values in the panel.
        state = WaitForState(*child, "the accessory's panel", [](const ToolState& s) {
            return s.panel == "Accessory" && !s.panelDefaults && s.width > 0.0 && s.panelWidth > 0.0;
        });
        ASSERT_TRUE(state.complete);
        EXPECT_NEAR(state.panelWidth, state.width, 0.01);

        // The width lies in the closed "Advanced" section: a click on its header opens it.
        if (state.thumb < 0) {
            ASSERT_TRUE(state.hasSection);
            click(state.section.left + 40, state.section.top + 8, 1);
            state = WaitForState(*child, "the width slider shown", [](const ToolState& s) { return s.thumb >= 0; });
            ASSERT_TRUE(state.complete);
        }
        // Dragging the width slider widens the model while the drag goes on; the drag is one step.
        const double placedWidth = state.width;
        const int row = state.slider.CentreY();
        const int grip = state.slider.left + state.thumb;
        MoveTo(display, *child, grip, row);
        ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
        for (int x = 3; x <= 18; x += 3)
            MoveTo(display, *child, grip + x, row);
        state = WaitForState(*child, "the accessory widened during the drag",
                             [&](const ToolState& s) { return s.width > placedWidth + 1.0; });
        EXPECT_TRUE(state.complete) << "the width slider did not move";
        const std::string widened = picture("accessory-widened");
        ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
        state = WaitForState(*child, "the drag recorded", [](const ToolState& s) {
            return s.undoName == "Property Change" && s.tool == "MoveTool";
        });
        ASSERT_TRUE(state.complete);
        const double wider = changed(added, widened, placed);
        if (wider >= 0.0)
            EXPECT_GT(wider, 0.02) << "the model did not widen on the screen";
        EXPECT_NEAR(state.panelWidth, state.width, 0.01);

        // The slider gave the keyboard to its number edit; the mouse back over the view gives it to the view, whose
        // Ctrl+Z takes the drag back in one step, and then the model away.
        MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
        state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
        ASSERT_TRUE(state.complete);
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
        state = WaitForState(*child, "the width undone", [&](const ToolState& s) {
            return s.undoName == "Accessory" && std::abs(s.width - placedWidth) < 0.01;
        });
        ASSERT_TRUE(state.complete);
        const double narrowed = changed(added, picture("width-undone"), placed);
        if (narrowed >= 0.0)
            EXPECT_LT(narrowed, 0.002) << "the model is not drawn at its placed width again";
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
        state = WaitForState(*child, "the accessory undone", [](const ToolState& s) {
            return s.Count("Accessory") == 0 && s.undoName == "-" && s.tool == "MoveTool";
        });
        ASSERT_TRUE(state.complete);
        const std::string undone = picture("accessory-undone");
        const double back = changed(start, undone, placed);
        if (back >= 0.0)
            EXPECT_LT(back, 0.002) << "the model is still drawn";
    }
    {
        SCOPED_TRACE("a region");
        ASSERT_TRUE(choose({"Add", "Landscape", "Region"}));
        state = WaitForState(*child, "the region tool", [](const ToolState& s) { return s.tool == "AddRegionTool"; });
        ASSERT_TRUE(state.complete);
        const int corners[4][2] = {{groundX - 60, groundY - 60},
                                   {groundX + 60, groundY - 60},
                                   {groundX + 60, groundY + 40},
                                   {groundX - 60, groundY + 40}};
        for (const auto& corner : corners)
            click(state.ScreenX(corner[0]), state.ScreenY(corner[1]), 1);
        click(state.ScreenX(groundX - 20), state.ScreenY(groundY + 60), 3);
        state = WaitForState(*child, "the region made and selected", [](const ToolState& s) {
            return s.tool == "MoveTool" && s.Count("Region") == 1 && s.objects[0].selected && s.undoName == "Region";
        });
        ASSERT_TRUE(state.complete);
        const Rect region = state.objects[0].rect;
        EXPECT_GT(region.right - region.left, 60) << region;
        const std::string drawn = picture("region-drawn");
        const double share = changed(start, drawn, region);
        // The default ground of a region is grass as the terrain's is: the selected region's outline tells it.
        if (share >= 0.0)
            EXPECT_GT(share, 0.01) << "the region is not drawn in " << region;
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
        state = WaitForState(*child, "the region undone", [](const ToolState& s) { return s.Count("Region") == 0; });
        ASSERT_TRUE(state.complete);
        const std::string undone = picture("region-undone");
        const double back = changed(start, undone, region);
        if (back >= 0.0)
            EXPECT_LT(back, 0.002) << "the region is still drawn";
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+shift+z"}));
        state = WaitForState(*child, "the region redone and selected", [](const ToolState& s) {
            return s.Count("Region") == 1 && s.objects[0].selected && s.undoName == "Region";
        });
        ASSERT_TRUE(state.complete);
        const std::string redone = picture("region-redone");
        const double again = changed(drawn, redone, region);
        if (again >= 0.0)
            EXPECT_LT(again, 0.002) << "the region redone is not the region drawn";
    }
    CloseNormally(display, *child);
}

// Escape during a drag in the real frame: a Move, a turn and a scaling of the selected blocks, each given up half
// way, put the blocks back and record nothing, and their release does nothing more; a rubber band given up ends
// without a change of the selection. PIL judges the screen after each against the screen before the press.
TEST_P(ToolWindowTest, EscapeGivesUpADragOfTheBlocksAndARubberBand)
{
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the blocks in the view",
        [](const ToolState& s) { return s.tool == "MoveTool" && s.viewWidth > 0 && s.blocks.size() == 3; },
        [](const ToolState& before, const ToolState& again) {
            return again.viewHeight == before.viewHeight && again.blocks.size() == 3 &&
                   again.blocks.at("A") == before.blocks.at("A");
        });
    if (HasFatalFailure() || IsSkipped())
        return;
    const Rect a = state.blocks.at("A");
    const Rect b = state.blocks.at("B");
    const Rect pair{std::min(a.left, b.left) - 20, std::min(a.top, b.top) - 20, std::max(a.right, b.right) + 20,
                    std::max(a.bottom, b.bottom) + 20};
    // A point of the ground away from the blocks, where the pointer rests for the pictures.
    const int restX = state.ScreenX(state.viewWidth / 5);
    const int restY = state.ScreenY(state.viewHeight * 4 / 5);
    // A and B selected by a rubber band.
    MoveTo(display, *child, state.ScreenX(pair.left), state.ScreenY(pair.top));
    ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
    for (int step = 1; step <= 3; ++step)
        MoveTo(display, *child, state.ScreenX(pair.left + (pair.right - pair.left) * step / 3),
               state.ScreenY(pair.top + (pair.bottom - pair.top) * step / 3));
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    state = WaitForState(*child, "A and B selected", [](const ToolState& s) {
        return !s.captured && s.selection == std::vector<std::string>{"A", "B"};
    });
    ASSERT_TRUE(state.complete);
    const int steps = state.undoPosition;
    // The screen rectangle the blocks may take during the drags.
    const int left = state.ScreenX(pair.left - 60), top = state.ScreenY(pair.top - 60);
    const int right = state.ScreenX(pair.right + 60), bottom = state.ScreenY(pair.bottom + 60);

    struct Case
    {
        const char* drag;
        const char* key;
        const char* tool;
    };
    for (const Case& c :
         {Case{"a move", "t", "MoveTool"}, Case{"a turn", "r", "RotateTool"}, Case{"a scaling", "s", "ScaleTool"}}) {
        SCOPED_TRACE(c.drag);
        ASSERT_TRUE(Xdotool(display, {"key", c.key}));
        ASSERT_TRUE(WaitForState(*child, c.tool, [&c](const ToolState& s) { return s.tool == c.tool; }).complete);
        MoveTo(display, *child, restX, restY);
        const std::string before = Picture(display, std::string(c.tool) + "-before");
        const ToolState start = ReadState();
        MoveTo(display, *child, start.ScreenX(a.CentreX()), start.ScreenY(a.CentreY()));
        ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
        WaitForState(*child, "the press", [](const ToolState& s) { return s.captured; });
        for (int step = 1; step <= 3; ++step)
            MoveTo(display, *child, start.ScreenX(a.CentreX() + 14 * step), start.ScreenY(a.CentreY() - 9 * step));
        const ToolState dragged = WaitForState(*child, "the blocks dragged", [&start](const ToolState& s) {
            return s.captured && !(s.blocks.at("A") == start.blocks.at("A"));
        });
        ASSERT_TRUE(dragged.complete);
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        const ToolState given = WaitForState(*child, "the blocks back", [&start](const ToolState& s) {
            return !s.captured && s.blocks.at("A") == start.blocks.at("A") && s.blocks.at("B") == start.blocks.at("B");
        });
        ASSERT_TRUE(given.complete);
        EXPECT_EQ(given.undoPosition, steps);
        // The rest of the drag and the release do nothing more.
        MoveTo(display, *child, start.ScreenX(a.CentreX() + 60), start.ScreenY(a.CentreY() - 40));
        ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
        MoveTo(display, *child, restX, restY);
        const ToolState after = ReadState();
        EXPECT_EQ(after.blocks.at("A"), start.blocks.at("A"));
        EXPECT_EQ(after.undoPosition, steps);
        EXPECT_EQ(after.selection, (std::vector<std::string>{"A", "B"}));
        const double changed =
            Changed(before, Picture(display, std::string(c.tool) + "-given-up"), left, top, right, bottom);
        if (changed >= 0.0)
            EXPECT_LT(changed, 0.002) << "the blocks are not drawn where they were";
    }

    {
        SCOPED_TRACE("a rubber band");
        ASSERT_TRUE(Xdotool(display, {"key", "t"}));
        ASSERT_TRUE(
            WaitForState(*child, "the Move tool", [](const ToolState& s) { return s.tool == "MoveTool"; }).complete);
        const Rect c = state.blocks.at("C");
        const Rect band{std::min(a.left, c.left) - 15, std::min(a.top, c.top) - 15, std::max(a.right, c.right) + 15,
                        std::max(a.bottom, c.bottom) + 15};
        MoveTo(display, *child, restX, restY);
        const std::string before = Picture(display, "band-before");
        MoveTo(display, *child, state.ScreenX(band.right), state.ScreenY(band.bottom));
        ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
        WaitForState(*child, "the press", [](const ToolState& s) { return s.captured; });
        for (int step = 1; step <= 3; ++step)
            MoveTo(display, *child, state.ScreenX(band.right - (band.right - band.left) * step / 3),
                   state.ScreenY(band.bottom - (band.bottom - band.top) * step / 3));
        ASSERT_TRUE(WaitForState(*child, "the band", [](const ToolState& s) { return s.band; }).complete);
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        const ToolState given =
            WaitForState(*child, "the band given up", [](const ToolState& s) { return !s.band && !s.captured; });
        ASSERT_TRUE(given.complete);
        ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
        MoveTo(display, *child, restX, restY);
        const ToolState after = ReadState();
        EXPECT_EQ(after.selection, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(after.undoPosition, steps);
        const double changed =
            Changed(before, Picture(display, "band-given-up"), state.ScreenX(band.left - 4),
                    state.ScreenY(band.top - 4), state.ScreenX(band.right + 4), state.ScreenY(band.bottom + 4));
        if (changed >= 0.0)
            EXPECT_LT(changed, 0.002) << "the band or a selection change is still on the screen";
    }
    CloseNormally(display, *child);
}

// A selected bridge, seen obliquely among more placed models than the scene's pick index needs, is picked anywhere
// inside its screen rectangle: a press there on the ground between its parts, past the outline of its box, and a
// drag move the bridge (no rubber band starts), and the release keeps it selected as one Move step. PIL sees the
// bridge drawn elsewhere after the drag.
TEST_P(ToolWindowTest, APressInsideASelectedBridgesRectangleBetweenItsPartsMovesIt)
{
    withObjects = true;
    withBridge = true;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    auto bridgeOf = [](const ToolState& s) -> const ToolState::Made* {
        for (const ToolState::Made& made : s.objects)
            if (made.className == "Accessory" && made.rect.right - made.rect.left > 20)
                return &made;
        return nullptr;
    };
    StartShown(
        display, child, state, "the bridge in the view",
        [&](const ToolState& s) { return s.tool == "MoveTool" && s.viewWidth > 0 && bridgeOf(s) != nullptr; },
        [&](const ToolState& before, const ToolState& again) {
            return bridgeOf(before) && bridgeOf(again) && bridgeOf(before)->rect == bridgeOf(again)->rect;
        });
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_EQ(state.Count("Accessory"), 25);
    // A click on the bridge's middle selects it; the scene's pick index was built by the hover before.
    Rect bridge = bridgeOf(state)->rect;
    MoveTo(display, *child, state.ScreenX(bridge.CentreX()), state.ScreenY(bridge.CentreY()));
    MoveTo(display, *child, state.ScreenX(bridge.CentreX() + 1), state.ScreenY(bridge.CentreY()));
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the bridge selected with a point beyond its box", [&](const ToolState& s) {
        const ToolState::Made* made = bridgeOf(s);
        return made && made->selected && made->beyondX >= 0 && !s.captured;
    });
    ASSERT_TRUE(state.complete);
    bridge = bridgeOf(state)->rect;
    const int steps = state.undoPosition;
    const int x = bridgeOf(state)->beyondX;
    const int y = bridgeOf(state)->beyondY;
    ASSERT_TRUE(x > bridge.left && x < bridge.right && y > bridge.top && y < bridge.bottom) << x << "," << y;
    const std::string before = Picture(display, "bridge-selected");

    MoveTo(display, *child, state.ScreenX(x), state.ScreenY(y));
    ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
    WaitForState(*child, "the press", [](const ToolState& s) { return s.captured; });
    for (int step = 1; step <= 4; ++step)
        MoveTo(display, *child, state.ScreenX(x - 12 * step), state.ScreenY(y + 8 * step));
    const ToolState dragging = ReadState();
    EXPECT_FALSE(dragging.band) << "the press started a rubber band";
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    state = WaitForState(*child, "the bridge moved", [&](const ToolState& s) {
        const ToolState::Made* made = bridgeOf(s);
        return !s.captured && made && !(made->rect == bridge);
    });
    ASSERT_TRUE(state.complete);
    EXPECT_TRUE(bridgeOf(state)->selected) << "the release cleared the selection";
    EXPECT_EQ(state.undoPosition, steps + 1);
    EXPECT_EQ(state.undoName, "Move");
    const double changed =
        Changed(before, Picture(display, "bridge-moved"), state.ScreenX(bridge.left), state.ScreenY(bridge.top),
                state.ScreenX(bridge.right), state.ScreenY(bridge.bottom));
    if (changed >= 0.0)
        EXPECT_GT(changed, 0.05) << "the bridge is still drawn where it was";
    CloseNormally(display, *child);
}

// The share of pixels that differ between two pictures inside a screen rectangle, and outside it (by a margin)
// within a second one (the view).
const char* const kInsideOutsideJudge =
    "import sys\n"
    "from PIL import Image, ImageChops\n"
    "left, top, right, bottom, margin, vl, vt, vr, vb = (int(v) for v in sys.argv[3:12])\n"
    "with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:\n"
    "    diff = ImageChops.difference(a.convert('RGB'), b.convert('RGB')).convert('L').load()\n"
    "inside = changed = outside = moved = 0\n"
    "for y in range(vt, vb):\n"
    "    for x in range(vl, vr):\n"
    "        d = diff[x, y] > 24\n"
    "        if left <= x < right and top <= y < bottom:\n"
    "            inside += 1\n"
    "            changed += d\n"
    "        elif x < left - margin or x >= right + margin or y < top - margin or y >= bottom + margin:\n"
    "            outside += 1\n"
    "            moved += d\n"
    "print('%.4f %.4f' % (changed / max(1, inside), moved / max(1, outside)))\n";

// The share of pixels inside a screen rectangle in the default roof's colours: dark grey-brown, not the grass.
const char* const kRoofColourJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom = (int(v) for v in sys.argv[2:6])\n"
    "with Image.open(sys.argv[1]) as im:\n"
    "    pixels = list(im.convert('RGB').crop((left, top, right, bottom)).getdata())\n"
    "roof = sum(1 for r, g, b in pixels if max(r, g, b) < 150 and abs(r - g) < 28 and abs(g - b) < 28 and g <= r + 8)\n"
    "print('%.4f' % (roof / max(1, len(pixels))))\n";

// The share of the pixels inside a screen rectangle that show red clay pavers (red well above green and blue).
const char* const kPaverColourJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom = (int(v) for v in sys.argv[2:6])\n"
    "with Image.open(sys.argv[1]) as im:\n"
    "    pixels = list(im.convert('RGB').crop((left, top, right, bottom)).getdata())\n"
    "clay = sum(1 for r, g, b in pixels if r > g + 30 and r > b + 30)\n"
    "print('%.4f' % (clay / max(1, len(pixels))))\n";
// The share of a screen rectangle's pixels in the colours of the decking: warm browns, red above green above blue.
const char* const kWoodJudge = "import sys\n"
                               "from PIL import Image\n"
                               "left, top, right, bottom = (int(v) for v in sys.argv[2:6])\n"
                               "with Image.open(sys.argv[1]) as im:\n"
                               "    pixels = list(im.convert('RGB').crop((left, top, right, bottom)).getdata())\n"
                               "wood = sum(1 for r, g, b in pixels if r >= g - 2 and g > b and r - b > 25 and r > 50)\n"
                               "print('%.4f' % (wood / max(1, len(pixels))))\n";

// The wood of a fence's posts and boards (warm browns, red well above green well above blue, not the grass's dry
// patches nor a compass's red): the share of a screen rectangle's pixels in it, the share of the view's pixels
// outside the rectangle (by a margin) in it, and the wood pixel nearest the rectangle's centre (-1 -1: none).
const char* const kFenceWoodJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom, margin, vl, vt, vr, vb = (int(v) for v in sys.argv[2:11])\n"
    "with Image.open(sys.argv[1]) as im:\n"
    "    shot = im.convert('RGB').load()\n"
    "def wood(p):\n"
    "    r, g, b = p\n"
    "    return g + 15 < r < g + 80 and g > b + 15 and r > 50\n"
    "inside = found = outside = stray = 0\n"
    "best = None\n"
    "cx, cy = (left + right) // 2, (top + bottom) // 2\n"
    "for y in range(vt, vb):\n"
    "    for x in range(vl, vr):\n"
    "        w = wood(shot[x, y])\n"
    "        if left <= x < right and top <= y < bottom:\n"
    "            inside += 1\n"
    "            found += w\n"
    "            d = (x - cx) ** 2 + (y - cy) ** 2\n"
    "            if w and (best is None or d < best[0]):\n"
    "                best = (d, x, y)\n"
    "        elif x < left - margin or x >= right + margin or y < top - margin or y >= bottom + margin:\n"
    "            outside += 1\n"
    "            stray += w\n"
    "x, y = (best[1], best[2]) if best else (-1, -1)\n"
    "print('%.4f %.4f %d %d' % (found / max(1, inside), stray / max(1, outside), x, y))\n";

// Across a hedge's first stretch and beside it: the share of pixels of the band that changed to a foliage green
// (green above red and blue, darker than the sunny grass was there), and the share of pixels beside it that changed
// at all (the terrain's colour stays).
const char* const kHedgeJudge =
    "import sys\n"
    "from PIL import Image\n"
    "with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:\n"
    "    a = a.convert('RGB')\n"
    "    b = b.convert('RGB')\n"
    "    def box(i):\n"
    "        return tuple(int(v) for v in sys.argv[i:i + 4])\n"
    "    band = list(zip(a.crop(box(3)).getdata(), b.crop(box(3)).getdata()))\n"
    "    beside = list(zip(a.crop(box(7)).getdata(), b.crop(box(7)).getdata()))\n"
    "green = sum(1 for p, q in band if q[1] > q[0] + 6 and q[1] > q[2] + 6 and sum(q) < sum(p) - 20)\n"
    "moved = sum(1 for p, q in beside if sum(abs(x - y) for x, y in zip(p, q)) > 30)\n"
    "print('%.4f %.4f' % (green / max(1, len(band)), moved / max(1, len(beside))))\n";

// The share of the pixels inside a screen rectangle that are the basin's water (a clear blue, well above red and
// above green) in the picture and were not in an earlier picture of the same place: the snap grid's pale blue lines
// were there before.
const char* const kBasinWaterJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom = (int(v) for v in sys.argv[3:7])\n"
    "def blue(path):\n"
    "    with Image.open(path) as im:\n"
    "        pixels = list(im.convert('RGB').crop((left, top, right, bottom)).getdata())\n"
    "    return [b >= r + 40 and b >= g + 10 for r, g, b in pixels]\n"
    "now, before = blue(sys.argv[1]), blue(sys.argv[2])\n"
    "print('%.4f' % (sum(1 for n, b in zip(now, before) if n and not b) / max(1, len(now))))\n";

// A sprinkler head's fan against the bare ground's picture inside a screen rectangle: the share of the rectangle the
// full circle changed and the share a later fan changed, and how closely the brightness under the full circle's
// changed pixels follows the bare ground's there (the correlation: near 1 when the ground shows through the slice; the
// white outline and its length label drawn over a selected fan are left out).
const char* const kFanJudge =
    "import sys\n"
    "from PIL import Image\n"
    "box = tuple(int(v) for v in sys.argv[4:8])\n"
    "def pixels(path):\n"
    "    with Image.open(path) as im:\n"
    "        return list(im.convert('RGB').crop(box).getdata())\n"
    "bare, full, later = pixels(sys.argv[1]), pixels(sys.argv[2]), pixels(sys.argv[3])\n"
    "def changed(a, b):\n"
    "    return [sum(abs(x - y) for x, y in zip(p, q)) > 30 for p, q in zip(a, b)]\n"
    "fan = changed(bare, full)\n"
    "pairs = [(sum(p), sum(q)) for p, q, c in zip(bare, full, fan) if c and min(q) < 200]\n"
    "def correlation(pairs):\n"
    "    if len(pairs) < 2:\n"
    "        return 0.0\n"
    "    n = float(len(pairs))\n"
    "    mx = sum(p for p, _ in pairs) / n\n"
    "    my = sum(q for _, q in pairs) / n\n"
    "    sxy = sum((p - mx) * (q - my) for p, q in pairs)\n"
    "    sxx = sum((p - mx) ** 2 for p, _ in pairs)\n"
    "    syy = sum((q - my) ** 2 for _, q in pairs)\n"
    "    return sxy / (sxx * syy) ** 0.5 if sxx > 0 and syy > 0 else 0.0\n"
    "print('%.4f %.4f %.4f' % (sum(fan) / len(fan), sum(changed(bare, later)) / len(fan), correlation(pairs)))\n";

// The material list's window on a screenshot: how many of its pixels are a category's heading and the project total
// (the rows' colours).
const char* const kMaterialListJudge =
    "import sys\n"
    "from PIL import Image\n"
    "box = tuple(int(v) for v in sys.argv[2:6])\n"
    "with Image.open(sys.argv[1]) as im:\n"
    "    pixels = list(im.convert('RGB').crop(box).getdata())\n"
    "print(' '.join(str(pixels.count(c)) for c in ((192, 220, 255), (255, 255, 192))))\n";

// The pixels inside a screen rectangle that are a strong blue in a picture and were not in the picture before the
// object came, in two later pictures.
const char* const kBlueLineJudge =
    "import sys\n"
    "from PIL import Image\n"
    "box = tuple(int(v) for v in sys.argv[4:8])\n"
    "def blue(path):\n"
    "    with Image.open(path) as im:\n"
    "        return [b >= 140 and b > r + 80 and b > g + 80 for r, g, b in im.convert('RGB').crop(box).getdata()]\n"
    "before = blue(sys.argv[1])\n"
    "def added(path):\n"
    "    return sum(1 for n, b in zip(blue(path), before) if n and not b)\n"
    "print('%d %d' % (added(sys.argv[2]), added(sys.argv[3])))\n";

// Every Add entry of a class built, picked in the real frame's Add menu, makes its tool current with the class's
// defaults in the panel and its cursor over the view; the object is added with the mouse as its tool's pattern asks (one click, an outline of four
// clicks and a right click, a path of two clicks and a right click, two corners), appears in its place on the screen
// and nowhere else, is selected with its own panel, and Ctrl+Z takes it away. The plant takes a slider drag live
// first, and the house a flatter roof from its panel's pitch slider and then a window clicked onto its front wall,
// which Ctrl+Z takes back in turn before the house. The fence, seen in perspective without its outline, shows the
// wood of its posts and boards along its line and nowhere else; the picket style chosen from its panel's style
// picture turns it into pickets at once, and Ctrl+Z brings its boards back. A sprinkler head's translucent fan
// shrinks to its quarter while its angle's slider is dragged to 90. A sprinkler line, three clicks and a right click,
// is listed with its length in Tools > Project material list and, clicked away from, lies on the ground in its blue.
// The entries of the classes still to come stay disabled. The submenus are shared among a few starts of the program,
// so that each stays well within a test's time on a busy machine.
void ToolWindowTest::AddEveryBuiltEntryOf(const std::vector<std::string>& menus)
{
    withObjects = true;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the view",
        [](const ToolState& s) {
            return s.tool == "MoveTool" && s.viewWidth > 0 && s.blocks.size() == 3 && s.FindItem("Add");
        },
        [](const ToolState& before, const ToolState& again) {
            return again.FindItem("Add") && before.FindItem("Add") &&
                   again.FindItem("Add")->rect == before.FindItem("Add")->rect;
        });
    if (HasFatalFailure() || IsSkipped())
        return;

    int shots = 0;
    auto picture = [&](const std::string& name) {
        const std::string path = (root / (std::to_string(++shots) + "-" + name + ".png")).string();
        std::string previous;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ChildProcess import("import", {"-window", "root", path}, {"DISPLAY=" + display.Name()}, root.string());
            EXPECT_TRUE(import.Wait(kProgramWaitMs) && import.ExitCode() == 0) << import.Output();
            std::ifstream in(path, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (bytes.str() == previous)
                break;
            previous = bytes.str();
        }
        return path;
    };
    // The changed shares inside the object's rectangle (view client pixels) and in the rest of the view.
    auto judge = [&](const std::string& a, const std::string& b, const Rect& r, double& inside, double& outside) {
        inside = outside = -1.0;
        if (!OutsideJudge::Has("PIL"))
            return false;
        const JudgeRun run = OutsideJudge::Run(
            kInsideOutsideJudge,
            {a, b, std::to_string(state.ScreenX(r.left - 2)), std::to_string(state.ScreenY(r.top - 2)),
             std::to_string(state.ScreenX(r.right + 2)), std::to_string(state.ScreenY(r.bottom + 2)), "12",
             std::to_string(state.ScreenX(0)), std::to_string(state.ScreenY(0)),
             std::to_string(state.ScreenX(state.viewWidth)), std::to_string(state.ScreenY(state.viewHeight))});
        EXPECT_TRUE(run.Ok()) << run.errors;
        std::istringstream(run.output) >> inside >> outside;
        return run.Ok();
    };
    auto click = [&](int x, int y, int button) {
        MoveTo(display, *child, x, y);
        EXPECT_TRUE(Xdotool(display, {"click", std::to_string(button)}));
    };
    auto choose = [&](const std::vector<std::string>& path) {
        for (const std::string& title : path) {
            const ToolState shown = WaitForState(*child, "the menu item " + title,
                                                 [&](const ToolState& s) { return s.FindItem(title) != nullptr; });
            const ToolState::Item* item = shown.FindItem(title);
            if (!item)
                return false;
            EXPECT_TRUE(item->enabled) << title;
            click(item->rect.CentreX(), item->rect.CentreY(), 1);
        }
        return true;
    };

    // The Add menu: the entries of the classes built are enabled, those of the classes to come disabled.
    const std::vector<std::pair<std::string, std::vector<std::string>>> disabled = {};
    for (const auto& [menu, titles] : disabled) {
        SCOPED_TRACE(menu);
        ASSERT_TRUE(choose({"Add", menu}));
        const ToolState shown = WaitForState(*child, "the " + menu + " menu", [&](const ToolState& s) {
            return std::all_of(titles.begin(), titles.end(), [&](const std::string& t) { return s.FindItem(t); });
        });
        for (const std::string& title : titles)
            EXPECT_TRUE(shown.FindItem(title) && !shown.FindItem(title)->enabled) << title;
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        WaitForState(*child, "the menus closed",
                     [&](const ToolState& s) { return !s.FindItem(titles.front()) && s.FindItem("Add"); });
    }

    enum class Gesture
    {
        Click,
        Outline,
        Path,
        Corners,
    };
    struct Entry
    {
        const char* menu;
        const char* title;
        const char* tool;
        const char* className;
        Gesture gesture;
        // The picture of the tool's cursor over the view.
        int cursor;
        // Changed share inside the object's rectangle at least; -1: not judged on the picture (a flat grid, a
        // slope of a flat ground, an overlay without a picture and a rock border show little of their own).
        double drawn;
    };
    const Entry entries[] = {
        {"Water_Features", "Pond", "AddPondTool", "Pond", Gesture::Outline, 2049, 0.05},
        {"Landscape", "Plant", "AddPlantTool", "Plant", Gesture::Click, 2053, 0.03},
        {"Terrain", "Height_Grid", "AddHeightGridTool", "HeightGrid", Gesture::Corners, 2042, 0.002},
        {"Landscape", "Region", "AddRegionTool", "Region", Gesture::Outline, 2045, 0.01},
        {"Landscape", "Path", "AddPathTool", "Path", Gesture::Path, 2046, 0.01},
        {"Water_Features", "Stream", "AddStreamTool", "Stream", Gesture::Path, 2050, 0.01},
        {"Landscape", "Edging", "AddEdgingTool", "Edging", Gesture::Outline, 2047, 0.01},
        {"Landscape", "Hedge", "AddHedgeTool", "Hedge", Gesture::Outline, 2186, 0.03},
        {"Building", "Retaining_Wall", "AddRetWallTool", "RetWall", Gesture::Outline, 2040, 0.01},
        {"Building", "House", "AddBuildingTool", "Building", Gesture::Outline, 2034, 0.05},
        {"Building", "Patio", "AddPatioTool", "Patio", Gesture::Outline, 2193, 0.05},
        {"Building", "Deck", "AddDeckTool", "Deck", Gesture::Outline, 2038, 0.05},
        {"Landscape", "Accessory", "AddAccessoryTool", "Accessory", Gesture::Click, 2053, 0.03},
        {"Landscape", "Rock", "AddRockTool", "Rock", Gesture::Click, 2053, 0.03},
        {"Landscape", "Landscape_Light", "AddLightTool", "Light", Gesture::Click, 2053, 0.01},
        {"Terrain", "Slope", "AddSlopeTool", "Slope", Gesture::Corners, 2041, -1.0},
        {"Terrain", "Height_Map", "AddHeightMapTool", "HeightMap", Gesture::Corners, 2043, -1.0},
        {"Building", "Picture", "AddPictureTool", "Picture", Gesture::Click, 2053, -1.0},
        {"Landscape", "Rock_Border", "AddRockBorderTool", "RockBorder", Gesture::Outline, 2048, -1.0},
        {"Building", "Column", "AddColumnTool", "Column", Gesture::Click, 2053, 0.01},
        {"Utilities", "Overlay", "AddOverlayTool", "Overlay", Gesture::Click, 2053, -1.0},
        {"Terrain", "Area_Grader", "AddAreaGraderTool", "AreaGrader", Gesture::Outline, 2189, -1.0},
        {"Terrain", "Path_Grader", "AddPathGraderTool", "PathGrader", Gesture::Path, 2190, -1.0},
        {"Water_Features", "Fountain", "AddFountainTool", "Fountain", Gesture::Click, 2053, 0.03},
        {"Water_Features", "Waterfall", "AddWaterfallTool", "Waterfall", Gesture::Click, 2053, 0.03},
        {"Water_Features", "Jumping_Jet", "AddJumpingJetTool", "JumpingJet", Gesture::Click, 2053, 0.01},
        {"Water_Features", "Sprinkler_Head", "AddSprinklerHeadTool", "SprinklerHead", Gesture::Click, 2053, 0.03},
        {"Water_Features", "Sprinkler_Line", "AddSprinklerLineTool", "SprinklerLine", Gesture::Outline, 2187, 0.002},
        {"Utilities", "Liveview_Camera", "AddLiveviewCameraTool", "LiveviewCamera", Gesture::Outline, 2051, 0.002},
        {"Building", "Fence", "AddFenceTool", "Fence", Gesture::Outline, 2037, 0.01},
        {"Terrain", "Lot_Boundary", "AddLotBoundaryTool", "LotBoundary", Gesture::Outline, 2044, 0.002},
        {"Utilities", "Dimension", "AddDimensionTool", "Dimension", Gesture::Outline, 2052, 0.002},
        {"Utilities", "Text", "AddTextTool", "Text", Gesture::Click, 2053, 0.01},
    };
    // A free place of the ground in the view: away from the blocks.
    const int groundX = state.viewWidth / 4;
    const int groundY = state.viewHeight * 3 / 4;
    const std::string start = picture("start");
    double deckPlacedTop = 0.0;
    int deckPosition = 0, stairsPosition = 0, accessoryPosition = 0;
    for (const Entry& entry : entries) {
        const std::string menu = entry.menu;
        EXPECT_THAT(kAddSubmenus, testing::Contains(menu)) << "no test adds the entries of " << menu;
        if (std::find(menus.begin(), menus.end(), menu) == menus.end())
            continue;
        SCOPED_TRACE(entry.title);
        std::string undoName = entry.title;
        std::replace(undoName.begin(), undoName.end(), '_', ' ');
        const std::string className = entry.className;
        ASSERT_TRUE(choose({"Add", entry.menu, entry.title}));
        state = WaitForState(*child, "the add tool with the class's defaults in the panel", [&](const ToolState& s) {
            return s.tool == entry.tool && s.panel == className && s.panelDefaults;
        });
        ASSERT_TRUE(state.complete);
        MoveTo(display, *child, state.ScreenX(groundX + 20), state.ScreenY(groundY - 20));
        state = WaitForState(*child, "the tool's cursor over the view",
                             [&](const ToolState& s) { return s.cursor == entry.cursor; });
        EXPECT_TRUE(state.complete);
        auto at = [&](int dx, int dy, int button) {
            click(state.ScreenX(groundX + dx), state.ScreenY(groundY + dy), button);
        };
        switch (entry.gesture) {
        case Gesture::Click:
            MoveTo(display, *child, state.ScreenX(groundX - 10), state.ScreenY(groundY));
            at(0, 0, 1);
            break;
        case Gesture::Outline:
            if (className == "Building") {
                // Five clicks and a right click: an outline that does not cross itself, as a house's must.
                for (const auto& [dx, dy] : {std::pair{-60, -60}, {60, -60}, {60, 40}, {10, 40}, {10, 60}})
                    at(dx, dy, 1);
                at(-60, 60, 3);
                break;
            }
            if (className == "Patio") {
                // Four clicks and a right click: a slab of five corners that does not cross itself.
                for (const auto& [dx, dy] : {std::pair{-60, -60}, {60, -60}, {60, 40}, {0, 60}})
                    at(dx, dy, 1);
                at(-60, 40, 3);
                break;
            }
            if (className == "Deck") {
                // Four clicks and a right click: a deck of five corners (one on its bottom edge).
                for (const auto& [dx, dy] : {std::pair{-60, -60}, {60, -60}, {60, 40}, {10, 40}})
                    at(dx, dy, 1);
                at(-60, 40, 3);
                break;
            }
            if (className == "Dimension") {
                // Two clicks and a right click: a chain of three points.
                for (const auto& [dx, dy] : {std::pair{-60, -40}, {60, -40}})
                    at(dx, dy, 1);
                at(60, 40, 3);
                break;
            }
            if (className == "SprinklerLine") {
                // Three clicks and a right click: a pipe run along three sides of the place.
                for (const auto& [dx, dy] : {std::pair{-60, -60}, {60, -60}, {60, 40}})
                    at(dx, dy, 1);
                at(-60, 40, 3);
                break;
            }
            if (className == "LiveviewCamera") {
                // Three clicks and a right click: a camera path of four points.
                for (const auto& [dx, dy] : {std::pair{-60, -60}, {60, -60}, {60, 40}})
                    at(dx, dy, 1);
                at(-60, 40, 3);
                break;
            }
            for (const auto& [dx, dy] : {std::pair{-60, -60}, {60, -60}, {60, 40}, {-60, 40}})
                at(dx, dy, 1);
            at(-20, 60, 3);
            break;
        case Gesture::Path:
            at(-70, 0, 1);
            at(0, -30, 1);
            at(70, 10, 3);
            break;
        case Gesture::Corners:
            at(-50, -40, 1);
            MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
            at(50, 40, 1);
            break;
        }
        state = WaitForState(*child, "the object made and selected", [&](const ToolState& s) {
            return s.tool == "MoveTool" && s.Count(className) == 1 && s.objects.size() == 1 && s.objects[0].selected &&
                   s.undoName == undoName;
        });
        ASSERT_TRUE(state.complete);
        EXPECT_TRUE(state.selection.empty()) << "the blocks stay unselected";
        const Rect made = state.objects[0].rect;
        EXPECT_GT(made.right - made.left, 2) << made;
        const std::string added = picture(className + "-added");
        double inside = 0.0;
        double outside = 0.0;
        if (entry.drawn >= 0.0 && judge(start, added, made, inside, outside)) {
            EXPECT_GT(inside, entry.drawn) << "the " << className << " is not drawn in " << made;
            EXPECT_LT(outside, 0.002) << "the " << className << " changed the view outside " << made;
        }
        if (className == "Building" && OutsideJudge::Has("PIL")) {
            // Seen from above the house is its roof: the dark shingles of the default roof fill its outline.
            const JudgeRun run = OutsideJudge::Run(
                kRoofColourJudge,
                {added, std::to_string(state.ScreenX(made.left + 4)), std::to_string(state.ScreenY(made.top + 4)),
                 std::to_string(state.ScreenX(made.right - 4)), std::to_string(state.ScreenY(made.bottom - 4))});
            ASSERT_TRUE(run.Ok()) << run.errors;
            double roofShare = 0.0;
            std::istringstream(run.output) >> roofShare;
            EXPECT_GT(roofShare, 0.5) << "no roof in the house's outline";
        }
        if (className == "Patio" && OutsideJudge::Has("PIL")) {
            // Seen from above the slab is its paving: the red clay of the default brick pavers fills its outline.
            const JudgeRun run = OutsideJudge::Run(
                kPaverColourJudge,
                {added, std::to_string(state.ScreenX(made.left + 4)), std::to_string(state.ScreenY(made.top + 4)),
                 std::to_string(state.ScreenX(made.right - 4)), std::to_string(state.ScreenY(made.bottom - 4))});
            ASSERT_TRUE(run.Ok()) << run.errors;
            double paverShare = 0.0;
            std::istringstream(run.output) >> paverShare;
            EXPECT_GT(paverShare, 0.5) << "no brick pavers in the patio's outline";
        }
        if (className == "Deck" && OutsideJudge::Has("PIL")) {
            // Seen from above the deck is its boards: the decking's browns fill its outline.
            const JudgeRun run = OutsideJudge::Run(kWoodJudge, {added, std::to_string(state.ScreenX(made.left + 6)),
                                                                std::to_string(state.ScreenY(made.top + 6)),
                                                                std::to_string(state.ScreenX(made.right - 6)),
                                                                std::to_string(state.ScreenY(made.bottom - 6))});
            ASSERT_TRUE(run.Ok()) << run.errors;
            double woodShare = 0.0;
            std::istringstream(run.output) >> woodShare;
            EXPECT_GT(woodShare, 0.5) << "no decking in the deck's outline";
        }
        if (className == "Hedge" && OutsideJudge::Has("PIL")) {
            // The first stretch runs from (-60, -60) to (60, -60): its middle shows the hedge's green, the ground well
            // inside the bend keeps its colour.
            auto box = [&](int dx, int dy, int half) {
                return std::vector<std::string>{std::to_string(state.ScreenX(groundX + dx - half)),
                                                std::to_string(state.ScreenY(groundY + dy - half)),
                                                std::to_string(state.ScreenX(groundX + dx + half)),
                                                std::to_string(state.ScreenY(groundY + dy + half))};
            };
            std::vector<std::string> arguments{start, added};
            for (const std::vector<std::string>& b : {box(0, -60, 5), box(0, -10, 5)})
                arguments.insert(arguments.end(), b.begin(), b.end());
            const JudgeRun run = OutsideJudge::Run(kHedgeJudge, arguments);
            ASSERT_TRUE(run.Ok()) << run.errors;
            double green = 0.0, beside = 1.0;
            std::istringstream(run.output) >> green >> beside;
            EXPECT_GT(green, 0.5) << "no hedge green along the hedge's line";
            EXPECT_LT(beside, 0.05) << "the ground beside the hedge changed";
        }
        if (className == "Fountain" && OutsideJudge::Has("PIL")) {
            // Seen from above, the editor's water at rest fills the basin with blue around the trumpet's spray.
            const JudgeRun run =
                OutsideJudge::Run(kBasinWaterJudge, {added, start, std::to_string(state.ScreenX(made.left + 4)),
                                                     std::to_string(state.ScreenY(made.top + 4)),
                                                     std::to_string(state.ScreenX(made.right - 4)),
                                                     std::to_string(state.ScreenY(made.bottom - 4))});
            ASSERT_TRUE(run.Ok()) << run.errors;
            double basinWater = 0.0;
            std::istringstream(run.output) >> basinWater;
            EXPECT_GT(basinWater, 0.5) << "no water fills the basin in " << made;
        }
        state = WaitForState(*child, "the object's own panel",
                             [&](const ToolState& s) { return s.panel == className && !s.panelDefaults; });
        ASSERT_TRUE(state.complete);

        int steps = 1;
        if (className == "LotBoundary") {
            // The panel shows the enclosed area in the area unit and in acres.
            state = WaitForState(*child, "the boundary's area in its panel",
                                 [](const ToolState& s) { return s.panelAcres > 0.0 && !s.panelArea.empty(); });
            EXPECT_TRUE(state.complete);
            EXPECT_NE(state.panelArea.find_first_of("123456789"), std::string::npos) << state.panelArea;
        }
        if (className == "Plant") {
            // The starting age's slider makes the plant older while the drag goes on; it lies in the plant's
            // information section, which a click on its header opens when it is closed.
            state = WaitForState(*child, "the age slider or its section", [](const ToolState& s) {
                return (s.thumb >= 0 || s.hasSection) && s.plantAge >= 0.0;
            });
            ASSERT_TRUE(state.complete);
            if (state.thumb < 0) {
                click(state.section.left + 40, state.section.top + 8, 1);
                state = WaitForState(*child, "the age slider shown", [](const ToolState& s) { return s.thumb >= 0; });
                ASSERT_TRUE(state.complete);
            }
            const double placedAge = state.plantAge;
            const int row = state.slider.CentreY();
            const int grip = state.slider.left + state.thumb;
            MoveTo(display, *child, grip, row);
            ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
            for (int x = 3; x <= 18; x += 3)
                MoveTo(display, *child, grip + x, row);
            state = WaitForState(*child, "the plant older during the drag",
                                 [&](const ToolState& s) { return s.plantAge > placedAge + 1.0; });
            EXPECT_TRUE(state.complete) << "the age slider did not move";
            if (entry.drawn >= 0.0 && judge(added, picture("plant-older"), made, inside, outside)) {
                EXPECT_GT(inside, 0.01) << "the plant did not change on the screen";
            }
            ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
            state = WaitForState(*child, "the drag recorded",
                                 [](const ToolState& s) { return s.undoName == "Property Change"; });
            ASSERT_TRUE(state.complete);
            steps = 2;
        }
        if (className == "Building") {
            // The roof pitch's slider in the house's panel: the roof changes while the drag goes on.
            state = WaitForState(*child, "the roof pitch slider",
                                 [](const ToolState& s) { return s.thumb >= 0 && s.roofPitch >= 0.0; });
            ASSERT_TRUE(state.complete);
            const double placedPitch = state.roofPitch;
            const int row = state.slider.CentreY();
            const int grip = state.slider.left + state.thumb;
            MoveTo(display, *child, grip, row);
            ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
            for (int x = 4; x <= 40; x += 4)
                MoveTo(display, *child, grip - x, row);
            state = WaitForState(*child, "a flatter roof during the drag", [&](const ToolState& s) {
                return s.roofPitch >= 0.0 && s.roofPitch < placedPitch - 5.0;
            });
            EXPECT_TRUE(state.complete) << "the roof pitch slider did not move";
            if (entry.drawn >= 0.0 && judge(added, picture("house-flatter"), made, inside, outside)) {
                EXPECT_GT(inside, 0.01) << "the roof did not change on the screen";
            }
            ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
            state = WaitForState(*child, "the drag recorded",
                                 [](const ToolState& s) { return s.undoName == "Property Change"; });
            ASSERT_TRUE(state.complete);
            // Add > Building > Window: a click on the house's front wall hangs a window there, whose pixels appear
            // on that wall.
            ASSERT_TRUE(choose({"Add", "Building", "Window"}));
            state = WaitForState(*child, "the window tool", [](const ToolState& s) {
                return s.tool == "AddWindowTool" && s.panel == "Window" && s.panelDefaults;
            });
            ASSERT_TRUE(state.complete);
            // The house without the window: the tool's preview shows once the cursor moves over the view.
            const std::string bare = picture("house-bare");
            MoveTo(display, *child, state.ScreenX(groundX - 30), state.ScreenY(groundY + 52));
            at(-25, 56, 1);
            state = WaitForState(*child, "the window hung", [](const ToolState& s) {
                return s.tool == "MoveTool" && s.Count("Window") == 1 && s.Count("Building") == 1 &&
                       s.undoName == "Window";
            });
            ASSERT_TRUE(state.complete);
            Rect window;
            for (const ToolState::Made& object : state.objects)
                if (object.className == "Window")
                    window = object.rect;
            EXPECT_GT(window.right - window.left, 2) << window;
            double onWall = 0.0, elsewhere = 0.0;
            if (judge(bare, picture("window-added"), window, onWall, elsewhere)) {
                EXPECT_GT(onWall, 0.05) << "the window is not drawn on the wall in " << window;
                EXPECT_LT(elsewhere, 0.01) << "the window changed the view far from the wall";
            }
            steps = 3;
        }
        if (className == "Patio") {
            // Add > Building > Patio Stairs: a click on the ground beside the slab's far edge puts stairs on that
            // edge, drawn there.
            ASSERT_TRUE(choose({"Add", "Building", "Patio_Stairs"}));
            state = WaitForState(*child, "the patio stairs tool", [](const ToolState& s) {
                return s.tool == "AddPatioStairsTool" && s.panel == "PatioStairs" && s.panelDefaults;
            });
            ASSERT_TRUE(state.complete);
            const std::string bare = picture("patio-bare");
            MoveTo(display, *child, state.ScreenX(groundX - 10), state.ScreenY(groundY - 75));
            at(0, -72, 1);
            state = WaitForState(*child, "the stairs on the patio", [](const ToolState& s) {
                return s.tool == "MoveTool" && s.Count("PatioStairs") == 1 && s.Count("Patio") == 1 &&
                       s.undoName == "Patio Stairs";
            });
            ASSERT_TRUE(state.complete);
            Rect stairs;
            for (const ToolState::Made& object : state.objects)
                if (object.className == "PatioStairs")
                    stairs = object.rect;
            EXPECT_GT(stairs.right - stairs.left, 2) << stairs;
            double onEdge = 0.0, elsewhere = 0.0;
            if (judge(bare, picture("stairs-added"), stairs, onEdge, elsewhere)) {
                EXPECT_GT(onEdge, 0.05) << "the stairs are not drawn beside the edge in " << stairs;
                EXPECT_LT(elsewhere, 0.01) << "the stairs changed the view far from the edge";
            }
            steps = 2;
        }
        if (className == "Deck") {
            deckPosition = state.undoPosition;
            // Add > Building > Deck Stairs: a click on the ground below the bottom edge hangs stairs there.
            ASSERT_TRUE(choose({"Add", "Building", "Deck_Stairs"}));
            state = WaitForState(*child, "the stairs tool", [](const ToolState& s) {
                return s.tool == "AddDeckStairsTool" && s.panel == "DeckStairs" && s.panelDefaults;
            });
            ASSERT_TRUE(state.complete);
            const std::string bare = picture("deck-bare");
            MoveTo(display, *child, state.ScreenX(groundX - 30), state.ScreenY(groundY + 52));
            at(-25, 56, 1);
            state = WaitForState(*child, "the stairs hung", [](const ToolState& s) {
                return s.tool == "MoveTool" && s.Count("DeckStairs") == 1 && s.Count("Deck") == 1 &&
                       s.undoName == "Deck Stairs";
            });
            ASSERT_TRUE(state.complete);
            Rect flight;
            for (const ToolState::Made& object : state.objects)
                if (object.className == "DeckStairs")
                    flight = object.rect;
            EXPECT_GT(flight.right - flight.left, 2) << flight;
            double drawnStairs = 0.0, elsewhere = 0.0;
            if (judge(bare, picture("stairs-added"), flight, drawnStairs, elsewhere)) {
                EXPECT_GT(drawnStairs, 0.05) << "the stairs are not drawn in " << flight;
            }
            EXPECT_NEAR(state.stairsY, state.deckTop, 0.01) << "the stairs do not hang at board height";
            stairsPosition = state.undoPosition;
            // Add > Landscape > Accessory clicked on the boards: the model stands on the deck.
            ASSERT_TRUE(choose({"Add", "Landscape", "Accessory"}));
            state = WaitForState(*child, "the accessory tool", [](const ToolState& s) {
                return s.tool == "AddAccessoryTool" && s.panel == "Accessory" && s.panelDefaults;
            });
            ASSERT_TRUE(state.complete);
            MoveTo(display, *child, state.ScreenX(groundX - 32), state.ScreenY(groundY - 30));
            at(-30, -30, 1);
            state = WaitForState(*child, "the accessory placed", [](const ToolState& s) {
                return s.tool == "MoveTool" && s.Count("Accessory") == 1 && s.undoName == "Accessory";
            });
            ASSERT_TRUE(state.complete);
            EXPECT_NEAR(state.accessoryY, state.deckTop, 0.5) << "the accessory does not stand on the boards";
            accessoryPosition = state.undoPosition;
            // The deck picked again on its boards; its elevation's slider raises deck and stairs while it moves.
            at(40, -45, 1);
            state = WaitForState(*child, "the deck's panel and its elevation slider", [](const ToolState& s) {
                return s.panel == "Deck" && !s.panelDefaults && s.thumb >= 0 && s.deckTop > -1e8;
            });
            ASSERT_TRUE(state.complete);
            const double placedTop = state.deckTop;
            const double placedStairs = state.stairsY;
            const int row = state.slider.CentreY();
            const int grip = state.slider.left + state.thumb;
            MoveTo(display, *child, grip, row);
            ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
            for (int x = 4; x <= 40; x += 4)
                MoveTo(display, *child, grip + x, row);
            state = WaitForState(*child, "deck and stairs higher during the drag", [&](const ToolState& s) {
                return s.deckTop > placedTop + 5.0 && s.stairsY > placedStairs + 5.0;
            });
            EXPECT_TRUE(state.complete) << "the elevation slider did not raise the deck and its stairs";
            ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
            state = WaitForState(*child, "the drag recorded",
                                 [](const ToolState& s) { return s.undoName == "Property Change"; });
            ASSERT_TRUE(state.complete);
            deckPlacedTop = placedTop;
            // Every step back to the deck's own (picking the deck may close the accessory's panel with a step of
            // its own).
            steps = state.undoPosition - deckPosition + 1;
        }
        if (className == "Fence") {
            // Seen from above the fence is a line under its outline. View > Perspective looks at it from the side
            // and Edit > Select none takes the outline away: the wood of its posts and boards shows along it and
            // nowhere else.
            auto fenceOf = [](const ToolState& s) {
                for (const ToolState::Made& object : s.objects)
                    if (object.className == "Fence")
                        return object;
                return ToolState::Made();
            };
            auto selectNone = [&] {
                EXPECT_TRUE(choose({"Edit", "Select_none"}));
                return WaitForState(*child, "nothing selected", [&](const ToolState& s) {
                    return !fenceOf(s).selected && !s.FindItem("Select_none") && s.FindItem("Add");
                });
            };
            // The wood inside the fence's rectangle and outside it, and a point of its wood (screen pixels).
            struct Wood
            {
                double inside = -1.0;
                double outside = -1.0;
                int x = -1;
                int y = -1;
            };
            auto woodIn = [&](const std::string& shot, const Rect& r) {
                Wood wood;
                const JudgeRun run = OutsideJudge::Run(
                    kFenceWoodJudge,
                    {shot, std::to_string(state.ScreenX(r.left)), std::to_string(state.ScreenY(r.top)),
                     std::to_string(state.ScreenX(r.right)), std::to_string(state.ScreenY(r.bottom)), "4",
                     std::to_string(state.ScreenX(0)), std::to_string(state.ScreenY(0)),
                     std::to_string(state.ScreenX(state.viewWidth)), std::to_string(state.ScreenY(state.viewHeight))});
                EXPECT_TRUE(run.Ok()) << run.errors;
                std::istringstream(run.output) >> wood.inside >> wood.outside >> wood.x >> wood.y;
                return wood;
            };
            const int fencePosition = state.undoPosition;
            ASSERT_TRUE(choose({"View", "Perspective"}));
            state = WaitForState(*child, "the perspective view",
                                 [](const ToolState& s) { return s.viewMode == 1 && !s.FindItem("Perspective"); });
            ASSERT_TRUE(state.complete);
            state = selectNone();
            ASSERT_TRUE(state.complete);
            const Rect side = state.fenceBox;
            EXPECT_GT(side.right - side.left, 150) << "the fence is small in the perspective view: " << side;
            EXPECT_GT(side.bottom - side.top, 40) << "the fence is low in the perspective view: " << side;
            Wood board;
            if (OutsideJudge::Has("PIL")) {
                board = woodIn(picture("fence-perspective"), side);
                EXPECT_GT(board.inside, 0.15) << "no posts and boards along the fence in " << side;
                EXPECT_LT(board.outside, 0.001) << "wood away from the fence";
            }
            // A click on its wood selects it again; its style's picture opens the chooser, where the picket fence
            // is chosen: the fence turns into pickets on the screen at once.
            if (board.x >= 0) {
                click(board.x, board.y, 1);
            } else {
                click(state.ScreenX(side.CentreX()), state.ScreenY(side.CentreY()), 1);
            }
            state = WaitForState(*child, "the fence picked with its panel", [&](const ToolState& s) {
                return fenceOf(s).selected && s.panel == "Fence" && !s.panelDefaults && s.styleRow.right > 0;
            });
            ASSERT_TRUE(state.complete);
            const int pickedPosition = state.undoPosition;
            const std::string firstStyle = state.fenceStyle;
            EXPECT_THAT(firstStyle, testing::EndsWith("fence_style4.sty"));
            const std::string boards = picture("fence-picked");
            click(state.styleRow.CentreX(), state.styleRow.CentreY(), 1);
            state = WaitForState(*child, "the chooser of fence styles", [](const ToolState& s) {
                return s.chooserItems.count("fence_style1.sty") && s.chooserOk.right > 0;
            });
            ASSERT_TRUE(state.complete);
            const Rect picket = state.chooserItems.at("fence_style1.sty");
            click(picket.CentreX(), picket.CentreY(), 1);
            click(state.chooserOk.CentreX(), state.chooserOk.CentreY(), 1);
            state = WaitForState(*child, "the picket style chosen", [](const ToolState& s) {
                return s.chooserOk.right <= 0 && s.fenceStyle.ends_with("fence_style1.sty");
            });
            ASSERT_TRUE(state.complete);
            EXPECT_EQ(state.undoPosition, pickedPosition + 1);
            EXPECT_EQ(state.undoName, "Property Change");
            const std::string pickets = picture("fence-picket");
            double inFence = 0.0, awayFromFence = 0.0;
            if (judge(boards, pickets, side, inFence, awayFromFence)) {
                EXPECT_GT(inFence, 0.05) << "the fence did not change with its style";
                EXPECT_LT(awayFromFence, 0.002) << "the style changed the view away from the fence";
                const double boardWood = woodIn(boards, side).inside;
                const double picketWood = woodIn(pickets, side).inside;
                EXPECT_LT(picketWood, boardWood * 0.8) << "the pickets show as much wood as the boards";
                EXPECT_GT(picketWood, 0.02) << "no pickets along the fence";
            }
            // Ctrl+Z in the view brings the board fence back as it was.
            MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
            state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
            ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
            state = WaitForState(*child, "the style taken back", [&](const ToolState& s) {
                return s.undoPosition == pickedPosition && s.fenceStyle == firstStyle;
            });
            ASSERT_TRUE(state.complete);
            if (judge(boards, picture("fence-restyled-back"), side, inFence, awayFromFence)) {
                EXPECT_LT(inFence, 0.002) << "the board fence did not come back";
            }
            ASSERT_TRUE(choose({"View", "Top-down"}));
            state = WaitForState(*child, "the view from above again",
                                 [](const ToolState& s) { return s.viewMode == 0 && !s.FindItem("Top-down"); });
            ASSERT_TRUE(state.complete);
            // Add > Building > Fence Gate: a click beside the fence's first stretch stands a gate in it, and the
            // fence opens there.
            ASSERT_TRUE(choose({"Add", "Building", "Fence_Gate"}));
            state = WaitForState(*child, "the gate tool", [](const ToolState& s) {
                return s.tool == "AddFenceGateTool" && s.panel == "FenceGate" && s.panelDefaults;
            });
            ASSERT_TRUE(state.complete);
            const std::string closed = picture("fence-closed");
            MoveTo(display, *child, state.ScreenX(groundX - 5), state.ScreenY(groundY - 52));
            at(0, -52, 1);
            state = WaitForState(*child, "the gate added", [](const ToolState& s) {
                return s.tool == "MoveTool" && s.Count("FenceGate") == 1 && s.Count("Fence") == 1 &&
                       s.undoName == "Fence Gate";
            });
            ASSERT_TRUE(state.complete);
            Rect gate;
            for (const ToolState::Made& object : state.objects)
                if (object.className == "FenceGate")
                    gate = object.rect;
            EXPECT_GT(gate.right - gate.left, 2) << gate;
            double inGate = 0.0, elsewhere = 0.0;
            if (judge(closed, picture("gate-added"), gate, inGate, elsewhere)) {
                EXPECT_GT(inGate, 0.02) << "the opening and its gate do not show in " << gate;
                EXPECT_LT(elsewhere, 0.01) << "the gate changed the view far from the fence";
            }
            // Every step back to the fence's own: the gate, the selections in the perspective view.
            steps = state.undoPosition - fencePosition + 1;
        }
        if (className == "Hedge") {
            // The height's slider in the hedge's panel: the hedge grows while the drag goes on.
            state = WaitForState(*child, "the height slider",
                                 [](const ToolState& s) { return s.thumb >= 0 && s.hedgeHeight >= 0.0; });
            ASSERT_TRUE(state.complete);
            const double placedHeight = state.hedgeHeight;
            const int row = state.slider.CentreY();
            const int grip = state.slider.left + state.thumb;
            MoveTo(display, *child, grip, row);
            ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
            for (int x = 10; x <= 100; x += 10)
                MoveTo(display, *child, grip + x, row);
            state = WaitForState(*child, "a taller hedge during the drag",
                                 [&](const ToolState& s) { return s.hedgeHeight > placedHeight + 5.0; });
            EXPECT_TRUE(state.complete) << "the height slider did not move";
            // Seen from above a taller hedge shows its top alike (the top's picture lies on the ground's mapping):
            // only its sides and its nearer crest change, a few pixels along the line (some five of the twelve
            // thousand in its rectangle, so any change at all is the judge's mark).
            if (entry.drawn >= 0.0 && judge(added, picture("hedge-taller"), made, inside, outside)) {
                EXPECT_GT(inside, 0.0) << "the hedge did not change on the screen";
            }
            ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
            state = WaitForState(*child, "the drag recorded",
                                 [](const ToolState& s) { return s.undoName == "Property Change"; });
            ASSERT_TRUE(state.complete);
            steps = 2;
        }
        if (className == "SprinklerLine") {
            const int linePosition = state.undoPosition;
            // The length the pipe runs along the ground: the segments of its draped curve.
            ASSERT_GE(state.lineCurve.size(), 6u) << state.text;
            double length = 0.0;
            for (size_t i = 3; i + 2 < state.lineCurve.size(); i += 3)
                length += std::hypot(state.lineCurve[i] - state.lineCurve[i - 3],
                                     state.lineCurve[i + 1] - state.lineCurve[i - 2],
                                     state.lineCurve[i + 2] - state.lineCurve[i - 1]);
            EXPECT_GT(length, 0.0);
            // Tools > Project material list: the line's row among the water features, priced by that length.
            ASSERT_TRUE(choose({"Tools", "Project_material_list..."}));
            const auto lineRow = [](const ToolState& s) {
                return std::find_if(s.matItems.begin(), s.matItems.end(),
                                    [](const ToolState::MatItem& item) { return item.name == "Sprinkler_Line"; });
            };
            state = WaitForState(*child, "the material list with the line's row",
                                 [&](const ToolState& s) { return s.matList && lineRow(s) != s.matItems.end(); });
            ASSERT_TRUE(state.complete);
            const ToolState::MatItem row = *lineRow(state);
            EXPECT_EQ(row.category, "Water_Features");
            EXPECT_EQ(row.unitKind, 1) << "not a length";
            EXPECT_NEAR(row.quantity, length, 0.005 * length);
            // Its quantity cell shows that length in feet, to the foot.
            std::string shownText = row.shown;
            std::replace(shownText.begin(), shownText.end(), '_', ' ');
            double shownFeet = -1.0;
            std::string unit;
            std::istringstream(shownText) >> shownFeet >> unit;
            EXPECT_EQ(unit, "ft") << row.shown;
            EXPECT_NEAR(shownFeet, length / 12.0, 0.51) << row.shown;
            if (OutsideJudge::Has("PIL")) {
                // The window draws the list: a category's heading and the project total.
                const Rect& r = state.matListRect;
                const JudgeRun run = OutsideJudge::Run(
                    kMaterialListJudge, {picture("material-list"), std::to_string(r.left), std::to_string(r.top),
                                         std::to_string(r.right), std::to_string(r.bottom)});
                ASSERT_TRUE(run.Ok()) << run.errors;
                int heading = 0, total = 0;
                std::istringstream(run.output) >> heading >> total;
                EXPECT_GT(heading, 100) << "no category heading in the list";
                EXPECT_GT(total, 100) << "no total row in the list";
            }
            ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
            state = WaitForState(*child, "the material list closed", [](const ToolState& s) { return !s.matList; });
            ASSERT_TRUE(state.complete);
            // Clicked away, on the bare ground inside its bend, the line shows its own blue; selected it was white.
            MoveTo(display, *child, state.ScreenX(groundX + 4), state.ScreenY(groundY - 8));
            at(0, -10, 1);
            state = WaitForState(*child, "the line no longer selected",
                                 [&](const ToolState& s) { return s.Count(className) == 1 && !s.objects[0].selected; });
            ASSERT_TRUE(state.complete);
            if (OutsideJudge::Has("PIL")) {
                const JudgeRun run = OutsideJudge::Run(
                    kBlueLineJudge,
                    {start, picture("line-shown"), added, std::to_string(state.ScreenX(made.left - 2)),
                     std::to_string(state.ScreenY(made.top - 2)), std::to_string(state.ScreenX(made.right + 2)),
                     std::to_string(state.ScreenY(made.bottom + 2))});
                ASSERT_TRUE(run.Ok()) << run.errors;
                int shownBlue = 0, selectedBlue = 0;
                std::istringstream(run.output) >> shownBlue >> selectedBlue;
                // The run is three stretches of 120, 100 and 120 pixels.
                EXPECT_GT(shownBlue, 200) << "no blue line along the clicks";
                EXPECT_LT(selectedBlue * 4, shownBlue) << "the selected line is drawn in its blue";
            }
            steps = state.undoPosition - linePosition + 1;
        }
        if (className == "SprinklerHead") {
            // The angle's slider in the head's panel, dragged from the full circle to 90: the fan shrinks to its
            // quarter while the drag goes on.
            state = WaitForState(*child, "the angle slider",
                                 [](const ToolState& s) { return s.thumb >= 0 && s.headAngle >= 0.0; });
            ASSERT_TRUE(state.complete);
            EXPECT_NEAR(state.headAngle, 360.0, 0.01);
            const int row = state.slider.CentreY();
            const int grip = state.slider.left + state.thumb;
            MoveTo(display, *child, grip, row);
            ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
            // Leftwards in steps while the angle is far from 90, then a pixel at a time until it reads 90 or less.
            double angle = state.headAngle;
            for (int x = 0; angle > 90.0 && x < state.slider.right - state.slider.left;) {
                x += angle > 130.0 ? 8 : 1;
                const ToolState moved = MoveTo(display, *child, grip - x, row);
                if (!moved.complete)
                    break;
                angle = moved.headAngle;
            }
            state = WaitForState(*child, "a quarter fan during the drag",
                                 [](const ToolState& s) { return s.headAngle >= 80.0 && s.headAngle <= 90.0; });
            EXPECT_TRUE(state.complete) << "the angle slider did not reach 90";
            if (OutsideJudge::Has("PIL")) {
                // Against the bare ground: the quarter covers about a quarter of what the full circle covered, and
                // the ground shows through the full circle's slice.
                const JudgeRun run = OutsideJudge::Run(
                    kFanJudge, {start, added, picture("head-quarter"), std::to_string(state.ScreenX(made.left)),
                                std::to_string(state.ScreenY(made.top)), std::to_string(state.ScreenX(made.right)),
                                std::to_string(state.ScreenY(made.bottom))});
                ASSERT_TRUE(run.Ok()) << run.errors;
                double full = 0.0, quarter = 0.0, through = 0.0;
                std::istringstream(run.output) >> full >> quarter >> through;
                EXPECT_GT(full, 0.2) << "no fan round the click";
                EXPECT_GT(quarter / std::max(full, 1e-6), 0.12) << "the quarter fan is not drawn";
                EXPECT_LT(quarter / std::max(full, 1e-6), 0.4) << "the fan did not shrink to its quarter";
                EXPECT_GT(through, 0.5) << "the slice hides the ground";
            }
            ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
            state = WaitForState(*child, "the drag recorded",
                                 [](const ToolState& s) { return s.undoName == "Property Change"; });
            ASSERT_TRUE(state.complete);
            steps = 2;
        }
        // Ctrl+Z in the view takes the steps back: the object goes.
        MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
        state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
        ASSERT_TRUE(state.complete);
        for (int step = 0; step < steps; ++step) {
            const int position = state.undoPosition;
            ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
            state = WaitForState(*child, "one step undone",
                                 [&](const ToolState& s) { return s.undoPosition == position - 1; });
            ASSERT_TRUE(state.complete);
            if (className == "SprinklerHead" && step == 0) {
                // The full circle comes back first, the head stays.
                state = WaitForState(*child, "the angle taken back",
                                     [](const ToolState& s) { return std::fabs(s.headAngle - 360.0) < 0.01; });
                EXPECT_TRUE(state.complete);
                EXPECT_EQ(state.Count(className), 1);
            }
            if (className == "Hedge" && step == 0) {
                // The height comes back first, the hedge stays.
                state = WaitForState(*child, "the height taken back",
                                     [](const ToolState& s) { return std::fabs(s.hedgeHeight - 48.0) < 0.01; });
                EXPECT_TRUE(state.complete);
                EXPECT_EQ(state.Count(className), 1);
            }
            if (className == "Patio" && step == 0) {
                // The stairs go first, the patio stays.
                state = WaitForState(*child, "the stairs taken back", [](const ToolState& s) {
                    return s.Count("PatioStairs") == 0 && s.Count("Patio") == 1;
                });
                EXPECT_TRUE(state.complete);
            }
            if (className == "Deck" && step == 0) {
                // The elevation comes back first; the accessory and the stairs go when their own steps are undone.
                state = WaitForState(*child, "the elevation taken back",
                                     [&](const ToolState& s) { return std::fabs(s.deckTop - deckPlacedTop) < 0.01; });
                EXPECT_TRUE(state.complete);
            }
            if (className == "Deck" && state.undoPosition < accessoryPosition && state.undoPosition >= deckPosition) {
                state = WaitForState(*child, "the accessory taken back, deck and stairs kept", [&](const ToolState& s) {
                    return s.Count("Accessory") == 0 && s.Count("Deck") == 1 &&
                           s.Count("DeckStairs") == (s.undoPosition < stairsPosition ? 0 : 1);
                });
                EXPECT_TRUE(state.complete);
            }
            if (className == "Fence" && step == 0) {
                // The gate goes first, the fence stays.
                state = WaitForState(*child, "the gate taken back", [](const ToolState& s) {
                    return s.Count("FenceGate") == 0 && s.Count("Fence") == 1;
                });
                EXPECT_TRUE(state.complete);
            }
            if (className == "Building" && step == 0) {
                // The window goes first, the house stays.
                state = WaitForState(*child, "the window taken back", [](const ToolState& s) {
                    return s.Count("Window") == 0 && s.Count("Building") == 1;
                });
                EXPECT_TRUE(state.complete);
            }
            if (className == "Building" && step == 1) {
                // Then the pitch comes back, the house stays.
                state = WaitForState(*child, "the pitch taken back",
                                     [](const ToolState& s) { return std::fabs(s.roofPitch - 45.0) < 0.01; });
                EXPECT_TRUE(state.complete);
                EXPECT_EQ(state.Count(className), 1);
            }
        }
        state = WaitForState(*child, "the object undone", [&](const ToolState& s) {
            return s.Count(className) == 0 && s.undoName == "-" && s.tool == "MoveTool";
        });
        ASSERT_TRUE(state.complete);
        if (entry.drawn >= 0.0 && judge(start, picture(className + "-undone"), made, inside, outside)) {
            EXPECT_LT(inside, 0.002) << "the " << className << " is still drawn";
        }
    }
    CloseNormally(display, *child);
}

TEST_P(ToolWindowTest, EveryLandscapeAndTerrainAddEntryAddsItsObject)
{
    AddEveryBuiltEntryOf({"Landscape", "Terrain"});
}

TEST_P(ToolWindowTest, EveryBuildingAddEntryAddsItsObjectWithItsStairsGatesAndWindows)
{
    AddEveryBuiltEntryOf({"Building"});
}

TEST_P(ToolWindowTest, EveryWaterFeatureAndUtilityAddEntryAddsItsObject)
{
    AddEveryBuiltEntryOf({"Water_Features", "Utilities"});
}

// The scene's compass beside the lot: pressed with the Move tool and dragged, it goes with the cursor; Ctrl+Z puts
// it back.
TEST_P(ToolWindowTest, TheCompassIsDraggedWithTheMoveToolAndCtrlZPutsItBack)
{
    withObjects = true;
    withCompass = true;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the view with the compass",
        [](const ToolState& s) { return s.tool == "MoveTool" && s.viewWidth > 0 && s.hasCompass; },
        [](const ToolState& before, const ToolState& again) { return again.compass == before.compass; });
    if (HasFatalFailure() || IsSkipped())
        return;
    // A point of the compass inside the view, towards its middle.
    const int left = std::max(state.compass.left, 0), right = std::min(state.compass.right, state.viewWidth);
    const int top = std::max(state.compass.top, 0), bottom = std::min(state.compass.bottom, state.viewHeight);
    ASSERT_GT(right - left, 20) << "the compass is not in the view";
    ASSERT_GT(bottom - top, 20) << "the compass is not in the view";
    const int x = (left + right) / 2, y = (top + bottom) / 2;
    const double startX = state.compassX, startZ = state.compassZ;
    // A click selects it, then a drag moves it.
    MoveTo(display, *child, state.ScreenX(x), state.ScreenY(y));
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the compass selected", [&](const ToolState& s) { return s.panel == "Compass"; });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
    for (int dx = 8; dx <= 80; dx += 8)
        MoveTo(display, *child, state.ScreenX(x - dx), state.ScreenY(y));
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    state = WaitForState(*child, "the compass moved and the move recorded", [&](const ToolState& s) {
        return s.hasCompass && s.compassX < startX - 1.0 && s.undoName == "Move" && !s.captured;
    });
    ASSERT_TRUE(state.complete);
    const int moved = state.undoPosition;
    EXPECT_NEAR(state.compassZ, startZ, 1.0) << "dragged across the screen, it kept its depth";
    EXPECT_LT(state.compass.left, left) << "its rectangle went with it";
    MoveTo(display, *child, state.ScreenX(state.viewWidth / 4), state.ScreenY(state.viewHeight / 4));
    state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
    state = WaitForState(*child, "the compass back", [&](const ToolState& s) {
        return s.undoPosition == moved - 1 && std::fabs(s.compassX - startX) < 0.01 &&
               std::fabs(s.compassZ - startZ) < 0.01;
    });
    EXPECT_TRUE(state.complete);
    CloseNormally(display, *child);
}

// The share of the pixels that changed between two pictures inside a screen rectangle which show leaves (green
// over red and blue) and which show bark (grey to brown, no green cast), among all the rectangle's pixels.
const char* const kTreeColourJudge = "import sys\n"
                                     "from PIL import Image, ImageChops\n"
                                     "left, top, right, bottom = (int(v) for v in sys.argv[3:7])\n"
                                     "with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:\n"
                                     "    box = (left, top, right, bottom)\n"
                                     "    before = list(a.convert('RGB').crop(box).getdata())\n"
                                     "    after = list(b.convert('RGB').crop(box).getdata())\n"
                                     "leaves = bark = 0\n"
                                     "for p, q in zip(before, after):\n"
                                     "    if max(abs(p[k] - q[k]) for k in range(3)) <= 24:\n"
                                     "        continue\n"
                                     "    r, g, bl = q\n"
                                     "    if g > r + 8 and g > bl + 8:\n"
                                     "        leaves += 1\n"
                                     "    elif r >= g - 4 and g >= bl - 4 and r - bl < 70 and max(r, g, bl) > 30:\n"
                                     "        bark += 1\n"
                                     "n = max(1, len(after))\n"
                                     "print('%.4f %.4f' % (leaves / n, bark / n))\n";

// The tree designer's command, which has no menu entry and no button, made current by its id: its tool shows the
// designer's defaults, and a click on the ground grows a tree there, drawn in bark and leaf colours inside its
// rectangle and nowhere else; Ctrl+Z takes it away.
TEST_P(ToolWindowTest, TheTreeDesignersCommandGrowsATreeWhereTheGroundIsClicked)
{
    withObjects = true;
    command = 1234;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the designer's tool",
        [](const ToolState& s) { return s.tool == "AddTreeEditorTool" && s.viewWidth > 0 && s.blocks.size() == 3; },
        [](const ToolState&, const ToolState& again) { return again.tool == "AddTreeEditorTool"; });
    if (HasFatalFailure() || IsSkipped())
        return;
    state = WaitForState(*child, "the designer's defaults in the panel",
                         [](const ToolState& s) { return s.panel == "TreeEditor" && s.panelDefaults; });
    ASSERT_TRUE(state.complete);
    auto picture = [&](const std::string& name) {
        const std::string path = (root / (name + ".png")).string();
        std::string previous;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ChildProcess import("import", {"-window", "root", path}, {"DISPLAY=" + display.Name()}, root.string());
            EXPECT_TRUE(import.Wait(kProgramWaitMs) && import.ExitCode() == 0) << import.Output();
            std::ifstream in(path, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (bytes.str() == previous)
                break;
            previous = bytes.str();
        }
        return path;
    };
    const int groundX = state.viewWidth / 4;
    const int groundY = state.viewHeight * 3 / 4;
    // The pictures are taken with the pointer off the view: the tools' cursors differ.
    ASSERT_TRUE(Xdotool(display, {"mousemove", "1020", "4"}));
    const std::string start = picture("designer-start");
    MoveTo(display, *child, state.ScreenX(groundX - 10), state.ScreenY(groundY));
    MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the tree grown and selected", [](const ToolState& s) {
        return s.tool == "MoveTool" && s.Count("TreeEditor") == 1 && s.objects.size() == 1 && s.objects[0].selected &&
               s.undoName == "TreeEditor";
    });
    ASSERT_TRUE(state.complete);
    const Rect made = state.objects[0].rect;
    ASSERT_GT(made.right - made.left, 4) << made;
    ASSERT_TRUE(Xdotool(display, {"mousemove", "1020", "4"}));
    const std::string grown = picture("designer-grown");
    if (OutsideJudge::Has("PIL")) {
        const JudgeRun around = OutsideJudge::Run(
            kInsideOutsideJudge,
            {start, grown, std::to_string(state.ScreenX(made.left - 2)), std::to_string(state.ScreenY(made.top - 2)),
             std::to_string(state.ScreenX(made.right + 2)), std::to_string(state.ScreenY(made.bottom + 2)), "40",
             // Below the selected designer's triangle count, which it writes at the view's top left.
             std::to_string(state.ScreenX(0)), std::to_string(state.ScreenY(40)),
             std::to_string(state.ScreenX(state.viewWidth)), std::to_string(state.ScreenY(state.viewHeight))});
        ASSERT_TRUE(around.Ok()) << around.errors;
        double inside = 0.0, outside = 1.0;
        std::istringstream(around.output) >> inside >> outside;
        EXPECT_GT(inside, 0.05) << "the tree is not drawn in " << made;
        EXPECT_LT(outside, 0.002) << "the terrain changed around the tree";
        const JudgeRun colours = OutsideJudge::Run(
            kTreeColourJudge,
            {start, grown, std::to_string(state.ScreenX(made.left)), std::to_string(state.ScreenY(made.top)),
             std::to_string(state.ScreenX(made.right)), std::to_string(state.ScreenY(made.bottom))});
        ASSERT_TRUE(colours.Ok()) << colours.errors;
        double leaves = 0.0, bark = 0.0;
        std::istringstream(colours.output) >> leaves >> bark;
        EXPECT_GT(leaves, 0.02) << "no leaves in the tree's rectangle";
        EXPECT_GT(bark, 0.0005) << "no bark in the tree's rectangle";
    }
    MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
    state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
    state = WaitForState(*child, "the tree undone", [](const ToolState& s) { return s.Count("TreeEditor") == 0; });
    EXPECT_TRUE(state.complete);
    CloseNormally(display, *child);
}

// Between the picture before a label and the picture with it: the share of a screen rectangle's pixels that turned
// to the label's white, and the number of pixels of the view outside the rectangle (past the margin) that did.
const char* const kLabelColourJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom, margin, vl, vt, vr, vb = (int(v) for v in sys.argv[3:12])\n"
    "with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:\n"
    "    before = a.convert('RGB').load()\n"
    "    after = b.convert('RGB').load()\n"
    "inside = white = stray = 0\n"
    "for y in range(vt, vb):\n"
    "    for x in range(vl, vr):\n"
    "        p, q = before[x, y], after[x, y]\n"
    "        turned = min(q) > 200 and max(abs(p[k] - q[k]) for k in range(3)) > 24\n"
    "        if left <= x < right and top <= y < bottom:\n"
    "            inside += 1\n"
    "            white += turned\n"
    "        elif x < left - margin or x >= right + margin or y < top - margin or y >= bottom + margin:\n"
    "            stray += turned\n"
    "print('%.4f %d' % (white / max(1, inside), stray))\n";

// Text clicked on the ground shows "Text"; a word typed into the text dialog that the panel's text row opens
// replaces it, and the white of the selected label (its glyphs' colour and its highlight) lies inside the new
// label's rectangle and nowhere else; let go by a click on bare ground, its letters alone still show white there;
// Ctrl+Z brings "Text" back.
TEST_P(ToolWindowTest, ALabelClickedOnTheGroundTakesAWordTypedIntoItsTextRow)
{
    withObjects = true;
    command = 1227;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the text tool",
        [](const ToolState& s) { return s.tool == "AddTextTool" && s.viewWidth > 0 && s.blocks.size() == 3; },
        [](const ToolState&, const ToolState& again) { return again.tool == "AddTextTool"; });
    if (HasFatalFailure() || IsSkipped())
        return;
    state = WaitForState(*child, "the label defaults in the panel",
                         [](const ToolState& s) { return s.panel == "Text" && s.panelDefaults; });
    ASSERT_TRUE(state.complete);
    auto picture = [&](const std::string& name) {
        const std::string path = (root / (name + ".png")).string();
        std::string previous;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ChildProcess import("import", {"-window", "root", path}, {"DISPLAY=" + display.Name()}, root.string());
            EXPECT_TRUE(import.Wait(kProgramWaitMs) && import.ExitCode() == 0) << import.Output();
            std::ifstream in(path, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (bytes.str() == previous)
                break;
            previous = bytes.str();
        }
        return path;
    };
    // White pixels of the label inside its rectangle and the number of them elsewhere in the view.
    auto judge = [&](const std::string& before, const std::string& after, const Rect& r, double& inside, int& stray) {
        inside = 0.0;
        stray = -1;
        const JudgeRun run = OutsideJudge::Run(
            kLabelColourJudge,
            {before, after, std::to_string(state.ScreenX(r.left - 2)), std::to_string(state.ScreenY(r.top - 2)),
             std::to_string(state.ScreenX(r.right + 2)), std::to_string(state.ScreenY(r.bottom + 2)), "4",
             std::to_string(state.ScreenX(0)), std::to_string(state.ScreenY(0)),
             std::to_string(state.ScreenX(state.viewWidth)), std::to_string(state.ScreenY(state.viewHeight))});
        ASSERT_TRUE(run.Ok()) << run.errors;
        std::istringstream(run.output) >> inside >> stray;
    };
    auto labelRect = [](const ToolState& s) {
        for (const ToolState::Made& made : s.objects)
            if (made.className == "Text")
                return made.rect;
        return Rect();
    };
    const int groundX = state.viewWidth / 4;
    const int groundY = state.viewHeight * 3 / 4;
    // The pictures are taken with the pointer off the view.
    ASSERT_TRUE(Xdotool(display, {"mousemove", "1020", "4"}));
    const std::string start = picture("label-start");
    MoveTo(display, *child, state.ScreenX(groundX - 10), state.ScreenY(groundY));
    MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY));
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the label made and selected with its text row", [](const ToolState& s) {
        return s.tool == "MoveTool" && s.Count("Text") == 1 && s.objects.size() == 1 && s.objects[0].selected &&
               s.undoName == "Text" && s.panel == "Text" && !s.panelDefaults && s.textRow.right > s.textRow.left;
    });
    ASSERT_TRUE(state.complete);
    EXPECT_EQ(state.labelText, "Text");
    const int added = state.undoPosition;
    const Rect placed = labelRect(state);
    ASSERT_GT(placed.right - placed.left, 4) << placed;
    ASSERT_TRUE(Xdotool(display, {"mousemove", "1020", "4"}));
    const std::string shown = picture("label-text");
    const bool judged = OutsideJudge::Has("PIL");
    if (judged) {
        double inside = 0.0;
        int stray = -1;
        judge(start, shown, placed, inside, stray);
        EXPECT_GT(inside, 0.03) << "\"Text\" is not drawn in " << placed;
        EXPECT_EQ(stray, 0) << "white pixels outside " << placed;
    }

    // The text row opens the text dialog: everything in it selected and the word typed over it, then OK.
    MoveTo(display, *child, state.textRow.left + 40, state.textRow.CentreY());
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the text dialog", [](const ToolState& s) { return s.textOk.right > s.textOk.left; });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool(display, {"type", "Iris"}));
    MoveTo(display, *child, state.textOk.CentreX(), state.textOk.CentreY());
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the word in the label", [&](const ToolState& s) {
        // "Iris" is narrower than "Text" at the same height (what stayed of the old word would lie outside); the
        // rectangle follows at the label's next rebuild.
        const Rect r = labelRect(s);
        return s.labelText == "Iris" && s.textOk.right <= s.textOk.left && s.undoPosition == added + 1 &&
               r.right - r.left < placed.right - placed.left;
    });
    ASSERT_TRUE(state.complete);
    const Rect word = labelRect(state);
    ASSERT_GT(word.right - word.left, 4) << word;
    ASSERT_TRUE(Xdotool(display, {"mousemove", "1020", "4"}));
    const std::string typed = picture("label-word");
    if (judged) {
        double inside = 0.0;
        int stray = -1;
        judge(start, typed, word, inside, stray);
        EXPECT_GT(inside, 0.03) << "the word is not drawn in " << word;
        EXPECT_EQ(stray, 0) << "white pixels outside " << word;
    }

    // A click on bare ground lets the label go: without its highlight, the white left is its letters' own.
    MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY + 60));
    state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    state = WaitForState(*child, "the label let go", [&](const ToolState& s) {
        return s.Count("Text") == 1 && s.objects.size() == 1 && !s.objects[0].selected && s.labelText == "Iris" &&
               s.undoPosition == added + 2 && s.undoName == "Select";
    });
    ASSERT_TRUE(state.complete);
    EXPECT_EQ(labelRect(state), word);
    ASSERT_TRUE(Xdotool(display, {"mousemove", "1020", "4"}));
    const std::string unselected = picture("label-unselected");
    if (judged) {
        double inside = 0.0;
        int stray = -1;
        judge(start, unselected, word, inside, stray);
        // A 10 x 6 pixel word: its letters' white fills about a tenth of the rectangle with its margin.
        EXPECT_GT(inside, 0.06) << "the unselected word's letters are not white in " << word;
        EXPECT_EQ(stray, 0) << "white pixels outside " << word;
    }

    MoveTo(display, *child, state.ScreenX(groundX), state.ScreenY(groundY + 60));
    state = WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; });
    ASSERT_TRUE(state.complete);
    // The letting go is a step of its own: the first Ctrl+Z selects the label again, the second takes the word back.
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
    state = WaitForState(*child, "the label selected again", [&](const ToolState& s) {
        return s.labelText == "Iris" && s.undoPosition == added + 1 && s.objects.size() == 1 && s.objects[0].selected;
    });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
    state = WaitForState(*child, "the word taken back", [&](const ToolState& s) {
        return s.labelText == "Text" && s.undoPosition == added && s.Count("Text") == 1 && labelRect(s) == placed;
    });
    EXPECT_TRUE(state.complete) << "the label is back to " << placed << ": " << labelRect(state);
    CloseNormally(display, *child);
}

// A jumping jet's arc on the screen: of the arc's points well above the jet (height over the jet at least the third
// argument) and inside the picture, how many there are and the share of them near which (within 2 pixels) the picture
// differs from the bare ground's picture by more than 60 over the three channels.
const char* const kArcWaterJudge = "import sys\n"
                                   "from PIL import Image\n"
                                   "def load(path):\n"
                                   "    with Image.open(path) as im:\n"
                                   "        return im.size, im.convert('RGB').load()\n"
                                   "(w, h), bare = load(sys.argv[1])\n"
                                   "shot = load(sys.argv[2])[1]\n"
                                   "above, dx, dy = (int(v) for v in sys.argv[3:6])\n"
                                   "v = [int(a) for a in sys.argv[6:]]\n"
                                   "points = [(v[i] + dx, v[i + 1] + dy) for i in range(0, len(v) - 2, 3)\n"
                                   "          if v[i + 2] >= above]\n"
                                   "points = [(x, y) for x, y in points if 2 <= x < w - 2 and 2 <= y < h - 2]\n"
                                   "def apart(a, b):\n"
                                   "    return sum(abs(a[c] - b[c]) for c in range(3)) > 60\n"
                                   "def water(x, y):\n"
                                   "    return any(apart(shot[i, j], bare[i, j]) for i in range(x - 2, x + 3)\n"
                                   "               for j in range(y - 2, y + 3))\n"
                                   "shown = sum(1 for x, y in points if water(x, y))\n"
                                   "print('%d %.4f' % (len(points), shown / max(1, len(points))))\n";

// Add > Water Features > Jumping Jet in the perspective view across the lot: a click on the ground adds the jet, and
// its arc's water shows along the arc the program built (judged on the screen against the bare ground's picture);
// dragged with the Move tool the jet throws its arc from its new place; Ctrl+Z, step by step, takes the move, the
// selections and the jet away, its model and both arcs with it.
TEST_P(ToolWindowTest, AJumpingJetAddedOnTheLotShowsItsArcAndCtrlZTakesItAway)
{
    withObjects = true;
    withLot = true;
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> child;
    ToolState state;
    StartShown(
        display, child, state, "the view",
        [](const ToolState& s) { return s.tool == "MoveTool" && s.viewWidth > 0 && s.FindItem("Add"); },
        [](const ToolState& before, const ToolState& again) {
            return again.FindItem("Add") && before.FindItem("Add") &&
                   again.FindItem("Add")->rect == before.FindItem("Add")->rect;
        });
    if (HasFatalFailure() || IsSkipped())
        return;
    auto click = [&](int x, int y, int button) {
        MoveTo(display, *child, x, y);
        EXPECT_TRUE(Xdotool(display, {"click", std::to_string(button)}));
    };
    auto choose = [&](const std::vector<std::string>& path) {
        for (const std::string& title : path) {
            const ToolState shown = WaitForState(*child, "the menu item " + title,
                                                 [&](const ToolState& s) { return s.FindItem(title) != nullptr; });
            const ToolState::Item* item = shown.FindItem(title);
            if (!item)
                return false;
            EXPECT_TRUE(item->enabled) << title;
            click(item->rect.CentreX(), item->rect.CentreY(), 1);
        }
        return true;
    };
    // The arc's points a jet's height above it, against the bare ground: how many, and the share with water.
    const std::string aboveJet = "25";
    auto arcWater = [&](const std::string& bare, const std::string& shot, const std::vector<int>& arc, int& points) {
        points = 0;
        std::vector<std::string> args = {bare, shot, aboveJet, std::to_string(state.ScreenX(0)),
                                         std::to_string(state.ScreenY(0))};
        for (const int value : arc)
            args.push_back(std::to_string(value));
        const JudgeRun run = OutsideJudge::Run(kArcWaterJudge, args);
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> points >> share;
        return share;
    };

    ASSERT_TRUE(choose({"View", "Perspective"}));
    state = WaitForState(*child, "the perspective view across the lot", [](const ToolState& s) {
        return s.viewMode == 1 && !s.FindItem("Perspective") && s.lotPlaceX > 0;
    });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(state.lotPlaceX > 40 && state.lotPlaceX < state.viewWidth - 40 && state.lotPlaceY > 40 &&
                state.lotPlaceY < state.viewHeight - 40)
        << "the lot's place is off the view: " << state.lotPlaceX << "," << state.lotPlaceY;
    const int placeX = state.lotPlaceX;
    const int placeY = state.lotPlaceY;
    // Bare ground near the camera, away from where the jet goes, for a click that clears the selection.
    const int awayX = 40;
    const int awayY = state.viewHeight - 30;
    const std::string bare = Picture(display, "bare");
    const int before = state.undoPosition;

    ASSERT_TRUE(choose({"Add", "Water_Features", "Jumping_Jet"}));
    state = WaitForState(*child, "the jet's add tool with its defaults in the panel", [](const ToolState& s) {
        return s.tool == "AddJumpingJetTool" && s.panel == "JumpingJet" && s.panelDefaults;
    });
    ASSERT_TRUE(state.complete);
    MoveTo(display, *child, state.ScreenX(placeX - 10), state.ScreenY(placeY));
    click(state.ScreenX(placeX), state.ScreenY(placeY), 1);
    state = WaitForState(*child, "the jet added and selected, its arc built", [](const ToolState& s) {
        return s.tool == "MoveTool" && s.Count("JumpingJet") == 1 && s.objects[0].selected &&
               s.undoName == "Jumping Jet" && s.jetArc.size() >= 3 * 20;
    });
    ASSERT_TRUE(state.complete);
    const int added = state.undoPosition;
    EXPECT_EQ(added, before + 1);
    // Clicked away on the bare ground, the selection goes and leaves the jet and its water alone on the picture.
    click(state.ScreenX(awayX), state.ScreenY(awayY), 1);
    state = WaitForState(*child, "the jet no longer selected", [](const ToolState& s) {
        return s.Count("JumpingJet") == 1 && !s.objects[0].selected && s.jetArc.size() >= 3 * 20;
    });
    ASSERT_TRUE(state.complete);
    const std::vector<int> arc = state.jetArc;
    const Rect jet = state.objects[0].rect;
    // The arc on the screen, from the jet's root to where it lands.
    Rect span{arc[0], arc[1], arc[0] + 1, arc[1] + 1};
    for (size_t i = 0; i + 2 < arc.size(); i += 3) {
        span.left = std::min(span.left, arc[i]);
        span.top = std::min(span.top, arc[i + 1]);
        span.right = std::max(span.right, arc[i] + 1);
        span.bottom = std::max(span.bottom, arc[i + 1] + 1);
    }
    EXPECT_GT(span.right - span.left, 150) << "the arc is short on the screen: " << span;
    EXPECT_GT(span.bottom - span.top, 40) << "the arc is low on the screen: " << span;

    if (OutsideJudge::Has("PIL")) {
        // The water shows once the jet is drawn with its arc: a picture at a time until it does.
        int points = 0;
        double share = 0.0;
        std::string shot;
        for (int attempt = 0; attempt < 20 && share <= 0.8; ++attempt) {
            shot = Picture(display, "arc-" + std::to_string(attempt));
            share = arcWater(bare, shot, arc, points);
        }
        EXPECT_GE(points, 15) << "few of the arc's points lie above the jet on the screen";
        EXPECT_GT(share, 0.8) << "no water along the arc (" << points << " points judged, last picture " << shot << ")";
    }

    // Clicked, the jet is selected again; dragged along the ground with the Move tool, it takes its arc with it.
    click(state.ScreenX(placeX), state.ScreenY(placeY - 2), 1);
    state = WaitForState(*child, "the jet selected by a click on it", [](const ToolState& s) {
        return s.Count("JumpingJet") == 1 && s.objects[0].selected && s.undoName == "Select";
    });
    ASSERT_TRUE(state.complete);
    const int selected = state.undoPosition;
    ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
    WaitForState(*child, "the press on the jet", [](const ToolState& s) { return s.captured; });
    for (int step = 1; step <= 6; ++step)
        MoveTo(display, *child, state.ScreenX(placeX - 10 * step), state.ScreenY(placeY - 2 + 3 * step));
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    state = WaitForState(*child, "the jet moved with its arc", [&](const ToolState& s) {
        return !s.captured && s.undoPosition == selected + 1 && s.undoName == "Move" && s.Count("JumpingJet") == 1 &&
               s.jetArc.size() >= 3 * 20 && s.jetArc[0] < arc[0] - 20;
    });
    ASSERT_TRUE(state.complete);
    const Rect moved = state.objects[0].rect;
    const std::vector<int> movedArc = state.jetArc;
    if (OutsideJudge::Has("PIL")) {
        int points = 0;
        double share = 0.0;
        for (int attempt = 0; attempt < 20 && share <= 0.8; ++attempt)
            share = arcWater(bare, Picture(display, "moved-" + std::to_string(attempt)), movedArc, points);
        EXPECT_GT(share, 0.8) << "no water along the moved arc (" << points << " points judged)";
    }

    // The view takes the keys from the pointer over it; Ctrl+Z takes back every step since the bare ground.
    MoveTo(display, *child, state.ScreenX(awayX + 20), state.ScreenY(awayY));
    ASSERT_TRUE(WaitForState(*child, "the view with the keys", [](const ToolState& s) { return s.viewKeys; }).complete);
    for (int step = state.undoPosition; step > before; --step) {
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
        state =
            WaitForState(*child, "a step taken back", [&](const ToolState& s) { return s.undoPosition == step - 1; });
        ASSERT_TRUE(state.complete);
    }
    state = WaitForState(*child, "the jet taken away", [](const ToolState& s) {
        return s.Count("JumpingJet") == 0 && s.jetArc.empty() && s.tool == "MoveTool";
    });
    ASSERT_TRUE(state.complete);
    if (OutsideJudge::Has("PIL")) {
        const std::string undone = Picture(display, "undone");
        int points = 0;
        EXPECT_LT(arcWater(bare, undone, arc, points), 0.05) << "the arc's water is still drawn";
        EXPECT_LT(arcWater(bare, undone, movedArc, points), 0.05) << "the moved arc's water is still drawn";
        for (const Rect& r : {jet, moved}) {
            const double left =
                Changed(bare, undone, state.ScreenX(std::min(span.left, r.left) - 4),
                        state.ScreenY(std::min(span.top, r.top) - 4), state.ScreenX(std::max(span.right, r.right) + 4),
                        state.ScreenY(std::max(span.bottom, r.bottom) + 4));
            EXPECT_LT(left, 0.002) << "the jet is still drawn about " << r;
        }
    }
    CloseNormally(display, *child);
}

INSTANTIATE_TEST_SUITE_P(Devices, ToolWindowTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });

} // namespace
