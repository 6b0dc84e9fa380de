#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Picture files written at test time by PIL and ImageMagick (and a few built byte by byte where
// neither writes the variant), each with PIL's reading of it as the expected pixels. Made once per
// test program, on first use.
class PictureFixtures
{
public:
    struct Entry
    {
        std::string file; // name in Folder()
        uint32_t width = 0;
        uint32_t height = 0;
        int tolerance = 0; // largest allowed channel difference from PIL's pixels
    };

    // False when Python with PIL is missing or the generator failed (the reason in Problem()).
    static bool Ready();
    static const std::string& Problem();
    static const std::filesystem::path& Folder();
    static const std::vector<Entry>& Entries();
    static const Entry* Find(const std::string& file);

    // The bytes of a fixture file and PIL's pixels of it (r, g, b, a).
    static std::vector<uint8_t> Bytes(const std::string& file);
    static std::vector<uint8_t> ExpectedRgba(const std::string& file);
};
