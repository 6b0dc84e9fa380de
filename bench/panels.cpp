// The side panel at the size of a large selection: the panel built for 500 selected objects of one class (their
// lists merged, one group window per record made; goal: under 30 ms), the same panel given another 500 objects of
// that class (merged again and refreshed in place; goal: under 5 ms), and one step of a slider drag applied to 100
// selected objects with the panel refreshed (goal: under 5 ms, within a 60 Hz frame with the redraw).
// The per-class panels over a new landscape, each beside the plain panel over the same selection in the same run:
// the region's panel refreshed with its rules over 500 selected regions in control-point editing, a point of each
// picked (goal: under 5 ms); the panel refreshed in place as the selection moves between two regions (goal: under
// 10 ms); the pond's panel refreshed over one pond of 65,536 points, every point selected in control-point editing
// (the per-point and per-segment rules; goal: under 50 ms).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/base/App.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "app/document/Scene.h"
#include "app/document/objects/ControlPointRef.h"
#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "bench/BenchLot.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/math/Vec3List.h"
#include "objects/terrain/ground/Region.h"
#include "objects/water/Pond.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/ValueGroups.h"

namespace {

// The records of a panel of middling size: a title, three sections and 24 values of the common types.
PropList Records()
{
    PropList list;
    list.Add(Prop(1, "Edit Bench", Prop::kTypeTitle, "", ""));
    int id = 10;
    for (int s = 0; s < 3; ++s) {
        list.Add(Prop(2 + s, "Part " + std::to_string(s), Prop::kTypeSection, s ? "1" : "", ""));
        list.Add(Prop::FloatNumber(id++, 1, 48.0f, 2, 0.0f, 1200.0f, "Length"));
        list.Add(Prop::FloatNumber(id++, 2, 45.0f, 0, 0.0f, 360.0f, "Angle"));
        list.Add(Prop::IntNumber(id++, 5, 0, 10, "Count"));
        list.Add(Prop(id++, "name", Prop::kTypeString, "Name", ""));
        list.Add(Prop::Int(id++, 1, Prop::kTypeCheck, "Visible"));
        list.Add(Prop::Int(id++, 1, Prop::kTypeList, "Kind,One,Two,Three"));
        list.Add(Prop::Unsigned(id++, 0xFF808080u, Prop::kTypeColor, "Color"));
        list.Add(Prop(id++, "one,two", Prop::kTypeInfo, "", ""));
    }
    return list;
}

// An object whose properties are values by id.
class BenchObject : public Object
{
public:
    explicit BenchObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}
    void GetProps(PropList& list) override
    {
        static const PropList records = Records();
        list = records;
        for (Prop& prop : list)
            if (const auto found = values.find(prop.id); found != values.end())
                prop.value = found->second;
    }
    void GetPropertyText(int id, std::string& text, PropBlob*) override
    {
        const auto found = values.find(id);
        text = found == values.end() ? std::string() : found->second;
    }
    void SetPropertyText(int id, const std::string& text, const PropBlob*) override { values[id] = text; }

    std::map<int, std::string> values;
    Box bounds{Vec3(0, 0, 0), Vec3(1, 1, 1)};
};

int benchClassId = 0;

// The classes of the program's libraries, as the landscape of the per-class panels registers them.
constexpr SceneClasses kClasses{.engine = true, .tools = true};

void RegisterClasses()
{
    static const bool registered = [] {
        // A lot registers the program's classes (once a program) and is taken down again.
        {
            SceneLot lot(kClasses);
        }
        static ClassTableEntry entry("BenchObject", benchClassId, CreateInstance<BenchObject>);
        entry.SetClassId(ClassRegistry::Get().Register(&entry));
        return true;
    }();
    (void)registered;
}

// A fresh application with count objects, every third with its own length so the merge finds differing values.
struct Selection
{
    explicit Selection(int count)
    {
        RegisterClasses();
        App::Get().ResetForTests();
        for (int i = 0; i < count; ++i) {
            auto* object = static_cast<BenchObject*>(App::Get().CreateObject(benchClassId));
            if (i % 3 == 0)
                object->values[10] = Prop::FormatFloat(static_cast<float>(i));
            objects.push_back(object);
        }
    }
    ~Selection() { App::Get().ResetForTests(); }
    std::vector<Object*> Part(size_t from, size_t count) const
    {
        return std::vector<Object*>(objects.begin() + static_cast<long>(from),
                                    objects.begin() + static_cast<long>(from + count));
    }
    std::vector<Object*> objects;
};

void BM_BuildThePanelFor500Objects(benchmark::State& state)
{
    Selection selection(500);
    for (auto _ : state) {
        PropDlg panel(selection.objects);
        panel.CreateControls();
        benchmark::DoNotOptimize(panel.FindGroup(10));
    }
}
BENCHMARK(BM_BuildThePanelFor500Objects)->Unit(benchmark::kMillisecond);

void BM_SetObjectsForAnother500(benchmark::State& state)
{
    Selection selection(1000);
    const std::vector<Object*> first = selection.Part(0, 500);
    const std::vector<Object*> second = selection.Part(500, 500);
    PropDlg panel(first);
    panel.CreateControls();
    bool flip = false;
    for (auto _ : state) {
        panel.SetObjects(flip ? first : second);
        flip = !flip;
    }
}
BENCHMARK(BM_SetObjectsForAnother500)->Unit(benchmark::kMillisecond);

void BM_OneSliderStepOn100Objects(benchmark::State& state)
{
    Selection selection(100);
    PropDlg panel(selection.objects);
    panel.CreateControls();
    auto* group = dynamic_cast<UIFloatGroup*>(panel.FindGroup(10));
    if (!group) {
        state.SkipWithError("no slider");
        return;
    }
    auto* slider = group->GetSlider();
    int32_t position = 0;
    for (auto _ : state) {
        position = (position + 7) % 100;
        slider->MoveTo(position, true);
    }
    slider->MoveTo(position, false);
}
BENCHMARK(BM_OneSliderStepOn100Objects)->Unit(benchmark::kMillisecond);

// ---- The per-class panels

// A new landscape on the software device; null scene without one.
struct PanelLot : SceneLot
{
    PanelLot() : SceneLot(kClasses)
    {
        if (Open())
            scene->Update();
    }
    ~PanelLot() { Close(); }

    template <class T>
    T* Add(int classId)
    {
        auto* object = static_cast<T*>(App::Get().CreateObject(classId));
        scene->AddObject(object);
        return object;
    }
    // A four-point region of side 40 with its corner at (x, z).
    Region* AddRegion(float x, float z)
    {
        auto* region = Add<Region>(ClassIds::Region);
        region->Init(Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + 40), Vec3(x + 40, 0, z + 40), Vec3(x + 40, 0, z)},
                     std::vector<float>(4, 1.0f), 36.0f);
        return region;
    }
};

// The panel over the objects: 0 the plain panel, 1 the class's own (with its enable rules).
std::unique_ptr<PropDlg> PanelOver(const std::vector<Object*>& objects, bool own)
{
    if (!own) {
        auto plain = std::make_unique<PropDlg>(objects);
        plain->CreateControls();
        return plain;
    }
    std::unique_ptr<PropertyPanel> made =
        PanelFactory::Instance().CreateForObjects(objects.front()->GetClassId(), objects);
    return std::unique_ptr<PropDlg>(dynamic_cast<PropDlg*>(made.release()));
}

void BM_RefreshOver500RegionsInPointEditing(benchmark::State& state)
{
    PanelLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    std::vector<Object*> regions;
    std::vector<ControlPointRef> points;
    for (int i = 0; i < 500; ++i) {
        Region* region = lot.AddRegion(200.0f + 60.0f * static_cast<float>(i % 25), 200.0f + 60.0f * (i / 25.0f));
        regions.push_back(region);
        points.emplace_back(region, i % 4);
    }
    lot.scene->Select(regions);
    lot.scene->SetSubObjectMode(true);
    lot.scene->SelectPoints(points);
    std::unique_ptr<PropDlg> panel = PanelOver(regions, state.range(0) != 0);
    for (auto _ : state)
        panel->Refresh();
    panel.reset();
    lot.scene->SetSubObjectMode(false);
}
BENCHMARK(BM_RefreshOver500RegionsInPointEditing)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RefreshInPlaceBetweenTwoRegions(benchmark::State& state)
{
    PanelLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    Region* first = lot.AddRegion(400.0f, 400.0f);
    Region* second = lot.AddRegion(600.0f, 400.0f);
    lot.scene->Select({first});
    std::unique_ptr<PropDlg> panel = PanelOver({first}, state.range(0) != 0);
    bool flip = false;
    for (auto _ : state) {
        panel->SetObjects({flip ? first : second});
        flip = !flip;
    }
}
BENCHMARK(BM_RefreshInPlaceBetweenTwoRegions)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RefreshOverA65536PointPondEveryPointSelected(benchmark::State& state)
{
    PanelLot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    constexpr int kPoints = 65536;
    Vec3List outline;
    for (int i = 0; i < kPoints; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / kPoints;
        outline.PushBack(Vec3(1200.0f + 800.0f * std::cos(angle), 0.0f, 1200.0f + 800.0f * std::sin(angle)));
    }
    auto* pond = lot.Add<Pond>(ClassIds::Pond);
    pond->Init(outline, std::vector<float>(kPoints, 1.0f), 24.0f, 12.0f, false, "", true, 36.0f);
    std::vector<ControlPointRef> points;
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(pond, i);
    lot.scene->Select({pond});
    lot.scene->SetSubObjectMode(true);
    lot.scene->SelectPoints(points);
    std::unique_ptr<PropDlg> panel = PanelOver({pond}, state.range(0) != 0);
    for (auto _ : state)
        panel->Refresh();
    panel.reset();
    lot.scene->SetSubObjectMode(false);
}
BENCHMARK(BM_RefreshOverA65536PointPondEveryPointSelected)
    ->ArgName("own")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    QApplication::setFont(UIValues::Font());
    auto skin = std::make_unique<UISkin>();
    InstallPanels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    skin.reset();
    return 0;
}
