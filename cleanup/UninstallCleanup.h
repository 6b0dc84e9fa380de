#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The uninstaller's helper: removes what the program generated inside an install folder and the
// uninstaller does not know about, the preview pictures ("preview_" files anywhere under "data")
// and the log "log.txt". It prints and asks nothing.
//
// Symbolic links are never followed: a link inside the data tree is an entry like a file (removed
// only when its own name begins with "preview_"), so no link can make it delete outside the tree.
class UninstallCleanup
{
public:
    // The install folder of an edition ("Brellow Tavik"); empty when none is recorded.
    using FolderLookup = std::function<std::string(const std::string& product)>;

    // The product an uninstall argument names ("UNINSTALL_TAVIK" in any case gives "Brellow
    // Tavik"); empty for an argument not in the table.
    static std::string ProductOf(std::string_view argument);

    // The whole program: arguments without the program's name. 0 when the count is not one or the
    // argument names no edition (nothing is touched); 1 otherwise, also when no install folder is
    // recorded.
    static int Run(const std::vector<std::string>& arguments, const FolderLookup& lookup);

    // Removes the "preview_" files (any case) under folder and every subfolder that ends up empty;
    // folder itself stays. Every failure is ignored.
    static void DeletePreviewFiles(const std::string& folder);

    // The lookup of the installed program: "Directory" of the edition's machine-wide settings,
    // else, for the program's own edition, the folder of the running program.
    static std::string InstalledFolder(const std::string& product);
};
