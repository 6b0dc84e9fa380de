// The frame count of a camera path's movie: CountMovieFrames of a closed path whose pass takes about 60 s at the
// class's camera speed (1,500 frames of 0.04 s; the movie writer asks it once before the first frame; goal under
// 10 ms), beside its reference, the same number of playback steps of the walkthrough itself.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchLot.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/walkthrough/LiveviewCamera.h"

namespace {

void Register()
{
    static const bool registered = [] {
        RegisterBenchObjectClasses();
        LiveviewCamera::InitClass();
        std::filesystem::current_path(BRELLOW_SOURCE_DIR);
        SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
        static DataFileSystem files;
        Resources::Get().CreateRegistries();
        static HeadlessDevice device;
        if (!device.Start())
            std::abort();
        return true;
    }();
    (void)registered;
}

// A closed path of eight points around a square of 790 units (about 3,160 units, 60 s at 52.8 units a second),
// prepared for playback.
LiveviewCamera* MinutePath()
{
    Register();
    auto* camera = static_cast<LiveviewCamera*>(ObjectTable::Get().CreateObject(ClassIds::LiveviewCamera));
    const float s = 790.0f;
    Vec3List points;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(s / 2, 0, 0), Vec3(s, 0, 0), Vec3(s, 0, s / 2), Vec3(s, 0, s),
                          Vec3(s / 2, 0, s), Vec3(0, 0, s), Vec3(0, 0, s / 2)})
        points.PushBack(p + Vec3(2000.0f, 0.0f, 2000.0f));
    const std::vector<float> zero(8, 0.0f), sharp(8, 1.0f);
    camera->Init("Minute", points, zero, zero, sharp, true);
    camera->BuildSegments();
    return camera;
}

void CountFramesOfAMinutePath(benchmark::State& state)
{
    LiveviewCamera* camera = MinutePath();
    int32_t frames = 0;
    for (auto _ : state) {
        frames = camera->CountMovieFrames(0.04f);
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = frames;
    ObjectTable::Get().DeleteObject(camera);
}
BENCHMARK(CountFramesOfAMinutePath)->Unit(benchmark::kMillisecond);

// The reference: as many playback steps as the count takes, played as the walkthrough plays them.
void PlayAMinutePathStepByStep(benchmark::State& state)
{
    LiveviewCamera* camera = MinutePath();
    const int32_t frames = camera->CountMovieFrames(0.04f);
    for (auto _ : state) {
        camera->BuildSegments();
        FrameClock::SetRunningTime(1.0f);
        FrameClock::SetTimeStep(0.04f);
        for (int32_t i = 1; i < frames; ++i) {
            camera->Advance(false);
            FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 0.04f);
        }
        benchmark::DoNotOptimize(camera->GetEye());
    }
    state.counters["frames"] = frames;
    ObjectTable::Get().DeleteObject(camera);
}
BENCHMARK(PlayAMinutePathStepByStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
