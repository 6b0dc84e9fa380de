// brellow-ground: writes the terrain's ground pictures into the data folder (the repository's "data"):
//   terrain/terrain5.jpg             the default ground: short grass with worn patches of soil, seamless, 512 x 512
//                                    (the terrain repeats it every 1200 units)
//   terrain/detail/terrain5~d.jpg    its detail: fine blades and grains around mid grey, seamless, 256 x 256
//
//   brellow-ground DATA_FOLDER
//
// The pictures come from integer hashes of the pixel lattice alone, so every run writes the same bytes. Each is
// read back through the engine's readers; the tool fails otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

float Unit(uint32_t x, uint32_t y, uint32_t seed)
{
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f;
}

// Smooth value noise on a lattice of `cells` cells across the picture that wraps at its edges, so the picture tiles.
float PeriodicNoise(float u, float v, int cells, uint32_t seed)
{
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        const auto wi = static_cast<uint32_t>(((i % cells) + cells) % cells);
        const auto wj = static_cast<uint32_t>(((j % cells) + cells) % cells);
        return Unit(wi, wj, seed);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of the noise from `cells` cells upward, 0 to 1.
float Fractal(float u, float v, int cells, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * PeriodicNoise(u, v, cells << o, seed + static_cast<uint32_t>(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

uint32_t Pack(float r, float g, float b)
{
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f) & 0xFF; };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Grass of several greens with darker clumps, bare soil showing through in soft-edged patches, and a grain of
// single blades.
Image32 Ground(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float tone = Fractal(u, v, 4, 5, 11);
            const float clumps = Fractal(u, v, 16, 3, 23);
            const float wear = Fractal(u, v, 8, 5, 37);
            const float blade = Unit(x, y, 41);
            // Soil where the wear is strongest, blended over a narrow band.
            const float t = std::clamp((wear - 0.5f) / 0.25f, 0.0f, 1.0f);
            const float soil = 0.45f * t * t * (3 - 2 * t);
            float gr = Mix(62, 98, tone), gg = Mix(96, 132, tone), gb = Mix(40, 56, tone);
            const float shade = Mix(0.78f, 1.08f, clumps) * Mix(0.9f, 1.1f, blade);
            gr *= shade;
            gg *= shade;
            gb *= shade;
            const float grain = Mix(0.85f, 1.12f, Unit(x, y, 53));
            const float sr = 118 * grain, sg = 96 * grain, sb = 70 * grain;
            image.At(x, y) = Pack(Mix(gr, sr, soil), Mix(gg, sg, soil), Mix(gb, sb, soil));
        }
    return image;
}

// Fine structure around mid grey: the shader brightens and darkens the ground by it close to the eye.
Image32 Detail(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float fine = Fractal(u, v, 32, 3, 71);
            const float speck = Unit(x, y, 83);
            const float g = 128.0f + (fine - 0.5f) * 70.0f + (speck - 0.5f) * 36.0f;
            image.At(x, y) = Pack(g, g, g);
        }
    return image;
}

bool Emit(const std::filesystem::path& path, const Image32& image)
{
    std::vector<uint8_t> bytes;
    ImageEncodeOptions options;
    options.JpegQuality = 90;
    std::string error;
    if (GfxFailed(ImageCodec::Encode(image, ImageFileFormat::Jpg, bytes, options, &error))) {
        std::fprintf(stderr, "brellow-ground: cannot encode %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    ImageSet set;
    if (GfxFailed(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, {}, &error))) {
        std::fprintf(stderr, "brellow-ground: %s does not read back: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "brellow-ground: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-ground DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    bool ok = Emit(data / "terrain" / "terrain5.jpg", Ground(512));
    ok = ok && Emit(data / "terrain" / "detail" / "terrain5~d.jpg", Detail(256));
    if (!ok)
        return 1;
    std::printf("brellow-ground: wrote the ground pictures into %s\n", data.c_str());
    return 0;
}
