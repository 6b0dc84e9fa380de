/*
 * Runs a Python script once per process to write the wave files into a fresh temporary folder,
 * then hands out that folder's path or the bytes of one file. A failure is kept as an empty folder
 * name plus a reason, and Bytes turns it into an empty vector.
 */
#include "support/WaveFixtures.h"
#include "support/OutsideJudge.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct Written
{
    std::string folder;
    std::string problem;
};

Written Write()
{
    Written written;
    if (!OutsideJudge::Has()) {
        written.problem = "/usr/bin/python3 is not available";
        return written;
    }
    // mkdtemp replaces the six X's in place, so from there on pattern holds the path of the real
    // folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-wav-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        written.problem = "mkdtemp failed";
        return written;
    }
    const JudgeRun run = OutsideJudge::RunFile(BRELLOW_SOURCE_DIR "/tests/platform/sound/wave_fixtures.py", {pattern});
    if (!run.Ok()) {
        written.problem = "wave_fixtures.py failed: " + run.output + run.errors;
        return written;
    }
    written.folder = pattern;
    return written;
}

// The folder goes when the test program ends.
struct Remover
{
    std::string folder;
    ~Remover()
    {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

} // namespace

const std::string& WaveFixtures::Folder(std::string* why)
{
    // Both statics are made on the first call, so a failed attempt is kept too and later calls
    // return the same reason without running the script again.
    static const Written written = Write();
    static const Remover remover{written.folder};
    if (why)
        *why = written.problem;
    return written.folder;
}

std::vector<uint8_t> WaveFixtures::Bytes(const std::string& name)
{
    const std::string& folder = Folder();
    if (folder.empty())
        return {};
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
