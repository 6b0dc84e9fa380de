// brellow-ambient: writes the walkthrough's ambient sounds, one for each time of day, with our own wave writer,
// into a folder (the repository's "data"):
//   sound/ambient/morning birds.wav  a dawn chorus: many small birds, trills and whistled phrases over a breath of
//                                     air
//   sound/ambient/country.wav        a warm noon in the fields: a steady breeze, grasshoppers, a few distant birds
//                                     and a cow far off
//   sound/ambient/wind bell.wav      an afternoon breeze in gusts that strike a wind chime of tuned metal tubes
//   sound/ambient/bird chimes.wav    sunset: slow whistled songs of thrushes and now and then a soft chime
//   sound/ambient/frogs.wav          a summer evening at the pond: crickets, tree frogs and a bullfrog
// Each is 24 s of 16-bit mono samples at 22,050 a second and loops without a click: every sound is laid on a ring
// of the clip's length (an event near the end goes on at the start) and the air is filtered around the ring, so
// the last sample leads into the first.
//
//   brellow-ambient DATA_FOLDER
//
// Everything comes from fixed seeds, so a run gives the same files again; each file is read back through the
// program's reader.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/WaveData.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kSeconds = 24.0;
constexpr size_t kCount = static_cast<size_t>(kRate * kSeconds);
constexpr double kPi = 3.14159265358979323846;

// A small fixed generator: the same numbers on every machine.
class Random
{
public:
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    // 0 .. 1.
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 4294967295.0;
    }
    double Between(double low, double high) { return low + (high - low) * Next(); }
    // -1 .. 1.
    double Noise() { return 2.0 * Next() - 1.0; }

private:
    uint32_t state;
};

// The clip: samples on a ring of kCount.
struct Ring
{
    std::vector<double> samples = std::vector<double>(kCount, 0.0);

    // Adds a sound that starts at time (seconds) and lasts duration, given by its value at t seconds into it; the
    // part past the end goes on at the start.
    void Add(double time, double duration, const std::function<double(double)>& sound)
    {
        const auto start = static_cast<size_t>(std::lround(time * kRate)) % kCount;
        const auto length = static_cast<size_t>(duration * kRate);
        for (size_t i = 0; i < length; ++i)
            samples[(start + i) % kCount] += sound(static_cast<double>(i) / kRate);
    }
};

// Smooth rise and fall at the ends of an event, so none starts or stops with a click.
double Envelope(double t, double duration, double attack, double release)
{
    if (t < 0.0 || t > duration)
        return 0.0;
    const double a = std::min(1.0, t / attack);
    const double r = std::min(1.0, (duration - t) / release);
    return a * r;
}

// Air: noise through a one-pole low pass and a gentle high pass, run twice around the ring so that the filters'
// state at the wrap is the one they reach there (no step where the ring joins), with a slowly changing strength
// (gusts) made of whole cycles over the clip.
void Air(Ring& ring, uint32_t seed, double level, double lowPass, double highPass, double gustDepth)
{
    Random random(seed);
    std::vector<double> noise(kCount);
    for (double& v : noise)
        v = random.Noise();
    const double a = std::exp(-2.0 * kPi * lowPass / kRate);
    const double b = std::exp(-2.0 * kPi * highPass / kRate);
    double low = 0.0, slow = 0.0, low2 = 0.0;
    std::vector<double> out(kCount);
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < kCount; ++i) {
            low = (1.0 - a) * noise[i] + a * low;
            low2 = (1.0 - a) * low + a * low2;
            slow = (1.0 - b) * low2 + b * slow;
            out[i] = low2 - slow;
        }
    }
    // Gusts: three slow waves of whole cycles over the clip.
    const double phase1 = random.Between(0, 2 * kPi), phase2 = random.Between(0, 2 * kPi);
    double peak = 1e-9;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    for (size_t i = 0; i < kCount; ++i) {
        const double u = static_cast<double>(i) / kCount;
        const double gust = 1.0 - gustDepth * (0.5 + 0.3 * std::sin(2 * kPi * 2 * u + phase1) +
                                               0.2 * std::sin(2 * kPi * 5 * u + phase2));
        ring.samples[i] += level * gust * out[i] / peak;
    }
}

// One chirp of a small bird: a whistle gliding from f0 to f1 with a little warble.
double Chirp(double t, double duration, double f0, double f1, double warble)
{
    const double u = t / duration;
    // The phase of a glide: the integral of the frequency.
    const double phase = 2 * kPi * (f0 * t + (f1 - f0) * t * u / 2.0) + warble * std::sin(2 * kPi * 38.0 * t);
    const double shape = std::sin(kPi * std::min(1.0, std::max(0.0, u)));
    return shape * shape * (std::sin(phase) + 0.12 * std::sin(2 * phase));
}

// A phrase of a small bird: a run of chirps of one kind.
void Songbird(Ring& ring, Random& random, double time, double level, double pitch)
{
    const int kind = static_cast<int>(random.Between(0, 4));
    const int notes = 3 + static_cast<int>(random.Between(0, 6));
    double t = time;
    for (int n = 0; n < notes; ++n) {
        double f0 = pitch, f1 = pitch, duration = 0.08, gap = 0.05, warble = 0.0;
        switch (kind) {
        case 0: // falling "tsee" notes
            f0 = pitch * 1.25;
            f1 = pitch * 0.8;
            duration = 0.09;
            gap = 0.06;
            break;
        case 1: // a quick trill
            f0 = pitch;
            f1 = pitch * 1.1;
            duration = 0.035;
            gap = 0.015;
            break;
        case 2: // rising calls
            f0 = pitch * 0.75;
            f1 = pitch * 1.2;
            duration = 0.12;
            gap = 0.09;
            warble = 0.6;
            break;
        default: // "cheer" with a warble, each a little lower
            f0 = pitch * (1.1 - 0.04 * n);
            f1 = pitch * (0.95 - 0.04 * n);
            duration = 0.15;
            gap = 0.07;
            warble = 1.4;
            break;
        }
        const double amplitude = level * random.Between(0.7, 1.0);
        ring.Add(t, duration, [=](double s) { return amplitude * Chirp(s, duration, f0, f1, warble); });
        t += duration + gap;
    }
}

// A thrush's whistled phrase: a few long, clear, pitched notes.
void Thrush(Ring& ring, Random& random, double time, double level)
{
    const double scale[] = {1318.5, 1568.0, 1760.0, 1975.5, 2349.3, 2637.0};
    const int notes = 2 + static_cast<int>(random.Between(0, 4));
    double t = time;
    for (int n = 0; n < notes; ++n) {
        const double f = scale[static_cast<int>(random.Between(0, 6)) % 6];
        const double glide = random.Between(-0.08, 0.08);
        const double duration = random.Between(0.18, 0.4);
        ring.Add(t, duration, [=](double s) {
            const double phase = 2 * kPi * f * (s + glide * s * s / duration) + 0.3 * std::sin(2 * kPi * 7 * s);
            return level * Envelope(s, duration, 0.03, 0.08) * (std::sin(phase) + 0.2 * std::sin(2 * phase));
        });
        t += duration + random.Between(0.05, 0.15);
    }
}

// One strike of a tuned metal tube: its inharmonic partials ringing down.
void Chime(Ring& ring, double time, double level, double f)
{
    const double duration = 4.0;
    ring.Add(time, duration, [=](double s) {
        const double strike = std::min(1.0, s / 0.002);
        const double v = std::sin(2 * kPi * f * s) * std::exp(-s / 1.6) +
                         0.5 * std::sin(2 * kPi * f * 2.76 * s) * std::exp(-s / 0.7) +
                         0.25 * std::sin(2 * kPi * f * 5.40 * s) * std::exp(-s / 0.3) +
                         0.1 * std::sin(2 * kPi * f * 8.93 * s) * std::exp(-s / 0.12);
        const double tail = std::min(1.0, (duration - s) / 0.3);
        return level * strike * tail * v;
    });
}

// A cricket's chirp: a few pulses of a high tone.
void Cricket(Ring& ring, double time, double level, double f, int pulses)
{
    const double pulse = 0.018, gap = 0.012;
    for (int p = 0; p < pulses; ++p)
        ring.Add(time + p * (pulse + gap), pulse,
                 [=](double s) { return level * Envelope(s, pulse, 0.003, 0.006) * std::sin(2 * kPi * f * s); });
}

// A frog's croak: a buzz of quick glottal pulses through a resonance, "rib-bit" in two parts.
void Croak(Ring& ring, double time, double level, double pulseRate, double resonance, double duration)
{
    ring.Add(time, duration, [=](double s) {
        const double u = std::fmod(s * pulseRate, 1.0);
        const double pulse = std::exp(-u * 6.0);
        const double tone = std::sin(2 * kPi * resonance * s) + 0.4 * std::sin(2 * kPi * resonance * 1.5 * s);
        return level * Envelope(s, duration, 0.01, 0.03) * pulse * tone;
    });
}

// A cow far off: a low voice gliding down, its harmonics shaped by an "oo" and then an "aa".
void Moo(Ring& ring, double time, double level)
{
    const double duration = 1.8;
    ring.Add(time, duration, [=](double s) {
        const double u = s / duration;
        const double f = 150.0 - 35.0 * u + 10.0 * std::sin(kPi * u);
        const double phase = 2 * kPi * (150.0 * s - 35.0 * s * u / 2.0);
        double v = 0.0;
        for (int h = 1; h <= 12; ++h) {
            const double fh = f * h;
            // The mouth opens: the resonance moves from 300 to 700 Hz.
            const double formant = 300.0 + 400.0 * std::min(1.0, u * 2.0);
            const double weight = std::exp(-std::pow((fh - formant) / 250.0, 2.0)) + 0.3 / h;
            v += weight * std::sin(h * phase);
        }
        return level * Envelope(s, duration, 0.25, 0.5) * v * 0.25;
    });
}

// The ring as 16-bit samples, its loudest sample at the level (the peak keeps clear of clipping).
std::vector<uint8_t> Samples(const Ring& ring, double peakLevel)
{
    double peak = 1e-9;
    for (double v : ring.samples)
        peak = std::max(peak, std::fabs(v));
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * kCount);
    for (double v : ring.samples) {
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v / peak * peakLevel, -1.0, 1.0) * 32767.0));
        bytes.push_back(static_cast<uint8_t>(s));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return bytes;
}

Ring MorningBirds()
{
    Ring ring;
    Random random(101);
    Air(ring, 1, 0.05, 900.0, 120.0, 0.5);
    // Many small birds, near and far.
    for (int i = 0; i < 70; ++i) {
        const double pitch = random.Between(2800.0, 5200.0);
        const double near = random.Next();
        Songbird(ring, random, random.Between(0.0, kSeconds), 0.08 + 0.3 * near * near, pitch);
    }
    for (int i = 0; i < 8; ++i)
        Thrush(ring, random, random.Between(0.0, kSeconds), 0.12);
    return ring;
}

Ring Country()
{
    Ring ring;
    Random random(202);
    Air(ring, 2, 0.35, 500.0, 60.0, 0.7);
    // Grasshoppers: rasping pulse trains in runs.
    for (int i = 0; i < 40; ++i) {
        const double start = random.Between(0.0, kSeconds);
        const double f = random.Between(6000.0, 7500.0);
        const double level = random.Between(0.02, 0.06);
        for (int k = 0; k < 12; ++k)
            ring.Add(start + k * 0.045, 0.03, [=](double s) {
                return level * Envelope(s, 0.03, 0.004, 0.01) * std::sin(2 * kPi * f * s) *
                       (0.6 + 0.4 * std::sin(2 * kPi * 300.0 * s));
            });
    }
    for (int i = 0; i < 12; ++i)
        Songbird(ring, random, random.Between(0.0, kSeconds), 0.07, random.Between(2500.0, 4200.0));
    Moo(ring, 6.0, 0.5);
    Moo(ring, 17.5, 0.35);
    return ring;
}

Ring WindBell()
{
    Ring ring;
    Random random(303);
    Air(ring, 3, 0.5, 700.0, 80.0, 0.8);
    // A pentatonic chime of five tubes; the gusts strike it in clusters.
    const double tubes[] = {587.3, 659.3, 784.0, 880.0, 987.8};
    for (int cluster = 0; cluster < 9; ++cluster) {
        const double start = random.Between(0.0, kSeconds);
        const int strikes = 2 + static_cast<int>(random.Between(0, 5));
        double t = start;
        for (int k = 0; k < strikes; ++k) {
            Chime(ring, t, random.Between(0.12, 0.3), tubes[static_cast<int>(random.Between(0, 5)) % 5]);
            t += random.Between(0.12, 0.6);
        }
    }
    return ring;
}

Ring BirdChimes()
{
    Ring ring;
    Random random(404);
    Air(ring, 4, 0.08, 700.0, 100.0, 0.5);
    for (int i = 0; i < 16; ++i)
        Thrush(ring, random, random.Between(0.0, kSeconds), random.Between(0.1, 0.25));
    for (int i = 0; i < 14; ++i)
        Songbird(ring, random, random.Between(0.0, kSeconds), 0.06, random.Between(3000.0, 4500.0));
    const double tubes[] = {784.0, 880.0, 1046.5, 1174.7, 1318.5};
    for (int i = 0; i < 6; ++i)
        Chime(ring, random.Between(0.0, kSeconds), 0.1, tubes[static_cast<int>(random.Between(0, 5)) % 5]);
    return ring;
}

Ring Frogs()
{
    Ring ring;
    Random random(505);
    Air(ring, 5, 0.03, 400.0, 50.0, 0.3);
    // Crickets: a steady chirp, three pulses about twice a second, from a few of them.
    for (int c = 0; c < 3; ++c) {
        const double f = 4200.0 + 350.0 * c;
        const double period = 0.48 + 0.05 * c;
        const int count = static_cast<int>(kSeconds / period);
        for (int k = 0; k < count; ++k)
            Cricket(ring, k * period + 0.13 * c, 0.05 - 0.012 * c, f, 3);
    }
    // Tree frogs: "rib-bit", two quick croaks.
    for (int i = 0; i < 30; ++i) {
        const double t = random.Between(0.0, kSeconds);
        const double resonance = random.Between(450.0, 800.0);
        const double level = random.Between(0.15, 0.35);
        Croak(ring, t, level, 70.0, resonance, 0.09);
        Croak(ring, t + 0.14, level, 90.0, resonance * 1.1, 0.12);
    }
    // A bullfrog's deep "rumm" now and then.
    for (int i = 0; i < 5; ++i)
        Croak(ring, random.Between(0.0, kSeconds), 0.5, 30.0, 120.0, 0.7);
    return ring;
}

// Writes the samples as a wave file, and checks the reader gives them back.
bool WriteWave(const std::filesystem::path& path, const std::vector<uint8_t>& samples)
{
    const SoundFormat format = SoundFormat::Pcm(1, kRate, 16);
    const std::vector<uint8_t> bytes = WaveData::Write(format, samples.data(), samples.size());
    WaveData back;
    if (WaveData::Read(bytes.data(), bytes.size(), back) != WaveError::None || !(back.GetFormat() == format) ||
        back.GetSize() != samples.size()) {
        std::fprintf(stderr, "brellow-ambient: %s does not read back\n", path.c_str());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "brellow-ambient: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-ambient DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "sound" / "ambient";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "brellow-ambient: cannot make %s\n", folder.c_str());
        return 1;
    }
    const struct
    {
        const char* name;
        Ring (*make)();
        double level;
    } sounds[] = {
        {"morning birds.wav", MorningBirds, 0.55}, {"country.wav", Country, 0.5}, {"wind bell.wav", WindBell, 0.5},
        {"bird chimes.wav", BirdChimes, 0.5},      {"frogs.wav", Frogs, 0.55},
    };
    for (const auto& sound : sounds)
        if (!WriteWave(folder / sound.name, Samples(sound.make(), sound.level)))
            return 1;
    return 0;
}
