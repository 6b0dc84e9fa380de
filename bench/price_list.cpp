// The price list at the size of a large landscape's: 10,000 price lines read
// from memory (a ".lst" file or a landscape file's tail), and the totals of a
// material list of 10,000 items, imperial and metric. One iteration is the
// whole list. Then the material list of a landscape of 10,000 objects: built
// alone, and built, laid out and painted once in the list window; and a list
// of 60 items printed to a PDF file.

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/PriceList.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "catalog/MatListWin.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/MemoryDataStream.h"
#include "platform/settings/MemorySettingsStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kItems = 10000;
constexpr int kCategories = 20;

// Lines as users keep them: every item priced, a third with a label of their
// own, CR LF line ends and a blank line now and then.
const std::string& PriceText()
{
    static const std::string text = [] {
        std::string lines;
        for (int i = 0; i < kItems; ++i) {
            lines += "Category " + std::to_string(i % kCategories) + "\t";
            lines += "Material number " + std::to_string(i) + "\t";
            if (i % 3 == 0)
                lines += "Custom description of material " + std::to_string(i);
            lines += "\t$" + std::to_string(i % 500) + "." + std::to_string(10 + i % 90) + "\r\n";
            if (i % 100 == 99)
                lines += "\r\n";
        }
        return lines;
    }();
    return text;
}

void BM_ParsePriceLines(benchmark::State& state)
{
    const std::string& text = PriceText();
    MemoryDataStream stream;
    stream.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PriceList list;
    for (auto _ : state) {
        stream.Seek(0);
        list.Parse(stream);
        benchmark::DoNotOptimize(list.GetCategories().data());
    }
    state.counters["items"] = static_cast<double>(list.GetCategories().size() * (kItems / kCategories));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParsePriceLines)->Unit(benchmark::kMillisecond);

// A material list of 10,000 items of every unit kind, priced from the list.
void BM_ComputeTotals(benchmark::State& state)
{
    MemorySettingsStore store;
    Settings settings(store);
    settings.SetMetric(state.range(0) != 0);
    PriceList prices;
    prices.ParseText(PriceText());
    PriceList materials;
    const int kinds[] = {0, 1, 5, 6};
    for (int i = 0; i < kItems; ++i) {
        materials.AddMaterialItem(prices, "Category " + std::to_string(i % kCategories),
                                  "Material number " + std::to_string(i), 12.5f * static_cast<float>(i % 977 + 1),
                                  kinds[i % 4]);
    }
    for (auto _ : state) {
        materials.ComputeTotals();
        benchmark::DoNotOptimize(materials.GetTotal());
    }
}
BENCHMARK(BM_ComputeTotals)->Arg(0)->Arg(1)->ArgName("metric")->Unit(benchmark::kMillisecond);

// ---- The material list of a landscape ----

constexpr int kObjects = 10000;

// An object that adds two entries to material lists, as a fence adds its length and its posts: 20 categories of
// 250 materials in all, so the list merges many contributions into each item.
class ListedObject : public Object
{
public:
    explicit ListedObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

    void AddToMaterialList() override
    {
        Scene* scene = Scene::Get();
        scene->AddMaterialItem(category, material, 120.0f, 1);
        scene->AddMaterialItem(category, material + " posts", 1.0f, 0);
    }
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    std::string category;
    std::string material;
    Box bounds;
};

int listedClassId = 0;

struct Landscape
{
    Landscape()
    {
        static const bool registered = [] {
            InstallDocumentClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            static ClassTableEntry entry("ListedObject", listedClassId, CreateInstance<ListedObject>);
            entry.SetClassId(ClassRegistry::Get().Register(&entry));
            return true;
        }();
        (void)registered;
        App::Get().ResetForTests();
        scene = Scene::Create();
        scene->GetPriceList().ParseText(PriceText());
        for (int i = 0; i < kObjects; ++i) {
            auto* object = static_cast<ListedObject*>(App::Get().CreateObject(listedClassId));
            object->category = "Category " + std::to_string(i % kCategories);
            object->material = "Material number " + std::to_string(i % 250 * kCategories + i % kCategories);
            scene->AddObject(object, true);
        }
    }
    ~Landscape() { App::Get().ResetForTests(); }

    Scene* scene = nullptr;
};

Landscape& TheLandscape()
{
    static Landscape landscape;
    return landscape;
}

void BM_BuildMaterialList(benchmark::State& state)
{
    Scene* scene = TheLandscape().scene;
    PriceList list;
    for (auto _ : state) {
        scene->BuildMaterialList(list);
        benchmark::DoNotOptimize(list.GetTotal());
    }
    state.counters["items"] = static_cast<double>(list.GetCategories().size() * list.GetCategories()[0].items.size());
}
BENCHMARK(BM_BuildMaterialList)->Unit(benchmark::kMillisecond);

// What opening the list costs: the list built, the window laid out and painted once (600 x 400 pixels).
void BM_BuildLayOutAndPaintMaterialList(benchmark::State& state)
{
    Scene* scene = TheLandscape().scene;
    PriceList list;
    MatListWin window(nullptr, list);
    window.resize(600, 400);
    for (auto _ : state) {
        scene->BuildMaterialList(list);
        window.ListChanged();
        const QImage picture = window.Picture();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_BuildLayOutAndPaintMaterialList)->Unit(benchmark::kMillisecond);

// A list of 60 items in three categories printed to a PDF file (two pages on letter paper).
void BM_PrintSixtyItemsToPdf(benchmark::State& state)
{
    PriceList list;
    PriceList prices;
    for (int i = 0; i < 60; ++i)
        list.AddMaterialItem(prices, "Category " + std::to_string(i % 3), "Item " + std::to_string(i), 1.0f, 0);
    list.ComputeTotals();
    MatListWin window(nullptr, list);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (!window.Print(printer, "Bench"))
            state.SkipWithError("the list was not printed");
    }
}
BENCHMARK(BM_PrintSixtyItemsToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Painting into pictures and printing to files needs no screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
