// brellow-heightmaps: writes the height map pictures into the data folder (the repository's "data"), grey 24-bit
// BMP files of 256 x 256 pixels, black at their edges so that a relief meets the ground around it:
//   heightmap/sample1.bmp    a round mound (the height map's default picture)
//   heightmap/ridge.bmp      a long ridge running across the picture, rounded at its ends
//   heightmap/terraces.bmp   a hill of four terraces joined by short smooth banks
//   heightmap/hollow.bmp     a ring bank around a sunken floor: a hollow (with a negative height, a ring of dips)
//   heightmap/preview/preview_<title>.bmp   the catalog's 112 x 112 preview of each: its relief shaded from the
//                            upper left, green low ground rising to tan heights
//   heightmap/heightmap.inf  their resource info: file, categories, description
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
#include "utilities/MakerKit.h"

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

// The preview of a height map: its relief seen from above, lit from the upper left (the heights as a hill of a
// fifth of the picture's width), coloured from green low ground to tan heights, averaged down to 112 x 112.
Image32 ReliefPreview(const Image32& heights)
{
    const uint32_t w = heights.Width(), h = heights.Height();
    const auto at = [&](int x, int y) {
        const uint32_t cx = static_cast<uint32_t>(std::clamp(x, 0, static_cast<int>(w) - 1));
        const uint32_t cy = static_cast<uint32_t>(std::clamp(y, 0, static_cast<int>(h) - 1));
        return static_cast<double>(heights.At(cx, cy) & 0xFFu) / 255.0;
    };
    Image32 shaded(w, h);
    const double relief = 0.2 * static_cast<double>(w);
    const double lx = -0.5, ly = -0.5, lz = 0.7071;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            const double dx = (at(ix + 1, iy) - at(ix - 1, iy)) * relief * 0.5;
            const double dy = (at(ix, iy + 1) - at(ix, iy - 1)) * relief * 0.5;
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            const double lit = std::max(0.0, (-dx * lx - dy * ly + lz) / length);
            const double k = 0.35 + 0.75 * lit;
            const double t = at(ix, iy);
            shaded.At(x, y) = maker::PackRounded(static_cast<float>((96 + (206 - 96) * t) * k),
                                                 static_cast<float>((138 + (184 - 138) * t) * k),
                                                 static_cast<float>((72 + (142 - 72) * t) * k));
        }
    return maker::Thumbnail(shaded, 112);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-heightmaps DATA_FOLDER\n");
        return 2;
    }
    maker::MakerName() = "brellow-heightmaps";
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "heightmap";
    const struct
    {
        const char* title;
        double (*shape)(double, double);
        const char* categories;
        const char* description;
    } maps[] = {
        {"sample1", Mound, "Hills", "A round mound"},
        {"ridge", Ridge, "Hills", "A long ridge"},
        {"terraces", Terraces, "Terraces", "A hill of four terraces"},
        {"hollow", Hollow, "Hollows", "A ring bank around a sunken floor"},
    };
    bool ok = true;
    std::vector<std::string> lines = {"File\tCategories\tDescription"};
    for (const auto& map : maps) {
        const Image32 picture = Picture(map.shape);
        ok = ok && Emit(folder / (std::string(map.title) + ".bmp"), picture);
        ok = ok && maker::EmitPicture(folder / "preview" / ("preview_" + std::string(map.title) + ".bmp"),
                                      ReliefPreview(picture), ImageFileFormat::Bmp);
        lines.push_back(std::string(map.title) + ".bmp\t\"" + map.categories + "\"\t" + map.description);
    }
    ok = ok && maker::WriteText(folder / "heightmap.inf", maker::Inf(lines));
    if (!ok)
        return 1;
    std::printf("brellow-heightmaps: wrote the height map pictures into %s\n", folder.c_str());
    return 0;
}
