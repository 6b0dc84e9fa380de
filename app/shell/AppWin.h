#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/MainFrame.h"
#include "app/controls/Bitmap.h"
#include "app/controls/ButtonBar.h"
#include "app/controls/CommandIconHost.h"
#include "app/controls/StatusBar.h"
#include "app/controls/TabStrip.h"
#include "app/document/tools/ToolCommands.h"
#include "app/shell/CommandTable.h"

class QAction;
class QCloseEvent;
class QMenu;
class PropertyPanel;

// The program's main window. It holds the 3D view and lays out the editor's
// chrome around it: the status line at the bottom, the object-family tabs and
// their add bars at the top, the side panel's column on the right, the tool bar
// on the left and the view-mode tabs under the view, over the skin with its
// frames. It keeps the buttons' states and the status line with the current
// tool, keeps the sizing flag while the user sizes or moves it, follows the application's activation (and, during a full-screen
// walkthrough, returns to full screen or leaves it), stores its placement when
// it closes and ends the main loop.
class AppWin : public QMainWindow, public MainFrame
{
public:
    // The smallest size the user can give the frame.
    static constexpr int kMinWidth = 660;
    static constexpr int kMinHeight = 600;
    // A size or move of the frame on the screen ends this long after its last event.
    static constexpr int kSizingSettleMs = 250;
    // Deactivated sooner than this after going full screen, the walkthrough
    // takes the focus back instead of leaving full screen.
    static constexpr uint32_t kFullscreenGraceMs = 3000;
    // The margin around the view and between the chrome's parts.
    static constexpr int kMargin = 8;
    // The side panel's column.
    static constexpr int kPanelWidth = 243;
    // The bar buttons' width.
    static constexpr int kButtonWidth = 39;
    // The bars' pictures: the buttons' frame strip and its mask, the icon strip and its mask; the tabs.
    static constexpr uint32_t kFrameStrip = 2070;
    static constexpr uint32_t kFrameMask = 2129;
    static constexpr uint32_t kIconStrip = 2128;
    static constexpr uint32_t kIconMask = 2130;
    // The add bars in the order of the category commands 1900 to 1904.
    static constexpr int kAddBarCount = 5;
    // The settings entry of the placement.
    static constexpr const char* kPlacementKey = "AppWindow";

    // The frame, hidden, with its title (string 1107) and the program's icon;
    // it becomes the application's main frame.
    AppWin();
    ~AppWin() override;

    // The program's frame, or null.
    static AppWin* Get();

    // Creates what does not exist yet: the view-mode tab strip, the view
    // (through the object table) and with it the viewport and the device (the
    // view-mode tab follows the view's mode), the bars' pictures, the status line
    // and the category tab strip; the five add bars and the tool bar are built
    // again every time (in the skin's colours now). Fatal "Error creating view"
    // when the view cannot be made.
    void CreateChildren();
    // Places the children in the client area.
    void Layout();
    // Shows the frame by the stored placement (exactly 44 bytes), else
    // maximised.
    void RestorePlacement();
    // The placement of the frame now, in the settings' form (44 bytes); false when the frame has no geometry yet.
    bool ReadPlacement(std::vector<uint8_t>& bytes) const;
    // Shows the frame restored, then by the placement (maximised when it says so); a placement that does not
    // decode or cannot be shown leaves the frame restored where it is.
    void ApplyPlacement(const std::vector<uint8_t>& bytes);
    // Shows or hides the editor's chrome around the view: the status line, the tab strips, the bars and the menu
    // bar; hiding deletes the side panel. Hidden while the walkthrough runs inside the frame. Nothing when the
    // status line already shows as asked.
    void ShowEditorControls(bool show);
    bool IsChromeShown() const { return chromeShown; }

    // Replaces the side panel: the panel's widget (a panel that is also a widget) goes into the column, the one
    // before is deleted. Null shows the installed factory's empty panel and does nothing while an empty panel is
    // shown; without a factory it removes the panel.
    void SetPanel(std::unique_ptr<PropertyPanel> panel);
    PropertyPanel* GetPanel() const { return panel.get(); }
    // The column the side panel fills (the client area's coordinates); empty before the first layout.
    QRect GetPanelRect() const { return panelRect; }

    // A category command (1900 to 1904): its tab becomes current, its add bar shows and the others hide.
    void ShowAddBar(int categoryCommand);
    // The scheme's background becomes the skin's, the bars are built again in its colours, the frame redrawn.
    void SetColorScheme(int32_t scheme);

    // The chrome's parts; null while they do not exist.
    StatusBar* GetStatusBar() const { return statusBar.get(); }
    TabStrip* GetCategoryTabs() const { return categoryTabs.get(); }
    TabStrip* GetViewTabs() const { return viewTabs.get(); }
    ButtonBar* GetAddBar(int index) const { return addBars[static_cast<size_t>(index)].get(); }
    ButtonBar* GetToolBar() const { return toolBar.get(); }
    // The client area (the chrome's parent).
    QWidget* GetClient() const { return client; }

    // Application activation: while the device, the scene and the view exist
    // the change is handled after the current event (OnActivated,
    // OnDeactivated); otherwise the active flag follows it at once.
    void OnApplicationStateChanged(Qt::ApplicationState state);
    // The program became active: during a full-screen walkthrough the
    // walkthrough returns to full screen (unless a dialog is the active window).
    void OnActivated();
    // The program lost the activation: during a full-screen walkthrough,
    // within 3 s of going full screen the walkthrough window takes the focus
    // back; later the device leaves full screen and the frame is minimised.
    void OnDeactivated();

    // The item selected on the view-mode tab strip.
    int GetViewTab() const { return viewTab; }
    bool IsLayoutChanged() const { return layoutChanged; }
    // Ends the sizing now (the settle timer's work).
    void EndSizing();

    // ---- Commands ----

    // Routes a command: the view first, then the frame's table. An id no row has is ignored (false).
    bool OnCommand(int id);
    // The command of a key pressed while the view has the keyboard focus (the accelerators); true when it was
    // one and ran.
    bool OnAccelerator(int qtKey, uint32_t qtModifiers);
    // Shows the context menu at a screen point (nothing while the walkthrough runs).
    void ShowContextMenu(const QPoint& screenPoint);
    // The image index of the button-table row of the object class; -1 when none.
    int FindButtonImage(int objectClassId) const;
    // The command of the button-table row of the tool class; 0 when none.
    int FindCommandOfTool(int toolClassId) const;
    const std::vector<ToolCommands::ButtonRow>& GetButtonTable() const { return buttonTable; }

    // Help commands of ShowHelp.
    static constexpr int kHelpContents = 1;
    static constexpr int kHelpIndex = 2;
    static constexpr int kHelpSearch = 3;
    static constexpr int kHelpContext = 15;
    // Opens a page of the help folder through the desktop's opener: 1 "index.html", 2 "keywords.html",
    // 3 "search.html", 15 "context/<topic>.html" (the index when that page is missing). Nothing when the help
    // folder has no index, or while the walkthrough runs. A page that no program of the desktop opens is told in a
    // message box naming the page's path.
    void ShowHelp(int command, int topic);
    // A help topic: ShowHelp(15, id) unless the walkthrough runs.
    void ShowHelpTopic(int contextId);
    // Hands a web address or a path to the desktop's opener; one that is not opened is logged.
    bool OpenExternal(const std::string& target);

    // The menu items of a command: those of the main menu and of the context menu.
    std::vector<QAction*> ActionsOf(int id) const;
    QMenu* GetContextMenu() const { return contextMenu.get(); }

    // ---- MainFrame ----

    QWidget* GetWidget() override { return this; }
    // Sizing or laying out, or being placed while the view's window waits for the size the frame's layout gave it.
    bool IsSizing() const override;
    bool IsMinimized() const override;
    bool OwnsActiveWindow() const override;
    void SelectViewTab(int command) override;
    void UpdateCommandUI() override;
    void PostClose() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // A key no widget of the frame took: it reaches the frame while the view's window is still being given the keys
    // back (a menu or a dialog has just closed), and is the view's accelerator.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A size or move event of the frame on the screen: sizing until the settle timer ends it. The sizes and moves
    // of a frame not on the screen yet are its placement: it is placing until then, and draws as soon as its view's
    // window has its size (the settle timer still ends the placing when that size never comes). A frame shown
    // maximised is placed until the window manager has given it a size other than the one it was shown at.
    void BeginSizing();
    // The menu bar and the context menu from the command table.
    void BuildMenus();
    void AddMenuEntries(QMenu* menu, const std::vector<CommandTable::MenuEntry>& entries);
    // The highlighted item's hover text shows on the status line.
    void OnActionHovered(QAction* action);
    // A menu closed: the status line shows the tool's prompt again.
    void OnMenuClosed();
    // The client area's background: the skin with its frames along the category strip and the status line and
    // around the view and the side panel (not while sizing), kept until the layout changes.
    void PaintBackground();
    // A bar's or a tab strip's command.
    void OnControlCommand(int id);
    // The buttons' states after a change: every button up, the disabled commands' buttons disabled, the current
    // tool's button down, Grid snap down while it is on.
    void UpdateButtonStates();
    // Places a child at the rectangle (client coordinates): true when it moved or changed its size.
    bool Place(QWidget* child, const QRect& rect);
    // Gives the keyboard back to the view once a menu, a pop-up or a dialog of ours has closed and the frame's own
    // window has the keyboard (accelerators act only while the view has it), unless a text field of the frame had
    // the focus before. Asked again every kViewFocusRetryMs until the view's window has the keys, at most
    // kViewFocusTries times.
    void ScheduleViewFocus();
    void RestoreViewFocus();

    QWidget* client = nullptr;
    QTimer sizingTimer;
    bool sizing = false;
    bool placing = false;
    // The size the frame was shown at, asked to be maximised, until the window manager gives it another; empty
    // otherwise.
    QSize shownBeforeMaximised;
    // Layout() is under way: the view's window may be between its old size and its new one.
    int layingOut = 0;
    bool layoutChanged = true;
    int viewTab = 2201;
    std::vector<ToolCommands::ButtonRow> buttonTable;
    std::unique_ptr<QMenu> contextMenu;
    std::unordered_map<int, std::vector<QAction*>> commandActions;
    std::string hoverText;
    bool helpAsked = false;
    bool chromeShown = true;
    std::unique_ptr<StatusBar> statusBar;
    std::unique_ptr<TabStrip> categoryTabs;
    std::unique_ptr<TabStrip> viewTabs;
    Bitmap frameStrip;
    Bitmap frameMask;
    std::unique_ptr<ButtonBar> addBars[kAddBarCount];
    std::unique_ptr<ButtonBar> toolBar;
    std::unique_ptr<PropertyPanel> panel;
    QRect panelRect;
    QImage background;
    // The frame's widget that had the focus last, its menus left out (null: the view's window had the keys).
    QPointer<QWidget> lastFocus;
    static constexpr int kViewFocusRetryMs = 50;
    static constexpr int kViewFocusTries = 40;
    QTimer viewFocusTimer;
    int viewFocusTries = 0;

    // The toolbar icons of the commands, for the skin's command icons (combo box entries): the button table's image
    // of a command in the icon strip 2128 with its mask 2130.
    class CommandIcons : public CommandIconHost
    {
    public:
        explicit CommandIcons(const AppWin& frame);
        int FindButtonImage(int commandId) override;
        const Bitmap* IconStrip() override;
        const Bitmap* IconMask() override;

    private:
        const AppWin& frame;
        Bitmap strip;
        Bitmap mask;
    };
    CommandIcons commandIcons{*this};
    ScopedInstall<CommandIconHost> commandIconsInstall{&commandIcons};
};
