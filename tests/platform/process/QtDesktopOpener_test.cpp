// The desktop's opener: the target reaches it as one argument, and an opener that is missing, fails or is ended
// is told to the caller, once; one that opens tells nothing. The opener here is a script of the test in place of
// xdg-open, so no program of the desktop starts.

#include "platform/process/QtDesktopOpener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class QtDesktopOpenerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The watch runs on the event loop: a plain application object when the suite has none.
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
        std::string pattern = (fs::temp_directory_path() / "brellow-opener-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        QtDesktopOpener::SetProgramForTests({});
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        application.reset();
    }

    // An opener that writes its arguments, one a line, beside itself and then runs the shell's lines.
    std::string Opener(const std::string& lines)
    {
        const fs::path script = folder / "opener";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (folder / "arguments").string() << "\"\n"
                              << lines << "\n";
        ::chmod(script.c_str(), 0755);
        return script.string();
    }

    // Processes events until the opener said something or the arguments are written and a while has passed.
    static void WaitForWord(const std::vector<std::string>& told, const fs::path& arguments)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto quietSince = std::chrono::steady_clock::time_point();
        while (told.empty() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fs::exists(arguments) && quietSince == std::chrono::steady_clock::time_point())
                quietSince = std::chrono::steady_clock::now();
            // An opener that succeeded is watched to its end: a second after it wrote, nothing more comes.
            if (quietSince != std::chrono::steady_clock::time_point() &&
                std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1))
                break;
        }
    }

    int argc = 1;
    char name[16] = "platform_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    fs::path folder;
};

TEST_F(QtDesktopOpenerTest, AnOpenerThatFailsOrIsEndedIsToldOnceAndOneThatOpensIsNot)
{
    struct Case
    {
        const char* name;
        const char* lines;
        const char* why; // empty: nothing told
    };
    const Case cases[] = {
        {"opens", "exit 0", ""},
        {"no program takes it", "exit 3", "ended with 3"},
        {"the action failed", "sleep 0.3; exit 4", "ended with 4"},
        {"ended by a signal", "kill -9 $$", "ended by signal 9"},
    };
    // A path with a blank, a quote and a semicolon stays one argument.
    const std::string target = (folder / "help page; 'one'.html").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "arguments");
        QtDesktopOpener::SetProgramForTests(Opener(c.lines));
        std::vector<std::string> told;
        EXPECT_TRUE(QtDesktopOpener::Open(target, [&told](const std::string& why) { told.push_back(why); }));
        WaitForWord(told, folder / "arguments");
        EXPECT_EQ(ReadText(folder / "arguments"), target + "\n");
        if (*c.why == '\0') {
            EXPECT_TRUE(told.empty()) << told.front();
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told.front().find(c.why), std::string::npos) << told.front();
        }
        // Told once: nothing more comes later.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_LE(told.size(), 1u);
    }
}

TEST_F(QtDesktopOpenerTest, AMissingOpenerOrAnEmptyTargetIsToldAtOnce)
{
    std::vector<std::string> told;
    const auto tell = [&told](const std::string& why) { told.push_back(why); };
    QtDesktopOpener::SetProgramForTests((folder / "no-such-opener").string());
    EXPECT_FALSE(QtDesktopOpener::Open("/tmp/page.html", tell));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().find("cannot start"), std::string::npos) << told.front();
    EXPECT_FALSE(QtDesktopOpener::Open("", tell));
    EXPECT_EQ(told.size(), 2u);
    // Without a listener a failure is only answered.
    EXPECT_FALSE(QtDesktopOpener::Open("/tmp/page.html"));
}

TEST_F(QtDesktopOpenerTest, AnInstalledOpenerAnswersForTheDesktop)
{
    std::vector<std::string> opened;
    bool answer = true;
    const QtDesktopOpener::Opener previous = QtDesktopOpener::SetOpenerForTests([&](const std::string& target) {
        opened.push_back(target);
        return answer;
    });
    std::vector<std::string> told;
    EXPECT_TRUE(
        QtDesktopOpener::Open("https://example.org/a", [&told](const std::string& why) { told.push_back(why); }));
    answer = false;
    EXPECT_FALSE(QtDesktopOpener::Open("/tmp/b", [&told](const std::string& why) { told.push_back(why); }));
    QtDesktopOpener::SetOpenerForTests(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "/tmp/b"}));
    EXPECT_EQ(told.size(), 1u);
}

} // namespace
