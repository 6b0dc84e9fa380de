// The per-class panels in the real frame: the program as its entry puts it together, with one object of every class
// that has a panel of its own and a group of two rocks seen from straight above, started on a private X server with a
// window manager on each device and driven by xdotool as a user drives it. A click on each object shows its class's
// panel with its help topic; "Edit points" pressed twice takes the scene into control-point editing, where the
// per-point values grey out, and back; "Ungroup" ungroups the group; a plant and a rock together show only "Multiple
// Types Selected", which the screen shows too (judged by PIL); and "Edit materials..." opens the materials window.
// What the program did is read from the state it tells (panels_window_program writes it whenever it changes).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"

namespace {

// What the program told last ("panelstate.txt").
struct PanelState
{
    struct Thing
    {
        std::string className;
        bool selected = false;
        bool pickable = false;
        int x = 0;
        int y = 0;
    };
    // A group window of the panel as it shows.
    struct Shown
    {
        bool enabled = false;
        int state = -2;
        int section = 0;
        bool shown = false;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    bool complete = false;
    std::string text;
    std::string tool;
    int viewX = 0;
    int viewY = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    bool viewKeys = false;
    bool editPoints = false;
    std::vector<Thing> objects;
    std::vector<std::string> selected;
    std::string panel;
    bool panelDefaults = false;
    int help = -1;
    std::string title;
    int rows = -1;
    bool panelShown = false;
    int panelX = 0;
    int panelY = 0;
    int panelWidth = 0;
    int panelHeight = 0;
    std::map<int, Shown> groups;
    std::string undoName;
    std::vector<std::string> windows;

    const Thing* Find(const std::string& className) const
    {
        for (const Thing& thing : objects)
            if (thing.className == className)
                return &thing;
        return nullptr;
    }
    const Shown* FindGroup(int id) const
    {
        const auto found = groups.find(id);
        return found == groups.end() ? nullptr : &found->second;
    }
    bool HasWindow(const std::string& title) const
    {
        return std::find(windows.begin(), windows.end(), title) != windows.end();
    }
    bool AllPickable(size_t count) const
    {
        return objects.size() == count &&
               std::all_of(objects.begin(), objects.end(), [](const Thing& thing) { return thing.pickable; });
    }

    static PanelState Parse(const std::string& text)
    {
        PanelState state;
        state.text = text;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string key;
            in >> key;
            if (key == "tool") {
                in >> state.tool;
            } else if (key == "view") {
                in >> state.viewX >> state.viewY >> state.viewWidth >> state.viewHeight;
            } else if (key == "viewkeys") {
                in >> state.viewKeys;
            } else if (key == "editpoints") {
                in >> state.editPoints;
            } else if (key == "object") {
                Thing thing;
                in >> thing.className >> thing.selected;
                thing.pickable = static_cast<bool>(in >> thing.x >> thing.y);
                state.objects.push_back(thing);
            } else if (key == "selected") {
                std::string name;
                while (in >> name)
                    state.selected.push_back(name);
            } else if (key == "panel") {
                in >> state.panel >> state.panelDefaults >> state.help >> state.title >> state.rows;
            } else if (key == "panelrect") {
                state.panelShown = true;
                in >> state.panelX >> state.panelY >> state.panelWidth >> state.panelHeight;
            } else if (key == "group") {
                int id = 0;
                Shown group;
                in >> id >> group.enabled >> group.state >> group.section;
                group.shown = static_cast<bool>(in >> group.x >> group.y >> group.width >> group.height);
                state.groups[id] = group;
            } else if (key == "undo") {
                int position = 0;
                in >> position >> state.undoName;
            } else if (key == "windows") {
                std::string title;
                while (in >> title)
                    state.windows.push_back(title);
            } else if (key == "end") {
                state.complete = true;
            }
        }
        return state;
    }
};

// The objects of the landscape: every class with a panel of its own, and the group.
constexpr size_t kObjectCount = 20;

// A class's row: its panel's help topic in object mode, its "Edit points" toggle (0: none) and a per-point value
// that greys in control-point editing while no point is picked (0: none).
struct PanelRow
{
    const char* className;
    int help;
    int editPoints;
    int perPoint;
};

const PanelRow kRows[] = {
    {"Region", 563, 8, 9},     {"Path", 564, 8, 11},   {"Pond", 579, 8, 9},       {"Stream", 580, 8, 11},
    {"Edging", 565, 7, 8},     {"RetWall", 537, 7, 8}, {"RockBorder", 570, 8, 9}, {"AreaGrader", 788, 8, 9},
    {"PathGrader", 790, 4, 6}, {"Slope", 572, 4, 0},   {"HeightGrid", 573, 8, 9}, {"HeightMap", 574, 0, 0},
    {"Overlay", 796, 0, 0},    {"Picture", 538, 0, 0}, {"Accessory", 567, 0, 0},  {"Plant", 571, 0, 0},
    {"Rock", 569, 0, 0},       {"Column", 779, 0, 0},  {"Light", 568, 0, 0},
};

// The share of "ink" (pixels far from the panel's commonest colour) in the rows of the panel picture below its title.
const char* const kInkJudge = "import sys\n"
                              "from PIL import Image\n"
                              "with Image.open(sys.argv[1]) as im:\n"
                              "    im = im.convert('RGB')\n"
                              "top = int(sys.argv[2])\n"
                              "body = im.crop((0, top, im.width, im.height))\n"
                              "pixels = list(body.getdata())\n"
                              "common = max(set(pixels), key=pixels.count)\n"
                              "far = sum(1 for p in pixels if sum(abs(a - b) for a, b in zip(p, common)) > 90)\n"
                              "print('%.4f' % (far / len(pixels)))\n";

class PanelWindowTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
protected:
    PanelWindowTest() : ProgramFixture("tests/panels_window_program", {"xdotool"}, "brellow-panelwindow") {}

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    std::unique_ptr<ChildProcess> Start(const PrivateDisplay& display)
    {
        if (!Hardware())
            return ProgramFixture::Start(display, {"-software"});
        // OpenGL on the processor (Mesa) is allowed here, so that the OpenGL device runs on the test display.
        return ProgramFixture::Start(display, {}, HardwareEnvironment());
    }

    PanelState ReadState() const
    {
        std::ifstream in(root / "home/panelstate.txt");
        std::stringstream text;
        text << in.rdbuf();
        return PanelState::Parse(text.str());
    }

    // Waits until the program's state meets the condition; on time out the test fails with the last state.
    PanelState WaitForState(ChildProcess& child, const std::string& what,
                            const std::function<bool(const PanelState&)>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        PanelState state;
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

    // A picture of the screen by ImageMagick, once two in a row agree (the frame reached the screen).
    std::string Picture(const PrivateDisplay& display, const std::string& name)
    {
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
    }

    // The share of ink below the title in the panel's part of the picture; -1 without PIL.
    double PanelInk(const std::string& picture, const PanelState& state, int titleHeight)
    {
        if (!OutsideJudge::Has("PIL"))
            return -1.0;
        const std::string panel = picture + ".panel.png";
        const JudgeRun crop =
            OutsideJudge::Run("import sys\n"
                              "from PIL import Image\n"
                              "with Image.open(sys.argv[1]) as im:\n"
                              "    x, y, w, h = (int(v) for v in sys.argv[3:7])\n"
                              "    im.convert('RGB').crop((x, y, x + w, y + h)).save(sys.argv[2])\n",
                              {picture, panel, std::to_string(state.panelX), std::to_string(state.panelY),
                               std::to_string(state.panelWidth), std::to_string(std::min(state.panelHeight, 400))});
        EXPECT_TRUE(crop.Ok()) << crop.errors;
        const JudgeRun run = OutsideJudge::Run(kInkJudge, {panel, std::to_string(titleHeight)});
        EXPECT_TRUE(run.Ok()) << run.errors;
        double share = -1.0;
        std::istringstream(run.output) >> share;
        return share;
    }
};

TEST_P(PanelWindowTest, EachObjectShowsItsPanelWhoseButtonsWorkAndAMixedSelectionShowsOnlyItsTitle)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> child = Start(display);
    PanelState state = WaitForState(*child, "every object with a place to click it", [](const PanelState& s) {
        return s.tool == "MoveTool" && s.viewWidth > 0 && s.AllPickable(kObjectCount);
    });
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
    if (Hardware() && !HardwareDeviceMade()) {
        CloseNormally(display, *child);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(WaitForActive(display, frame.id));
    // The frame once it holds still: the view's place and the objects' places on it no longer change.
    const auto places = [](const PanelState& s) {
        std::ostringstream text;
        text << s.viewX << " " << s.viewY << " " << s.viewWidth << " " << s.viewHeight;
        for (const PanelState::Thing& thing : s.objects)
            text << " " << thing.x << " " << thing.y;
        return text.str();
    };
    for (int attempt = 0, still = 0; attempt < 200 && still < 10; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const PanelState again = ReadState();
        if (!again.complete || !again.AllPickable(kObjectCount))
            continue;
        still = places(again) == places(state) ? still + 1 : 0;
        state = again;
    }

    // Moves the pointer there and clicks, with SHIFT held when adding.
    auto click = [&](int x, int y, bool add = false) {
        EXPECT_TRUE(Xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)}));
        if (add)
            EXPECT_TRUE(Xdotool(display, {"keydown", "shift"}));
        EXPECT_TRUE(Xdotool(display, {"click", "1"}));
        if (add)
            EXPECT_TRUE(Xdotool(display, {"keyup", "shift"}));
    };
    auto clickObject = [&](const PanelState& s, const std::string& className, bool add = false) {
        const PanelState::Thing* thing = s.Find(className);
        ASSERT_NE(thing, nullptr) << className;
        click(s.viewX + thing->x, s.viewY + thing->y, add);
    };
    auto clickGroup = [&](const PanelState& s, int id) {
        const PanelState::Shown* group = s.FindGroup(id);
        ASSERT_NE(group, nullptr) << "group " << id;
        ASSERT_TRUE(group->shown) << "group " << id << "\n" << s.text;
        click(group->x + group->width / 2, group->y + group->height / 2);
    };

    for (const PanelRow& row : kRows) {
        SCOPED_TRACE(row.className);
        const std::string name = row.className;
        clickObject(state, name);
        state = WaitForState(*child, "the panel of the selected " + name, [&](const PanelState& s) {
            return s.selected == std::vector<std::string>{name} && s.panel == name && !s.panelDefaults && s.panelShown;
        });
        ASSERT_TRUE(state.complete);
        EXPECT_EQ(state.help, row.help);
        EXPECT_FALSE(state.editPoints);
        if (row.editPoints == 0)
            continue;
        const PanelState::Shown* toggle = state.FindGroup(row.editPoints);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->state, 0);
        EXPECT_TRUE(toggle->enabled);
        if (row.perPoint != 0) {
            ASSERT_NE(state.FindGroup(row.perPoint), nullptr);
            EXPECT_TRUE(state.FindGroup(row.perPoint)->enabled);
        }
        // "Edit points": the toggle down and the scene in control-point editing, where a per-point value greys
        // while no point is picked; pressed again, up and out of it.
        clickGroup(state, row.editPoints);
        state = WaitForState(*child, "the scene editing points", [&](const PanelState& s) {
            const PanelState::Shown* down = s.FindGroup(row.editPoints);
            return s.editPoints && s.panel == name && down && down->state == 1 && s.tool == "SubMoveTool";
        });
        ASSERT_TRUE(state.complete);
        if (row.perPoint != 0)
            EXPECT_FALSE(state.FindGroup(row.perPoint)->enabled);
        clickGroup(state, row.editPoints);
        state = WaitForState(*child, "the scene editing objects again", [&](const PanelState& s) {
            const PanelState::Shown* up = s.FindGroup(row.editPoints);
            return !s.editPoints && s.panel == name && up && up->state == 0 && s.tool == "MoveTool";
        });
        ASSERT_TRUE(state.complete);
        if (row.perPoint != 0)
            EXPECT_TRUE(state.FindGroup(row.perPoint)->enabled);
    }

    {
        SCOPED_TRACE("the group");
        clickObject(state, "Group");
        state = WaitForState(*child, "the group's panel", [](const PanelState& s) {
            // A group's members are selected with it.
            return std::count(s.selected.begin(), s.selected.end(), "Group") == 1 && s.panel == "Group" && s.panelShown;
        });
        ASSERT_TRUE(state.complete);
        EXPECT_EQ(state.help, 547);
        clickGroup(state, 4);
        // The frame ungroups: the two rocks stay selected on their own, with their panel.
        state = WaitForState(*child, "the group ungrouped", [](const PanelState& s) {
            return !s.Find("Group") && s.selected == std::vector<std::string>{"Rock", "Rock"} && s.panel == "Rock";
        });
        ASSERT_TRUE(state.complete);
    }

    {
        SCOPED_TRACE("a plant and a rock");
        clickObject(state, "Rock");
        state = WaitForState(*child, "the rock's panel", [](const PanelState& s) {
            return s.selected == std::vector<std::string>{"Rock"} && s.panel == "Rock" && s.panelShown;
        });
        ASSERT_TRUE(state.complete);
        const std::string rockPicture = Picture(display, "rock-panel");
        const PanelState rock = state;
        clickObject(state, "Plant", true);
        state = WaitForState(*child, "the mixed selection's panel", [](const PanelState& s) {
            return s.selected.size() == 2 && s.panel == "-" && s.title == "Multiple_Types_Selected" && s.panelShown;
        });
        ASSERT_TRUE(state.complete);
        EXPECT_EQ(state.rows, 1);
        EXPECT_TRUE(state.groups.empty());
        EXPECT_EQ(state.help, 635);
        // On the screen: the rock's panel shows its rows below the title; the mixed one shows nothing there.
        const std::string mixedPicture = Picture(display, "mixed-panel");
        const int titleHeight = 48;
        const double rows = PanelInk(rockPicture, rock, titleHeight);
        const double empty = PanelInk(mixedPicture, state, titleHeight);
        if (rows >= 0.0 && empty >= 0.0) {
            EXPECT_GT(rows, 0.02) << "the rock's panel shows no rows";
            EXPECT_LT(empty, 0.002) << "the mixed selection's panel shows more than its title";
        }
    }

    {
        SCOPED_TRACE("edit materials");
        clickObject(state, "Accessory");
        state = WaitForState(*child, "the accessory's panel with its materials button", [](const PanelState& s) {
            return s.selected == std::vector<std::string>{"Accessory"} && s.panel == "Accessory" && s.FindGroup(15);
        });
        ASSERT_TRUE(state.complete);
        // The button lies in a closed section: a click on its header opens it.
        if (!state.FindGroup(15)->shown) {
            const PanelState::Shown* section = state.FindGroup(state.FindGroup(15)->section);
            ASSERT_TRUE(section && section->shown) << state.text;
            click(section->x + 40, section->y + 8);
            state = WaitForState(*child, "the materials button shown",
                                 [](const PanelState& s) { return s.FindGroup(15) && s.FindGroup(15)->shown; });
            ASSERT_TRUE(state.complete);
        }
        EXPECT_TRUE(state.FindGroup(15)->enabled);
        clickGroup(state, 15);
        const PrivateDisplay::ClientWindow materials = WaitForWindow(display, "Edit materials");
        ASSERT_NE(materials.id, 0u) << ReadState().text;
        ASSERT_TRUE(WaitForActive(display, materials.id));
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        ASSERT_TRUE(WaitForNoWindow(display, "Edit materials"));
    }
    CloseNormally(display, *child);
}

INSTANTIATE_TEST_SUITE_P(Devices, PanelWindowTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });

} // namespace
