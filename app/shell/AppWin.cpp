#include "app/shell/AppWin.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QWindow>

#include "app/base/App.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/dialogs/DesktopOpen.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"
#include "app/shell/AppCommands.h"
#include "app/shell/WindowPlacement.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/base/ClassTable.h"
#include "core/base/TickPath.h"
#include "core/base/TimeMs.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/window/LiveviewWin.h"
#include "core/text/PathUtils.h"
#include "platform/input/QtKeyTable.h"
#include "platform/process/QtDesktopOpener.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/SettingsStore.h"
#include "platform/widgets/WindowUtils.h"

namespace {

// String-table texts: the frame's title; the help page that no program of the desktop opened.
constexpr int kTitleString = 1107;
constexpr int kHelpNotShownMessage = 6520;
// The view-mode tabs: top-down, perspective, walkthrough; their pictures (normal, selected, hover).
constexpr int kTopDownTab = 2200;
constexpr uint32_t kViewTabPictures[3] = {2053, 2055, 2054};
// The object-family tabs (the category commands 1900 to 1904) and their pictures.
constexpr uint32_t kCategoryTabPictures[3] = {2052, 2050, 2049};

// The activation changes handled after the current event.
const QEvent::Type kActivatedEvent = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 0x405));
const QEvent::Type kDeactivatedEvent = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 0x406));

bool WalkthroughRunning()
{
    return RenderHost::Get().IsWalkthroughRunning();
}

// A field the user types text into: its keys are its own.
bool IsTextField(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return box->isEditable();
    return false;
}

// A dialog or a pop-up of the program is the active window.
bool DialogActive()
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    const QWidget* active = QApplication::activeWindow();
    return active && (active->windowType() == Qt::Dialog || active->windowType() == Qt::Popup ||
                      active->windowType() == Qt::Sheet);
}

} // namespace

AppWin::AppWin()
{
    App::Get().SetMainFrame(this);
    setWindowTitle(QString::fromStdString(LoadString(kTitleString)));
    setWindowIcon(QApplication::windowIcon());
    setMinimumSize(kMinWidth, kMinHeight);
    setFocusPolicy(Qt::StrongFocus);
    client = new QWidget(this);
    // The client paints all of itself with the skin (PaintBackground), the view's place included while the view's
    // window has shown nothing yet: the frame's own fill of its whole window under it would only be painted over.
    client->setAttribute(Qt::WA_OpaquePaintEvent);
    client->installEventFilter(this);
    setCentralWidget(client);

    sizingTimer.setSingleShot(true);
    sizingTimer.setInterval(kSizingSettleMs);
    QObject::connect(&sizingTimer, &QTimer::timeout, this, [this] { EndSizing(); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState state) { OnApplicationStateChanged(state); });
        App::Get().SetActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    }

    // The keys reach the view again after a menu, a pop-up or a dialog of ours (RestoreViewFocus).
    viewFocusTimer.setInterval(kViewFocusRetryMs);
    QObject::connect(&viewFocusTimer, &QTimer::timeout, this, [this] { RestoreViewFocus(); });
    if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        widgets->installEventFilter(this);
        QObject::connect(widgets, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window && window == windowHandle())
                ScheduleViewFocus();
            else if (View* view = View::Current(); view && window && window == view->GetViewport())
                lastFocus = nullptr;
        });
        QObject::connect(widgets, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now != this && now->window() == this && !qobject_cast<QMenuBar*>(now) &&
                !qobject_cast<QMenu*>(now))
                lastFocus = now;
        });
    }
    buttonTable = ToolCommands::ButtonTable();
    BuildMenus();
}

AppWin::~AppWin()
{
    if (App::Get().GetMainFrame() == this)
        App::Get().SetMainFrame(nullptr);
}

AppWin* AppWin::Get()
{
    return dynamic_cast<AppWin*>(App::Get().GetMainFrame());
}

// ---- Children and layout ----

void AppWin::CreateChildren()
{
    if (!viewTabs) {
        viewTabs = std::make_unique<TabStrip>(client, std::vector<int>{kTopDownTab, kTopDownTab + 1, kTopDownTab + 2},
                                              kViewTabPictures[0], kViewTabPictures[1], kViewTabPictures[2], true);
        viewTabs->SelectItem(viewTab);
        viewTabs->setVisible(chromeShown);
    }
    if (!View::Current()) {
        Control* control = App::Get().CreateObject(ClassIds::View);
        auto* view = dynamic_cast<View*>(control);
        if (!view)
            App::Fatal("Error creating view");
        const QRect area = client->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        view->Create(client, area.isValid() ? area : QRect(0, 0, 1, 1));
        SelectViewTab(kTopDownTab + view->GetViewMode());
    }
    if (frameStrip.IsEmpty())
        frameStrip = Bitmap(kFrameStrip);
    if (frameMask.IsEmpty())
        frameMask = Bitmap(kFrameMask);
    if (!statusBar) {
        statusBar = std::make_unique<StatusBar>(client);
        statusBar->setVisible(chromeShown);
    }
    if (!categoryTabs) {
        std::vector<int> categories;
        for (int id = CommandTable::kCategoryBuilding; id <= CommandTable::kCategoryUtilities; ++id)
            categories.push_back(id);
        categoryTabs = std::make_unique<TabStrip>(client, categories, kCategoryTabPictures[0], kCategoryTabPictures[1],
                                                  kCategoryTabPictures[2], false);
        categoryTabs->setVisible(chromeShown);
    }
    // The bars are built again every time: their pictures hold the skin's colours.
    const Bitmap* icons = commandIcons.IconStrip();
    const Bitmap* iconMask = commandIcons.IconMask();
    const auto entriesOf = [](const std::vector<CommandTable::BarEntry>& bar) {
        std::vector<ButtonBar::Entry> entries;
        for (const CommandTable::BarEntry& entry : bar)
            entries.push_back({entry.command, entry.image});
        return entries;
    };
    const std::vector<std::vector<CommandTable::BarEntry>>& bars = CommandTable::AddBars();
    for (size_t k = 0; k < static_cast<size_t>(kAddBarCount) && k < bars.size(); ++k) {
        addBars[k] =
            std::make_unique<ButtonBar>(client, entriesOf(bars[k]), frameStrip, frameMask, icons ? *icons : Bitmap(),
                                        iconMask ? *iconMask : Bitmap(), kButtonWidth, false, QPoint(0, 0));
    }
    toolBar = std::make_unique<ButtonBar>(client, entriesOf(CommandTable::ToolBar()), frameStrip, frameMask,
                                          icons ? *icons : Bitmap(), iconMask ? *iconMask : Bitmap(), kButtonWidth,
                                          true, QPoint(0, 0));
    toolBar->setVisible(chromeShown);
    layoutChanged = true;
    Layout();
    UpdateButtonStates();
    ShowAddBar(categoryTabs->GetSelectedId());
}

bool AppWin::Place(QWidget* child, const QRect& rect)
{
    if (child->geometry() == rect)
        return false;
    child->setGeometry(rect);
    return true;
}

void AppWin::Layout()
{
    View* view = View::Current();
    if (!view)
        return;
    ++layingOut;
    QRect r = client->rect();
    bool moved = false;
    // The status line at the bottom, two lines high.
    if (statusBar && !statusBar->isHidden()) {
        const int height = 2 * UIValues::LineHeight();
        moved |= Place(statusBar.get(), QRect(r.left(), r.bottom() + 1 - height, r.width(), height));
        r.setBottom(statusBar->geometry().top() - 1);
    }
    r.setBottom(r.bottom() - kMargin);
    // The category tabs at the top, the add bars in the band under them.
    if (categoryTabs && !categoryTabs->isHidden()) {
        moved |= Place(categoryTabs.get(), QRect(r.left(), r.top(), categoryTabs->width(), categoryTabs->height()));
        r.setTop(categoryTabs->geometry().bottom() + 1 + kMargin);
        const int band = addBars[0] ? addBars[0]->height() : 0;
        for (const std::unique_ptr<ButtonBar>& bar : addBars)
            if (bar)
                moved |= Place(bar.get(), QRect(r.left(), r.top(), bar->width(), band));
        r.setTop(r.top() + band);
    }
    // The side panel's column on the right, down to the view-mode tabs' top, inside the margin.
    const int viewTabsHeight = viewTabs ? viewTabs->height() : 0;
    panelRect = QRect(QPoint(r.right() + 1 - kPanelWidth + kMargin, r.top() + kMargin),
                      QPoint(r.right() - kMargin, r.bottom() + kMargin - viewTabsHeight - kMargin));
    if (panel)
        if (auto* widget = dynamic_cast<QWidget*>(panel.get())) {
            moved |= Place(widget, panelRect);
            widget->show();
        }
    r.setRight(r.right() - kPanelWidth);
    // The tool bar on the left.
    if (toolBar && !toolBar->isHidden()) {
        moved |= Place(toolBar.get(), QRect(r.left(), r.top(), toolBar->width(), r.height()));
        r.setLeft(toolBar->geometry().right() + 1);
    }
    // The view-mode tabs under the view at its left.
    if (viewTabs && !viewTabs->isHidden()) {
        moved |= Place(viewTabs.get(), QRect(r.left() + kMargin, r.bottom() + 1 - viewTabs->height(), viewTabs->width(),
                                             viewTabs->height()));
        r.setBottom(viewTabs->geometry().top() - 1);
    }
    // The view inside the margins.
    const QRect area(QPoint(r.left() + kMargin, r.top() + kMargin), QPoint(r.right() - kMargin, r.bottom()));
    moved |= MoveWindowToRect(client, view, area.isValid() ? area : QRect(r.left() + kMargin, r.top() + kMargin, 1, 1));
    if (moved) {
        layoutChanged = true;
        client->update();
    }
    --layingOut;
}

void AppWin::PaintBackground()
{
    const QSize size = client->size();
    if (layoutChanged || background.size() != size) {
        // A picture of the same size, held nowhere else, is painted over where it is: the skin's fill is opaque and
        // covers all of it, where a new one would be some 5 MB of fresh pages made while the old one still lives.
        if (background.size() != size || !background.isDetached())
            background = Bitmap::MakeOffscreen(size.width(), size.height());
        if (background.isNull()) {
            // Without a picture the client shows the window's colour, as the frame's fill beneath it would.
            QPainter(client).fillRect(client->rect(), client->palette().window());
            return;
        }
        const UISkin& skin = UISkin::Current();
        const QPoint origin = UISkin::ScreenOrigin(client);
        QPainter painter(&background);
        skin.FillBackground(painter, background.rect(), origin);
        if (!sizing) {
            const auto frame = [&](QRect rect, int mode) {
                if (rect.isValid())
                    skin.DrawFrameOverBackground(painter, rect, origin + rect.topLeft(), mode);
            };
            // A ledge under the category tabs and one over the status line, the width of the frame.
            if (categoryTabs && !categoryTabs->isHidden())
                frame(QRect(0, categoryTabs->geometry().bottom() + 1, size.width(), kMargin), UISkin::kBottomBand);
            if (statusBar && !statusBar->isHidden())
                frame(QRect(0, statusBar->geometry().top() - kMargin, size.width(), kMargin), UISkin::kTopBand);
            if (View* view = View::Current())
                frame(view->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin), UISkin::kWholeFrame);
            if (chromeShown && panelRect.isValid())
                frame(panelRect.adjusted(-kMargin, -kMargin, kMargin, kMargin), UISkin::kWholeFrame);
            layoutChanged = false;
        }
    }
    QPainter window(client);
    window.drawImage(0, 0, background);
}

BRELLOW_TICK_PATH bool AppWin::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == client && e->type() == QEvent::Resize) {
        layoutChanged = true;
        Layout();
    }
    // The client area around the view shows the skin with its frames.
    if (watched == client && e->type() == QEvent::Paint) {
        PaintBackground();
        return true;
    }
    // The bars' and the tab strips' commands reach the frame.
    if (watched == client && e->type() == ControlEvent::EventType()) {
        const auto* notification = static_cast<ControlEvent*>(e);
        if (notification->Message() == ControlEvent::kCommand)
            OnControlCommand(notification->Id());
        return true;
    }
    // A menu or another pop-up closed: once it is gone, the view takes the keys back.
    if (e->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
        ScheduleViewFocus();
    return QMainWindow::eventFilter(watched, e);
}

void AppWin::ScheduleViewFocus()
{
    viewFocusTries = 0;
    viewFocusTimer.start();
}

void AppWin::RestoreViewFocus()
{
    View* view = View::Current();
    Viewport* viewport = view ? view->GetViewport() : nullptr;
    const QWindow* focus = QGuiApplication::focusWindow();
    // Nothing to do: the view has the keys, the walkthrough runs, or a pop-up or a dialog is open (its own end asks
    // again); a text field of the frame had the keys (its letters are the user's) or has them now; another window
    // has the keys.
    if (!viewport || focus == viewport || WalkthroughRunning() || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget() || IsTextField(lastFocus) || IsTextField(QApplication::focusWidget()) ||
        (focus && focus != windowHandle()) || ++viewFocusTries > kViewFocusTries) {
        viewFocusTimer.stop();
        return;
    }
    // No window has the keys yet (the pop-up's keyboard is being given back): ask again in a moment.
    if (!focus)
        return;
    // The view's window is a window of its own inside the frame: the focus of the frame's widgets does not reach it
    // by itself. The window manager may still be giving the frame its focus when the view asks: it asks again until
    // its window has the keys.
    view->setFocus(Qt::OtherFocusReason);
    viewport->requestActivate();
}

AppWin::CommandIcons::CommandIcons(const AppWin& owner) : frame(owner), strip(2128), mask(2130) {}

int AppWin::CommandIcons::FindButtonImage(int commandId)
{
    for (const ToolCommands::ButtonRow& row : frame.buttonTable)
        if (row.command == commandId)
            return row.image;
    // The side panel's title asks by its object class (class ids lie below the command ids).
    return frame.FindButtonImage(commandId);
}

const Bitmap* AppWin::CommandIcons::IconStrip()
{
    return strip.IsEmpty() ? nullptr : &strip;
}

const Bitmap* AppWin::CommandIcons::IconMask()
{
    return mask.IsEmpty() ? nullptr : &mask;
}

void AppWin::RestorePlacement()
{
    std::vector<uint8_t> bytes;
    WindowPlacement placement;
    if (SettingsStore::Get().GetBinary(Settings::kSection, kPlacementKey, bytes) &&
        WindowPlacement::Decode(bytes, placement) && placement.HasUsableRect()) {
        setGeometry(
            QRect(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top));
        if (placement.showCmd == WindowPlacement::kShowMaximized)
            showMaximized();
        else
            showNormal();
    } else {
        showMaximized();
    }
    const QWindow* window = windowHandle();
    if (isMaximized() && !(window && window->isExposed()))
        shownBeforeMaximised = size();
    update();
}

void AppWin::ApplyPlacement(const std::vector<uint8_t>& bytes)
{
    WindowPlacement placement;
    if (!WindowPlacement::Decode(bytes, placement) || !placement.HasUsableRect()) {
        showNormal();
        return;
    }
    const QRect normal(placement.left, placement.top, placement.right - placement.left,
                       placement.bottom - placement.top);
    if (placement.showCmd == WindowPlacement::kShowMaximized) {
        // A frame that is maximised already is left alone: taking it out of the maximised state and back at once
        // lets the window manager settle on the normal size of the two.
        if (!isMaximized() || isFullScreen() || isMinimized()) {
            if (isFullScreen() || isMinimized())
                showNormal();
            setGeometry(normal);
            showMaximized();
        }
    } else {
        showNormal();
        setGeometry(normal);
    }
    update();
}

void AppWin::ShowEditorControls(bool show)
{
    if (show == chromeShown)
        return;
    chromeShown = show;
    for (QWidget* part :
         std::initializer_list<QWidget*>{statusBar.get(), categoryTabs.get(), toolBar.get(), viewTabs.get()})
        if (part)
            part->setVisible(show);
    if (show) {
        // The current category's add bar comes back with the others, the side panel with the selection's panel.
        if (categoryTabs)
            ShowAddBar(categoryTabs->GetSelectedId());
        if (Scene* scene = Scene::Get())
            scene->UpdatePanelForSelection();
        if (!panel)
            SetPanel(nullptr);
    } else {
        for (const std::unique_ptr<ButtonBar>& bar : addBars)
            if (bar)
                bar->hide();
        panel.reset();
    }
    if (QWidget* bar = menuWidget())
        bar->setVisible(show);
    layoutChanged = true;
    Layout();
    client->update();
}

void AppWin::SetPanel(std::unique_ptr<PropertyPanel> next)
{
    // Null shows the empty panel (the installed factory's), nothing when it is shown already; without a factory it
    // removes the panel.
    if (!next) {
        if (panel && panel->IsEmpty())
            return;
        next = PropertyPanelFactory::Get().CreateEmpty();
        if (!next && !panel)
            return;
    }
    panel.reset();
    panel = std::move(next);
    if (auto* widget = dynamic_cast<QWidget*>(panel.get())) {
        widget->setParent(client);
        widget->setVisible(chromeShown);
    }
    layoutChanged = true;
    Layout();
    client->update();
}

void AppWin::ShowAddBar(int categoryCommand)
{
    const int index = categoryCommand - CommandTable::kCategoryBuilding;
    if (index < 0 || index >= kAddBarCount)
        return;
    if (categoryTabs)
        categoryTabs->SelectItem(categoryCommand);
    for (int k = 0; k < kAddBarCount; ++k)
        if (ButtonBar* bar = addBars[k].get())
            bar->setVisible(chromeShown && k == index);
}

void AppWin::SetColorScheme(int32_t scheme)
{
    uint32_t bitmapId = 0;
    GetColorSchemeResources(scheme, &bitmapId, nullptr);
    UISkin::Current().SetBackgroundBitmap(bitmapId);
    CreateChildren();
    layoutChanged = true;
    client->update();
    UISkin::RedrawWindows();
}

void AppWin::OnControlCommand(int id)
{
    OnCommand(id);
}

void AppWin::UpdateButtonStates()
{
    std::vector<ButtonBar*> bars;
    for (const std::unique_ptr<ButtonBar>& bar : addBars)
        if (bar)
            bars.push_back(bar.get());
    if (toolBar)
        bars.push_back(toolBar.get());
    // Every button up, then the commands that cannot run now disabled.
    const AppCommands::Context context = AppCommands::Gather();
    for (ButtonBar* bar : bars) {
        bar->ClearButtonStates();
        for (int k = 0; k < bar->ButtonCount(); ++k)
            if (!AppCommands::StateOf(bar->ButtonCommand(k), context).enabled)
                bar->SetButtonState(bar->ButtonCommand(k), ButtonBar::kDisabled);
    }
    // The current tool's button shows down: an add tool's in every add bar, a tool of the tool bar there.
    const Scene* scene = Scene::Get();
    if (const Tool* tool = scene ? scene->GetTool() : nullptr) {
        int toolClass = tool->GetClassId();
        if (toolClass != 0 && toolClass == ClassIds::SubMoveTool)
            toolClass = ClassIds::MoveTool;
        else if (toolClass != 0 && toolClass == ClassIds::SubRotateTool)
            toolClass = ClassIds::RotateTool;
        else if (toolClass != 0 && toolClass == ClassIds::SubScaleTool)
            toolClass = ClassIds::ScaleTool;
        const int command = FindCommandOfTool(toolClass);
        if (ToolCommands::IsAddCommand(command)) {
            for (const std::unique_ptr<ButtonBar>& bar : addBars)
                if (bar)
                    bar->SetButtonState(command, ButtonBar::kDown);
        } else if (command >= ToolCommands::kFirstToolCommand && command <= ToolCommands::kLastToolCommand && toolBar) {
            toolBar->SetButtonState(command, ButtonBar::kDown);
        }
    }
    if (toolBar && context.gridSnap)
        toolBar->SetButtonState(CommandTable::kGridSnap, ButtonBar::kDown);
}

bool AppWin::ReadPlacement(std::vector<uint8_t>& bytes) const
{
    QRect normal = normalGeometry();
    if (!normal.isValid())
        normal = geometry();
    if (!normal.isValid())
        return false;
    WindowPlacement placement;
    placement.showCmd = isMaximized() ? WindowPlacement::kShowMaximized : WindowPlacement::kShowNormal;
    placement.left = normal.x();
    placement.top = normal.y();
    placement.right = normal.x() + normal.width();
    placement.bottom = normal.y() + normal.height();
    bytes = placement.Encode();
    return true;
}

// ---- Sizing ----

void AppWin::BeginSizing()
{
    // A frame the window system does not show yet is being placed: shown where it was left, maximised, put in its
    // border by the window manager. Nobody can be dragging its edge, so its first frame does not wait for a settle
    // meant for the user's drags, only for its view's window to take its size.
    const QWindow* window = windowHandle();
    if (window && window->isExposed())
        sizing = true;
    else
        placing = true;
    sizingTimer.start();
}

void AppWin::EndSizing()
{
    sizingTimer.stop();
    if (!sizing && !placing)
        return;
    sizing = false;
    placing = false;
    shownBeforeMaximised = QSize();
    if (View* view = View::Current()) {
        if (Viewport* viewport = view->GetViewport())
            viewport->SetDirty();
    }
    update();
}

void AppWin::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    BeginSizing();
    layoutChanged = true;
    Layout();
    // Placed by the window manager, the frame gave its view the size of its first frame.
    if (placing)
        if (View* view = View::Current())
            if (Viewport* viewport = view->GetViewport())
                viewport->DrawFirstFrameNow();
}

void AppWin::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    BeginSizing();
}

// ---- Activation ----

void AppWin::OnApplicationStateChanged(Qt::ApplicationState state)
{
    const bool activated = state == Qt::ApplicationActive;
    App& app = App::Get();
    if (app.GetDevice() && app.GetScene() && View::Current())
        QCoreApplication::postEvent(this, new QEvent(activated ? kActivatedEvent : kDeactivatedEvent));
    else
        app.SetActive(activated);
}

void AppWin::OnActivated()
{
    App::Get().SetActive(true);
    const Settings* settings = Settings::Get();
    if (!WalkthroughRunning() || !settings || !settings->liveviewFullScreen)
        return;
    App::Log("App activated during liveview.");
    if (DialogActive()) {
        App::Log("Activating, but not setting fullscreen (dialog active)");
        return;
    }
    Device* device = CurrentDevice;
    if (!device || device->Fullscreen)
        return;
    showNormal();
    const QWidget* active = QApplication::activeWindow();
    App::Log("Returning to fullscreen mode. Active window=%u", active ? static_cast<unsigned>(active->winId()) : 0u);
    device->SetFullscreen(true);
}

void AppWin::OnDeactivated()
{
    App::Get().SetActive(false);
    // Keys let go in another program never come back as released, and a drag's capture is gone with the focus.
    if (View* view = View::Current()) {
        view->ReleaseHeldKeys();
        view->EndToolDrag();
    }
    if (!WalkthroughRunning())
        return;
    App::Log("App deactivated during liveview");
    Device* device = CurrentDevice;
    if (!device || !device->Fullscreen)
        return;
    const uint32_t elapsed = TimeMs() - device->FullscreenSince;
    if (elapsed > kFullscreenGraceMs) {
        device->SetFullscreen(false);
        showMinimized();
        return;
    }
    App::Log("Resetting activation (time since fullscreen=%d)", static_cast<int>(elapsed));
    // Focus changes soon after going full screen do not drop it: the window the
    // device shows the walkthrough in becomes the active window again.
    activateWindow();
    if (View* view = View::Current()) {
        if (Viewport* viewport = view->GetViewport()) {
            LiveviewWin* liveview = viewport->GetLiveviewWindow();
            if (liveview && liveview->IsShown())
                liveview->GetWindow()->requestActivate();
            else
                viewport->requestActivate();
        }
    }
}

bool AppWin::event(QEvent* e)
{
    if (e->type() == kActivatedEvent) {
        OnActivated();
        return true;
    }
    if (e->type() == kDeactivatedEvent) {
        OnDeactivated();
        return true;
    }
    return QMainWindow::event(e);
}

void AppWin::focusInEvent(QFocusEvent* e)
{
    QMainWindow::focusInEvent(e);
    // A click on a part of the frame that takes no keys itself (the menu bar, the margins) leaves them with a text
    // field that had them.
    if (e->reason() == Qt::MouseFocusReason && IsTextField(lastFocus)) {
        lastFocus->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (View* view = View::Current())
        view->setFocus();
}

void AppWin::keyPressEvent(QKeyEvent* e)
{
    // Only while no control of the frame has the keys or had them last (the view's own widgets, the frame itself
    // and its menu bar are none): a key a control leaves alone stays untranslated for it.
    View* view = View::Current();
    const auto viewsOrNone = [this, view](const QWidget* widget) {
        return !widget || widget == this || qobject_cast<const QMenuBar*>(widget) ||
               (view && (widget == view || view->isAncestorOf(widget)));
    };
    if (!WalkthroughRunning() && viewsOrNone(QApplication::focusWidget()) && viewsOrNone(lastFocus) &&
        OnAccelerator(e->key(), static_cast<uint32_t>(e->modifiers().toInt()))) {
        e->accept();
        ScheduleViewFocus();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// ---- Close ----

void AppWin::closeEvent(QCloseEvent* e)
{
    App::Log("AppWin::OnClose()");
    // The walkthrough ends before the frame's placement is read: it puts the frame back where it was. Unsaved
    // changes are asked about next; a cancel (or a save that failed) keeps the frame and the landscape open.
    if (Scene* scene = Scene::Get()) {
        scene->StopLiveview();
        if (!scene->QuerySaveChanges()) {
            e->ignore();
            return;
        }
    }
    std::vector<uint8_t> bytes;
    if (!isMinimized() && ReadPlacement(bytes))
        SettingsStore::Get().SetBinary(Settings::kSection, kPlacementKey, bytes);
    App::Get().PostQuitMessage(0);
    e->accept();
}

// ---- MainFrame ----

bool AppWin::IsSizing() const
{
    if (sizing || layingOut > 0)
        return true;
    if (!placing)
        return false;
    if (!shownBeforeMaximised.isEmpty() && size() == shownBeforeMaximised)
        return true;
    const View* view = View::Current();
    const Viewport* viewport = view ? view->GetViewport() : nullptr;
    return viewport && viewport->AwaitsItsSize();
}

BRELLOW_TICK_PATH bool AppWin::IsMinimized() const
{
    return isMinimized();
}

BRELLOW_TICK_PATH bool AppWin::OwnsActiveWindow() const
{
    // The focus window is asked first: while the frame is active it answers alone, with no call into the widgets on
    // each tick.
    return QGuiApplication::focusWindow() != nullptr || QApplication::activeWindow() != nullptr;
}

void AppWin::SelectViewTab(int command)
{
    viewTab = command;
    if (viewTabs)
        viewTabs->SelectItem(command);
}

void AppWin::UpdateCommandUI()
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    // The title: the program's name, the document's file name and extension.
    if (statusBar)
        statusBar->ShowToolPrompt();
    const PathParts parts = SplitPath(scene->GetTitle());
    setWindowTitle(QString::fromStdString(LoadString(kTitleString) + " - " + parts.name + parts.extension));
    UpdateButtonStates();
    // The current category's add bar shows (not while the walkthrough runs).
    if (categoryTabs && !WalkthroughRunning())
        OnCommand(categoryTabs->GetSelectedId());

    const AppCommands::Context context = AppCommands::Gather();
    // The view tabs follow their commands as the menu's items do.
    if (viewTabs)
        for (int id = kTopDownTab; id <= kTopDownTab + 2; ++id)
            viewTabs->EnableItem(id, AppCommands::StateOf(id, context).enabled);
    for (const auto& [id, actions] : commandActions) {
        const AppCommands::State state = AppCommands::StateOf(id, context);
        for (QAction* action : actions) {
            if (action->isEnabled() != state.enabled)
                action->setEnabled(state.enabled);
            if (action->isCheckable() && action->isChecked() != state.checked)
                action->setChecked(state.checked);
            // Recent-file items beyond the list's length are hidden.
            if (AppCommands::IsRecentFileCommand(id) && id != CommandTable::kRecentFile &&
                action->isVisible() != state.enabled)
                action->setVisible(state.enabled);
            if (!state.text.empty()) {
                const QString text = QString::fromStdString(state.text);
                if (action->text() != text)
                    action->setText(text);
            }
        }
    }
}

// ---- Commands ----

void AppWin::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    commandActions.clear();
    for (const CommandTable::MenuEntry& entry : CommandTable::MainMenu()) {
        QMenu* menu = bar->addMenu(QString::fromStdString(entry.text));
        AddMenuEntries(menu, entry.items);
        QObject::connect(menu, &QMenu::aboutToHide, this, [this] { OnMenuClosed(); });
    }
    contextMenu = std::make_unique<QMenu>();
    AddMenuEntries(contextMenu.get(), CommandTable::ContextMenu());
    QObject::connect(contextMenu.get(), &QMenu::aboutToHide, this, [this] { OnMenuClosed(); });
}

void AppWin::AddMenuEntries(QMenu* menu, const std::vector<CommandTable::MenuEntry>& entries)
{
    // The toggles and the view modes show their state with a check mark.
    static const int kCheckable[] = {CommandTable::kDimensions, CommandTable::kGridSnap,    CommandTable::kAngleSnap,
                                     CommandTable::kTopDown,    CommandTable::kPerspective, CommandTable::kWalkthrough};
    for (const CommandTable::MenuEntry& entry : entries) {
        if (entry.id == 0) {
            menu->addSeparator();
        } else if (entry.id < 0) {
            QMenu* sub = menu->addMenu(QString::fromStdString(entry.text));
            AddMenuEntries(sub, entry.items);
            // A pop-up item shows no hover text.
            QAction* subAction = sub->menuAction();
            QObject::connect(subAction, &QAction::hovered, this, [this, subAction] { OnActionHovered(subAction); });
        } else {
            QAction* action = menu->addAction(QString::fromStdString(entry.text));
            const int id = entry.id;
            for (int checkable : kCheckable)
                if (id == checkable)
                    action->setCheckable(true);
            QObject::connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
            QObject::connect(action, &QAction::hovered, this, [this, action] { OnActionHovered(action); });
            commandActions[id].push_back(action);
            // The recent files take one item each, below the first.
            if (id == CommandTable::kRecentFile) {
                for (int next = id + 1; next < id + AppCommands::kMaxRecentFiles; ++next) {
                    QAction* recent = menu->addAction(QString());
                    recent->setVisible(false);
                    QObject::connect(recent, &QAction::triggered, this, [this, next] { OnCommand(next); });
                    commandActions[next].push_back(recent);
                }
            }
        }
    }
}

void AppWin::OnActionHovered(QAction* action)
{
    hoverText.clear();
    for (const auto& [id, actions] : commandActions)
        for (const QAction* candidate : actions)
            if (candidate == action)
                hoverText = CommandTable::HoverTextOf(id);
    if (statusBar && Scene::Get())
        statusBar->SetText(hoverText);
}

void AppWin::OnMenuClosed()
{
    if (statusBar && Scene::Get())
        statusBar->ShowToolPrompt();
}

std::vector<QAction*> AppWin::ActionsOf(int id) const
{
    const auto found = commandActions.find(id);
    return found == commandActions.end() ? std::vector<QAction*>() : found->second;
}

bool AppWin::OnCommand(int id)
{
    // An installed handler goes first, also for the commands the view owns.
    if (AppCommands::FindHandler(id))
        return AppCommands::Execute(id);
    if (View* view = View::Current(); view && view->OnCommand(id))
        return true;
    return AppCommands::Execute(id);
}

bool AppWin::OnAccelerator(int qtKey, uint32_t qtModifiers)
{
    const int32_t virtualKey = QtKeyTable::VirtualKeyOf(qtKey, qtModifiers);
    const int command =
        CommandTable::FindAccelerator(virtualKey, (qtModifiers & Qt::ControlModifier) != 0,
                                      (qtModifiers & Qt::ShiftModifier) != 0, (qtModifiers & Qt::AltModifier) != 0);
    if (command == 0)
        return false;
    OnCommand(command);
    return true;
}

void AppWin::ShowContextMenu(const QPoint& screenPoint)
{
    if (WalkthroughRunning() || !contextMenu)
        return;
    UpdateCommandUI();
    contextMenu->popup(screenPoint);
}

int AppWin::FindButtonImage(int objectClassId) const
{
    for (const ToolCommands::ButtonRow& row : buttonTable)
        if (row.objectClass != 0 && row.objectClass == objectClassId)
            return row.image;
    return -1;
}

int AppWin::FindCommandOfTool(int toolClassId) const
{
    for (const ToolCommands::ButtonRow& row : buttonTable)
        if (row.toolClass != 0 && row.toolClass == toolClassId)
            return row.command;
    return 0;
}

void AppWin::ShowHelp(int command, int topic)
{
    if (WalkthroughRunning())
        return;
    const std::string folder = HomeFolder() + "help/";
    if (!QFileInfo::exists(QString::fromStdString(folder + "index.html"))) {
        if (!helpAsked)
            App::Log("The help pages are missing (%sindex.html)", folder.c_str());
        helpAsked = true;
        return;
    }
    std::string page = "index.html";
    if (command == kHelpIndex)
        page = "keywords.html";
    else if (command == kHelpSearch)
        page = "search.html";
    else if (command == kHelpContext)
        page = "context/" + std::to_string(topic) + ".html";
    if (!QFileInfo::exists(QString::fromStdString(folder + page)))
        page = "index.html";
    OpenOrTell(folder + page, kHelpNotShownMessage, folder + page, this);
}

void AppWin::ShowHelpTopic(int contextId)
{
    if (!WalkthroughRunning())
        ShowHelp(kHelpContext, contextId);
}

bool AppWin::OpenExternal(const std::string& target)
{
    return QtDesktopOpener::Open(target, [target](const std::string& why) {
        App::Log("%s could not be opened: %s", target.c_str(), why.c_str());
    });
}

void AppWin::PostClose()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
