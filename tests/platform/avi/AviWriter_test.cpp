/*
 * Writes small movies into a scratch folder and checks them from two sides: with ffprobe and
 * ffmpeg, through MovieJudge, and with the program's own AviReader. Pictures and sound are
 * computed from their frame numbers, so a test builds the expected content again instead of
 * storing it. The fixture supplies the folder and WriteMovie, which takes a writer through Open,
 * WriteFrame, WriteSound and Close. Other tests make the writer fail and check the error text and
 * that no unfinished file stays behind.
 */
#include "platform/avi/AviWriter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/avi/AviReader.h"
#include "support/SaveFaults.h"
#include "tests/platform/avi/MovieJudge.h"

namespace {

namespace fs = std::filesystem;

class AviWriterTest : public testing::Test
{
protected:
    void SetUp() override { folder = MovieJudge::MakeScratchFolder("avi"); }
    void TearDown() override
    {
        // A failed test keeps its folder for inspection. The error_code overload keeps a failing
        // removal from throwing.
        if (!HasFailure()) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }

    // Writes frames test pictures (and, with soundFrames, that many frames of 16-bit sawtooth).
    bool WriteMovie(AviWriter& writer, const fs::path& path, const AviVideoFormat& format, uint32_t frames,
                    uint32_t soundFrames = 0, uint32_t soundRate = 22050, uint16_t channels = 1)
    {
        // Stops at the first call that fails and leaves the writer as it is, so the caller can
        // still read GetError.
        if (!writer.Open(path.string(), format))
            return false;
        // The pictures go in first and the sound follows as one block. Frames are handed over
        // without row padding: a row 37 pixels wide is 111 bytes.
        for (uint32_t f = 0; f < frames; ++f)
            if (!writer.WriteFrame(MovieJudge::BottomUpBgr(MovieJudge::Picture(format.width, format.height, f)).data(),
                                   size_t(format.width) * format.height * 3))
                return false;
        if (soundFrames) {
            const std::vector<uint8_t> samples = MovieJudge::Sawtooth(soundFrames, channels);
            if (!writer.WriteSound(SoundFormat::Pcm(channels, soundRate, 16), samples.data(), samples.size()))
                return false;
        }
        return writer.Close();
    }

    fs::path folder;
};

// One case: the fields up to channels tell what to write, the rest what ffprobe and ffmpeg must
// find. A soundFrames of 0 means a movie without a sound stream.
struct JudgedMovie
{
    AviCodec codec;
    uint32_t width, height, rate, scale, frames;
    uint32_t soundFrames, soundRate;
    uint16_t channels;
    const char* codecName; // ffprobe's
    const char* frameRate; // ffprobe's r_frame_rate
    // JPEG tolerance (0 for exact frames): the mean and the largest difference of a channel.
    double meanTolerance;
    int maxTolerance;
};

// Looked up by the case's index, so the names must stand in the order of the Values list below and
// be as many.
const char* const kJudgedNames[] = {"MotionJpegWithMonoSound", "UncompressedOddWidthWithStereoSound",
                                    "MotionJpegSilent"};

class AviWriterJudged : public AviWriterTest, public testing::WithParamInterface<JudgedMovie>
{
};

// ffprobe and ffmpeg read our movies: the streams, their kinds, sizes, rates, frame and sample
// counts, and the frames and samples themselves.
TEST_P(AviWriterJudged, FfprobeAndFfmpegReadTheStreamsFramesAndSamples)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    const JudgedMovie& m = GetParam();
    const fs::path path = folder / "movie.avi";
    AviVideoFormat format;
    format.width = m.width;
    format.height = m.height;
    format.rate = m.rate;
    format.scale = m.scale;
    format.codec = m.codec;
    AviWriter writer;
    ASSERT_TRUE(WriteMovie(writer, path, format, m.frames, m.soundFrames, m.soundRate, m.channels))
        << writer.GetError();
    EXPECT_EQ(writer.GetFrameCount(), m.frames);
    EXPECT_EQ(writer.GetSoundFrames(), m.soundFrames);

    // A clean read: ffmpeg complains about nothing.
    EXPECT_EQ(MovieJudge::Run("ffmpeg -v error -i '" + path.string() + "' -f null -"), "");

    // Not const, since operator[] adds an empty string for a field ffprobe did not give. A failed
    // probe thus shows as a mismatch, with ffprobe's complaint printed beside it.
    auto video = MovieJudge::Probe(path, "v:0");
    EXPECT_EQ(video["codec_type"], "video") << video["error"];
    EXPECT_EQ(video["codec_name"], m.codecName);
    EXPECT_EQ(video["width"], std::to_string(m.width));
    EXPECT_EQ(video["height"], std::to_string(m.height));
    EXPECT_EQ(video["r_frame_rate"], m.frameRate);
    EXPECT_EQ(video["nb_read_frames"], std::to_string(m.frames));

    const std::vector<Image32> decoded = MovieJudge::DecodeFrames(path, m.width, m.height);
    ASSERT_EQ(decoded.size(), m.frames);
    for (uint32_t f = 0; f < m.frames; ++f) {
        const Image32 expected = MovieJudge::Picture(m.width, m.height, f);
        EXPECT_LE(MovieJudge::MeanDifference(decoded[f], expected), m.meanTolerance) << "frame " << f;
        EXPECT_LE(MovieJudge::MaxDifference(decoded[f], expected), m.maxTolerance) << "frame " << f;
    }

    auto audio = MovieJudge::Probe(path, "a:0");
    if (m.soundFrames == 0) {
        EXPECT_TRUE(audio.empty()) << audio["codec_type"];
        return;
    }
    EXPECT_EQ(audio["codec_type"], "audio");
    EXPECT_EQ(audio["codec_name"], "pcm_s16le");
    EXPECT_EQ(audio["sample_rate"], std::to_string(m.soundRate));
    EXPECT_EQ(audio["channels"], std::to_string(m.channels));
    EXPECT_EQ(MovieJudge::DecodeSound(path), MovieJudge::Sawtooth(m.soundFrames, m.channels));
}

// Picture and sound lengths need not agree: in the first case 25 frames at 25 per second last 1
// second, while 88200 sample frames at 22050 Hz last 4. The tolerances are 0 where uncompressed
// pixels must come back exactly.
INSTANTIATE_TEST_SUITE_P(
    Movies, AviWriterJudged,
    testing::Values(
        // Motion JPEG at 25 frames per second with four seconds of mono sound (the walkthrough's movies).
        JudgedMovie{AviCodec::MotionJpeg, 96, 64, 25, 1, 25, 88200, 22050, 1, "mjpeg", "25/1", 3.0, 40},
        // Uncompressed, odd width (rows padded to 4 bytes), 30000/1001 frames per second, stereo sound.
        JudgedMovie{AviCodec::Uncompressed, 37, 21, 30000, 1001, 12, 12345, 44100, 2, "rawvideo", "30000/1001", 0, 0},
        // Frames only.
        JudgedMovie{AviCodec::MotionJpeg, 64, 48, 10, 1, 3, 0, 0, 1, "mjpeg", "10/1", 3.0, 40}),
    [](const testing::TestParamInfo<JudgedMovie>& info) { return std::string(kJudgedNames[info.index]); });

// Past the RIFF limit the movie goes on in "AVIX" chunks; players read every frame and sample.
TEST_F(AviWriterTest, ALongMovieGoesOnInFurtherRiffChunksThatPlayersRead)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    const fs::path path = folder / "long.avi";
    AviVideoFormat format;
    format.width = 64;
    format.height = 48;
    format.codec = AviCodec::Uncompressed;
    AviWriter writer;
    writer.SetRiffLimit(64 * 1024);
    const uint32_t frames = 60; // 9 KiB each: about 550 KiB
    const uint32_t soundFrames = 22050 * 2 + 77;
    ASSERT_TRUE(WriteMovie(writer, path, format, frames, soundFrames)) << writer.GetError();
    // The pictures take 60 * 9216 = 552960 bytes and the sound 44177 * 2 = 88354, together 641314.
    // Nine chunks of 65536 bytes hold 589824, so at least ten are needed and 8 is a loose lower
    // bound.
    EXPECT_GE(writer.GetRiffCount(), 8u);

    const std::vector<uint8_t> bytes = MovieJudge::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("AVIX"), std::string::npos);
    EXPECT_NE(text.find("dmlh"), std::string::npos);
    EXPECT_NE(text.find("idx1"), std::string::npos);

    EXPECT_EQ(MovieJudge::Run("ffmpeg -v error -i '" + path.string() + "' -f null -"), "");
    auto video = MovieJudge::Probe(path, "v:0");
    EXPECT_EQ(video["nb_read_frames"], std::to_string(frames)) << video["error"];
    const std::vector<Image32> decoded = MovieJudge::DecodeFrames(path, 64, 48);
    ASSERT_EQ(decoded.size(), frames);
    for (uint32_t f = 0; f < frames; f += 7)
        EXPECT_EQ(decoded[f], MovieJudge::Picture(64, 48, f)) << "frame " << f;
    EXPECT_EQ(MovieJudge::DecodeSound(path), MovieJudge::Sawtooth(soundFrames, 1));

    // Our own reader finds them all too.
    AviReader reader;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size())) << reader.GetError();
    EXPECT_EQ(reader.GetFrameCount(), frames);
    EXPECT_EQ(reader.ReadSound(), MovieJudge::Sawtooth(soundFrames, 1));
    // Every RIFF chunk but the last is within the limit.
    for (size_t at = 0; at + 8 <= bytes.size();) {
        // The chunk size is stored little-endian after the four-byte name. The top byte is widened
        // to uint32_t first, because shifting a byte of 128 or more left by 24 would overflow int.
        const uint32_t size =
            bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) | (uint32_t(bytes[at + 7]) << 24);
        EXPECT_LE(size, 64u * 1024) << "RIFF chunk at " << at;
        // Skips the 8-byte header, the content and the pad byte that follows an odd size: a size
        // of 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
}

// Covers the WriteFrame overload that takes an Image32, and the reuse of one writer: after the
// refused picture, the second Open starts a fresh movie at the same path.
TEST_F(AviWriterTest, AWriterOfPicturesStoresThemTopDownAsTheWriterOfRowsDoes)
{
    const Image32 picture = MovieJudge::Picture(20, 10, 3);
    AviVideoFormat format;
    format.width = 20;
    format.height = 10;
    format.codec = AviCodec::Uncompressed;
    AviWriter writer;
    ASSERT_TRUE(writer.Open((folder / "p.avi").string(), format));
    ASSERT_TRUE(writer.WriteFrame(picture));
    // One refused picture spoils the whole movie, although the frame before it was accepted: Close
    // then fails and nothing is left at the path.
    EXPECT_FALSE(writer.WriteFrame(Image32(10, 10)));
    EXPECT_EQ(writer.GetError(), "a picture of 10 x 10 does not fit the movie's frame size");
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(fs::exists(folder / "p.avi"));

    ASSERT_TRUE(writer.Open((folder / "p.avi").string(), format));
    ASSERT_TRUE(writer.WriteFrame(picture));
    ASSERT_TRUE(writer.Close()) << writer.GetError();
    const std::vector<uint8_t> bytes = MovieJudge::ReadBytes(folder / "p.avi");
    AviReader reader;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size())) << reader.GetError();
    Image32 read;
    ASSERT_TRUE(reader.DecodeFrame(0, read));
    EXPECT_EQ(read, picture);
}

struct RefusedFormat
{
    uint32_t width, height, rate, scale;
    const char* error;
};

const char* const kRefusedNames[] = {"NoWidth", "TooWide", "TooManyPixels", "NoRate", "NoScale"};

class AviWriterRefusedFormat : public AviWriterTest, public testing::WithParamInterface<RefusedFormat>
{
};

TEST_P(AviWriterRefusedFormat, OpenRefusesItAndLeavesNoFile)
{
    AviVideoFormat format;
    format.width = GetParam().width;
    format.height = GetParam().height;
    format.rate = GetParam().rate;
    format.scale = GetParam().scale;
    AviWriter writer;
    EXPECT_FALSE(writer.Open((folder / "x.avi").string(), format));
    EXPECT_EQ(writer.GetError(), GetParam().error);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.WriteFrame(Image32(1, 1)));
    EXPECT_TRUE(fs::is_empty(folder));
}

// A side of 16385 is refused even with 16385 pixels in all, while 8192 x 8192 is refused for its
// 67108864 pixels, each side being shorter than that. A scale of 0, which would divide by zero,
// gives the same message as a rate of 0.
INSTANTIATE_TEST_SUITE_P(
    RefusedFormats, AviWriterRefusedFormat,
    testing::Values(RefusedFormat{0, 10, 25, 1, "the frame size 0 x 10 cannot be stored"},
                    RefusedFormat{16385, 1, 25, 1, "the frame size 16385 x 1 cannot be stored"},
                    RefusedFormat{8192, 8192, 25, 1, "the frame size 8192 x 8192 cannot be stored"},
                    RefusedFormat{10, 10, 0, 1, "a frame rate of 0 cannot be stored"},
                    RefusedFormat{10, 10, 25, 0, "a frame rate of 0 cannot be stored"}),
    [](const testing::TestParamInfo<RefusedFormat>& info) { return std::string(kRefusedNames[info.index]); });

TEST_F(AviWriterTest, AFrameOfTheWrongSizeOrAChangingSoundFormatFailsTheMovie)
{
    AviVideoFormat format;
    format.width = 8;
    format.height = 8;
    {
        AviWriter writer;
        ASSERT_TRUE(writer.Open((folder / "a.avi").string(), format));
        const std::vector<uint8_t> frame(8 * 8 * 3 - 1);
        EXPECT_FALSE(writer.WriteFrame(frame.data(), frame.size()));
        EXPECT_EQ(writer.GetError(), "a frame of 191 bytes does not fit the movie's frame size");
        EXPECT_FALSE(writer.Close());
    }
    {
        AviWriter writer;
        ASSERT_TRUE(writer.Open((folder / "b.avi").string(), format));
        // 400 bytes are whole sample frames in both formats, 200 in mono and 100 in stereo, so the
        // channel count alone causes the refusal.
        const std::vector<uint8_t> samples(400);
        EXPECT_TRUE(writer.WriteSound(SoundFormat::Pcm(1, 22050, 16), samples.data(), samples.size()));
        EXPECT_FALSE(writer.WriteSound(SoundFormat::Pcm(2, 22050, 16), samples.data(), samples.size()));
        EXPECT_EQ(writer.GetError(), "the sound changes its format within the movie");
        EXPECT_FALSE(writer.Close());
    }
    {
        AviWriter writer;
        ASSERT_TRUE(writer.Open((folder / "c.avi").string(), format));
        SoundFormat floats = SoundFormat::Pcm(1, 22050, 16);
        // Format tag 3 is floating-point sound in WAVE headers. The two bytes passed would fit one
        // 16-bit frame, so the tag is what gets refused.
        floats.formatTag = 3;
        EXPECT_FALSE(writer.WriteSound(floats, "xx", 2));
        EXPECT_EQ(writer.GetError(), "the sound is not in a format the movie can store");
    }
    // Checked after the three writers are gone, as the last one was not closed and its destructor
    // has to remove what it began.
    EXPECT_TRUE(fs::is_empty(folder));
}

// A movie that fails or is dropped leaves no file that looks finished, and an older file keeps
// its bytes.
TEST_F(AviWriterTest, AFailedOrDroppedMovieLeavesTheOlderFileAndNoOther)
{
    const fs::path path = folder / "m.avi";
    // The temporary stream is closed at the end of this statement, so the old bytes are in the
    // file before a writer starts.
    std::ofstream(path) << "older";
    AviVideoFormat format;
    format.width = 16;
    format.height = 16;
    for (const SaveStep step : {SaveStep::Write, SaveStep::ShortWrite, SaveStep::Flush, SaveStep::Rename}) {
        // Declared before the writer, so the fault object outlives the writer's destructor and its
        // cleanup.
        SaveFault fault(step);
        AviWriter writer;
        EXPECT_FALSE(WriteMovie(writer, path, format, 3, 1000)) << int(step);
        EXPECT_FALSE(writer.GetError().empty());
    }
    {
        AviWriter writer;
        ASSERT_TRUE(writer.Open(path.string(), format));
        ASSERT_TRUE(writer.WriteFrame(MovieJudge::Picture(16, 16, 0)));
        writer.Discard();
        EXPECT_FALSE(writer.Close());
    }
    {
        AviWriter writer;
        ASSERT_TRUE(writer.Open(path.string(), format));
        ASSERT_TRUE(writer.WriteFrame(MovieJudge::Picture(16, 16, 0)));
        // Destroyed without Close.
    }
    EXPECT_EQ(MovieJudge::ReadBytes(path), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r'}));
    // Exactly one entry, m.avi itself, means that no temporary file of the six attempts is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(AviWriterTest, AMovieThatWouldPassTheLastRiffChunkFailsInsteadOfBreaking)
{
    AviVideoFormat format;
    format.width = 128;
    format.height = 128;
    format.codec = AviCodec::Uncompressed;
    AviWriter writer;
    // A frame of 128 * 128 * 3 = 49152 bytes leaves no room for a second one in a 65536-byte
    // chunk, so the chunk count grows with the frames until it reaches the maximum.
    writer.SetRiffLimit(64 * 1024);
    ASSERT_TRUE(writer.Open((folder / "endless.avi").string(), format));
    const std::vector<uint8_t> frame = MovieJudge::BottomUpBgr(MovieJudge::Picture(128, 128, 0));
    uint32_t written = 0;
    // The bound of 10000 ends the loop should the writer go on accepting frames; normally the
    // first refusal does.
    while (writer.WriteFrame(frame.data(), frame.size()) && written < 10000)
        ++written;
    EXPECT_EQ(writer.GetRiffCount(), AviWriter::kMaxRiffChunks);
    EXPECT_EQ(writer.GetError(), "the movie " + (folder / "endless.avi").string() + " is too long to be stored");
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
