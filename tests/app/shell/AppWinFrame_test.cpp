// The real frame as Qt paints it, on the software and on the hardware device: its picture (QWidget::grab) in two
// colour schemes matches the goldens kept beside this file (golden/frame-scheme-<n>.png, re-made by
// scripts/bless-goldens), ImageMagick's "compare -metric AE" counting the pixels that differ; hiding the chrome
// and showing it again gives the same picture. The view's own pixels are the device's: they are painted over in
// one colour before the comparison, so the goldens judge the chrome around it, the same on both devices.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCursor>
#include <QImage>
#include <QPainter>

#include "app/controls/ButtonBar.h"
#include "app/controls/TabStrip.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "engine/device/Device.h"
#include "support/PrivateDisplay.h"
#include "tests/app/shell/StartupFixture.h"

namespace {

namespace fs = std::filesystem;

// The frame's size for the pictures.
constexpr int kWidth = 1000;
constexpr int kHeight = 760;
// The schemes pictured: the default one and another.
constexpr int kSchemes[] = {5, 0};

bool HasImageMagick()
{
    ChildProcess probe("compare", {"-version"}, {}, fs::temp_directory_path().string());
    return probe.Wait(30000) && probe.ExitCode() == 0;
}

class AppWinFrameTest : public StartupFixture
{
protected:
    fs::path GoldenPath(int scheme) const
    {
        return fs::path(BRELLOW_SOURCE_DIR) / "tests/app/shell/golden" /
               ("frame-scheme-" + std::to_string(scheme) + ".png");
    }

    // Starts the program on the device (the hardware device through an OpenGL that draws on the processor, which
    // the program refuses unless allowed); false when that device does not start here.
    bool StartOn(bool hardware)
    {
        if (hardware) {
            app.GetCommandLine().softwareRendering = false;
            services.SetEnvironment("BRELLOW_SOFTWARE_GL", "1");
        }
        EXPECT_TRUE(app.InitInstance());
        frame = AppWin::Get();
        if (!frame || !app.GetDevice())
            return false;
        return app.GetDevice()->IsSoftware() != hardware;
    }

    // The frame at its picture size, shown normally, with nothing under the mouse.
    void Settle()
    {
        // The frame starts maximised by the window manager; out of its hands, it keeps the size the picture needs. A
        // window shown while the manager is still starting may be given another size by it: it is shown again then.
        QCursor::setPos(QPoint(100000, 100000));
        for (int attempt = 0; attempt < 3 && frame->size() != QSize(kWidth, kHeight); ++attempt) {
            frame->hide();
            Pump();
            frame->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
            frame->setWindowState(Qt::WindowNoState);
            frame->setGeometry(0, 0, kWidth, kHeight);
            frame->show();
            // The window system gives the size when it comes to it, which under load is later than a fixed moment.
            for (int i = 0; i < 800 && frame->size() != QSize(kWidth, kHeight); ++i) {
                Pump(25);
                frame->setGeometry(0, 0, kWidth, kHeight);
            }
            Pump(100);
        }
        // The window manager's last moves and sizes, and the settling after them: the frames around the view and the
        // panel are drawn once the sizing has settled.
        Pump(2 * AppWin::kSizingSettleMs);
        for (int i = 0; i < 120 && frame->IsSizing(); ++i)
            Pump(25);
        frame->EndSizing();
        frame->Layout();
        frame->GetClient()->update();
        Pump();
        frame->GetToolBar()->UpdateHover(QPoint(-10000, -10000));
        for (int k = 0; k < AppWin::kAddBarCount; ++k)
            frame->GetAddBar(k)->UpdateHover(QPoint(-10000, -10000));
        frame->GetCategoryTabs()->UpdateHover(QPoint(-10000, -10000));
        frame->GetViewTabs()->UpdateHover(QPoint(-10000, -10000));
        Pump();
    }

    // The frame's picture with the view's rectangle painted over.
    QImage Picture() const
    {
        if (frame->IsSizing()) {
            frame->EndSizing();
            frame->GetClient()->repaint();
        }
        QImage picture = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QWidget* view = View::Current();
        if (view && view->isVisible()) {
            QPainter painter(&picture);
            painter.fillRect(QRect(view->mapTo(frame, QPoint(0, 0)), view->size()), QColor(255, 0, 255));
        }
        return picture;
    }

    // The number of pixels of the picture that differ from the golden, by ImageMagick; -1 when it cannot tell.
    long DifferingPixels(const QImage& picture, const std::string& name) const
    {
        const fs::path shot = fs::path(testing::TempDir()) / ("frame-" + name + ".png");
        if (!picture.save(QString::fromStdString(shot.string())))
            return -1;
        const fs::path golden = GoldenPath(scheme);
        ChildProcess compare("compare", {"-metric", "AE", shot.string(), golden.string(), "null:"}, {},
                             fs::temp_directory_path().string());
        if (!compare.Wait(60000) || compare.ExitCode() > 1)
            return -1;
        // The count is ImageMagick's report on its error stream.
        try {
            return std::stol(compare.Output());
        } catch (...) {
            return -1;
        }
    }

    void ExpectGoldens(const std::string& device)
    {
        const bool bless = std::getenv("BRELLOW_BLESS_FRAME") != nullptr;
        if (!bless && !HasImageMagick())
            GTEST_SKIP() << "ImageMagick's compare is not available";
        Settle();
        ASSERT_EQ(frame->size(), QSize(kWidth, kHeight)) << "the frame did not take its size";
        for (const int s : kSchemes) {
            scheme = s;
            SCOPED_TRACE(device + ", scheme " + std::to_string(s));
            frame->SetColorScheme(s);
            Settle();
            const QImage picture = Picture();
            if (bless) {
                fs::create_directories(GoldenPath(s).parent_path());
                ASSERT_TRUE(picture.save(QString::fromStdString(GoldenPath(s).string())));
                continue;
            }
            ASSERT_TRUE(fs::exists(GoldenPath(s))) << GoldenPath(s);
            const std::string name = device + "-" + std::to_string(s);
            EXPECT_EQ(DifferingPixels(picture, name), 0) << fs::path(testing::TempDir()) / ("frame-" + name + ".png");
            // Hidden and shown again, the chrome comes back as it was.
            frame->ShowEditorControls(false);
            Pump();
            const QImage hidden = Picture();
            EXPECT_NE(hidden, picture) << "hiding the chrome changed nothing";
            frame->ShowEditorControls(true);
            Settle();
            EXPECT_EQ(DifferingPixels(Picture(), name + "-shown-again"), 0)
                << fs::path(testing::TempDir()) / ("frame-" + name + "-shown-again.png");
        }
    }

    AppWin* frame = nullptr;
    int scheme = 5;
};

TEST_F(AppWinFrameTest, OnTheSoftwareDeviceTheFrameMatchesItsGoldensInTwoSchemes)
{
    ASSERT_TRUE(StartOn(false));
    ExpectGoldens("software");
}

TEST_F(AppWinFrameTest, OnTheHardwareDeviceTheFrameMatchesTheSameGoldens)
{
    if (!StartOn(true))
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    ExpectGoldens("hardware");
}

} // namespace
