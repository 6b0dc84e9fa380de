#pragma once

// The program's whole start-up in the test process: a scratch home folder with the repository's data beside it,
// the user's settings file and runtime folder in the scratch folder (nothing reaches the real ones), the software
// device unless a test asks otherwise, and the teardown after each test.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/shell/AppStartup.h"
#include "core/base/LogFile.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/resources/Resources.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "support/GuiApplication.h"
#include "support/ProgramFixture.h"
#include "support/WidgetsApplication.h"
#include "tests/app/shell/ShellTestSupport.h"

class StartupFixture : public ShellFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        root = MakeProgramFolder("brellow-start");
        ASSERT_FALSE(root.empty()) << "no scratch folder";
        services.KeepHomeFolder();
        std::filesystem::current_path(root / "home");
        services.SetEnvironment("XDG_CONFIG_HOME", (root / "config").string());
        services.SetEnvironment("XDG_CONFIG_DIRS", (root / "config/system").string());
        services.SetEnvironment("XDG_RUNTIME_DIR", (root / "runtime").string());
        services.SetEnvironment("ALSOFT_DRIVERS", "null");
        app.GetCommandLine().softwareRendering = true;
        app.SetBuildStamp("Tue Nov  8 18:33:42 2005");
        ready = true;
    }
    void TearDown() override
    {
        if (ready) {
            // The program's own teardown, then what the start-up left for the next run.
            app.Teardown();
            AppStartup::SetDesktopSizeForTests(nullptr);
            LogFile::Get().Close();
            FrameworkEffect::ReleasePool();
            GfxSetApiFactory({});
        }
        // The home and current folders and the environment come back with the services.
        ShellFixture::TearDown();
        Program::SetTerminating(false);
        if (ready) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }

    // The log of the run, without the time stamps.
    std::vector<std::string> LogLines() const { return ReadLogLines(root / "home/log.txt"); }
    // The user's settings file of the run.
    std::filesystem::path SettingsFile() const { return root / "config/Quillmoor/Brellow Tavik.ini"; }

    // Lets the window system catch up.
    static void Pump(int milliseconds = 50)
    {
        for (int i = 0; i < milliseconds / 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::filesystem::path root;
    bool ready = false;
};
