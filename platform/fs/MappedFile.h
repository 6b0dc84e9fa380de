#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file's bytes mapped read-only into memory, for readers that take their input from memory but
// meet files too large to copy (movies). The mapping stays valid when the file is removed while it
// is open. An empty file maps to no bytes.
class MappedFile
{
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps the regular file at path (replacing any mapping held); false (with error) when it is not
    // a readable regular file or cannot be mapped.
    bool Open(const std::string& path, std::string* error = nullptr);
    void Close();

    const uint8_t* Data() const { return data; }
    size_t Size() const { return size; }
    bool IsOpen() const { return open; }

private:
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool open = false;
};
