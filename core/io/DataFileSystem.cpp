/*
 * Picks the home folder, stacks the content sources and answers a request for a name by asking
 * them in order. The constructor puts loose files first and the sorted packages behind them, so a
 * loose file hides a packed one of the same name. Open and Exists replace an alias before the
 * search, so the sources see just the final name. The object built last is also reachable through
 * a global pointer, which its destructor clears.
 */
#include "core/io/DataFileSystem.h"

#include "core/base/Program.h"
#include "core/io/DataPackage.h"
#include "core/io/DirectorySource.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "platform/fs/DiskFiles.h"
#include "platform/process/Process.h"

#include <algorithm>
#include <cstring>

namespace {

DataFileSystem* g_dataFileSystem = nullptr;

// Alias lines are read up to this many characters.
constexpr uint32_t kAliasLineSize = 520;

bool IsFolderOnDisk(const std::string& native)
{
    return DiskFiles::IsFolder(native);
}

bool IsFileOnDisk(const std::string& native)
{
    const DiskFiles::Kind kind = DiskFiles::Stat(native).kind;
    return kind != DiskFiles::Kind::None && kind != DiskFiles::Kind::Folder;
}

// The names of the non-folder entries "data/*.dat" of the current folder, in
// name order (case ignored) so that every run stacks the packages alike.
std::vector<std::string> ListPackages()
{
    std::vector<std::string> names;
    std::string folder = NativePath("data\\");
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    std::vector<DiskFiles::Entry> entries;
    DiskFiles::List(folder, entries);
    for (const DiskFiles::Entry& entry : entries) {
        if (!EqualsNoCase(SplitPath(entry.name).extension, ".dat") || entry.kind == DiskFiles::Kind::None ||
            entry.kind == DiskFiles::Kind::Folder)
            continue;
        names.push_back(entry.name);
    }
    // Names that differ in case alone are ordered by their bytes, "A.dat" before "a.dat". Without
    // this tie-break their order would depend on how the folder was listed.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int byCase = CompareNoCase(a, b);
        return byCase != 0 ? byCase < 0 : a < b;
    });
    return names;
}

} // namespace

DataFileSystem::DataFileSystem() : DataFileSystem(InstallFolderQuery(&DataFileSystem::ProgramFolder)) {}

DataFileSystem::DataFileSystem(const InstallFolderQuery& installFolder)
{
    // Set before the query so that the current folder stays home when the query is unset, answers
    // with nothing or names a folder that cannot be entered.
    SetHomeFolder(CurrentFolder());
    const bool hasData = IsFolderOnDisk(NativePath("data\\default\\")) || IsFileOnDisk(NativePath("data\\default.dat"));
    if (!hasData && installFolder) {
        const std::string folder = installFolder();
        // The home folder follows only when the program can actually work there.
        if (!folder.empty() && SetCurrentFolder(folder))
            SetHomeFolder(folder);
    }

    sources.push_back(std::make_unique<DirectorySource>());
    // Packages are listed after the folder choice because the listing is relative to the current
    // folder, which may just have changed.
    for (const std::string& name : ListPackages()) {
        auto package = std::make_unique<DataPackage>();
        // A package that fails to load stays in the list and finds what it read.
        package->Load(HomeFolder() + "data\\" + name);
        sources.push_back(std::move(package));
    }
    g_dataFileSystem = this;
}

DataFileSystem::~DataFileSystem()
{
    // An older object that dies after a newer one was made must not clear the newer one's pointer.
    // When the newest dies, the pointer becomes null and does not go back to an older object.
    if (g_dataFileSystem == this)
        g_dataFileSystem = nullptr;
}

DataFileSystem* DataFileSystem::Get()
{
    return g_dataFileSystem;
}

std::string DataFileSystem::ProgramFolder()
{
    return Process::ProgramFolder();
}

std::unique_ptr<MemoryDataStream> DataFileSystem::Open(std::string_view name, bool binary)
{
    if (name.empty())
        return nullptr;
    // One replacement only: with a mapped to b and b mapped to c, opening a looks for b. The view
    // now points into the alias table, which must not change during the search.
    if (const std::string* target = ResolveAlias(name))
        name = *target;
    for (const auto& source : sources) {
        if (auto stream = source->Open(name, binary))
            return stream;
    }
    return nullptr;
}

bool DataFileSystem::Exists(std::string_view name)
{
    if (name.empty())
        return false;
    if (const std::string* target = ResolveAlias(name))
        name = *target;
    return std::any_of(sources.begin(), sources.end(), [name](const auto& source) { return source->Exists(name); });
}

void DataFileSystem::ListFiles(int kind, std::string_view folder, StringList& list)
{
    std::string withSeparator(folder);
    AppendBackslash(withSeparator);
    for (const auto& source : sources)
        source->ListFiles(kind, withSeparator, list);
}

const std::string* DataFileSystem::ResolveAlias(std::string_view name) const
{
    const auto it = aliases.find(name);
    return it == aliases.end() ? nullptr : &it->second;
}

void DataFileSystem::LoadAliases(std::string_view fileName)
{
    // Cleared before Open, so old aliases cannot redirect the alias file itself and a failed read
    // leaves an empty table.
    aliases.clear();
    if (fileName.empty())
        return;
    const std::string file(fileName);
    std::unique_ptr<MemoryDataStream> stream = Open(file, false);
    if (!stream) {
        Program::Log("Error reading %s", file.c_str());
        return;
    }
    ReadAliases(*stream);
}

void DataFileSystem::ReadAliases(DataStream& stream)
{
    aliases.clear();
    char line[kAliasLineSize];
    while (stream.ReadLine(line, kAliasLineSize) > 0) {
        const char* key = SkipBlanksAndTabs(line);
        // The key runs from the first non-blank character to the first tab, so it may contain
        // spaces. The line "old.fx", two tabs, "new.fx" gives the key "old.fx" and the value
        // "new.fx"; a line without a tab or a value is passed over.
        const char* tab = std::strchr(key, '\t');
        if (!tab || tab == key)
            continue;
        const char* value = SkipBlanksAndTabs(tab + 1);
        if (!*value)
            continue;
        // A later line for the same name, case ignored, replaces the earlier target.
        aliases[std::string(key, tab)] = value;
    }
}

void DataFileSystem::AddSource(std::unique_ptr<FileSource> source)
{
    if (source)
        sources.push_back(std::move(source));
}
