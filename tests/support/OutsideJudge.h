#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The bridge to the outside judges: Python 3 programs (its standard modules,
// PIL and NumPy) that read what our writers wrote, or write what our readers
// must read, without any of our code.
//
//   if (!OutsideJudge::Has("PIL numpy"))
//       GTEST_SKIP() << "python3 with PIL and NumPy is not available";
//   const JudgeRun run = OutsideJudge::Run("import sys; print(sys.argv[1])", {"x"});
//   ASSERT_TRUE(run.Ok()) << run.errors;
struct JudgeRun
{
    // The exit status (-1 when the program could not be started).
    int status = -1;
    // What the program wrote to its standard output and its error output.
    std::string output;
    std::string errors;

    bool Ok() const { return status == 0; }
};

class OutsideJudge
{
public:
    // Whether python3 runs and imports every module named (space-separated,
    // "PIL numpy"; none: python3 alone). Each set is asked once.
    static bool Has(const std::string& modules = "");
    // Runs the program text with the arguments in the folder (the current
    // folder when empty).
    static JudgeRun Run(const std::string& program, const std::vector<std::string>& arguments = {},
                        const std::filesystem::path& folder = {});
    // Runs a program file.
    static JudgeRun RunFile(const std::filesystem::path& script, const std::vector<std::string>& arguments = {},
                            const std::filesystem::path& folder = {});
};
