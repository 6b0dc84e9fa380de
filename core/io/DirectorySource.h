#pragma once

#include "core/io/FileSource.h"

// The loose files of the home folder tree. Names are taken relative to the
// current folder, which is the home folder; each folder and file name is
// matched without regard to case when the exact name is not on disk.
class DirectorySource : public FileSource
{
public:
    std::unique_ptr<MemoryDataStream> Open(std::string_view name, bool binary) override;
    // True when name is a regular file that can be read.
    bool Exists(std::string_view name) override;
    // Without a folder: the "data" tree of the home folder with all its
    // subfolders; with one: that folder only. Each file is added as folder +
    // file name; entries are visited in name order, case ignored.
    void ListFiles(int kind, std::string_view folder, StringList& list) override;
};
