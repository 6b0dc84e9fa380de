// The rubber band on a window of the display, on either device: the frame shows over the last presented picture
// in what the X server holds for the window (read back by ImageMagick's `import`), no frame is presented for it,
// and taking it away leaves the picture as it was.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWindow>

#include "engine/device/RenderHost.h"
#include "engine/draw/RubberBand.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/memory/QtPresenter.h"
#include "support/GuiApplication.h"
#include "support/engine/DeviceWindowFixture.h"

extern char** environ;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The view window's size, for the device's back buffer.
class ViewHost : public RenderHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, kWidth, kHeight};
        return true;
    }
};

void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The window's contents as the X server holds them, through ImageMagick's `import` (null when it fails).
QImage ImportWindow(WId window)
{
    char path[] = "/tmp/brellow-band-XXXXXX.png";
    const int fd = ::mkstemps(path, 4);
    if (fd < 0)
        return {};
    ::close(fd);
    const std::string id = std::to_string(window);
    std::vector<std::string> words = {"import", "-silent", "-window", id, std::string("png:") + path};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    QImage image;
    if (::posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            image.load(QString::fromLocal8Bit(path));
    }
    std::remove(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

using Kind = DeviceWindowFixture::Kind;

class RubberBandOnScreenTest : public DeviceWindowFixture, public testing::WithParamInterface<Kind>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        ASSERT_TRUE(OnPath("import")) << "ImageMagick's import is missing (scripts/test installs it)";
        RequireDevice(GetParam(), false);
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareWindow(host, kWidth, kHeight, QtPresenter::Hook());
        if (GetParam() == Kind::Hardware)
            view->setSurfaceType(QSurface::OpenGLSurface);
        view->setTitle("rubber band");
        ASSERT_TRUE(ShowWindow());
        MakeLiveview();
        device = NewDevice();
        KeepDevice(device);
        ASSERT_TRUE(device->Init(ViewWindow(), liveview.get()));
        ASSERT_EQ(device->Viewport.Width, static_cast<uint32_t>(kWidth));
        ASSERT_EQ(device->Viewport.Height, static_cast<uint32_t>(kHeight));
    }

    // Presents a picture of coloured stripes (never white) and answers it.
    QImage PresentPicture()
    {
        QImage picture(kWidth, kHeight, QImage::Format_RGB32);
        for (int x = 0; x < kWidth; x += 16) {
            const uint32_t color = 0xFF000000u | (static_cast<uint32_t>(40 + x / 2) << 16) |
                                   (static_cast<uint32_t>(200 - x / 2) << 8) | 0x60u;
            const GfxRect stripe{x, 0, std::min(x + 16, kWidth), kHeight};
            EXPECT_EQ(device->D3DDevice->Clear(1, &stripe, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
            for (int y = 0; y < kHeight; ++y)
                for (int sx = x; sx < stripe.right; ++sx)
                    picture.setPixel(sx, y, color);
        }
        device->Present();
        return picture;
    }

    // The pixels where the window differs from the expected picture by more than a step per channel.
    static int Differences(const QImage& shown, const QImage& expected)
    {
        if (shown.size() != expected.size())
            return expected.width() * expected.height();
        int count = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                count += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                         std::abs(qBlue(a) - qBlue(b)) > 2;
            }
        }
        return count;
    }

    // What the window shows once it matches the expected picture, or its last contents after a few tries (other
    // test programs' windows may pass over it for a moment).
    QImage Shown(const QImage& expected)
    {
        QImage shown;
        for (int attempt = 0; attempt < 10; ++attempt) {
            view->raise();
            ProcessEventsFor(100);
            shown = ImportWindow(view->winId());
            if (Differences(shown, expected) == 0)
                break;
        }
        return shown;
    }

    static QImage WithFrame(QImage picture, const ScreenRect& rect)
    {
        for (const GfxOverlayRect& line : RubberBand::FrameLines(rect)) {
            for (int y = std::max(line.rect.top, 0); y < std::min(line.rect.bottom, kHeight); ++y)
                for (int x = std::max(line.rect.left, 0); x < std::min(line.rect.right, kWidth); ++x)
                    picture.setPixel(x, y, 0xFFFFFFFFu);
        }
        return picture;
    }

    ViewHost host;
    std::unique_ptr<Device> device;
};

TEST_P(RubberBandOnScreenTest, TheFrameShowsOverTheLastPictureAndGoesWithoutANewFrame)
{
    const QImage picture = PresentPicture();
    const QImage before = Shown(picture);
    ASSERT_EQ(Differences(before, picture), 0) << "the presented picture is on the window";
    const uint32_t presents = static_cast<GfxDeviceState*>(device->D3DDevice)->PresentCount();

    RubberBand band;
    band.Draw(ScreenPoint(50, 50), ScreenPoint(10, 10));
    EXPECT_EQ(band.GetRect(), ScreenRect(10, 10, 50, 50));
    const QImage framed = Shown(WithFrame(picture, ScreenRect(10, 10, 50, 50)));
    EXPECT_EQ(Differences(framed, WithFrame(picture, ScreenRect(10, 10, 50, 50))), 0);
    EXPECT_EQ(framed.pixel(30, 10) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(framed.pixel(11, 30) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_NE(framed.pixel(30, 30) & 0xFFFFFFu, 0xFFFFFFu);

    // Beyond the window the corner is clamped; 4 wide shows only the vertical edges.
    band.Draw(ScreenPoint(200, 100), ScreenPoint(kWidth + 40, kHeight + 40));
    EXPECT_EQ(band.GetRect(), ScreenRect(200, 100, kWidth, kHeight));
    EXPECT_EQ(Differences(Shown(WithFrame(picture, band.GetRect())), WithFrame(picture, band.GetRect())), 0);
    band.Draw(ScreenPoint(100, 100), ScreenPoint(104, 160));
    const QImage narrow = Shown(WithFrame(picture, ScreenRect(100, 100, 104, 160)));
    EXPECT_EQ(Differences(narrow, WithFrame(picture, ScreenRect(100, 100, 104, 160))), 0);
    EXPECT_EQ(narrow.pixel(100, 130) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_NE(narrow.pixel(102, 100) & 0xFFFFFFu, 0xFFFFFFu) << "no top edge";
    // 3 x 3: nothing.
    band.Draw(ScreenPoint(100, 100), ScreenPoint(103, 103));
    EXPECT_EQ(Differences(Shown(picture), picture), 0);

    // The drag ends: the picture is as it was.
    band.Draw(ScreenPoint(20, 20), ScreenPoint(120, 90));
    band.ResetRect();
    EXPECT_EQ(Differences(Shown(picture), picture), 0);
    EXPECT_EQ(static_cast<GfxDeviceState*>(device->D3DDevice)->PresentCount(), presents)
        << "no frame was presented for the band";
}

INSTANTIATE_TEST_SUITE_P(BothDevices, RubberBandOnScreenTest, testing::Values(Kind::Software, Kind::Hardware),
                         [](const testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Software ? "Software" : "Hardware";
                         });

} // namespace
