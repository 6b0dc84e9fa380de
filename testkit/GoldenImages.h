#pragma once

#include <cstddef>
#include <string>

#include "platform/gfx/Image32.h"

// Pictures compared with the stored golden pictures of tests/engine/golden/.
struct GoldenTolerance
{
    // Largest difference of a channel (red, green, blue) that still matches.
    int channel = 2;
    // Pixels allowed beyond it.
    size_t outliers = 0;
};

struct GoldenResult
{
    bool matched = false;
    // What went wrong, with the paths of the pictures written for a look.
    std::string message;
};

// The folder of the golden pictures in the source tree.
std::string GoldenFolder();
// Where failing comparisons write their pictures: the build's folder
// (BRELLOW_BUILD_DIR) or the test's temporary folder, under "golden-output".
std::string GoldenOutputFolder();

// Compares the picture with the golden file. On a mismatch (or a missing or
// unreadable golden) the picture is written as "<name>.actual.png" and a
// difference picture as "<name>.diff.png" (matching pixels dimmed grey,
// differing ones red by the size of their difference) into the output folder.
GoldenResult CompareWithGolden(const std::string& fileName, const Image32& actual, const GoldenTolerance& tolerance);

// Writes a picture as PNG (opaque); false on failure.
bool WritePng(const std::string& path, const Image32& picture);
