// The main frame's commands over the program's whole start-up: the tables, the menus and their states, the
// routing, the help pages, the hidden test commands and the forced crash in a child process.

#include "app/shell/AppCommands.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/base/UndoAction.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/RecentFileList.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"
#include "app/shell/AppStartup.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "app/shell/TestCommands.h"
#include "app/view/View.h"
#include "core/base/ClassTable.h"
#include "core/base/LogFile.h"
#include "platform/process/QtDesktopOpener.h"
#include "platform/settings/UserFolders.h"
#include "support/PrivateDisplay.h"
#include "support/OutsideJudge.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/shell/StartupFixture.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NamedAction : public UndoAction
{
public:
    NamedAction() : UndoAction(57635) {}
    void Redo() override {}
    void Undo() override {}
};

class AppCommandsTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(app.InitInstance());
        frame = AppWin::Get();
        ASSERT_NE(frame, nullptr);
        previousOpener = QtDesktopOpener::SetOpenerForTests([this](const std::string& target) {
            opened.push_back(target);
            return openerAnswer;
        });
    }
    void TearDown() override
    {
        recorderInstall.Restore();
        if (frame)
            QtDesktopOpener::SetOpenerForTests(previousOpener);
        StartupFixture::TearDown();
    }

    QAction* MainAction(int id) const
    {
        for (QAction* action : frame->ActionsOf(id))
            if (!frame->GetContextMenu()->actions().contains(action) && action->parent() != frame->GetContextMenu())
                return action;
        return nullptr;
    }

    // Records the message boxes shown from now on.
    void RecordBoxes() { recorderInstall.Install(&recorder); }

    struct Box
    {
        std::string text;
        uint32_t type = 0;
        QWidget* parent = nullptr;
    };

    AppWin* frame = nullptr;
    std::vector<std::string> opened;
    bool openerAnswer = true;
    std::vector<Box> shownBoxes;
    AnsweringMessageBoxes recorder{[this](const std::string& text, uint32_t type, QWidget* parent) {
        shownBoxes.push_back({text, type, parent});
        return App::kIdOk;
    }};
    ScopedInstall<MessageBoxHost> recorderInstall;
    QtDesktopOpener::Opener previousOpener;
};

// The texts of a menu's items, sub-menus as "name>" and separators as "-".
std::vector<std::string> Texts(const QMenu* menu)
{
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            texts.push_back("-");
        else if (action->menu())
            texts.push_back(action->text().toStdString() + ">");
        else
            texts.push_back(action->text().toStdString());
    }
    return texts;
}

TEST_F(AppCommandsTest, TheMenuBarHasSevenEntriesAndNoTestMenu)
{
    std::vector<std::string> titles;
    for (const QAction* action : frame->menuBar()->actions())
        titles.push_back(action->text().toStdString());
    EXPECT_THAT(titles, ElementsAre("&File", "&Edit", "Add", "Settings", "&View", "Tools", "&Help"));
    // None of the test commands is reachable from a menu or a key.
    for (int id :
         {3212, 3222, 3223, 3224, 3241, 3242, 3243, 3244, 3248, 3249, 3250, 3251, 3252, 3253, 3254, 3255, 3257}) {
        EXPECT_TRUE(frame->ActionsOf(id).empty()) << id;
        for (const CommandTable::Accelerator& a : CommandTable::Accelerators())
            EXPECT_NE(a.command, id);
        for (const ToolCommands::ButtonRow& row : frame->GetButtonTable())
            EXPECT_NE(row.command, id);
    }
}

TEST_F(AppCommandsTest, TheContextMenuReadsAsDesigned)
{
    EXPECT_THAT(Texts(frame->GetContextMenu()),
                ElementsAre("Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "&Delete\tDel", "-", "&Move\tT",
                            "&Rotate\tR", "Sca&le\tS", "-", "Grouping>", "Render order>", "Terrain sculpting order>"));
}

TEST_F(AppCommandsTest, TheTablesHoldEveryRow)
{
    const auto& rows = frame->GetButtonTable();
    ASSERT_EQ(rows.size(), 49u);
    const int order[] = {1200, 1201, 1204, 1236, 1205, 1206, 1207, 1225, 1208, 1209, 1221, 1228, 1210,
                         1235, 1224, 1211, 1215, 1216, 1217, 1239, 1240, 1218, 1219, 1220, 1230, 1231,
                         1222, 1234, 1232, 1223, 1233, 1226, 1227, 1229, 1300, 1302, 1301, 1303, 1304,
                         1305, 1407, 1402, 1203, 1212, 1213, 1202, 1214, 1237, 1238};
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].command, order[i]) << i;
    EXPECT_EQ(frame->FindCommandOfTool(ClassIds::LiveviewTool), 0);
    EXPECT_EQ(frame->FindCommandOfTool(ClassIds::MoveTool), 1300);
    EXPECT_EQ(frame->FindCommandOfTool(ClassIds::AddHedgeTool), 1236);
    EXPECT_EQ(frame->FindButtonImage(ClassIds::Terrain), 34);
    EXPECT_EQ(frame->FindButtonImage(ClassIds::Region), 28);
    EXPECT_EQ(frame->FindButtonImage(ClassIds::ShrubEditor), -1);
    EXPECT_EQ(frame->FindButtonImage(ClassIds::Scene), -1);
    // 1352 is only a string: no menu, button or handler.
    EXPECT_TRUE(frame->ActionsOf(1352).empty());
    EXPECT_FALSE(frame->OnCommand(1352));
    const std::vector<int> all = CommandTable::AllCommands();
    EXPECT_EQ(std::count(all.begin(), all.end(), 1352), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1232), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1234), 0);
    // Accelerators.
    EXPECT_EQ(CommandTable::FindAccelerator('Z', true, false, false), 57643);
    EXPECT_EQ(CommandTable::FindAccelerator('Z', true, true, false), 57644);
    EXPECT_EQ(CommandTable::FindAccelerator('Z', false, false, false), 1351);
    EXPECT_EQ(CommandTable::FindAccelerator('Z', false, false, true), 0);
    EXPECT_EQ(CommandTable::FindAccelerator('P', true, false, false), 0);
    EXPECT_EQ(CommandTable::Accelerators().size(), 17u);
    // Hover texts: the second line only.
    EXPECT_EQ(CommandTable::HoverTextOf(1300), "Select and Move objects and/or edit their properties");
    EXPECT_EQ(CommandTable::HoverTextOf(57600), "Create a new landscape");
}

TEST_F(AppCommandsTest, UndoNamesItsActionAndIsDisabledWithoutOne)
{
    app.ClearUndo();
    frame->UpdateCommandUI();
    QAction* undo = MainAction(57643);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text().toStdString(), "&Undo \tCtrl+Z");
    EXPECT_FALSE(undo->isEnabled());
    app.AddUndoAction(std::make_unique<NamedAction>());
    frame->UpdateCommandUI();
    EXPECT_EQ(undo->text().toStdString(), "&Undo Cut\tCtrl+Z");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(frame->OnCommand(57643));
    frame->UpdateCommandUI();
    EXPECT_EQ(MainAction(57644)->text().toStdString(), "&Redo Cut\tCtrl+Shift+Z");
    EXPECT_FALSE(undo->isEnabled());
    // During the walkthrough the guarded commands do nothing.
    Scene::Get()->SetLiveviewRunning(true);
    frame->OnCommand(57644);
    EXPECT_TRUE(app.GetRedoName().has_value());
    Scene::Get()->SetLiveviewRunning(false);
    frame->OnCommand(57644);
    EXPECT_FALSE(app.GetRedoName().has_value());
}

TEST_F(AppCommandsTest, TheTitleNamesTheDocument)
{
    Scene::Get()->SetTitle("/home/someone/gardens/front.qdt");
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Brellow Tavik by Quillmoor - front.qdt");
}

// The frame's title names the landscape's file alike after Save As and after Open: its name and its extension.
TEST_F(AppCommandsTest, TheTitleHasOneFormAfterSaveAsAndAfterOpen)
{
    const fs::path saved = root / "garden1.qdt";
    const FileDialogRunner previous = SetFileDialogRunner([&saved](const FileDialogRequest&) {
        FileDialogAnswer answer;
        answer.accepted = true;
        answer.path = saved.string();
        return answer;
    });
    EXPECT_TRUE(frame->OnCommand(57604));
    ASSERT_TRUE(fs::exists(saved));
    const std::string afterSaveAs = frame->windowTitle().toStdString();
    EXPECT_EQ(afterSaveAs, "Brellow Tavik by Quillmoor - garden1.qdt");
    Scene::Get()->NewDocument();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Brellow Tavik by Quillmoor - Untitled");
    ASSERT_TRUE(Scene::Get()->Open(saved.string()));
    EXPECT_EQ(frame->windowTitle().toStdString(), afterSaveAs);
    // Save keeps it.
    EXPECT_TRUE(frame->OnCommand(57603));
    EXPECT_EQ(frame->windowTitle().toStdString(), afterSaveAs);
    SetFileDialogRunner(previous);
}

TEST_F(AppCommandsTest, SnapsToggleAndViewModesCheckAndOrbitHasNoMeaningFromAbove)
{
    Settings* settings = Settings::Get();
    ASSERT_NE(settings, nullptr);
    const bool grid = settings->gridSnap;
    frame->OnCommand(1402);
    frame->UpdateCommandUI();
    EXPECT_EQ(settings->gridSnap, !grid);
    EXPECT_EQ(MainAction(1402)->isChecked(), !grid);
    frame->OnCommand(1402);
    EXPECT_EQ(settings->gridSnap, grid);
    const bool angle = settings->angleSnap;
    frame->OnCommand(1403);
    EXPECT_EQ(settings->angleSnap, !angle);
    // "Dimensions" hides the dimension lines' class in the scene while it is off, and shows it again.
    const auto dimensionsHidden = [] {
        const auto& hidden = Scene::Get()->GetObjects().GetHiddenClasses();
        return std::find(hidden.begin(), hidden.end(), ClassIds::Dimension) != hidden.end();
    };
    const bool dimensions = settings->GetAutoDimensions();
    EXPECT_EQ(dimensionsHidden(), !dimensions);
    frame->OnCommand(1401);
    EXPECT_EQ(settings->GetAutoDimensions(), !dimensions);
    EXPECT_EQ(dimensionsHidden(), dimensions);
    frame->OnCommand(1401);
    EXPECT_EQ(settings->GetAutoDimensions(), dimensions);
    EXPECT_EQ(dimensionsHidden(), !dimensions);

    frame->OnCommand(2200);
    frame->UpdateCommandUI();
    EXPECT_TRUE(View::Current()->IsTopDown());
    EXPECT_TRUE(MainAction(2200)->isChecked());
    EXPECT_FALSE(MainAction(2201)->isChecked());
    EXPECT_FALSE(MainAction(1305)->isEnabled());
    frame->OnCommand(2201);
    frame->UpdateCommandUI();
    EXPECT_FALSE(View::Current()->IsTopDown());
    EXPECT_TRUE(MainAction(2201)->isChecked());
    EXPECT_TRUE(MainAction(1305)->isEnabled());
}

TEST_F(AppCommandsTest, SelectionCommandsFollowTheSelection)
{
    frame->UpdateCommandUI();
    for (int id : {57635, 57634, 3000, 3003, 3004, 3181, 3182, 3007, 3008})
        EXPECT_FALSE(MainAction(id)->isEnabled()) << id;
    for (int id : {3001, 3002, 57665, 2200, 2201, 1300, 3161})
        EXPECT_TRUE(MainAction(id)->isEnabled()) << id;
    // Ids no row has, and commands whose rows are disabled, do nothing.
    EXPECT_FALSE(frame->OnCommand(12345));
    EXPECT_TRUE(frame->OnCommand(3000));
}

// When the clipboard and group rows apply: Cut and Copy need a selection, Paste our objects on the clipboard,
// Group two top-level objects, Ungroup a group without parent; none of them in sub-object mode.
TEST_F(AppCommandsTest, ClipboardAndGroupRowsFollowTheSelection)
{
    struct Case
    {
        int selected;
        int topLevel;
        bool parentlessGroup;
        bool canPaste;
        bool subObjects;
        bool cut, paste, group, ungroup;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false, false, false, false}, {1, 1, false, false, false, true, false, false, false},
        {2, 2, false, true, false, true, true, true, false},     {2, 1, true, false, false, true, false, false, true},
        {2, 2, true, true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        AppCommands::Context context;
        context.hasScene = true;
        context.selected = c.selected;
        context.topLevelSelected = c.topLevel;
        context.parentlessGroupSelected = c.parentlessGroup;
        context.canPaste = c.canPaste;
        context.subObjectMode = c.subObjects;
        SCOPED_TRACE(testing::Message() << c.selected << " selected, sub-objects " << c.subObjects);
        EXPECT_EQ(AppCommands::StateOf(57635, context).enabled, c.cut);
        EXPECT_EQ(AppCommands::StateOf(57634, context).enabled, c.cut);
        EXPECT_EQ(AppCommands::StateOf(57637, context).enabled, c.paste);
        EXPECT_EQ(AppCommands::StateOf(3007, context).enabled, c.group);
        EXPECT_EQ(AppCommands::StateOf(3008, context).enabled, c.ungroup);
    }
    // New, Open, Save and Save As apply whenever there is a document.
    frame->UpdateCommandUI();
    for (int id : {57600, 57601, 3158, 57603, 57604})
        EXPECT_TRUE(MainAction(id)->isEnabled()) << id;
}

// Print is the view's: the main frame offers it there first; it asks nothing during the walkthrough.
TEST_F(AppCommandsTest, PrintGoesToTheViewAndNotDuringTheWalkthrough)
{
    int dialogs = 0;
    View::SetPrintDialogRunner([&dialogs](QPrinter&, QWidget*) {
        ++dialogs;
        return false;
    });
    frame->UpdateCommandUI();
    for (int id : {57607, 3136, 1351})
        EXPECT_TRUE(MainAction(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->OnCommand(57607));
    EXPECT_EQ(dialogs, 1);
    Scene::Get()->SetLiveviewRunning(true);
    frame->OnCommand(57607);
    Scene::Get()->SetLiveviewRunning(false);
    EXPECT_EQ(dialogs, 1);
    View::SetPrintDialogRunner(nullptr);
}

// Setup wallpaper writes the view as a BMP an outside reader takes, at the view's size, into the screen shots'
// folder, and opens that folder; during the walkthrough it does nothing.
TEST_F(AppCommandsTest, SetupWallpaperWritesTheViewAndOpensItsFolder)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    View* view = View::Current();
    ASSERT_NE(view, nullptr);
    const ScreenRect client = view->GetClientRect();
    ASSERT_GT(client.Width(), 0);
    ASSERT_GT(client.Height(), 0);
    // The user's folders in the scratch folder, never the real ones.
    const std::string documents = (root / "documents").string();
    SetUserFolderQuery([documents](UserFolder) { return documents; });
    struct QueryReset
    {
        ~QueryReset() { SetUserFolderQuery({}); }
    } queryReset;
    const std::string folder = Settings::Get()->GetFolder(2);
    EXPECT_EQ(folder.rfind(documents + "/", 0), 0u) << folder;
    EXPECT_THAT(folder, testing::EndsWith("/Screen Shots/"));
    const fs::path file = fs::path(folder) / "Wallpaper.bmp";
    fs::remove(file);

    Scene::Get()->SetLiveviewRunning(true);
    frame->OnCommand(1405);
    Scene::Get()->SetLiveviewRunning(false);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(opened.empty());

    frame->UpdateCommandUI();
    EXPECT_TRUE(MainAction(1405)->isEnabled());
    EXPECT_TRUE(frame->OnCommand(1405));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_THAT(opened, ElementsAre(folder));
    const JudgeRun run = OutsideJudge::Run("import sys\n"
                                           "from PIL import Image\n"
                                           "with Image.open(sys.argv[1]) as im:\n"
                                           "    im.load()\n"
                                           "    print(im.format, im.size[0], im.size[1])\n",
                                           {file.string()});
    ASSERT_TRUE(run.Ok()) << run.errors;
    EXPECT_EQ(run.output, "BMP " + std::to_string(client.Width()) + " " + std::to_string(client.Height()) + "\n");
    // A second setup replaces the picture and leaves no temporary file beside it.
    EXPECT_TRUE(frame->OnCommand(1405));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // A folder that no program of the desktop opens is told, with the picture's path.
    RecordBoxes();
    EXPECT_TRUE(shownBoxes.empty());
    openerAnswer = false;
    EXPECT_TRUE(frame->OnCommand(1405));
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].text, "The folder of the wallpaper picture could not be opened: no program of this desktop "
                                  "opened it.\n\nThe picture is " +
                                      file.string());
    EXPECT_EQ(shownBoxes[0].parent, frame);
}

// The recent files show one item each, newest first, and the list's items open their file.
TEST_F(AppCommandsTest, RecentFilesShowAnItemEach)
{
    frame->UpdateCommandUI();
    EXPECT_FALSE(MainAction(57616)->isEnabled()) << "no recent files";
    const fs::path saved = root / "garden.qdt";
    Scene* scene = Scene::Get();
    ASSERT_TRUE(scene->WriteFile(saved.string()));
    RecentFileList().Add(saved.string());
    RecentFileList().Add((root / "gone.qdt").string());
    frame->UpdateCommandUI();
    EXPECT_EQ(MainAction(57616)->text().toStdString(), "&1 " + (root / "gone.qdt").string());
    EXPECT_EQ(MainAction(57617)->text().toStdString(), "&2 " + saved.string());
    EXPECT_TRUE(MainAction(57617)->isVisible());
    EXPECT_FALSE(MainAction(57618)->isVisible());
    AnsweringMessageBoxes boxes([](const std::string&, uint32_t, QWidget*) { return App::kIdOk; });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    frame->OnCommand(57616);
    EXPECT_EQ(RecentFileList().GetEntries(), std::vector<std::string>{saved.string()})
        << "a file that cannot be opened leaves the list";
    frame->OnCommand(57616);
    EXPECT_EQ(scene->GetTitle(), saved.string());
}

TEST_F(AppCommandsTest, HelpOpensOurPagesThroughTheDesktopsOpener)
{
    RecordBoxes();
    const fs::path help = root / "home/help";
    fs::create_directories(help / "context");
    for (const char* page : {"index.html", "keywords.html", "search.html", "context/792.html"})
        std::ofstream(help / page) << "<html></html>";
    frame->OnCommand(3161);
    frame->OnCommand(57666);
    frame->OnCommand(3163);
    frame->ShowHelpTopic(792);
    frame->ShowHelpTopic(4242);
    const std::string folder = HomeFolder() + "help/";
    EXPECT_THAT(opened, ElementsAre(folder + "index.html", folder + "keywords.html", folder + "search.html",
                                    folder + "context/792.html", folder + "index.html"));
    opened.clear();
    Scene::Get()->SetLiveviewRunning(true);
    frame->OnCommand(3161);
    frame->ShowHelpTopic(792);
    Scene::Get()->SetLiveviewRunning(false);
    EXPECT_TRUE(opened.empty());
    // Web commands with an empty address do nothing.
    frame->OnCommand(3178);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(shownBoxes.empty());
}

// A key the frame gets itself (no control of it has the keys: the view's window is still being given them back
// after a menu or a dialog) is the view's accelerator.
TEST_F(AppCommandsTest, AKeyTheFrameGetsItselfIsTheViewsAccelerator)
{
    app.AddUndoAction(std::make_unique<NamedAction>());
    ASSERT_TRUE(app.GetUndoName().has_value());
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "z");
    QCoreApplication::sendEvent(frame, &undo);
    EXPECT_TRUE(undo.isAccepted());
    EXPECT_FALSE(app.GetUndoName().has_value());
    EXPECT_EQ(app.GetRedoName(), "Cut");
    // A key that is no accelerator is left to the frame.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &other);
    EXPECT_EQ(app.GetRedoName(), "Cut");
}

// A help page that no program of the desktop opens is told once for each request, naming the page and where it is;
// the box belongs to the frame.
TEST_F(AppCommandsTest, AHelpPageThatIsNotOpenedIsTold)
{
    const fs::path help = root / "home/help";
    fs::create_directories(help);
    for (const char* page : {"index.html", "keywords.html", "search.html"})
        std::ofstream(help / page) << "<html></html>";
    RecordBoxes();
    openerAnswer = false;
    frame->OnCommand(3161);
    frame->OnCommand(57666);
    frame->OnCommand(3163);
    frame->ShowHelpTopic(4242);
    const std::string folder = HomeFolder() + "help/";
    ASSERT_EQ(shownBoxes.size(), 4u);
    const char* pages[] = {"index.html", "keywords.html", "search.html", "index.html"};
    for (size_t i = 0; i < shownBoxes.size(); ++i) {
        EXPECT_EQ(shownBoxes[i].text, "The help could not be shown: no program of this desktop opened its page.\n\nThe "
                                      "page is " +
                                          folder + pages[i]);
        EXPECT_EQ(shownBoxes[i].type, App::kMbOk | App::kMbIconExclamation);
        EXPECT_EQ(shownBoxes[i].parent, frame);
    }
}

// The web items take their addresses from the build settings: without one (this build's) an item is disabled and
// does nothing; with one it opens it. Technical support names the support page only when there is one.
TEST_F(AppCommandsTest, TheWebItemsAndTheSupportMessageFollowTheBuildsAddresses)
{
    struct Item
    {
        int id;
        std::string AppCommands::WebAddresses::*address;
    };
    const Item items[] = {{3178, &AppCommands::WebAddresses::tutorials},
                          {3179, &AppCommands::WebAddresses::updates},
                          {3173, &AppCommands::WebAddresses::website}};
    RecordBoxes();
    const AppCommands::WebAddresses build = AppCommands::GetWebAddresses();
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        EXPECT_TRUE((build.*item.address).empty()) << "this build names a page";
        frame->UpdateCommandUI();
        ASSERT_NE(MainAction(item.id), nullptr);
        EXPECT_FALSE(MainAction(item.id)->isEnabled());
        EXPECT_TRUE(frame->OnCommand(item.id));
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(frame->isMinimized());
    }
    EXPECT_TRUE(build.support.empty());
    frame->OnCommand(3171);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].text, "For technical support, please see the help pages: Help, Contents.");
    EXPECT_EQ(shownBoxes[0].type, App::kMbOk | App::kMbIconInformation);

    AppCommands::WebAddresses configured;
    configured.tutorials = "https://tutorials.example/";
    configured.updates = "https://updates.example/?v=2.03&x=1";
    configured.website = "https://maker.example/";
    configured.support = "https://support.example/";
    const AppCommands::WebAddresses previous = AppCommands::SetWebAddressesForTests(configured);
    frame->UpdateCommandUI();
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        EXPECT_TRUE(MainAction(item.id)->isEnabled());
        opened.clear();
        frame->OnCommand(item.id);
        EXPECT_EQ(opened, std::vector<std::string>{configured.*item.address});
        frame->showNormal();
    }
    frame->OnCommand(3171);
    AppCommands::SetWebAddressesForTests(previous);
    ASSERT_EQ(shownBoxes.size(), 2u);
    EXPECT_EQ(shownBoxes[1].text, "For technical support, please visit:\n\nhttps://support.example/");
    frame->UpdateCommandUI();
    EXPECT_FALSE(MainAction(3178)->isEnabled());
}

TEST_F(AppCommandsTest, TechnicalSupportAndAboutShowTheirTexts)
{
    std::vector<std::string> texts;
    AnsweringMessageBoxes boxes([&texts](const std::string& text, uint32_t, QWidget*) {
        texts.push_back(text);
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    frame->OnCommand(3171);
    frame->OnCommand(57664);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], HasSubstr("For technical support"));
    EXPECT_THAT(texts[1], HasSubstr("Brellow Tavik\nversion 2.03 (build Tue Nov  8 18:33:42 2005)\nQuillmoor"));
}

TEST_F(AppCommandsTest, TheCrashQuestionAnsweredNoChangesNothing)
{
    int asked = 0;
    AnsweringMessageBoxes boxes([&asked](const std::string& text, uint32_t type, QWidget*) {
        ++asked;
        EXPECT_EQ(text, "Are you sure you want to force a crash dump?");
        EXPECT_EQ(type, App::kMbYesNo | App::kMbIconStop);
        return App::kIdNo;
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    EXPECT_TRUE(frame->OnCommand(3212));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes.lastCaption, "Warning!");
    // Nothing during the walkthrough, not even the question.
    Scene::Get()->SetLiveviewRunning(true);
    frame->OnCommand(3212);
    Scene::Get()->SetLiveviewRunning(false);
    EXPECT_EQ(asked, 1);
}

TEST_F(AppCommandsTest, AContentRowWhoseClassIsNotBuiltLogsAndDoesNothing)
{
    frame->OnCommand(3225);
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "All fountains: the class Fountain is not in this build"),
              lines.end());
}

TEST_F(AppCommandsTest, ARowOfSpacing96PlacesTwentyEightObjectsToARow)
{
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i)
        files.push_back("data\\plant\\plant" + std::to_string(i) + ".ism");
    std::vector<Vec3> positions;
    TestCommands::PlaceOnGrid(files, 96.0f, [&positions](const std::string&, const Vec3& position) -> Object* {
        positions.push_back(position);
        return nullptr;
    });
    ASSERT_EQ(positions.size(), 60u);
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_FLOAT_EQ(positions[i].x, static_cast<float>(i % 28) * 96.0f) << i;
        EXPECT_FLOAT_EQ(positions[i].z, static_cast<float>(i / 28) * 96.0f) << i;
    }
    int notes = 0;
    AnsweringMessageBoxes boxes([&notes](const std::string& text, uint32_t, QWidget*) {
        notes += text.rfind("Note: There are over 100 textures.", 0) == 0 ? 1 : 0;
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    EXPECT_FALSE(TestCommands::NoteManyTextures(100));
    EXPECT_TRUE(TestCommands::NoteManyTextures(101));
    EXPECT_EQ(notes, 1);
    const TestCommands::Row* plants = TestCommands::FindRow(3224);
    ASSERT_NE(plants, nullptr);
    EXPECT_STREQ(plants->folders, "data\\plant\\,data\\plant2\\");
    EXPECT_FLOAT_EQ(plants->spacing, 96.0f);
}

// ---- The forced crash, in a child process ----

constexpr const char* kCrashHomeVariable = "BRELLOW_CRASH_CHILD_HOME";

// Runs in the child only: the whole program, its crash handler armed for the given home, the question answered Yes.
TEST_F(AppCommandsTest, CrashChild)
{
    const char* home = std::getenv(kCrashHomeVariable);
    if (!home)
        GTEST_SKIP() << "runs as the child of the crash test";
    LogFile::Get().Open((std::string(home) + "/log.txt").c_str());
    AppStartup::InstallCrashHandler(home);
    AnsweringMessageBoxes boxes([](const std::string&, uint32_t, QWidget*) { return App::kIdYes; });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    frame->OnCommand(3212);
    ADD_FAILURE() << "no crash";
}

TEST(AppCrashTest, ForceCrashWritesTheReportAndStartsTheReporter)
{
    std::string pattern = (fs::temp_directory_path() / "brellow-forcecrash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path home = pattern;
    // The record appears whole (written beside and renamed).
    std::ofstream(home / "Quibbet")
        << "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$#\" \"$@\" > \"$d/reporter-args.tmp\" && "
           "mv \"$d/reporter-args.tmp\" \"$d/reporter-args.txt\"\n";
    fs::permissions(home / "Quibbet", fs::perms::owner_all);
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ChildProcess child(self, {"--gtest_filter=AppCommandsTest.CrashChild"},
                       {std::string(kCrashHomeVariable) + "=" + home.string(),
                        "ASAN_OPTIONS=handle_segv=0:detect_leaks=0:use_sigaltstack=0"},
                       home.string());
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Wait(120000));
    if (child.Output().find("[  SKIPPED ]") != std::string::npos && !fs::exists(home / "ERRORLOG.TXT"))
        GTEST_SKIP() << "the child has no display";
    EXPECT_EQ(child.ExitCode(), 1) << child.Output();
    for (int i = 0; i < 500 && !fs::exists(home / "reporter-args.txt"); ++i)
        ::usleep(20000);
    const std::string report = ReadText(home / "ERRORLOG.TXT");
    EXPECT_THAT(report.substr(0, report.find('\n')), HasSubstr("caused an Access Violation (0xc0000005)"));
    EXPECT_THAT(report, HasSubstr("Write to location 00000000 caused an access violation."));
    EXPECT_THAT(report, HasSubstr("app_shell_tests\nImage Base:"));
    const std::string log = ReadText(home / "log.txt");
    EXPECT_THAT(log, HasSubstr("CrashTest: Forcing a crash"));
    EXPECT_THAT(log, HasSubstr("Fatal error. Calling crash dump"));
    EXPECT_THAT(log, HasSubstr("Calling " + (home / "Quibbet").string() + " app_shell_tests"));
    EXPECT_EQ(ReadText(home / "reporter-args.txt"), "1\napp_shell_tests\n");
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

// The whole path of a crash as a user meets it: the Test menu's crash command in the program named "brellow" (this
// test program under that name, a hard link), the crash handler's report, and the real reporter started beside it,
// which shows its dialog on the display and packs the report at once.
TEST(AppCrashTest, ForceCrashStartsTheRealReporterWhichPacksTheReport)
{
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    const fs::path reporter = fs::path(build ? build : ".") / "Quibbet";
    if (!fs::exists(reporter))
        GTEST_SKIP() << reporter << " is not built";
    // Under the build folder, so the program's hard link stays on one file system with this test program.
    std::string pattern = (fs::path(build ? build : ".") / "crash-reporting-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = fs::absolute(fs::path(pattern));
    const fs::path home = root / "home";
    fs::create_directories(home);
    fs::create_directories(root / "bin");
    struct Cleanup
    {
        fs::path root;
        fs::path reporter;
        ~Cleanup()
        {
            // A reporter left open by a failed check must not outlive the test.
            for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
                std::error_code error;
                if (fs::read_symlink(entry.path() / "exe", error) == reporter)
                    ::kill(std::atoi(entry.path().filename().c_str()), SIGKILL);
            }
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } cleanup{root, home / "Quibbet"};
    fs::copy_file(reporter, home / "Quibbet");
    fs::permissions(home / "Quibbet", fs::perms::owner_all);
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::error_code linked;
    fs::create_hard_link(self, root / "bin/brellow", linked);
    if (linked)
        fs::copy_file(self, root / "bin/brellow");

    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    ChildProcess child((root / "bin/brellow").string(), {"--gtest_filter=AppCommandsTest.CrashChild"},
                       {std::string(kCrashHomeVariable) + "=" + home.string(), "DISPLAY=" + display.Name(),
                        "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=handle_segv=0:detect_leaks=0:use_sigaltstack=0"},
                       home.string());
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Wait(120000));
    EXPECT_EQ(child.ExitCode(), 1) << child.Output();
    EXPECT_THAT(ReadText(home / "log.txt"), HasSubstr("Calling " + (home / "Quibbet").string() + " brellow"));

    // The reporter's dialog carries the crashed program's name; the archive is there as soon as it shows.
    PrivateDisplay::ClientWindow dialog;
    for (int i = 0; i < 1200 && dialog.id == 0; ++i) {
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            if (window.title == "brellow" && window.rect.width() > 0)
                dialog = window;
        if (dialog.id == 0)
            ::usleep(50000);
    }
    ASSERT_NE(dialog.id, 0u) << "the reporter showed no dialog";
    const fs::path archive = home / "brellow.zip";
    ASSERT_TRUE(fs::exists(archive));
    // unzip's own test of every entry, and the entries: the crash log at least, under its bare name.
    const std::string listing = (root / "unzip.txt").string();
    ASSERT_EQ(std::system(("unzip -t '" + archive.string() + "' > '" + listing + "' 2>&1").c_str()), 0)
        << ReadText(listing);
    EXPECT_THAT(ReadText(listing), HasSubstr("testing: ERRORLOG.TXT"));
    EXPECT_THAT(ReadText(listing), HasSubstr("No errors detected"));

    // Closing the dialog ends the reporter. A close request that arrives while the dialog is still settling is
    // asked again, as a user clicks the close box again.
    bool gone = false;
    for (int i = 0; i < 600 && !gone; ++i) {
        if (i % 50 == 0)
            display.Close(dialog.id);
        gone = true;
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            gone = gone && window.id != dialog.id;
        if (!gone)
            ::usleep(50000);
    }
    EXPECT_TRUE(gone) << "the reporter's dialog stayed open";
}

} // namespace

// The command-handler registry: a command whose action the shell does not hold is disabled until a library
// installs its handler; the handler's state and action then answer, also for a command the view owns (Print), and
// removing the handler disables the command again.
class CountingHandler : public AppCommands::Handler
{
public:
    void Execute(int id) override { executed.push_back(id); }
    AppCommands::State StateOf(int, const AppCommands::Context&) override
    {
        AppCommands::State state;
        state.enabled = enabled;
        state.checked = true;
        return state;
    }
    std::vector<int> executed;
    bool enabled = true;
};

TEST_F(AppCommandsTest, InstallingAHandlerEnablesItsCommandAndRemovingItDisablesIt)
{
    const int id = CommandTable::kWelcomeMenu;
    const AppCommands::Context context = AppCommands::Gather();
    EXPECT_FALSE(AppCommands::StateOf(id, context).enabled) << "not built into the shell";
    CountingHandler handler;
    {
        AppCommands::ScopedHandler install({id, CommandTable::kPrint}, &handler);
        EXPECT_EQ(AppCommands::FindHandler(id), &handler);
        EXPECT_TRUE(AppCommands::StateOf(id, context).enabled);
        EXPECT_TRUE(AppCommands::StateOf(id, context).checked);
        frame->UpdateCommandUI();
        ASSERT_NE(MainAction(id), nullptr);
        EXPECT_TRUE(MainAction(id)->isEnabled());
        EXPECT_TRUE(frame->OnCommand(id));
        EXPECT_TRUE(frame->OnCommand(CommandTable::kPrint));
        EXPECT_THAT(handler.executed, ElementsAre(id, CommandTable::kPrint));
        // A handler that disables its command is not run.
        handler.enabled = false;
        EXPECT_TRUE(frame->OnCommand(id));
        EXPECT_EQ(handler.executed.size(), 2u);
    }
    EXPECT_EQ(AppCommands::FindHandler(id), nullptr);
    EXPECT_FALSE(AppCommands::StateOf(id, context).enabled);
    frame->UpdateCommandUI();
    EXPECT_FALSE(MainAction(id)->isEnabled());
    EXPECT_TRUE(frame->OnCommand(id));
    EXPECT_EQ(handler.executed.size(), 2u);
    // A handler of an id no row has is never asked.
    AppCommands::ScopedHandler unknown({987654}, &handler);
    EXPECT_FALSE(AppCommands::Execute(987654));
}

// The Walkthrough command of the View menu, its key and its tab: disabled until its library installs the handler,
// then the handler's, as every command of the registry.
TEST_F(AppCommandsTest, TheWalkthroughCommandRunsThroughItsHandlerOnceInstalled)
{
    const int id = CommandTable::kWalkthrough;
    const AppCommands::Context context = AppCommands::Gather();
    EXPECT_FALSE(AppCommands::StateOf(id, context).enabled);
    CountingHandler handler;
    AppCommands::ScopedHandler install({id}, &handler);
    EXPECT_TRUE(AppCommands::StateOf(id, context).enabled);
    frame->UpdateCommandUI();
    ASSERT_NE(MainAction(id), nullptr);
    EXPECT_TRUE(MainAction(id)->isEnabled());
    EXPECT_TRUE(frame->OnCommand(id));
    EXPECT_THAT(handler.executed, ElementsAre(id));
}

namespace {

// Stand-ins built into the lot boundary's rows of the class table for one test: its add tool and its object.
class StandInLotTool : public Tool
{
public:
    explicit StandInLotTool(const ObjectHandle& ownHandle) : Tool(ownHandle) {}
    BRELLOW_CLASS_IDENTITY(StandInLotTool, Tool, ClassIds::AddLotBoundaryTool, "AddLotBoundaryTool");
    int GetCommandId() const override { return 1224; }
};

class StandInLot : public Object
{
public:
    explicit StandInLot(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    BRELLOW_CLASS_IDENTITY(StandInLot, Object, ClassIds::LotBoundary, "LotBoundary");
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

private:
    Box bounds;
};

// Builds a row into the table for the scope and takes it out again.
class ScopedRow
{
public:
    ScopedRow(const char* rowName, ClassTableEntry::CreateFunction create) : name(rowName)
    {
        ClassTable::Install(name, create);
    }
    ~ScopedRow() { ClassTable::Install(name, nullptr); }
    ScopedRow(const ScopedRow&) = delete;
    ScopedRow& operator=(const ScopedRow&) = delete;

private:
    const char* name;
};

} // namespace

// An add command is live once its tool and the class it adds are both built; this program builds neither, so every
// add command is disabled until the test builds a stand-in into the rows.
TEST_F(AppCommandsTest, AnAddCommandIsLiveOnlyWhenItsToolAndItsObjectClassAreBuilt)
{
    const int id = 1224;
    auto enabled = [&](int command) {
        frame->UpdateCommandUI();
        const bool state = AppCommands::StateOf(command, AppCommands::Gather()).enabled;
        QAction* action = MainAction(command);
        EXPECT_NE(action, nullptr) << command;
        if (action) {
            EXPECT_EQ(action->isEnabled(), state) << command;
        }
        return state;
    };
    for (int command = ToolCommands::kFirstAddCommand; command <= ToolCommands::kLastAddCommand; ++command) {
        if (command != 1232 && command != 1234) {
            EXPECT_FALSE(enabled(command)) << command;
        }
    }
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    const int before = scene->GetToolClassId();
    {
        ScopedRow tool("AddLotBoundaryTool", CreateInstance<StandInLotTool>);
        EXPECT_FALSE(enabled(id)) << "a tool whose objects are not built is never reachable";
        EXPECT_TRUE(frame->OnCommand(id));
        EXPECT_EQ(scene->GetToolClassId(), before);
        ScopedRow object("LotBoundary", CreateInstance<StandInLot>);
        EXPECT_TRUE(enabled(id));
        EXPECT_FALSE(enabled(1207)) << "another row stays as it was";
        EXPECT_TRUE(frame->OnCommand(id));
        EXPECT_EQ(scene->GetToolClassId(), ClassIds::AddLotBoundaryTool);
        scene->SetTool(ClassIds::MoveTool);
    }
    EXPECT_FALSE(enabled(id));
}
