/*
 * Holds the main frame's fixed command data as static tables, each built on its first use and
 * handed out by const reference, so a caller can keep the reference while the program runs. Small
 * helpers nest the menu entries. The Add sub-menus draw their commands from the add bars and their
 * titles from the string table, so building the main menu pulls in both. A key press becomes a
 * command id by a search of the accelerator table, and a recursive walk over the menus gathers
 * their ids into one flat list. Commands are only named here, not run.
 */
#include "app/shell/CommandTable.h"

#include <algorithm>

#include "app/document/tools/ToolCommands.h"
#include "platform/input/VirtualKeys.h"
#include "platform/resources/StringTable.h"

namespace {

using MenuEntry = CommandTable::MenuEntry;

MenuEntry Item(int id, const char* text)
{
    return MenuEntry{id, text, {}};
}
// Id 0 keeps separators out of AllCommands, which collects ids above 0.
MenuEntry Separator()
{
    return MenuEntry{0, "", {}};
}
// The items come by value and are moved in, so nested calls build the tree from the inside out. Id
// -1 says the entry has no command of its own: AllCommands skips the id but still walks the items.
MenuEntry SubMenu(const char* text, std::vector<MenuEntry> items)
{
    return MenuEntry{-1, text, std::move(items)};
}

// The add commands of a bar, titled by the first line of their strings.
std::vector<MenuEntry> AddItems(size_t bar)
{
    std::vector<MenuEntry> items;
    // The index is not range-checked, so it must be below the number of add bars; MainMenu passes
    // 0 to 4.
    for (const CommandTable::BarEntry& entry : CommandTable::AddBars()[bar]) {
        // The bars also carry Undo and Redo buttons, so a bar cannot be copied whole into the
        // menu. Entries that pass keep the order of the bar.
        if (ToolCommands::IsAddCommand(entry.command))
            items.push_back(MenuEntry{entry.command, CommandTable::TitleOf(entry.command), {}});
    }
    return items;
}

// Both menus use this pair twice, with the same texts but different ids: 3003 and 3004 for the
// render order, 3181 and 3182 for the sculpting order.
std::vector<MenuEntry> OrderItems(int top, int bottom)
{
    return {Item(top, "&Bring to top"), Item(bottom, "Send t&o bottom")};
}

} // namespace

// The first call reads the titles of the Add sub-menus through AddItems, so the string table must
// be ready by then. The titles are kept from that call on and not read again.
const std::vector<MenuEntry>& CommandTable::MainMenu()
{
    // The part after a tab is only text. The key works through Accelerators, so a changed shortcut
    // must be edited there and here, and in ContextMenu if the item stands there too.
    static const std::vector<MenuEntry> menu = {
        SubMenu("&File", {Item(kNew, "&New\tCtrl+N"), Item(kOpen, "&Open...\tCtrl+O"),
                          Item(kOpenSample, "Open sample..."), Item(kWelcomeMenu, "Welcome menu..."), Separator(),
                          Item(kSave, "&Save\tCtrl+S"), Item(kSaveAs, "Save &As..."), Separator(),
                          Item(kPrintSetup, "P&rint Setup..."), Item(kPrint, "&Print...\tCtrl+P"),
                          Item(kPrintToScale, "Print &to scale..."), Item(kPrintScreenShot, "Pr&int screen shot..."),
                          Separator(), Item(kRecentFile, "Recent File"), Separator(), Item(kExit, "E&xit")}),
        SubMenu("&Edit",
                {Item(kUndo, "&Undo\tCtrl+Z"), Item(kRedo, "&Redo\tCtrl+Shift+Z"), Separator(),
                 Item(kCut, "Cu&t\tCtrl+X"), Item(kCopy, "&Copy\tCtrl+C"), Item(kPaste, "&Paste\tCtrl+V"),
                 Item(kDelete, "&Delete\tDel"), Separator(), Item(ToolCommands::kMove, "&Move\tT"),
                 Item(ToolCommands::kRotate, "&Rotate\tR"), Item(ToolCommands::kScale, "Sca&le\tS"), Separator(),
                 Item(kSelectAll, "Select &all"), Item(kSelectNone, "Select &none"), Separator(), Item(kGroup, "Group"),
                 Item(kUngroup, "Ungroup"), SubMenu("Render order", OrderItems(kBringToTop, kSendToBottom)),
                 SubMenu("Terrain sculpting order", OrderItems(kSculptToTop, kSculptToBottom))}),
        SubMenu("Add",
                {SubMenu("Building", AddItems(0)), SubMenu("Terrain", AddItems(1)), SubMenu("Landscape", AddItems(2)),
                 SubMenu("Water Features", AddItems(3)), SubMenu("Utilities", AddItems(4))}),
        SubMenu("Settings",
                {Item(kGridSnap, "&Grid snap\tCtrl+G"), Item(kAngleSnap, "&Angle snap\tCtrl+A"),
                 Item(kDimensions, "&Dimensions\tCtrl+D"), Separator(), Item(kSnapSettings, "S&nap settings..."),
                 Item(kTerrainSettings, "&Terrain settings..."), Item(kEnvironmentSettings, "Environment settings..."),
                 Item(kPlantGrowth, "Set plant growth..."), Separator(), Item(kWallpaper, "Setup &wallpaper..."),
                 Item(kScreenSaver, "Setup &Screen Saver..."), Separator(),
                 Item(kProgramSettings, "Program settings..."), Item(kBackPicture, "&Background picture settings...")}),
        SubMenu("&View", {Item(kTopDown, "&Top-down"), Item(kPerspective, "P&erspective"),
                          Item(kWalkthrough, "&Liveview Walkthrough...\tCtrl+Enter"),
                          Item(kCreateMovie, "Create movie..."), Separator(), Item(ToolCommands::kPan, "&Pan"),
                          Item(ToolCommands::kZoom, "&Zoom"), Item(kZoomToSelection, "Zoom &to Selection\tZ"),
                          Item(ToolCommands::kOrbit, "&Orbit"), Separator(), Item(kShowHide, "&Show/hide objects...")}),
        SubMenu("Tools",
                {Item(3141, "Pond wizard..."), Item(3142, "House wizard..."), Item(3143, "Landscape wizard..."),
                 Item(3203, "Picture import wizard..."), Item(3204, "Model import wizard..."),
                 Item(3205, "Material import wizard..."), Separator(),
                 Item(kPlantZones, "USDA plant hardiness zones..."), Item(kMaterialList, "Project material list...")}),
        SubMenu("&Help", {Item(kContextHelp, "Context-sensitive help...\tF1"), Item(kHelpContents, "&Contents..."),
                          Item(kHelpIndex, "&Index..."), Item(kHelpSearch, "&Search..."), Separator(),
                          Item(kTutorials, "Tutorials..."), Item(kUpdates, "Program updates..."),
                          Item(kWebsite, "Quillmoor website..."), Item(kTechnicalSupport, "Technical support..."),
                          Separator(), Item(kAbout, "&About Brellow Tavik...")}),
    };
    return menu;
}

// Returns one sub-menu entry with id -1, not a list like the other menus. Its commands lie two
// levels down, inside "Create" and "Debugging".
const MenuEntry& CommandTable::TestMenu()
{
    static const MenuEntry menu = SubMenu(
        "Test", {SubMenu("Create",
                         {Item(3223, "All accessories"), Item(3222, "All columns"), Item(3224, "All plants"),
                          Item(3257, "All trees"), Item(3255, "All shrubs"), Item(3252, "All rocks"),
                          Item(3225, "All fountains"), Item(3226, "All waterfalls"), Item(3243, "All landscape lights"),
                          Item(3244, "All pictures"), Item(3241, "All doors"), Item(3254, "All windows"),
                          Item(3242, "All house lights"), Item(3250, "All region materials"),
                          Item(3249, "All retaining wall materials"), Item(3248, "All rock materials"),
                          Item(3251, "All roof materials"), Item(3253, "All wall materials")}),
                 SubMenu("Debugging", {Item(kForceCrash, "Force crash")})});
    return menu;
}

// Each command here also stands in the main menu under the same id, so the two entries of a
// command must be kept in step.
const std::vector<MenuEntry>& CommandTable::ContextMenu()
{
    static const std::vector<MenuEntry> menu = {
        Item(kCut, "Cu&t\tCtrl+X"),
        Item(kCopy, "&Copy\tCtrl+C"),
        Item(kPaste, "&Paste\tCtrl+V"),
        Item(kDelete, "&Delete\tDel"),
        Separator(),
        // The key of Move is T.
        Item(ToolCommands::kMove, "&Move\tT"),
        Item(ToolCommands::kRotate, "&Rotate\tR"),
        Item(ToolCommands::kScale, "Sca&le\tS"),
        Separator(),
        SubMenu("Grouping", {Item(kGroup, "Group"), Item(kUngroup, "Ungroup")}),
        SubMenu("Render order", OrderItems(kBringToTop, kSendToBottom)),
        SubMenu("Terrain sculpting order", OrderItems(kSculptToTop, kSculptToBottom)),
    };
    return menu;
}

// A key may appear several times as long as its modifiers differ: 'Z' is Zoom to Selection alone,
// Undo with Ctrl and Redo with Ctrl+Shift.
const std::vector<CommandTable::Accelerator>& CommandTable::Accelerators()
{
    static const std::vector<Accelerator> table = {
        {'A', true, false, kAngleSnap},
        {'D', true, false, kDimensions},
        {'C', true, false, kCopy},
        {'X', true, false, kCut},
        {VirtualKey::Delete, false, false, kDelete},
        {'V', true, false, kPaste},
        {'Z', true, true, kRedo},
        {'Z', true, false, kUndo},
        {'N', true, false, kNew},
        {'O', true, false, kOpen},
        {'S', true, false, kSave},
        {'G', true, false, kGridSnap},
        {'T', false, false, ToolCommands::kMove},
        {'R', false, false, ToolCommands::kRotate},
        {'S', false, false, ToolCommands::kScale},
        {'Z', false, false, kZoomToSelection},
        {VirtualKey::Return, true, false, kWalkthrough},
    };
    return table;
}

// Letters are stored as capitals and compared exactly, so a caller passes 'Z' and not 'z', and
// reports Shift through its flag alone.
int CommandTable::FindAccelerator(int32_t virtualKey, bool control, bool shift, bool alt)
{
    // Accelerators have no field for Alt. Without this test Ctrl+Alt+S would match the entry of
    // Ctrl+S and return kSave.
    if (alt)
        return 0;
    // Both modifiers must equal the entry's, not merely include them: Ctrl+Shift+C finds nothing,
    // although Ctrl+C is Copy. This also makes the order of the entries irrelevant while no two
    // share key and modifiers.
    for (const Accelerator& a : Accelerators())
        if (a.virtualKey == virtualKey && a.control == control && a.shift == shift)
            return a.command;
    return 0;
}

// The position of a bar is its identity: MainMenu asks for bars 0 to 4 by number, so reordering
// them would put commands under the wrong sub-menu.
const std::vector<std::vector<CommandTable::BarEntry>>& CommandTable::AddBars()
{
    // The lambda is called on the spot and only once, which lets the table be computed and still
    // be const.
    static const std::vector<std::vector<BarEntry>> bars = [] {
        const std::vector<std::vector<BarEntry>> contents = {
            {{1206, 16},
             {1209, 17},
             {1208, 18},
             {1221, 44},
             {1228, 49},
             {1210, 20},
             {1235, 48},
             {1216, 27},
             {1217, 19},
             {1239, 54},
             {1240, 55},
             {1205, 26},
             {1222, 14}},
            {{1218, 35}, {1219, 32}, {1220, 31}, {1224, 33}, {1230, 46}, {1231, 47}},
            {{1200, 28},
             {1201, 24},
             {1204, 23},
             {1236, 50},
             {1207, 21},
             {1215, 30},
             {1211, 22},
             {1223, 37},
             {1225, 38}},
            {{1203, 29}, {1202, 39}, {1212, 40}, {1213, 41}, {1214, 42}, {1237, 51}, {1238, 52}},
            {{1233, 15}, {1227, 43}, {1226, 36}, {1229, 45}},
        };
        std::vector<std::vector<BarEntry>> result;
        for (const auto& content : contents) {
            // Undo and Redo are put in front here so that the lists above need not repeat them.
            // The last list, with four entries, becomes a bar of six.
            std::vector<BarEntry> bar = {{kUndo, 0}, {kRedo, 1}};
            bar.insert(bar.end(), content.begin(), content.end());
            result.push_back(std::move(bar));
        }
        return result;
    }();
    return bars;
}

// A gap is marked by -1 here, while a menu separator has id 0, so code that reads both kinds of
// table needs a different test for each.
const std::vector<CommandTable::BarEntry>& CommandTable::ToolBar()
{
    static const std::vector<BarEntry> bar = {{ToolCommands::kMove, 3},
                                              {ToolCommands::kRotate, 4},
                                              {ToolCommands::kScale, 13},
                                              {-1, -1},
                                              {ToolCommands::kPan, 12},
                                              {ToolCommands::kZoom, 10},
                                              {kZoomToSelection, 11},
                                              {ToolCommands::kOrbit, 2},
                                              {-1, -1},
                                              {kGridSnap, 53}};
    return bar;
}

std::string CommandTable::TitleOf(int command)
{
    const std::string text = LoadString(command);
    // Without a line feed, find gives npos and substr returns the whole string, so a one-line
    // string is all title.
    return text.substr(0, text.find('\n'));
}

std::string CommandTable::HoverTextOf(int command)
{
    const std::string text = LoadString(command);
    const size_t first = text.find('\n');
    // A one-line string has no hover text. Going on would make first + 1 wrap round to 0 and
    // return the title instead.
    if (first == std::string::npos)
        return std::string();
    const size_t second = text.find('\n', first + 1);
    // The second argument is a length, not an end position. For "Pan\nMoves the view\nx" the line
    // feeds are at 3 and 18, and 18 - 3 - 1 = 14 characters remain. Without a second line feed the
    // rest of the string is taken.
    return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// The ids come in menu order, not sorted. The accelerators and the tool bar are not walked, as
// their commands all stand in the main menu too; one added only there would be missing from this
// list.
std::vector<int> CommandTable::AllCommands()
{
    std::vector<int> ids;
    // A lambda cannot name itself in its own initializer, so it receives itself as a parameter.
    // The return type must be written out, because the recursive call comes before it could be
    // deduced.
    auto collect = [&ids](const std::vector<MenuEntry>& entries, auto& self) -> void {
        for (const MenuEntry& entry : entries) {
            // The search is needed because the menus overlap: Cut, for one, is in both the main
            // and the context menu.
            if (entry.id > 0 && std::find(ids.begin(), ids.end(), entry.id) == ids.end())
                ids.push_back(entry.id);
            // Runs for plain items as well; their empty list ends the recursion.
            self(entry.items, self);
        }
    };
    collect(MainMenu(), collect);
    collect(ContextMenu(), collect);
    collect(TestMenu().items, collect);
    // The category ids, 1900 to 1904, are added without the duplicate search, so no menu item may
    // use an id in this range.
    for (int id = kCategoryBuilding; id <= kCategoryUtilities; ++id)
        ids.push_back(id);
    return ids;
}
