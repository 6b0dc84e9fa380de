// The wave reader on files written by Python's wave module (good and
// damaged), its writer read back by Python, and any cut or damage of a file
// read safely.

#include "platform/sound/WaveData.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/OutsideJudge.h"
#include "support/WaveFixtures.h"

namespace {

// Checks WaveData and SoundFormat from both sides: bytes go through WaveData::Read into a
// WaveData, whose format, size, duration and samples are then compared with known values. The
// bytes come from named fixtures, from chunks assembled by hand, or from WaveData::Write, so
// reader and writer are also tested against each other. Since Write and Read could share the same
// mistake, a Python process judges the written file separately. Failed reads are checked for the
// exact error and, in the damage tests, for an empty result. The tests share no state, but inside
// the locking test the order of calls matters.
int16_t Sample16(const WaveData& wave, size_t i)
{
    const uint8_t* p = wave.GetSamples() + 2 * i;
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

WaveError ReadFixture(const std::string& name, WaveData& wave)
{
    const std::vector<uint8_t> bytes = WaveFixtures::Bytes(name);
    // This is EXPECT and not ASSERT because gtest's fatal assertions need a function returning
    // void. With an empty fixture the read still runs, and the caller's own check on the result
    // fails too.
    EXPECT_FALSE(bytes.empty()) << name;
    return WaveData::Read(bytes.data(), bytes.size(), wave);
}

TEST(WaveDataTest, ReadsTheFilesPythonWrites)
{
    REQUIRE_WAVE_FIXTURES();
    struct Case
    {
        const char* name;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        // Size of the sample data alone, without headers. For mono16.wav, 22050 bytes at 2 bytes a
        // frame are 11025 frames, or half a second at 22050 Hz.
        uint32_t bytes;
    };
    const Case cases[] = {
        {"mono8.wav", 1, 11025, 8, 2205},
        {"mono16.wav", 1, 22050, 16, 22050},
        {"odd8.wav", 1, 8000, 8, 3},
        {"stereo16.wav", 2, 22050, 16, 44100},
    };
    // The duration is worked out from the byte count and the format's own byte rate: stereo16.wav
    // gives 44100 / (22050 * 4) = 0.5 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData wave;
        ASSERT_EQ(ReadFixture(c.name, wave), WaveError::None);
        EXPECT_EQ(wave.GetFormat(), SoundFormat::Pcm(c.channels, c.rate, c.bits));
        EXPECT_EQ(wave.GetSize(), c.bytes);
        EXPECT_FLOAT_EQ(wave.GetDuration(),
                        static_cast<float>(c.bytes) / static_cast<float>(wave.GetFormat().avgBytesPerSec));
    }

    WaveData mono;
    ASSERT_EQ(ReadFixture("mono16.wav", mono), WaveError::None);
    EXPECT_FLOAT_EQ(mono.GetDuration(), 0.5f);
    // The samples are Python's sine, sample for sample.
    for (size_t i : {0u, 1u, 12u, 25u, 11024u})
        EXPECT_EQ(Sample16(mono, i),
                  static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * 441.0 * i / 22050.0))))
            << i;

    WaveData odd;
    ASSERT_EQ(ReadFixture("odd8.wav", odd), WaveError::None);
    // Eight-bit samples are unsigned around a midpoint of 128, so these three are silence, 50
    // above and 50 below. Three bytes also make the data chunk odd in length.
    EXPECT_EQ(odd.GetSamples()[0], 128);
    EXPECT_EQ(odd.GetSamples()[1], 178);
    EXPECT_EQ(odd.GetSamples()[2], 78);
}

TEST(WaveDataTest, DamagedFilesSayWhatIsWrong)
{
    REQUIRE_WAVE_FIXTURES();
    const std::pair<const char*, WaveError> cases[] = {
        {"nodata.wav", WaveError::NoData},
        {"zerorate.wav", WaveError::BadFormat},
        {"truncated.wav", WaveError::Truncated},
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        WaveData wave;
        EXPECT_EQ(ReadFixture(name, wave), error) << WaveData::ErrorText(error);
        // A failed read must leave neither samples nor a half-filled format, even where the format
        // was readable before the error was found, as with missing data.
        EXPECT_TRUE(wave.IsEmpty());
        EXPECT_EQ(wave.GetFormat(), SoundFormat{});
    }
    // Another format tag is read: whether it plays is the device's rule.
    WaveData other;
    ASSERT_EQ(ReadFixture("nonpcm.wav", other), WaveError::None);
    EXPECT_EQ(other.GetFormat().formatTag, 3);

    const std::string notWave[] = {"", "RIFF", "RIFX\x10\0\0\0WAVEfmt ", std::string("RIFF\4\0\0\0AVI ", 12)};
    for (const std::string& bytes : notWave) {
        WaveData wave;
        EXPECT_EQ(WaveData::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave),
                  WaveError::NotWave);
    }
    WaveData none;
    // A null pointer has to be refused even though the length claims 100 bytes.
    EXPECT_EQ(WaveData::Read(nullptr, 100, none), WaveError::NotWave);
}

TEST(WaveDataTest, ChunksAreFoundInAnyOrderAndPastPaddedOnes)
{
    const SoundFormat format = SoundFormat::Pcm(1, 8000, 8);
    uint8_t fmt[18];
    format.ToBytes(fmt);
    // "data" first, then an odd-sized "LIST" with its pad byte, then "fmt ".
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Appends one chunk: four id bytes, the body length as four little-endian bytes, then the
    // body.
    auto chunk = [&](const char* id, std::vector<uint8_t> body) {
        bytes.insert(bytes.end(), id, id + 4);
        const auto size = static_cast<uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
        bytes.insert(bytes.end(), body.begin(), body.end());
        // The pad byte keeps the next chunk on an even offset but is not counted in the stored
        // size. "LIST" stores 3 yet takes 8 + 3 + 1 = 12 bytes; a reader that skips only 11 would
        // miss "fmt ".
        if (size & 1)
            bytes.push_back(0);
    };
    chunk("data", {1, 2, 3, 4});
    chunk("LIST", {9, 9, 9});
    // ToBytes fills 18 bytes, but only the first 16 are stored, which leaves out extraSize.
    chunk("fmt ", std::vector<uint8_t>(fmt, fmt + 16));
    // The RIFF size excludes its own id and size field. It can be filled in only once all chunks
    // are appended: 60 bytes in total give 52.
    const auto riff = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));

    WaveData wave;
    ASSERT_EQ(WaveData::Read(bytes.data(), bytes.size(), wave), WaveError::None);
    EXPECT_EQ(wave.GetFormat(), format);
    ASSERT_EQ(wave.GetSize(), 4u);
    EXPECT_EQ(wave.GetSamples()[3], 4);

    // A RIFF chunk that says it ends before its "fmt " chunk hides it.
    bytes[4] = 12;
    // A size of 12 ends the RIFF chunk at offset 20, just after the "data" header, while "fmt "
    // starts at offset 36.
    bytes[5] = bytes[6] = bytes[7] = 0;
    EXPECT_EQ(WaveData::Read(bytes.data(), bytes.size(), wave), WaveError::NoFormat);
}

TEST(WaveDataTest, SamplesAreCutToWholeFrames)
{
    // Five bytes at two bytes a frame hold two whole frames, so the fifth byte is dropped on
    // reading.
    const std::vector<uint8_t> samples = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> bytes = WaveData::Write(SoundFormat::Pcm(1, 22050, 16), samples.data(), samples.size());
    WaveData wave;
    ASSERT_EQ(WaveData::Read(bytes.data(), bytes.size(), wave), WaveError::None);
    EXPECT_EQ(wave.GetSize(), 4u);

    const uint8_t one = 7;
    const std::vector<uint8_t> half = WaveData::Write(SoundFormat::Pcm(1, 22050, 16), &one, 1);
    // A single byte is less than one frame, so the cut leaves nothing and the result is NoData,
    // not an empty success.
    EXPECT_EQ(WaveData::Read(half.data(), half.size(), wave), WaveError::NoData);
}

TEST(WaveDataTest, PythonReadsWhatWeWrite)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "/usr/bin/python3 is not available";
    std::vector<uint8_t> samples;
    for (int i = 0; i < 1001; ++i) {
        // The ramp runs from -18000 to 19000, which fits 16 bits and covers both signs.
        const auto v = static_cast<int16_t>(i * 37 - 18000);
        samples.push_back(static_cast<uint8_t>(v));
        samples.push_back(static_cast<uint8_t>(v >> 8));
    }
    const std::vector<uint8_t> bytes = WaveData::Write(SoundFormat::Pcm(1, 16000, 16), samples.data(), samples.size());
    // The process id keeps test runs going on at the same time from overwriting each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("brellow-written-" + std::to_string(::getpid()) + ".wav")).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Python opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string out = OutsideJudge::Run("import sys, wave, struct; w = wave.open(sys.argv[1]); "
                                              "f = w.readframes(w.getnframes()); "
                                              "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                                              "w.getnframes(), struct.unpack('<h', f[2000:2002])[0])",
                                              {path})
                                .output;
    std::filesystem::remove(path);
    // Bytes 2000 and 2001 are sample 1000, the last one: 1000 * 37 - 18000 = 19000.
    EXPECT_EQ(out, "1 2 16000 1001 19000\n");

    // And our reader takes its own file back.
    WaveData wave;
    ASSERT_EQ(WaveData::Read(bytes.data(), bytes.size(), wave), WaveError::None);
    EXPECT_EQ(std::vector<uint8_t>(wave.GetSamples(), wave.GetSamples() + wave.GetSize()), samples);
}

// Every prefix of a good file, and every single-byte damage of its header,
// reads without touching memory outside the bytes, and a failed read leaves
// nothing.
TEST(WaveDataTest, AnyCutOrDamagedHeaderReadsSafely)
{
    REQUIRE_WAVE_FIXTURES();
    const std::vector<uint8_t> good = WaveFixtures::Bytes("mono8.wav");
    // Also guarantees that the damage loop, which indexes the first 44 bytes, stays inside the
    // file.
    ASSERT_GT(good.size(), 60u);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // An exact-size copy, so a read past the end is caught by the sanitizers.
        std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        WaveData wave;
        const WaveError error = WaveData::Read(part.data(), part.size(), wave);
        EXPECT_NE(error, WaveError::None) << cut;
        EXPECT_TRUE(wave.IsEmpty()) << cut;
    }
    for (size_t at = 0; at < 44; ++at) {
        for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            std::vector<uint8_t> damaged = good;
            damaged[at] = value;
            WaveData wave;
            // Damage may still give a readable file, for instance when the new value equals the
            // old byte. Success is therefore allowed, but the result must hold whole frames and a
            // positive duration.
            if (WaveData::Read(damaged.data(), damaged.size(), wave) == WaveError::None) {
                EXPECT_GT(wave.GetSize(), 0u);
                EXPECT_EQ(wave.GetSize() % wave.GetFormat().blockAlign, 0u);
                EXPECT_GT(wave.GetDuration(), 0.0f);
            } else {
                EXPECT_TRUE(wave.IsEmpty());
            }
        }
    }
}

// Lock hands out the samples and their size and is refused until the matching Unlock; an empty
// wave cannot be locked at all.
TEST(WaveDataTest, TheBlockLocksOnceAtATime)
{
    WaveData empty;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(empty.Lock(&data, &size));
    EXPECT_FALSE(empty.Unlock());

    const std::vector<uint8_t> samples = {10, 20, 30};
    const std::vector<uint8_t> bytes = WaveData::Write(SoundFormat::Pcm(1, 8000, 8), samples.data(), samples.size());
    WaveData wave;
    ASSERT_EQ(WaveData::Read(bytes.data(), bytes.size(), wave), WaveError::None);
    ASSERT_TRUE(wave.Lock(&data, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[2], 30);
    EXPECT_FALSE(wave.Lock(&data, &size));
    EXPECT_TRUE(wave.Unlock());
    EXPECT_FALSE(wave.Unlock());
    // The block is already unlocked here, so this refusal can come only from the null data
    // pointer.
    EXPECT_FALSE(wave.Lock(nullptr, &size));
}

TEST(SoundFormatTest, StoredFormIsEighteenLittleEndianBytes)
{
    SoundFormat format = SoundFormat::Pcm(1, 22050, 16);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.avgBytesPerSec, 44100u);
    // Two different byte values make a swapped byte order show up: 0x0102 must be stored as 2, 1.
    format.extraSize = 0x0102;
    uint8_t bytes[SoundFormat::kByteSize];
    format.ToBytes(bytes);
    // The rate 22050 is 0x5622 and the byte rate 44100 is 0xAC44, each stored low byte first.
    const uint8_t expected[18] = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 2, 1};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 18), std::vector<uint8_t>(expected, expected + 18));
    SoundFormat back = SoundFormat::FromBytes16(bytes);
    // FromBytes16 leaves extraSize at zero although bytes 16 and 17 are set, so it is put back by
    // hand before the whole formats are compared.
    EXPECT_EQ(back.extraSize, 0);
    back.extraSize = 0x0102;
    EXPECT_EQ(back, format);
}

} // namespace
