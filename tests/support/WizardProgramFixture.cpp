#include "support/WizardProgramFixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "support/GuiApplication.h"
#include "support/OutsideJudge.h"
#include "support/WidgetsApplication.h"

namespace fs = std::filesystem;

namespace {

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void WizardProgramFixture::SetUpTestSuite()
{
    WidgetsApplication::Start("main_tests");
}

void WizardProgramFixture::TearDownTestSuite()
{
    WidgetsApplication::Stop();
}

WizardProgramFixture::WizardProgramFixture(std::string folderStem)
    : ProgramFixture("brellow", {"xdotool"}, std::move(folderStem))
{
}

void WizardProgramFixture::SetUp()
{
    ProgramFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    BRELLOW_REQUIRE_GUI();
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "PIL is missing";
}

bool WizardProgramFixture::Hardware() const
{
    return std::string(GetParam()) == "hardware";
}

std::unique_ptr<ChildProcess> WizardProgramFixture::StartOnDevice(const PrivateDisplay& display)
{
    if (Hardware())
        return Start(display, {}, HardwareEnvironment());
    return Start(display, {"-software"});
}

void WizardProgramFixture::StartOnFrame(const PrivateDisplay& display, std::unique_ptr<ChildProcess>& child,
                                        PrivateDisplay::ClientWindow& frame)
{
    child = StartOnDevice(display);
    ASSERT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
    frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    if (Hardware() && !HardwareDeviceMade()) {
        CloseNormally(display, *child);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    ASSERT_TRUE(WaitForActive(display, frame.id));
    // Where the window manager leaves it: clicks are made by its place.
    frame = WaitForStillWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
}

void WizardProgramFixture::WriteSettings(const std::string& extra)
{
    fs::create_directories(root / "config/Quillmoor");
    std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n" << extra;
}

void WizardProgramFixture::OwnDataFolder(const fs::path& relative)
{
    fs::path home = root / "home/data";
    fs::path bundled = fs::read_symlink(home);
    fs::remove(home);
    for (auto part = relative.begin();; ++part) {
        fs::create_directories(home);
        for (const fs::directory_entry& entry : fs::directory_iterator(bundled))
            if (part == relative.end() || entry.path().filename() != *part)
                fs::create_symlink(entry.path(), home / entry.path().filename());
        if (part == relative.end())
            break;
        bundled /= *part;
        home /= *part;
    }
}

void WizardProgramFixture::ClickAt(const PrivateDisplay& display, QPoint at)
{
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
    Pause(250);
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    Pause(400);
}

void WizardProgramFixture::Drag(const PrivateDisplay& display, QPoint from, QPoint to, int steps)
{
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(from.x()), std::to_string(from.y())}));
    Pause(250);
    ASSERT_TRUE(Xdotool(display, {"mousedown", "1"}));
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
        Pause(60);
    }
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    Pause(300);
}

std::string WizardProgramFixture::Shot(const PrivateDisplay& display, const std::string& name)
{
    const std::string path = (root / (name + ".png")).string();
    EXPECT_TRUE(GrabStill(display, 40, 150, 2).save(QString::fromStdString(path)));
    return path;
}

void WizardProgramFixture::OpenToolsItem(const PrivateDisplay& display, int below)
{
    // Each key waits for the screen to show what the one before did (the File menu open, the Tools menu open, the
    // next item lit): a key typed before its menu is up goes to the frame instead, and on a busy machine a menu can
    // take seconds to come. The screen is still before each key, so that the change seen is the key's and not a
    // frame the view was still drawing.
    auto press = [&](const char* key) {
        const QImage before = GrabStill(display, 30, 100, 2);
        if (!Xdotool(display, {"key", key}))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (display.Grab() == before) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Pause(50);
        }
        return true;
    };
    ASSERT_TRUE(press("alt+f")) << "the File menu did not open";
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(press("Left")) << "the menu to the left did not open";
    for (int i = 0; i < below; ++i)
        ASSERT_TRUE(press("Down")) << "the next item was not lit";
    // The screen holds still with the last item lit, then Return picks it.
    GrabStill(display, 30, 100, 2);
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
}

void WizardProgramFixture::CloseWithoutSaving(const PrivateDisplay& display, ChildProcess& child,
                                              const PrivateDisplay::ClientWindow& frame)
{
    // The close box's request, as the window manager sends it (keys typed before the frame has the keyboard would
    // go elsewhere). A request that brings neither the question nor the end within a while is sent again, as a user
    // clicks the close box again; the question is answered No once it has the keyboard, and again if it is still
    // there a while after.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    auto nextClose = Clock::now();
    auto nextAnswer = Clock::now();
    while (child.Running() && Clock::now() < until) {
        const std::vector<std::string> titles = Titles(display);
        const bool asked = std::find(titles.begin(), titles.end(), "Brellow Tavik") != titles.end();
        if (asked) {
            const PrivateDisplay::ClientWindow question = WaitForWindow(display, "Brellow Tavik");
            if (question.id != 0 && Clock::now() >= nextAnswer && WaitForActive(display, question.id)) {
                ASSERT_TRUE(Xdotool(display, {"key", "alt+n"}));
                nextAnswer = Clock::now() + std::chrono::seconds(5);
            }
            nextClose = Clock::now() + std::chrono::seconds(10);
        } else if (Clock::now() >= nextClose) {
            display.Close(frame.id);
            nextClose = Clock::now() + std::chrono::seconds(10);
        }
        Pause(100);
    }
    EXPECT_FALSE(child.Running()) << testing::PrintToString(Titles(display));
    EXPECT_EQ(child.ExitCode(), 0) << child.Output();
}
