// The catalog's previews: loading 200 stored 112 x 112 previews into the cache, as the chooser's grid asks for
// them (goal: under 100 ms), then freeing them by the housekeeping. The previews lie in a scratch home folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "engine/preview/PreviewCache.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr int kPreviews = 200;

void BM_Load200StoredPreviews(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-previews-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "data/default");
    std::filesystem::create_directories(root / "data/plant/preview");
    for (int i = 0; i < kPreviews; ++i) {
        std::vector<uint8_t> bytes;
        ImageCodec::Encode(Image32(112, 112, 0xFF000000u | static_cast<uint32_t>(i * 997)), ImageFileFormat::Bmp,
                           bytes);
        std::ofstream out(root / ("data/plant/preview/preview_plant" + std::to_string(i) + ".bmp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    {
        DataFileSystem files;
        PreviewCache cache;
        for (auto _ : state) {
            std::vector<std::unique_ptr<PreviewRef>> refs;
            for (int i = 0; i < kPreviews; ++i)
                refs.push_back(cache.GetPreview("data\\plant\\plant" + std::to_string(i) + ".ism"));
            benchmark::DoNotOptimize(refs.back()->GetData());
            state.PauseTiming();
            refs.clear();
            cache.UnloadUnused(0);
            state.ResumeTiming();
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

} // namespace

BENCHMARK(BM_Load200StoredPreviews)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
