// The editing tools on every mouse move, over a view seen from straight above (one unit a pixel):
//   - the hover pick of the Move tool over 5,000 objects that answer their pick inside their box, with the scene's
//     pick index and, in the same run, with every ray asking every object (goal: under 1 ms a move);
//   - one drag step of the Move tool with 1,000 selected objects (goal: under 5 ms);
//   - the point pick of the control-point tool over 50 selected outlines of 200 points (goal: under 2 ms);
//   - the selection marks of 1,000 top-level groups queued and drawn in one frame (reported);
//   - one step of the walkthrough's walker with the Up arrow held over 1,000 objects: its ground ray through the
//     scene's pick with the walkable-class filter, the camera and the still frame (goal: under 1 ms).

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Plane.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tools/ToolClasses.h"
#include "tools/points/SubSelectTool.h"
#include "tools/select/SelectTool.h"
#include "tools/transform/TransformTool.h"
#include "tools/walkthrough/LiveviewTool.h"
#include "core/base/FrameClock.h"
#include "platform/input/VirtualKeys.h"

namespace {

bool boxesBounded = true;

// A box standing on the ground, picked by its box; its control points (an outline) picked within 3 units.
class BenchThing : public Object
{
public:
    explicit BenchThing(const ObjectHandle& ownHandle) : Object(ownHandle) {}

    bool IsPickBoundedByBox() const override { return boxesBounded; }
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
        rect = ScreenRect(static_cast<int32_t>(bounds.min.x), static_cast<int32_t>(bounds.min.z),
                          static_cast<int32_t>(bounds.max.x), static_cast<int32_t>(bounds.max.z));
        return true;
    }
    void HitTestPoints(RayQuery& query) override
    {
        if (!query.bounds.Intersects(pointBounds))
            return;
        for (size_t i = 0; i < points.size(); ++i) {
            const float dx = points[i].x - query.start.x;
            const float dz = points[i].z - query.start.z;
            if (dx * dx + dz * dz <= 9.0f)
                query.RecordHit(this, points[i], Vec3(0, 1, 0), query.start.y - points[i].y, static_cast<int>(i), 0);
        }
    }
    void HitTestSegments(RayQuery&) override {}
    int GetNumPoints() override { return static_cast<int>(points.size()); }
    bool IsPointSelected(int index) override { return selected[static_cast<size_t>(index)]; }
    void SetPointSelected(int index, bool select) override { selected[static_cast<size_t>(index)] = select; }

    Box bounds;
    Box pointBounds;
    Matrix transform;
    std::vector<Vec3> points;
    std::vector<bool> selected;
};

// The view from straight above: the client point (x, y) looks down on (x, ·, y).
class TopDownHost : public ToolHost
{
public:
    bool ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint) override
    {
        nearPoint = Vec3(static_cast<float>(point.x), 10000.0f, static_cast<float>(point.y));
        farPoint = Vec3(static_cast<float>(point.x), -10000.0f, static_cast<float>(point.y));
        return true;
    }
    bool ProjectToScreen(const Vec3& world, ScreenPoint& out) override
    {
        out = ScreenPoint(static_cast<int32_t>(world.x), static_cast<int32_t>(world.z));
        return true;
    }
    bool ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane, bool first,
                       Vec3& displacement) override
    {
        Vec3 nearPoint, farPoint, hit;
        ScreenToRay(cursor, nearPoint, farPoint);
        if (first)
            plane = Plane::FromPointNormal(pickPoint, Vec3(0, 1, 0));
        displacement = Vec3(0, 0, 0);
        if (!IntersectLinePlane(nearPoint, farPoint, plane, hit))
            return false;
        if (first)
            anchor = hit;
        displacement = hit - anchor;
        return true;
    }
};

int thingClassId = 0;

void RegisterClasses()
{
    static const bool registered = [] {
        InstallDocumentClasses();
        InstallToolClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        static ClassTableEntry thing("BenchThing", thingClassId, CreateInstance<BenchThing>);
        thing.SetClassId(ClassRegistry::Get().Register(&thing));
        return true;
    }();
    (void)registered;
}

// What every benchmark stands on: the view host and the settings (no snapping, highlighting on).
struct Setup
{
    Setup()
    {
        RegisterClasses();
        settings.gridSnap = false;
        settings.angleSnap = false;
        settings.SetHighlighting(true);
        App::Get().ResetForTests();
        scene = Scene::Create();
    }
    ~Setup() { App::Get().ResetForTests(); }

    BenchThing* AddThing(const Vec3& centre, float half)
    {
        auto* thing = static_cast<BenchThing*>(App::Get().CreateObject(thingClassId));
        thing->bounds = Box(centre - Vec3(half, 0, half), centre + Vec3(half, 2 * half, half));
        scene->AddObject(thing);
        return thing;
    }

    TopDownHost host;
    ScopedInstall<ToolHost> install{&host};
    MemorySettingsStore store;
    Settings settings{store};
    Scene* scene = nullptr;
};

// 5,000 boxes on a lattice 100 apart; the cursor hovers over a different spot each move.
void BM_HoverPick(benchmark::State& state)
{
    boxesBounded = state.range(0) != 0;
    Object::BoundsChanged();
    Setup setup;
    constexpr int kSide = 71;
    for (int i = 0; i < 5000; ++i)
        setup.AddThing(Vec3((i % kSide) * 100.0f + 50.0f, 0.0f, (i / kSide) * 100.0f + 50.0f), 20.0f);
    setup.scene->CommitChanges(false);
    Tool* tool = setup.scene->SetTool(ClassIds::MoveTool);
    // The hover picks: over a box's middle the box is highlighted.
    tool->OnMouseMove(ScreenPoint(150, 50));
    if (setup.scene->GetHighlighted().IsNull())
        state.SkipWithError("the hover picked nothing");
    int step = 0;
    for (auto _ : state) {
        const ScreenPoint at((step * 37) % (kSide * 100), (step * 53) % 7000);
        benchmark::DoNotOptimize(tool->OnMouseMove(at));
        ++step;
    }
    state.SetLabel(boxesBounded ? "pick index" : "every object");
}
BENCHMARK(BM_HoverPick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// 1,000 selected boxes dragged by one of them.
void BM_MoveDragStep(benchmark::State& state)
{
    boxesBounded = true;
    Object::BoundsChanged();
    Setup setup;
    std::vector<Object*> selection;
    for (int i = 0; i < 1000; ++i)
        selection.push_back(setup.AddThing(Vec3((i % 32) * 100.0f + 50.0f, 0.0f, (i / 32) * 100.0f + 50.0f), 20.0f));
    setup.scene->CommitChanges(false);
    setup.scene->Select(selection);
    Tool* tool = setup.scene->SetTool(ClassIds::MoveTool);
    tool->OnLButtonDown(ScreenPoint(50, 50));
    tool->OnMouseMove(ScreenPoint(60, 60));
    const auto* mover = static_cast<const TransformTool*>(tool);
    if (mover->GetRecords().size() != selection.size() || !mover->IsDragStarted())
        state.SkipWithError("the drag did not start");
    int step = 0;
    for (auto _ : state) {
        tool->OnMouseMove(ScreenPoint(60 + step % 200, 60 + (step * 3) % 200));
        ++step;
    }
    tool->OnLButtonUp(ScreenPoint(60, 60));
}
BENCHMARK(BM_MoveDragStep)->Unit(benchmark::kMicrosecond);

// 50 selected outlines of 200 points each, picked under the cursor.
void BM_PointPick(benchmark::State& state)
{
    boxesBounded = true;
    Object::BoundsChanged();
    Setup setup;
    std::vector<Object*> selection;
    for (int o = 0; o < 50; ++o) {
        BenchThing* thing = setup.AddThing(Vec3(o * 150.0f, 0.0f, 0.0f), 10.0f);
        thing->pointBounds.Reset();
        for (int p = 0; p < 200; ++p) {
            const float angle = p * 0.0314159f;
            const Vec3 point(o * 150.0f + 60.0f * std::cos(angle), 0.0f, 60.0f * std::sin(angle));
            thing->points.push_back(point);
            thing->pointBounds.Extend(point);
        }
        thing->pointBounds.min.y -= 1.0f;
        thing->pointBounds.max.y += 1.0f;
        thing->selected.assign(200, false);
        selection.push_back(thing);
    }
    setup.scene->CommitChanges(false);
    setup.scene->Select(selection);
    setup.scene->SetSubObjectMode(true);
    auto* tool = static_cast<SubSelectTool*>(setup.scene->SetTool(ClassIds::SubSelectTool));
    std::vector<PointHit> hits;
    // A ray through a point finds it.
    tool->PickPoints(ScreenPoint(60, 0), hits, nullptr, nullptr, nullptr, true);
    if (hits.empty())
        state.SkipWithError("the point pick found nothing");
    int step = 0;
    for (auto _ : state) {
        int selected = 0;
        int unselected = 0;
        bool edge = false;
        tool->PickPoints(ScreenPoint((step * 37) % 7500, (step * 11) % 120 - 60), hits, &selected, &unselected, &edge,
                         true);
        benchmark::DoNotOptimize(hits.data());
        ++step;
    }
}
BENCHMARK(BM_PointPick)->Unit(benchmark::kMicrosecond);

// 1,000 selected top-level groups of two boxes each draw their marks.
void BM_GroupMarks(benchmark::State& state)
{
    boxesBounded = true;
    Object::BoundsChanged();
    Setup setup;
    std::vector<Group*> groups;
    for (int g = 0; g < 1000; ++g) {
        BenchThing* a = setup.AddThing(Vec3((g % 32) * 100.0f, 0.0f, (g / 32) * 100.0f), 10.0f);
        BenchThing* b = setup.AddThing(Vec3((g % 32) * 100.0f + 30.0f, 0.0f, (g / 32) * 100.0f), 10.0f);
        auto* group = static_cast<Group*>(App::Get().CreateObject(ClassIds::Group));
        group->SetMembers({a, b});
        setup.scene->AddObject(group);
        group->SetSelected(true);
        groups.push_back(group);
    }
    setup.scene->CommitChanges(false);
    ViewMatrix camera;
    Matrix projection;
    for (auto _ : state) {
        DrawContext context(camera, projection, ScreenRect(0, 0, 3200, 3200));
        for (Group* group : groups)
            group->Draw(context);
        context.FlushRenderItems();
    }
    RenderList::Get().Clear();
}
BENCHMARK(BM_GroupMarks)->Unit(benchmark::kMicrosecond);

// The walker's view: the Up arrow held, the perspective camera at walking height looking north.
class WalkingHost : public TopDownHost
{
public:
    bool IsKeyHeld(int virtualKey) override { return virtualKey == VirtualKey::Up; }
    bool GetCamera(Vec3& outEye, Vec3& outTarget) override
    {
        outEye = eye;
        outTarget = target;
        return true;
    }
    void SetCamera(const Vec3& newEye, const Vec3& newTarget) override
    {
        eye = newEye;
        target = newTarget;
    }
    Vec3 eye{1600.0f, 60.0f, 100.0f};
    Vec3 target{1600.0f, 60.0f, 200.0f};
};

// 1,000 boxes on a lattice 100 apart; the walker walks north through them, a frame of 16 ms a step (and is put back
// at the start every 1,000 steps, so that it stays among them).
void BM_WalkingStep(benchmark::State& state)
{
    boxesBounded = true;
    Object::BoundsChanged();
    Setup setup;
    WalkingHost walking;
    ScopedInstall<ToolHost> walkingInstall{&walking};
    for (int i = 0; i < 1000; ++i)
        setup.AddThing(Vec3((i % 32) * 100.0f + 50.0f, 0.0f, (i / 32) * 100.0f + 50.0f), 20.0f);
    setup.scene->CommitChanges(false);
    setup.settings.soundVolume = 0;
    FrameClock::SetTimeStep(0.016f);
    FrameClock::SetRunningTime(10.0f);
    auto* tool = static_cast<LiveviewTool*>(setup.scene->SetTool(ClassIds::LiveviewTool));
    if (!tool)
        state.SkipWithError("no walkthrough tool");
    int step = 0;
    for (auto _ : state) {
        if (++step % 1000 == 0) {
            state.PauseTiming();
            walking.eye = Vec3(1600.0f, 60.0f, 100.0f);
            walking.target = Vec3(1600.0f, 60.0f, 200.0f);
            tool->Activate();
            state.ResumeTiming();
        }
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 0.016f);
        tool->Update();
        tool->AfterUpdate();
    }
    benchmark::DoNotOptimize(walking.eye);
}
BENCHMARK(BM_WalkingStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
