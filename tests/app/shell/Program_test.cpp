// The program itself, started as a user starts it, each run on a private X server with a window manager: its log,
// what it shows, its devices, a second copy, a small desktop, a home without room for the log, and a normal close.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/shell/WindowPlacement.h"
#include "engine/device/HwDevice.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/QtSettingsStore.h"
#include "support/GuiApplication.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/WidgetsApplication.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The frame names the new document after the program's name.
constexpr const char* kFrameTitle = "Brellow Tavik by Quillmoor - Untitled";
// Generous: the test command runs many programs side by side, sometimes under the sanitizers.
constexpr int kWaitMs = 90000;

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The colours of the bundled sky pictures of a time of day: its six faces, each colour once.
std::vector<QRgb> SkyColors(const std::string& timeOfDay)
{
    std::vector<QRgb> colors;
    for (const char* face : {"front", "back", "left", "right", "top", "bottom"}) {
        const QImage picture(QString::fromStdString(std::string(BRELLOW_SOURCE_DIR) + "/data/skybox/sky_" + timeOfDay +
                                                    "_" + face + ".jpg"));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colors.push_back(picture.pixel(x, y) & 0xFFFFFFu);
    }
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

// The largest channel difference between the colour and the nearest of the colours.
int DistanceTo(QRgb color, const std::vector<QRgb>& colors)
{
    int nearest = 255;
    for (const QRgb other : colors) {
        const int d = std::max({std::abs(qRed(color) - qRed(other)), std::abs(qGreen(color) - qGreen(other)),
                                std::abs(qBlue(color) - qBlue(other))});
        nearest = std::min(nearest, d);
    }
    return nearest;
}

// The view shows the morning sky of a new landscape: on a grid over the view, the grabbed pixels are colours of
// the morning's sky pictures (within what filtering and the pictures' compression leave), nearer to them than
// to the evening's, and they are not one flat colour but the sky's shades.
void ExpectMorningSky(const QImage& screen, const QRect& view)
{
    const std::vector<QRgb> morning = SkyColors("morning");
    const std::vector<QRgb> evening = SkyColors("evening");
    ASSERT_GT(morning.size(), 100u) << "the morning sky's pictures are missing";
    ASSERT_GT(evening.size(), 100u) << "the evening sky's pictures are missing";
    constexpr int kColumns = 20;
    constexpr int kRows = 15;
    int samples = 0;
    int skyColored = 0;
    int nearerMorning = 0;
    std::vector<QRgb> seen;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QPoint p(view.left() + 2 + column * (view.width() - 4) / (kColumns - 1),
                           view.top() + 2 + row * (view.height() - 4) / (kRows - 1));
            const QRgb color = screen.pixel(p) & 0xFFFFFFu;
            const int toMorning = DistanceTo(color, morning);
            ++samples;
            skyColored += toMorning <= 6 ? 1 : 0;
            nearerMorning += toMorning < DistanceTo(color, evening) ? 1 : 0;
            seen.push_back(color);
        }
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_GE(skyColored * 100, samples * 95) << skyColored << " of " << samples << " samples are sky colours";
    EXPECT_GE(nearerMorning * 100, samples * 95) << nearerMorning << " of " << samples << " nearer the morning";
    EXPECT_GE(seen.size(), 10u) << "the view is nearly one flat colour";
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* build = std::getenv("BRELLOW_BUILD_DIR");
        program = std::string(build ? build : ".") + "/brellow";
        if (!std::filesystem::exists(program))
            GTEST_SKIP() << program << " is not built";
        for (const char* tool : {"Xvfb", "openbox", "import"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is missing (scripts/test installs it)";
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-program-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "runtime");
        ::chmod((root / "runtime").c_str(), 0700);
        std::filesystem::create_directory_symlink(std::string(BRELLOW_SOURCE_DIR) + "/data", root / "home/data");
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }

    std::unique_ptr<ChildProcess> Start(const PrivateDisplay& display, const std::vector<std::string>& arguments,
                                        std::vector<std::string> environment = {})
    {
        environment.push_back("DISPLAY=" + display.Name());
        environment.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
        environment.push_back("XDG_CONFIG_DIRS=" + (root / "config/system").string());
        environment.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
        environment.push_back("ALSOFT_DRIVERS=null");
        environment.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        environment.push_back("QT_QPA_PLATFORM=xcb");
        bool allowed = false;
        for (const std::string& entry : environment)
            allowed = allowed || entry.rfind("BRELLOW_SOFTWARE_GL=", 0) == 0;
        if (!allowed)
            environment.push_back("BRELLOW_SOFTWARE_GL");
        return std::make_unique<ChildProcess>(program, arguments, environment, (root / "home").string());
    }

    std::vector<std::string> Log() const
    {
        std::ifstream in(root / "home/log.txt");
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line.size() >= 9 ? line.substr(9) : line);
        return lines;
    }

    // Waits until a log line holds the text; false when the program ended or the time ran out first.
    bool WaitForLog(ChildProcess& child, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& line : Log())
                if (line.find(text) != std::string::npos)
                    return true;
            if (!child.Running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The client window with that title; id 0 when there is none in time.
    PrivateDisplay::ClientWindow WaitForWindow(const PrivateDisplay& display, const std::string& title)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
                if (window.title == title && window.rect.width() > 0)
                    return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    std::vector<std::string> Titles(const PrivateDisplay& display) const
    {
        std::vector<std::string> titles;
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            titles.push_back(window.title);
        return titles;
    }

    // Asks the window to close as its close box does and waits for the end of the program. A request the program
    // has not ended after within a while is sent again, as a user clicks the close box again.
    bool CloseAndWait(const PrivateDisplay& display, ChildProcess& child, uint32_t window,
                      const std::string& title = kFrameTitle)
    {
        for (int attempt = 0; attempt < kWaitMs / 10000; ++attempt) {
            if (attempt == 0) {
                display.Close(window);
            } else {
                for (const PrivateDisplay::ClientWindow& current : display.ClientWindows())
                    if (current.title == title)
                        display.Close(current.id);
            }
            if (child.Wait(10000))
                return true;
        }
        return false;
    }

    // Closes the main frame as its close box does and waits for the end.
    void CloseNormally(const PrivateDisplay& display, ChildProcess& child, const std::string& title = kFrameTitle)
    {
        const PrivateDisplay::ClientWindow frame = WaitForWindow(display, title);
        ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
        const bool ended = CloseAndWait(display, child, frame.id, title);
        if (!ended) {
            std::string log;
            for (const std::string& line : Log())
                log += line + "\n";
            // The threads' stacks tell where it waits (when a debugger is at hand).
            std::string stacks;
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
            FAIL() << "the program did not end; its log:\n" << log << child.Output() << stacks;
        }
        EXPECT_EQ(child.ExitCode(), 0) << child.Output();
        EXPECT_THAT(Log(), Contains("AppWin::OnClose()"));
        EXPECT_THAT(child.Output(), Not(HasSubstr("LeakSanitizer")));
        EXPECT_THAT(child.Output(), Not(HasSubstr("runtime error")));
    }

    // The presented picture fills the view's rectangle with the new landscape's morning sky, and the frame's own
    // background lies around it.
    void ExpectPresentedView(const PrivateDisplay& display)
    {
        const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kFrameTitle);
        ASSERT_NE(frame.id, 0u);
        // The frame starts maximised: it fills the screen below its title bar.
        const QImage screen = display.Grab();
        ASSERT_FALSE(screen.isNull());
        const QRect client = frame.rect;
        // The view shows the new landscape's sky, framed by the frame's background, the skin's pattern of the
        // default scheme anchored at the client's origin; the menu bar takes the top of the client area, and the
        // view starts 8 pixels below it.
        const QImage tile(QStringLiteral(":/brellow/bitmaps/2170.png"));
        ASSERT_FALSE(tile.isNull());
        const auto pattern = [&](QPoint p) {
            for (int k = 0; k < 8; ++k) {
                const QPoint at = p + QPoint(k, 0);
                const QPoint inTile(((at.x() - client.left()) % 256 + 256) % 256,
                                    ((at.y() - client.top()) % 256 + 256) % 256);
                if ((screen.pixel(at) & 0xFFFFFFu) != (tile.pixel(inTile) & 0xFFFFFFu))
                    return false;
            }
            return true;
        };
        int top = client.center().y();
        while (top > client.top() && !pattern(QPoint(client.center().x(), top - 1)))
            --top;
        EXPECT_GE(top, client.top() + 8 + 10) << "no menu bar above the view";
        EXPECT_LE(top, client.top() + 8 + 40);
        const QRect view = QRect(QPoint(client.left() + 8, top), QPoint(client.right() - 8, client.bottom() - 8));
        for (const QPoint& p : {view.center(), view.topLeft() + QPoint(1, 1), view.bottomRight() - QPoint(1, 1),
                                QPoint(view.right() - 9, view.top() + 1)})
            EXPECT_FALSE(pattern(p)) << p.x() << "," << p.y();
        // The margins are the frame's background.
        for (const QPoint& p :
             {QPoint(client.left() + 0, view.center().y()), QPoint(view.center().x(), client.bottom() - 3),
              QPoint(client.right() - 7, view.center().y()), QPoint(view.center().x(), top - 4)})
            EXPECT_TRUE(pattern(p)) << p.x() << "," << p.y();
        ExpectMorningSky(screen, view);
    }

    std::string program;
    std::filesystem::path root;
};

TEST_F(ProgramTest, TheSoftwareDeviceShowsTheViewAndANormalCloseEndsWithZero)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto brellow = Start(display, {"-software"});
    ASSERT_TRUE(WaitForLog(*brellow, "Viewport: first frame presented")) << brellow->Output();
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Command line: '-software'");
    EXPECT_THAT(log, Contains("App::Run"));
    EXPECT_THAT(log,
                Contains(testing::MatchesRegex(
                    "Welcome to Brellow Tavik, version 2\\.03 \\(build [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 1-3][0-9] "
                    "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9][0-9][0-9][0-9]\\)")));
    EXPECT_THAT(log, Not(Contains(HasSubstr("Hardware renderer"))));
    ExpectPresentedView(display);
    CloseNormally(display, *brellow);
    // The placement is kept for the next start.
    QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
    std::vector<uint8_t> placement;
    ASSERT_TRUE(store.GetBinary("Settings", "AppWindow", placement));
    EXPECT_EQ(placement.size(), 44u);
}

TEST_F(ProgramTest, TheHardwareDeviceShowsTheView)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::vector<std::string> environment = {"BRELLOW_SOFTWARE_GL=1"};
    // Under the leak checker: the OpenGL driver, unloaded as the program ends, leaves its start-up blocks
    // without a name to tell them by; the program's own memory is checked by the software-device cases.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    auto brellow = Start(display, {}, environment);
    ASSERT_TRUE(WaitForLog(*brellow, "Viewport: first frame presented")) << brellow->Output();
    const std::vector<std::string> log = Log();
    if (!std::count(log.begin(), log.end(), "Hardware device created successfully")) {
        CloseNormally(display, *brellow);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    EXPECT_THAT(log, Not(Contains(HasSubstr("Software renderer"))));
    ExpectPresentedView(display);
    CloseNormally(display, *brellow);
}

TEST_F(ProgramTest, AnOpenGlOnTheProcessorFallsBackToTheSoftwareDevice)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto brellow = Start(display, {});
    ASSERT_TRUE(WaitForLog(*brellow, "Viewport: first frame presented")) << brellow->Output();
    const std::vector<std::string> log = Log();
    const auto adapter = std::find_if(
        log.begin(), log.end(), [](const std::string& line) { return line.find("HAL adapter description") == 0; });
    if (adapter != log.end() && !HwDevice::IsProcessorRenderer(*adapter)) {
        CloseNormally(display, *brellow);
        GTEST_SKIP() << "OpenGL on hardware here: " << *adapter;
    }
    EXPECT_THAT(log, Contains("Hardware renderer: Creating device."));
    EXPECT_THAT(log, Contains("Software renderer: Creating device."));
    CloseNormally(display, *brellow);
}

TEST_F(ProgramTest, TheSoftwareFlagAndTheSettingNeverMakeTheHardwareDevice)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool settingOff;
    };
    // The landscape named after the flag opens at start-up (a file that does not open would show its error box).
    const std::string garden = (root / "home/garden.qdt").string();
    std::ofstream(garden) << "FileVersion=202\n";
    const Case cases[] = {{{"/SOFTWARE"}, false}, {{"-SoftWare", garden}, false}, {{}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settingOff ? "HWAccelAllowed 0" : c.arguments.front());
        std::filesystem::remove(root / "home/log.txt");
        if (c.settingOff) {
            QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
            store.SetInt("Settings", "HWAccelAllowed", 0);
        }
        PrivateDisplay display(1024, 768);
        ASSERT_TRUE(display.IsReady()) << display.Why();
        auto brellow = Start(display, c.arguments, {"BRELLOW_SOFTWARE_GL=1"});
        ASSERT_TRUE(WaitForLog(*brellow, "Viewport: first frame presented")) << brellow->Output();
        EXPECT_THAT(Log(), Not(Contains(HasSubstr("Hardware renderer"))));
        EXPECT_THAT(Log(), Contains("Software renderer: Creating device."));
        // The frame's title names the landscape that opened.
        CloseNormally(display, *brellow,
                      c.arguments.size() > 1 ? "Brellow Tavik by Quillmoor - garden.qdt" : kFrameTitle);
    }
}

TEST_F(ProgramTest, ASecondCopyGivesUpAfterItsWaitWithoutWindowOrWelcome)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto first = Start(display, {"-software"});
    ASSERT_TRUE(WaitForLog(*first, "App::Run")) << first->Output();
    ASSERT_NE(WaitForWindow(display, kFrameTitle).id, 0u);
    const auto started = std::chrono::steady_clock::now();
    auto second = Start(display, {"-software"});
    ASSERT_TRUE(second->Wait(kWaitMs));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(second->ExitCode(), 0) << second->Output();
    // It waited for the lock (about a second) before giving up.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    // The first copy's log is untouched: one start, one welcome.
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("Command line:", 0) == 0; }),
              1);
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("Welcome to", 0) == 0; }),
        1);
    const std::vector<std::string> titles = Titles(display);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), kFrameTitle), 1);
    CloseNormally(display, *first);
}

TEST_F(ProgramTest, ADesktopOf799By600EndsWithItsMessageAndOne)
{
    PrivateDisplay display(799, 600);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto brellow = Start(display, {"-software"});
    const PrivateDisplay::ClientWindow box = WaitForWindow(display, "Error");
    ASSERT_NE(box.id, 0u) << brellow->Output();
    // No frame was shown: only the message.
    EXPECT_THAT(Titles(display), Not(Contains(kFrameTitle)));
    EXPECT_THAT(Log(), Contains(LoadString(3517)));
    // A close sent while the box is still being set up may go unseen: it is sent again, as for the frame.
    ASSERT_TRUE(CloseAndWait(display, *brellow, box.id, "Error")) << brellow->Output();
    EXPECT_EQ(brellow->ExitCode(), 1) << brellow->Output();
    // The message is the last thing the program did.
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), LoadString(3517));
}

TEST_F(ProgramTest, AHomeWithoutRoomForTheLogStartsWithoutLog)
{
    std::filesystem::create_directory(root / "home/log.txt");
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto brellow = Start(display, {"-software"});
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kFrameTitle);
    ASSERT_NE(frame.id, 0u) << brellow->Output();
    ASSERT_TRUE(CloseAndWait(display, *brellow, frame.id));
    EXPECT_EQ(brellow->ExitCode(), 0) << brellow->Output();
    EXPECT_TRUE(std::filesystem::is_directory(root / "home/log.txt"));
}

// What the user sees of the skin in the running program: a message box (a landscape file that cannot be opened)
// over the frame, both showing the default scheme's pattern anchored at the frame's client origin, judged by PIL
// on the screen as `import` grabs it; a click on its skinned OK button, through the X server, closes it.
TEST_F(ProgramTest, TheMessageBoxOverTheFrameWearsTheSkinAndItsOkButtonClosesIt)
{
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is missing (scripts/test installs it)";
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto brellow = Start(display, {"-software", (root / "missing.qdt").string()});
    const PrivateDisplay::ClientWindow box = WaitForWindow(display, "Brellow Tavik");
    ASSERT_NE(box.id, 0u) << brellow->Output() << testing::PrintToString(Titles(display));
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kFrameTitle);
    ASSERT_NE(frame.id, 0u);
    // The box paints once it is shown; a later grab sees it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QImage screen = display.Grab();
    ASSERT_FALSE(screen.isNull());
    const std::filesystem::path shot = root / "screen.png";
    ASSERT_TRUE(screen.save(QString::fromStdString(shot.string())));
    // Areas of the box: the strip above its group box, and the band beside its OK button; of the frame: its left
    // margin.
    const QRect b = box.rect;
    const QRect f = frame.rect;
    const std::vector<std::string> arguments = {
        shot.string(), std::string(BRELLOW_SOURCE_DIR) + "/resources/brellow/bitmaps/2170.png",
        std::to_string(f.left()), std::to_string(f.top()),
        // x0 y0 x1 y1 of each area
        std::to_string(b.left()), std::to_string(b.top()), std::to_string(b.right() + 1), std::to_string(b.top() + 3),
        std::to_string(b.left() + 2), std::to_string(b.top() + 160), std::to_string(b.left() + 140),
        std::to_string(b.bottom() - 2), std::to_string(f.left()), std::to_string(f.top() + 60),
        std::to_string(f.left() + 8), std::to_string(f.bottom() - 8)};
    const JudgeRun run =
        OutsideJudge::Run("import sys\n"
                          "from PIL import Image\n"
                          "shot = Image.open(sys.argv[1]).convert('RGB')\n"
                          "tile = Image.open(sys.argv[2]).convert('RGB')\n"
                          "fx, fy = int(sys.argv[3]), int(sys.argv[4])\n"
                          "v = [int(a) for a in sys.argv[5:]]\n"
                          "for i in range(0, len(v), 4):\n"
                          "    x0, y0, x1, y1 = v[i:i + 4]\n"
                          "    off = sum(shot.getpixel((x, y)) != tile.getpixel(((x - fx) % 256, (y - fy) % 256))\n"
                          "              for y in range(y0, y1) for x in range(x0, x1))\n"
                          "    print((x1 - x0) * (y1 - y0), off)\n",
                          arguments);
    ASSERT_TRUE(run.Ok()) << run.errors;
    std::istringstream counts(run.output);
    for (const char* area : {"the box above its frame", "the box beside OK", "the frame's margin"}) {
        int pixels = 0;
        int off = -1;
        counts >> pixels >> off;
        EXPECT_GT(pixels, 100) << area;
        EXPECT_EQ(off, 0) << area;
    }
    // OK (50 x 16 dialog units at 99, 98) clicked as the user clicks it.
    const QPoint ok = b.topLeft() + QPoint(99 * 6 / 4 + 37, 98 * 13 / 8 + 13);
    ChildProcess click("/usr/bin/xdotool",
                       {"mousemove", std::to_string(ok.x()), std::to_string(ok.y()), "sleep", "0.3", "click", "1"},
                       {"DISPLAY=" + display.Name()}, root.string());
    ASSERT_TRUE(click.Wait(kWaitMs));
    EXPECT_EQ(click.ExitCode(), 0) << click.Output();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        gone = true;
        for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
            gone = gone && window.title != "Brellow Tavik";
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << testing::PrintToString(Titles(display));
    CloseNormally(display, *brellow);
}

} // namespace
