// The price list at the size of a large landscape's: 10,000 price lines read
// from memory (a ".lst" file or a landscape file's tail), and the totals of a
// material list of 10,000 items, imperial and metric. One iteration is the
// whole list.

#include "app/document/PriceList.h"
#include "app/document/Settings.h"
#include "core/io/MemoryDataStream.h"
#include "platform/settings/MemorySettingsStore.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
