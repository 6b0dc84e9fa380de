// Reading models of 10,000, 100,000 and 1,000,000 triangles: one, ten and a
// hundred nodes of one 10,000-triangle grid mesh each, written once by our
// writer. The lit model's meshes are sorted into connected parts for lightmaps
// while they are read; the vertex-lit one skips that, so the two show what the
// file reading itself costs. "ns_per_triangle" stays flat while reading stays
// linear in the model's size.

#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/device/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kColumns = 51; // 50 cells across
constexpr int32_t kRows = 101;   // 100 cells along: 10,000 triangles a mesh

struct BenchModels
{
    BenchModels()
    {
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
    }

    // The written model of this many meshes, made on first use.
    const std::vector<uint8_t>& Bytes(int meshes, bool vertexLitModel)
    {
        std::vector<uint8_t>& bytes = written[{meshes, vertexLitModel}];
        if (bytes.empty())
            bytes = Written(meshes, vertexLitModel);
        return bytes;
    }

    static std::vector<uint8_t> Written(int meshes, bool vertexLitModel)
    {
        Model model("bench.ism");
        model.MakeEmpty();
        const Material material(Color4(0.5f, 0.6f, 0.4f, 1.0f), static_cast<const char*>(nullptr), 0, 0);
        for (int n = 0; n < meshes; ++n) {
            auto* node = new ModelNode("part", &model);
            auto* mesh = new Mesh;
            mesh->CreateGrid(kColumns, kRows, material);
            {
                MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
                MeshVertex* v = lock.As<MeshVertex>();
                for (int32_t r = 0; r < kRows; ++r) {
                    for (int32_t c = 0; c < kColumns; ++c) {
                        const float x = static_cast<float>(c);
                        const float z = static_cast<float>(r);
                        *v++ = MeshVertex(Vec3(x, std::sin(x * 0.3f) * std::cos(z * 0.2f) + 10.0f * n, z),
                                          Vec3(0, 1, 0), x / kColumns, z / kRows);
                    }
                }
            }
            mesh->ComputeBounds();
            node->AddMesh(mesh);
            model.root->AddChild(node);
        }
        if (vertexLitModel)
            model.flags |= Model::VertexLit;
        ByteSink sink;
        if (!model.Write(sink))
            std::abort();
        return sink.bytes;
    }

    HeadlessDevice device;
    std::map<std::pair<int, bool>, std::vector<uint8_t>> written;
};

BenchModels& Models()
{
    static BenchModels models;
    return models;
}

void ReadModel(benchmark::State& state, bool vertexLit)
{
    const std::vector<uint8_t>& bytes = Models().Bytes(static_cast<int>(state.range(0)), vertexLit);
    MemoryDataStream stream;
    stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    int32_t triangles = 0;
    for (auto _ : state) {
        stream.Seek(0);
        Model model("bench.ism");
        if (!model.Read(stream))
            state.SkipWithError("the model does not read");
        triangles = model.CountTriangles();
        benchmark::DoNotOptimize(model.root);
    }
    state.counters["triangles"] = triangles;
    state.counters["ns_per_triangle"] =
        benchmark::Counter(static_cast<double>(triangles) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ReadLitModel(benchmark::State& state)
{
    ReadModel(state, false);
}
BENCHMARK(BM_ReadLitModel)->ArgName("meshes")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ReadVertexLitModel(benchmark::State& state)
{
    ReadModel(state, true);
}
BENCHMARK(BM_ReadVertexLitModel)->ArgName("meshes")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
