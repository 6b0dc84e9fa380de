#include "platform/process/Process.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

TEST(ProcessTest, TheProgramIsThisTestProgram)
{
    const std::string path = Process::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
    const std::string folder = Process::ProgramFolder();
    EXPECT_EQ(folder, std::filesystem::path(path).parent_path().string() + "/");
}

} // namespace
