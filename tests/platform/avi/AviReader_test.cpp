/*
 * Checks AviReader against movies from AviWriter, movies from ffmpeg, and copies of good movies
 * damaged at chosen bytes. The fixture writes a movie into a scratch folder and returns its bytes;
 * a test may then change them by searching for chunk codes before it hands them to Open and
 * decodes frames. MovieJudge supplies the pictures and sound to compare with. Open takes a pointer
 * and a size, and each test keeps those bytes alive while it uses the reader. The last test
 * instead reads stored seed files from the source tree, which it can also write anew.
 */
#include "platform/avi/AviReader.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/avi/AviWriter.h"
#include "platform/fs/MappedFile.h"
#include "tests/platform/avi/MovieJudge.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder of its own, which is removed after a pass and kept after a
// failure so that the movie can be examined.
class AviReaderTest : public testing::Test
{
protected:
    void SetUp() override { folder = MovieJudge::MakeScratchFolder("avi-read"); }
    void TearDown() override
    {
        if (!HasFailure()) {
            // With an error code given, remove_all reports a failure there instead of throwing out
            // of TearDown.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }

    // A movie of ours: frames test pictures, soundFrames of mono 16-bit sawtooth at 22050.
    std::vector<uint8_t> OurMovie(AviCodec codec, uint32_t width, uint32_t height, uint32_t frames,
                                  uint32_t soundFrames)
    {
        // Only size and codec are set. The frame rate stays at the format's default, which is
        // where the expected frame duration of 40000 comes from.
        AviVideoFormat format;
        format.width = width;
        format.height = height;
        format.codec = codec;
        // The name is fixed, so a second call in one test replaces the first movie. The mapped
        // file test relies on this name.
        const fs::path path = folder / "ours.avi";
        AviWriter writer;
        EXPECT_TRUE(writer.Open(path.string(), format)) << writer.GetError();
        for (uint32_t f = 0; f < frames; ++f)
            EXPECT_TRUE(writer.WriteFrame(MovieJudge::Picture(width, height, f)));
        // With 0 sound frames WriteSound is not called at all, and the movie is pictures only.
        if (soundFrames) {
            const std::vector<uint8_t> samples = MovieJudge::Sawtooth(soundFrames, 1);
            EXPECT_TRUE(writer.WriteSound(SoundFormat::Pcm(1, 22050, 16), samples.data(), samples.size()));
        }
        // The file is read back only after Close, so that the bytes are those of the finished
        // movie.
        EXPECT_TRUE(writer.Close()) << writer.GetError();
        return MovieJudge::ReadBytes(path);
    }

    fs::path folder;
};

TEST_F(AviReaderTest, ReadsOurMotionJpegMovieWithItsSound)
{
    const std::vector<uint8_t> bytes = OurMovie(AviCodec::MotionJpeg, 48, 32, 5, 30000);
    AviReader reader;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size())) << reader.GetError();
    EXPECT_EQ(reader.GetVideoFormat().width, 48u);
    EXPECT_EQ(reader.GetVideoFormat().height, 32u);
    EXPECT_EQ(reader.GetVideoFormat().codec, AviCodec::MotionJpeg);
    EXPECT_EQ(reader.GetFrameCount(), 5u);
    EXPECT_EQ(reader.GetFrameDuration(), 40000u);
    for (uint32_t f = 0; f < 5; ++f) {
        Image32 picture;
        ASSERT_TRUE(reader.DecodeFrame(f, picture));
        // JPEG loses detail, so pictures are compared by their mean difference. The sound is
        // uncompressed and must come back exactly.
        EXPECT_LE(MovieJudge::MeanDifference(picture, MovieJudge::Picture(48, 32, f)), 3.0) << f;
    }
    ASSERT_TRUE(reader.HasSound());
    EXPECT_EQ(reader.GetSoundFormat(), SoundFormat::Pcm(1, 22050, 16));
    // 30000 frames of one channel at 2 bytes each.
    EXPECT_EQ(reader.GetSoundBytes(), 60000u);
    EXPECT_EQ(reader.ReadSound(), MovieJudge::Sawtooth(30000, 1));
}

// One movie for ffmpeg to write: its options go straight into the command line, and its name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct OutsideMovie
{
    const char* name;
    const char* ffmpegOptions;
    AviCodec codec;
    int tolerance; // largest channel difference from ffmpeg's own decoding
    bool sound;
};

class AviReaderOutside : public AviReaderTest, public testing::WithParamInterface<OutsideMovie>
{
};

// Movies written by ffmpeg decode as ffmpeg decodes them.
TEST_P(AviReaderOutside, DecodesAsFfmpegDoes)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffmpeg missing";
    const fs::path path = folder / "outside.avi";
    int code = 0;
    // Both inputs are generated by ffmpeg, so no sample file is needed. One second at 10 frames a
    // second gives the 10 frames expected below. Width 50 needs 150 bytes a row at 24 bits, which
    // AVI pads to 152, so the uncompressed case also covers row padding.
    const std::string log =
        MovieJudge::Run("ffmpeg -v error -y -f lavfi -i testsrc=size=50x30:rate=10:duration=1 -f lavfi -i "
                        "sine=frequency=440:sample_rate=22050:duration=1 " +
                            std::string(GetParam().ffmpegOptions) + " -c:a pcm_s16le -f avi '" + path.string() + "'",
                        &code);
    ASSERT_EQ(code, 0) << log;
    const std::vector<uint8_t> bytes = MovieJudge::ReadBytes(path);
    AviReader reader;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size())) << reader.GetError();
    EXPECT_EQ(reader.GetVideoFormat().codec, GetParam().codec);
    // The reference is ffmpeg's decoding of the same file, not the source pictures, so loss in the
    // encoder does not count against the reader.
    const std::vector<Image32> expected = MovieJudge::DecodeFrames(path, 50, 30);
    ASSERT_EQ(reader.GetFrameCount(), expected.size());
    // Without a fixed number, the comparison above would also pass if both sides had found no
    // frames.
    ASSERT_EQ(expected.size(), 10u);
    for (uint32_t f = 0; f < reader.GetFrameCount(); ++f) {
        Image32 picture;
        ASSERT_TRUE(reader.DecodeFrame(f, picture)) << f;
        // Two JPEG decoders may round differently, hence 12 for that codec; uncompressed frames
        // must match exactly.
        EXPECT_LE(MovieJudge::MaxDifference(picture, expected[f]), GetParam().tolerance) << f;
    }
    ASSERT_TRUE(reader.HasSound());
    EXPECT_EQ(reader.ReadSound(), MovieJudge::DecodeSound(path));
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, AviReaderOutside,
    testing::Values(OutsideMovie{"MotionJpeg", "-c:v mjpeg -q:v 2", AviCodec::MotionJpeg, 12, true},
                    OutsideMovie{"Uncompressed", "-c:v rawvideo -pix_fmt bgr24", AviCodec::Uncompressed, 0, true}),
    [](const testing::TestParamInfo<OutsideMovie>& info) { return std::string(info.param.name); });

// Replaces the first occurrence of a code in the bytes.
void Patch(std::vector<uint8_t>& bytes, const char* find, const void* with, size_t size, size_t after = 0)
{
    // Building the string from a range keeps the zero bytes, so the search covers the whole file
    // and offsets in the text are offsets in the bytes.
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(find, after);
    // A failure here leaves only this helper; the calling test goes on with its bytes unchanged.
    ASSERT_NE(at, std::string::npos) << find;
    std::memcpy(bytes.data() + at, with, size);
}

// Writes the value lowest byte first, as RIFF stores numbers: 70000 is 0x00011170 and becomes 70
// 11 01 00. Four bytes from the offset on must lie within the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Gives the offset of the code itself, or npos when it is absent. A chunk's contents start 8 bytes
// later, after the code and the 32-bit size.
size_t Find(const std::vector<uint8_t>& bytes, const char* code, size_t after = 0)
{
    return std::string(bytes.begin(), bytes.end()).find(code, after);
}

// The first frame chunk (the headers name the chunk codes too).
size_t FirstFrame(const std::vector<uint8_t>& bytes, const char* code)
{
    // Starting at "movi" skips the headers, where a match would be taken for a frame.
    return Find(bytes, code, Find(bytes, "movi"));
}

TEST_F(AviReaderTest, RefusesFilesItCannotPlayWithAReason)
{
    // Made without sound, so the first "strh" and "strf" belong to the video stream. Each case
    // below changes a fresh copy, so that one defect alone causes the error.
    const std::vector<uint8_t> good = OurMovie(AviCodec::MotionJpeg, 16, 16, 3, 0);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not an AVI movie"});
    cases.push_back({"riff only", {'R', 'I', 'F', 'F'}, "not an AVI movie"});
    {
        std::vector<uint8_t> wave = good;
        // Bytes 8 to 11 of a RIFF file hold its form type, after "RIFF" and the size.
        std::memcpy(wave.data() + 8, "WAVE", 4);
        cases.push_back({"another RIFF", wave, "not an AVI movie"});
    }
    // 100 bytes are enough for the header list to be found but not for a usable stream, hence this
    // error and not the one for absent headers.
    cases.push_back(
        {"headers cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), "the movie has no video stream"});
    {
        std::vector<uint8_t> bytes = good;
        // The number is "hdrl" lowest byte first, and flipping bit 0x20 in each byte turns it into
        // "HDRL". Chunk codes are case-sensitive, so the list is no longer recognised while all
        // sizes stay right.
        PutU32(bytes, Find(bytes, "hdrl") + 0, 0x6c726468 ^ 0x20202020);
        cases.push_back({"no header list", bytes, "the movie has no headers"});
    }
    {
        std::vector<uint8_t> bytes = good;
        Patch(bytes, "vids", "txts", 4);
        cases.push_back({"no video stream", bytes, "the movie has no video stream"});
    }
    {
        std::vector<uint8_t> bytes = good;
        // The codec is named in two places. The search starts at "strf" to change the one in the
        // picture format, and the handler in the stream header, 4 bytes into its contents, is
        // cleared separately so that it cannot still name a known codec.
        const size_t strf = Find(bytes, "strf");
        Patch(bytes, "MJPG", "XVID", 4, strf);
        PutU32(bytes, Find(bytes, "strh") + 8 + 4, 0);
        cases.push_back({"unknown codec", bytes, "the movie's frames are stored in a form that cannot be played"});
    }
    {
        std::vector<uint8_t> bytes = good;
        // The width is the second field of the picture format, 4 bytes into the contents.
        PutU32(bytes, Find(bytes, "strf") + 8 + 4, 70000);
        cases.push_back({"too wide", bytes, "the movie's frame size cannot be played"});
    }
    {
        std::vector<uint8_t> bytes = good;
        // The rate lies 24 bytes into the stream header, right after the scale it is divided by. A
        // rate of 0 would leave no finite frame duration.
        PutU32(bytes, Find(bytes, "strh") + 8 + 24, 0);
        cases.push_back({"rate 0", bytes, "the movie has a frame rate of 0"});
    }
    // The cut falls right after the "movi" code: the headers are whole and the list holds nothing.
    cases.push_back({"cut before the frames", std::vector<uint8_t>(good.begin(), good.begin() + Find(good, "movi") + 4),
                     "the movie has no frames"});
    // A new reader for each case keeps an earlier error from showing up in a later one. A refused
    // movie must also report no frames.
    for (const Case& c : cases) {
        AviReader reader;
        EXPECT_FALSE(reader.Open(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(reader.GetError(), c.error) << c.name;
        EXPECT_EQ(reader.GetFrameCount(), 0u) << c.name;
    }
}

TEST_F(AviReaderTest, AFileCutShortKeepsTheWholeFramesBeforeTheCut)
{
    // Uncompressed frames all have the same size, 16 * 16 * 3 = 768 bytes, which makes the place
    // of the cut easy to work out.
    const std::vector<uint8_t> good = OurMovie(AviCodec::Uncompressed, 16, 16, 6, 0);
    // Each frame chunk is 8 + 768 bytes; cut within the fifth.
    const size_t firstFrame = FirstFrame(good, "00db");
    // Leaves four whole chunks and 100 bytes of the fifth: its 8-byte header and 92 of its 768
    // bytes. Whatever followed the frames is gone too, so the reader has to count from the chunks
    // themselves.
    std::vector<uint8_t> cut(good.begin(), good.begin() + firstFrame + 4 * 776 + 100);
    AviReader reader;
    ASSERT_TRUE(reader.Open(cut.data(), cut.size())) << reader.GetError();
    EXPECT_EQ(reader.GetFrameCount(), 4u);
    Image32 picture;
    ASSERT_TRUE(reader.DecodeFrame(3, picture));
    EXPECT_EQ(picture, MovieJudge::Picture(16, 16, 3));
    // Frame 4 is the partial one; it is outside the count and must be refused.
    EXPECT_FALSE(reader.DecodeFrame(4, picture));
}

TEST_F(AviReaderTest, ADamagedFrameFailsAloneAndAnEmptyFrameRepeatsThePrevious)
{
    std::vector<uint8_t> bytes = OurMovie(AviCodec::MotionJpeg, 16, 16, 3, 0);
    // The second frame's JPEG start marker is gone.
    const size_t secondChunk = Find(bytes, "00dc", FirstFrame(bytes, "00dc") + 8);
    // A JPEG picture starts with FF D8. Only the first of these bytes is cleared, and the chunk's
    // size stays right, so the reader can still step to the third frame.
    bytes[secondChunk + 8] = 0;
    AviReader reader;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size())) << reader.GetError();
    Image32 picture;
    EXPECT_TRUE(reader.DecodeFrame(0, picture));
    std::string why;
    // The damage shows up when the frame is decoded and not in Open. Frame 2 must still decode
    // after this failure.
    EXPECT_FALSE(reader.DecodeFrame(1, picture, &why));
    EXPECT_NE(why.find("frame 1 cannot be decoded"), std::string::npos) << why;
    EXPECT_TRUE(reader.DecodeFrame(2, picture));

    // A frame of 0 bytes (the previous one shown again).
    const std::vector<uint8_t> raw = OurMovie(AviCodec::Uncompressed, 4, 4, 1, 0);
    // Everything before the first frame is kept as it was, so the headers are still those of a
    // one-frame movie, yet the reader must count both chunks.
    const size_t first = FirstFrame(raw, "00db");
    std::vector<uint8_t> repeated(raw.begin(), raw.begin() + first);
    const uint8_t empty[8] = {'0', '0', 'd', 'b', 0, 0, 0, 0};
    // 8 bytes of chunk header and 48 of picture; rows of 12 bytes need no padding.
    const size_t frameChunk = 8 + 4 * 4 * 3;
    repeated.insert(repeated.end(), raw.begin() + first, raw.begin() + first + frameChunk);
    repeated.insert(repeated.end(), empty, empty + 8);
    AviReader again;
    ASSERT_TRUE(again.Open(repeated.data(), repeated.size())) << again.GetError();
    ASSERT_EQ(again.GetFrameCount(), 2u);
    Image32 shown;
    // The order of these calls matters. On a new reader there is no previous picture to repeat, so
    // frame 1 fails; once frame 0 has been decoded, the same request succeeds with the picture of
    // frame 0.
    EXPECT_FALSE(again.DecodeFrame(1, shown));
    ASSERT_TRUE(again.DecodeFrame(0, shown));
    ASSERT_TRUE(again.DecodeFrame(1, shown));
    EXPECT_EQ(shown, MovieJudge::Picture(4, 4, 0));
}

TEST_F(AviReaderTest, AMappedFileGivesTheReaderTheFilesBytes)
{
    const std::vector<uint8_t> bytes = OurMovie(AviCodec::Uncompressed, 8, 8, 2, 100);
    MappedFile file;
    ASSERT_TRUE(file.Open((folder / "ours.avi").string()));
    ASSERT_EQ(file.Size(), bytes.size());
    EXPECT_EQ(std::memcmp(file.Data(), bytes.data(), bytes.size()), 0);
    // Removing the file leaves the mapping readable.
    fs::remove(folder / "ours.avi");
    AviReader reader;
    ASSERT_TRUE(reader.Open(file.Data(), file.Size())) << reader.GetError();
    EXPECT_EQ(reader.GetFrameCount(), 2u);

    std::string error;
    // The file object is still open here. A failed Open must also drop the earlier mapping, so the
    // reader above is not used from this point on.
    EXPECT_FALSE(file.Open((folder / "missing.avi").string(), &error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(error, "cannot open " + (folder / "missing.avi").string());
    // A folder exists but has no contents to map, so it is refused as well.
    EXPECT_FALSE(file.Open(folder.string(), &error));
    // The stream is a temporary and closes at the end of this statement, so the resize works on a
    // closed file.
    std::ofstream(folder / "empty").put(0);
    fs::resize_file(folder / "empty", 0);
    // An empty file is a valid result of size 0, although mmap itself rejects a length of 0.
    ASSERT_TRUE(file.Open((folder / "empty").string()));
    EXPECT_EQ(file.Size(), 0u);
}

} // namespace

namespace {

// The seeds of the reader's fuzz target: small movies of our writer, and files it must refuse.
TEST(AviFuzzSeeds, SeedsAreMoviesOfOurWriterAndFilesTheReaderRefuses)
{
    // The seeds lie in the source tree and not in a scratch folder, as they are kept between runs.
    // Normally the test only reads them.
    const fs::path corpus = fs::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "avi_reader";
    // BRELLOW_WRITE_FUZZ_SEEDS=1 writes them anew after a reviewed change of the writer.
    if (std::getenv("BRELLOW_WRITE_FUZZ_SEEDS")) {
        fs::create_directories(corpus);
        // A riffLimit of 0 means that the writer keeps its own limit.
        struct Seed
        {
            const char* name;
            AviCodec codec;
            uint32_t width, height, frames, soundFrames;
            uint64_t riffLimit;
        };
        // Each seed reaches a different path: JPEG with sound; rows of 15 bytes that need padding
        // to 16; and 8 frames of 64 * 48 * 3 = 9216 bytes, 73728 in all, which exceed the limit of
        // 65536 and so need more than one RIFF part.
        for (const Seed& seed : {Seed{"mjpeg_sound.avi", AviCodec::MotionJpeg, 16, 8, 2, 300, 0},
                                 Seed{"raw_odd_width.avi", AviCodec::Uncompressed, 5, 3, 3, 0, 0},
                                 Seed{"raw_avix.avi", AviCodec::Uncompressed, 64, 48, 8, 0, 64 * 1024}}) {
            AviVideoFormat format;
            format.width = seed.width;
            format.height = seed.height;
            format.codec = seed.codec;
            AviWriter writer;
            if (seed.riffLimit)
                writer.SetRiffLimit(seed.riffLimit);
            ASSERT_TRUE(writer.Open((corpus / seed.name).string(), format));
            for (uint32_t f = 0; f < seed.frames; ++f)
                ASSERT_TRUE(writer.WriteFrame(MovieJudge::Picture(seed.width, seed.height, f)));
            if (seed.soundFrames) {
                const std::vector<uint8_t> samples = MovieJudge::Sawtooth(seed.soundFrames, 1);
                ASSERT_TRUE(writer.WriteSound(SoundFormat::Pcm(1, 8000, 16), samples.data(), samples.size()));
            }
            ASSERT_TRUE(writer.Close()) << writer.GetError();
        }
        // Made from the finished first seed, so it has to follow the loop. Keeping two thirds of
        // the bytes gives a movie that Open must refuse.
        std::vector<uint8_t> cut = MovieJudge::ReadBytes(corpus / "mjpeg_sound.avi");
        cut.resize(cut.size() * 2 / 3);
        std::ofstream(corpus / "cut_short.avi", std::ios::binary)
            .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    }
    // Frame counts by file; 0 marks the one to be refused. The others must agree with the frames
    // in the seed table above, so change both together.
    const std::map<std::string, uint32_t> expected = {
        {"mjpeg_sound.avi", 2}, {"raw_odd_width.avi", 3}, {"raw_avix.avi", 8}, {"cut_short.avi", 0}};
    for (const auto& [name, frames] : expected) {
        const std::vector<uint8_t> bytes = MovieJudge::ReadBytes(corpus / name);
        // An absent file reads as empty; stopping here names the seed, where the reader would only
        // report that it is no movie.
        ASSERT_FALSE(bytes.empty()) << "missing seed " << name;
        AviReader reader;
        EXPECT_EQ(reader.Open(bytes.data(), bytes.size()), frames > 0) << name << ": " << reader.GetError();
        EXPECT_EQ(reader.GetFrameCount(), frames) << name;
    }
}

} // namespace
