// The editable outline on the paths that run on every mouse event: rebuilding a closed outline of 200 points laid
// on the ground in mode 3 (every drag step of a point tool rebuilds it; goal under 5 ms), and picking the control
// points of 50 selected outlines of 40 points under the cursor (every mouse move; goal under 2 ms).
//
// The ground of mode 3 is a stand-in host: rolling hills computed per point, as cheap as the terrain's own height
// lookup and without the objects' ray tests, so the figure is the outline's own cost.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Shape.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"

namespace {

class Hills : public GroundHeightHost
{
public:
    float GroundHeight(const Vec3& point, int mode) override
    {
        if (mode == kKeepHeight)
            return point.y;
        return 40.0f * std::sin(point.x * 0.01f) * std::cos(point.z * 0.013f);
    }
};

Vec3List Circle(const Vec3& centre, float radius, int count)
{
    Vec3List points;
    for (int i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        points.PushBack(centre + Vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius));
    }
    return points;
}

// A top-down view of 1024 x 768 pixels over the land's middle, 2000 units across.
class LandView : public CurrentViewSource
{
public:
    bool GetState(CurrentViewState& out) override
    {
        Matrix::SetLookAt(out.view, Vec3(2976.0f, 2000.0f, 2976.0f), Vec3(2976.0f, 0.0f, 2976.0f),
                          Vec3(0.0f, 0.0f, 1.0f));
        Matrix::SetOrtho(out.projection, 2000.0f * 768.0f / 1024.0f / 2.0f, 1024.0f / 768.0f, -4800.0f, 4800.0f);
        out.viewRect = ScreenRect(0, 0, 1024, 768);
        out.clientRect = out.viewRect;
        return true;
    }
};

void RebuildClosedOutlineOnTheGround(benchmark::State& state)
{
    Hills hills;
    ScopedInstall<GroundHeightHost> install(&hills);
    Shape shape;
    shape.SetPoints(Matrix(), Circle(Vec3(2976.0f, 0.0f, 2976.0f), 800.0f, 200), std::vector<float>(200, 0.3f), true,
                    nullptr);
    shape.SetChannelCount(1);
    for (auto _ : state) {
        shape.Rebuild(GroundHeightHost::kEverything, 0.0f, 0);
        benchmark::DoNotOptimize(shape.GetCurve().length);
    }
    state.counters["curve points"] = static_cast<double>(shape.GetCurve().points.Size());
}
BENCHMARK(RebuildClosedOutlineOnTheGround)->Unit(benchmark::kMillisecond);

void PickPointsOfSelectedOutlines(benchmark::State& state)
{
    LandView view;
    ScopedInstall<CurrentViewSource> install(&view);
    std::vector<Shape> shapes(50);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Vec3 centre(2100.0f + static_cast<float>(i % 10) * 180.0f, 0.0f,
                          2300.0f + static_cast<float>(i / 10) * 300.0f);
        shapes[i].SetPoints(Matrix(), Circle(centre, 70.0f, 40), {}, true, nullptr);
        shapes[i].Rebuild(0, 0.0f, -1);
    }
    // The cursor near a point of the middle outline.
    const Vec3 target(2100.0f + 4 * 180.0f + 70.0f, 0.0f, 2300.0f + 2 * 300.0f + 3.0f);
    int hits = 0;
    for (auto _ : state) {
        RayQuery query(target + Vec3(0.0f, 5000.0f, 0.0f), target - Vec3(0.0f, 5000.0f, 0.0f), RayQuery::kEverything);
        for (const Shape& shape : shapes)
            shape.HitTestPoints(query, nullptr);
        hits += query.HasHit() ? 1 : 0;
        benchmark::DoNotOptimize(query.hitPart);
    }
    state.counters["hit"] = hits > 0 ? 1.0 : 0.0;
}
BENCHMARK(PickPointsOfSelectedOutlines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
