/*
 * Runs a built program on a private display and lets a test watch it from outside through its log,
 * its windows and xdotool. Each test gets a scratch folder that serves as the program's working
 * folder, settings and runtime folder, and it is removed afterwards. Waiting is done by polling
 * against a deadline, with a false result or a window of id 0 when time runs out. SetUp must have
 * succeeded before a program is started, since it fills in the program's path and the scratch
 * folder.
 */
#include "support/ProgramFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>

namespace {

using Clock = std::chrono::steady_clock;

// Counted from the moment of the call, so nested waits each get a full allowance of their own.
Clock::time_point Deadline()
{
    return Clock::now() + std::chrono::milliseconds(kProgramWaitMs);
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry is passed over rather than taken as the current folder.
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::filesystem::path MakeProgramFolder(const std::string& stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp fills in the pattern's last six letters itself. An empty path tells the caller that
    // it failed.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    const std::filesystem::path root = pattern;
    // The runtime folder is then closed to other users, as XDG_RUNTIME_DIR has to be, whatever the
    // umask gave it.
    for (const char* folder : {"home", "config", "runtime"})
        std::filesystem::create_directories(root / folder);
    ::chmod((root / "runtime").c_str(), 0700);
    // The program starts in home, so the link lets it find data/ there while files it writes to
    // its working folder land in the scratch folder.
    std::filesystem::create_directory_symlink(std::string(BRELLOW_SOURCE_DIR) + "/data", root / "home/data");
    return root;
}

std::vector<std::string> ReadLogLines(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::vector<std::string> lines;
    std::string line;
    // Cuts the nine characters of "hh:mm:ss " from each line; a shorter line is kept whole.
    while (std::getline(in, line))
        lines.push_back(line.size() >= 9 ? line.substr(9) : line);
    return lines;
}

std::vector<std::string> HardwareEnvironment()
{
    // Naming the variable here keeps Start from removing it from the program's environment.
    std::vector<std::string> environment = {"BRELLOW_SOFTWARE_GL=1"};
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    return environment;
}

QImage GrabStill(const PrivateDisplay& display, int attempts, int pauseMs, int atLeast)
{
    QImage screen = display.Grab();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (pauseMs > 0)
            Pause(pauseMs);
        const QImage again = display.Grab();
        // Two equal grabs in a row end the wait, but not before attempt number atLeast, counted
        // from 0. With atLeast 2 the earliest end is after the fourth grab. If the screen never
        // settles, the last grab is returned.
        if (again == screen && attempt >= atLeast)
            break;
        screen = again;
    }
    return screen;
}

// Reads until kStillReads reads in a row agree in id and rectangle; with 3, that takes two matches
// after the first read. A difference sets the count back to 0. A window of id 0 ends it at once,
// and at the deadline the latest reading is returned even if it still moved.
PrivateDisplay::ClientWindow ReadStill(const std::function<PrivateDisplay::ClientWindow()>& read)
{
    const auto deadline = Deadline();
    PrivateDisplay::ClientWindow window = read();
    for (int still = 0; window.id != 0 && still + 1 < kStillReads && Clock::now() < deadline;) {
        Pause(kStillPauseMs);
        const PrivateDisplay::ClientWindow again = read();
        still = again.id == window.id && again.rect == window.rect ? still + 1 : 0;
        window = again;
    }
    return window;
}

PrivateDisplay::ClientWindow WaitForStill(const std::function<PrivateDisplay::ClientWindow()>& find)
{
    const auto deadline = Deadline();
    while (Clock::now() < deadline) {
        // The window may be gone again by the time it is read for stillness, and then the search
        // starts over. ReadStill has a deadline of its own, so the whole wait can outlast this
        // one.
        if (find().id != 0) {
            const PrivateDisplay::ClientWindow still = ReadStill(find);
            if (still.id != 0)
                return still;
        }
        Pause(50);
    }
    return {};
}

ProgramFixture::ProgramFixture(std::string relativePath, std::vector<const char*> tools, std::string stem)
    : relativePath(std::move(relativePath)), tools(std::move(tools)), stem(std::move(stem))
{
}

void ProgramFixture::SetUp()
{
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    // The child changes to its own working folder before it executes the program, so a relative
    // path would no longer lead to it.
    program = std::filesystem::absolute(std::string(build ? build : ".") + "/" + relativePath).string();
    // A program that is not built skips the test, while a missing tool below fails it.
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << program << " is not built";
    std::vector<const char*> needed = {"Xvfb", "openbox", "import"};
    needed.insert(needed.end(), tools.begin(), tools.end());
    for (const char* tool : needed)
        ASSERT_TRUE(OnPath(tool)) << tool << " is missing (scripts/test installs it)";
    // Made last, so a skip or failure above leaves root empty, which TearDown checks for.
    root = MakeProgramFolder(stem);
    ASSERT_FALSE(root.empty()) << "no scratch folder";
}

void ProgramFixture::TearDown()
{
    std::error_code ignored;
    // Removing the tree deletes the link to the data folder, not the data behind it.
    if (!root.empty())
        std::filesystem::remove_all(root, ignored);
}

std::unique_ptr<ChildProcess> ProgramFixture::Start(const PrivateDisplay& display,
                                                    const std::vector<std::string>& arguments,
                                                    std::vector<std::string> environment)
{
    // Later entries replace earlier ones of the same name, so these fixed values win over the
    // caller's. They tie the program to the private display and keep its settings apart from those
    // of the user and the system.
    environment.push_back("DISPLAY=" + display.Name());
    environment.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    environment.push_back("XDG_CONFIG_DIRS=" + (root / "config/system").string());
    environment.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
    environment.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    environment.push_back("QT_QPA_PLATFORM=xcb");
    bool allowed = false;
    bool soundDrivers = false;
    // For these two variables the caller's own choice counts, so look whether it was given with a
    // value.
    for (const std::string& entry : environment) {
        allowed = allowed || entry.rfind("BRELLOW_SOFTWARE_GL=", 0) == 0;
        soundDrivers = soundDrivers || entry.rfind("ALSOFT_DRIVERS=", 0) == 0;
    }
    // Without '=' the entry removes the variable, so a value set for the test run itself does not
    // leak into the program.
    if (!allowed)
        environment.push_back("BRELLOW_SOFTWARE_GL");
    // The null driver lets sound run without an audio device.
    if (!soundDrivers)
        environment.push_back("ALSOFT_DRIVERS=null");
    return std::make_unique<ChildProcess>(program, arguments, environment, (root / "home").string());
}

std::vector<std::string> ProgramFixture::Log() const
{
    return ReadLogLines(root / "home/log.txt");
}

bool ProgramFixture::WaitForLog(ChildProcess& child, const std::string& text)
{
    const auto deadline = Deadline();
    while (Clock::now() < deadline) {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos)
                return true;
        // Ends the wait early once the program is gone. The call also empties its output pipe, so
        // the program does not stall on it meanwhile.
        if (!child.Running())
            return false;
        Pause(50);
    }
    return false;
}

bool ProgramFixture::HardwareDeviceMade() const
{
    const std::vector<std::string> log = Log();
    // Compares whole messages, not parts of them.
    return std::count(log.begin(), log.end(), "Hardware device created successfully") > 0;
}

PrivateDisplay::ClientWindow ProgramFixture::WaitForWindow(const PrivateDisplay& display, const std::string& title)
{
    const auto deadline = Deadline();
    while (Clock::now() < deadline) {
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            if (window.title == title && window.rect.width() > 0)
                return window;
        Pause(50);
    }
    return {};
}

PrivateDisplay::ClientWindow ProgramFixture::WaitForStillWindow(const PrivateDisplay& display, const std::string& title)
{
    // Each reading waits for the title anew, so a window that is replaced by another with the same
    // title is followed to the new one.
    return ReadStill([&] { return WaitForWindow(display, title); });
}

bool ProgramFixture::WaitForNoWindow(const PrivateDisplay& display, const std::string& title)
{
    const auto deadline = Deadline();
    while (Clock::now() < deadline) {
        const std::vector<std::string> titles = Titles(display);
        if (std::find(titles.begin(), titles.end(), title) == titles.end())
            return true;
        Pause(50);
    }
    return false;
}

std::vector<std::string> ProgramFixture::Titles(const PrivateDisplay& display) const
{
    std::vector<std::string> titles;
    for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
        titles.push_back(window.title);
    return titles;
}

bool ProgramFixture::Xdotool(const PrivateDisplay& display, const std::vector<std::string>& arguments)
{
    ChildProcess tool("xdotool", arguments, {"DISPLAY=" + display.Name()}, root.string());
    // A tool still running at the timeout counts as a failure and is killed when the object goes
    // out of scope.
    return tool.Wait(kProgramWaitMs) && tool.ExitCode() == 0;
}

QPoint ProgramFixture::MouseLocation(const PrivateDisplay& display)
{
    ChildProcess tool("xdotool", {"getmouselocation", "--shell"}, {"DISPLAY=" + display.Name()}, root.string());
    // This point is the answer when the tool fails, or for a coordinate it does not print.
    QPoint at(-1, -1);
    if (!tool.Wait(kProgramWaitMs) || tool.ExitCode() != 0)
        return at;
    std::istringstream lines(tool.Output());
    std::string line;
    while (std::getline(lines, line)) {
        // The output holds lines such as "X=640"; the number starts after the two characters of
        // the prefix.
        if (line.rfind("X=", 0) == 0)
            at.setX(std::atoi(line.c_str() + 2));
        else if (line.rfind("Y=", 0) == 0)
            at.setY(std::atoi(line.c_str() + 2));
    }
    return at;
}

bool ProgramFixture::WaitForActive(const PrivateDisplay& display, uint32_t window)
{
    const auto deadline = Deadline();
    while (Clock::now() < deadline) {
        ChildProcess tool("xdotool", {"getactivewindow"}, {"DISPLAY=" + display.Name()}, root.string());
        // The tool prints the id in decimal, and atoll stops at the newline after it.
        if (tool.Wait(kProgramWaitMs) && tool.ExitCode() == 0 && std::atoll(tool.Output().c_str()) == window)
            return true;
        Pause(50);
    }
    return false;
}

bool ProgramFixture::CloseWindow(const PrivateDisplay& display, const std::string& title)
{
    const auto deadline = Deadline();
    // Starting at the present moment makes the first request go out at once. Later ones follow
    // about five seconds apart, so a window slow to close is not flooded and one that missed the
    // request is asked again.
    auto nextClose = Clock::now();
    while (Clock::now() < deadline) {
        bool there = false;
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows()) {
            if (window.title != title)
                continue;
            there = true;
            if (Clock::now() >= nextClose)
                display.Close(window.id);
        }
        if (!there)
            return true;
        // Moved on after the loop, so several windows with the title can be asked in the same
        // pass.
        if (Clock::now() >= nextClose)
            nextClose = Clock::now() + std::chrono::seconds(5);
        Pause(50);
    }
    return false;
}

bool ProgramFixture::CloseAndWait(const PrivateDisplay& display, ChildProcess& child, uint32_t window,
                                  const std::string& title)
{
    // Each round waits up to ten seconds, so a total of 60000 ms would give six tries.
    for (int attempt = 0; attempt < kProgramWaitMs / 10000; ++attempt) {
        if (attempt == 0) {
            display.Close(window);
        } else {
            // After the first try the window is looked up by title, as its id may have changed or
            // a second window of that name may have appeared.
            for (const PrivateDisplay::ClientWindow& current : display.ClientWindows())
                if (current.title == title)
                    display.Close(current.id);
        }
        if (child.Wait(10000))
            return true;
    }
    return false;
}

void ProgramFixture::CloseNormally(const PrivateDisplay& display, ChildProcess& child, const std::string& title)
{
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, title);
    ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
    // The window closing is not enough: the process itself has to end.
    if (!CloseAndWait(display, child, frame.id, title)) {
        std::string log;
        for (const std::string& line : Log())
            log += line + "\n";
        // The threads' stacks tell where it waits (when a debugger is at hand).
        std::string stacks;
        // The child is still running here, so the debugger can attach to it by its pid.
        if (OnPath("gdb")) {
            const std::string command =
                "gdb -p " + std::to_string(child.Pid()) + " -batch -ex 'thread apply all bt' 2>/dev/null";
            if (FILE* pipe = ::popen(command.c_str(), "r")) {
                char buffer[4096];
                size_t n = 0;
                while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    stacks.append(buffer, n);
                ::pclose(pipe);
            }
        }
        // FAIL leaves this function, so the checks below see a program that has ended, with its
        // exit code known and its output collected.
        FAIL() << "the program did not end; its log:\n" << log << child.Output() << stacks;
    }
    EXPECT_EQ(child.ExitCode(), 0) << child.Output();
    // Shows that the program went through its own close handling instead of just exiting.
    EXPECT_THAT(Log(), testing::Contains("AppWin::OnClose()"));
    // A sanitizer's findings are looked for in the text as well, since some reports leave the exit
    // code at 0.
    EXPECT_THAT(child.Output(), testing::Not(testing::HasSubstr("AddressSanitizer")));
    EXPECT_THAT(child.Output(), testing::Not(testing::HasSubstr("LeakSanitizer")));
    EXPECT_THAT(child.Output(), testing::Not(testing::HasSubstr("runtime error")));
}
