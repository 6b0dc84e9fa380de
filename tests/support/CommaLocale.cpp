/*
 * Looks for an installed comma-decimal locale by trying to set it, and otherwise compiles one into
 * a folder that later calls and other test processes reuse. Whenever a try succeeds, the process
 * is put back to the "C" locale, so the caller has to set the returned name itself.
 */
#include "support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string CommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            std::setlocale(LC_ALL, "C");
            return name;
        }
    }
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    const std::filesystem::path root =
        std::filesystem::path(build ? build : std::filesystem::temp_directory_path().string()) / "test-locales";
    const std::filesystem::path target = root / "de_DE.UTF-8";
    if (!std::filesystem::exists(target / "LC_NUMERIC")) {
        std::filesystem::create_directories(root);
        // Built aside and renamed into place, so parallel tests never see half a locale.
        std::string scratch = (root / "build-XXXXXX").string();
        if (mkdtemp(scratch.data()) == nullptr)
            return {};
        const std::string output = scratch + "/de_DE.UTF-8";
        char* argv[] = {const_cast<char*>("localedef"),
                        const_cast<char*>("-i"),
                        const_cast<char*>("de_DE"),
                        const_cast<char*>("-f"),
                        const_cast<char*>("UTF-8"),
                        const_cast<char*>(output.c_str()),
                        nullptr};
        pid_t pid = 0;
        // Stays nonzero if localedef cannot be started, which keeps the rename from running.
        int status = -1;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) == 0)
            waitpid(pid, &status, 0);
        std::error_code error;
        // If another process put its copy in place first, this rename fails; the error is dropped
        // and that copy is used.
        if (status == 0)
            std::filesystem::rename(output, target, error);
        std::filesystem::remove_all(scratch, error);
    }
    setenv("LOCPATH", root.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        std::setlocale(LC_ALL, "C");
        return "de_DE.UTF-8";
    }
    return {};
}
