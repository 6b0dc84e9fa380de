#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"

// Shared by the picture-file tests: a scratch folder, Python with PIL as the outside judge,
// raw RGBA dumps and pixel comparison.
class PictureFiles
{
public:
    // A fresh empty folder under the system's temporary folder; removed by the caller (or left for
    // inspection when a test fails).
    static std::filesystem::path MakeScratchFolder(const std::string& tag);

    static std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
    static void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

    // A dump of r, g, b, a bytes (PIL's tobytes() of an RGBA picture) as a picture.
    static Image32 FromRgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);
    // The picture as r, g, b, a bytes.
    static std::vector<uint8_t> ToRgba(const Image32& image);

    // The largest difference of one channel between two pictures of one size; -1 when the sizes
    // differ.
    static int MaxDifference(const Image32& a, const Image32& b);

    // "(x, y): ours 0x.., expected 0x.." for the first pixel that differs by more than tolerance.
    static std::string FirstDifference(const Image32& ours, const Image32& expected, int tolerance);
};
