// Ear clipping on real outlines against earcut and the GLU tessellator in the same run: the outer
// rings of earcut's own test fixtures (scaled to between 100 and 1,000 across, as drawn in a
// garden) and building footprints from OpenStreetMap, in four buckets by corner count. One
// iteration triangulates every outline of the bucket that we fill (those that cross themselves
// are left out of all three), the clean-up of redundant points included.
//
// earcut runs in Debian's Python binding (python3-mapbox-earcut), timed by Python itself over the
// same outlines; its result is reported as manual time. The binding's call cost (measured on a
// triangle) is taken off per outline in the "earcut_net" figure; it matters only for the small
// buckets. The tessellator's iteration includes making and deleting its tessellator object.

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "core/geometry/Triangulation.h"

namespace {

// Both ends are inclusive and the ranges don't overlap, so a ring belongs to at most one bucket:
// 16 corners fall in the first, 17 in the second. A ring of more than 5,000 corners falls in none.
struct Bucket
{
    int from;
    int to;
};
constexpr Bucket kBuckets[] = {{3, 16}, {17, 100}, {101, 1100}, {1101, 5000}};
// Sizes the sorted buckets and the time array, and is pasted into the Python script as its loop
// count, so the three stay in step when a range is added.
constexpr int kBucketCount = static_cast<int>(std::size(kBuckets));

// Rings of a data file: a line "name n" (or "name holes n"), then n lines "x z".
std::vector<Vec3List> ReadRings(const std::string& file, bool withHoles, bool scaled)
{
    std::vector<Vec3List> rings;
    std::ifstream in(std::string(BRELLOW_SOURCE_DIR) + "/tests/core/geometry/data/" + file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream header(line);
        std::string name;
        int holes = 0, n = 0;
        // The hole count is read only to get past it to n. A line that doesn't parse as a header
        // is skipped, and a file that can't be opened gives an empty list.
        if (!(header >> name) || (withHoles && !(header >> holes)) || !(header >> n))
            continue;
        std::vector<std::array<double, 2>> points(static_cast<size_t>(n));
        // The bounds start inside out, so the first point sets all four.
        double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
        for (auto& p : points) {
            in >> p[0] >> p[1];
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = std::min(low[axis], p[axis]);
                high[axis] = std::max(high[axis], p[axis]);
            }
        }
        // The last number read leaves its line end in the stream; this takes it, so that the next
        // getline sees the following header.
        std::getline(in, line);
        double scale = 1.0;
        const double extent = std::max(high[0] - low[0], high[1] - low[1]);
        // Scaling goes by powers of ten until the larger side is at least 100 and below 1,000: an
        // extent of 25 becomes 250, one of 34,000 becomes 340. The test for a positive extent
        // keeps a ring whose points all coincide from looping forever.
        if (scaled && n > 0) {
            while (extent > 0.0 && extent * scale < 100.0)
                scale *= 10.0;
            while (extent * scale >= 1000.0)
                scale /= 10.0;
        }
        // The file's two values become x and z at height 0, which is why the callers triangulate
        // with the normal (0, 1, 0).
        Vec3List ring;
        for (const auto& p : points)
            ring.PushBack(Vec3(static_cast<float>(p[0] * scale), 0.0f, static_cast<float>(p[1] * scale)));
        rings.push_back(std::move(ring));
    }
    return rings;
}

// The outlines we fill, by bucket.
const std::vector<std::vector<Vec3List>>& Buckets()
{
    // Built on the first call and shared by the benchmarks, each of which fetches it before its
    // timed loop, so reading and sorting are never measured.
    static const std::vector<std::vector<Vec3List>> buckets = [] {
        std::vector<Vec3List> all = ReadRings("polygon-rings.txt", true, true);
        for (Vec3List& r : ReadRings("house-footprints.txt", false, false))
            all.push_back(std::move(r));
        std::vector<std::vector<Vec3List>> sorted(kBucketCount);
        for (Vec3List& ring : all) {
            Vec3List triangles;
            // A trial run, used only for its verdict; the triangles are thrown away. What is
            // stored below is the ring as read, so that its redundant points are still there to be
            // cleaned up under the clock.
            if (!TriangulatePolygon(ring, Vec3(0, 1, 0), triangles))
                continue;
            for (int b = 0; b < kBucketCount; ++b)
                if (ring.Size() >= kBuckets[b].from && ring.Size() <= kBuckets[b].to)
                    sorted[static_cast<size_t>(b)].push_back(ring);
        }
        return sorted;
    }();
    return buckets;
}

struct EarcutTimes
{
    double seconds[kBucketCount] = {}; // one pass over the bucket
    double callSeconds = 0.0;          // one call on a triangle
    // Stays false unless the script ran and every figure was read back.
    bool ok = false;
};

// earcut's time per pass over each bucket, from one Python run.
const EarcutTimes& Earcut()
{
    // The Python run happens once per process and its outcome is kept, a failure included, so the
    // four bucket benchmarks share the same figures.
    static const EarcutTimes times = [] {
        EarcutTimes t;
        char pattern[] = "/tmp/brellow-earcut-XXXXXX";
        // mkdtemp writes the real name over the X's, so the pattern has to be a writable array.
        if (!::mkdtemp(pattern))
            return t;
        const std::filesystem::path folder = pattern;
        {
            // The inner block closes the stream, which puts the whole file on disk before Python
            // opens it.
            std::ofstream out(folder / "rings.txt");
            // Nine significant digits are enough to bring a float back exactly, so earcut gets the
            // same corners as the other two.
            out.precision(9);
            for (const std::vector<Vec3List>& bucket : Buckets()) {
                // The layout is the ring count, then for each ring its corner count and its pairs;
                // the script's take() calls consume the words in exactly this order.
                out << bucket.size() << "\n";
                for (const Vec3List& ring : bucket) {
                    out << ring.Size() << "\n";
                    for (const Vec3& p : ring)
                        out << p.x << " " << p.z << "\n";
                }
            }
        }
        // The temporary stream closes at the end of this statement, before the script is started.
        // The script keeps the best of five averages, each over passes lasting more than 0.05 s in
        // total, and gets the call cost from 1,000 triangles divided by 1,000.
        std::ofstream(folder / "earcut.py")
            << "import time, numpy, mapbox_earcut\n"
               "words = open('rings.txt').read().split()\n"
               "at = 0\n"
               "def take():\n"
               "    global at\n"
               "    at += 1\n"
               "    return int(words[at - 1])\n"
               "def timed(rings):\n"
               "    best = None\n"
               "    for _ in range(5):\n"
               "        passes, start = 0, time.perf_counter()\n"
               "        while True:\n"
               "            for ring, ends in rings:\n"
               "                mapbox_earcut.triangulate_float64(ring, ends)\n"
               "            passes += 1\n"
               "            spent = time.perf_counter() - start\n"
               "            if spent > 0.05:\n"
               "                break\n"
               "        best = spent / passes if best is None else min(best, spent / passes)\n"
               "    return best\n"
               "out = []\n"
               "for b in range("
            << kBucketCount
            << "):\n"
               "    rings = []\n"
               "    for r in range(take()):\n"
               "        n = take()\n"
               "        ring = numpy.array(words[at:at + 2 * n], dtype=numpy.float64).reshape(n, 2)\n"
               "        at += 2 * n\n"
               "        rings.append((ring, numpy.array([n], dtype=numpy.uint32)))\n"
               "    out.append(timed(rings))\n"
               "triangle = numpy.array([[0, 0], [1, 0], [0, 1]], dtype=numpy.float64)\n"
               "out.append(timed([(triangle, numpy.array([3], dtype=numpy.uint32))] * 1000) / 1000)\n"
               "open('times.txt', 'w').write(' '.join(repr(x) for x in out))\n";
        // The script opens its files by bare name, so it must be started inside the folder.
        const std::string command = "cd '" + folder.string() + "' && /usr/bin/python3 earcut.py > earcut.log 2>&1";
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(folder / "times.txt");
            for (double& s : t.seconds)
                in >> s;
            in >> t.callSeconds;
            // With four buckets five numbers are expected; a missing one leaves the stream failed
            // and ok false.
            t.ok = static_cast<bool>(in);
        }
        // With an error code, a folder that can't be removed doesn't throw and the times are still
        // returned.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return t;
    }();
    return times;
}

// Call this after the timed loop, since the item count needs the final number of iterations. An
// item is one outline; the corners counter is for a single pass.
void Describe(benchmark::State& state, const std::vector<Vec3List>& bucket)
{
    size_t corners = 0;
    for (const Vec3List& ring : bucket)
        corners += static_cast<size_t>(ring.Size());
    state.counters["outlines"] = static_cast<double>(bucket.size());
    state.counters["corners"] = static_cast<double>(corners);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bucket.size()));
}

void Ours(benchmark::State& state)
{
    const std::vector<Vec3List>& bucket = Buckets()[static_cast<size_t>(state.range(0))];
    Vec3List triangles;
    for (auto _ : state) {
        for (const Vec3List& ring : bucket) {
            // One list serves all the outlines, so each must start from an empty one.
            triangles.Clear();
            const bool ok = TriangulatePolygon(ring, Vec3(0, 1, 0), triangles);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(triangles.Data());
        }
    }
    Describe(state, bucket);
}

// No earcut work happens in the loop here: it only hands over the stored time of one pass. For the
// net figure, a pass of 3,000 us over 500 outlines at 2 us a call gives 2,000 us; it is held at
// zero because the two costs are measured separately.
void Earcut(benchmark::State& state)
{
    const int b = static_cast<int>(state.range(0));
    const EarcutTimes& times = Earcut();
    if (!times.ok) {
        state.SkipWithError("python3-mapbox-earcut did not run");
        return;
    }
    const std::vector<Vec3List>& bucket = Buckets()[static_cast<size_t>(b)];
    for (auto _ : state)
        state.SetIterationTime(times.seconds[b]);
    // Without the binding's cost of a call, in microseconds per pass.
    state.counters["earcut_net_us"] =
        std::max(0.0, times.seconds[b] - times.callSeconds * static_cast<double>(bucket.size())) * 1e6;
    state.counters["call_us"] = times.callSeconds * 1e6;
    Describe(state, bucket);
}

// Collects one outline's result. The corners point either into the input rings or into extra,
// which is a deque because push_back there leaves the existing elements where they are; a vector
// could move them and leave the pointers dangling.
struct GluSink
{
    std::deque<std::array<double, 3>> extra;
    std::vector<const double*> corners;
};

// The primitive type can be ignored: with an edge flag callback registered, GLU sends only
// separate triangles, no fans or strips. That is the sole purpose of the empty GluEdgeFlag, and it
// makes every three corners one triangle.
void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY GluVertex(void* vertex, void* data)
{
    static_cast<GluSink*>(data)->corners.push_back(static_cast<const double*>(vertex));
}
// GLU calls this when it needs a vertex at a crossing or where points merge. The coordinates are
// copied into the sink, as the pointer handed back must stay valid until the polygon is finished.
void GLAPIENTRY GluCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    auto* sink = static_cast<GluSink*>(data);
    sink->extra.push_back({coords[0], coords[1], coords[2]});
    *out = sink->extra.back().data();
}

void Glu(benchmark::State& state)
{
    const std::vector<Vec3List>& bucket = Buckets()[static_cast<size_t>(state.range(0))];
    // The conversion to doubles is done outside the timed loop. The ground plane's x and z become
    // x and y here, matching the normal (0, 0, 1) set below.
    std::vector<std::vector<std::array<double, 3>>> rings;
    for (const Vec3List& ring : bucket) {
        rings.emplace_back();
        for (const Vec3& p : ring)
            rings.back().push_back({p.x, p.z, 0.0});
    }
    GluSink sink;
    using Callback = void(GLAPIENTRY*)();
    for (auto _ : state) {
        for (auto& points : rings) {
            // The two are emptied together, as corners may point into extra.
            sink.corners.clear();
            sink.extra.clear();
            GLUtesselator* tess = gluNewTess();
            gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(GluBegin));
            gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(GluEdgeFlag));
            gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(GluVertex));
            gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(GluCombine));
            // Under the odd rule a simple outline is filled whichever way round it runs.
            gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
            gluTessNormal(tess, 0, 0, 1);
            // The sink given here arrives as the last argument of the _DATA callbacks.
            gluTessBeginPolygon(tess, &sink);
            gluTessBeginContour(tess);
            // The first pointer gives the coordinates, the second is what GluVertex receives; both
            // are the same array, which must stay in place until the polygon ends.
            for (auto& p : points)
                gluTessVertex(tess, p.data(), p.data());
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
            gluDeleteTess(tess);
            benchmark::DoNotOptimize(sink.corners.data());
        }
    }
    Describe(state, bucket);
}

void BucketArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("bucket");
    // The argument is an index into kBuckets, read back through state.range(0).
    for (int i = 0; i < kBucketCount; ++i)
        b->Arg(i);
}

} // namespace

// Buckets: 0 = 3 to 16 corners, 1 = 17 to 100, 2 = 101 to 1,100, 3 = 1,101 and more.
BENCHMARK(Ours)->Apply(BucketArgs)->Unit(benchmark::kMicrosecond);
// One iteration is enough, since each would report the same stored time.
BENCHMARK(Earcut)->Apply(BucketArgs)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Glu)->Apply(BucketArgs)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
