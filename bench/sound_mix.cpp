// Mixing the walkthrough's sound: one second of 32 looping 3D sources (each a
// duplicate of one 16-bit mono clip, spread around and away from the
// listener, with the walkthrough's distances and rolloff) rendered through the
// loopback device, at the primary format (22,050 samples a second, stereo,
// 16 bits) and at 48,000 float samples. The counter "x_realtime" is how many
// seconds of sound one second of mixing makes; the goal is at least 50.

#include "platform/sound/SoundDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kSources = 32;
constexpr uint32_t kClipRate = 22050;

void MixOneSecond(benchmark::State& state, uint32_t frequency, SoundSampleType type)
{
    std::unique_ptr<SoundDevice> device = SoundDevice::OpenLoopback(frequency, 2, type);
    if (!device) {
        state.SkipWithError("no loopback device");
        return;
    }
    SoundListener& listener = device->GetListener();
    listener.SetDistanceFactor(0.0254f, SoundApply::Deferred);
    listener.SetRolloffFactor(4.0f, SoundApply::Deferred);
    listener.CommitDeferredSettings();

    // Two seconds of a tone with a slow beat, so the loops are not trivially periodic.
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < 2 * kClipRate; ++i) {
        const double t = static_cast<double>(i) / kClipRate;
        const auto v = static_cast<int16_t>(
            std::lround(6000.0 * std::sin(2.0 * M_PI * 330.0 * t) * (0.6 + 0.4 * std::sin(2.0 * M_PI * 1.5 * t))));
        samples.push_back(static_cast<uint8_t>(v));
        samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    const uint32_t flags = SoundBuffer::kLocSoftware | SoundBuffer::kControlVolume | SoundBuffer::kControl3D |
                           SoundBuffer::kMute3DAtMaxDistance;
    std::unique_ptr<SoundBuffer> clip = device->CreateSoundBuffer(
        flags, SoundFormat::Pcm(1, kClipRate, 16), samples.data(), static_cast<uint32_t>(samples.size()));
    std::vector<std::unique_ptr<SoundBuffer>> sources;
    for (int i = 0; i < kSources; ++i) {
        std::unique_ptr<SoundBuffer> source = device->DuplicateSoundBuffer(*clip);
        const double angle = 2.0 * M_PI * i / kSources;
        const float distance = 20.0f + 6.0f * static_cast<float>(i);
        source->SetMinDistance(48.0f, SoundApply::Deferred);
        source->SetMaxDistance(5952.0f, SoundApply::Deferred);
        source->SetPosition(distance * static_cast<float>(std::cos(angle)), 10.0f,
                            distance * static_cast<float>(std::sin(angle)), SoundApply::Deferred);
        source->SetVolume(-100 * (i % 8));
        sources.push_back(std::move(source));
    }
    listener.CommitDeferredSettings();
    for (auto& source : sources) {
        if (!source->Play(true)) {
            state.SkipWithError("a source did not start");
            return;
        }
    }

    std::vector<uint8_t> out(static_cast<size_t>(frequency) * device->GetFrameSize());
    for (auto _ : state) {
        device->Render(out.data(), frequency);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mix32Sources22050Int16(benchmark::State& state)
{
    MixOneSecond(state, 22050, SoundSampleType::Int16);
}
BENCHMARK(BM_Mix32Sources22050Int16)->Unit(benchmark::kMillisecond);

void BM_Mix32Sources48000Float(benchmark::State& state)
{
    MixOneSecond(state, 48000, SoundSampleType::Float32);
}
BENCHMARK(BM_Mix32Sources48000Float)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
