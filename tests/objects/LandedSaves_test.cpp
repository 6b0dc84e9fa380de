// The landscape fuzz seeds, each opened in a new landscape on a headless device with every object class and the
// default sets of the program's start-up, and saved again, give the bytes kept in tests/objects/landed_saves/: the
// saves of the code before the panel rows and the class defaults were given one declaration each. A change that
// must not touch the files shows here byte for byte. A save over a megabyte is kept as its length and digest
// ("<seed>.digest"), not as a file of that size. A seed the reader refuses keeps nothing.
//
// One difference is by design: the default sets of regions, area and path graders, slopes, height grids, height
// maps and rock borders title themselves under the id their panels give the title (2), where the kept saves have 1.
// The save is compared with that difference taken back.
// BRELLOW_WRITE_LANDED_SAVES=1 writes the kept saves anew (only after a reviewed change of the file format).

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/document/TestPlaced.h"
#include "tests/objects/ClassDefaults.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

const std::filesystem::path kSeeds = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "scene_open";
const std::filesystem::path kSaves = std::filesystem::path(BRELLOW_SOURCE_DIR) / "tests" / "objects" / "landed_saves";
constexpr size_t kLargestKept = 1 << 20;
constexpr const char* kDigestSuffix = ".digest";

bool Writing()
{
    return std::getenv("BRELLOW_WRITE_LANDED_SAVES") != nullptr;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// The length and the 64-bit FNV-1a hash of the bytes, as one line.
std::string Digest(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64 "\n", bytes.size(), hash);
    return line;
}

// The seeds whose save is kept, by name; when the saves are written anew, every seed.
std::vector<std::string> SeedNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Writing() ? kSeeds : kSaves, error)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().filename().string();
        if (entry.path().extension() == kDigestSuffix)
            name.resize(name.size() - std::string(kDigestSuffix).size());
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LandedSavesTest : public HeadlessTerrainFixture, public testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        // The landscape fuzz target's classes: the program's and the placed stand-in of the file tests.
        TestPlaced::Register();
        InitClassesAsAtStartUp();
        HeadlessTerrainFixture::SetUp();
    }
    void TearDown() override
    {
        HeadlessTerrainFixture::TearDown();
        ClearClassDefaults();
    }
};

} // namespace

TEST_P(LandedSavesTest, TheSeedSavesToTheKeptBytes)
{
    if (HasFatalFailure())
        return;
    const std::string seed = ReadFile(kSeeds / GetParam());
    ASSERT_FALSE(seed.empty()) << "missing seed";
    const bool opened = scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), GetParam());
    if (!opened && Writing())
        return;
    ASSERT_TRUE(opened);
    scene->Update();
    scene->Update();
    const std::vector<uint8_t> bytes = scene->SaveToMemory();
    int retitled = 0, stray = 0;
    const std::string saved = WithEarlierDefaultTitles(std::string(bytes.begin(), bytes.end()), retitled, stray);
    // Every set of the seven classes, once for each registration: regions five times (as the base of overlays,
    // paths, ponds and streams too), the others once.
    EXPECT_EQ(retitled, 11);
    EXPECT_EQ(stray, 0);
    const bool large = saved.size() > kLargestKept;
    const std::filesystem::path kept = kSaves / (large ? GetParam() + kDigestSuffix : GetParam());
    if (Writing()) {
        ASSERT_TRUE(WriteFile(kept, large ? Digest(saved) : saved));
    }
    if (large)
        EXPECT_EQ(Digest(saved), ReadFile(kept));
    else
        EXPECT_EQ(saved, ReadFile(kept));
}

INSTANTIATE_TEST_SUITE_P(Seeds, LandedSavesTest, testing::ValuesIn(SeedNames()),
                         [](const testing::TestParamInfo<std::string>& seed) {
                             std::string name = seed.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });
