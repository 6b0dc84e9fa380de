#pragma once

// Helpers of the data file tests: a scratch folder that is the current folder
// while it lives, files written into it, and the log captured into a file.

#include "core/text/PathUtils.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

// A fresh folder under the system's temporary folder, made the current folder
// (and the home folder) for its lifetime and removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-data-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        root = pattern;
        previous = std::filesystem::current_path();
        previousHome = HomeFolder();
        std::filesystem::current_path(root);
        SetHomeFolder(root.string() + "/");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(root, ignored);
        SetHomeFolder(previousHome);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes bytes to a path relative to the folder, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    // The bytes of a file in the folder ("" when it cannot be read).
    std::string Read(const std::string& relative) const
    {
        std::string bytes;
        if (std::FILE* file = std::fopen((root / relative).c_str(), "rb")) {
            char chunk[4096];
            std::size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.append(chunk, got);
            std::fclose(file);
        }
        return bytes;
    }
    void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(root / relative); }
    std::string Path(const std::string& relative = std::string()) const { return (root / relative).string(); }

    std::filesystem::path root;

private:
    std::filesystem::path previous;
    std::string previousHome;
};
