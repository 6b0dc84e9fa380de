#pragma once

#include "core/text/TextUtils.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Builds ".dat" packages in the layout DataPackage reads: the header, the
// entry table sorted by name (case ignored), then the files' bytes; entry
// headers, names and bytes scrambled with DataPackage's scramble. Used by the
// packer program and by tests.
class PackageWriter
{
public:
    // Adds one file under its data name ("data\default\default.jpg"; slashes
    // become backslashes). False, with error set, for an empty name, a name of
    // more than 255 bytes or one already added (case ignored).
    bool Add(std::string_view name, std::vector<uint8_t> bytes, std::string* error = nullptr, bool flag = false,
             uint8_t extra = 0);
    // Adds every file below folder (a path on disk, relative to root), named
    // by its path relative to root. Folders are walked in name order; a folder
    // reached a second time (through a folder link) is not walked again.
    bool AddTree(const std::string& root, std::string_view folder, std::string* error = nullptr);

    std::size_t Count() const { return files.size(); }

    // The package's bytes; false, with error set, when it would pass 4 GiB.
    bool Build(std::vector<uint8_t>& package, std::string* error = nullptr) const;
    // Builds the package and writes it to path through a safe save: on any
    // failure the file at path keeps its old bytes (or stays absent).
    bool Write(const std::string& path, std::string* error = nullptr) const;

private:
    bool AddTree(const std::string& root, std::string_view folder, std::set<std::pair<uint64_t, uint64_t>>& entered,
                 std::string* error);

    struct File
    {
        std::string name;
        std::vector<uint8_t> bytes;
        bool flag = false;
        uint8_t extra = 0;
    };
    std::vector<File> files;
    std::set<std::string, LessNoCase> names;
};
