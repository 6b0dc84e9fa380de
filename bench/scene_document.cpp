// The scene document at the size of a large landscape: 10,000 objects queued for addition and committed at once,
// then deleted as one undoable action, the deletion undone and redone. Goals: the commit under 20 ms; the
// deletion, the undo and the redo under 50 ms each.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "objects/ObjectClasses.h"
#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/document/undo/DeleteAction.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "tools/ToolClasses.h"

namespace {

constexpr int kObjects = 10000;

// A placed box with the priorities of one of six classes, as a landscape mixes them.
class BenchObject : public Object
{
public:
    explicit BenchObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

    uint32_t GetUpdatePriority() const override { return updatePriority; }
    uint32_t GetRenderPriority() const override { return renderPriority; }
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    uint32_t updatePriority = kDefaultUpdatePriority;
    uint32_t renderPriority = kDefaultRenderPriority;
    Box bounds{Vec3(0, 0, 0), Vec3(1, 1, 1)};
};

int benchClassId = 0;

void RegisterClasses()
{
    static const bool registered = [] {
        InstallDocumentClasses();
        InstallObjectClasses();
        InstallToolClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        static ClassTableEntry entry("BenchObject", benchClassId, CreateInstance<BenchObject>);
        entry.SetClassId(ClassRegistry::Get().Register(&entry));
        return true;
    }();
    (void)registered;
}

// A fresh application with a scene and the objects made (in the object table, not yet in the scene).
struct Landscape
{
    Landscape()
    {
        RegisterClasses();
        App::Get().ResetForTests();
        scene = Scene::Create();
        const uint32_t updates[] = {0x0A000000u, 0x0D000000u, 0x0E000000u, 0x0E000000u, 0x10000000u, 0x0C000000u};
        const uint32_t renders[] = {0x05000000u, 0x07000000u, 0x07000000u, 0x08000000u, 0x03000000u, 0x07000000u};
        objects.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            auto* object = static_cast<BenchObject*>(App::Get().CreateObject(benchClassId));
            object->updatePriority = updates[i % 6];
            object->renderPriority = renderPriority(renders, i);
            objects.push_back(object);
        }
    }
    ~Landscape() { App::Get().ResetForTests(); }

    static uint32_t renderPriority(const uint32_t* renders, int i) { return renders[(i / 7) % 6]; }
    void Queue()
    {
        for (Object* object : objects)
            scene->AddObject(object);
    }

    Scene* scene = nullptr;
    std::vector<Object*> objects;
};

void BM_QueueAdditions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto landscape = std::make_unique<Landscape>();
        state.ResumeTiming();
        landscape->Queue();
        state.PauseTiming();
        landscape.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueueAdditions)->Unit(benchmark::kMillisecond);

void BM_CommitAdditions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto landscape = std::make_unique<Landscape>();
        landscape->Queue();
        state.ResumeTiming();
        landscape->scene->CommitChanges(true);
        // Both orders read once, so the insertions they hold back are merged within the time.
        benchmark::DoNotOptimize(landscape->scene->GetObjects().GetUpdateObject(0));
        benchmark::DoNotOptimize(landscape->scene->GetObjects().GetRenderObject(0));
        state.PauseTiming();
        if (landscape->scene->GetObjects().GetCount() != kObjects)
            state.SkipWithError("not every object was added");
        landscape.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitAdditions)->Unit(benchmark::kMillisecond);

// steps: 0 the deletion pushed, 1 then undone, 2 then redone; only the last step is timed.
void RunDeletion(benchmark::State& state, int timedStep)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto landscape = std::make_unique<Landscape>();
        landscape->Queue();
        landscape->scene->CommitChanges(true);
        benchmark::DoNotOptimize(landscape->scene->GetObjects().GetRenderObject(0));
        App& app = App::Get();
        for (int step = 0; step <= timedStep; ++step) {
            if (step == timedStep)
                state.ResumeTiming();
            if (step == 0)
                app.AddUndoAction(std::make_unique<DeleteAction>(landscape->objects, Scene::kDeleteStringId));
            else if (step == 1)
                app.Undo();
            else
                app.Redo();
            benchmark::DoNotOptimize(landscape->scene->GetObjects().GetCount());
            if (step == timedStep)
                state.PauseTiming();
        }
        const int expected = timedStep == 1 ? kObjects : 0;
        if (landscape->scene->GetObjects().GetCount() != expected)
            state.SkipWithError("the scene does not hold what the step left");
        landscape.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteAsOneAction(benchmark::State& state)
{
    RunDeletion(state, 0);
}
BENCHMARK(BM_DeleteAsOneAction)->Unit(benchmark::kMillisecond);

void BM_UndoDeletion(benchmark::State& state)
{
    RunDeletion(state, 1);
}
BENCHMARK(BM_UndoDeletion)->Unit(benchmark::kMillisecond);

void BM_RedoDeletion(benchmark::State& state)
{
    RunDeletion(state, 2);
}
BENCHMARK(BM_RedoDeletion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
