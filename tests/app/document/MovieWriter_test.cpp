// The movie writer and the scene's recording: movies of the walkthrough rendered on the software device, judged by
// ffprobe and ffmpeg (and Python's PIL with NumPy for the progress line), their soundtrack, and every way a
// recording ends.

#include "app/document/MovieWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "platform/avi/AviTypes.h"
#include "platform/power/PowerSaveGuard.h"
#include "support/SaveFaults.h"
#include "tests/app/document/MovieTestSupport.h"
#include "tests/platform/avi/MovieJudge.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

class MovieWriterTest : public MovieFixture
{
protected:
    void SetUp() override
    {
        MovieFixture::SetUp();
        if (HasFailure())
            return;
        MakeDevice(kWidth, kHeight);
    }

    // Starts a movie of the path at MoviePath() with the settings as they are; the walkthrough runs.
    void Start(TestCameraPath& path, bool progressLine = false)
    {
        ASSERT_TRUE(scene->StartMovie(MoviePath(), path, progressLine));
        ASSERT_TRUE(scene->IsLiveviewRunning());
        ASSERT_TRUE(scene->IsRecordingMovie());
    }

    // What must hold after every recording, finished or not: the clock runs free, the full-screen flag and the
    // power-save guard are as before, no writer is left and the walkthrough has stopped.
    void ExpectEverythingPutBack(bool fullScreenBefore)
    {
        EXPECT_EQ(scene->GetMovieWriter(), nullptr);
        EXPECT_FALSE(scene->IsRecordingMovie());
        EXPECT_FALSE(scene->IsLiveviewRunning());
        EXPECT_EQ(app.GetFixedTimeStep(), 0.0f);
        EXPECT_EQ(settings->liveviewFullScreen, fullScreenBefore);
        EXPECT_EQ(app.GetPowerSaveGuard().GetCount(), powerHoldsBefore);
    }
};

// 10 frames of 64 x 48: one video stream at 25 frames a second with the 10 frames, each the picture the device
// presented; the recording runs on a fixed step of one frame, full screen, with the power-save guard held; after
// it everything is put back and the movie-done dialog names the file.
struct CodecCase
{
    const char* name;
    uint32_t movieCodec;
    const char* codecName;
    const char* pixelFormat;
    double meanTolerance;
    int maxTolerance;
};

class MovieCodecTest : public MovieWriterTest, public testing::WithParamInterface<CodecCase>
{
};

TEST_P(MovieCodecTest, TenFramesGiveOneStreamOfTheRenderedPictures)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    const CodecCase& c = GetParam();
    settings->movieCodec = c.movieCodec;
    settings->ambientSound = "None";
    settings->liveviewFullScreen = false;
    TestCameraPath path(10);
    Start(path);
    EXPECT_FLOAT_EQ(app.GetFixedTimeStep(), 0.04f);
    EXPECT_TRUE(settings->liveviewFullScreen);
    // The walkthrough's hold and the movie's.
    EXPECT_EQ(app.GetPowerSaveGuard().GetCount(), powerHoldsBefore + 2);

    // The start, nine steps and the frame in which the pass ended: the path's count.
    const std::vector<Image32> presented = Record(path);
    ASSERT_EQ(presented.size(), 11u);
    // The frame count came from the path at the movie's step, before the first frame.
    EXPECT_EQ(path.countSteps, std::vector<float>{0.04f});
    ExpectEverythingPutBack(false);
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    ASSERT_EQ(shell.moviesDone, std::vector<std::string>{MoviePath()});
    EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{"walk.avi"});

    EXPECT_EQ(MovieJudge::Run("ffmpeg -v error -i '" + MoviePath() + "' -f null -"), "");
    auto video = MovieJudge::Probe(MoviePath(), "v:0");
    EXPECT_EQ(video["codec_name"], c.codecName) << video["error"];
    if (c.pixelFormat) {
        EXPECT_EQ(video["pix_fmt"], c.pixelFormat);
    }
    EXPECT_EQ(video["width"], "64");
    EXPECT_EQ(video["height"], "48");
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    EXPECT_EQ(video["nb_read_frames"], "11");
    EXPECT_TRUE(MovieJudge::Probe(MoviePath(), "a:0").empty());
    EXPECT_TRUE(MovieJudge::Probe(MoviePath(), "v:1").empty());

    const std::vector<Image32> decoded = MovieJudge::DecodeFrames(MoviePath(), kWidth, kHeight);
    ASSERT_EQ(decoded.size(), 11u);
    for (size_t f = 0; f < decoded.size(); ++f) {
        EXPECT_LE(MovieJudge::MeanDifference(decoded[f], presented[f]), c.meanTolerance) << "frame " << f;
        EXPECT_LE(MovieJudge::MaxDifference(decoded[f], presented[f]), c.maxTolerance) << "frame " << f;
        // Each frame is its own picture, not the one before.
        if (f > 0) {
            EXPECT_GT(MovieJudge::MeanDifference(decoded[f], decoded[f - 1]), 1.0) << "frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieCodecTest,
                         testing::Values(
                             // The setting as a new program holds it: Motion JPEG.
                             CodecCase{"Default", 0, "mjpeg", nullptr, 3.0, 40},
                             CodecCase{"MotionJpeg", AviFourCC('M', 'J', 'P', 'G'), "mjpeg", nullptr, 3.0, 40},
                             // Uncompressed frames on request: the pictures exactly.
                             CodecCase{"Uncompressed", AviFourCC('D', 'I', 'B', ' '), "rawvideo", "bgr24", 0.0, 0}),
                         [](const testing::TestParamInfo<CodecCase>& param) { return std::string(param.param.name); });

// 100 frames with the 22050 Hz mono 16-bit ambient sound: 4 seconds of it, 88,200 samples, the sound repeated from
// its start.
TEST_F(MovieWriterTest, TheSoundtrackIsTheAmbientSoundRepeatedForTheMovieLength)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    // 99 steps: the start, 99 steps and the end make 100 frames.
    TestCameraPath path(99);
    Start(path);
    ASSERT_EQ(Record(path).size(), 100u);
    ASSERT_EQ(shell.moviesDone.size(), 1u) << (messages.empty() ? "" : messages.front().text);

    auto audio = MovieJudge::Probe(MoviePath(), "a:0");
    EXPECT_EQ(audio["codec_name"], "pcm_s16le") << audio["error"];
    EXPECT_EQ(audio["sample_rate"], "22050");
    EXPECT_EQ(audio["channels"], "1");
    const std::vector<uint8_t> decoded = MovieJudge::DecodeSound(MoviePath());
    ASSERT_EQ(decoded.size(), 88200u * 2);
    const std::vector<uint8_t> ambient = AmbientSamples();
    size_t wrong = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        wrong += decoded[i] != ambient[i % ambient.size()];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(MovieJudge::Probe(MoviePath(), "v:0")["nb_read_frames"], "100");
}

// No soundtrack, and no error, when the sound is off, no ambient sound is set, or the ambient sound cannot be
// loaded (a file that is not there or not a sound: the default sound that would stand in is not the landscape's).
TEST_F(MovieWriterTest, AMovieWithoutItsAmbientSoundIsSilent)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    folder->Write("data/sound/ambient/broken.wav", "RIFF\x10\0\0\0WAVEfmt nothing here");
    struct Case
    {
        const char* what;
        const char* ambient;
        int32_t volume;
    } const cases[] = {
        {"no ambient sound", "None", 100},
        {"missing file", "data\\sound\\ambient\\gone.wav", 100},
        {"broken file", "data\\sound\\ambient\\broken.wav", 100},
        {"volume 0", kAmbientName, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings->ambientSound = c.ambient;
        settings->soundVolume = c.volume;
        const std::string movie = MoviePath("silent" + std::to_string(n++) + ".avi");
        TestCameraPath path(5);
        ASSERT_TRUE(scene->StartMovie(movie, path, false));
        EXPECT_EQ(Record(path).size(), 6u);
        EXPECT_TRUE(messages.empty());
        ASSERT_FALSE(shell.moviesDone.empty());
        EXPECT_EQ(shell.moviesDone.back(), movie);
        EXPECT_TRUE(MovieJudge::Probe(movie, "a:0").empty());
        EXPECT_EQ(MovieJudge::Probe(movie, "v:0")["nb_read_frames"], "6");
    }
}

// With the progress line, the device shows "Rendering frame %d of %d, press ESC to abort" at the top of the screen
// in white, and the movie has a black band of 14 rows in its place: black in Python's PIL, whichever compressor.
TEST_P(MovieCodecTest, TheProgressLineIsShownButBlackInTheMovie)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    if (std::system("/usr/bin/python3 -c 'import PIL, numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Python PIL/NumPy missing";
    const CodecCase& c = GetParam();
    settings->movieCodec = c.movieCodec;
    TestCameraPath path(3);
    ASSERT_TRUE(scene->StartMovie(MoviePath(), path, true));
    const std::vector<Image32> presented = Record(path);
    ASSERT_EQ(presented.size(), 4u);
    ASSERT_EQ(shell.moviesDone.size(), 1u);

    // The screen showed something in the band (the text, over the picture), the movie shows black.
    const std::string frames = (movies / "frame%d.png").string();
    int code = 0;
    MovieJudge::Run("ffmpeg -v error -y -i '" + MoviePath() + "' '" + frames + "'", &code);
    ASSERT_EQ(code, 0);
    const std::string script = "import sys, numpy\n"
                               "from PIL import Image\n"
                               "for n in range(1, 5):\n"
                               "    a = numpy.asarray(Image.open(sys.argv[1] % n).convert('RGB')).astype(int)\n"
                               "    top = a[:14]\n"
                               "    below = a[14:]\n"
                               "    print(n, top.max(), round(top.mean(), 3), below.mean() > 20)\n";
    const fs::path scriptFile = movies / "judge.py";
    {
        std::FILE* file = std::fopen(scriptFile.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    const std::string out = MovieJudge::Run("/usr/bin/python3 '" + scriptFile.string() + "' '" + frames + "'", &code);
    ASSERT_EQ(code, 0) << out;
    std::istringstream lines(out);
    int judged = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int n = 0;
        int topMax = -1;
        double topMean = -1;
        std::string belowLit;
        fields >> n >> topMax >> topMean >> belowLit;
        SCOPED_TRACE(line);
        // JPEG rings a little where the band meets the picture; the band stays black to the eye.
        EXPECT_LE(topMax, c.maxTolerance == 0 ? 0 : 24);
        EXPECT_LE(topMean, c.maxTolerance == 0 ? 0.0 : 1.0);
        EXPECT_EQ(belowLit, "True");
        ++judged;
    }
    EXPECT_EQ(judged, 4);
    // The screen's band was not black: the picture and the text were there.
    for (const Image32& picture : presented) {
        uint32_t lit = 0;
        for (uint32_t y = 0; y < 14; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                lit += (picture.At(x, y) & 0xFFFFFFu) != 0;
        EXPECT_GT(lit, kWidth * 14 / 2);
    }
}

// The progress text: string 3601 with the next frame's number and the path's count, at (20, 0) in opaque white;
// nothing without the progress line.
TEST_F(MovieWriterTest, TheProgressTextNamesTheNextFrameAndTheCount)
{
    TestCameraPath path(7);
    ASSERT_TRUE(scene->StartMovie(MoviePath(), path, true));
    Frame(path);
    Frame(path);
    MovieWriter* writer = scene->GetMovieWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->GetFrameIndex(), 2);
    EXPECT_EQ(writer->GetFrameCount(), 8);
    device->OverlayTextCount = 0;
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, kWidth, kHeight));
    writer->ShowProgress(context);
    ASSERT_EQ(device->OverlayTextCount, 1);
    EXPECT_EQ(device->OverlayTexts[0].text, "Rendering frame 3 of 8, press ESC to abort");
    EXPECT_EQ(device->OverlayTexts[0].x, 20);
    EXPECT_EQ(device->OverlayTexts[0].y, 0);
    EXPECT_EQ(device->OverlayTexts[0].color, 0xFFFFFFFFu);
    device->OverlayTextCount = 0;

    MovieWriter quiet;
    TestCameraPath other(3);
    ASSERT_TRUE(quiet.Open(MoviePath("quiet.avi"), &other, false));
    quiet.ShowProgress(context);
    EXPECT_EQ(device->OverlayTextCount, 0);
    quiet.Close();
    for (const std::string& name : MovieFolderNames())
        EXPECT_EQ(name.find("quiet"), std::string::npos) << name;
}

// A path already at its end: the count is taken first, and no frame is written at all.
TEST_F(MovieWriterTest, APathAtItsEndWritesNoFrame)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    TestCameraPath path(3);
    path.position = 3;
    Start(path);
    EXPECT_TRUE(Record(path).empty());
    EXPECT_EQ(path.countSteps, std::vector<float>{0.04f});
    ExpectEverythingPutBack(true);
    ASSERT_EQ(shell.moviesDone.size(), 1u);
    // A movie of no frames, read without a complaint.
    auto video = MovieJudge::Probe(MoviePath(), "v:0");
    EXPECT_EQ(video["codec_type"], "video") << video["error"];
    EXPECT_TRUE(video["nb_read_frames"] == "0" || video["nb_read_frames"] == "N/A") << video["nb_read_frames"];
    EXPECT_TRUE(MovieJudge::DecodeFrames(MoviePath(), kWidth, kHeight).empty());
}

// ESC (AbortMovie) during a movie: the walkthrough stops after the frame, 3505 with the exclamation icon, no
// soundtrack and no file, and nothing of an older file at the path is lost.
TEST_F(MovieWriterTest, EscapeAbortsTheMovieAndLeavesNoFile)
{
    const bool fullScreen = settings->liveviewFullScreen;
    for (const bool olderFile : {false, true}) {
        SCOPED_TRACE(olderFile ? "over an older file" : "new file");
        messages.clear();
        if (olderFile)
            folder->Write("movies/walk.avi", "an older movie");
        TestCameraPath path(50);
        Start(path);
        Record(path, 1000, [&](int frame) {
            if (frame == 2)
                scene->AbortMovie();
        });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Movie creation aborted.");
        EXPECT_EQ(messages[0].type, App::kMbIconExclamation);
        EXPECT_TRUE(shell.moviesDone.empty());
        EXPECT_EQ(path.position, 4);
        ExpectEverythingPutBack(fullScreen);
        if (olderFile) {
            EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{"walk.avi"});
            EXPECT_EQ(folder->Read("movies/walk.avi"), "an older movie");
        } else {
            EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{});
        }
    }
    // Outside a recording ESC changes nothing.
    scene->AbortMovie();
    EXPECT_TRUE(messages.size() == 1u);
}

// A write that fails at any step (a failing disk, a disk that fills up, a file that cannot be put in place): the
// recording ends, 3503 names the file with the stop icon, and no file is left.
TEST_F(MovieWriterTest, AWriteErrorShowsTheDiskMessageAndLeavesNoFile)
{
    for (SaveStep step : {SaveStep::Write, SaveStep::ShortWrite, SaveStep::Flush, SaveStep::Close, SaveStep::Rename}) {
        SCOPED_TRACE(SaveFault::Name(step));
        messages.clear();
        TestCameraPath path(30);
        Start(path);
        {
            SaveFault fault(step);
            Record(path);
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Error writing " + MoviePath() + ". The disk may be full.");
        EXPECT_EQ(messages[0].type, App::kMbIconStop);
        EXPECT_TRUE(shell.moviesDone.empty());
        ExpectEverythingPutBack(true);
        EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{});
    }
}

// A movie that cannot be created does not start: 3503, no walkthrough, nothing changed.
TEST_F(MovieWriterTest, AMovieThatCannotBeCreatedDoesNotStart)
{
    TestCameraPath path(5);
    {
        SaveFault fault(SaveStep::Create);
        EXPECT_FALSE(scene->StartMovie(MoviePath(), path));
    }
    EXPECT_FALSE(scene->StartMovie((movies / "no-such-folder" / "walk.avi").string(), path));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Error writing " + MoviePath() + ". The disk may be full.");
    ExpectEverythingPutBack(true);
    EXPECT_TRUE(path.countSteps.empty());
    EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{});
    // Nor a second movie while one is recorded.
    Start(path);
    TestCameraPath other(5);
    EXPECT_FALSE(scene->StartMovie(MoviePath("second.avi"), other));
}

// Past the size limit of a RIFF chunk (lowered here) the movie goes on in the next: it reads whole in ffprobe, or
// the recording ends with 3503; never a broken file announced as finished.
TEST_F(MovieWriterTest, AMoviePastTheSizeLimitReadsWholeOrEndsWithTheDiskMessage)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    settings->movieCodec = AviFourCC('D', 'I', 'B', ' ');
    MovieWriter::SetRiffLimitForTests(64 * 1024);
    TestCameraPath path(39); // 40 frames of 9216 bytes: several chunks of 64 KiB
    Start(path);
    Record(path);
    if (messages.empty()) {
        ASSERT_EQ(shell.moviesDone.size(), 1u);
        auto video = MovieJudge::Probe(MoviePath(), "v:0");
        EXPECT_EQ(video["nb_read_frames"], "40") << video["error"];
        EXPECT_EQ(MovieJudge::Run("ffmpeg -v error -i '" + MoviePath() + "' -f null -"), "");
        EXPECT_EQ(MovieJudge::DecodeSound(MoviePath()).size(), 1600u * kRate / 1000 * 2);
    } else {
        EXPECT_EQ(messages[0].text, "Error writing " + MoviePath() + ". The disk may be full.");
        EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{});
    }
}

// A new or closed document drops a movie being recorded: no file, everything put back.
TEST_F(MovieWriterTest, ClearingTheDocumentDropsTheMovie)
{
    TestCameraPath path(20);
    Start(path);
    Frame(path);
    Frame(path);
    scene->Clear();
    EXPECT_EQ(scene->GetMovieWriter(), nullptr);
    scene->StopLiveview();
    ExpectEverythingPutBack(true);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(shell.moviesDone.empty());
    EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{});
}

// While the walkthrough of a movie runs the full-screen resolution the devices ask for is the movie's size.
TEST_F(MovieWriterTest, TheMovieIsRecordedFullScreenAtItsSize)
{
    settings->fullScreenRes = ScreenPoint{1024, 768};
    settings->movieRes = ScreenPoint{320, 240};
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(renderHost->GetFullscreenResolution(width, height));
    EXPECT_EQ(ScreenPoint(width, height), ScreenPoint(1024, 768));
    TestCameraPath path(3);
    Start(path);
    ASSERT_TRUE(renderHost->GetFullscreenResolution(width, height));
    EXPECT_EQ(ScreenPoint(width, height), ScreenPoint(320, 240));
    Record(path);
    ASSERT_TRUE(renderHost->GetFullscreenResolution(width, height));
    EXPECT_EQ(ScreenPoint(width, height), ScreenPoint(1024, 768));
}

// A frame of another size than the movie's (the screen changed while recording) ends the movie with 3503.
TEST_F(MovieWriterTest, AScreenThatChangesSizeEndsTheMovie)
{
    TestCameraPath path(20);
    Start(path);
    Frame(path);
    device->Viewport.Width = kWidth / 2;
    scene->AfterFrame();
    device->Viewport.Width = kWidth;
    EXPECT_FALSE(scene->IsLiveviewRunning());
    scene->Update();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, App::kMbIconStop);
    EXPECT_EQ(MovieFolderNames(), std::vector<std::string>{});
}

} // namespace
