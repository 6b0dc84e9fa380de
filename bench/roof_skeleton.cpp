// The roof skeleton per outline, beside CGAL's straight skeleton (inexact
// constructions kernel) on the same outlines in the same run: a rectangle,
// rectilinear staircases of 22 and 102 corners (every event of a staircase
// is simultaneous with others) and star-shaped outlines in general position;
// and real building footprints from OpenStreetMap (the tests' data), in
// buckets by corner count, one iteration roofing every footprint of the
// bucket.

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/RoofSkeleton.h"

namespace {

// Times two skeleton builders on the same loops of points. Outline computes a loop from a kind and
// a corner count, and Footprints reads loops from a text file once and sorts them by corner count;
// both give them clockwise. Each benchmark first converts the loops to its library's own input,
// outside the timed loop, so that only the skeleton work is measured. The CGAL side walks each
// loop backwards, because the two sides expect opposite windings.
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
        // Each pass adds two corners, and the origin and the closing corner make two more: 22
        // corners give (22 - 2) / 2 = 10 passes, ending at (600, 480).
        for (int i = 0; i < steps; ++i) {
            z += 48;
            o.push_back({x, z});
            x += 60;
            o.push_back({x, z});
        }
        // Straight below the last step; the edge from here back to the origin is implied, so the
        // first point is not repeated.
        o.push_back({x, 0});
        return o;
    }
    // Seeding with the corner count gives the same star on every call, so both libraries get
    // identical points.
    std::mt19937 rng(static_cast<unsigned>(corners));
    std::uniform_real_distribution<double> radius(220, 500);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int i = 0; i < corners; ++i) {
        // The minus sign makes the loop run clockwise. The jitter keeps each corner between 0.2
        // and 0.8 of its own slot, so neighbours stay at least 0.4 of a slot apart and the angles
        // never change order: the outline cannot cross itself, whatever the radii.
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
        // Every corner gets the same second and fourth values, so only the plan of the outline
        // differs between runs.
        roof.push_back({p.x, 0.0, p.z, 0.5});
    }
    for (auto _ : state) {
        // A new skeleton for each iteration, so nothing carries over from the last one; its
        // construction is part of the measured time.
        RoofSkeleton skeleton;
        skeleton.Run(roof);
        std::vector<SkeletonLine> lines = skeleton.BuildFaces(roof);
        if (lines.empty()) {
            // SkipWithError does not leave a range-for loop by itself, hence the break.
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
        // CGAL returns an empty pointer when it cannot build the skeleton.
        if (!skeleton) {
            state.SkipWithError("no skeleton");
            break;
        }
        benchmark::DoNotOptimize(skeleton.get());
    }
}

void Outlines(benchmark::internal::Benchmark* b)
{
    // The order must match range(0) and range(1) in Ours and Cgal: the kind first, then the corner
    // count.
    b->ArgNames({"star", "corners"});
    for (int corners : {4, 22, 102}) {
        b->Args({0, corners});
    }
    for (int corners : {22, 102}) {
        b->Args({1, corners});
    }
}

struct Bucket
{
    int from;
    int to;
};
// Both ends are inclusive and the ranges do not overlap, so a footprint lands in one bucket at
// most; 12 corners go to index 1, 13 to index 2. The index is also the benchmark's argument.
constexpr Bucket kBuckets[] = {{3, 6}, {7, 12}, {13, 30}, {31, 1000}};

// The footprints of a bucket, clockwise in x right, z up, as the roof builder hands them over.
const std::vector<std::vector<P2>>& Footprints(int bucket)
{
    static const std::vector<std::vector<std::vector<P2>>> buckets = [] {
        std::vector<std::vector<std::vector<P2>>> sorted(std::size(kBuckets));
        std::ifstream in(std::string(BRELLOW_SOURCE_DIR) + "/tests/core/geometry/data/house-footprints.txt");
        std::string name;
        int n = 0;
        // Reading stops at the first record without a name and a count; if the file does not open,
        // every bucket stays empty.
        while (in >> name >> n) {
            std::vector<P2> o(static_cast<size_t>(n));
            for (P2& p : o) {
                in >> p.x >> p.z;
            }
            // Twice the signed area, j trailing i by one corner and starting at the last. The
            // rectangle (0, 0), (0, 300), (480, 300), (480, 0) sums to -288000: negative means
            // clockwise, and a positive sum has its corners reversed.
            double area = 0.0;
            for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) {
                area += o[j].x * o[i].z - o[j].z * o[i].x;
            }
            if (area > 0.0) {
                std::reverse(o.begin(), o.end());
            }
            for (size_t b = 0; b < std::size(kBuckets); ++b) {
                if (n >= kBuckets[b].from && n <= kBuckets[b].to) {
                    sorted[b].push_back(o);
                }
            }
        }
        return sorted;
    }();
    return buckets[static_cast<size_t>(bucket)];
}

void OursOnFootprints(benchmark::State& state)
{
    std::vector<std::vector<RoofPoint>> roofs;
    for (const std::vector<P2>& o : Footprints(static_cast<int>(state.range(0)))) {
        roofs.emplace_back();
        for (const P2& p : o) {
            roofs.back().push_back({p.x, 0.0, p.z, 0.5});
        }
    }
    int64_t unroofed = 0;
    for (auto _ : state) {
        for (const std::vector<RoofPoint>& roof : roofs) {
            RoofSkeleton skeleton;
            skeleton.Run(roof);
            std::vector<SkeletonLine> lines = skeleton.BuildFaces(roof);
            // A footprint without faces is counted instead of ending the run, so the rest of the
            // bucket is still timed.
            unroofed += lines.empty() ? 1 : 0;
            benchmark::DoNotOptimize(lines.data());
        }
    }
    state.counters["footprints"] = static_cast<double>(roofs.size());
    // The count grows over all iterations, so dividing gives the failures per pass: 3 failing
    // footprints over 200 iterations are 600 / 200 = 3.
    state.counters["unroofed"] = static_cast<double>(unroofed) / static_cast<double>(state.iterations());
    // Items are footprints, which makes the rates of buckets of different sizes comparable.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * roofs.size()));
}

void CgalOnFootprints(benchmark::State& state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<CGAL::Polygon_2<K>> polygons;
    for (const std::vector<P2>& o : Footprints(static_cast<int>(state.range(0)))) {
        polygons.emplace_back();
        for (auto it = o.rbegin(); it != o.rend(); ++it) {
            polygons.back().push_back(K::Point_2(it->x, it->z));
        }
    }
    int64_t unroofed = 0;
    for (auto _ : state) {
        for (const CGAL::Polygon_2<K>& polygon : polygons) {
            auto skeleton =
                CGAL::create_interior_straight_skeleton_2(polygon.vertices_begin(), polygon.vertices_end(), K());
            unroofed += skeleton ? 0 : 1;
            benchmark::DoNotOptimize(skeleton.get());
        }
    }
    state.counters["footprints"] = static_cast<double>(polygons.size());
    state.counters["unroofed"] = static_cast<double>(unroofed) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * polygons.size()));
}

// Takes its arguments from the size of kBuckets, so a bucket added there is benchmarked by both
// libraries.
void FootprintBuckets(benchmark::internal::Benchmark* b)
{
    b->ArgName("bucket");
    for (int i = 0; i < static_cast<int>(std::size(kBuckets)); ++i) {
        b->Arg(i);
    }
}

} // namespace

// Footprint buckets: 0 = 3 to 6 corners, 1 = 7 to 12, 2 = 13 to 30, 3 = 31 and more.
BENCHMARK(OursOnFootprints)->Apply(FootprintBuckets)->Unit(benchmark::kMicrosecond);
BENCHMARK(CgalOnFootprints)->Apply(FootprintBuckets)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours)->Apply(Outlines)->Unit(benchmark::kMicrosecond);
BENCHMARK(Cgal)->Apply(Outlines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
