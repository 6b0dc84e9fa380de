#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// A seed of a fuzz target that a test generates: the file fuzz/corpus/<target>/<name> must hold the text.
// BRELLOW_WRITE_FUZZ_SEEDS=1 writes it anew after a reviewed change of the generator.
inline void ExpectFuzzSeed(const std::string& target, const std::string& name, const std::string& text)
{
    SCOPED_TRACE(name);
    const std::filesystem::path path = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / target / name;
    if (std::getenv("BRELLOW_WRITE_FUZZ_SEEDS")) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
        EXPECT_EQ(std::fclose(file), 0);
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "missing seed";
    std::string stored(text.size() + 1, '\0');
    stored.resize(std::fread(stored.data(), 1, stored.size(), file));
    std::fclose(file);
    EXPECT_EQ(stored, text);
}
