// Full screen on either device: the walkthrough window covers the desktop,
// the back buffer has the full-screen resolution, the picture is shown whole
// between black bars, and with the "Gamma" option a grey ramp comes out
// through the device's gamma table. The window's pixels are read back from
// what the presenter put there (the software device's backing store) or from
// the window itself (the OpenGL device's).

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "engine/device/RenderHost.h"
#include "platform/gfx/memory/QtPresenter.h"
#include "support/GuiApplication.h"
#include "support/engine/DeviceWindowFixture.h"
#include "tests/engine/window/FullscreenTurn.h"

namespace {

constexpr int32_t kBackWidth = 800;
constexpr int32_t kBackHeight = 600;
// Steps of 17 take 16 bands over the whole grey range, since 15 x 17 = 255.
constexpr int kBands = 16;

// The settings of a walkthrough: gamma on or off with the preset's points,
// the full-screen resolution, and a view window of 320 x 240.
class WalkthroughHost : public RenderHost
{
public:
    bool HasSettings() const override { return true; }
    bool IsGammaEnabled() const override { return gamma; }
    void GetGammaPoints(float& black, float& white) const override
    {
        // On the 0 to 255 scale the points are 51 and 178.5, which is why the gamma test looks at
        // table entries 51 and 179.
        black = 0.2f;
        white = 0.7f;
    }
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, 320, 240};
        return true;
    }
    bool GetFullscreenResolution(int32_t& width, int32_t& height) const override
    {
        width = kBackWidth;
        height = kBackHeight;
        return true;
    }

    bool gamma = false;
};

void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool WaitExposed(QWindow* window)
{
    QElapsedTimer timer;
    timer.start();
    while (!window->isExposed() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window->isExposed();
}

using Kind = DeviceWindowFixture::Kind;

class LiveviewFullscreenTest : public DeviceWindowFixture, public testing::WithParamInterface<Kind>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        RequireDevice(GetParam());
        // A skip or fatal failure inside the calls above returns only from those calls, so it is
        // checked here before the set-up goes on without a device.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Blocks while another process holds the lock, so it comes after the skip check and before
        // the window is made.
        turn = std::make_unique<FullscreenTurn>();
        presenter = std::make_shared<QtPresenter>();
        PrepareWindow(host, 320, 240, [this](const MemoryFrame& frame) { presenter->Present(frame); });
        MakeLiveview();
        device = NewDevice();
        KeepDevice(device);
        made = device->Init(ViewWindow(), liveview.get());
    }

    void TearDown() override
    {
        DeviceWindowFixture::TearDown();
        // Given up last, so that a waiting test program starts only after the base fixture's
        // clean-up. After a skipped set-up the pointer is empty and nothing happens.
        turn.reset();
    }

    // Fills the back buffer with the grey ramp (16 bands from 0 to 255) and
    // presents it.
    void PresentRamp()
    {
        GfxDevice* gfx = device->D3DDevice;
        for (int band = 0; band < kBands; ++band) {
            const uint32_t grey = static_cast<uint32_t>(band * 17);
            // Multiplying before dividing keeps the edges exact: band 3 runs from 3 x 800 / 16 =
            // 150 to 200, where band 4 begins.
            const GfxRect rect{band * kBackWidth / kBands, 0, (band + 1) * kBackWidth / kBands, kBackHeight};
            // The multiplication copies the grey into red, green and blue: band 3 has 51, or 0x33,
            // and clears to 0xFF333333. A failed assertion leaves only this helper, not the test
            // that called it.
            ASSERT_EQ(gfx->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF000000u | grey * 0x010101u, 1.0f, 0), D3D_OK);
        }
        device->Present();
        ProcessEventsFor(100);
    }

    // The ramp as the window shows it. The walkthrough presents every frame;
    // a window just shown may still be cleared by its first expose after a
    // present, so the ramp is presented again until the middle band shows
    // (or two seconds have passed).
    QImage ShownRamp()
    {
        QImage shown;
        QElapsedTimer timer;
        timer.start();
        do {
            PresentRamp();
            shown = Shown();
            // The middle of the width is the edge between bands 7 and 8, so 1/32 of the width is
            // added to land inside band 8, whose grey is 136. At 800 wide that is 400 + 25 = 425.
            const QPoint middle(shown.width() / 2 + shown.width() / (2 * kBands), shown.height() / 2);
            // The mask drops the alpha byte, which would make even black differ from 0. An empty
            // picture contains no point and is tried again.
            if (shown.rect().contains(middle) && (shown.pixel(middle) & 0xFFFFFFu) != 0)
                break;
        } while (timer.elapsed() < 2000);
        return shown;
    }

    // The window's pixels as shown.
    QImage Shown()
    {
        QWindow* window = liveview->GetWindow();
        if (GetParam() == Kind::Software)
            return presenter->WindowImage(window);
        window->raise();
        ProcessEventsFor(50);
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<FullscreenTurn> turn;
    WalkthroughHost host;
    std::shared_ptr<QtPresenter> presenter;
    std::unique_ptr<Device> device;
    bool made = false;
};

TEST_P(LiveviewFullscreenTest, PresentsIntoTheWalkthroughWindowAtTheDesktopSizeBetweenBars)
{
    ASSERT_TRUE(made) << "the device could not be made";
    EXPECT_FALSE(liveview->IsShown()) << "hidden while the device is windowed";
    device->SetFullscreen(true);
    ASSERT_TRUE(device->Fullscreen);
    ASSERT_FALSE(device->Lost);
    EXPECT_EQ(device->Viewport.Width, static_cast<uint32_t>(kBackWidth));
    EXPECT_EQ(device->Viewport.Height, static_cast<uint32_t>(kBackHeight));
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->D3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
    GfxSurfaceDesc desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, static_cast<uint32_t>(kBackWidth)) << "the back buffer has the full-screen resolution";
    EXPECT_EQ(desc.Height, static_cast<uint32_t>(kBackHeight));
    // The reference is dropped before the switch back to windowed mode below: under Direct3D 9
    // rules a device cannot be reset while its back buffer is held.
    back.Reset();

    QWindow* window = liveview->GetWindow();
    ASSERT_TRUE(WaitExposed(window));
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->geometry(), desktop);

    const QImage shown = ShownRamp();
    // The points below are worked out from the desktop's geometry and used as picture coordinates,
    // so both sizes must be equal.
    ASSERT_EQ(shown.size(), desktop.size());
    // The smaller ratio fits the whole picture. A 1920 x 1080 desktop gives min(2.4, 1.8) = 1.8,
    // so a picture of 1440 x 1080 with left = 240 and top = 0.
    const double scale = std::min(desktop.width() / double(kBackWidth), desktop.height() / double(kBackHeight));
    const int shownWidth = static_cast<int>(std::lround(kBackWidth * scale));
    const int shownHeight = static_cast<int>(std::lround(kBackHeight * scale));
    const int left = (desktop.width() - shownWidth) / 2;
    const int top = (desktop.height() - shownHeight) / 2;
    // A 4:3 desktop such as 1024 x 768 leaves no bars, and the test fails here instead of passing
    // with none looked at.
    ASSERT_TRUE(left > 2 || top > 2) << "the desktop's aspect differs from 4:3, so there are bars";
    // The bars are black.
    if (top > 2) {
        EXPECT_EQ(shown.pixel(desktop.width() / 2, top / 2) & 0xFFFFFFu, 0u);
        EXPECT_EQ(shown.pixel(desktop.width() / 2, desktop.height() - 1 - top / 2) & 0xFFFFFFu, 0u);
    }
    if (left > 2) {
        EXPECT_EQ(shown.pixel(left / 2, desktop.height() / 2) & 0xFFFFFFu, 0u);
        EXPECT_EQ(shown.pixel(desktop.width() - 1 - left / 2, desktop.height() / 2) & 0xFFFFFFu, 0u);
    }
    // Without gamma the bands come out as they are.
    for (int band = 0; band < kBands; ++band) {
        // The middle of each band is sampled, away from edges where scaling may blend neighbours:
        // with the numbers above band 3 is read at 240 + 3.5 x 90 = 555.
        const int x = left + static_cast<int>((band + 0.5) * shownWidth / kBands);
        const int y = top + shownHeight / 2;
        const int grey = band * 17;
        const QRgb pixel = shown.pixel(x, y);
        EXPECT_NEAR(qRed(pixel), grey, 1) << "band " << band;
        EXPECT_NEAR(qGreen(pixel), grey, 1) << "band " << band;
        EXPECT_NEAR(qBlue(pixel), grey, 1) << "band " << band;
    }

    device->SetFullscreen(false);
    EXPECT_FALSE(liveview->IsShown());
    EXPECT_EQ(device->Viewport.Width, 320u);
}

TEST_P(LiveviewFullscreenTest, WithGammaOnTheRampComesOutThroughTheGammaTable)
{
    ASSERT_TRUE(made) << "the device could not be made";
    host.gamma = true;
    device->SetFullscreen(true);
    ASSERT_TRUE(device->Fullscreen);
    EXPECT_EQ(device->GammaTable[0], 0);
    EXPECT_EQ(device->GammaTable[255], 255);
    EXPECT_EQ(device->GammaTable[51], 0) << "at the black point";
    EXPECT_EQ(device->GammaTable[179], 255) << "beyond the white point";
    QWindow* window = liveview->GetWindow();
    ASSERT_TRUE(WaitExposed(window));

    const QImage shown = ShownRamp();
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(shown.size(), desktop.size());
    const double scale = std::min(desktop.width() / double(kBackWidth), desktop.height() / double(kBackHeight));
    const int shownWidth = static_cast<int>(std::lround(kBackWidth * scale));
    const int shownHeight = static_cast<int>(std::lround(kBackHeight * scale));
    const int left = (desktop.width() - shownWidth) / 2;
    const int top = (desktop.height() - shownHeight) / 2;
    int changed = 0;
    for (int band = 0; band < kBands; ++band) {
        const int x = left + static_cast<int>((band + 0.5) * shownWidth / kBands);
        const int y = top + shownHeight / 2;
        const int grey = band * 17;
        // The expected value comes from the device's own table, so this loop checks that the
        // picture passes through the table; the four entries checked above pin its ends.
        const int expected = device->GammaTable[static_cast<size_t>(grey)];
        const QRgb pixel = shown.pixel(x, y);
        EXPECT_NEAR(qRed(pixel), expected, 1) << "band " << band;
        EXPECT_NEAR(qGreen(pixel), expected, 1) << "band " << band;
        EXPECT_NEAR(qBlue(pixel), expected, 1) << "band " << band;
        // Black and white stay put. Greys 17, 34 and 51 lie at or below the black point and 187 to
        // 238 above the white point, which makes seven moved bands; the rest must come from the
        // slope between. An unchanged table would count 0 and fail.
        changed += std::abs(expected - grey) > 4;
    }
    EXPECT_GE(changed, 10) << "the ramp moves most of the bands";

    // Windowed, the picture is never mapped.
    device->SetFullscreen(false);
    // The gamma option is still on here, so entry 51, which was 0 in full screen, shows that
    // leaving it restores the plain table.
    EXPECT_EQ(device->GammaTable[51], 51);
}

// Each test runs once per device kind, and the lambda gives the run a readable name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(BothDevices, LiveviewFullscreenTest, testing::Values(Kind::Software, Kind::Hardware),
                         [](const testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Software ? "Software" : "Hardware";
                         });

} // namespace
