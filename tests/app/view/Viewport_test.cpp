// The viewport: which device it makes, how it renders and presents, its input and its geometry.

#include "app/view/Viewport.h"
#include "app/view/ViewportHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QPageSize>
#include <QPrinter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/dialogs/PageSetup.h"
#include "app/view/View.h"
#include "core/image/ImageUtils.h"
#include "core/base/ClassTable.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/Device.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/QtPresenter.h"
#include "platform/input/QtKeyTable.h"
#include "platform/input/QtWheelSteps.h"
#include "platform/resources/StringTable.h"
#include "support/FatalError.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "testkit/DeviceScenes.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/core/DataTestSupport.h"

namespace {

using testing::ElementsAre;

// Window rectangles of this program's windows, as the application's host answers them.
class WindowHost : public RenderHost
{
public:
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override
    {
        for (QWindow* candidate : QGuiApplication::allWindows()) {
            if (static_cast<void*>(candidate) != window)
                continue;
            const QPoint origin = candidate->mapToGlobal(QPoint(0, 0));
            rect = GfxRect{origin.x(), origin.y(), origin.x() + candidate->width(), origin.y() + candidate->height()};
            return true;
        }
        return false;
    }
    bool IsWalkthroughRunning() const override { return walkthrough; }
    // What the devices draw into an image of the view.
    void DrawSceneObjects(DrawContext& context) override
    {
        if (drawObjects)
            drawObjects(context);
    }
    bool walkthrough = false;
    std::function<void(DrawContext& context)> drawObjects;
};

// The viewport's host of the tests: the frame shows what the test draws.
class SceneDrawingHost : public ViewportHost
{
public:
    void DrawScene(DrawContext& context) override
    {
        if (drawScene)
            drawScene(context);
    }
    std::function<void(DrawContext& context)> drawScene;
};

// An API object that offers no device, as on a machine without a usable renderer.
GfxApi* ApiWithoutDevice()
{
    MemoryApiOptions options;
    options.adapters[0].halAvailable = false;
    options.adapters[0].refAvailable = false;
    return GfxCreateMemoryApi(std::move(options));
}

GfxApi* PresentingMemoryApi()
{
    MemoryApiOptions options;
    options.presenter = QtPresenter::Hook();
    return GfxCreateMemoryApi(std::move(options));
}

class ViewportTest : public ShellFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        services.KeepEnvironment("BRELLOW_SOFTWARE_GL");
        services.KeepHomeFolder();
        services.OpenDataFiles(files);
        services.InstallRenderHost(host);
        viewportHostInstall.Install(&viewportHost);
        services.CreateRegistries();
        parent = std::make_unique<QWidget>();
        parent->setGeometry(40, 40, 420, 340);
        app.SetMainFrame(&frame);
        app.SetActivationForTests(true);
        app.SetSleepForTests([](uint32_t) {});
        ready = true;
    }
    void TearDown() override
    {
        if (ready) {
            viewportHostInstall.Restore();
            if (view)
                app.DeleteObject(view);
            view = nullptr;
            parent.reset();
            app.SetMainFrame(nullptr);
        }
        ShellFixture::TearDown();
    }

    // A view over the parent at rect, with its viewport and device; the backends asked are recorded.
    View* MakeView(const QRect& rect = QRect(10, 10, 320, 240))
    {
        view = static_cast<View*>(app.CreateObject(ClassIds::View));
        view->Create(parent.get(), rect);
        // As the start-up does: the view heads the control list.
        app.GetControlList().Add(view);
        return view;
    }

    void UseApis(std::function<GfxApi*(GfxBackend)> factory)
    {
        services.SetApiFactory([this, factory](GfxBackend backend) {
            asked.push_back(backend);
            return factory(backend);
        });
    }

    // Shows the parent and waits until the viewport can be drawn into.
    bool ShowAndExpose()
    {
        parent->show();
        for (int i = 0; i < 500 && !view->GetViewport()->isExposed(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        QCoreApplication::processEvents();
        return view->GetViewport()->isExposed();
    }

    // One frame tick at the next millisecond value.
    void Tick()
    {
        clock.Advance(16);
        app.FrameTick();
    }

    FakeClock clock;
    FakeMainFrame frame;
    WindowHost host;
    SceneDrawingHost viewportHost;
    ScopedInstall<ViewportHost> viewportHostInstall;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<QWidget> parent;
    View* view = nullptr;
    std::vector<GfxBackend> asked;
    bool ready = false;
};

TEST_F(ViewportTest, TheSoftwareFlagNeverMakesTheHardwareDevice)
{
    UseApis([](GfxBackend) { return PresentingMemoryApi(); });
    app.GetCommandLine().softwareRendering = true;
    MakeView();
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_TRUE(app.GetDevice()->IsSoftware());
    EXPECT_EQ(CurrentDevice, app.GetDevice());
    EXPECT_EQ(view->GetViewport()->GetDevice(), app.GetDevice());
    EXPECT_THAT(asked, ElementsAre(GfxBackend::Memory));
    EXPECT_EQ(view->GetViewport()->surfaceType(), QSurface::RasterSurface);
}

TEST_F(ViewportTest, WithoutUsableOpenGlTheSoftwareDeviceTakesOver)
{
    UseApis(
        [](GfxBackend backend) { return backend == GfxBackend::OpenGL ? ApiWithoutDevice() : PresentingMemoryApi(); });
    MakeView();
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_TRUE(app.GetDevice()->IsSoftware());
    EXPECT_THAT(asked, ElementsAre(GfxBackend::OpenGL, GfxBackend::Memory));
}

TEST_F(ViewportTest, WhenNeitherDeviceStartsTheProgramEndsWithTheVideoCardMessage)
{
    UseApis([](GfxBackend) { return ApiWithoutDevice(); });
    std::string message;
    try {
        MakeView();
    } catch (const FatalError& error) {
        message = error.what();
    }
    EXPECT_EQ(message, LoadString(3519));
    EXPECT_THAT(asked, ElementsAre(GfxBackend::OpenGL, GfxBackend::Memory));
    // Nothing half made is left: no device, no viewport.
    EXPECT_EQ(CurrentDevice, nullptr);
    EXPECT_EQ(app.GetDevice(), nullptr);
    EXPECT_EQ(view->GetViewport(), nullptr);
}

TEST_F(ViewportTest, AnOpenGlOnTheProcessorGivesWayToTheSoftwareDevice)
{
    GlApiOptions options;
    GfxRef<GlApi> probe(GlApi::Create(options));
    if (!probe)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    GfxAdapterIdentifier identifier;
    probe->GetAdapterIdentifier(0, 0, &identifier);
    if (!HwDevice::IsProcessorRenderer(identifier.Description))
        GTEST_SKIP() << "OpenGL on hardware: " << identifier.Description;
    ::unsetenv("BRELLOW_SOFTWARE_GL");
    UseApis([](GfxBackend backend) -> GfxApi* {
        return backend == GfxBackend::OpenGL ? static_cast<GfxApi*>(GlApi::Create()) : PresentingMemoryApi();
    });
    MakeView();
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_TRUE(app.GetDevice()->IsSoftware());
    EXPECT_THAT(asked, ElementsAre(GfxBackend::OpenGL, GfxBackend::Memory));
}

// Each device, and what it presents.
class ViewportDeviceTest : public ViewportTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ViewportTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        if (GetParam()) {
            GlApiOptions options;
            GfxRef<GlApi> probe(GlApi::Create(options));
            if (!probe)
                GTEST_SKIP() << "no OpenGL 3.3 context";
            ::setenv("BRELLOW_SOFTWARE_GL", "1", 1);
            UseApis([](GfxBackend backend) -> GfxApi* {
                return backend == GfxBackend::OpenGL ? static_cast<GfxApi*>(GlApi::Create()) : PresentingMemoryApi();
            });
        } else {
            app.GetCommandLine().softwareRendering = true;
            UseApis([](GfxBackend) { return PresentingMemoryApi(); });
        }
    }

    void TearDown() override
    {
        AssignResource(colorTexture, static_cast<Texture*>(nullptr));
        ViewportTest::TearDown();
    }

    // Fills the frame with one colour through the device (a sky-box quad over the whole view).
    void DrawColor(DrawContext& context, uint32_t argb)
    {
        Device& device = *CurrentDevice;
        if (!colorTexture) {
            // Held as its owners in the program hold a made texture: one only the registry holds is unloaded by the
            // housekeeping after a second without drawing and comes back as the default picture, and waiting for a
            // resize under load ticks many frames that draw nothing.
            AssignResource(colorTexture, Resources::CreateTexture("viewport-test-color", 4, 4, 1, D3DFMT_X8R8G8B8));
            TextureLock lock(*colorTexture, 0);
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    static_cast<uint32_t*>(lock.Bits())[y * lock.Pitch() / 4 + x] = argb;
        }
        DrawPictureOverView(device, colorTexture);
        context.ApplyWorld(context.TopTransform());
    }

    // The picture the device presented last, read back through the device.
    Image32 Presented()
    {
        Device& device = *CurrentDevice;
        GfxRef<GfxTexture> texture;
        if (GfxFailed(device.D3DDevice->CreateTexture(device.Viewport.Width, device.Viewport.Height, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, texture.Put())) ||
            !device.CaptureFrontBuffer(texture.Get()))
            return {};
        GfxRef<GfxSurface> level;
        texture->GetSurfaceLevel(0, level.Put());
        GfxLockedRect locked;
        level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        Image32 picture(device.Viewport.Width, device.Viewport.Height);
        for (uint32_t y = 0; y < picture.Height(); ++y)
            std::memcpy(picture.Row(y), static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                        picture.Width() * 4);
        level->UnlockRect();
        return picture;
    }

    Texture* colorTexture = nullptr;
};

TEST_P(ViewportDeviceTest, TheDeviceOfTheFlagsAndItsSurface)
{
    MakeView();
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_EQ(app.GetDevice()->IsSoftware(), !GetParam());
    EXPECT_EQ(view->GetViewport()->surfaceType(), GetParam() ? QSurface::OpenGLSurface : QSurface::RasterSurface);
    // The device's back buffer has the viewport's size.
    EXPECT_EQ(app.GetDevice()->Viewport.Width, 320u);
    EXPECT_EQ(app.GetDevice()->Viewport.Height, 240u);
}

TEST_P(ViewportDeviceTest, TheFramePresentsWhatTheSceneDraws)
{
    MakeView();
    int draws = 0;
    viewportHost.drawScene = [&](DrawContext& context) {
        ++draws;
        DrawColor(context, 0xFF20C040u);
    };
    ASSERT_TRUE(ShowAndExpose());
    Tick();
    EXPECT_EQ(draws, 1);
    const Image32 picture = Presented();
    ASSERT_EQ(picture.Width(), 320u);
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{160u, 120u}, std::pair{319u, 239u}})
        EXPECT_EQ(picture.At(x, y) & 0xFFFFFFu, 0x20C040u) << x << "," << y;
}

TEST_P(ViewportDeviceTest, OneRenderPerFrameWhileDirty)
{
    MakeView();
    int draws = 0;
    viewportHost.drawScene = [&](DrawContext&) { ++draws; };
    Viewport* viewport = view->GetViewport();
    ASSERT_TRUE(ShowAndExpose());
    Tick();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(viewport->GetLastRenderedFrame(), app.GetFrameNumber());
    // Not dirty: nothing.
    Tick();
    EXPECT_EQ(draws, 1);
    // Two marks in one frame: one render.
    viewport->SetDirty();
    viewport->SetDirty();
    Tick();
    EXPECT_EQ(draws, 2);
    // A mark while the frame counter has not moved waits for the next frame.
    viewport->SetDirty();
    EXPECT_FALSE(viewport->RedrawIfDirty());
    EXPECT_TRUE(viewport->IsDirty());
    Tick();
    EXPECT_EQ(draws, 3);
    EXPECT_FALSE(viewport->IsDirty());
}

TEST_P(ViewportDeviceTest, AResizedViewRendersAtItsNewSize)
{
    MakeView();
    ASSERT_TRUE(ShowAndExpose());
    viewportHost.drawScene = [&](DrawContext& context) { DrawColor(context, 0xFFC04020u); };
    Tick();
    view->resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->GetViewport()->width(), 200);
    // The device takes the size with its reset in a following frame (the view's update), once the window system
    // has resized the render surface: under load that can take more than one frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        Tick();
        QCoreApplication::processEvents();
    } while ((app.GetDevice()->Viewport.Width != 200u || app.GetDevice()->Viewport.Height != 150u) &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(app.GetDevice()->Viewport.Width, 200u);
    EXPECT_EQ(app.GetDevice()->Viewport.Height, 150u);
    EXPECT_FALSE(app.GetDevice()->Lost);
    // The window system may hand the render surface its new size a frame or two after the device took it; until
    // then a frame lands in the old surface. The new size must show within the wait.
    Image32 picture;
    do {
        Tick();
        QCoreApplication::processEvents();
        picture = Presented();
    } while ((picture.Width() != 200u || picture.Height() != 150u || (picture.At(199, 149) & 0xFFFFFFu) != 0xC04020u) &&
             std::chrono::steady_clock::now() < deadline + std::chrono::seconds(10));
    ASSERT_EQ(picture.Width(), 200u);
    ASSERT_EQ(picture.Height(), 150u);
    EXPECT_EQ(picture.At(199, 149) & 0xFFFFFFu, 0xC04020u);
}

TEST_P(ViewportDeviceTest, ALostDeviceInFullScreenLeavesFullScreen)
{
    MakeView();
    LogCapture log;
    Device* device = app.GetDevice();
    device->Fullscreen = true;
    // The graphics device is lost and cannot be reset yet (as when another program took the screen).
    if (GetParam())
        static_cast<GlDevice*>(device->D3DDevice)->SimulateDeviceLoss();
    else
        static_cast<MemoryDevice*>(device->D3DDevice)->SimulateDeviceLoss();
    device->OnDeviceLost();
    view->GetViewport()->CheckLostDevice();
    EXPECT_FALSE(device->Fullscreen);
    EXPECT_THAT(log.Lines(), testing::Contains("Viewport: lost device detected. Minimizing app"));
}

namespace {

// A folder of the test's own, removed with it.
struct PrintFolder
{
    PrintFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-print-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~PrintFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

// The first page of the PDF file as a picture of 36 dots an inch, through poppler's pdftoppm; empty when it
// cannot be made.
Image32 PdfPage(const std::string& pdf, const std::string& folder)
{
    const std::string stem = folder + "/page";
    const std::string command = "pdftoppm -r 36 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream file(stem + ".png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image32 page;
    if (bytes.empty() || GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), page)))
        return {};
    return page;
}

bool Near(uint32_t pixel, uint32_t rgb)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 16)
            return false;
    return true;
}

} // namespace

TEST_P(ViewportDeviceTest, PrintingPutsTheRenderedViewAcrossThePrintableWidthWithoutATemporaryFile)
{
    if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is missing";
    MakeView();
    ASSERT_TRUE(ShowAndExpose());
    Scene* scene = Scene::Create();
    ASSERT_NE(scene, nullptr);
    // What the devices draw into the printed picture: one colour over the view.
    host.drawObjects = [this](DrawContext& context) { DrawColor(context, 0xFF2040C0u); };

    PrintFolder folder;
    PrintFolder temporary;
    ASSERT_FALSE(folder.path.empty());
    const char* previousTemp = std::getenv("TMPDIR");
    const std::string keptTemp = previousTemp ? previousTemp : "";
    ::setenv("TMPDIR", temporary.path.c_str(), 1);
    const std::string pdf = folder.path + "/view.pdf";
    View::SetPrintDialogRunner([&pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return true;
    });
    EXPECT_TRUE(view->Print());
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path)) << "no file went through the temporary folder";

    const Image32 page = PdfPage(pdf, folder.path);
    ASSERT_FALSE(page.IsEmpty());
    // A4 at 36 dots an inch: about 298 x 421. The picture spans the width with the view's aspect (240 / 320).
    const uint32_t width = page.Width();
    const uint32_t pictureHeight = width * 3 / 4;
    const uint32_t colour = 0x2040C0u;
    for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{width - 3, 2u}, std::pair{width / 2, pictureHeight / 2},
                               std::pair{2u, pictureHeight - 3}, std::pair{width - 3, pictureHeight - 3}})
        EXPECT_TRUE(Near(page.At(x, y), colour)) << x << "," << y << ": " << std::hex << page.At(x, y);
    for (const auto& [x, y] : {std::pair{width / 2, pictureHeight + 4}, std::pair{width / 2, page.Height() - 3}})
        EXPECT_TRUE(Near(page.At(x, y), 0xFFFFFFu)) << x << "," << y << ": " << std::hex << page.At(x, y);

    // A cancelled dialog prints nothing; a printer that cannot write is no success.
    std::filesystem::remove(pdf);
    View::SetPrintDialogRunner([&pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return false;
    });
    EXPECT_FALSE(view->Print());
    EXPECT_FALSE(std::filesystem::exists(pdf));
    View::SetPrintDialogRunner([&folder](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(folder.path + "/no-such-folder/view.pdf"));
        return true;
    });
    EXPECT_FALSE(view->Print());

    View::SetPrintDialogRunner(nullptr);
    if (previousTemp)
        ::setenv("TMPDIR", keptTemp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    app.DeleteObject(scene);
}

TEST_P(ViewportDeviceTest, AnUnreadableScreenShotShowsMessage1102)
{
    MakeView();
    std::vector<std::string> shown;
    AnsweringMessageBoxes boxes([&shown](const std::string& text, uint32_t, QWidget*) {
        shown.push_back(text);
        return 1;
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    int dialogs = 0;
    View::SetPrintDialogRunner([&dialogs](QPrinter&, QWidget*) {
        ++dialogs;
        return false;
    });
    PrintFolder folder;
    const std::string path = folder.path + "/shot.png";
    std::ofstream(path) << "not a picture";
    EXPECT_FALSE(view->PrintScreenShot(path));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], testing::HasSubstr(path));
    EXPECT_THAT(shown[0], testing::HasSubstr("Invalid format?"));
    EXPECT_EQ(dialogs, 0);
    View::SetPrintDialogRunner(nullptr);
}

// The view's print and its screen shot's print both start from the page setup's printer, the one File > Print
// Setup edits: its paper, orientation and output reach the print dialog as the user left them.
TEST_P(ViewportDeviceTest, ThePrintsOfTheViewStartFromThePageSetupsPrinter)
{
    MakeView();
    ASSERT_TRUE(ShowAndExpose());
    Scene* scene = Scene::Create();
    ASSERT_NE(scene, nullptr);
    struct OwnPageSetup : PageSetup
    {
        QPrinter& Printer() override { return printer; }
        QPrinter printer{QPrinter::HighResolution};
    } setup;
    ScopedInstall<PageSetup> install(&setup);
    setup.printer.setPageOrientation(QPageLayout::Landscape);
    std::vector<QPrinter*> asked;
    View::SetPrintDialogRunner([&asked](QPrinter& printer, QWidget*) {
        asked.push_back(&printer);
        return false;
    });
    PrintFolder folder;
    const std::string path = folder.path + "/shot.png";
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(path)));
    EXPECT_FALSE(view->Print());
    EXPECT_FALSE(view->PrintScreenShot(path));
    EXPECT_EQ(asked, (std::vector<QPrinter*>{&setup.printer, &setup.printer}));
    EXPECT_EQ(setup.printer.pageLayout().orientation(), QPageLayout::Landscape) << "the setup is kept";
    View::SetPrintDialogRunner(nullptr);
    app.DeleteObject(scene);
}

TEST_P(ViewportDeviceTest, APanDraggedPastTheEdgeWrapsTheCursorAndGoesOnSmoothly)
{
    MakeView();
    ASSERT_TRUE(ShowAndExpose());
    Viewport* viewport = view->GetViewport();
    // The cursor mover start-up installs, here over X directly.
    struct XCursorMover : CursorMover
    {
        void MoveCursor(const ScreenPoint& point) override { QCursor::setPos(point.x, point.y); }
    } mover;
    ScopedInstall<CursorMover> install(&mover);
    view->SetViewpoint(View::kTopDown, Vec3(1000, 320, 1000), Vec3(1000, 0, 1000));
    const Camera saved = view->GetCamera(View::kTopDown);
    ScreenPoint start(300, 120);
    // The cursor has gone 5 pixels past the right edge.
    viewport->SetCursorPos(ScreenPoint(325, 120));
    QCoreApplication::processEvents();
    const ScreenPoint current = viewport->GetCursorPos();
    if (current.x != 325)
        GTEST_SKIP() << "the window system does not move the cursor";
    view->Pan(current, start, saved.Eye, saved.At);
    // Back at the left edge; the start point jumped along, so the drag keeps its 25 pixels.
    EXPECT_EQ(start, ScreenPoint(300 - 325, 120));
    QCoreApplication::processEvents();
    EXPECT_EQ(viewport->GetCursorPos(), ScreenPoint(0, 120));
    const Vec3 at = view->GetCamera(View::kTopDown).At;
    EXPECT_NEAR(at.x, 1000.0f - 25.0f, 0.01f);
    // The next step from the wrapped place goes on from there.
    view->Pan(ScreenPoint(10, 120), start, saved.Eye, saved.At);
    EXPECT_NEAR(view->GetCamera(View::kTopDown).At.x, 1000.0f - 35.0f, 0.01f);
    // xdotool sees the cursor where the view put it.
    if (std::system("command -v xdotool > /dev/null 2>&1") == 0) {
        const QPoint global = viewport->mapToGlobal(QPoint(10, 120));
        QCursor::setPos(global);
        QCoreApplication::processEvents();
        FILE* pipe = ::popen("xdotool getmouselocation", "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {};
        const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
        ::pclose(pipe);
        ASSERT_TRUE(read);
        int x = -1, y = -1;
        ASSERT_EQ(std::sscanf(line, "x:%d y:%d", &x, &y), 2) << line;
        EXPECT_EQ(x, global.x());
        EXPECT_EQ(y, global.y());
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ViewportDeviceTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Hardware") : std::string("Software");
                         });

class ViewportSoftwareTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        ViewportTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        app.GetCommandLine().softwareRendering = true;
        UseApis([](GfxBackend) { return PresentingMemoryApi(); });
        MakeView();
    }
};

TEST_F(ViewportSoftwareTest, TheClientAreaIsAtLeastEightByEight)
{
    Viewport* viewport = view->GetViewport();
    viewport->resize(3, 500);
    EXPECT_EQ(viewport->GetClientRect(), ScreenRect(0, 0, 8, 500));
    viewport->resize(100, 0);
    EXPECT_EQ(viewport->GetClientRect(), ScreenRect(0, 0, 100, 8));
}

TEST_F(ViewportSoftwareTest, KeepPointInsideKeepsAPointAtTheEdgeInside)
{
    Viewport* viewport = view->GetViewport();
    viewport->resize(320, 240);
    EXPECT_EQ(viewport->KeepPointInside(ScreenPoint(320, 10)), ScreenPoint(319, 10));
    EXPECT_EQ(viewport->KeepPointInside(ScreenPoint(10, 240)), ScreenPoint(10, 239));
    EXPECT_EQ(viewport->KeepPointInside(ScreenPoint(-5, -1)), ScreenPoint(0, 0));
    EXPECT_EQ(viewport->KeepPointInside(ScreenPoint(319, 239)), ScreenPoint(319, 239));
    EXPECT_EQ(viewport->KeepPointInside(ScreenPoint(5000, 100)), ScreenPoint(319, 100));
}

TEST_F(ViewportSoftwareTest, MouseEventsReachTheApplication)
{
    TestControl* taker = MakeControl("view");
    taker->takesEvents = true;
    app.GetControlList().Add(taker);
    Viewport* viewport = view->GetViewport();
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(12, 34), viewport->mapToGlobal(QPointF(12, 34)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    send(QEvent::MouseButtonPress, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, Qt::MiddleButton);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseMove, Qt::NoButton);
    EXPECT_THAT(TestControl::journal,
                ElementsAre("view:LButtonDown", "view:LButtonUp", "view:MButtonDown", "view:MButtonUp",
                            "view:RButtonDown", "view:RButtonUp", "view:LButtonDown", "view:MouseMove"));
    // A full-screen device takes the mouse itself.
    TestControl::journal.clear();
    app.GetDevice()->Fullscreen = true;
    send(QEvent::MouseMove, Qt::NoButton);
    app.GetDevice()->Fullscreen = false;
    EXPECT_TRUE(TestControl::journal.empty());
}

// The cursor's place comes from the window's mouse events, with no round trip to the window system on every
// frame's tracking: a move event's point is the cursor until an event says the pointer left, after which the window
// system's answer is taken (once) and kept.
TEST_F(ViewportSoftwareTest, TheCursorIsWhereTheLastMouseEventPutIt)
{
    Viewport* viewport = view->GetViewport();
    viewport->resize(320, 240);
    // The window system's pointer, wherever it is, lies elsewhere than the events' points.
    const QPoint real = viewport->mapFromGlobal(QCursor::pos());
    const QPointF told = QPointF(real.x() + 57.0, real.y() + 43.0);
    QMouseEvent move(QEvent::MouseMove, told, viewport->mapToGlobal(told), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(viewport->GetCursorPos(), ScreenPoint(real.x() + 57, real.y() + 43));
    EXPECT_EQ(viewport->GetCursorPos(), ScreenPoint(real.x() + 57, real.y() + 43));
    const QPointF pressed = told + QPointF(3.6, -2.2);
    QMouseEvent press(QEvent::MouseButtonPress, pressed, viewport->mapToGlobal(pressed), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    EXPECT_EQ(viewport->GetCursorPos(), ScreenPoint(real.x() + 60, real.y() + 40));
    // The pointer left: the window system tells where it is.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &leave);
    const QPoint now = viewport->mapFromGlobal(QCursor::pos());
    EXPECT_EQ(viewport->GetCursorPos(), ScreenPoint(now.x(), now.y()));
}

TEST_F(ViewportSoftwareTest, WheelDeltasBecomeLinesWithTheWalkthroughWindowsRule)
{
    TestControl* taker = MakeControl("view");
    taker->takesEvents = true;
    app.GetControlList().Add(taker);
    Viewport* viewport = view->GetViewport();
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(event.isAccepted());
    };
    struct Case
    {
        uint32_t scrollLines;
        std::vector<int> deltas;
        std::vector<int> lines;
    };
    const Case cases[] = {
        // A notch scrolls the desktop's lines either way.
        {3, {120}, {3}},
        {3, {-120}, {-3}},
        {1, {240}, {2}},
        {5, {360}, {15}},
        // Part of a notch is carried until a whole one has gathered: touchpads zoom too.
        {3, {20}, {}},
        {3, {30, 30, 30, 30}, {3}},
        {3, {-30, -30, -30, -30}, {-3}},
        {3, {40, 40, 40}, {3}},
        // A turn the other way starts afresh.
        {3, {90, -120}, {-3}},
        // No lines a notch: nothing; a page a notch: ten lines.
        {0, {120}, {}},
        {QtWheelSteps::kPageScroll, {40}, {10}},
        {QtWheelSteps::kPageScroll, {-120}, {-10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.deltas) + " with " + std::to_string(c.scrollLines));
        // Each case starts with nothing carried: a setting of no lines forgets it.
        const auto previous = QtWheelSteps::SetScrollLinesQuery([] { return 0u; });
        wheel(120);
        QtWheelSteps::SetScrollLinesQuery([&] { return c.scrollLines; });
        taker->values.clear();
        for (int delta : c.deltas)
            wheel(delta);
        QtWheelSteps::SetScrollLinesQuery(previous);
        EXPECT_EQ(taker->values, c.lines);
    }
}

TEST_F(ViewportSoftwareTest, KeysReachTheApplicationAsVirtualKeys)
{
    TestControl* taker = MakeControl("view");
    taker->takesEvents = true;
    app.GetControlList().Add(taker);
    Viewport* viewport = view->GetViewport();
    struct Case
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},       {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_Delete, Qt::NoModifier, 0x2E}, {Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {Qt::Key_Left, Qt::NoModifier, 0x25},   {Qt::Key_Shift, Qt::ShiftModifier, 0x10},
        {Qt::Key_F5, Qt::NoModifier, 0x74},     {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Space, Qt::NoModifier, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtKey);
        // The viewport hands on what the walkthrough window's table answers.
        ASSERT_EQ(QtKeyTable::VirtualKeyOf(c.qtKey, c.modifiers.toInt()), c.virtualKey);
        TestControl::journal.clear();
        taker->values.clear();
        QKeyEvent press(QEvent::KeyPress, c.qtKey, c.modifiers);
        QCoreApplication::sendEvent(viewport, &press);
        QKeyEvent release(QEvent::KeyRelease, c.qtKey, c.modifiers);
        QCoreApplication::sendEvent(viewport, &release);
        EXPECT_THAT(TestControl::journal, ElementsAre("view:KeyDown", "view:KeyUp"));
        EXPECT_THAT(taker->values, ElementsAre(c.virtualKey, c.virtualKey));
    }
    // A key the program has no number for reaches no control.
    TestControl::journal.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    EXPECT_TRUE(TestControl::journal.empty());
}

TEST_F(ViewportSoftwareTest, StatisticsCountRenderedFramesOverHalfASecond)
{
    ASSERT_TRUE(ShowAndExpose());
    Viewport* viewport = view->GetViewport();
    bool stall = false;
    viewportHost.drawScene = [&](DrawContext&) { clock.Advance(stall ? 2500 : 3); };
    clock.Set(10000);
    for (int i = 0; i < 5; ++i) {
        viewport->SetDirty();
        Tick();
    }
    EXPECT_EQ(app.GetFrameStatistics().frames, 5u);
    EXPECT_GE(app.GetFrameStatistics().renderMs, 15u);
    // A stalled render does not count.
    stall = true;
    viewport->SetDirty();
    Tick();
    EXPECT_EQ(app.GetFrameStatistics().frames, 5u);
    stall = false;
    // A new window after half a second.
    clock.Advance(600);
    viewport->SetDirty();
    Tick();
    EXPECT_EQ(app.GetFrameStatistics().frames, 1u);
}

TEST_F(ViewportSoftwareTest, AnInactiveProgramTicksUntilItsShownViewPresentsItsFirstFrame)
{
    int draws = 0;
    viewportHost.drawScene = [&](DrawContext&) { ++draws; };
    std::vector<uint32_t> sleeps;
    app.SetSleepForTests([&](uint32_t ms) { sleeps.push_back(ms); });
    app.SetActivationForTests(false);
    // Not shown yet: nothing to present, so the tick only sleeps.
    Tick();
    EXPECT_EQ(draws, 0);
    EXPECT_THAT(sleeps, ElementsAre(100u));
    // Shown, the view's first frame does not wait for the window manager's activation.
    sleeps.clear();
    ASSERT_TRUE(ShowAndExpose());
    Tick();
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(sleeps.empty());
    // Once it is presented, the inactive program sleeps again.
    view->GetViewport()->SetDirty();
    Tick();
    EXPECT_EQ(draws, 1);
    EXPECT_THAT(sleeps, ElementsAre(100u));
}

TEST_F(ViewportSoftwareTest, APaintWithASceneRendersAtOnceWithoutOneItWaitsForTheFrame)
{
    int draws = 0;
    viewportHost.drawScene = [&](DrawContext&) { ++draws; };
    ASSERT_TRUE(ShowAndExpose());
    EXPECT_EQ(draws, 0);
    TestControl* scene = MakeControl("scene");
    app.SetScene(scene);
    view->GetViewport()->hide();
    view->GetViewport()->show();
    // The window system exposes the window again when it gets to it: wait up to two seconds.
    for (int i = 0; i < 200 && draws == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (draws == 0)
            ::usleep(10000);
    }
    EXPECT_GE(draws, 1);
    // While the walkthrough runs every frame is drawn by the frame tick.
    host.walkthrough = true;
    const int before = draws;
    view->GetViewport()->hide();
    view->GetViewport()->show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(draws, before);
    host.walkthrough = false;
    app.SetScene(nullptr);
}

} // namespace
