// The program's start-up, teardown and main frame, run in the test process.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/controls/UISkin.h"
#include "app/document/objects/WalkthroughCamera.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/shell/AppRenderHost.h"
#include "app/shell/AppShellParts.h"
#include "app/shell/AppWin.h"
#include "core/io/ResourceInfo.h"
#include "app/shell/CursorTable.h"
#include "app/shell/WindowPlacement.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/base/ObjectTable.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/draw/DrawHost.h"
#include "platform/process/InstanceLock.h"
#include "tests/app/controls/SkinJudge.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/QtSettingsStore.h"
#include "platform/widgets/WindowUtils.h"
#include "support/FatalError.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/core/DataTestSupport.h"
#include "tests/app/shell/StartupFixture.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// A view host that counts the scene's draws instead of drawing; the first frame's tick runs as the shell's host runs
// it.
struct CountingHost : ViewportHost
{
    void DrawScene(DrawContext&) override
    {
        ++draws;
        if (onDraw)
            onDraw();
    }
    void DrawFirstFrame() override { App::Get().TickForFirstFrame(); }
    int draws = 0;
    std::function<void()> onDraw;
};

// The frame's ticks on a fake clock, the program active, each draw of the scene counted instead of drawn.
struct CountedTicks
{
    explicit CountedTicks(App& app)
    {
        app.SetActivationForTests(true);
        clock.Set(5000);
    }
    CountingHost counting;
    ScopedInstall<ViewportHost> install{&counting};
    FakeClock clock;
};

class AppStartupTest : public StartupFixture
{
protected:
    // The message of the fatal error the start-up raised ("" when none).
    std::string StartFatal()
    {
        try {
            EXPECT_TRUE(app.InitInstance());
        } catch (const FatalError& error) {
            QApplication::restoreOverrideCursor();
            return error.what();
        }
        return "";
    }

    // A stored settings value before the start.
    void StoreBinary(const char* key, const std::vector<uint8_t>& bytes)
    {
        QtSettingsStore store(SettingsFile().string(), "");
        store.SetBinary("Settings", key, bytes);
    }
    void StoreInt(const char* key, int32_t value)
    {
        QtSettingsStore store(SettingsFile().string(), "");
        store.SetInt("Settings", key, value);
    }

    // Handles the window system's events until done, for at most 30 s: the window system answers when it gets to
    // it, which on a loaded machine is later than any fixed moment. Whether it is done.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

// Start-up makes the scene document; the cases about the shell alone take it
// out of the frame loop again (it stays in the object table to the end).
void LeaveWithoutScene(App& app)
{
    Control* scene = app.GetScene();
    if (!scene)
        return;
    const int position = app.GetControlList().IndexOf(scene);
    if (position >= 0)
        app.GetControlList().SetAt(position, nullptr);
    app.SetScene(nullptr);
}

TEST_F(AppStartupTest, StartsWithItsFrameViewAndDeviceAndEndsInOrder)
{
    app.GetCommandLine().text = "-software /home/u/a.qdt";
    ASSERT_TRUE(app.InitInstance());
    const std::vector<std::string> log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Command line: '-software /home/u/a.qdt'");
    EXPECT_THAT(log, Contains("Welcome to Brellow Tavik, version 2.03 (build Tue Nov  8 18:33:42 2005)"));
    EXPECT_THAT(log, Not(Contains(HasSubstr("Hardware renderer"))));

    // The frame with the view, the view in the control list, the device.
    AppWin* frame = AppWin::Get();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.GetMainFrame(), frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), "Brellow Tavik by Quillmoor - Untitled");
    EXPECT_EQ(frame->minimumSize(), QSize(660, 600));
    View* view = View::Current();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(app.GetControlList().GetAt(0), view);
    EXPECT_EQ(app.GetViewHandle(), view->handle);
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_TRUE(app.GetDevice()->IsSoftware());
    EXPECT_EQ(view->GetViewport()->GetDevice(), app.GetDevice());

    // The services in place: settings store, settings, render host with the devices' frame rate, viewport host,
    // cursors, UI textures, fonts.
    EXPECT_NE(dynamic_cast<QtSettingsStore*>(&SettingsStore::Get()), nullptr);
    ASSERT_NE(Settings::Get(), nullptr);
    EXPECT_TRUE(Settings::Get()->liveviewFullScreen);
    EXPECT_NE(dynamic_cast<AppRenderHost*>(&RenderHost::Get()), nullptr);
    EXPECT_NE(dynamic_cast<AppViewportHost*>(&ViewportHost::Get()), nullptr);
    EXPECT_FALSE(RenderHost::Get().IsFrameRateShown());
    app.GetCommandLine().showFrameRate = true;
    EXPECT_TRUE(RenderHost::Get().IsFrameRateShown());
    {
        // The frame rate stays out of a movie being recorded.
        struct EndlessPath : WalkthroughCamera
        {
            bool IsActive() const override { return true; }
            void SetActive(bool) override {}
            bool IsPassEnded() const override { return false; }
            int32_t CountMovieFrames(float) override { return 100; }
        } path;
        const std::string movie =
            (std::filesystem::temp_directory_path() / ("brellow-fps-" + std::to_string(::getpid()) + ".avi")).string();
        Scene* scene = Scene::Get();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->StartMovie(movie, path, false));
        EXPECT_FALSE(RenderHost::Get().IsFrameRateShown());
        // Stopped and dropped with the document before any frame reports it.
        scene->StopLiveview();
        EXPECT_TRUE(RenderHost::Get().IsFrameRateShown());
        scene->Clear();
        EXPECT_EQ(scene->GetMovieWriter(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(movie));
    }
    for (int i = 0; i < App::kCursorCount; ++i)
        EXPECT_NE(app.GetCursor(i), nullptr) << i;
    for (int i = 0; i < static_cast<int>(Resources::UITexture::Count); ++i)
        EXPECT_NE(app.GetUITexture(static_cast<Resources::UITexture>(i)), nullptr) << i;
    EXPECT_FALSE(app.GetFontFamilies().empty());
    EXPECT_EQ(app.GetFontListText().rfind("Font,", 0), 0u);
    EXPECT_THAT(app.GetFontFamilies(), Contains("DejaVu Sans"));
    ASSERT_NE(app.GetResourceInfo(), nullptr);
    {
        // The descriptions whose files were listed meanwhile are those a whole reading finds, in its order.
        ResourceInfo whole;
        whole.LoadAll();
        const std::vector<ResourceCategory>& read = app.GetResourceInfo()->GetCategoryList();
        ASSERT_FALSE(whole.GetCategoryList().empty());
        ASSERT_EQ(read.size(), whole.GetCategoryList().size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].infFile, whole.GetCategoryList()[i].infFile);
            EXPECT_EQ(read[i].items.size(), whole.GetCategoryList()[i].items.size());
        }
    }
    EXPECT_EQ(AppShellParts::Of(app).uiLineHeight, 13);
    EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");
    EXPECT_EQ(QApplication::font().pixelSize(), 11);
    EXPECT_FALSE(QApplication::overrideCursor());
    // The skin of the stored scheme (none stored: Brushed metal), and the frame's client area wears it.
    ASSERT_NE(UISkin::Get(), nullptr);
    EXPECT_EQ(UISkin::Get()->GetBackgroundId(), 2170u);
    QCoreApplication::processEvents();
    // Its top right corner, right of the category tabs and above the side panel's frame.
    const QRect corner(frame->centralWidget()->width() - 8, 0, 8, 8);
    const QImage client = frame->centralWidget()->grab().toImage();
    EXPECT_EQ(SkinJudge::PixelsOffPattern(*frame->centralWidget(), client, corner), 0);

    // The teardown takes everything down; the next copy may start.
    app.Teardown();
    EXPECT_EQ(AppWin::Get(), nullptr);
    EXPECT_EQ(View::Current(), nullptr);
    EXPECT_EQ(app.GetDevice(), nullptr);
    EXPECT_EQ(CurrentDevice, nullptr);
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(Settings::Get(), nullptr);
    EXPECT_EQ(dynamic_cast<QtSettingsStore*>(&SettingsStore::Get()), nullptr);
    EXPECT_EQ(dynamic_cast<AppRenderHost*>(&RenderHost::Get()), nullptr);
    EXPECT_EQ(dynamic_cast<AppViewportHost*>(&ViewportHost::Get()), nullptr);
    EXPECT_EQ(app.GetCursor(0), nullptr);
    EXPECT_EQ(UISkin::Get(), nullptr);
    EXPECT_FALSE(RenderHost::Get().RenderFrame());
    int alive = 0;
    for (int i = 0; i < app.GetObjectTable().GetCount(); ++i)
        alive += app.GetObjectTable().GetAt(i) ? 1 : 0;
    EXPECT_EQ(alive, 0);
    InstanceLock next;
    EXPECT_TRUE(next.Acquire(AppStartup::kInstanceLockName, 0));
    // A second teardown does nothing more.
    app.Teardown();
}

TEST_F(AppStartupTest, ASecondCopyGivesUpWithoutWindowOrLog)
{
    InstanceLock first;
    ASSERT_TRUE(first.Acquire(AppStartup::kInstanceLockName, 0));
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(AppWin::Get(), nullptr);
    EXPECT_EQ(app.GetDevice(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root / "home/log.txt"));
    EXPECT_FALSE(QApplication::overrideCursor());
}

// A settings file that cannot be written (here one made read-only) is told in the program's log, once.
TEST_F(AppStartupTest, ASettingsFileThatCannotBeWrittenIsLoggedOnce)
{
    StoreInt("Metric", 1);
    const std::string before = [&] {
        std::ifstream in(SettingsFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::filesystem::permissions(SettingsFile(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(SettingsStore::Get().SetInt("Settings", "Metric", 0));
    EXPECT_FALSE(SettingsStore::Get().SetString("Settings", "LastUsedDir_scene", "/home/u/"));
    int told = 0;
    for (const std::string& line : LogLines())
        told += line.find("Settings file " + SettingsFile().string() + " could not be written") != std::string::npos;
    EXPECT_EQ(told, 1);
    std::ifstream in(SettingsFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(AppStartupTest, HardwareRenderingSwitchedOffInTheSettingsNeverAsksForOpenGl)
{
    StoreInt("HWAccelAllowed", 0);
    app.GetCommandLine().softwareRendering = false;
    std::vector<GfxBackend> asked;
    GfxSetApiFactory([&asked](GfxBackend backend) {
        asked.push_back(backend);
        GfxSetApiFactory({});
        GfxApi* api = GfxCreateApi(backend);
        GfxSetApiFactory([&asked](GfxBackend b) {
            asked.push_back(b);
            return static_cast<GfxApi*>(nullptr);
        });
        return api;
    });
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.GetCommandLine().softwareRendering);
    EXPECT_TRUE(app.GetDevice()->IsSoftware());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), GfxBackend::Memory);
    EXPECT_THAT(LogLines(), Not(Contains(HasSubstr("Hardware renderer"))));
}

TEST_F(AppStartupTest, ADesktopBelow800By600EndsTheProgram)
{
    struct Case
    {
        QSize desktop;
        bool refused;
    };
    const Case cases[] = {{QSize(799, 600), true}, {QSize(800, 599), true}, {QSize(800, 600), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop.width()) + " x " + std::to_string(c.desktop.height()));
        AppStartup::SetDesktopSizeForTests([size = c.desktop] { return size; });
        const std::string message = StartFatal();
        EXPECT_EQ(message, c.refused ? LoadString(3517) : std::string());
        app.Teardown();
        app.ResetForTests();
        app.GetCommandLine().softwareRendering = true;
    }
}

TEST_F(AppStartupTest, AStored44BytePlacementIsAppliedAnyOtherSizeStartsMaximised)
{
    WindowPlacement placement;
    placement.showCmd = WindowPlacement::kShowNormal;
    placement.left = 50;
    placement.top = 60;
    placement.right = 50 + 900;
    placement.bottom = 60 + 700;
    StoreBinary("AppWindow", placement.Encode());
    ASSERT_TRUE(app.InitInstance());
    Pump();
    EXPECT_FALSE(AppWin::Get()->isMaximized());
    EXPECT_EQ(AppWin::Get()->size(), QSize(900, 700));
    app.Teardown();
    app.ResetForTests();
    app.GetCommandLine().softwareRendering = true;

    std::vector<uint8_t> bytes = placement.Encode();
    bytes.resize(40);
    StoreBinary("AppWindow", bytes);
    ASSERT_TRUE(app.InitInstance());
    Pump();
    EXPECT_TRUE(AppWin::Get()->windowState() & Qt::WindowMaximized);
}

TEST_F(AppStartupTest, ClosingTheFrameStoresItsPlacementAndEndsTheLoop)
{
    ASSERT_TRUE(app.InitInstance());
    AppWin* frame = AppWin::Get();
    Pump();
    frame->showNormal();
    frame->setGeometry(30, 40, 700, 650);
    for (int i = 0; i < 100 && (frame->isMaximized() || frame->size() != QSize(700, 650)); ++i)
        Pump(20);
    ASSERT_FALSE(frame->isMaximized());
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(app.IsQuitPosted());
    EXPECT_THAT(LogLines(), Contains("AppWin::OnClose()"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SettingsStore::Get().GetBinary("Settings", "AppWindow", bytes));
    ASSERT_EQ(bytes.size(), 44u);
    WindowPlacement stored;
    ASSERT_TRUE(WindowPlacement::Decode(bytes, stored));
    EXPECT_EQ(stored.showCmd, WindowPlacement::kShowNormal);
    EXPECT_EQ(stored.right - stored.left, 700);
    EXPECT_EQ(stored.bottom - stored.top, 650);
}

// A modified landscape is asked about before the frame closes: Cancel keeps the frame, the landscape and the loop;
// No closes without saving.
TEST_F(AppStartupTest, ClosingTheFrameAsksAboutUnsavedChanges)
{
    ASSERT_TRUE(app.InitInstance());
    AppWin* frame = AppWin::Get();
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    Pump();
    std::vector<std::string> asked;
    int answer = App::kIdCancel;
    AnsweringMessageBoxes boxes([&](const std::string& text, uint32_t, QWidget*) {
        asked.push_back(text);
        return answer;
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    scene->SetModified(true);
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], LoadString(Scene::kSaveChangesStringId));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(app.IsQuitPosted());
    EXPECT_TRUE(scene->IsModified());

    answer = App::kIdNo;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(app.IsQuitPosted());
}

TEST_F(AppStartupTest, AHomeFolderWithoutRoomForTheLogStartsWithoutLog)
{
    std::filesystem::create_directory(root / "home/log.txt");
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(LogFile::Get().IsOpen());
    EXPECT_NE(AppWin::Get(), nullptr);
}

TEST_F(AppStartupTest, ACursorThatDoesNotLoadIsLoggedAndTheOthersLoad)
{
    LogCapture log;
    CursorTable::Load(app, "/nonexistent/");
    EXPECT_NE(app.GetCursor(0), nullptr);
    EXPECT_NE(app.GetCursor(1), nullptr);
    for (int i = 2; i < App::kCursorCount; ++i)
        EXPECT_EQ(app.GetCursor(i), nullptr);
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(lines.size(), 38u);
    EXPECT_THAT(lines, Contains("Error loading cursor 201"));
    EXPECT_THAT(lines, Contains("Error loading cursor 2193"));
    // From the program's own pictures every cursor loads, with its hot spot.
    CursorTable::Load(app);
    ASSERT_NE(app.GetCursor(2), nullptr);
    EXPECT_EQ(app.GetCursor(2)->hotSpot(), QPoint(15, 15));
    EXPECT_EQ(app.GetCursor(8)->hotSpot(), QPoint(0, 0));
    EXPECT_EQ(app.GetCursor(39)->pixmap().size(), QSize(32, 32));
    app.DestroyCursors();
}

TEST_F(AppStartupTest, NothingRendersWhileTheFrameIsSized)
{
    ASSERT_TRUE(app.InitInstance());
    LeaveWithoutScene(app);
    AppWin* frame = AppWin::Get();
    // The frame on the screen: the sizes and moves that placed it before are no sizing of the user's.
    ASSERT_TRUE(WaitUntil([frame] { return frame->windowHandle()->isExposed(); }));
    frame->EndSizing();
    CountedTicks ticks(app);
    const int& draws = ticks.counting.draws;
    FakeClock& clock = ticks.clock;
    app.FrameTick();
    EXPECT_EQ(draws, 1);
    // A resize makes the frame sizing until its events settle.
    frame->showNormal();
    frame->resize(frame->width() - 40, frame->height() - 30);
    // The window system answers the resize when it gets to it: on a loaded machine that may take a while, and
    // processing the events returns at once while none has come yet, so the wait is on the clock.
    const auto answered = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!frame->IsSizing() && std::chrono::steady_clock::now() < answered) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(frame->IsSizing());
    EXPECT_TRUE(RenderHost::Get().IsFrameSizingOrMoving());
    View::Current()->GetViewport()->SetDirty();
    clock.Advance(16);
    app.FrameTick();
    EXPECT_EQ(draws, 1);
    // The end of the sizing marks the view dirty; the device takes the new size and renders again.
    frame->EndSizing();
    EXPECT_FALSE(frame->IsSizing());
    EXPECT_TRUE(View::Current()->GetViewport()->IsDirty());
    // The window manager may still place the frame anew; its sizing ends the same way.
    Pump(2 * AppWin::kSizingSettleMs);
    frame->EndSizing();
    clock.Advance(16);
    app.FrameTick();
    clock.Advance(16);
    app.FrameTick();
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(static_cast<int>(app.GetDevice()->Viewport.Width), View::Current()->GetViewport()->width());
}

TEST_F(AppStartupTest, TheFramesFirstPlacementIsNoSizingWhileASizeOnTheScreenSettles)
{
    ASSERT_TRUE(app.InitInstance());
    LeaveWithoutScene(app);
    AppWin* frame = AppWin::Get();
    Viewport* viewport = View::Current()->GetViewport();
    // Shown maximised: its own size and move came before the window system put it on the screen, so they hold the
    // frame only until the window manager maximises it and its view's window has the size they gave it.
    ASSERT_TRUE(frame->isMaximized());
    const QSize shown = frame->size();
    EXPECT_TRUE(frame->IsSizing());
    CountedTicks ticks(app);
    const int& draws = ticks.counting.draws;
    FakeClock& clock = ticks.clock;
    // The window manager places the frame before the window system shows it, and the view's window is given its
    // size.
    ASSERT_TRUE(WaitUntil(
        [&] { return frame->windowHandle()->isExposed() && frame->size() != shown && !viewport->AwaitsItsSize(); }));
    // The first frame tick draws, at the view's size, without a settle.
    EXPECT_FALSE(frame->IsSizing());
    app.FrameTick();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(static_cast<int>(app.GetDevice()->Viewport.Width), viewport->width());
    EXPECT_EQ(static_cast<int>(app.GetDevice()->Viewport.Height), viewport->height());

    // A size or a move of the frame on the screen is the user's: nothing draws until its settle ends, which marks
    // the view for the next tick.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "size");
        QMoveEvent moved(frame->pos(), frame->pos());
        QResizeEvent sized(frame->size(), frame->size());
        QCoreApplication::sendEvent(frame, move ? static_cast<QEvent*>(&moved) : static_cast<QEvent*>(&sized));
        EXPECT_TRUE(frame->IsSizing());
        const int before = draws;
        viewport->SetDirty();
        clock.Advance(16);
        app.FrameTick();
        EXPECT_EQ(draws, before);
        frame->EndSizing();
        EXPECT_FALSE(frame->IsSizing());
        EXPECT_TRUE(viewport->IsDirty());
        clock.Advance(16);
        app.FrameTick();
        EXPECT_EQ(draws, before + 1);
    }

    // Off the screen the frame is placed again (restored from an icon, say): no settle, but no frame at the size
    // before while its view's window waits for the new one.
    frame->hide();
    ASSERT_TRUE(WaitUntil([&] { return !frame->windowHandle()->isExposed(); }));
    QMoveEvent moved(frame->pos(), frame->pos());
    QCoreApplication::sendEvent(frame, &moved);
    EXPECT_FALSE(frame->IsSizing());
    viewport->resize(viewport->size() - QSize(40, 30));
    EXPECT_TRUE(viewport->AwaitsItsSize());
    EXPECT_TRUE(frame->IsSizing());
    EXPECT_TRUE(RenderHost::Get().IsFrameSizingOrMoving());
    ASSERT_TRUE(WaitUntil([&] { return !viewport->AwaitsItsSize(); }));
    EXPECT_FALSE(frame->IsSizing());
}

TEST_F(AppStartupTest, TheFirstFrameComesWithTheEventsThatMaximiseTheFrameNotAtTheSizeItWasShownAt)
{
    ASSERT_TRUE(app.InitInstance());
    AppWin* frame = AppWin::Get();
    Viewport* viewport = View::Current()->GetViewport();
    ASSERT_TRUE(frame->isMaximized());
    const QSize shown = frame->size();
    const QSize asked = viewport->size();
    CountedTicks ticks(app);
    const int& draws = ticks.counting.draws;
    // What the first draw drew at: the frame's size, the view's window's and the device's.
    QSize frameAtFirst;
    QSize viewAtFirst;
    QSize deviceAtFirst;
    ticks.counting.onDraw = [&] {
        if (draws != 1)
            return;
        frameAtFirst = frame->size();
        viewAtFirst = viewport->size();
        deviceAtFirst = QSize(static_cast<int>(app.GetDevice()->Viewport.Width),
                              static_cast<int>(app.GetDevice()->Viewport.Height));
    };
    // No tick runs here: the events alone draw the first frame, once the window manager has maximised the frame
    // and the view's window is shown.
    ASSERT_TRUE(WaitUntil([&] { return draws > 0; }));
    EXPECT_NE(frameAtFirst, shown);
    EXPECT_NE(viewAtFirst, asked);
    EXPECT_EQ(deviceAtFirst, viewAtFirst);
    EXPECT_EQ(viewAtFirst, viewport->size());
    EXPECT_FALSE(viewport->AwaitsFirstFrame());
    EXPECT_FALSE(app.GetDevice()->Lost);
}

TEST_F(AppStartupTest, TheViewFillsTheRoomTheChromeLeavesWithinItsMargin)
{
    ASSERT_TRUE(app.InitInstance());
    AppWin* frame = AppWin::Get();
    frame->showNormal();
    frame->resize(800, 640);
    Pump();
    const QWidget* client = frame->centralWidget();
    // Right of the tool bar (45), below the tabs and the add bar (23 + 8 + 42), left of the side panel's column
    // (243), above the view-mode tabs, the margin and the status line (24 + 8 + 26), 8 pixels in.
    EXPECT_EQ(View::Current()->geometry(),
              QRect(QPoint(45 + 8, 73 + 8), QPoint(client->width() - 243 - 8 - 1, client->height() - 26 - 8 - 24 - 1)));
    EXPECT_EQ(View::Current()->GetViewport()->size(), View::Current()->size());
    EXPECT_FALSE(MoveWindowToRect(nullptr, View::Current(), View::Current()->geometry()));
}

// The full-screen walkthrough's activation rules, on a fake clock.
class WalkthroughHost : public AppRenderHost
{
public:
    bool IsWalkthroughRunning() const override { return true; }
};

TEST_F(AppStartupTest, DeactivatedSoonAfterGoingFullScreenTheWalkthroughComesBackLaterItLeaves)
{
    ASSERT_TRUE(app.InitInstance());
    FakeClock clock;
    WalkthroughHost host;
    ScopedInstall<RenderHost> install(&host);
    TestControl* scene = MakeControl("scene");
    app.SetScene(scene);
    Device* device = app.GetDevice();
    AppWin* frame = AppWin::Get();
    LogCapture log;

    clock.Set(10000);
    device->Fullscreen = true;
    device->FullscreenSince = TimeMs();
    clock.Set(12000);
    frame->OnDeactivated();
    EXPECT_FALSE(app.IsActive());
    EXPECT_TRUE(device->Fullscreen);
    EXPECT_FALSE(frame->isMinimized());
    clock.Set(14000);
    frame->OnDeactivated();
    EXPECT_FALSE(device->Fullscreen);
    EXPECT_TRUE(frame->windowState() & Qt::WindowMinimized);
    EXPECT_THAT(log.Lines(), Contains("App deactivated during liveview"));
    EXPECT_THAT(log.Lines(), Contains("Resetting activation (time since fullscreen=2000)"));

    // Activated again, the walkthrough returns to full screen.
    frame->OnActivated();
    EXPECT_TRUE(app.IsActive());
    EXPECT_TRUE(device->Fullscreen);
    EXPECT_FALSE(frame->windowState() & Qt::WindowMinimized);
    EXPECT_THAT(log.Lines(), Contains("App activated during liveview."));
    EXPECT_THAT(log.Lines(), Contains(HasSubstr("Returning to fullscreen mode. Active window=")));
    device->SetFullscreen(false);

    // With "window" the walkthrough never goes full screen.
    Settings::Get()->liveviewFullScreen = false;
    frame->OnActivated();
    EXPECT_FALSE(device->Fullscreen);
    app.SetScene(nullptr);
}

TEST_F(AppStartupTest, StartUpMakesTheSceneAfterTheViewWithANewLandscape)
{
    ASSERT_TRUE(app.InitInstance());
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(app.GetScene(), scene);
    const int scenePosition = app.GetControlList().IndexOf(scene);
    const int viewPosition = app.GetControlList().IndexOf(View::Current());
    ASSERT_GE(viewPosition, 0);
    EXPECT_GT(scenePosition, viewPosition) << "the view takes input before the scene";
    EXPECT_FALSE(scene->IsModified()) << "a new landscape";
    EXPECT_TRUE(scene->IsPristine());
    // The viewport draws the scene through the shell's viewport host.
    EXPECT_NE(dynamic_cast<AppViewportHost*>(&ViewportHost::Get()), nullptr);
}

TEST_F(AppStartupTest, TheProgramsIconHoldsItsPictureAtEachSideOnTheApplicationAndTheFrame)
{
    // Another icon first: the start-up must set its own.
    QApplication::setWindowIcon(QIcon());
    ASSERT_TRUE(app.InitInstance());
    for (const QIcon& icon : {QApplication::windowIcon(), AppWin::Get()->windowIcon()}) {
        for (int side : {16, 32, 48, 256}) {
            SCOPED_TRACE(side);
            const QString path = QString(":/brellow/icons/206-%1.png").arg(side);
            EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
            EXPECT_EQ(icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32),
                      QImage(path).convertToFormat(QImage::Format_ARGB32));
        }
    }
}

TEST_F(AppStartupTest, TheDrawingFunctionsReachTheSceneAndTheFontCacheUntilTheTeardown)
{
    ASSERT_TRUE(app.InitInstance());
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    // Overlay lines go to the scene's list, labels to the application's font cache.
    DrawHost& draw = DrawHost::Get();
    ASSERT_NE(app.GetFontCache(), nullptr);
    EXPECT_EQ(draw.GetFontCache(), app.GetFontCache());
    const size_t before = scene->GetOverlayLines().size();
    draw.AddLine(Vec3(1, 2, 3), Vec3(4, 5, 6), 0xFFFFFF00u);
    ASSERT_EQ(scene->GetOverlayLines().size(), before + 2);
    EXPECT_EQ(scene->GetOverlayLines().back().color, 0xFFFFFF00u);
    // The curves' ground is the scene's: a probe over an empty landscape (no terrain class yet) meets nothing.
    GroundHeightHost& ground = GroundHeightHost::Get();
    EXPECT_NE(typeid(ground), typeid(GroundHeightHost));
    EXPECT_FLOAT_EQ(ground.GroundHeight(Vec3(10, 7, 10), GroundHeightHost::kKeepHeight), 7.0f);
    EXPECT_FLOAT_EQ(ground.GroundHeight(Vec3(10, 7, 10), GroundHeightHost::kEverything), 0.0f);

    app.Teardown();
    EXPECT_EQ(typeid(DrawHost::Get()), typeid(DrawHost)) << "the default hosts again";
    EXPECT_EQ(typeid(GroundHeightHost::Get()), typeid(GroundHeightHost));
    EXPECT_EQ(DrawHost::Get().GetFontCache(), nullptr);
}

TEST_F(AppStartupTest, WithoutSceneTheActivationSetsTheFlagAtOnce)
{
    ASSERT_TRUE(app.InitInstance());
    LeaveWithoutScene(app);
    AppWin::Get()->OnApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(app.IsActive());
    AppWin::Get()->OnApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(app.IsActive());
}

TEST_F(AppStartupTest, TheFontDatabaseReadOnAThreadIsWaitedForOnceAndThenNoMore)
{
    // Nothing begun: nothing to wait for.
    AppStartup::AwaitFontDatabase();
    AppStartup::BeginReadingFontDatabase();
    AppStartup::AwaitFontDatabase();
    AppStartup::AwaitFontDatabase();
    EXPECT_TRUE(QFontDatabase::hasFamily(AppStartup::kUIFontFamily));
    // Begun again before a start-up, the start-up waits for it and sets the interface font as ever.
    AppStartup::BeginReadingFontDatabase();
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(AppShellParts::Of(app).uiLineHeight, AppStartup::kUILineHeight);
    EXPECT_EQ(QApplication::font().family(), AppStartup::kUIFontFamily);
}

TEST(AppStartupSessionBus, TheDesktopIsAskedForItsMenuBarOnlyWhereASessionBusMayAnswer)
{
    // Two runtime folders: one where a login session's bus has its socket, one without.
    const ScratchFolder withBus;
    withBus.Write("bus", "");
    const ScratchFolder withoutBus;
    const std::string busFolder = withBus.Path();
    const std::string emptyFolder = withoutBus.Path();
    struct Case
    {
        const char* address;
        const char* runtimeFolder;
        bool mayAnswer;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", nullptr, true},
        {"unix:path=/run/user/1000/bus", emptyFolder.c_str(), true},
        {nullptr, busFolder.c_str(), true},
        {"", busFolder.c_str(), true},
        {nullptr, emptyFolder.c_str(), false},
        {"", "", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " / " +
                     (c.runtimeFolder ? c.runtimeFolder : "(unset)"));
        EXPECT_EQ(AppStartup::MayHaveSessionBus(c.address, c.runtimeFolder), c.mayAnswer);
    }
}

TEST(AppStartupBusTest, WithoutAnAddressTheBusIsLookedForInTheRuntimeFolderOnly)
{
    struct Case
    {
        const char* address;
        const char* runtimeFolder;
        const char* set;
    };
    const Case cases[] = {
        {nullptr, "/run/user/1000", "unix:path=/run/user/1000/bus"},
        {"", "/run/user/1000/", "unix:path=/run/user/1000/bus"},
        {"unix:path=/tmp/other", "/run/user/1000", ""},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " / " +
                     (c.runtimeFolder ? c.runtimeFolder : "(unset)"));
        EXPECT_EQ(AppStartup::SessionBusAddressToSet(c.address, c.runtimeFolder), c.set);
    }
}

TEST_F(AppStartupTest, AFatalErrorDuringTheTeardownEndsWithOne)
{
    // The child starts afresh (its own connection to the display).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            app.InitInstance();
            app.Teardown();
            App::Fatal("late");
        },
        testing::ExitedWithCode(1), "");
}

} // namespace
