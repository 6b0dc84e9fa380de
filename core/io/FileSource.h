#pragma once

#include <memory>
#include <string_view>

class MemoryDataStream;
class StringList;

// A place data files are read from: the loose files of the home folder tree,
// a ".dat" package, or the data file system that asks them in turn. Every
// file is handed out whole, as a memory stream that the caller owns.
class FileSource
{
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    virtual ~FileSource();

    // The whole file, or null when this source does not have it. Text mode
    // (binary false) drops the carriage return of every CR LF line end where
    // the source can tell text from binary.
    virtual std::unique_ptr<MemoryDataStream> Open(std::string_view name, bool binary) = 0;
    virtual bool Exists(std::string_view name) = 0;
    // Appends the files of one kind (FileKindOfPath; -1 for files of no known
    // kind) in folder, or in the whole data tree when folder is empty.
    virtual void ListFiles(int kind, std::string_view folder, StringList& list) = 0;
};
