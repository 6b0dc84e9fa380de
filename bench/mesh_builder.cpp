// Welding a 100,000-triangle mesh in the mesh builder: a 224 x 224 cell grid
// surface (100,352 triangles over 50,625 distinct vertices, each shared by up
// to six triangles), added triangle by triangle as the generators do. One
// iteration is the whole mesh; the plain builder is the baseline without the
// vertex map.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/mesh/MeshBuilder.h"

namespace {

constexpr int kCells = 224;

// Three vertices per triangle, in the grid's row order.
const std::vector<MeshVertex>& Corners()
{
    static const std::vector<MeshVertex> corners = [] {
        auto vertex = [](int r, int c) {
            const float x = static_cast<float>(c);
            const float z = static_cast<float>(r);
            const float y = std::sin(x * 0.1f) * std::cos(z * 0.07f) * 20.0f;
            return MeshVertex(Vec3(x, y, z), Vec3(0, 1, 0), x / kCells, z / kCells);
        };
        std::vector<MeshVertex> list;
        list.reserve(static_cast<size_t>(kCells) * kCells * 6);
        for (int r = 0; r < kCells; ++r) {
            for (int c = 0; c < kCells; ++c) {
                for (const auto& [dr, dc] : {std::pair{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}})
                    list.push_back(vertex(r + dr, c + dc));
            }
        }
        return list;
    }();
    return corners;
}

void AddAll(MeshBuilder& builder)
{
    const std::vector<MeshVertex>& corners = Corners();
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        builder.AddTriangle(corners[i], corners[i + 1], corners[i + 2]);
}

void BM_WeldTriangles(benchmark::State& state)
{
    const int64_t triangles = static_cast<int64_t>(Corners().size() / 3);
    for (auto _ : state) {
        MeshBuilder builder(true);
        AddAll(builder);
        benchmark::DoNotOptimize(builder.Indices.data());
        if (builder.GetVertexCount() != (kCells + 1) * (kCells + 1))
            state.SkipWithError("welding lost or kept vertices");
    }
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_WeldTriangles)->Unit(benchmark::kMillisecond);

void BM_PlainTriangles(benchmark::State& state)
{
    const int64_t triangles = static_cast<int64_t>(Corners().size() / 3);
    for (auto _ : state) {
        MeshBuilder builder(false);
        AddAll(builder);
        benchmark::DoNotOptimize(builder.Indices.data());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK(BM_PlainTriangles)->Unit(benchmark::kMillisecond);

// Reusing one builder (Clear between meshes), as objects that rebuild their
// geometry do.
void BM_WeldTrianglesReused(benchmark::State& state)
{
    const int64_t triangles = static_cast<int64_t>(Corners().size() / 3);
    MeshBuilder builder(true);
    for (auto _ : state) {
        builder.Clear();
        AddAll(builder);
        benchmark::DoNotOptimize(builder.Indices.data());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK(BM_WeldTrianglesReused)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
