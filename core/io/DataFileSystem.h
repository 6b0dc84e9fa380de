#pragma once

#include "core/io/FileSource.h"
#include "core/text/TextUtils.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DataStream;

// The program's one way to its content. It fixes the home folder at start-up
// and serves data files by name from an ordered list of sources: the loose
// files of the home folder tree first, then every ".dat" package of the
// "data" folder. An optional alias table maps file names to other names.
class DataFileSystem : public FileSource
{
public:
    // Where the program is installed, asked when the current folder holds no
    // data; an empty answer keeps the current folder.
    using InstallFolderQuery = std::function<std::string()>;

    // Fixes the home folder (the current folder when it holds "data/default/"
    // or "data/default.dat", else the install folder, which then becomes the
    // current folder), then opens the loose-file source and the packages.
    DataFileSystem();
    explicit DataFileSystem(const InstallFolderQuery& installFolder);
    ~DataFileSystem() override;

    // The data file system of the program (the one most recently made), or null.
    static DataFileSystem* Get();
    // The install folder of the program: its own folder.
    static std::string ProgramFolder();

    // The first source's stream of the name (after alias replacement); null
    // for an empty name or one that no source has.
    std::unique_ptr<MemoryDataStream> Open(std::string_view name, bool binary) override;
    bool Exists(std::string_view name) override;
    // Every source lists into the same list, loose files first: a file present
    // loose and in a package is listed twice.
    void ListFiles(int kind, std::string_view folder, StringList& list) override;

    // The alias target of name (case ignored), or null.
    const std::string* ResolveAlias(std::string_view name) const;
    // Empties the alias table, then reads the alias file fileName (when given)
    // through the file system: lines of a name, a tab and the name to use
    // instead, up to the first empty line.
    void LoadAliases(std::string_view fileName);
    // Empties the alias table, then reads alias lines from the stream as
    // LoadAliases does from the file's text (the file's reader, open to
    // tests and the fuzzer).
    void ReadAliases(DataStream& stream);
    const std::map<std::string, std::string, LessNoCase>& GetAliases() const { return aliases; }

    // Appends a source after the others (tests, and packages added later).
    void AddSource(std::unique_ptr<FileSource> source);
    const std::vector<std::unique_ptr<FileSource>>& GetSources() const { return sources; }

private:
    std::vector<std::unique_ptr<FileSource>> sources;
    std::map<std::string, std::string, LessNoCase> aliases;
};
