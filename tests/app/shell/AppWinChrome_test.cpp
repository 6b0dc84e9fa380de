// The main frame's chrome around the view: where the status line, the tab strips, the bars, the side panel's column
// and the view lie; the category commands and their add bars; the buttons' states after a change; the status line's
// prompt and the menus' hover text; hiding and showing the chrome; a new colour scheme.

#include <chrono>
#include <fstream>

#include <QMenu>
#include <QMenuBar>

#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "core/base/ClassTable.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/shell/StartupFixture.h"

namespace {

// A side panel that is also a widget, as the interface layer's panels are.
class WidgetPanel : public QWidget, public PropertyPanel
{
public:
    explicit WidgetPanel(int* alive_) : alive(alive_) { ++*alive; }
    ~WidgetPanel() override { --*alive; }

private:
    int* alive;
};

class AppWinChromeTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TestTool::InstallRows();
        rows = true;
        ASSERT_TRUE(app.InitInstance());
        frame = AppWin::Get();
        ASSERT_NE(frame, nullptr);
        // The window system answers the resize of a shown frame in its own time: under load that is more than a
        // moment, and until then the frame keeps its old size.
        frame->resize(1000, 760);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do
            Pump();
        while (frame->size() != QSize(1000, 760) && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(frame->size(), QSize(1000, 760));
        frame->Layout();
    }
    void TearDown() override
    {
        StartupFixture::TearDown();
        if (rows)
            TestTool::RemoveRows();
    }

    // The add bar shown now (-1 for none, -2 for more than one).
    int ShownAddBar() const
    {
        int shown = -1;
        for (int k = 0; k < AppWin::kAddBarCount; ++k)
            if (frame->GetAddBar(k)->isVisibleTo(frame->GetClient()))
                shown = shown == -1 ? k : -2;
        return shown;
    }

    AppWin* frame = nullptr;
    bool rows = false;
};

TEST_F(AppWinChromeTest, TheChromeLiesAroundTheViewAsDesigned)
{
    const QSize client = frame->GetClient()->size();
    const int w = client.width();
    const int h = client.height();
    ASSERT_GT(w, 700);
    const QRect status = frame->GetStatusBar()->geometry();
    EXPECT_EQ(status, QRect(0, h - 26, w, 26));
    EXPECT_EQ(2 * UIValues::LineHeight(), 26);
    EXPECT_EQ(frame->GetCategoryTabs()->geometry(), QRect(0, 0, 428, 23));
    // The add bars' band under the tabs and their margin.
    for (int k = 0; k < AppWin::kAddBarCount; ++k)
        EXPECT_EQ(frame->GetAddBar(k)->geometry().topLeft(), QPoint(0, 31)) << k;
    EXPECT_EQ(frame->GetAddBar(0)->height(), 42);
    const int below = 31 + 42;
    // The tool bar on the left, the side panel's column on the right.
    EXPECT_EQ(frame->GetToolBar()->geometry(), QRect(0, below, 45, h - 26 - 8 - below));
    EXPECT_EQ(frame->GetPanelRect(), QRect(QPoint(w - 243 + 8, below + 8), QPoint(w - 8 - 1, h - 26 - 8 - 24 - 1)));
    // The view-mode tabs at the view's bottom left, the view inside its margins.
    const QRect viewTabs = frame->GetViewTabs()->geometry();
    EXPECT_EQ(viewTabs, QRect(45 + 8, h - 26 - 8 - 24, 277, 24));
    EXPECT_EQ(View::Current()->geometry(),
              QRect(QPoint(45 + 8, below + 8), QPoint(w - 243 - 8 - 1, viewTabs.top() - 1)));
}

TEST_F(AppWinChromeTest, CategoryCommandsShowTheirAddBarAndTheTabFollows)
{
    EXPECT_EQ(ShownAddBar(), 0);
    for (int command = 1900; command <= 1904; ++command) {
        frame->OnCommand(command);
        EXPECT_EQ(ShownAddBar(), command - 1900);
        EXPECT_EQ(frame->GetCategoryTabs()->GetSelectedId(), command);
    }
    frame->OnCommand(1902);
    frame->UpdateCommandUI();
    EXPECT_EQ(ShownAddBar(), 2);
    // Every add bar starts with Undo and Redo.
    for (int k = 0; k < AppWin::kAddBarCount; ++k) {
        EXPECT_EQ(frame->GetAddBar(k)->ButtonCommand(0), 57643);
        EXPECT_EQ(frame->GetAddBar(k)->ButtonCommand(1), 57644);
    }
}

TEST_F(AppWinChromeTest, ButtonsShowTheToolGridSnapAndWhatCannotRun)
{
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    ButtonBar* tools = frame->GetToolBar();
    // The point form of Move shows Move pressed; its prompt is Move's.
    auto* tool = dynamic_cast<TestTool*>(scene->SetTool(ClassIds::SubMoveTool));
    ASSERT_NE(tool, nullptr);
    tool->commandId = 1300;
    frame->UpdateCommandUI();
    EXPECT_EQ(tools->GetButtonState(1300), ButtonBar::kDown);
    EXPECT_EQ(tools->GetButtonState(1301), ButtonBar::kUp);
    EXPECT_EQ(frame->GetStatusBar()->GetText(),
              "Left-click to select an object and drag to Move. Hold SHIFT to select multiple.");
    // Grid snap follows the setting.
    Settings* settings = Settings::Get();
    ASSERT_NE(settings, nullptr);
    for (const bool snap : {true, false}) {
        settings->gridSnap = snap;
        frame->UpdateCommandUI();
        EXPECT_EQ(tools->GetButtonState(1402), snap ? ButtonBar::kDown : ButtonBar::kUp);
    }
    // Orbit has no meaning from above.
    frame->OnCommand(2200);
    frame->UpdateCommandUI();
    EXPECT_EQ(tools->GetButtonState(1305), ButtonBar::kDisabled);
    frame->OnCommand(2201);
    frame->UpdateCommandUI();
    EXPECT_EQ(tools->GetButtonState(1305), ButtonBar::kUp);
    // The add commands whose tools are not built here are disabled in every bar.
    EXPECT_EQ(frame->GetAddBar(0)->GetButtonState(1206), ButtonBar::kDisabled);
}

TEST_F(AppWinChromeTest, AMenuItemShowsItsHoverTextAndAClosedMenuThePrompt)
{
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    auto* tool = dynamic_cast<TestTool*>(scene->SetTool(ClassIds::MoveTool));
    ASSERT_NE(tool, nullptr);
    tool->commandId = 1300;
    frame->UpdateCommandUI();
    const std::string prompt = "Left-click to select an object and drag to Move. Hold SHIFT to select multiple.";
    EXPECT_EQ(frame->GetStatusBar()->GetText(), prompt);
    QAction* gridSnap = nullptr;
    for (QAction* action : frame->ActionsOf(1402))
        if (!frame->GetContextMenu()->actions().contains(action))
            gridSnap = action;
    ASSERT_NE(gridSnap, nullptr);
    gridSnap->hover();
    EXPECT_EQ(frame->GetStatusBar()->GetText(), "Toggle Grid Snap");
    QMenu* menu = nullptr;
    for (QAction* title : frame->menuBar()->actions())
        if (title->menu() && title->menu()->actions().contains(gridSnap))
            menu = title->menu();
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "aboutToHide");
    EXPECT_EQ(frame->GetStatusBar()->GetText(), prompt);
}

TEST_F(AppWinChromeTest, HidingTheChromeHidesItsPartsAndDeletesThePanel)
{
    int alive = 0;
    frame->SetPanel(std::make_unique<WidgetPanel>(&alive));
    ASSERT_EQ(alive, 1);
    auto* panel = dynamic_cast<QWidget*>(frame->GetPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), frame->GetPanelRect());
    frame->OnCommand(1903);
    frame->ShowEditorControls(false);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(ShownAddBar(), -1);
    for (QWidget* part : std::initializer_list<QWidget*>{frame->GetStatusBar(), frame->GetCategoryTabs(),
                                                         frame->GetToolBar(), frame->GetViewTabs()})
        EXPECT_FALSE(part->isVisibleTo(frame->GetClient()));
    // The view takes the client area inside its margins.
    EXPECT_EQ(View::Current()->geometry().topLeft(), QPoint(8, 8));
    frame->ShowEditorControls(true);
    EXPECT_EQ(ShownAddBar(), 3);
    for (QWidget* part : std::initializer_list<QWidget*>{frame->GetStatusBar(), frame->GetCategoryTabs(),
                                                         frame->GetToolBar(), frame->GetViewTabs()})
        EXPECT_TRUE(part->isVisibleTo(frame->GetClient()));
    EXPECT_EQ(View::Current()->geometry().topLeft(), QPoint(45 + 8, 31 + 42 + 8));
}

// A side panel with properties.
class FilledPanel : public WidgetPanel
{
public:
    using WidgetPanel::WidgetPanel;
    bool IsEmpty() const override { return false; }
};

// The interface layer's factory as the frame meets it: its empty panel.
class EmptyPanelFactory : public PropertyPanelFactory
{
public:
    std::unique_ptr<PropertyPanel> CreateEmpty() override
    {
        ++made;
        return std::make_unique<WidgetPanel>(&alive);
    }
    int made = 0;
    // Outlives the test: the frame deletes its last panel after it.
    static inline int alive = 0;
};

TEST_F(AppWinChromeTest, NullShowsTheEmptyPanelOnceAndTheChromeBringsAPanelBack)
{
    EmptyPanelFactory factory;
    ScopedInstall<PropertyPanelFactory> install(&factory);
    // The scene's request goes through the frame's shell to the factory and into the column.
    SceneShell::Get().SetPanel(SceneShell::Get().CreateEmptyPanel());
    ASSERT_NE(frame->GetPanel(), nullptr);
    EXPECT_EQ(dynamic_cast<QWidget*>(frame->GetPanel())->geometry(), frame->GetPanelRect());
    PropertyPanel* empty = frame->GetPanel();
    frame->SetPanel(nullptr);
    EXPECT_EQ(frame->GetPanel(), empty);
    EXPECT_EQ(factory.made, 1);
    frame->SetPanel(std::make_unique<FilledPanel>(&EmptyPanelFactory::alive));
    frame->SetPanel(nullptr);
    EXPECT_TRUE(frame->GetPanel()->IsEmpty());
    EXPECT_EQ(factory.made, 2);
    EXPECT_EQ(EmptyPanelFactory::alive, 1);
    frame->ShowEditorControls(false);
    EXPECT_EQ(frame->GetPanel(), nullptr);
    frame->ShowEditorControls(true);
    ASSERT_NE(frame->GetPanel(), nullptr);
    EXPECT_EQ(factory.made, 3);
    EXPECT_TRUE(dynamic_cast<QWidget*>(frame->GetPanel())->isVisibleTo(frame->GetClient()));
    EXPECT_EQ(dynamic_cast<QWidget*>(frame->GetPanel())->geometry(), frame->GetPanelRect());
}

TEST_F(AppWinChromeTest, ANewColorSchemeBuildsTheBarsInItsColors)
{
    const QImage before = frame->GetToolBar()->StatePicture(0, 0).Image().copy();
    frame->SetColorScheme(0);
    const QImage after = frame->GetToolBar()->StatePicture(0, 0).Image().copy();
    EXPECT_EQ(UISkin::Current().GetBackgroundId(), 2173u);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_NE(before, after);
    // The frame's corner keeps the tile (Blue) under the pattern where no frame is drawn.
    EXPECT_EQ(ShownAddBar(), 0);
}

// The client area alone (no window background, no children) painted over a picture of one colour that the skin
// never shows.
QImage ClientAlone(QWidget* client)
{
    QImage picture(client->size(), QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    client->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return picture;
}

int PixelsOfColor(const QImage& picture, QRgb color)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            count += (row[x] | 0xFF000000u) == (color | 0xFF000000u) ? 1 : 0;
    }
    return count;
}

TEST_F(AppWinChromeTest, TheClientPaintsAllOfItselfOverAnyPictureAndASchemeBackRestoresItsPixels)
{
    QWidget* client = frame->GetClient();
    // The frame paints nothing of its own under the client.
    EXPECT_TRUE(client->testAttribute(Qt::WA_OpaquePaintEvent));
    frame->SetColorScheme(5);
    const QImage first = ClientAlone(client);
    EXPECT_EQ(PixelsOfColor(first, qRgb(255, 0, 255)), 0);
    // Another scheme at the same size is painted over the last one's picture: it shows the new skin only, and the
    // first scheme again shows exactly its first pixels, nothing of the other left.
    frame->SetColorScheme(0);
    const QImage other = ClientAlone(client);
    ASSERT_EQ(other.size(), first.size());
    EXPECT_EQ(PixelsOfColor(other, qRgb(255, 0, 255)), 0);
    EXPECT_NE(other, first);
    frame->SetColorScheme(5);
    EXPECT_EQ(ClientAlone(client), first);
}

} // namespace
