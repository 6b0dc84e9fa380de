// The program itself, started as a user starts it, each run on a private X server with a window manager: its log,
// what it shows, its devices, a second copy, a small desktop, a home without room for the log, and a normal close.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dialogs/IntroDlg.h"
#include "app/shell/WindowPlacement.h"
#include "engine/device/HwDevice.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/QtSettingsStore.h"
#include "support/GuiApplication.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"
#include "support/WidgetsApplication.h"
#include "testkit/HostileLandscapes.h"
#include "tests/app/shell/ProgramScreen.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The colours of a grid of 20 x 15 points over the view, 2 pixels in from its edges, row by row.
std::vector<QRgb> SampleView(const QImage& screen, const QRect& view)
{
    constexpr int kColumns = 20;
    constexpr int kRows = 15;
    std::vector<QRgb> samples;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QPoint p(view.left() + 2 + column * (view.width() - 4) / (kColumns - 1),
                           view.top() + 2 + row * (view.height() - 4) / (kRows - 1));
            samples.push_back(screen.pixel(p) & 0xFFFFFFu);
        }
    }
    return samples;
}

// How many different colours the samples hold.
size_t DistinctColors(std::vector<QRgb> colors)
{
    std::sort(colors.begin(), colors.end());
    return static_cast<size_t>(std::unique(colors.begin(), colors.end()) - colors.begin());
}

// The view shows a new landscape's ground from above: on a grid over the view, the grabbed pixels are the grass of
// the bundled ground picture (green above red and blue, as lit by the morning) or the light blue of the snap grid
// drawn over it, mostly grass, and they are not one flat colour but the picture's shades.
void ExpectGroundFromAbove(const QImage& screen, const QRect& view)
{
    const std::vector<QRgb> seen = SampleView(screen, view);
    const int samples = static_cast<int>(seen.size());
    int grass = 0;
    int gridLines = 0;
    for (const QRgb color : seen) {
        grass += qGreen(color) > qRed(color) && qGreen(color) > qBlue(color) && qGreen(color) > 40 ? 1 : 0;
        gridLines += qBlue(color) > 160 && qBlue(color) >= qRed(color) && qRed(color) > 90 ? 1 : 0;
    }
    EXPECT_GE((grass + gridLines) * 100, samples * 97) << grass << " grass and " << gridLines << " grid of " << samples;
    EXPECT_GE(grass * 100, samples * 75) << grass << " of " << samples << " samples are grass";
    EXPECT_GE(DistinctColors(seen), 10u) << "the view is nearly one flat colour";
}

// The colours of the bundled sky pictures of a time of day: its six faces, each colour once.
std::vector<QRgb> SkyColors(const std::string& timeOfDay)
{
    std::vector<QRgb> colors;
    for (const char* face : {"front", "back", "left", "right", "top", "bottom"}) {
        const QImage picture(QString::fromStdString(std::string(BRELLOW_SOURCE_DIR) + "/data/skybox/sky_" + timeOfDay +
                                                    "_" + face + ".png"));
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

// The view shows the sky of a time of day: on a grid over the view, the grabbed pixels are colours of that time's
// sky pictures (within what filtering leaves), nearer to them than to the other time's, and they are not one flat
// colour but the sky's shades.
void ExpectSkyOf(const QImage& screen, const QRect& view, const char* timeOfDay, const char* otherTime)
{
    const std::vector<QRgb> morning = SkyColors(timeOfDay);
    const std::vector<QRgb> evening = SkyColors(otherTime);
    ASSERT_GT(morning.size(), 100u) << "the " << timeOfDay << " sky's pictures are missing";
    ASSERT_GT(evening.size(), 100u) << "the " << otherTime << " sky's pictures are missing";
    const std::vector<QRgb> seen = SampleView(screen, view);
    const int samples = static_cast<int>(seen.size());
    int skyColored = 0;
    int nearerMorning = 0;
    for (const QRgb color : seen) {
        const int toMorning = DistanceTo(color, morning);
        skyColored += toMorning <= 6 ? 1 : 0;
        nearerMorning += toMorning < DistanceTo(color, evening) ? 1 : 0;
    }
    EXPECT_GE(skyColored * 100, samples * 95) << skyColored << " of " << samples << " samples are sky colours";
    EXPECT_GE(nearerMorning * 100, samples * 95)
        << nearerMorning << " of " << samples << " nearer the " << timeOfDay << " than the " << otherTime;
    EXPECT_GE(DistinctColors(seen), 10u) << "the view is nearly one flat colour";
}

class ProgramTest : public ProgramFixture
{
protected:
    ProgramTest() : ProgramFixture("brellow", {}, "brellow-program") {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The welcome menu stays away unless a test asks for it.
        QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
        store.SetInt("Settings", "ShowIntro", 0);
    }

    // The presented picture fills the view's rectangle with the new landscape's ground seen from above, and the
    // frame's chrome lies around it: the category tabs under the menu bar, the add bar and the tool bar with their
    // buttons, the status line with its text at the bottom, the skin's pattern where no part of it lies.
    void ExpectPresentedView(const PrivateDisplay& display)
    {
        const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
        ASSERT_NE(frame.id, 0u);
        // The frame starts maximised: it fills the screen below its title bar.
        const QImage screen = display.Grab();
        ASSERT_FALSE(screen.isNull());
        const QRect client = frame.rect;
        const auto pattern = [&](QPoint p) { return OnSkinPattern(screen, client, p); };
        const QRect view = ViewInClient(screen, client);
        // Under the menu bar: the category tabs (23), their margin, the add bar (42) and the view's margin.
        const int chromeAbove = 23 + 8 + 42 + 8;
        EXPECT_GE(view.top(), client.top() + chromeAbove + 10) << "no menu bar above the chrome";
        EXPECT_LE(view.top(), client.top() + chromeAbove + 40);
        // Under the view: the view-mode tabs (24), the margin and the status line (26).
        EXPECT_EQ(view.bottom(), client.bottom() - 26 - 8 - 24);
        for (const QPoint& p : {view.center(), view.topLeft() + QPoint(1, 1), view.bottomRight() - QPoint(9, 1),
                                QPoint(view.right() - 9, view.top() + 1)})
            EXPECT_FALSE(pattern(p)) << p.x() << "," << p.y();
        // The pattern under the add bar's buttons and beside the view-mode tabs.
        for (const QPoint& p : {QPoint(view.center().x(), view.top() - kMargin - 1),
                                QPoint(view.center().x(), view.bottom() + kMargin + 4)})
            EXPECT_TRUE(pattern(p)) << p.x() << "," << p.y();
        ExpectGroundFromAbove(screen, view);

        // The first category tab (current) and the tool bar's first button (Move) are pictures; past the strip the
        // pattern goes on.
        const int tabsTop = view.top() - chromeAbove;
        EXPECT_FALSE(pattern(QPoint(client.left() + 20, tabsTop + 11)));
        EXPECT_TRUE(pattern(QPoint(client.left() + 428 + 20, tabsTop + 11)));
        EXPECT_FALSE(pattern(QPoint(client.left() + 15, view.top() - kMargin + 15)));
        // The status line: dark text at its left, the pattern at its right.
        int dark = 0;
        for (int y = client.bottom() - 20; y <= client.bottom() - 6; ++y)
            for (int x = client.left() + 3; x < client.left() + 300; ++x)
                dark += qGray(screen.pixel(x, y)) < 80 ? 1 : 0;
        EXPECT_GE(dark, 30) << "no text on the status line";
        EXPECT_TRUE(pattern(QPoint(client.right() - 20, client.bottom() - 13)));
    }

    // Starts the program on the display and waits for its first frame on the screen.
    void StartShowing(const PrivateDisplay& display, std::unique_ptr<ChildProcess>& brellow,
                      const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
    {
        ASSERT_TRUE(display.IsReady()) << display.Why();
        brellow = Start(display, arguments, environment);
        ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
    }

    // Opens the landscape on each device in turn, on a display of its own: the software device ("-software"), then
    // the OpenGL device, whose run is skipped where the display has no OpenGL 3.3. The body sees the view; the
    // program is closed normally after it.
    void OnEachDevice(const std::string& file, const std::string& title,
                      const std::function<void(const PrivateDisplay& display, const char* device)>& body)
    {
        for (const bool hardware : {false, true}) {
            const char* device = hardware ? "hardware" : "software";
            SCOPED_TRACE(device);
            std::filesystem::remove(root / "home/log.txt");
            PrivateDisplay display(1024, 768);
            std::unique_ptr<ChildProcess> brellow;
            ASSERT_NO_FATAL_FAILURE(
                StartShowing(display, brellow,
                             hardware ? std::vector<std::string>{file} : std::vector<std::string>{"-software", file},
                             hardware ? HardwareEnvironment() : std::vector<std::string>{}));
            if (hardware && !HardwareDeviceMade()) {
                CloseNormally(display, *brellow, title);
                GTEST_SKIP() << "no OpenGL 3.3 on this display";
            }
            body(display, device);
            if (HasFatalFailure())
                return;
            CloseNormally(display, *brellow, title);
        }
    }

    // The frame with a title, the screen once it holds still (see GrabStill) and the view on it, 2 pixels in from
    // its edges.
    struct Shown
    {
        std::string title;
        PrivateDisplay::ClientWindow frame;
        QImage screen;
        QRect view;
    };
    void GrabView(const PrivateDisplay& display, const std::string& title, Shown& shown, int attempts = 20,
                  int pauseMs = 0, int atLeast = 0)
    {
        shown.title = title;
        shown.frame = WaitForStillWindow(display, title);
        ASSERT_NE(shown.frame.id, 0u) << testing::PrintToString(Titles(display));
        shown.screen = GrabStill(display, attempts, pauseMs, atLeast);
        ASSERT_FALSE(shown.screen.isNull());
        shown.view = ViewInClient(shown.screen, shown.frame.rect).adjusted(2, 2, -2, -2);
    }

    // Starts the program on the software device with the landscape file, whose name the frame's title holds, and
    // grabs its view (see GrabView).
    void ShowLandscape(const PrivateDisplay& display, std::unique_ptr<ChildProcess>& brellow, const std::string& file,
                       Shown& shown)
    {
        ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software", file}));
        const std::string title = "Brellow Tavik by Quillmoor - " + std::filesystem::path(file).filename().string();
        ASSERT_NO_FATAL_FAILURE(GrabView(display, title, shown));
    }

    // Saves the screen as the picture of that name in the test's folder and runs the judge on it: PIL's picture im
    // in RGB and the view's left, top, right and bottom are at hand.
    void JudgeView(const std::string& judge, const Shown& shown, const std::string& name, JudgeRun& run)
    {
        const std::string picture = (root / name).string();
        ASSERT_TRUE(shown.screen.save(QString::fromStdString(picture)));
        run = OutsideJudge::Run(std::string("import sys\n"
                                            "from PIL import Image\n"
                                            "left, top, right, bottom = (int(v) for v in sys.argv[2:6])\n"
                                            "im = Image.open(sys.argv[1]).convert('RGB')\n") +
                                    judge,
                                {picture, std::to_string(shown.view.left()), std::to_string(shown.view.top()),
                                 std::to_string(shown.view.right()), std::to_string(shown.view.bottom())});
        ASSERT_TRUE(run.Ok()) << run.errors;
    }
};

TEST_F(ProgramTest, TheSoftwareDeviceShowsTheViewAndANormalCloseEndsWithZero)
{
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software"}));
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
    std::unique_ptr<ChildProcess> brellow;
    ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {}, HardwareEnvironment()));
    if (!HardwareDeviceMade()) {
        CloseNormally(display, *brellow);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    EXPECT_THAT(Log(), Not(Contains(HasSubstr("Software renderer"))));
    ExpectPresentedView(display);
    CloseNormally(display, *brellow);
}

// What a running program holds: its resident size, its threads' names, and whether an OpenGL driver's libraries are
// mapped into it.
struct ProcessCost
{
    long residentKiB = 0;
    std::vector<std::string> threads;
    std::vector<std::string> driverLibraries;
};

ProcessCost CostOf(int pid)
{
    ProcessCost cost;
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc / "status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            cost.residentKiB = std::stol(line.substr(6));
    for (const auto& task : std::filesystem::directory_iterator(proc / "task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Qt's painter hands the fills of large areas (the frame's background) to a pool of its own, which starts
        // its threads at the first such fill: whether that came before the count is a matter of timing, in either
        // start, so the pool's threads are not counted.
        if (name == "Thread (pooled)")
            continue;
        cost.threads.push_back(name);
    }
    std::ifstream maps(proc / "maps");
    while (std::getline(maps, line))
        for (const char* driver : {"_dri.so", "libgallium", "libLLVM", "libGLX_mesa"})
            if (line.find(driver) != std::string::npos &&
                std::find(cost.driverLibraries.begin(), cost.driverLibraries.end(), driver) ==
                    cost.driverLibraries.end())
                cost.driverLibraries.push_back(driver);
    return cost;
}

// An OpenGL that draws on the processor is refused for the software device, and costs nothing once refused: it was
// probed in a helper, so no driver library and no driver thread is in the program, and the program is as large
// and has as many threads as one started with "-software".
TEST_F(ProgramTest, AnOpenGlOnTheProcessorFallsBackToTheSoftwareDevice)
{
    ProcessCost costs[2];
    for (const bool software : {false, true}) {
        SCOPED_TRACE(software ? "-software" : "the default start");
        std::filesystem::remove(root / "home/log.txt");
        PrivateDisplay display(1024, 768);
        std::unique_ptr<ChildProcess> brellow;
        ASSERT_NO_FATAL_FAILURE(StartShowing(
            display, brellow, software ? std::vector<std::string>{"-software"} : std::vector<std::string>{}));
        // The first frame may come before the window manager activates the frame: the two starts are compared
        // once each holds still, not at whatever point of the activation each reached.
        ASSERT_NE(WaitForStillWindow(display, kUntitledFrameTitle).id, 0u);
        costs[software ? 1 : 0] = CostOf(brellow->Pid());
        const std::vector<std::string> log = Log();
        if (!software) {
            const auto adapter = std::find_if(log.begin(), log.end(), [](const std::string& line) {
                return line.find("HAL adapter description") == 0;
            });
            if (adapter != log.end() && !HwDevice::IsProcessorRenderer(*adapter)) {
                CloseNormally(display, *brellow);
                GTEST_SKIP() << "OpenGL on hardware here: " << *adapter;
            }
            EXPECT_THAT(log, Contains("Hardware renderer: Creating device."));
        }
        EXPECT_THAT(log, Contains("Software renderer: Creating device."));
        CloseNormally(display, *brellow);
    }
    const ProcessCost& refused = costs[0];
    const ProcessCost& software = costs[1];
    EXPECT_THAT(refused.driverLibraries, testing::IsEmpty());
    for (const std::string& thread : refused.threads)
        EXPECT_EQ(thread.rfind("llvmpipe", 0), std::string::npos) << thread;
    // The same kinds of threads; their numbers within 10 % of each other (a pool starts its threads as work comes).
    EXPECT_EQ(std::set<std::string>(refused.threads.begin(), refused.threads.end()),
              std::set<std::string>(software.threads.begin(), software.threads.end()))
        << testing::PrintToString(refused.threads) << " against " << testing::PrintToString(software.threads);
    const int refusedThreads = static_cast<int>(refused.threads.size());
    const int softwareThreads = static_cast<int>(software.threads.size());
    EXPECT_LE(std::abs(refusedThreads - softwareThreads) * 10, softwareThreads)
        << testing::PrintToString(refused.threads) << " against " << testing::PrintToString(software.threads);
    EXPECT_LE(std::abs(refused.residentKiB - software.residentKiB) * 10, software.residentKiB)
        << refused.residentKiB << " KiB against " << software.residentKiB << " KiB";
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
        std::unique_ptr<ChildProcess> brellow;
        ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, c.arguments, {"BRELLOW_SOFTWARE_GL=1"}));
        EXPECT_THAT(Log(), Not(Contains(HasSubstr("Hardware renderer"))));
        EXPECT_THAT(Log(), Contains("Software renderer: Creating device."));
        // The frame's title names the landscape that opened.
        CloseNormally(display, *brellow,
                      c.arguments.size() > 1 ? "Brellow Tavik by Quillmoor - garden.qdt" : kUntitledFrameTitle);
    }
}

TEST_F(ProgramTest, ASecondCopyGivesUpAfterItsWaitWithoutWindowOrWelcome)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto first = Start(display, {"-software"});
    ASSERT_TRUE(WaitForLog(*first, "App::Run")) << first->Output();
    ASSERT_NE(WaitForWindow(display, kUntitledFrameTitle).id, 0u);
    const auto started = std::chrono::steady_clock::now();
    auto second = Start(display, {"-software"});
    ASSERT_TRUE(second->Wait(kProgramWaitMs));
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
    EXPECT_EQ(std::count(titles.begin(), titles.end(), kUntitledFrameTitle), 1);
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
    EXPECT_THAT(Titles(display), Not(Contains(kUntitledFrameTitle)));
    EXPECT_THAT(Log(), Contains(LoadString(3517)));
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
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u) << brellow->Output();
    ASSERT_TRUE(CloseAndWait(display, *brellow, frame.id));
    EXPECT_EQ(brellow->ExitCode(), 0) << brellow->Output();
    EXPECT_TRUE(std::filesystem::is_directory(root / "home/log.txt"));
}

// Started with "ShowIntro" on and no landscape, the program shows the welcome menu: its picture centred on the
// frame, which is dimmed (every other pixel black) around it, judged by PIL on the screen as `import` grabs it;
// ESC closes it and the frame is no longer dimmed. Started with a landscape on its command line, it shows none.
TEST_F(ProgramTest, TheWelcomeMenuShowsAtStartUpOverTheDimmedFrameUnlessALandscapeIsOpened)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    {
        QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
        store.SetInt("Settings", "ShowIntro", 1);
    }
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto brellow = Start(display, {"-software"});
    ASSERT_NE(WaitForWindow(display, "Welcome to Brellow").id, 0u)
        << brellow->Output() << testing::PrintToString(Titles(display));
    const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    // The menu follows the frame to its place within a tick of the animation.
    PrivateDisplay::ClientWindow menu;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        menu = WaitForWindow(display, "Welcome to Brellow");
    } while (std::abs(menu.rect.center().x() - frame.rect.center().x()) > 2 &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(menu.rect.size(), QSize(602, 429));
    // The pointer away from the choices, so none is lit.
    ASSERT_TRUE(Xdotool(display, {"mousemove", "5", "740"}));
    EXPECT_LE(std::abs(menu.rect.center().x() - frame.rect.center().x()), 2);
    EXPECT_LE(std::abs(menu.rect.center().y() - frame.rect.center().y()), 2);
    const std::filesystem::path shot = root / "welcome.png";
    const QRect m = menu.rect;
    const QRect f = frame.rect;
    // The share of the menu's pixels that are its picture's (sprites and the check mark differ; the choices this
    // build cannot run, greyed, are left out), and the share of black pixels in a band of the frame left of the menu,
    // on even and on odd checker places.
    std::vector<std::string> arguments{shot.string(),
                                       std::string(BRELLOW_SOURCE_DIR) + "/resources/brellow/bitmaps/2141.png",
                                       std::to_string(m.left()),
                                       std::to_string(m.top()),
                                       std::to_string(f.left()),
                                       std::to_string(f.top()),
                                       std::to_string(f.left() + 100),
                                       std::to_string(m.top() + 50),
                                       std::to_string(m.left() - 20),
                                       std::to_string(m.top() + 150)};
    for (const int choice : {1, 2, IntroDlg::kWebChoice}) {
        const QRect r = IntroDlg::ChoiceRect(choice);
        for (const int v : {r.left(), r.top(), r.right(), r.bottom()})
            arguments.push_back(std::to_string(v));
    }
    const std::string judge =
        "import sys\n"
        "from PIL import Image\n"
        "shot = Image.open(sys.argv[1]).convert('RGB')\n"
        "art = Image.open(sys.argv[2]).convert('RGB')\n"
        "mx, my, fx, fy, x0, y0, x1, y1 = [int(a) for a in sys.argv[3:11]]\n"
        "g = [int(a) for a in sys.argv[11:]]\n"
        "greyed = [g[i:i + 4] for i in range(0, len(g), 4)]\n"
        "places = [(x, y) for y in range(0, 429, 3) for x in range(0, 602, 3)\n"
        "          if not any(l <= x <= r and t <= y <= b for l, t, r, b in greyed)]\n"
        "same = sum(shot.getpixel((mx + x, my + y)) == art.getpixel((x, y)) for x, y in places)\n"
        "print('%.2f' % (same / len(places)))\n"
        "even = [shot.getpixel((x, y)) == (0, 0, 0) for y in range(y0, y1) for x in range(x0, x1) if (x - fx + y - fy) "
        "% 2 == 0]\n"
        "odd = [shot.getpixel((x, y)) == (0, 0, 0) for y in range(y0, y1) for x in range(x0, x1) if (x - fx + y - fy) "
        "% 2 == 1]\n"
        "print('%.2f %.2f' % (sum(even) / len(even), sum(odd) / len(odd)))\n";
    // The screen is looked at until the menu and its shade have painted there (a busy machine may take a while to
    // show a window), and judged as it is then.
    JudgeRun run;
    double picture = 0;
    double even = 0;
    double odd = 0;
    const auto shown = [&] { return picture >= 0.9 && ((even == 1.0 && odd < 0.5) || (odd == 1.0 && even < 0.5)); };
    const auto painted = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const QImage screen = display.Grab();
        ASSERT_FALSE(screen.isNull());
        ASSERT_TRUE(screen.save(QString::fromStdString(shot.string())));
        run = OutsideJudge::Run(judge, arguments);
        ASSERT_TRUE(run.Ok()) << run.errors;
        std::istringstream shares(run.output);
        shares >> picture >> even >> odd;
    } while (!shown() && std::chrono::steady_clock::now() < painted);
    EXPECT_GE(picture, 0.9) << run.output;
    EXPECT_TRUE((even == 1.0 && odd < 0.5) || (odd == 1.0 && even < 0.5)) << "a checker of black: " << run.output;

    // ESC ends the menu; the frame is itself again.
    ASSERT_TRUE(CloseWindow(display, "Welcome to Brellow"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QImage after = display.Grab();
    int black = 0;
    for (int y = m.top() + 50; y < m.top() + 150; ++y)
        for (int x = f.left() + 100; x < m.left() - 20; ++x)
            black += (after.pixel(x, y) & 0xFFFFFFu) == 0;
    EXPECT_LT(black, 50) << "no longer dimmed";
    CloseNormally(display, *brellow);

    // With a landscape on the command line the menu does not show.
    const std::string garden = (root / "home/garden.qdt").string();
    std::ofstream(garden) << "FileVersion=202\n";
    std::filesystem::remove(root / "home/log.txt");
    auto second = Start(display, {"-software", garden});
    ASSERT_TRUE(WaitForLog(*second, "Viewport: first frame presented")) << second->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::vector<std::string> titles = Titles(display);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), std::string("Welcome to Brellow")), 0);
    CloseNormally(display, *second, "Brellow Tavik by Quillmoor - garden.qdt");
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
    const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    // The box paints once it is shown; a later grab sees it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QImage screen = display.Grab();
    ASSERT_FALSE(screen.isNull());
    const std::filesystem::path shot = root / "screen.png";
    ASSERT_TRUE(screen.save(QString::fromStdString(shot.string())));
    // Areas of the box: the strip above its group box, and the band beside its OK button; of the frame: the tool
    // bar's margin left of its buttons, between the chrome above it and the ledge over the status line.
    const QRect b = box.rect;
    const QRect f = frame.rect;
    const std::vector<std::string> arguments = {
        shot.string(), std::string(BRELLOW_SOURCE_DIR) + "/resources/brellow/bitmaps/2170.png",
        std::to_string(f.left()), std::to_string(f.top()),
        // x0 y0 x1 y1 of each area
        std::to_string(b.left()), std::to_string(b.top()), std::to_string(b.right() + 1), std::to_string(b.top() + 3),
        std::to_string(b.left() + 2), std::to_string(b.top() + 160), std::to_string(b.left() + 140),
        std::to_string(b.bottom() - 2), std::to_string(f.left()), std::to_string(f.top() + 110),
        std::to_string(f.left() + 6), std::to_string(f.bottom() - 26 - 8 - 2)};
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
    for (const char* area : {"the box above its frame", "the box beside OK", "the tool bar's margin"}) {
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
    ASSERT_TRUE(click.Wait(kProgramWaitMs));
    EXPECT_EQ(click.ExitCode(), 0) << click.Output();
    EXPECT_TRUE(WaitForNoWindow(display, "Brellow Tavik")) << testing::PrintToString(Titles(display));
    CloseNormally(display, *brellow);
}

// The sky of a new landscape, at morning and at evening, on a screen 1920 pixels wide: judged by PIL on the
// screenshot, the colour changes by at most 2 in any channel from one row of the view to the next, in every column:
// no band edge, no seam at the horizon.
TEST_F(ProgramTest, TheSkyShowsNoBandsAtMorningAndAtEvening)
{
    if (!OutsideJudge::Has("PIL numpy"))
        GTEST_SKIP() << "python3 with PIL and NumPy is not available";
    // The landscapes hold no objects, only the time of day of their settings and a perspective view that looks up
    // from the middle of the ground, so that the view holds sky only.
    const std::string upward = "[ViewSettings 0]=\nEye=1344.000000,2000.000000,1344.000000\n"
                               "At=1344.000000,0.000000,1344.000000\n[ViewSettings 1]=\n"
                               "Eye=1344.000000,100.000000,1344.000000\nAt=1344.000000,1500.000000,2344.000000\n"
                               "ViewSetting=1\n";
    const std::string morning = (root / "home/morning.qdt").string();
    std::ofstream(morning) << "FileVersion=202\n[Settings]=0\n" << upward;
    const std::string evening = (root / "home/evening.qdt").string();
    std::ofstream(evening) << "FileVersion=202\n[Settings]=0\nTimeOfDay=5\n" << upward;
    struct Case
    {
        const char* timeOfDay;
        const char* otherTime;
        std::string file;
    };
    const Case cases[] = {{"morning", "evening", morning}, {"evening", "morning", evening}};
    const std::string judge = "import numpy\n"
                              "rgb = numpy.asarray(im, dtype=numpy.int16)\n"
                              "view = rgb[top:bottom + 1, left:right + 1]\n"
                              "steps = numpy.abs(numpy.diff(view, axis=0)).max(axis=2)\n"
                              "y, x = numpy.unravel_index(numpy.argmax(steps), steps.shape)\n"
                              "print(int(steps.max()), left + int(x), top + int(y))\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeOfDay);
        std::filesystem::remove(root / "home/log.txt");
        PrivateDisplay display(1920, 1080);
        std::unique_ptr<ChildProcess> brellow;
        // The picture once it holds still (the window manager may still be sizing the frame).
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(ShowLandscape(display, brellow, c.file, shown));
        ExpectSkyOf(shown.screen, shown.view, c.timeOfDay, c.otherTime);
        JudgeRun run;
        ASSERT_NO_FATAL_FAILURE(JudgeView(judge, shown, std::string(c.timeOfDay) + ".png", run));
        std::istringstream answer(run.output);
        int step = 999;
        int x = 0;
        int y = 0;
        answer >> step >> x >> y;
        EXPECT_LE(step, 2) << "a step of " << step << " at " << x << "," << y;
        CloseNormally(display, *brellow, shown.title);
    }
}

// A landscape with a closed retaining wall around the middle of the ground and an edging beside it opens and draws:
// seen from above, judged by PIL on the screenshot, the middle row of the view crosses the wall's brick (red over
// green and blue) on both sides of the middle, and the ground inside the wall and outside it is the grass.
TEST_F(ProgramTest, ALandscapeWithAWallAndAnEdgingOpensAndShowsTheWall)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    auto outline = [](const std::vector<std::pair<float, float>>& points, float width, float height, float low,
                      float high) {
        std::ostringstream out;
        out << std::fixed << "Closed=1\nNumData=2\nNumPoints=" << points.size() << "\n";
        for (size_t i = 0; i < points.size(); ++i)
            out << "P" << i << "=" << points[i].first << ",0.000000," << points[i].second << ",1.000000," << 1000 + i
                << "\nD" << i << ",0=" << width << "\nD" << i << ",1=" << height << "\n";
        out << "DataInfo0=" << low << ",120.000000,0\nDataInfo1=1.000000," << high << ",0\n";
        return out.str();
    };
    const std::string file = (root / "home/walls.qdt").string();
    std::ofstream(file) << "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
                        << "[Class]=Terrain\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nTexture=data\\terrain\\terrain5.jpg\n"
                        << "[Class]=RetWall\nIndex=3\nMagic=3\nIndex=-1\nMagic=0\nVersion=2\n"
                        << "Texture=data\\retwall\\brick19.jpg\nUseCap=0\nCapTexture=\nReverseCutDir=0\n"
                        << "AutoHeight=0\nCutHeight=0.000000\nUpdatePriority=50331649\nLevel=0\nCutTerrain=0\n"
                        << outline({{944, 944}, {1744, 944}, {1744, 1744}, {944, 1744}}, 60.0f, 24.0f, 6.0f, 1200.0f)
                        << "[Class]=Edging\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\nUpright=1\nLevel=0\n"
                        << "Texture=data\\retwall\\stone3.jpg\nUseCap=0\nCapTexture=\n"
                        << outline({{300, 300}, {600, 300}, {600, 600}}, 8.0f, 6.0f, 1.0f, 120.0f)
                        << "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,2000.000000,1344.000000\n"
                        << "At=1344.000000,0.000000,1344.000000\nViewSetting=0\n";
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(ShowLandscape(display, brellow, file, shown));
    const std::string judge = "y = (top + bottom) // 2\n"
                              "middle = (left + right) // 2\n"
                              "def kind(x):\n"
                              "    r, g, b = im.getpixel((x, y))\n"
                              "    if r > g + 30 and r > b + 30: return 'brick'\n"
                              "    if g >= r and g > b: return 'grass'\n"
                              "    return 'other'\n"
                              "row = [kind(x) for x in range(left, right + 1)]\n"
                              "half = len(row) // 2\n"
                              "print(row[:half].count('brick'), row[half:].count('brick'), kind(middle),\n"
                              "      kind(left + 2), kind(right - 2))\n";
    JudgeRun run;
    ASSERT_NO_FATAL_FAILURE(JudgeView(judge, shown, "walls.png", run));
    std::istringstream answer(run.output);
    int leftBrick = 0, rightBrick = 0;
    std::string middle, leftEdge, rightEdge;
    answer >> leftBrick >> rightBrick >> middle >> leftEdge >> rightEdge;
    EXPECT_GE(leftBrick, 3) << run.output;
    EXPECT_GE(rightBrick, 3) << run.output;
    EXPECT_LE(std::abs(leftBrick - rightBrick), std::max(leftBrick, rightBrick) / 2 + 2) << run.output;
    EXPECT_EQ(middle, "grass") << run.output;
    EXPECT_EQ(leftEdge, "grass") << run.output;
    EXPECT_EQ(rightEdge, "grass") << run.output;
    CloseNormally(display, *brellow, shown.title);
}

// Hostile landscapes of the kinds that once held the program for minutes: 8,000 placed models, the grading seed whose
// count claims 65,536 points it does not list (1.6 KB), and a rock border with points at +-1e30. Each opens from the
// command line, and once its window shows, the File menu opens at a click as on a new landscape (the benchmarks time
// the opens themselves).
TEST_F(ProgramTest, HostileLandscapesOpenAndTheFileMenuAnswersAtOnce)
{
    std::ifstream seed(std::string(BRELLOW_SOURCE_DIR) + "/fuzz/corpus/scene_open/grading_area.qdt", std::ios::binary);
    std::string grading{std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()};
    const size_t count = grading.find("NumPoints=5\n");
    ASSERT_NE(count, std::string::npos);
    grading.replace(count, 12, "NumPoints=65536\n");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"models.qdt", HostileLandscapes::Landscape(HostileLandscapes::PlacedModels(8000))},
        {"grading.qdt", grading},
        {"rocks.qdt", HostileLandscapes::Landscape(HostileLandscapes::OutlineRecord(
                          HostileLandscapes::OutlineClass::RockBorder, HostileLandscapes::OutlineCase::FarOut))},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const std::string file = (root / "home" / name).string();
        std::ofstream(file, std::ios::binary) << text;
        std::filesystem::remove(root / "home/log.txt");
        PrivateDisplay display(1024, 768);
        std::unique_ptr<ChildProcess> brellow;
        ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software", file}));
        const std::string title = "Brellow Tavik by Quillmoor - " + name;
        const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, title);
        ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
        const auto shownAt = std::chrono::steady_clock::now();
        const QImage before = display.Grab();
        ASSERT_FALSE(before.isNull());
        const MenuBarOnScreen bar = FindMenuBar(before, frame.rect);
        ASSERT_GE(bar.titles.size(), 7u) << "the menu bar's titles are not found";
        const QPoint fileTitle = bar.titles[0];
        ASSERT_TRUE(Xdotool(display,
                            {"mousemove", std::to_string(fileTitle.x()), std::to_string(fileTitle.y()), "click", "1"}));
        bool shown = false;
        for (int attempt = 0; attempt < 100 && !shown; ++attempt)
            shown = MenuShownBelow(display.Grab(), bar, fileTitle);
        ASSERT_TRUE(shown) << "the File menu did not open";
        RecordProperty(name + "_menu_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                               std::chrono::steady_clock::now() - shownAt)
                                                               .count()));
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        CloseNormally(display, *brellow, title);
    }
}

// A new landscape seen in perspective from eye height across the lot, on both devices: judged on a grid over the
// view, the lower third is the ground (the grass of the bundled ground picture, out to its borders at the horizon)
// and the upper third the morning sky.
TEST_F(ProgramTest, ThePerspectiveViewShowsTheGroundBelowAndTheSkyAbove)
{
    const std::string across = (root / "home/across.qdt").string();
    std::ofstream(across) << "FileVersion=202\n[Settings]=0\n[ViewSettings 0]=\n"
                             "Eye=1344.000000,2000.000000,1344.000000\nAt=1344.000000,0.000000,1344.000000\n"
                             "[ViewSettings 1]=\nEye=1344.000000,60.000000,200.000000\n"
                             "At=1344.000000,60.000000,2400.000000\nViewSetting=1\n";
    const std::vector<QRgb> sky = SkyColors("morning");
    ASSERT_GT(sky.size(), 100u) << "the morning sky's pictures are missing";
    const std::string title = "Brellow Tavik by Quillmoor - across.qdt";
    OnEachDevice(across, title, [&](const PrivateDisplay& display, const char*) {
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(GrabView(display, title, shown));
        const std::vector<QRgb> seen = SampleView(shown.screen, shown.view);
        // 15 rows of 20 samples: rows 0 to 4 above, 10 to 14 below.
        int skyAbove = 0, grassBelow = 0;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 20; ++column) {
                const QRgb above = seen[static_cast<size_t>(row * 20 + column)];
                const QRgb below = seen[static_cast<size_t>((row + 10) * 20 + column)];
                skyAbove += DistanceTo(above, sky) <= 6 ? 1 : 0;
                grassBelow += qGreen(below) > qRed(below) && qGreen(below) > qBlue(below) && qGreen(below) > 40 ? 1 : 0;
            }
        EXPECT_GE(skyAbove, 95) << skyAbove << " of 100 samples above are sky colours";
        EXPECT_GE(grassBelow, 90) << grassBelow << " of 100 samples below are grass";
    });
}

// The sound libraries' own complaints (a machine without a sound card has a dozen) go to the log as one line, never
// to the terminal. With a card that opens there is nothing to say.
TEST_F(ProgramTest, TheSoundLibrariesSpeakInTheLogNotOnTheTerminal)
{
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software"}, {"ALSOFT_DRIVERS=alsa"}));
    const std::vector<std::string> log = Log();
    const auto said = std::count_if(log.begin(), log.end(),
                                    [](const std::string& line) { return line.rfind("Sound library: ", 0) == 0; });
    EXPECT_LE(said, 1);
    // A device that did not open is one the libraries complained about.
    if (std::count(log.begin(), log.end(), "Failed to create DirectSound object") == 1) {
        EXPECT_EQ(said, 1);
    }
    CloseNormally(display, *brellow);
    EXPECT_THAT(brellow->Output(), Not(HasSubstr("ALSA lib")));
    EXPECT_THAT(brellow->Output(), Not(HasSubstr("AL lib")));
}

// The keys reach the view after a menu closes and after a dialog of ours ends, with the pointer on the menu bar:
// Edit, Escape, Ctrl+O opens the Open dialog; the dialog cancelled, Ctrl+O opens it again.
TEST_F(ProgramTest, KeysReachTheViewAfterAMenuAndAfterADialogOfOurs)
{
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software"}));
    const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    const QImage before = display.Grab();
    ASSERT_FALSE(before.isNull());
    const MenuBarOnScreen bar = FindMenuBar(before, frame.rect);
    ASSERT_GE(bar.titles.size(), 7u) << "the menu bar's titles are not found";
    const QPoint edit = bar.titles[1];
    ASSERT_FALSE(MenuShownBelow(before, bar, edit));
    const auto at = [](const QPoint& p) {
        return std::vector<std::string>{std::to_string(p.x()), std::to_string(p.y())};
    };

    std::vector<std::string> click = {"mousemove"};
    for (const std::string& coordinate : at(edit))
        click.push_back(coordinate);
    click.insert(click.end(), {"click", "1"});
    ASSERT_TRUE(Xdotool(display, click));
    // The menu opens below its title; Escape closes it.
    bool shown = false;
    for (int attempt = 0; attempt < 100 && !shown; ++attempt)
        shown = MenuShownBelow(display.Grab(), bar, edit);
    ASSERT_TRUE(shown) << "the Edit menu did not open";
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    for (int attempt = 0; attempt < 100 && shown; ++attempt)
        shown = MenuShownBelow(display.Grab(), bar, edit);
    ASSERT_FALSE(shown) << "the Edit menu did not close";

    for (const char* step : {"after the menu", "after the Open dialog"}) {
        SCOPED_TRACE(step);
        // The frame is the active window again (after the dialog, once the window manager has given it back).
        ASSERT_TRUE(WaitForActive(display, frame.id));
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+o"}));
        ASSERT_NE(WaitForWindow(display, "Open").id, 0u) << "Ctrl+O did not reach the view";
        // Cancelled by its close box.
        ASSERT_TRUE(CloseWindow(display, "Open"));
    }
    CloseNormally(display, *brellow);
}

// Help's pages without a program of the desktop to open them (no opener, or one that fails): each request is told
// in a message box and in the log, naming the page. The web items of Help are disabled in a build without their
// addresses: drawn grey, and a click on one does nothing.
TEST_F(ProgramTest, HelpWithoutAnOpenerTellsItAndTheWebItemsAreDisabled)
{
    struct Case
    {
        const char* name;
        const char* opener; // the opener's lines; null: none on the path
        const char* why;
    };
    const Case cases[] = {
        {"no opener", nullptr, "cannot start xdg-open"},
        {"an opener that fails", "exit 3", "xdg-open ended with 3"},
    };
    const std::string home = (root / "home").string();
    // The help pages beside the program, as the build links them.
    std::filesystem::create_directory_symlink(std::string(BRELLOW_SOURCE_DIR) + "/data/help", root / "home/help");
    // The Help menu's lines: Context-sensitive help, Contents, Index, Search, the three web items, Technical support,
    // About.
    constexpr size_t kHelpLines = 9;
    constexpr size_t kContents = 1;
    constexpr size_t kSearch = 3;
    constexpr size_t kTutorials = 4;
    constexpr size_t kWebsite = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path bin = root / "bin";
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        if (c.opener) {
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
            ::chmod((bin / "xdg-open").c_str(), 0755);
        }
        std::filesystem::remove(root / "home/log.txt");
        PrivateDisplay display(1024, 768);
        std::unique_ptr<ChildProcess> brellow;
        ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software"}, {"PATH=" + bin.string()}));
        const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
        ASSERT_NE(frame.id, 0u);
        const MenuBarOnScreen bar = FindMenuBar(display.Grab(), frame.rect);
        ASSERT_GE(bar.titles.size(), 7u) << "the menu bar's titles are not found";
        const QPoint help = bar.titles[6];
        const auto click = [&](const QPoint& p) {
            return Xdotool(display, {"mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
        };
        // Opens Help with a click on its title and answers its lines once they show.
        const auto openHelp = [&](std::vector<MenuLine>& lines) {
            ASSERT_TRUE(click(help));
            for (int attempt = 0; attempt < 100 && lines.size() != kHelpLines; ++attempt) {
                const QImage screen = display.Grab();
                lines = MenuShownBelow(screen, bar, help) ? MenuLines(screen, bar, help) : std::vector<MenuLine>();
            }
            ASSERT_EQ(lines.size(), kHelpLines) << "the Help menu did not open";
        };
        for (const size_t item : {kContents, kSearch}) {
            const char* page = item == kContents ? "index.html" : "search.html";
            SCOPED_TRACE(page);
            std::vector<MenuLine> lines;
            openHelp(lines);
            if (HasFatalFailure())
                return;
            for (size_t line = 0; line < lines.size(); ++line)
                EXPECT_EQ(lines[line].grey, line >= kTutorials && line <= kWebsite) << "line " << line;
            if (item == kSearch) {
                // A click on a disabled item does nothing: the menu stays open.
                ASSERT_TRUE(click(QPoint(help.x() + 20, lines[kTutorials].y)));
                const QImage screen = display.Grab();
                EXPECT_TRUE(MenuShownBelow(screen, bar, help)) << "a disabled item closed the menu";
            }
            ASSERT_TRUE(click(QPoint(help.x() + 20, lines[item].y)));
            const std::string line = home + "/help/" + page + " could not be opened: " + c.why;
            ASSERT_TRUE(WaitForLog(*brellow, line)) << testing::PrintToString(Log());
            ASSERT_NE(WaitForWindow(display, "Brellow Tavik").id, 0u) << "no message box";
            ASSERT_TRUE(CloseWindow(display, "Brellow Tavik"));
        }
        EXPECT_THAT(Titles(display), Contains(kUntitledFrameTitle)) << "a web item did something";
        CloseNormally(display, *brellow);
    }
}

} // namespace

// A landscape with a raised height grid and a height map, seen from above on each device: the shading of their
// flanks makes wide patches darker than the level ground of the same landscape saved without them (PIL compares
// the two screenshots; thin lines such as the objects' outlines are eroded away first).
TEST_F(ProgramTest, SculptedGroundShowsDarkerFlanksThanLevelGround)
{
    if (!OutsideJudge::Has("PIL numpy"))
        GTEST_SKIP() << "python3 with PIL and NumPy is not available";
    const std::string above = "[ViewSettings 0]=\nEye=1344.000000,2400.000000,1344.000000\n"
                              "At=1344.000000,0.000000,1344.000000\n";
    std::string grid = "[Class]=HeightGrid\nIndex=-1\nMagic=0\nPos=1050.000000,0.000000,1344.000000\n"
                       "Width=500.000000\nLength=500.000000\nAngle=0.000000\nUpdatePriority=50331649\n"
                       "NumU=5\nNumV=5\nNumPoints=25\n";
    for (int i = 0; i < 25; ++i)
        grid += "P" + std::to_string(i) + (i == 12 ? "=150.000000\n" : "=0.000000\n");
    const std::string map = "[Class]=HeightMap\nIndex=-1\nMagic=0\nTexture=data\\heightmap\\sample1.bmp\n"
                            "Pos=1650.000000,0.000000,1344.000000\nWidth=500.000000\nLength=500.000000\n"
                            "Angle=0.000000\nTopologyHeight=150.000000\nUpdatePriority=50331650\n";
    const std::string level = (root / "home/level.qdt").string();
    std::ofstream(level) << "FileVersion=202\n[SceneObjects]=0\n" << above;
    const std::string sculpted = (root / "home/sculpted.qdt").string();
    std::ofstream(sculpted) << "FileVersion=202\n[SceneObjects]=0\n" << grid << map << above;
    const std::string judge =
        "import sys\n"
        "import numpy\n"
        "from PIL import Image\n"
        "left, top, right, bottom = (int(v) for v in sys.argv[3:7])\n"
        "def lum(path):\n"
        "    with Image.open(path) as im:\n"
        "        return numpy.asarray(im.convert('L'), dtype=numpy.int16)[top:bottom, left:right]\n"
        "darker = (lum(sys.argv[2]) - lum(sys.argv[1])) > 12\n"
        "wide = darker.copy()\n"
        "for dy in range(-2, 3):\n"
        "    for dx in range(-2, 3):\n"
        "        wide[2:-2, 2:-2] &= darker[2 + dy:darker.shape[0] - 2 + dy, "
        "2 + dx:darker.shape[1] - 2 + dx]\n"
        "wide[:2, :] = False\n"
        "wide[-2:, :] = False\n"
        "wide[:, :2] = False\n"
        "wide[:, -2:] = False\n"
        "print(int(wide.sum()), wide.size)\n";
    for (const bool software : {true, false}) {
        SCOPED_TRACE(software ? "software device" : "hardware device");
        const std::vector<std::string> environment = HardwareEnvironment();
        std::string shots[2];
        QRect views[2];
        for (int k = 0; k < 2; ++k) {
            const std::string& file = k == 0 ? sculpted : level;
            const std::string title =
                std::string("Brellow Tavik by Quillmoor - ") + (k == 0 ? "sculpted" : "level") + ".qdt";
            std::filesystem::remove(root / "home/log.txt");
            PrivateDisplay display(1024, 768);
            std::vector<std::string> arguments = {file};
            if (software)
                arguments.insert(arguments.begin(), "-software");
            std::unique_ptr<ChildProcess> brellow;
            ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, arguments, environment));
            if (!software && !HardwareDeviceMade()) {
                CloseNormally(display, *brellow, title);
                GTEST_SKIP() << "no OpenGL 3.3 on this display";
            }
            Shown shown;
            ASSERT_NO_FATAL_FAILURE(GrabView(display, title, shown));
            views[k] = shown.view;
            shots[k] = (root / ((software ? "soft-" : "gl-") + std::to_string(k) + ".png")).string();
            ASSERT_TRUE(shown.screen.save(QString::fromStdString(shots[k])));
            CloseNormally(display, *brellow, title);
        }
        ASSERT_EQ(views[0], views[1]);
        const JudgeRun run = OutsideJudge::Run(judge, {shots[0], shots[1], std::to_string(views[0].left()),
                                                       std::to_string(views[0].top()), std::to_string(views[0].right()),
                                                       std::to_string(views[0].bottom())});
        ASSERT_TRUE(run.Ok()) << run.errors;
        std::istringstream answer(run.output);
        long wide = 0, size = 1;
        answer >> wide >> size;
        // Both flanks together cover well over a hundredth of the view.
        EXPECT_GT(wide * 100, size) << wide << " of " << size;
    }
}

// A landscape of a brick region, a band of paving and the compass laid on the ground, one in each of three quarters
// of the lot, opened in the program and seen from straight above on both devices: the brick's reds fill a square
// in one quarter of the view and nowhere else, the paving's greys make a band in another, and the compass's dark
// ring and red north point show in a third. The view's orientation is not assumed: the quarters are told apart by
// what they hold.
TEST_F(ProgramTest, ARegionAPathAndAnOverlayOpenAndDrawOnTheGround)
{
    const std::string landscape = (root / "home/ground.qdt").string();
    std::ofstream(landscape)
        << "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
           "[Class]=Terrain\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nTexture=data\\terrain\\terrain5.jpg\n"
           "[Class]=Region\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nGroundTexture=data\\region\\brick.jpg\n"
           "GrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=24.000000\nTopologyTaper=0.000000\n"
           "RenderPriority=50331649\nUpdatePriority=50331649\nMaterialSize=36.000000\nClosed=1\nNumData=0\n"
           "NumPoints=4\nP0=350,0,650,1,1000\nP1=350,0,1250,1,1001\nP2=950,0,1250,1,1002\nP3=950,0,650,1,1003\n"
           "[Class]=Path\nIndex=3\nMagic=3\nIndex=-1\nMagic=0\nGroundTexture=data\\region\\patio3.jpg\n"
           "RenderPriority=50331650\nUpdatePriority=58720255\nMaterialSize=36.000000\nClosed=0\nNumData=1\n"
           "NumPoints=2\nP0=1650,0,1850,0,1000\nD0,0=200\nP1=2400,0,1850,0,1001\nD1,0=200\n"
           "DataInfo0=12.000000,1200.000000,0\n"
           "[Class]=Overlay\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\nPos=750,0,1850\nTexture=data\\overlay\\compass.tga\n"
           "RenderPriority=50331651\nWidth=600\nLength=600\nAngle=0\nAspect=1\nPersp=1\nLiveview=0\n"
           "[ViewSettings 0]=\nEye=1344.000000,16000.000000,1344.000000\nAt=1344.000000,0.000000,1344.000000\n"
           "[ViewSettings 1]=\nEye=1344.000000,2000.000000,-1000.000000\nAt=1344.000000,0.000000,1344.000000\n"
           "ViewSetting=0\n";
    const std::string title = "Brellow Tavik by Quillmoor - ground.qdt";
    OnEachDevice(landscape, title, [&](const PrivateDisplay& display, const char* device) {
        // The picture once it holds still (the window manager may still be sizing the frame, the terrain rebuilding).
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(GrabView(display, title, shown, 40, 100, 6));
        const QImage& screen = shown.screen;
        const QRect& view = shown.view;
        auto brick = [](QRgb p) { return qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 50 && qRed(p) > 90; };
        auto paving = [](QRgb p) {
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            return hi - lo < 30 && lo > 90 && hi < 235;
        };
        auto dark = [](QRgb p) {
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            return hi - lo < 20 && hi < 80;
        };
        // Counts per quarter of the view (split at the lot's centre, the view's centre), every 3rd pixel.
        struct Quarter
        {
            QRect rect;
            int samples = 0, bricks = 0, pavings = 0, darks = 0;
            QRect brickBox;
        };
        const QPoint centre = view.center();
        Quarter quarters[4] = {{QRect(view.topLeft(), centre)},
                               {QRect(QPoint(centre.x() + 1, view.top()), QPoint(view.right(), centre.y()))},
                               {QRect(QPoint(view.left(), centre.y() + 1), QPoint(centre.x(), view.bottom()))},
                               {QRect(centre + QPoint(1, 1), view.bottomRight())}};
        for (Quarter& q : quarters)
            for (int y = q.rect.top(); y <= q.rect.bottom(); y += 3)
                for (int x = q.rect.left(); x <= q.rect.right(); x += 3) {
                    const QRgb p = screen.pixel(x, y);
                    ++q.samples;
                    if (brick(p)) {
                        ++q.bricks;
                        q.brickBox |= QRect(x, y, 1, 1);
                    }
                    q.pavings += paving(p) ? 1 : 0;
                    q.darks += dark(p) ? 1 : 0;
                }
        auto most = [&](auto member) {
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (quarters[i].*member > quarters[best].*member)
                    best = i;
            return best;
        };
        const int region = most(&Quarter::bricks), path = most(&Quarter::pavings), overlay = most(&Quarter::darks);
        EXPECT_NE(region, path);
        EXPECT_NE(region, overlay);
        EXPECT_NE(path, overlay);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const Quarter& q = quarters[i];
            if (i == region) {
                EXPECT_GE(q.bricks * 100, q.samples * 8) << q.bricks << " of " << q.samples;
                // The reds fill a square: inside the box around them (less its edges) nearly every sample is brick
                // (the mortar's pale joints and the snap grid's lines are the rest).
                const QRect inner = q.brickBox.adjusted(q.brickBox.width() / 10, q.brickBox.height() / 10,
                                                        -q.brickBox.width() / 10, -q.brickBox.height() / 10);
                EXPECT_NEAR(static_cast<double>(q.brickBox.width()) / q.brickBox.height(), 1.0, 0.15);
                int inside = 0, red = 0;
                for (int y = inner.top(); y <= inner.bottom(); y += 2)
                    for (int x = inner.left(); x <= inner.right(); x += 2) {
                        ++inside;
                        red += brick(screen.pixel(x, y)) ? 1 : 0;
                    }
                EXPECT_GE(red * 100, inside * 70) << red << " of " << inside;
            } else {
                EXPECT_LE(q.bricks * 100, q.samples) << "brick outside the region's quarter";
            }
            if (i == path)
                EXPECT_GE(q.pavings * 100, q.samples * 4) << q.pavings << " of " << q.samples;
            if (i == overlay) {
                EXPECT_GE(q.darks * 100, q.samples) << q.darks << " of " << q.samples;
                EXPECT_GT(q.bricks, 0) << "the compass's red north point";
            }
            if (i != region && i != path && i != overlay)
                EXPECT_LE(q.pavings * 100, q.samples) << "paving in the empty quarter";
        }
        if (HasFailure())
            screen.save(QString::fromStdString("/tmp/brellow-ground-" + std::string(device) + ".png"));
    });
}

namespace {

// A landscape of one brick region in the middle of the lot, seen from above.
constexpr const char* kRegionLandscape =
    "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
    "[Class]=Terrain\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nTexture=data\\terrain\\terrain5.jpg\n"
    "[Class]=Region\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nGroundTexture=data\\region\\brick.jpg\n"
    "GrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=24.000000\nTopologyTaper=0.000000\n"
    "RenderPriority=50331649\nUpdatePriority=50331649\nMaterialSize=36.000000\nClosed=1\nNumData=0\n"
    "NumPoints=4\nP0=744,0,744\nP1=744,0,1944\nP2=1944,0,1944\nP3=1944,0,744\n"
    "[ViewSettings 0]=\nEye=1344.000000,6000.000000,1344.000000\nAt=1344.000000,0.000000,1344.000000\n"
    "ViewSetting=0\n";

} // namespace

// The side panel in the program: a click selects the region and the panel shows its title and its values; a drag
// of the material size's slider changes the region's picture while it goes on and makes one step, which Ctrl+Z
// takes back: the view then shows what it showed before the drag.
TEST_F(ProgramTest, ASelectedObjectsPanelEditsItLiveAndCtrlZTakesTheDragBack)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    const std::string file = (root / "home/region.qdt").string();
    std::ofstream(file) << kRegionLandscape;
    const std::string title = "Brellow Tavik by Quillmoor - region.qdt";
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    ASSERT_NO_FATAL_FAILURE(StartShowing(display, brellow, {"-software", file}));
    const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, title);
    ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, frame.id));
    // The picture once it holds still.
    const auto still = [&] { return GrabStill(display, 40, 100, 4); };
    const QImage opened = still();
    ASSERT_FALSE(opened.isNull());
    const QRect view = ViewInClient(opened, frame.rect);
    // The panel's column: right of the view, from the view's top.
    const QRect panel(QPoint(frame.rect.right() + 1 - kPanelColumn + kMargin, view.top()),
                      QPoint(frame.rect.right() - kMargin, view.bottom()));
    const auto at = [](int x, int y) { return std::vector<std::string>{std::to_string(x), std::to_string(y)}; };
    const auto move = [&](int x, int y, std::vector<std::string> then) {
        std::vector<std::string> arguments = {"mousemove"};
        for (const std::string& coordinate : at(x, y))
            arguments.push_back(coordinate);
        arguments.insert(arguments.end(), then.begin(), then.end());
        return Xdotool(display, arguments);
    };
    ASSERT_TRUE(move(view.center().x(), view.center().y(), {"click", "1"}));
    const QImage selected = still();
    // The material size's slider: the second row, under the material's picture (title 42 + 6, section rows from 5,
    // the picture's row 91 and the gap of 5), its track from 16 into the slider at x 92 of the panel.
    const int row = panel.top() + 48 + 5 + 91 + 5 + 9;
    ASSERT_TRUE(move(panel.left() + 92 + 20, row, {"mousedown", "1"}));
    for (int x = 24; x <= 56; x += 8)
        ASSERT_TRUE(move(panel.left() + 92 + x, row, {}));
    const QImage dragging = display.Grab();
    ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
    const QImage dragged = still();
    // The view takes the keyboard back (a click on the selected region changes nothing), then Ctrl+Z.
    ASSERT_TRUE(move(view.center().x(), view.center().y(), {"click", "1"}));
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
    const QImage undone = still();
    std::vector<std::string> pictures;
    int n = 0;
    for (const QImage* image : {&opened, &selected, &dragging, &dragged, &undone}) {
        pictures.push_back((root / ("panel" + std::to_string(n++) + ".png")).string());
        ASSERT_TRUE(image->save(QString::fromStdString(pictures.back())));
    }
    // The judge: the title's dark red text in the panel once selected (none before), the view's pixels that differ
    // from the selected picture while dragging, after the drag and after the undo.
    const std::string judge =
        "import sys\n"
        "from PIL import Image, ImageChops\n"
        "files = sys.argv[1:6]\n"
        "vl, vt, vr, vb, pl, pt, pr, pb = (int(v) for v in sys.argv[6:14])\n"
        "ims = [Image.open(f).convert('RGB') for f in files]\n"
        "def title(im):\n"
        "    band = im.crop((pl, pt, pr, pt + 42))\n"
        "    return sum(1 for r, g, b in band.getdata() if r < 110 and g < 30 and b < 30 and r > 30)\n"
        "def changed(a, b):\n"
        "    d = ImageChops.difference(a.crop((vl, vt, vr, vb)), b.crop((vl, vt, vr, vb))).convert('L')\n"
        "    return sum(1 for v in d.getdata() if v > 24)\n"
        "print(title(ims[0]), title(ims[1]), changed(ims[1], ims[2]), changed(ims[1], ims[3]),\n"
        "      changed(ims[1], ims[4]))\n";
    std::vector<std::string> arguments = pictures;
    for (int v : {view.left(), view.top(), view.right(), view.bottom(), panel.left(), panel.top(), panel.right(),
                  panel.bottom()})
        arguments.push_back(std::to_string(v));
    const JudgeRun run = OutsideJudge::Run(judge, arguments);
    ASSERT_TRUE(run.Ok()) << run.errors;
    std::istringstream answer(run.output);
    int titleBefore = -1, titleSelected = -1, whileDragging = -1, afterDrag = -1, afterUndo = -1;
    answer >> titleBefore >> titleSelected >> whileDragging >> afterDrag >> afterUndo;
    EXPECT_EQ(titleBefore, 0) << run.output;
    EXPECT_GE(titleSelected, 40) << run.output;
    const int viewPixels = view.width() * view.height();
    EXPECT_GE(whileDragging, viewPixels / 20) << run.output;
    EXPECT_GE(afterDrag, viewPixels / 20) << run.output;
    EXPECT_LE(afterUndo, viewPixels / 500) << run.output;
    // With the keyboard in the panel's number edit, R and S are letters typed there, not the Rotate and Scale
    // tools: the tool bar stays as it was and the edit shows what was typed.
    const QRect tools(QPoint(frame.rect.left(), view.top()),
                      QPoint(frame.rect.left() + kToolBarWidth, view.top() + 120));
    const QRect edit(QPoint(panel.left() + 6 + 175, row - 8), QPoint(panel.left() + 6 + 215, row + 8));
    ASSERT_TRUE(move(edit.center().x(), edit.center().y(), {"click", "1"}));
    const QImage clicked = still();
    ASSERT_TRUE(Xdotool(display, {"key", "End", "r", "s", "t", "z"}));
    const QImage typed = still();
    EXPECT_EQ(clicked.copy(tools), typed.copy(tools));
    EXPECT_NE(clicked.copy(edit), typed.copy(edit));
    // The landscape has changed: closing asks about it, and No ends the program.
    ASSERT_TRUE(display.Close(frame.id));
    const PrivateDisplay::ClientWindow box = WaitForWindow(display, "Brellow Tavik");
    ASSERT_NE(box.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, box.id));
    ASSERT_TRUE(Xdotool(display, {"key", "alt+n"}));
    ASSERT_TRUE(brellow->Wait(kProgramWaitMs)) << brellow->Output();
    EXPECT_EQ(brellow->ExitCode(), 0) << brellow->Output();
}

// A landscape of red maples on a grid, as the Test menu's tree row lays them out, seen from above on the software
// device: the view shows red crowns spread over the lot, grass between them.
TEST_F(ProgramTest, PlantsOnAGridShowTheirCrownsFromAbove)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    std::ostringstream records;
    int index = 2;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column, ++index)
            records << "[Class]=Plant\nIndex=" << index << "\nMagic=" << index
                    << "\nStartingAge=-1.000000\nIndex=-1\nMagic=0\nPath=data\\tree\\Red "
                       "Maple.ism\nElevation=0.000000\nPos="
                    << 744 + 400 * column << ",0," << 744 + 400 * row
                    << "\nSize=0,0,0\nAngles=0,0,0\nAlignToTerrain=0\nAspect=1\n";
    const std::string file = (root / "home/maples.qdt").string();
    std::ofstream(file) << "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
                        << "[Class]=Terrain\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nTexture=data\\terrain\\terrain5.jpg\n"
                        << records.str()
                        << "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,4000.000000,1344.000000\n"
                        << "At=1344.000000,0.000000,1344.000000\nViewSetting=0\n";
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(ShowLandscape(display, brellow, file, shown));
    // The red pixels, their spread over the view as shares of its width and height, and the view's corners.
    const std::string judge = "def red(x, y):\n"
                              "    r, g, b = im.getpixel((x, y))\n"
                              "    return r > g + 25 and r > b + 25\n"
                              "xs, ys = [], []\n"
                              "for y in range(top, bottom, 2):\n"
                              "    for x in range(left, right, 2):\n"
                              "        if red(x, y):\n"
                              "            xs.append(x); ys.append(y)\n"
                              "w, h = right - left, bottom - top\n"
                              "spread = (max(xs) - min(xs)) / w if xs else 0\n"
                              "tall = (max(ys) - min(ys)) / h if ys else 0\n"
                              "corners = sum(red(x, y) for x in (left + 2, right - 2) for y in (top + 2, bottom - 2))\n"
                              "print(len(xs), round(spread, 3), round(tall, 3), corners)\n";
    JudgeRun run;
    ASSERT_NO_FATAL_FAILURE(JudgeView(judge, shown, "maples.png", run));
    std::istringstream answer(run.output);
    int reds = 0, corners = -1;
    double spread = 0.0, tall = 0.0;
    answer >> reds >> spread >> tall >> corners;
    EXPECT_GE(reds, 200) << run.output << brellow->Output();
    EXPECT_GE(spread, 0.25) << run.output;
    EXPECT_GE(tall, 0.25) << run.output;
    EXPECT_EQ(corners, 0) << run.output;
    if (HasFailure())
        shown.screen.save(QStringLiteral("/tmp/brellow-maples.png"));
    CloseNormally(display, *brellow, shown.title);
}

// A pond opens with water inside its outline: seen from above, judged by PIL on the screenshot, the pond's centre
// shows the water over its fill, unlike the centre of a plain region of the same fill beside it, and both unlike the
// grass around them.
TEST_F(ProgramTest, APondOpensWithWaterInsideItsOutline)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    const std::string file = (root / "home/pond.qdt").string();
    std::ofstream(file)
        << "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
        << "[Class]=Terrain\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nTexture=data\\terrain\\terrain5.jpg\n"
        << "[Class]=Pond\nIndex=3\nMagic=3\nRockTex=data\\rock\\rock30.jpg\nRockSize=18.000000\n"
        << "RockSmooth=0\nIndex=-1\nMagic=0\nGroundTexture=data\\region\\patio3.jpg\n"
        << "GrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=-24.000000\n"
        << "TopologyTaper=0.000000\nRenderPriority=50331649\nUpdatePriority=100663296\n"
        << "MaterialSize=36.000000\nClosed=1\nNumData=1\nNumPoints=4\nP0=900,0,1144,1,1000\n"
        << "D0,0=0\nP1=900,0,1544,1,1001\nD1,0=0\nP2=1300,0,1544,1,1002\nD2,0=0\n"
        << "P3=1300,0,1144,1,1003\nD3,0=0\nDataInfo0=0.000000,1.000000,1\n"
        << "[Class]=Region\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\nGroundTexture=data\\region\\patio3.jpg\n"
        << "GrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=0.000000\n"
        << "TopologyTaper=0.000000\nRenderPriority=50331650\nUpdatePriority=50331649\n"
        << "MaterialSize=36.000000\nClosed=1\nNumData=0\nNumPoints=4\nP0=1388,0,1144,1,1000\n"
        << "P1=1388,0,1544,1,1001\nP2=1788,0,1544,1,1002\nP3=1788,0,1144,1,1003\n"
        << "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,2000.000000,1344.000000\n"
        << "At=1344.000000,0.000000,1344.000000\nViewSetting=0\n";
    PrivateDisplay display(1024, 768);
    std::unique_ptr<ChildProcess> brellow;
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(ShowLandscape(display, brellow, file, shown));
    // The pond lies left of the view's middle and the plain region right of it, on the middle row; the mean colour
    // of a small square at each centre, and at the view's top edge (grass).
    const std::string judge =
        "y = (top + bottom) // 2\n"
        "middle = (left + right) // 2\n"
        "quarter = (right - left) // 4\n"
        "def mean(cx, cy):\n"
        "    px = [im.getpixel((x, yy)) for x in range(cx - 6, cx + 7) for yy in range(cy - 6, cy + 7)]\n"
        "    return [sum(p[i] for p in px) / len(px) for i in range(3)]\n"
        "pond = mean(middle - quarter // 2, y)\n"
        "plain = mean(middle + quarter // 2, y)\n"
        "grass = mean(middle, top + 10)\n"
        "print(*[round(v) for v in pond + plain + grass])\n";
    JudgeRun run;
    ASSERT_NO_FATAL_FAILURE(JudgeView(judge, shown, "pond.png", run));
    std::istringstream answer(run.output);
    int p[3] = {}, q[3] = {}, g[3] = {};
    answer >> p[0] >> p[1] >> p[2] >> q[0] >> q[1] >> q[2] >> g[0] >> g[1] >> g[2];
    auto distance = [](const int* a, const int* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    EXPECT_GT(distance(p, q), 24) << "the water over the fill is not the bare fill: " << run.output;
    EXPECT_GT(distance(p, g), 24) << "nor the grass: " << run.output;
    EXPECT_GE(p[2] - p[1], q[2] - q[1]) << "the water takes the sky's blue: " << run.output;
    if (HasFailure())
        shown.screen.save(QString::fromStdString("/tmp/brellow-pond.png"));
    CloseNormally(display, *brellow, shown.title);
}
