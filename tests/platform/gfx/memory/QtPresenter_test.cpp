#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/gfx/memory/QtPresenter.h"
#include "support/GuiApplication.h"

namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < milliseconds);
}

// Memory devices on shown Qt windows, presenting through a presenter of the test's, whose
// backing stores hold what reached each window (other programs' windows may cover the screen
// while tests run side by side; the screen itself is read only where it must be).
class QtPresenterTest : public testing::Test
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("platform_tests"); }

    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        presenter = std::make_shared<QtPresenter>();
        MemoryApiOptions options;
        options.presenter = [shared = presenter](const MemoryFrame& frame) { shared->Present(frame); };
        api = GfxRef<MemoryApi>(GfxCreateMemoryApi(options));
    }

    void TearDown() override
    {
        device.Reset();
        presenter.reset();
        api.Reset();
    }

    // A shown window of the given size, once the window system exposes it (null: it never did).
    static std::unique_ptr<QWindow> ShownWindow(int width, int height, int x = 0)
    {
        auto window = std::make_unique<QWindow>();
        window->setGeometry(x, 0, width, height);
        window->show();
        QElapsedTimer timer;
        timer.start();
        while (!window->isExposed() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window->isExposed())
            return nullptr;
        ProcessEventsFor(50);
        return window;
    }

    GfxResult CreateDevice(QWindow* window, uint32_t width, uint32_t height, GfxFormat format = D3DFMT_X8R8G8B8,
                           GfxSwapEffect swap = D3DSWAPEFFECT_DISCARD, bool windowed = true)
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = format;
        pp.SwapEffect = swap;
        pp.hDeviceWindow = window;
        pp.Windowed = windowed;
        return api->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.Put());
    }

    // Clears the back buffer to a colour, with a rectangle of another.
    void Paint(uint32_t background, const GfxRect* rect = nullptr, uint32_t color = 0)
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0), D3D_OK);
        if (rect) {
            ASSERT_EQ(device->Clear(1, rect, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        }
    }

    // The window's pixels as the presenter put them there.
    QImage Grab(QWindow* window)
    {
        ProcessEventsFor(20);
        return presenter->WindowImage(window);
    }

    // The window's pixels as the screen shows them (the window raised first).
    static QImage GrabScreen(QWindow* window)
    {
        window->raise();
        ProcessEventsFor(50);
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    static uint32_t Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

    std::shared_ptr<QtPresenter> presenter;
    GfxRef<MemoryApi> api;
    GfxRef<GfxDevice> device;
};

TEST_F(QtPresenterTest, PresentShowsThePictureInTheWindow)
{
    // The picture: blue with a red rectangle; in other formats, and stretched to a larger window.
    struct Case
    {
        GfxFormat format;
        int scale; // the window is this many times the picture
    };
    for (Case c : {Case{D3DFMT_X8R8G8B8, 1}, Case{D3DFMT_A8R8G8B8, 1}, Case{D3DFMT_R5G6B5, 1}, Case{D3DFMT_R8G8B8, 1},
                   Case{D3DFMT_X8R8G8B8, 2}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", scale " << c.scale);
        std::unique_ptr<QWindow> window = ShownWindow(64 * c.scale, 48 * c.scale);
        if (!window)
            GTEST_SKIP() << "the window system never exposed the window";
        ASSERT_EQ(CreateDevice(window.get(), 64, 48, c.format), D3D_OK);
        const GfxRect rect{16, 8, 40, 32};
        Paint(kBlue, &rect, kRed);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);

        const QImage shown = Grab(window.get());
        ASSERT_EQ(shown.size(), QSize(64 * c.scale, 48 * c.scale));
        const int s = c.scale;
        // Inside and outside the rectangle, its corner pixels and their outer neighbours.
        EXPECT_EQ(Pixel(shown, 0, 0), kBlue);
        EXPECT_EQ(Pixel(shown, 64 * s - 1, 48 * s - 1), kBlue);
        EXPECT_EQ(Pixel(shown, 28 * s, 20 * s), kRed);
        if (s == 1) {
            EXPECT_EQ(Pixel(shown, 16, 8), kRed);
            EXPECT_EQ(Pixel(shown, 39, 31), kRed);
            EXPECT_EQ(Pixel(shown, 15, 8), kBlue);
            EXPECT_EQ(Pixel(shown, 40, 31), kBlue);
            EXPECT_EQ(Pixel(shown, 39, 32), kBlue);
        } else {
            EXPECT_EQ(Pixel(shown, 16 * s + 2, 8 * s + 2), kRed);
            EXPECT_EQ(Pixel(shown, 16 * s - 3, 8 * s + 2), kBlue);
            EXPECT_EQ(Pixel(shown, 40 * s - 3, 32 * s - 3), kRed);
            EXPECT_EQ(Pixel(shown, 40 * s + 2, 32 * s - 3), kBlue);
        }
        device.Reset();
    }
}

TEST_F(QtPresenterTest, PresentWithRectanglesLandsAtTheDestination)
{
    std::unique_ptr<QWindow> window = ShownWindow(64, 48);
    if (!window)
        GTEST_SKIP() << "the window system never exposed the window";
    ASSERT_EQ(CreateDevice(window.get(), 64, 48, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_COPY), D3D_OK);
    Paint(kGreen);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);

    // A red back buffer with a blue corner: its top-left 16 x 16 goes to (30, 20), only there.
    const GfxRect corner{0, 0, 4, 4};
    Paint(kRed, &corner, kBlue);
    const GfxRect source{0, 0, 16, 16};
    const GfxRect dest{30, 20, 46, 36};
    ASSERT_EQ(device->Present(&source, &dest, nullptr), D3D_OK);
    QImage shown = Grab(window.get());
    EXPECT_EQ(Pixel(shown, 30, 20), kBlue);
    EXPECT_EQ(Pixel(shown, 33, 23), kBlue);
    EXPECT_EQ(Pixel(shown, 34, 24), kRed);
    EXPECT_EQ(Pixel(shown, 45, 35), kRed);
    EXPECT_EQ(Pixel(shown, 29, 20), kGreen);
    EXPECT_EQ(Pixel(shown, 46, 35), kGreen);
    EXPECT_EQ(Pixel(shown, 45, 36), kGreen);
    EXPECT_EQ(Pixel(shown, 0, 0), kGreen);
    EXPECT_EQ(Pixel(shown, 63, 47), kGreen);

    // A destination window of its own (beside the first, which the screen grab must see whole):
    // the picture goes there, the device's window keeps its own.
    std::unique_ptr<QWindow> other = ShownWindow(64, 48, 200);
    ASSERT_TRUE(other);
    ASSERT_EQ(device->Present(nullptr, nullptr, other.get()), D3D_OK);
    shown = Grab(other.get());
    EXPECT_EQ(Pixel(shown, 0, 0), kBlue);
    EXPECT_EQ(Pixel(shown, 20, 20), kRed);
    EXPECT_EQ(Pixel(Grab(window.get()), 0, 0), kGreen);
}

TEST_F(QtPresenterTest, FullScreenKeepsTheAspectBetweenBarsThroughTheGammaRamp)
{
    // A 640 x 480 mode in an 800 x 480 window: 80 black columns each side; an inverting ramp.
    std::unique_ptr<QWindow> window = ShownWindow(800, 480);
    if (!window)
        GTEST_SKIP() << "the window system never exposed the window";
    ASSERT_EQ(CreateDevice(window.get(), 640, 480, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD, false), D3D_OK);
    GfxGammaRamp ramp;
    for (uint32_t i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>((255 - i) * 257);
    device->SetGammaRamp(0, 0, &ramp);
    Paint(0xFF204060u);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = Grab(window.get());
    EXPECT_EQ(Pixel(shown, 79, 240), 0xFF000000u);
    EXPECT_EQ(Pixel(shown, 80, 0), 0xFFDFBF9Fu);
    EXPECT_EQ(Pixel(shown, 719, 479), 0xFFDFBF9Fu);
    EXPECT_EQ(Pixel(shown, 720, 240), 0xFF000000u);
}

TEST_F(QtPresenterTest, HandlesThatAreNoShownWindowOfTheApplicationAreLeftAlone)
{
    uint32_t word = kRed;
    MemoryFrame frame;
    frame.bits = reinterpret_cast<const uint8_t*>(&word);
    frame.pitch = 4;
    frame.width = frame.height = 1;
    frame.format = D3DFMT_X8R8G8B8;
    frame.changed = GfxRect{0, 0, 1, 1};

    // Not a window at all (never dereferenced), and a window never shown.
    frame.window = reinterpret_cast<GfxWindow>(0x1000);
    EXPECT_FALSE(presenter->Present(frame));
    QWindow hidden;
    frame.window = &hidden;
    EXPECT_FALSE(presenter->Present(frame));

    // A window that went away after it was presented into: its handle is no window any more.
    std::unique_ptr<QWindow> window = ShownWindow(8, 8);
    if (!window)
        GTEST_SKIP() << "the window system never exposed the window";
    frame.window = window.get();
    EXPECT_TRUE(presenter->Present(frame));
    ASSERT_EQ(CreateDevice(window.get(), 8, 8), D3D_OK);
    window.reset();
    Paint(kBlue);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(presenter->Present(frame));

    // A window made again (perhaps at the same address) gets a fresh backing store.
    window = ShownWindow(8, 8);
    ASSERT_TRUE(window);
    frame.window = window.get();
    EXPECT_TRUE(presenter->Present(frame));
    EXPECT_EQ(Pixel(Grab(window.get()), 0, 0), kRed);
    // Its native surface destroyed and made again: the same.
    window->destroy();
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (!window->isExposed() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->isExposed());
    word = kGreen;
    EXPECT_TRUE(presenter->Present(frame));
    EXPECT_EQ(Pixel(Grab(window.get()), 7, 7), kGreen);
}

// The helper objects a window holds (a prepared store is one of them).
int ChildCount(const QWindow& window)
{
    return static_cast<int>(window.children().size());
}

TEST_F(QtPresenterTest, AStorePreparedAheadTakesTheWholeFirstPicture)
{
    std::unique_ptr<QWindow> window = ShownWindow(640, 480);
    if (!window)
        GTEST_SKIP() << "the window system never exposed the window";
    const int children = ChildCount(*window);
    QtPresenter::PrepareFirstStore(window.get());
    ASSERT_EQ(ChildCount(*window), children + 1);
    // Prepared once only.
    QtPresenter::PrepareFirstStore(window.get());
    EXPECT_EQ(ChildCount(*window), children + 1);

    ASSERT_EQ(CreateDevice(window.get(), 640, 480), D3D_OK);
    const GfxRect rect{100, 50, 400, 300};
    Paint(kBlue, &rect, kRed);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ChildCount(*window), children);
    const QImage shown = Grab(window.get());
    ASSERT_EQ(shown.size(), QSize(640, 480));
    EXPECT_EQ(Pixel(shown, 0, 0), kBlue);
    EXPECT_EQ(Pixel(shown, 639, 479), kBlue);
    EXPECT_EQ(Pixel(shown, 100, 50), kRed);
    EXPECT_EQ(Pixel(shown, 399, 299), kRed);
    EXPECT_EQ(Pixel(shown, 400, 299), kBlue);
    // Every pixel is the picture's: nothing of what the preparation wrote shows.
    for (int y = 0; y < shown.height(); y += 7) {
        for (int x = 0; x < shown.width(); x += 5) {
            const bool inside = x >= 100 && x < 400 && y >= 50 && y < 300;
            ASSERT_EQ(Pixel(shown, x, y), inside ? kRed : kBlue) << x << ", " << y;
        }
    }

    // The next picture changes only its part, over the first.
    const GfxRect corner{0, 0, 10, 10};
    Paint(kBlue, &corner, kGreen);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    const QImage next = Grab(window.get());
    EXPECT_EQ(Pixel(next, 0, 0), kGreen);
    EXPECT_EQ(Pixel(next, 200, 200), kBlue);
}

TEST_F(QtPresenterTest, AStorePreparedAtAnotherSizeIsResizedAndOneNeverTakenGoesWithItsWindow)
{
    std::unique_ptr<QWindow> window = ShownWindow(320, 240);
    if (!window)
        GTEST_SKIP() << "the window system never exposed the window";
    QtPresenter::PrepareFirstStore(window.get());
    window->resize(200, 100);
    ProcessEventsFor(50);
    ASSERT_EQ(CreateDevice(window.get(), 200, 100), D3D_OK);
    Paint(kGreen);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = Grab(window.get());
    ASSERT_EQ(shown.size(), QSize(200, 100));
    EXPECT_EQ(Pixel(shown, 0, 0), kGreen);
    EXPECT_EQ(Pixel(shown, 199, 99), kGreen);
    device.Reset();

    // A store never taken goes when the window's native surface goes, and with the window.
    std::unique_ptr<QWindow> other = ShownWindow(64, 48, 400);
    ASSERT_TRUE(other);
    const int children = ChildCount(*other);
    QtPresenter::PrepareFirstStore(other.get());
    ASSERT_EQ(ChildCount(*other), children + 1);
    other->destroy();
    ProcessEventsFor(20);
    other->show();
    QElapsedTimer timer;
    timer.start();
    while (!other->isExposed() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(other->isExposed());
    ASSERT_EQ(CreateDevice(other.get(), 64, 48), D3D_OK);
    Paint(kRed);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Pixel(Grab(other.get()), 63, 47), kRed);
    device.Reset();
    QtPresenter::PrepareFirstStore(window.get());
    window.reset();
}

TEST_F(QtPresenterTest, NoStoreIsPreparedForAWindowOfAnotherKindOrOneNotMade)
{
    QWindow unmade;
    unmade.resize(64, 48);
    QtPresenter::PrepareFirstStore(&unmade);
    EXPECT_EQ(ChildCount(unmade), 0);
    QWindow drawnByOpenGl;
    drawnByOpenGl.setSurfaceType(QSurface::OpenGLSurface);
    drawnByOpenGl.resize(64, 48);
    drawnByOpenGl.create();
    const int children = ChildCount(drawnByOpenGl);
    QtPresenter::PrepareFirstStore(&drawnByOpenGl);
    EXPECT_EQ(ChildCount(drawnByOpenGl), children);
    QtPresenter::PrepareFirstStore(nullptr);
}

TEST_F(QtPresenterTest, MemoryDevicesPresentIntoTheirWindowOnTheScreenByDefault)
{
    std::unique_ptr<QWindow> window = ShownWindow(64, 48, 400);
    if (!window)
        GTEST_SKIP() << "the window system never exposed the window";
    // The program's memory API objects come from GfxCreateApi, which hands them the Qt presenter.
    GfxRef<GfxApi> plain(GfxCreateApi(GfxBackend::Memory));
    ASSERT_TRUE(plain);
    GfxPresentParameters pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.hDeviceWindow = window.get();
    pp.Windowed = true;
    ASSERT_EQ(
        plain->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.Put()),
        D3D_OK);
    const GfxRect rect{16, 8, 40, 32};
    Paint(kBlue, &rect, kRed);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);

    // Windows of tests running beside this one may cover it for a moment; raised, it is exposed
    // again and shows its last picture.
    QImage shown;
    for (int attempt = 0; attempt < 20; ++attempt) {
        shown = GrabScreen(window.get());
        if (shown.size() == QSize(64, 48) && Pixel(shown, 0, 0) == kBlue && Pixel(shown, 28, 20) == kRed)
            break;
    }
    ASSERT_EQ(shown.size(), QSize(64, 48));
    EXPECT_EQ(Pixel(shown, 0, 0), kBlue);
    EXPECT_EQ(Pixel(shown, 63, 47), kBlue);
    EXPECT_EQ(Pixel(shown, 16, 8), kRed);
    EXPECT_EQ(Pixel(shown, 39, 31), kRed);
    EXPECT_EQ(Pixel(shown, 40, 31), kBlue);

    // Covered by another window and uncovered, without a new Present: the picture comes back.
    std::unique_ptr<QWindow> cover = ShownWindow(64, 48, 400);
    ASSERT_TRUE(cover);
    std::vector<uint32_t> green(64 * 48, kGreen);
    MemoryFrame frame;
    frame.bits = reinterpret_cast<const uint8_t*>(green.data());
    frame.pitch = 64 * 4;
    frame.width = 64;
    frame.height = 48;
    frame.format = D3DFMT_X8R8G8B8;
    frame.window = cover.get();
    frame.changed = GfxRect{0, 0, 64, 48};
    ASSERT_TRUE(presenter->Present(frame));
    // On a loaded machine the server may take a while to put the new window on top.
    uint32_t coverPixel = 0;
    for (int attempt = 0; attempt < 20 && coverPixel != kGreen; ++attempt) {
        const QImage grabbed = GrabScreen(cover.get());
        coverPixel = grabbed.isNull() ? 0 : Pixel(grabbed, 0, 0);
    }
    EXPECT_EQ(coverPixel, kGreen);
    cover.reset();
    ProcessEventsFor(50);
    for (int attempt = 0; attempt < 20; ++attempt) {
        shown = GrabScreen(window.get());
        if (shown.size() == QSize(64, 48) && Pixel(shown, 0, 0) == kBlue && Pixel(shown, 28, 20) == kRed)
            break;
    }
    ASSERT_EQ(shown.size(), QSize(64, 48));
    EXPECT_EQ(Pixel(shown, 0, 0), kBlue);
    EXPECT_EQ(Pixel(shown, 28, 20), kRed);
    device.Reset();
}

} // namespace
