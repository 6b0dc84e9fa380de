// The entry of a fuzz target in a build without libFuzzer: each file named on the command line, or each file of a
// folder named there (in name order), goes once through the target's LLVMFuzzerTestOneInput, as the fuzzer's run
// over its seeds does with "-runs=0". A seed the target cannot survive ends the run as it would end the fuzzer's
// (an abort or a crash); the run fails too when a folder holds no file, so a seed folder that went missing is seen.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The files to run: a file as named, a folder's regular files in name order.
bool Collect(const std::filesystem::path& named, std::vector<std::filesystem::path>& files)
{
    std::error_code error;
    if (!std::filesystem::is_directory(named, error)) {
        files.push_back(named);
        return true;
    }
    std::vector<std::filesystem::path> inside;
    for (const auto& entry : std::filesystem::directory_iterator(named, error))
        if (entry.is_regular_file(error))
            inside.push_back(entry.path());
    if (error || inside.empty()) {
        std::fprintf(stderr, "%s: no seeds\n", named.c_str());
        return false;
    }
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        if (!Collect(argv[i], files))
            return 1;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("Running %s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        // libFuzzer hands an empty input a valid pointer too.
        static const uint8_t kNothing = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    }
    std::printf("Ran %zu inputs\n", files.size());
    return 0;
}
