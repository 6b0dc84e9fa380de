// Ear clipping against the GLU tessellator on the same polygons: star-shaped outlines of 15, 94
// and 1,000 vertices with random radii (a garden bed, a patio, a traced lot line), in the ground
// plane. One iteration triangulates one polygon, the clean-up of redundant points included; the
// tessellator's iteration includes making and deleting its tessellator object.

#include <GL/glu.h>

#include <cmath>
#include <array>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/geometry/Triangulation.h"

namespace {

const Vec3List& Outline(int n)
{
    static std::map<int, Vec3List> outlines;
    auto found = outlines.find(n);
    if (found != outlines.end())
        return found->second;
    std::mt19937 random(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> jitter(-300.0, 300.0);
    Vec3List list;
    for (int i = 0; i < n; ++i) {
        const double angle = 2.0 * 3.14159265358979323846 * i / n;
        const double r = 1000.0 + jitter(random);
        list.PushBack(Vec3(static_cast<float>(r * std::cos(angle)), 0.0f, static_cast<float>(r * std::sin(angle))));
    }
    return outlines.emplace(n, std::move(list)).first->second;
}

void BM_EarClipping(benchmark::State& state)
{
    const Vec3List& outline = Outline(static_cast<int>(state.range(0)));
    Vec3List triangles;
    for (auto _ : state) {
        triangles.Clear();
        const bool ok = TriangulatePolygon(outline, Vec3(0, 1, 0), triangles);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(triangles.Data());
    }
    state.counters["triangles"] = static_cast<double>(triangles.Size() / 3);
}

struct GluSink
{
    std::deque<std::array<double, 3>> extra;
    std::vector<const double*> corners;
};

void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY GluVertex(void* vertex, void* data)
{
    static_cast<GluSink*>(data)->corners.push_back(static_cast<const double*>(vertex));
}
void GLAPIENTRY GluCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    auto* sink = static_cast<GluSink*>(data);
    sink->extra.push_back({coords[0], coords[1], coords[2]});
    *out = sink->extra.back().data();
}

void BM_GluTessellator(benchmark::State& state)
{
    const Vec3List& outline = Outline(static_cast<int>(state.range(0)));
    std::vector<std::array<double, 3>> points;
    for (const Vec3& p : outline)
        points.push_back({p.x, p.z, 0.0});
    GluSink sink;
    using Callback = void(GLAPIENTRY*)();
    for (auto _ : state) {
        sink.corners.clear();
        sink.extra.clear();
        GLUtesselator* tess = gluNewTess();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(GluBegin));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(GluEdgeFlag));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(GluVertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(GluCombine));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessNormal(tess, 0, 0, 1);
        gluTessBeginPolygon(tess, &sink);
        gluTessBeginContour(tess);
        for (auto& p : points)
            gluTessVertex(tess, p.data(), p.data());
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        benchmark::DoNotOptimize(sink.corners.data());
    }
    state.counters["triangles"] = static_cast<double>(sink.corners.size() / 3);
}

} // namespace

BENCHMARK(BM_EarClipping)->Arg(15)->Arg(94)->Arg(1000);
BENCHMARK(BM_GluTessellator)->Arg(15)->Arg(94)->Arg(1000);

BENCHMARK_MAIN();
