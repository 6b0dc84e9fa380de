// The roof skeleton per outline, beside CGAL's straight skeleton (inexact
// constructions kernel) on the same outlines in the same run: a rectangle,
// rectilinear staircases of 22 and 102 corners (every event of a staircase
// is simultaneous with others) and star-shaped outlines in general position.

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/geometry/RoofSkeleton.h"

namespace {

struct P2
{
    double x;
    double z;
};

// Clockwise in x right, z up, as the roof builder hands outlines over.
std::vector<P2> Outline(int kind, int corners)
{
    std::vector<P2> o;
    if (kind == 0) {
        if (corners == 4) {
            return {{0, 0}, {0, 300}, {480, 300}, {480, 0}};
        }
        // A staircase of steps 60 wide and 48 deep, closed by two long walls.
        const int steps = (corners - 2) / 2;
        double x = 0;
        double z = 0;
        o.push_back({x, z});
        for (int i = 0; i < steps; ++i) {
            z += 48;
            o.push_back({x, z});
            x += 60;
            o.push_back({x, z});
        }
        o.push_back({x, 0});
        return o;
    }
    std::mt19937 rng(static_cast<unsigned>(corners));
    std::uniform_real_distribution<double> radius(220, 500);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int i = 0; i < corners; ++i) {
        const double a = -2.0 * std::numbers::pi * (i + 0.5 + jitter(rng)) / corners;
        const double r = radius(rng);
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

void Ours(benchmark::State& state)
{
    std::vector<RoofPoint> roof;
    for (const P2& p : Outline(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        roof.push_back({p.x, 0.0, p.z, 0.5});
    }
    for (auto _ : state) {
        RoofSkeleton skeleton;
        skeleton.Run(roof);
        std::vector<SkeletonLine> lines = skeleton.BuildFaces(roof);
        if (lines.empty()) {
            state.SkipWithError("no roof");
            break;
        }
        benchmark::DoNotOptimize(lines.data());
    }
}

void Cgal(benchmark::State& state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    const std::vector<P2> outline = Outline(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CGAL::Polygon_2<K> polygon;
    for (auto it = outline.rbegin(); it != outline.rend(); ++it) {
        polygon.push_back(K::Point_2(it->x, it->z)); // CGAL wants counterclockwise
    }
    for (auto _ : state) {
        auto skeleton =
            CGAL::create_interior_straight_skeleton_2(polygon.vertices_begin(), polygon.vertices_end(), K());
        if (!skeleton) {
            state.SkipWithError("no skeleton");
            break;
        }
        benchmark::DoNotOptimize(skeleton.get());
    }
}

void Outlines(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"star", "corners"});
    for (int corners : {4, 22, 102}) {
        b->Args({0, corners});
    }
    for (int corners : {22, 102}) {
        b->Args({1, corners});
    }
}

} // namespace

BENCHMARK(Ours)->Apply(Outlines)->Unit(benchmark::kMicrosecond);
BENCHMARK(Cgal)->Apply(Outlines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
