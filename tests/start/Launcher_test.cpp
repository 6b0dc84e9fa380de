/*
 * Checks how the launcher turns its parameters into a command line and then starts a program,
 * opens a document or reports a failed OpenGL check. The first test feeds parameters straight to
 * StartCommandLine. The LauncherTest cases go through Launcher::Run with a Services object whose
 * callbacks give canned answers and record their calls, so no window, browser or program is
 * needed. The remaining tests use the real probe, with a display and without one, and the last
 * runs the built program as a child process.
 */
#include "start/Launcher.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/Spawn.h"
#include "start/OpenGlProbe.h"
#include "start/StartCommandLine.h"
#include "support/GuiApplication.h"

namespace {

namespace fs = std::filesystem;

struct ParameterCase
{
    // Passed to ParseParam one by one, in this order.
    std::vector<std::string> parameters;
    // Expected GetText result: in this table a space follows each parameter kept, except one that
    // ends in lower-case ".exe".
    std::string text;
    std::vector<std::string> arguments;
};

// Two names are expected to vanish: "startapp.exe" and the launcher's own name, here "start". The
// match on the first is case-sensitive, so "STARTAPP.EXE" stays an argument. In the last row
// "a;b.exe" adds no space and "STARTAPP.EXE" adds one, which gives "a;b.exeSTARTAPP.EXE ".
TEST(StartCommandLine, CollectsParametersAsTheTableSays)
{
    const std::string longName(1000, 'x');
    const std::vector<ParameterCase> cases = {
        {{"startapp.exe", "Program.exe"}, "Program.exe", {"Program.exe"}},
        {{"Program", "file"}, "Program file ", {"Program", "file"}},
        {{}, "", {}},
        {{"start", "brellow", "-safe"}, "brellow -safe ", {"brellow", "-safe"}},
        // A path is not a flag: it keeps its "/".
        {{"/opt/brellow/brellow", "/home/me/garden.lsc"},
         "/opt/brellow/brellow /home/me/garden.lsc ",
         {"/opt/brellow/brellow", "/home/me/garden.lsc"}},
        // Nothing is cut.
        {{longName}, longName + " ", {longName}},
        {{"a;b.exe", "STARTAPP.EXE"}, "a;b.exeSTARTAPP.EXE ", {"a;b.exe", "STARTAPP.EXE"}},
    };
    for (const ParameterCase& c : cases) {
        // A new object for each row, because parameters accumulate in it.
        StartCommandLine line("start");
        for (const std::string& parameter : c.parameters)
            line.ParseParam(parameter);
        EXPECT_EQ(line.GetText(), c.text);
        EXPECT_EQ(line.GetArguments(), c.arguments);
    }
}

// Gives each test its own temporary folder, which plays the launcher's folder, and a set of
// services that record into the vectors below. The callbacks read probeAnswer and askAnswer
// through this at the time of the call, so a test can change an answer between two runs. The
// vectors keep growing across runs until a test clears them.
class LauncherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-start-XXXXXX").string();
        // mkdtemp writes the created name over the X characters in place, so pattern holds the
        // real folder only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        services.probe = [this] { return probeAnswer; };
        services.ask = [this](const std::string& caption, const std::string& text) {
            // Caption and text are joined with a bar so that one comparison covers both.
            asked.push_back(caption + "|" + text);
            return askAnswer;
        };
        services.tell = [this](const std::string& caption, const std::string& text) {
            told.push_back(caption + "|" + text);
        };
        services.start = [this](const std::vector<std::string>& program) {
            started.push_back(program);
            return true;
        };
        services.open = [this](const std::string& target) {
            opened.push_back(target);
            return true;
        };
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports a failed removal here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    int Run(const std::vector<std::string>& arguments, const std::string& helpAddress = "https://example.org/help")
    {
        // The slash makes the folder a prefix to which a file name can be appended directly.
        return Launcher::Run(arguments, folder.string() + "/", "start", helpAddress, services);
    }
    void WriteProgram(const fs::path& path, const std::string& script)
    {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        ::chmod(path.c_str(), 0755);
    }

    fs::path folder;
    Launcher::Services services;
    bool probeAnswer = true;
    bool askAnswer = true;
    std::vector<std::string> asked;
    std::vector<std::string> told;
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> opened;
};

TEST_F(LauncherTest, APassingCheckStartsTheProgramWithItsArguments)
{
    EXPECT_EQ(Run({"startapp.exe", "brellow", "garden one.lsc"}), 0);
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(started.size(), 1u);
    // No file named brellow is in the folder yet, so the bare name is expected. The space in
    // "garden one.lsc" must not split the argument.
    EXPECT_EQ(started[0], (std::vector<std::string>{"brellow", "garden one.lsc"}));

    // A neighbour of the launcher is started from its folder.
    WriteProgram(folder / "brellow", "exit 0");
    started.clear();
    Run({"brellow"});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::vector<std::string>{(folder / "brellow").string()});

    // A document goes to the desktop's opener.
    std::ofstream(folder / "garden.lsc") << "x";
    started.clear();
    Run({(folder / "garden.lsc").string()});
    EXPECT_TRUE(started.empty());
    // The vector was not cleared before, so this also shows that the two earlier runs opened
    // nothing.
    EXPECT_EQ(opened, std::vector<std::string>{(folder / "garden.lsc").string()});
}

TEST_F(LauncherTest, NoParametersOpenNothing)
{
    EXPECT_EQ(Run({}), 0);
    // Both names are dropped from the command line, which leaves the same empty list as the run
    // before.
    EXPECT_EQ(Run({"startapp.exe", "start"}), 0);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(asked.empty());
}

TEST_F(LauncherTest, AFailingCheckOffersTheHelpPageAndStartsNothing)
{
    probeAnswer = false;
    // A failed check is still expected to end with 0; the outcome shows only in which services
    // were called.
    EXPECT_EQ(Run({"brellow"}), 0);
    EXPECT_EQ(asked, std::vector<std::string>{std::string("OpenGL 3.3 Required|") + Launcher::kQuestion});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/help"});
    EXPECT_TRUE(started.empty());

    // Second run with the question declined: the page must stay closed. The told check at the end
    // covers both runs.
    askAnswer = false;
    opened.clear();
    EXPECT_EQ(Run({"brellow"}), 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(told.empty());
}

// A build that names no page tells the requirement and offers nothing to visit.
TEST_F(LauncherTest, AFailingCheckWithoutAPageTellsTheRequirement)
{
    probeAnswer = false;
    EXPECT_EQ(Run({"brellow"}, ""), 0);
    EXPECT_EQ(told, std::vector<std::string>{std::string("OpenGL 3.3 Required|") + Launcher::kRequirement});
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(started.empty());
}

// The program starts with one argument vector: a name holding ";" stays one name.
TEST_F(LauncherTest, TheProgramStartsWithOneArgumentVectorAndNoShell)
{
    // Replaces the recorder with a real start. It waits for the child to end, so the record file
    // is complete when the test reads it.
    services.start = [](const std::vector<std::string>& program) {
        pid_t pid = 0;
        return Spawn::Start(program, &pid) && Spawn::Wait(pid) == 0;
    };
    const fs::path record = folder / "record";
    // The script writes each argument followed by a bar, so the boundaries show: two arguments
    // give two bars, and the space in "two words" adds none.
    WriteProgram(folder / "program;name", "printf '%s|' \"$@\" > '" + record.string() + "'");
    Run({"program;name", "a;touch " + (folder / "pwned").string(), "two words"});
    std::ifstream in(record);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "a;touch " + (folder / "pwned").string() + "|two words|");

    // If a shell read this name, the part after the semicolon would run and create the file even
    // though no such program exists.
    Run({"missing;touch " + (folder / "pwned").string()});
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

class OpenGlProbeTest : public testing::Test
{
protected:
    // One application serves the whole suite. Start returns without making one when no display is
    // ready and reports nothing, so the test itself has to ask.
    static void SetUpTestSuite() { GuiApplication::Start("start_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }
};

TEST_F(OpenGlProbeTest, PassesOnADisplayWithOpenGl33)
{
    BRELLOW_REQUIRE_GUI();
    std::string why;
    EXPECT_TRUE(OpenGlProbe::DisplayReachable(&why)) << why;
    EXPECT_TRUE(OpenGlProbe::Probe(&why)) << why;
}

// Takes the display variables away from this process, checks the reason given for a missing and
// for an unreachable display, then lets the launcher use the real probe. The checks are all
// EXPECT, which do not leave the function, so the variables are restored at the end even after a
// failure.
TEST(OpenGlProbeWithoutDisplay, FailsAndTheLauncherOffersTheHelpPage)
{
    const char* saved = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may not outlive a change to the environment.
    const std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    ::unsetenv("WAYLAND_DISPLAY");
    std::string why;
    EXPECT_FALSE(OpenGlProbe::DisplayReachable(&why));
    EXPECT_EQ(why, "no display");
    ::setenv("DISPLAY", ":4711", 1);
    EXPECT_FALSE(OpenGlProbe::DisplayReachable(&why));
    EXPECT_EQ(why, "the display :4711 cannot be reached");
    ::unsetenv("DISPLAY");

    std::vector<std::string> opened;
    Launcher::Services services;
    // The second call runs only when the display can be reached, so here the OpenGL check itself
    // is skipped.
    services.probe = [] { return OpenGlProbe::DisplayReachable() && OpenGlProbe::Probe(); };
    services.ask = [](const std::string&, const std::string&) { return true; };
    services.start = [](const std::vector<std::string>&) {
        ADD_FAILURE() << "started";
        return false;
    };
    services.open = [&](const std::string& target) {
        opened.push_back(target);
        return true;
    };
    EXPECT_EQ(Launcher::Run({"brellow"}, "", "start", "https://example.org/help", services), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/help"});

    // Later tests in this process need the display again. An empty copy means there was nothing to
    // put back.
    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);
    if (!savedWayland.empty())
        ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

// The program itself without a display: it says why on its error output, starts nothing and ends.
TEST(StartProgram, WithoutADisplayStartsNothingAndEnds)
{
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    if (!build)
        GTEST_SKIP() << "BRELLOW_BUILD_DIR not set";
    std::string pattern = (fs::temp_directory_path() / "brellow-start-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // env removes the variables for the child only. QT_QPA_PLATFORM goes too, since a platform
    // such as offscreen would let Qt run without a display. The touch command is the program to
    // start: its file would prove that it ran.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                (fs::path(build) / "start").string() + "' touch '" + (folder / "started").string() +
                                "' 2> '" + (folder / "err").string() + "'";
    const int status = std::system(command.c_str());
    // system returns a wait status, so the exit code can be read only after WIFEXITED holds. A
    // launcher the shell cannot find gives 127 and fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(folder / "started"));
    std::ifstream in(folder / "err");
    const std::string err(std::istreambuf_iterator<char>(in), {});
    // The requirement, asked as the question when the build names a page.
    EXPECT_NE(err.find(Launcher::kRequirement), std::string::npos) << err;
    fs::remove_all(folder);
}

} // namespace
