// cleanup: run by the uninstaller with the edition being removed ("UNINSTALL_TAVIK"); removes the
// preview pictures and the log the program generated in its install folder.

#include <string>
#include <vector>

#include "cleanup/UninstallCleanup.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return UninstallCleanup::Run(arguments, UninstallCleanup::InstalledFolder);
}
