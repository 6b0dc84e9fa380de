#pragma once

#include <gtest/gtest.h>

#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "tests/app/document/SceneTestSupport.h"

// The name the window libraries' test program gives its Qt application.
inline constexpr char kWindowLibrariesTests[] = "app_shell_tests";

// A fixture of the document's tests (the scene's, the movie's) for the tests of the dialogs and their commands: the
// test program's Qt Widgets application is started once for the suite (after the fixture's suite is set up) and
// stopped with it; a test finds a display that takes windows before SetUpDialog makes what its dialog stands on, or
// is skipped.
template <class Fixture = SceneFixture, const char* kProgram = kWindowLibrariesTests>
class DialogFixture : public Fixture
{
public:
    static void SetUpTestSuite()
    {
        Fixture::SetUpTestSuite();
        WidgetsApplication::Start(kProgram);
    }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        Fixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        SetUpDialog();
    }
    // What the test's dialog stands on (settings, the skin, files), once the display takes windows.
    virtual void SetUpDialog() {}
};
