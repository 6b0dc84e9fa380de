// A movie along a camera path in the running program, on both devices: a landscape with one short camera path and
// camera playback on opens from the command line; View > "Create movie..." asks for the movie's path in a save
// dialog (the test types it), the walkthrough plays one pass of the path and the movie-done dialog comes up. ffprobe
// judges the file: Motion JPEG at 25 frames a second, and as many frames as one pass at 0.04 s a frame gives (the
// frame count the camera path answers: the steps of the pass and one more). With camera playback off the command is
// refused with its message and no dialog asks for a path.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/GuiApplication.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"
#include "support/WidgetsApplication.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The path's two points, 150 units apart, at the class's speed of 4.4 feet a second.
constexpr float kSpan = 150.0f;

// The frames of one pass, as the path's kinematics give them: from rest up to 52.8 units a second at 48 units a
// second squared, one 0.04 s step a frame, until the span is covered; and one frame more.
int ExpectedFrames()
{
    float speed = 0.0f, distance = 0.0f;
    int steps = 0;
    while (distance < kSpan) {
        speed = std::min(speed + 48.0f * 0.04f, 52.8f);
        distance += speed * 0.04f;
        ++steps;
    }
    return steps + 1;
}

// The camera test's landscape (a terrain, the sky and a camera path) with the path replaced by a straight span of
// two points and camera playback on or off.
std::string CameraLandscape(bool playback)
{
    std::string text = ReadFile(fs::path(BRELLOW_SOURCE_DIR) / "fuzz/corpus/scene_open/cameras.qdt");
    const size_t begin = text.find("[Class]=LiveviewCamera\n");
    const size_t end = text.find("[Class]=", begin + 1);
    if (begin == std::string::npos || end == std::string::npos)
        return "";
    std::ostringstream record;
    record << "[Class]=LiveviewCamera\nIndex=77\nMagic=77\nIndex=-1\nMagic=0\nName=Along the lawn\nClosed=0\n"
              "NumData=5\nNumPoints=2\n";
    for (int i = 0; i < 2; ++i) {
        record << "P" << i << "=1300.000000,72.000000," << 1200.0f + kSpan * static_cast<float>(i) << ",0.000000,"
               << 1000 + i << "\n";
        record << "D" << i << ",0=0.000000\nD" << i << ",1=10.000000\nD" << i << ",2=72.000000\nD" << i
               << ",3=0.000000\nD" << i << ",4=4.400000\n";
    }
    text.replace(begin, end - begin, record.str());
    const std::string off = "LVCameraEnabled=0\n";
    const size_t flag = text.find(off);
    if (flag == std::string::npos)
        return "";
    text.replace(flag, off.size(), playback ? "LVCameraEnabled=1\n" : off);
    return text;
}

class CameraMovieProgramTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("main_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    CameraMovieProgramTest() : ProgramFixture("brellow", {"xdotool", "ffprobe"}, "brellow-camera-movie") {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BRELLOW_REQUIRE_GUI();
        fs::create_directories(root / "config/Quillmoor");
        std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n";
    }

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    // The landscape written into the test's folder and the program started over it.
    std::unique_ptr<ChildProcess> StartOver(const PrivateDisplay& display, bool playback, fs::path& landscape)
    {
        landscape = root / "camera path.qdt";
        std::ofstream(landscape, std::ios::binary) << CameraLandscape(playback);
        std::vector<std::string> arguments{landscape.string()};
        if (!Hardware())
            arguments.insert(arguments.begin(), "-software");
        auto child = Start(display, arguments, Hardware() ? HardwareEnvironment() : std::vector<std::string>{});
        EXPECT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
        return child;
    }

    // View > "Create movie...": the View menu opens on its first item; the command is the second item that runs
    // after it (the walkthrough's item before it runs once its dialog is installed: then the third).
    void ChooseCreateMovie(const PrivateDisplay& display, int downs)
    {
        ASSERT_TRUE(Xdotool(display, {"key", "alt+v"}));
        Pause(500);
        for (int i = 0; i < downs; ++i) {
            ASSERT_TRUE(Xdotool(display, {"key", "Down"}));
            Pause(150);
        }
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    }

    // The frame's title once it names the landscape; empty when it does not in time.
    std::string WaitForLandscapeFrame(const PrivateDisplay& display)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& shown : Titles(display))
                if (shown.rfind("Brellow Tavik by Quillmoor - camera path", 0) == 0)
                    return shown;
            Pause(100);
        }
        return "";
    }

    // The title of the first window that shows among the titles, empty when none does in time or the program
    // ended first.
    std::string WaitForOneOf(const PrivateDisplay& display, const std::vector<std::string>& titles, int ms,
                             ChildProcess* child = nullptr)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (child && !child->Running())
                return "";
            for (const std::string& shown : Titles(display))
                for (const std::string& title : titles)
                    if (shown == title)
                        return title;
            Pause(100);
        }
        return "";
    }
};

} // namespace

TEST_P(CameraMovieProgramTest, CreateMovieRecordsOnePassOfTheCameraPathAt25FramesASecond)
{
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    fs::path landscape;
    auto child = StartOver(display, true, landscape);
    const std::string frameTitle = WaitForLandscapeFrame(display);
    ASSERT_FALSE(frameTitle.empty()) << testing::PrintToString(Titles(display));
    Pause(500);

    // The save dialog of the movie (the walkthrough's settings come first when that item runs: it is closed and
    // the next item chosen).
    std::string shown;
    for (int downs = 2; downs <= 3 && shown != "Save As"; ++downs) {
        ChooseCreateMovie(display, downs);
        shown = WaitForOneOf(display, {"Save As", "Liveview Walkthrough Settings"}, 20000);
        if (shown == "Liveview Walkthrough Settings") {
            ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
            ASSERT_TRUE(WaitForNoWindow(display, shown));
        }
    }
    ASSERT_EQ(shown, "Save As") << testing::PrintToString(Titles(display));
    Pause(800);
    const fs::path movie = root / "along the lawn.avi";
    ASSERT_TRUE(Xdotool(display, {"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "10", movie.string()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Save As"));

    // The pass plays, the movie is put in place and the movie-done dialog says so.
    // The processor's OpenGL renders and reads back the frames slowly: the pass is given minutes.
    ASSERT_EQ(WaitForOneOf(display, {"Finished Creating Movie"}, 300000, child.get()), "Finished Creating Movie")
        << testing::PrintToString(Titles(display)) << " exit code " << child->ExitCode() << "\n"
        << child->Output() << ReadFile(root / "home/ERRORLOG.TXT") << ReadFile(root / "home/log.txt");
    ASSERT_TRUE(fs::exists(movie));
    ChildProcess probe("ffprobe",
                       {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                        "stream=codec_name,r_frame_rate,nb_read_frames", "-of", "default=noprint_wrappers=1",
                        movie.string()},
                       {}, root.string());
    ASSERT_TRUE(probe.Wait(kProgramWaitMs));
    const std::string report = probe.Output();
    EXPECT_NE(report.find("codec_name=mjpeg"), std::string::npos) << report;
    EXPECT_NE(report.find("r_frame_rate=25/1"), std::string::npos) << report;
    EXPECT_NE(report.find("nb_read_frames=" + std::to_string(ExpectedFrames()) + "\n"), std::string::npos)
        << report << " (expected " << ExpectedFrames() << " frames)";
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Finished Creating Movie"));
    CloseNormally(display, *child, frameTitle);
}

TEST_P(CameraMovieProgramTest, WithCameraPlaybackOffCreateMovieIsRefusedAndAsksForNoPath)
{
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    fs::path landscape;
    auto child = StartOver(display, false, landscape);
    const std::string frameTitle = WaitForLandscapeFrame(display);
    ASSERT_FALSE(frameTitle.empty()) << testing::PrintToString(Titles(display));
    Pause(500);
    std::string shown;
    for (int downs = 2; downs <= 3 && shown != "Brellow Tavik"; ++downs) {
        ChooseCreateMovie(display, downs);
        shown = WaitForOneOf(display, {"Brellow Tavik", "Save As", "Liveview Walkthrough Settings"}, 20000);
        if (shown == "Liveview Walkthrough Settings") {
            ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
            ASSERT_TRUE(WaitForNoWindow(display, shown));
        }
    }
    EXPECT_EQ(shown, "Brellow Tavik") << testing::PrintToString(Titles(display));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Brellow Tavik"));
    const std::vector<std::string> titles = Titles(display);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Save As"), 0);
    CloseNormally(display, *child, frameTitle);
}

INSTANTIATE_TEST_SUITE_P(Devices, CameraMovieProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });
