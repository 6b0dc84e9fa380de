/*
 * Starts real programs through Spawn::Run and judges them by exit code and by files in a fresh
 * temporary folder. Several arguments would create a file if a shell interpreted them, so the
 * absence of that file shows that they were passed on untouched.
 */
#include "platform/process/Spawn.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Spawn, EveryArgumentReachesTheProgramAsGivenWithoutAShell)
{
    std::string pattern = (fs::temp_directory_path() / "brellow-spawn-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path out = folder / "args";
    // printf prints each argument on a line of its own.
    const int code =
        Spawn::Run({"printf", "%s\\n", "a;b", "two words", "$HOME", "`id`", "> " + (folder / "x").string()});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(folder / "x"));
    // After the script, sh takes the next argument as $0, here the output path, and "$@" begins
    // with the one after it.
    EXPECT_EQ(Spawn::Run({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out.string(), "a;b", "c d"}), 0);
    EXPECT_EQ(ReadText(out), "a;b|c d|");

    EXPECT_EQ(Spawn::Run({"sh", "-c", "exit 7"}), 7);
    std::string error;
    // A program that cannot start gives -1 and an error text, unlike the 7 above, which is the
    // program's own exit code.
    EXPECT_EQ(Spawn::Run({"no-such-program; touch " + (folder / "pwned").string()}, &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_EQ(Spawn::Run({}, &error), -1);
    EXPECT_EQ(error, "no program to start");
    fs::remove_all(folder);
}

} // namespace
