/*
 * Compares a rendered picture with a stored PNG, pixel by pixel, and reports a match or a message
 * saying what went wrong. CompareWithGolden reads the golden from the source tree and writes its
 * own pictures to a separate output folder, so a run does not overwrite a golden. A matching run
 * writes nothing; a mismatch leaves the actual picture and, when the sizes agree, a difference
 * picture.
 */
#include "testkit/GoldenImages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gfx/codecs/ImageCodec.h"

#ifndef BRELLOW_SOURCE_DIR
// Without a definition from the build, the golden folder is relative to the working directory.
#define BRELLOW_SOURCE_DIR "."
#endif

namespace {

bool ReadPng(const std::string& path, Image32& picture)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), picture)))
        return false;
    picture.MakeOpaque();
    return true;
}

// Largest difference over the low three bytes; the loop stops before bit 24, so alpha does not
// count. 0xFF102030 against 0xFF142010 differs by 4, 0 and 32, which gives 32.
int ChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        largest = std::max(largest, std::abs(d));
    }
    return largest;
}

} // namespace

std::string GoldenFolder()
{
    return std::string(BRELLOW_SOURCE_DIR) + "/tests/engine/golden";
}

std::string GoldenOutputFolder()
{
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    // A variable that is set but empty counts as unset, so the system's temporary folder is used.
    std::filesystem::path base =
        build && *build ? std::filesystem::path(build) : std::filesystem::temp_directory_path();
    return (base / "golden-output").string();
}

bool WritePng(const std::string& path, const Image32& picture)
{
    // A folder that cannot be created raises no exception here; the result comes from saving the
    // file.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    Image32 opaque = picture;
    opaque.MakeOpaque();
    return GfxSucceeded(ImageCodec::SaveFile(path, opaque, ImageFileFormat::Png));
}

GoldenResult CompareWithGolden(const std::string& fileName, const Image32& actual, const GoldenTolerance& tolerance)
{
    GoldenResult result;
    const std::string goldenPath = GoldenFolder() + "/" + fileName;
    // Drops the four characters of ".png", so "a.png" leads to "a.actual.png" and "a.diff.png".
    const std::string stem = GoldenOutputFolder() + "/" + fileName.substr(0, fileName.size() - 4);
    const std::string actualPath = stem + ".actual.png";
    const std::string diffPath = stem + ".diff.png";

    Image32 golden;
    if (actual.IsEmpty()) {
        result.message = "the scene drew no picture";
        return result;
    }
    if (!ReadPng(goldenPath, golden)) {
        WritePng(actualPath, actual);
        result.message = "no readable golden " + goldenPath + "; the picture is in " + actualPath;
        return result;
    }
    if (golden.Width() != actual.Width() || golden.Height() != actual.Height()) {
        WritePng(actualPath, actual);
        result.message = "golden " + goldenPath + " is " + std::to_string(golden.Width()) + "x" +
                         std::to_string(golden.Height()) + ", the picture " + std::to_string(actual.Width()) + "x" +
                         std::to_string(actual.Height()) + "; the picture is in " + actualPath;
        return result;
    }

    Image32 diff(actual.Width(), actual.Height());
    size_t differing = 0;
    int largest = 0;
    for (uint32_t y = 0; y < actual.Height(); ++y) {
        for (uint32_t x = 0; x < actual.Width(); ++x) {
            const uint32_t a = actual.At(x, y);
            const int d = ChannelDifference(a, golden.At(x, y));
            largest = std::max(largest, d);
            // A difference equal to the tolerance still passes: with a channel tolerance of 2, a
            // pixel counts from 3 on.
            if (d > tolerance.channel) {
                ++differing;
                // Starts at 128 and stops at 255, so a difference of 40 gives 168 and even a small
                // one stays visible.
                const uint32_t red = static_cast<uint32_t>(std::min(255, 128 + d));
                diff.At(x, y) = Image32::Argb(255, red, 0, 0);
            } else {
                // A quarter of the pixel's mean brightness: white gives 765 / 12 = 63, darker than
                // any red mark.
                const uint32_t grey = (Image32::RedOf(a) + Image32::GreenOf(a) + Image32::BlueOf(a)) / 12;
                diff.At(x, y) = Image32::Argb(255, grey, grey, grey);
            }
        }
    }
    if (differing <= tolerance.outliers) {
        result.matched = true;
        return result;
    }
    WritePng(actualPath, actual);
    WritePng(diffPath, diff);
    result.message = std::to_string(differing) + " pixels differ from " + goldenPath + " by more than " +
                     std::to_string(tolerance.channel) + " (largest difference " + std::to_string(largest) +
                     "); actual picture: " + actualPath + ", difference: " + diffPath;
    return result;
}
