// The scene object list at the size of a large landscape: 10,000 objects (a 100 x 100 grid of boxes, 100 units
// apart, with the update and render priorities of six classes) added to a list, then one pick under the mouse and
// one rectangle selection over them, as the mouse events run them. Goals: adding under 20 ms, a pick under 1 ms,
// a rectangle selection under 5 ms.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"

namespace {

constexpr int kSide = 100;
constexpr float kSpacing = 100.0f;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A placed box: what a model object answers, without the model.
class BoxObject : public Object
{
public:
    BoxObject(const ObjectHandle& ownHandle, const Vec3& centre, uint32_t update, uint32_t render)
        : Object(ownHandle), updatePriority(update), renderPriority(render)
    {
        bounds = Box(centre - Vec3(20, 0, 20), centre + Vec3(20, 40, 20));
        transform.SetTranslation(centre);
    }

    uint32_t GetUpdatePriority() const override { return updatePriority; }
    uint32_t GetRenderPriority() const override { return renderPriority; }
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return transform; }
    void SetTransform(const Matrix& matrix) override { transform = matrix; }
    void HitTest(RayQuery& query) override
    {
        if (!query.Accepts(this) || !query.bounds.Intersects(bounds))
            return;
        Vec3 point;
        if (IntersectRayBox(bounds, query.start, query.dir, query.length, &point))
            query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), 0, 0);
    }
    bool GetScreenRect(ScreenRect& rect) override
    {
        const Vec3 corners[8] = {
            {bounds.min.x, bounds.min.y, bounds.min.z}, {bounds.max.x, bounds.min.y, bounds.min.z},
            {bounds.min.x, bounds.max.y, bounds.min.z}, {bounds.max.x, bounds.max.y, bounds.min.z},
            {bounds.min.x, bounds.min.y, bounds.max.z}, {bounds.max.x, bounds.min.y, bounds.max.z},
            {bounds.min.x, bounds.max.y, bounds.max.z}, {bounds.max.x, bounds.max.y, bounds.max.z},
        };
        return ScreenRectOfPointsInView(Matrix(), corners, 8, sizeof(Vec3), rect);
    }

private:
    uint32_t updatePriority;
    uint32_t renderPriority;
    Box bounds;
    Matrix transform;
};

// The view above the middle of the grid, looking down at it at an angle; the source copies it, as the view's
// source copies its stored matrices.
class GridView : public CurrentViewSource
{
public:
    bool GetState(CurrentViewState& out) override;
};

bool GridView::GetState(CurrentViewState& out)
{
    static const CurrentViewState state = [] {
        CurrentViewState made;
        const float middle = kSide * kSpacing * 0.5f;
        Matrix::SetLookAt(made.view, Vec3(middle, 6000.0f, middle - 6000.0f), Vec3(middle, 0.0f, middle),
                          Vec3(0, 1, 0));
        Matrix::SetPerspective(made.projection, 0.8f, static_cast<float>(kWidth) / kHeight, 10.0f, 100000.0f);
        made.viewRect = ScreenRect(0, 0, kWidth, kHeight);
        made.clientRect = made.viewRect;
        return made;
    }();
    out = state;
    return true;
}

const std::vector<std::unique_ptr<BoxObject>>& Objects()
{
    static const std::vector<std::unique_ptr<BoxObject>> objects = [] {
        ClassTable::RegisterAll(ClassRegistry::Get());
        // The objects live as long as the program; so does the view they are seen in.
        static GridView view;
        static ScopedInstall<CurrentViewSource> install(&view);
        // Six classes' priorities, mixed as a landscape mixes them.
        const uint32_t updates[] = {0x0A000000u, 0x0D000000u, 0x0E000000u, 0x0E000000u, 0x10000000u, 0x0C000000u};
        const uint32_t renders[] = {0x05000000u, 0x07000000u, 0x07000000u, 0x08000000u, 0x03000000u, 0x07000000u};
        std::vector<std::unique_ptr<BoxObject>> made;
        for (int i = 0; i < kSide * kSide; ++i) {
            const Vec3 centre((i % kSide + 0.5f) * kSpacing, 0.0f, (i / kSide + 0.5f) * kSpacing);
            made.push_back(std::make_unique<BoxObject>(ObjectHandle(i, static_cast<uint32_t>(i + 1)), centre,
                                                       updates[i % 6], renders[(i / 7) % 6]));
        }
        return made;
    }();
    return objects;
}

void Fill(SceneObjectList& list)
{
    for (const auto& object : Objects())
        list.Add(object.get());
}

void BM_AddObjects(benchmark::State& state)
{
    Objects();
    for (auto _ : state) {
        SceneObjectList list;
        Fill(list);
        benchmark::DoNotOptimize(list.GetUpdateObject(0));
    }
    state.counters["objects"] = static_cast<double>(Objects().size());
}
BENCHMARK(BM_AddObjects)->Unit(benchmark::kMillisecond);

// The pick under the mouse in the middle of the view: the ray from the eye through the grid's middle.
void BM_Pick(benchmark::State& state)
{
    SceneObjectList list;
    Fill(list);
    const float middle = kSide * kSpacing * 0.5f;
    const Vec3 eye(middle, 6000.0f, middle - 6000.0f);
    const Vec3 target(middle + 50.0f, 0.0f, middle + 50.0f);
    const Vec3 end = eye + (target - eye) * 2.0f;
    int hits = 0;
    for (auto _ : state) {
        RayQuery query(eye, end, RayQuery::kObjects | RayQuery::kTerrain, {}, {}, nullptr, RayQuery::kPurposeSelection);
        list.Pick(query);
        hits += query.HasHit() ? 1 : 0;
    }
    if (hits == 0)
        state.SkipWithError("the pick hit nothing");
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

// A rectangle dragged over a quarter of the view.
void BM_SelectInRect(benchmark::State& state)
{
    SceneObjectList list;
    Fill(list);
    std::vector<Object*> selected;
    for (auto _ : state) {
        selected.clear();
        list.SelectInRect(ScreenRect(kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4), selected);
        benchmark::DoNotOptimize(selected.data());
    }
    state.counters["selected"] = static_cast<double>(selected.size());
    if (selected.empty())
        state.SkipWithError("the rectangle selected nothing");
}
BENCHMARK(BM_SelectInRect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
