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

constexpr int kSide = 113;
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

        File3ds file;
        file.materials = {{"Stone", 0x808078, true, ""}, {"Moss", 0x406030, true, ""}, {"Soil", 0x604020, true, ""}};
        for (int o = 0; o < kObjects; ++o) {
            File3dsObject object;
            object.name = "Terrace" + std::to_string(o);
            for (int r = 0; r < kSide; ++r) {
                for (int c = 0; c < kSide; ++c) {
                    const float x = static_cast<float>(c);
                    const float y = static_cast<float>(r) + 120.0f * static_cast<float>(o);
                    object.vertices.push_back(Vec3(x, y, std::sin(x * 0.21f) * std::cos(y * 0.13f) * 3.0f));
                    object.uvs.push_back({x / (kSide - 1), y / (kSide - 1)});
                }
            }
            File3dsGroup groups[3] = {{"Stone", {}}, {"Moss", {}}, {"Soil", {}}};
            for (int r = 0; r + 1 < kSide; ++r) {
                for (int c = 0; c + 1 < kSide; ++c) {
                    const auto i = static_cast<uint16_t>(r * kSide + c);
                    const auto below = static_cast<uint16_t>(i + kSide);
                    File3dsGroup& group = groups[(r / 16) % 3];
                    group.faces.push_back(static_cast<uint16_t>(object.faces.size()));
                    object.faces.push_back({i, static_cast<uint16_t>(i + 1), below});
                    group.faces.push_back(static_cast<uint16_t>(object.faces.size()));
                    object.faces.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(below + 1), below});
                }
            }
            object.groups.assign(std::begin(groups), std::end(groups));
            file.objects.push_back(std::move(object));
        }
        const std::vector<uint8_t> bytes = Write3ds(file);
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
