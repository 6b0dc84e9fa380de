// brellow-defaultsound: writes the default sound that stands in for a missing
// or unplayable ".wav" file, with our own wave writer, into a folder (the
// repository's "data/default"):
//   default.wav  a soft two-note chime (G5 then C6 with a few overtones,
//                each fading out), 0.6 s of 16-bit mono samples at
//                22,050 a second: short, quiet and plainly a stand-in
// With a second folder it also writes seed files for the wave reader's fuzz
// target there (wav_reader/): an 8-bit file, a file with an odd-sized extra
// chunk before its samples, a stereo and a floating-point file (read, not
// played) and the default sound itself.
//
//   brellow-defaultsound DATA_DEFAULT_FOLDER [FUZZ_CORPUS_FOLDER]
//
// Every file is read back through the program's reader; the tool fails unless
// the format and samples come back the same.

#include "platform/sound/WaveData.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// One struck note: a fundamental and two overtones fading at their own pace.
double Note(double t, double frequency)
{
    if (t < 0.0)
        return 0.0;
    // A 4 ms attack keeps the strike from clicking.
    const double attack = std::fmin(t / 0.004, 1.0);
    const double fundamental = std::sin(2.0 * kPi * frequency * t) * std::exp(-t / 0.18);
    const double second = 0.35 * std::sin(2.0 * kPi * 2.0 * frequency * t) * std::exp(-t / 0.09);
    const double third = 0.12 * std::sin(2.0 * kPi * 3.0 * frequency * t) * std::exp(-t / 0.05);
    return attack * (fundamental + second + third);
}

std::vector<uint8_t> Chime()
{
    const uint32_t count = kRate * 6 / 10;
    std::vector<uint8_t> samples;
    samples.reserve(2 * count);
    for (uint32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The last 30 ms fade to silence, so the sound ends without a click.
        const double tail = std::fmin((0.6 - t) / 0.03, 1.0);
        const double v = 0.3 * tail * (Note(t, 783.99) + 0.8 * Note(t - 0.14, 1046.50));
        const auto s = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0));
        samples.push_back(static_cast<uint8_t>(s));
        samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return samples;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "brellow-defaultsound: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Writes format and samples as a wave file, and checks the reader gives them back.
bool WriteWave(const std::filesystem::path& path, const SoundFormat& format, const std::vector<uint8_t>& samples)
{
    const std::vector<uint8_t> bytes = WaveData::Write(format, samples.data(), samples.size());
    WaveData back;
    const WaveError error = WaveData::Read(bytes.data(), bytes.size(), back);
    if (error != WaveError::None || !(back.GetFormat() == format) ||
        std::vector<uint8_t>(back.GetSamples(), back.GetSamples() + back.GetSize()) != samples) {
        std::fprintf(stderr, "brellow-defaultsound: %s does not read back (%s)\n", path.c_str(),
                     WaveData::ErrorText(error));
        return false;
    }
    return WriteFile(path, bytes);
}

// A file with an odd-sized "LIST" chunk between its format and its samples.
std::vector<uint8_t> WithExtraChunk(const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> bytes = WaveData::Write(SoundFormat::Pcm(1, 8000, 8), samples.data(), samples.size());
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    const auto riff = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: brellow-defaultsound DATA_DEFAULT_FOLDER [FUZZ_CORPUS_FOLDER]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> chime = Chime();
    if (!WriteWave(folder / "default.wav", SoundFormat::Pcm(1, kRate, 16), chime))
        return 1;
    if (argc < 3)
        return 0;

    const std::filesystem::path corpus = std::filesystem::path(argv[2]) / "wav_reader";
    std::filesystem::create_directories(corpus);
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 64; ++i)
        ramp.push_back(static_cast<uint8_t>(i * 4));
    std::vector<uint8_t> stereo;
    for (int i = 0; i < 32; ++i) {
        const auto v = static_cast<uint16_t>(i * 1000);
        for (int channel = 0; channel < 2; ++channel) {
            stereo.push_back(static_cast<uint8_t>(v));
            stereo.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    SoundFormat floats = SoundFormat::Pcm(1, 8000, 32);
    floats.formatTag = 3;
    const std::vector<uint8_t> oneFloat = {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF};
    const std::vector<uint8_t> opening(chime.begin(), chime.begin() + 512);
    if (!WriteWave(corpus / "mono8.wav", SoundFormat::Pcm(1, 8000, 8), ramp) ||
        !WriteWave(corpus / "stereo16.wav", SoundFormat::Pcm(2, 11025, 16), stereo) ||
        !WriteWave(corpus / "float32.wav", floats, oneFloat) ||
        !WriteWave(corpus / "chime.wav", SoundFormat::Pcm(1, kRate, 16), opening) ||
        !WriteFile(corpus / "extra_chunk.wav", WithExtraChunk(ramp)))
        return 1;
    return 0;
}
