// Importing a ".3ds" file of 100,352 faces: four objects of one 113 x 113
// vertex grid each (25,088 faces), with texture coordinates and three
// materials in bands of rows, written once into a scratch folder by our chunk
// writer. The import reads the file through the data file system, welds and
// builds the meshes, computes their normals and bakes the model onto the
// origin; each model is emptied again outside the timing.

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/model/Import3ds.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "testkit/Chunk3dsWriter.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kObjects = 4;

struct BenchImport
{
    BenchImport()
    {
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-bench3ds-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        scratch = pattern + "/";
        path = scratch + "terrace.3ds";

        const std::vector<uint8_t> bytes = TerraceFile3ds(kObjects);
        fileSize = bytes.size();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
            std::abort();
    }
    ~BenchImport()
    {
        Resources::Get().DeleteRegistries();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    DataFileSystem files;
    HeadlessDevice device;
    std::string scratch;
    std::string path;
    size_t fileSize = 0;
};

BenchImport& Bench()
{
    static BenchImport bench;
    return bench;
}

void BM_Import3ds(benchmark::State& state)
{
    BenchImport& bench = Bench();
    int32_t triangles = 0;
    int32_t meshes = 0;
    for (auto _ : state) {
        Import3ds importer;
        Model* model = importer.Import(bench.path, bench.scratch + "import/");
        if (!model) {
            state.SkipWithError("the file does not import");
            break;
        }
        state.PauseTiming();
        triangles = model->CountTriangles();
        std::vector<Mesh*> list;
        model->CollectMeshes(list);
        meshes = static_cast<int32_t>(list.size());
        model->Unload();
        state.ResumeTiming();
    }
    state.counters["faces"] = triangles;
    state.counters["meshes"] = meshes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.fileSize));
}
BENCHMARK(BM_Import3ds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
