// Opening a package of 10,000 entries and finding its files: the entry table
// read and sorted, look-ups by name, whole files read out of the package, and
// the same through the data file system (which asks the loose files first).

#include "core/io/DataFileSystem.h"
#include "core/io/DataPackage.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PackageWriter.h"
#include "core/text/PathUtils.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 10000;
// Every entry holds this many bytes, so the package carries 10,000 x 256 = 2,560,000 bytes of
// contents besides its entry table.
constexpr std::size_t kFileSize = 256;

// A home folder with "data/default/" and "data/bench.dat" of kEntries files,
// made once and removed at exit.
struct BenchHome
{
    BenchHome()
    {
        // mkdtemp replaces the six X characters in place, so the string must be writable, and
        // afterwards it holds the real folder's path.
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "data" / "default");

        PackageWriter writer;
        char name[64];
        for (int i = 0; i < kEntries; ++i) {
            // Entry 123 becomes "data\Folder23\file00123.jpg": the folder is the index modulo 50,
            // which puts 200 files in each. A name is 27 characters long, well inside the buffer.
            std::snprintf(name, sizeof name, "data\\Folder%02d\\file%05d.jpg", i % 50, i);
            names.emplace_back(name);
            // The fill byte is the index modulo 256, so entry 300 is filled with the value 44.
            if (!writer.Add(name, std::vector<uint8_t>(kFileSize, static_cast<uint8_t>(i))))
                std::abort();
        }
        package = (root / "data" / "bench.dat").string();
        if (!writer.Write(package))
            std::abort();
        // Shuffled only after the package is written, so look-ups don't follow the order of
        // adding. The fixed seed repeats the same order from run to run.
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        std::filesystem::current_path(root);
        SetHomeFolder(root.string() + "/");
    }
    ~BenchHome()
    {
        // The overloads taking an error code report file system failures there instead of throwing
        // them out of the destructor.
        std::error_code ignored;
        // The constructor made the root the current folder, so the process steps out of it before
        // it is deleted.
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::string package;
    std::vector<std::string> names;
};

BenchHome& Home()
{
    // Built on the first call, whichever benchmark makes it. The benchmarks call this ahead of
    // their timed loops, so writing the package is not measured.
    static BenchHome home;
    return home;
}

void BM_OpenPackage(benchmark::State& state)
{
    BenchHome& home = Home();
    for (auto _ : state) {
        // A fresh object in each pass makes every load start from nothing; its destruction is
        // timed too.
        DataPackage package;
        benchmark::DoNotOptimize(package.Load(home.package));
        if (package.GetEntryCount() != kEntries)
            state.SkipWithError("entries lost");
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

void BM_FindEntry(benchmark::State& state)
{
    BenchHome& home = Home();
    DataPackage package;
    package.Load(home.package);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(package.Exists(home.names[i]));
        i = (i + 1) % home.names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntry);

// The reference for a look-up: a binary search over names folded to lower case
// in advance, the wanted names folded in advance too.
void BM_FindEntryPrefolded(benchmark::State& state)
{
    BenchHome& home = Home();
    auto fold = [](std::string name) {
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    std::vector<std::string> stored;
    std::vector<std::string> wanted;
    for (const std::string& name : home.names) {
        stored.push_back(fold(name));
        // Stays in shuffled order while the stored list is sorted below, so both look-up
        // benchmarks ask for the same names in the same sequence.
        wanted.push_back(fold(name));
    }
    std::sort(stored.begin(), stored.end());
    std::size_t i = 0;
    for (auto _ : state) {
        // Every wanted name is present, and 10,000 names take about 14 halvings, as 2^14 is
        // 16,384.
        benchmark::DoNotOptimize(std::binary_search(stored.begin(), stored.end(), wanted[i]));
        i = (i + 1) % wanted.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntryPrefolded);

void BM_OpenEntry(benchmark::State& state)
{
    BenchHome& home = Home();
    DataPackage package;
    package.Load(home.package);
    std::size_t i = 0;
    for (auto _ : state) {
        auto stream = package.Open(home.names[i], true);
        benchmark::DoNotOptimize(stream.get());
        i = (i + 1) % home.names.size();
    }
    state.SetItemsProcessed(state.iterations());
    // Each open counts as one whole entry of 256 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_OpenEntry);

void BM_DataFileSystemOpen(benchmark::State& state)
{
    BenchHome& home = Home();
    DataFileSystem files;
    std::size_t i = 0;
    for (auto _ : state) {
        auto stream = files.Open(home.names[i], true);
        if (!stream)
            state.SkipWithError("not found");
        i = (i + 1) % home.names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataFileSystemOpen);

void BM_DataFileSystemStart(benchmark::State& state)
{
    // Called for its side effects alone: the package exists and the current and home folders are
    // set before the first file system is constructed.
    Home();
    for (auto _ : state) {
        DataFileSystem files;
        benchmark::DoNotOptimize(files.GetSources().size());
    }
}
BENCHMARK(BM_DataFileSystemStart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
