#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The main frame's tables of commands: the main menu, the context menu, the keyboard accelerators, the add bars
// and the tool bar. Every menu item, button and accelerator reaches the program as its command id; the texts keep
// the mnemonic ("&") and the shortcut text after a tab. The commands of the tools, and the button table that ties
// them to tool classes, object classes and button images, stand beside the tools' base (ToolCommands).
class CommandTable
{
public:
    CommandTable() = delete;

    // Command ids the frame and its tests name.
    static constexpr int kNew = 57600;
    static constexpr int kOpen = 57601;
    static constexpr int kSave = 57603;
    static constexpr int kSaveAs = 57604;
    static constexpr int kPrintSetup = 57606;
    static constexpr int kPrint = 57607;
    static constexpr int kRecentFile = 57616;
    static constexpr int kAbout = 57664;
    static constexpr int kExit = 57665;
    static constexpr int kHelpIndex = 57666;
    static constexpr int kCopy = 57634;
    static constexpr int kCut = 57635;
    static constexpr int kPaste = 57637;
    static constexpr int kUndo = 57643;
    static constexpr int kRedo = 57644;
    static constexpr int kDelete = 3000;
    static constexpr int kSelectAll = 3001;
    static constexpr int kSelectNone = 3002;
    static constexpr int kBringToTop = 3003;
    static constexpr int kSendToBottom = 3004;
    static constexpr int kGroup = 3007;
    static constexpr int kUngroup = 3008;
    static constexpr int kSculptToTop = 3181;
    static constexpr int kSculptToBottom = 3182;
    static constexpr int kZoomToSelection = 1351;
    static constexpr int kBackPicture = 1353;
    static constexpr int kShowHide = 1400;
    static constexpr int kDimensions = 1401;
    static constexpr int kGridSnap = 1402;
    static constexpr int kAngleSnap = 1403;
    static constexpr int kSnapSettings = 1404;
    static constexpr int kWallpaper = 1405;
    static constexpr int kScreenSaver = 1406;
    static constexpr int kTerrainSettings = 1407;
    static constexpr int kTopDown = 2200;
    static constexpr int kPerspective = 2201;
    static constexpr int kWalkthrough = 2202;
    static constexpr int kCreateMovie = 3107;
    static constexpr int kPrintScreenShot = 3136;
    static constexpr int kEnvironmentSettings = 3152;
    static constexpr int kProgramSettings = 3154;
    static constexpr int kWelcomeMenu = 3157;
    static constexpr int kOpenSample = 3158;
    static constexpr int kHelpContents = 3161;
    static constexpr int kHelpSearch = 3163;
    static constexpr int kContextHelp = 3165;
    static constexpr int kTechnicalSupport = 3171;
    static constexpr int kWebsite = 3173;
    static constexpr int kTutorials = 3178;
    static constexpr int kUpdates = 3179;
    static constexpr int kMaterialList = 3185;
    static constexpr int kPlantZones = 3197;
    static constexpr int kPrintToScale = 3208;
    static constexpr int kPlantGrowth = 3211;
    static constexpr int kForceCrash = 3212;
    static constexpr int kCategoryBuilding = 1900;
    static constexpr int kCategoryUtilities = 1904;

    // A menu entry: a command (id > 0, its text), a separator (id 0) or a sub-menu (id -1, its text and items).
    struct MenuEntry
    {
        int id = 0;
        std::string text;
        std::vector<MenuEntry> items;
    };
    // The main menu's top-level entries in order: "&File", "&Edit", "Add", "Settings", "&View", "Tools", "&Help".
    // The test menu is not among them (its commands reach the frame only by id).
    static const std::vector<MenuEntry>& MainMenu();
    // The hidden "Test" menu, for the record: its commands and texts.
    static const MenuEntry& TestMenu();
    // The items of the context menu.
    static const std::vector<MenuEntry>& ContextMenu();

    // An accelerator: the virtual key with Ctrl and Shift as they must be held.
    struct Accelerator
    {
        int32_t virtualKey;
        bool control;
        bool shift;
        int command;
    };
    static const std::vector<Accelerator>& Accelerators();
    // The command of a key with its modifiers (Alt held: none); 0 when no accelerator has it.
    static int FindAccelerator(int32_t virtualKey, bool control, bool shift, bool alt);

    // A button of a bar: command and image; {-1, -1} is a gap.
    struct BarEntry
    {
        int command;
        int image;
    };
    // The five add bars (Building, Terrain, Landscape, Water Features, Utilities), each starting with Undo and
    // Redo, and the tool bar.
    static const std::vector<std::vector<BarEntry>>& AddBars();
    static const std::vector<BarEntry>& ToolBar();

    // The first line of a command's string: its title.
    static std::string TitleOf(int command);
    // The text after the first line feed up to the next: what the status line shows while the item is
    // highlighted.
    static std::string HoverTextOf(int command);
    // Every command id of the tables (menus, the test menu, the category tabs), each once.
    static std::vector<int> AllCommands();
};
