// Writing and reading back a property file of 100,000 keys, in memory and on
// disk. One iteration is the whole file.

#include "core/io/FileDataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/math/Vec3.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kKeys = 100000;
// The file benchmarks also run at 10,000 and 1,000,000 keys: the time per key
// stays the same.
constexpr int kMostKeys = 1000000;

// The keys, and one value of each kind: a quarter floats, ints, vectors and
// strings, as an object block mixes them.
const std::vector<std::string>& Keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        names.reserve(kMostKeys);
        for (int i = 0; i < kMostKeys; ++i)
            names.push_back("Property" + std::to_string(i));
        return names;
    }();
    return keys;
}

void WriteAll(PropertyStream& props, int count = kKeys)
{
    const auto& keys = Keys();
    for (int i = 0; i < count; ++i) {
        const char* key = keys[static_cast<size_t>(i)].c_str();
        switch (i % 4) {
        case 0:
            props.WriteFloat(key, static_cast<float>(i) * 0.37f);
            break;
        case 1:
            props.WriteInt(key, i * 1009 - 50000000);
            break;
        case 2:
            props.WriteVector(key, Vec3(static_cast<float>(i), -0.5f, 1234.25f));
            break;
        default:
            props.WriteString(key, "data\\plant\\tree\\oak_summer.ism");
            break;
        }
    }
}

int64_t ReadAll(PropertyStream& props, int count = kKeys)
{
    const auto& keys = Keys();
    int64_t found = 0;
    float f = 0;
    int32_t n = 0;
    Vec3 v;
    std::string s;
    for (int i = 0; i < count; ++i) {
        const char* key = keys[static_cast<size_t>(i)].c_str();
        switch (i % 4) {
        case 0:
            found += props.ReadFloat(key, f, 0);
            break;
        case 1:
            found += props.ReadInt(key, n, 0);
            break;
        case 2:
            found += props.ReadVector(key, v, Vec3());
            break;
        default:
            found += props.ReadString(key, s);
            break;
        }
    }
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(v);
    return found;
}

// The file once written, held in memory.
MemoryDataStream& Written()
{
    static MemoryDataStream* memory = [] {
        auto* stream = new MemoryDataStream();
        stream->Allocate(16u << 20);
        PropertyStream props(stream);
        WriteAll(props);
        const uint32_t size = stream->Tell();
        auto* exact = new MemoryDataStream();
        exact->SetData(stream->GetData(), size);
        delete stream;
        return exact;
    }();
    return *memory;
}

std::string TempPath()
{
    return (std::filesystem::temp_directory_path() / ("brellow-bench-props-" + std::to_string(getpid()))).string();
}

// A property file of count keys on disk, removed when it goes.
struct KeyFile
{
    explicit KeyFile(int count) : path(TempPath())
    {
        MemoryDataStream memory;
        memory.Allocate(64u << 20);
        PropertyStream props(&memory);
        WriteAll(props, count);
        FileDataStream file;
        file.Open(path.c_str(), "wb");
        file.Write(memory.GetData(), memory.Tell());
    }
    ~KeyFile() { std::remove(path.c_str()); }
    std::string path;
};

void BM_WriteMemory(benchmark::State& state)
{
    MemoryDataStream memory;
    memory.Allocate(16u << 20);
    for (auto _ : state) {
        memory.Seek(0);
        PropertyStream props(&memory);
        WriteAll(props);
    }
    state.counters["bytes"] = memory.Tell();
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_ReadMemory(benchmark::State& state)
{
    MemoryDataStream& memory = Written();
    for (auto _ : state) {
        memory.Seek(0);
        PropertyStream props(&memory);
        if (ReadAll(props) != kKeys)
            state.SkipWithError("a key was not read back");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_WriteFile(benchmark::State& state)
{
    const std::string path = TempPath();
    for (auto _ : state) {
        FileDataStream file;
        file.Open(path.c_str(), "wb");
        PropertyStream props(&file);
        WriteAll(props);
        file.Close();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Argument: the number of keys.
void BM_ReadFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const KeyFile keys(count);
    for (auto _ : state) {
        FileDataStream file;
        file.Open(keys.path.c_str(), "rb");
        PropertyStream props(&file);
        if (ReadAll(props, count) != count)
            state.SkipWithError("a key was not read back");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The reference for reading a file: the same file read by a plain C loop,
// fgets per line and strtod per number, with no key checks and no going back.
void BM_ReadFileFgetsStrtod(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const KeyFile keys(count);
    char line[PropertyStream::kLineSize];
    for (auto _ : state) {
        std::FILE* file = std::fopen(keys.path.c_str(), "rb");
        int64_t lines = 0;
        double sum = 0;
        while (std::fgets(line, sizeof line, file)) {
            const char* value = std::strchr(line, '=');
            if (value)
                sum += std::strtod(value + 1, nullptr);
            ++lines;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
        if (lines != count)
            state.SkipWithError("a line was not read");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A section key at the very end: SeekKey scans every line before it.
void BM_SeekLastKeyMemory(benchmark::State& state)
{
    MemoryDataStream& memory = Written();
    // The names run on to the largest file; the memory file holds the first kKeys.
    const char* last = Keys()[kKeys - 1].c_str();
    for (auto _ : state) {
        memory.Seek(0);
        PropertyStream props(&memory);
        if (!props.SeekKey(last))
            state.SkipWithError("the last key was not found");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

} // namespace

BENCHMARK(BM_WriteMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Arg(10000)->Arg(kKeys)->Arg(kMostKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileFgetsStrtod)->Arg(10000)->Arg(kKeys)->Arg(kMostKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekLastKeyMemory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
