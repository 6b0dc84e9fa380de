// The walkthrough in the running program: the frame's chrome and placement, the device's full screen, the ends
// through the walkthrough window and the frame's close, the log held while it runs and the screen saver held off.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/base/Program.h"
#include "engine/device/Device.h"
#include "engine/window/LiveviewWin.h"
#include "platform/power/PowerSaveGuard.h"
#include "tests/app/shell/StartupFixture.h"

namespace {

class AppLiveviewTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(app.InitInstance());
        frame = AppWin::Get();
        scene = Scene::Get();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(scene, nullptr);
        // No bake: the lighting has tests of its own.
        Settings::Get()->shadowQuality = 0;
        Pump();
        frame->showNormal();
        frame->setGeometry(40, 50, 720, 640);
        // The window system may apply the new state and size later, so this pumps for up to 100
        // rounds until both have arrived. The full screen test compares against the same 720 by
        // 640 at its end.
        for (int i = 0; i < 100 && (frame->isMaximized() || frame->size() != QSize(720, 640)); ++i)
            Pump(20);
        ASSERT_FALSE(frame->isMaximized());
    }

    // Compares whole lines and reads the log afresh on each call, so it can be asked before and
    // after the walkthrough ends.
    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    AppWin* frame = nullptr;
    Scene* scene = nullptr;
};

// Closes the frame while the walkthrough runs. One close must end the walkthrough, bring back the
// menu, release the screen saver hold, write the held log lines and post the quit.
TEST_F(AppLiveviewTest, InTheWindowTheChromeHidesAndClosingTheFrameEndsTheWalkthroughFirst)
{
    Settings::Get()->liveviewFullScreen = false;
    // The count before the start is the base for both later checks, so holds taken elsewhere do
    // not matter.
    const int holds = app.GetPowerSaveGuard().GetCount();
    ASSERT_TRUE(scene->StartLiveview());
    // Asks whether the menu itself is hidden, whatever the state of the frame. The check after
    // close() needs this, because a closed frame would make isVisible() false for all its
    // children.
    EXPECT_FALSE(frame->menuWidget()->isVisibleTo(frame));
    EXPECT_FALSE(app.GetDevice()->Fullscreen);
    EXPECT_EQ(app.GetPowerSaveGuard().GetCount(), holds + 1);
    Program::Log("a line of the walkthrough");
    EXPECT_FALSE(Logged("a line of the walkthrough")) << "held while the walkthrough runs";

    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(scene->IsLiveviewRunning());
    EXPECT_TRUE(frame->menuWidget()->isVisibleTo(frame));
    EXPECT_EQ(app.GetPowerSaveGuard().GetCount(), holds);
    EXPECT_TRUE(Logged("a line of the walkthrough"));
    EXPECT_TRUE(Logged(Scene::kStoppingLog));
    EXPECT_TRUE(app.IsQuitPosted());
}

TEST_F(AppLiveviewTest, FullScreenGoesThroughTheDeviceAndClosingTheWalkthroughWindowBringsTheFrameBack)
{
    Settings::Get()->liveviewFullScreen = true;
    Device* device = app.GetDevice();
    ASSERT_NE(device, nullptr);
    Viewport* viewport = View::Current()->GetViewport();
    ASSERT_NE(viewport, nullptr);
    LiveviewWin* window = viewport->GetLiveviewWindow();
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_TRUE(device->Fullscreen);
    EXPECT_TRUE(frame->menuWidget()->isVisibleTo(frame)) << "full screen leaves the frame's chrome alone";
    Pump();

    // The window manager's close request on the walkthrough window.
    QCloseEvent close;
    // sendEvent delivers the close before it returns, so the state can be checked on the next line
    // without pumping.
    QCoreApplication::sendEvent(window->GetWindow(), &close);
    EXPECT_FALSE(scene->IsLiveviewRunning());
    EXPECT_FALSE(device->Fullscreen);
    // Leaving full screen may also take the window system a while, so the size gets up to 100
    // rounds to settle before it is checked.
    for (int i = 0; i < 100 && frame->geometry().size() != QSize(720, 640); ++i)
        Pump(20);
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->size(), QSize(720, 640));
    EXPECT_FALSE(app.IsQuitPosted()) << "only the walkthrough ends";
}

} // namespace
