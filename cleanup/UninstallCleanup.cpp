/*
 * Deletes the generated preview pictures and the log of one product from its install folder. Run
 * turns the single argument into a product through a fixed table, asks the lookup for that
 * product's folder, and stops there if either step gives nothing. DeletePreviewFiles then empties
 * the data tree from the bottom up, since a folder can be removed only once its contents are gone.
 */
#include "cleanup/UninstallCleanup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include "platform/process/Process.h"
#include "platform/settings/QtSettingsStore.h"

namespace {

struct Edition
{
    const char* argument;
    const char* product;
};

const Edition kEditions[] = {
    {"UNINSTALL_TAVIK", "Brellow Tavik"},
    {"UNINSTALL_ONDRA", "Brellow Ondra"},
    {"UNINSTALL_PLIMSY", "Brellow Plimsy"},
};

// The product whose installer this program ships with.
constexpr const char* kOwnProduct = "Brellow Tavik";

bool IsPreviewName(const char* name)
{
    return ::strncasecmp(name, "preview_", 8) == 0;
}

// An empty folder stays empty instead of becoming "/", so Run can still tell that none was found.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string UninstallCleanup::ProductOf(std::string_view argument)
{
    // The lengths are compared first: strncasecmp over the argument's length alone would accept a
    // prefix such as "UNINSTALL_T". The view's data need not end in a zero either.
    for (const Edition& edition : kEditions)
        if (argument.size() == std::char_traits<char>::length(edition.argument) &&
            ::strncasecmp(argument.data(), edition.argument, argument.size()) == 0)
            return edition.product;
    return std::string();
}

void UninstallCleanup::DeletePreviewFiles(const std::string& folder)
{
    const std::string base = WithSlash(folder);
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    // Names are gathered first and acted on after closedir, so the folder does not change while it
    // is being read and no handle stays open during the recursion.
    std::vector<std::string> folders;
    std::vector<std::string> previews;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info
        {
        };
        // lstat: a link is looked at itself, never at what it points to.
        if (::lstat((base + name).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            folders.push_back(name);
        else if (IsPreviewName(name.c_str()))
            previews.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : previews)
        ::unlink((base + name).c_str());
    for (const std::string& name : folders) {
        DeletePreviewFiles(base + name);
        // Succeeds only for a folder that is empty now.
        ::rmdir((base + name).c_str());
    }
}

std::string UninstallCleanup::InstalledFolder(const std::string& product)
{
    const std::string recorded =
        QtSettingsStore::ReadMachineString(QtSettingsStore::DefaultMachineFile(product), "Directory");
    if (!recorded.empty())
        return recorded;
    // Only the own product may fall back on the running program's folder; for another edition that
    // folder would be the wrong one to clear.
    return product == kOwnProduct ? Process::ProgramFolder() : std::string();
}

int UninstallCleanup::Run(const std::vector<std::string>& arguments, const FolderLookup& lookup)
{
    if (arguments.size() != 1)
        return 0;
    const std::string product = ProductOf(arguments[0]);
    if (product.empty())
        return 0;
    // A missing lookup counts as no folder found.
    const std::string folder = WithSlash(lookup ? lookup(product) : std::string());
    if (folder.empty())
        return 1;
    const std::string data = folder + "data";
    struct stat info
    {
    };
    // A data folder that is a link is not followed (it may lead anywhere).
    if (::lstat(data.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        DeletePreviewFiles(data);
        ::rmdir(data.c_str());
    }
    ::unlink((folder + "log.txt").c_str());
    return 1;
}
