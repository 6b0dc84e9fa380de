#pragma once

#include <map>
#include <optional>
#include <initializer_list>
#include <string>

// What the main frame's commands do and when they apply: one row per command id of the command table. The frame
// offers a command to the view first and then here; it asks here for every item's text, enabled and checked state
// when it brings its menus up to date.
//
// While the walkthrough runs, the guarded commands do nothing (the tool commands are refused by the scene itself).
// A command whose row is disabled does nothing when it arrives; an id no row has is ignored.
class AppCommands
{
public:
    AppCommands() = delete;

    // The state of the program the states are computed from, gathered once per update.
    struct Context
    {
        bool hasScene = false;
        bool walkthrough = false;
        bool subObjectMode = false;
        int selected = 0;
        bool regionSelected = false;
        bool sculptorSelected = false;
        int topLevelSelected = 0;
        bool parentlessGroupSelected = false;
        bool canPaste = false;
        bool topDown = false;
        bool backPicture = false;
        bool gridSnap = false;
        bool angleSnap = false;
        bool autoDimensions = false;
        int viewMode = -1;
        std::optional<std::string> undoName;
        std::optional<std::string> redoName;
    };
    static Context Gather();

    // An item's state: enabled, checked, and the text that replaces the menu text (empty: the table's text).
    struct State
    {
        bool enabled = true;
        bool checked = false;
        std::string text;
    };
    static State StateOf(int id, const Context& context);

    // Runs the command; false when no row has the id (a disabled row still answers true, doing nothing).
    static bool Execute(int id);

    // What a library above the shell (the dialogs, lists and wizards, the view's own commands) does for a command.
    // A command with a handler is the handler's: its state and its action are asked before the table's own cases.
    // A command of the table whose action is not built into the shell stays disabled until a handler is installed.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void Execute(int id) = 0;
        // Enabled and not checked unless the handler says otherwise.
        virtual State StateOf(int id, const Context& context);
    };
    // Installs the handler of a command (null removes it) and answers the one installed before.
    static Handler* SetHandler(int id, Handler* handler);
    // The installed handler, or null.
    static Handler* FindHandler(int id);
    // Installs a handler for the commands for its own life; the ones installed before come back when it ends.
    class ScopedHandler
    {
    public:
        ScopedHandler(std::initializer_list<int> ids, Handler* handler);
        ~ScopedHandler();
        ScopedHandler(const ScopedHandler&) = delete;
        ScopedHandler& operator=(const ScopedHandler&) = delete;

    private:
        std::map<int, Handler*> previous;
    };

    // The web pages of the build settings: those of the Help menu's three web commands and the technical-support
    // page. An empty address names no page: its web command is disabled, and the support message names none.
    struct WebAddresses
    {
        std::string tutorials;
        std::string updates;
        std::string website;
        std::string support;
    };
    static const WebAddresses& GetWebAddresses();
    // Installs other addresses in place of the build's (tests); answers the ones before.
    static WebAddresses SetWebAddressesForTests(WebAddresses addresses);

    // The recent files of the File menu: commands kRecentFile .. kRecentFile + kMaxRecentFiles - 1 open the entries,
    // newest first.
    static constexpr int kMaxRecentFiles = 4;
    static bool IsRecentFileCommand(int id);
    // The menu text of the entry of a recent-file command ("&1 path"); empty when the list has no such entry.
    static std::string RecentFileText(int id);
};
