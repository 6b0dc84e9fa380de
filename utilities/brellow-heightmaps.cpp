// brellow-heightmaps: writes the height map pictures into the data folder (the repository's "data"), grey 24-bit
// BMP files of 256 x 256 pixels, black at their edges so that a relief meets the ground around it:
//   heightmap/sample1.bmp    a round mound (the height map's default picture)
//   heightmap/ridge.bmp      a long ridge running across the picture, rounded at its ends
//   heightmap/terraces.bmp   a hill of four terraces joined by short smooth banks
//   heightmap/hollow.bmp     a ring bank around a sunken floor: a hollow (with a negative height, a ring of dips)
//
//   brellow-heightmaps DATA_FOLDER
//
// The greys are worked out in floating point and rounded with a fixed dither from a hash of the pixel position, so
// gradients show no steps and every run writes the same bytes. Each picture is read back through the engine's
// reader; the tool fails otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr uint32_t kSize = 256;
constexpr double kPi = 3.14159265358979323846;

uint32_t Hash(uint32_t x, uint32_t y)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ 0x2545F491u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// 0 at and beyond 1, rising smoothly (no kink) to 1 at 0.
double Falloff(double r)
{
    if (r >= 1.0)
        return 0.0;
    const double c = std::cos(0.5 * kPi * std::max(r, 0.0));
    return c * c;
}

double SmoothStep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The picture of a shape given as brightness over (x, y) in -1 .. 1.
Image32 Picture(const std::function<double(double, double)>& shape)
{
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const double u = (static_cast<double>(x) + 0.5) / kSize * 2.0 - 1.0;
            const double v = (static_cast<double>(y) + 0.5) / kSize * 2.0 - 1.0;
            const double value = std::clamp(shape(u, v), 0.0, 1.0);
            const double dither = static_cast<double>(Hash(x, y) & 0xFFFF) / 65536.0;
            const auto g = static_cast<uint32_t>(std::clamp(std::floor(value * 255.0 + dither), 0.0, 255.0));
            image.At(x, y) = 0xFF000000u | g << 16 | g << 8 | g;
        }
    return image;
}

double Mound(double u, double v)
{
    return Falloff(std::sqrt(u * u + v * v) / 0.9);
}

double Ridge(double u, double v)
{
    // Across the ridge a smooth crest, along it a long flat top rounded off near the ends.
    const double along = std::fabs(u);
    const double ends = along < 0.55 ? 1.0 : Falloff((along - 0.55) / 0.35);
    return Falloff(std::fabs(v) / 0.4) * ends;
}

double Terraces(double u, double v)
{
    const double r = std::sqrt(u * u + v * v) / 0.92;
    if (r >= 1.0)
        return 0.0;
    // Four level steps, each bank a smooth step over an eighth of the radius.
    double level = 0.0;
    for (int step = 0; step < 4; ++step) {
        const double edge = 1.0 - 0.25 * step;
        level += 0.25 * (1.0 - SmoothStep(edge - 0.125, edge, r));
    }
    return level;
}

double Hollow(double u, double v)
{
    const double r = std::sqrt(u * u + v * v);
    // A bank around radius 0.55 over a floor at a fifth of its height.
    const double bank = Falloff(std::fabs(r - 0.55) / 0.35);
    const double floor = 0.2 * (1.0 - SmoothStep(0.3, 0.6, r));
    return std::max(bank, floor) * (1.0 - SmoothStep(0.85, 0.98, r));
}

bool Emit(const std::filesystem::path& path, const Image32& image)
{
    std::vector<uint8_t> bytes;
    ImageEncodeOptions options;
    options.BmpBits = 24;
    std::string error;
    if (GfxFailed(ImageCodec::Encode(image, ImageFileFormat::Bmp, bytes, options, &error))) {
        std::fprintf(stderr, "brellow-heightmaps: cannot encode %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    Image32 back;
    if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), back, {}, nullptr, &error)) ||
        back.Width() != image.Width() || back.Height() != image.Height()) {
        std::fprintf(stderr, "brellow-heightmaps: %s does not read back: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "brellow-heightmaps: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-heightmaps DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "heightmap";
    bool ok = Emit(folder / "sample1.bmp", Picture(Mound));
    ok = ok && Emit(folder / "ridge.bmp", Picture(Ridge));
    ok = ok && Emit(folder / "terraces.bmp", Picture(Terraces));
    ok = ok && Emit(folder / "hollow.bmp", Picture(Hollow));
    if (!ok)
        return 1;
    std::printf("brellow-heightmaps: wrote the height map pictures into %s\n", folder.c_str());
    return 0;
}
