// brellow-defaults: draws the default data files that the resource registries
// and the materials fall back on, into a folder (the repository's
// "data/default").
//
//   brellow-defaults FOLDER
//
// Every picture is drawn here from fixed rules and a fixed random seed, so a
// run gives the same files again:
//   default.jpg             the stand-in for a missing texture: a grey checker
//                           board with a dark cross, easy to spot
//   default_white.jpg       white, for empty texture slots
//   default_lmap.jpg        white: a lightmap that darkens nothing
//   default_near_detail.jpg fine mid-grey grain (made into a fading detail
//                           texture at start-up)
//   default_far_detail.jpg  coarse mid-grey mottling (made into a constant
//                           low-contrast detail texture at start-up)
//   empty_detail.jpg        flat mid-grey: a detail texture that changes nothing
//   default_cube.dds        a six-face sky cube map (uncompressed A8R8G8B8)
//   default_style_preview.bmp
//                           the catalog's picture of a style file without a
//                           preview of its own (112 x 112, 24-bit): a lawn
//                           under a pale sky with a curving stone path
// Each file is read back through the program's own picture readers before the
// tool reports success.

#include "core/math/Random.h"
#include "platform/gfx/codecs/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Grey(uint32_t v)
{
    v = std::min<uint32_t>(v, 255);
    return Image32::Argb(255, v, v, v);
}

Image32 Flat(uint32_t side, uint32_t value)
{
    return Image32(side, side, Grey(value));
}

Image32 Checker()
{
    constexpr uint32_t kSide = 64;
    Image32 image(kSide, kSide);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            uint32_t color = Grey(light ? 200 : 128);
            // A dark cross over both diagonals.
            const int32_t d1 = static_cast<int32_t>(x) - static_cast<int32_t>(y);
            const int32_t d2 = static_cast<int32_t>(x + y) - static_cast<int32_t>(kSide - 1);
            if (std::abs(d1) <= 1 || std::abs(d2) <= 1)
                color = Grey(40);
            image.At(x, y) = color;
        }
    }
    return image;
}

// Value noise around mid-grey: a lattice of random values every `cell`
// pixels, interpolated smoothly and wrapping at the picture's edges so the
// texture tiles.
Image32 Grain(uint32_t side, uint32_t cell, int amplitude, uint32_t seed)
{
    const uint32_t lattice = side / cell;
    uint32_t state = seed;
    std::vector<float> values(static_cast<size_t>(lattice) * lattice);
    for (float& v : values) {
        state = NextRandomSeed(state);
        v = static_cast<float>(RandomBitsOfSeed(state)) / 16383.5f - 1.0f;
    }
    auto at = [&](uint32_t x, uint32_t y) { return values[(y % lattice) * lattice + (x % lattice)]; };
    auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    Image32 image(side, side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t cx = x / cell, cy = y / cell;
            const float fx = smooth(static_cast<float>(x % cell) / static_cast<float>(cell));
            const float fy = smooth(static_cast<float>(y % cell) / static_cast<float>(cell));
            const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * fx;
            const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * fx;
            const float v = top + (bottom - top) * fy;
            image.At(x, y) = Grey(static_cast<uint32_t>(std::lround(128.0f + v * static_cast<float>(amplitude))));
        }
    }
    return image;
}

// Two octaves of grain.
Image32 Detail(uint32_t side, uint32_t coarse, uint32_t fine, int amplitude, uint32_t seed)
{
    const Image32 a = Grain(side, coarse, amplitude, seed);
    const Image32 b = Grain(side, fine, amplitude / 2, seed + 1);
    Image32 image(side, side);
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        const int v = static_cast<int>(a.Bits()[i] & 0xFF) + static_cast<int>(b.Bits()[i] & 0xFF) - 128;
        image.Bits()[i] = Grey(static_cast<uint32_t>(std::clamp(v, 0, 255)));
    }
    return image;
}

// One face of the sky cube: blue above, lighter towards the horizon, a grey
// green ground below. The faces are +x, -x, +y, -y, +z, -z.
Image32 SkyFace(uint32_t face, uint32_t side)
{
    Image32 image(side, side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Height of the direction through the pixel: +1 straight up.
            float up;
            const float v = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(side);
            const float u = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(side) - 1.0f;
            if (face == 2)
                up = 1.0f;
            else if (face == 3)
                up = -1.0f;
            else
                up = v / std::sqrt(1.0f + u * u + v * v);
            uint32_t color;
            if (up >= 0.0f) {
                const float t = std::sqrt(up);
                color = Image32::Argb(255, static_cast<uint32_t>(190 - 120 * t), static_cast<uint32_t>(215 - 85 * t),
                                      static_cast<uint32_t>(240 - 20 * t));
            } else {
                const float t = std::min(1.0f, -up * 3.0f);
                color = Image32::Argb(255, static_cast<uint32_t>(150 - 60 * t), static_cast<uint32_t>(160 - 40 * t),
                                      static_cast<uint32_t>(140 - 60 * t));
            }
            image.At(x, y) = color;
        }
    }
    return image;
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An uncompressed A8R8G8B8 cube-map DDS file of one level.
std::vector<uint8_t> CubeDds(uint32_t side)
{
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);                            // header size
    Put32(out, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
    Put32(out, 12, side);                          // height
    Put32(out, 16, side);                          // width
    Put32(out, 20, side * 4);                      // pitch
    Put32(out, 76, 32);                            // pixel format size
    Put32(out, 80, 0x40 | 0x1);                    // RGB with alpha
    Put32(out, 88, 32);                            // bits per pixel
    Put32(out, 92, 0x00FF0000);                    // red mask
    Put32(out, 96, 0x0000FF00);                    // green mask
    Put32(out, 100, 0x000000FF);                   // blue mask
    Put32(out, 104, 0xFF000000);                   // alpha mask
    Put32(out, 108, 0x1000 | 0x8);                 // texture, complex
    Put32(out, 112, 0x200 | 0xFC00);               // cube map with all six faces
    for (uint32_t face = 0; face < 6; ++face) {
        const Image32 image = SkyFace(face, side);
        const size_t at = out.size();
        out.resize(at + image.PixelCount() * 4);
        for (size_t i = 0; i < image.PixelCount(); ++i)
            Put32(out, at + 4 * i, image.Bits()[i]);
    }
    return out;
}

// The style preview: sky above a lawn, a path curving from the front to the horizon, a shrub on either side.
Image32 StylePreview()
{
    constexpr uint32_t kSide = 112;
    Image32 image(kSide, kSide);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const double fy = y / double(kSide);
            const double fx = x / double(kSide);
            uint32_t color;
            if (fy < 0.38) {
                color =
                    Image32::Argb(255, static_cast<uint32_t>(170 + 60 * fy), static_cast<uint32_t>(200 + 40 * fy), 240);
            } else {
                const double depth = (fy - 0.38) / 0.62;
                // The path's middle swings from right to left as it nears the horizon; it narrows with distance.
                const double middle = 0.5 + 0.18 * std::sin(depth * 3.3);
                const double half = 0.02 + 0.16 * depth;
                const double shrubL = std::hypot(fx - 0.18, fy - 0.62);
                const double shrubR = std::hypot(fx - 0.84, fy - 0.72);
                if (std::abs(fx - middle) < half)
                    color =
                        Image32::Argb(255, static_cast<uint32_t>(170 + 30 * depth),
                                      static_cast<uint32_t>(160 + 25 * depth), static_cast<uint32_t>(140 + 20 * depth));
                else if (shrubL < 0.09 || shrubR < 0.11)
                    color = Image32::Argb(255, 40, static_cast<uint32_t>(100 + 40 * depth), 45);
                else
                    color =
                        Image32::Argb(255, static_cast<uint32_t>(80 + 30 * depth),
                                      static_cast<uint32_t>(140 + 40 * depth), static_cast<uint32_t>(60 + 20 * depth));
            }
            image.At(x, y) = color;
        }
    }
    return image;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Writes the bytes and reads them back as the program will; false (with a
// message) on any failure.
bool Emit(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes, bool cube)
{
    const std::string path = folder + "/" + name;
    if (!WriteFile(path, bytes)) {
        std::fprintf(stderr, "brellow-defaults: cannot write %s\n", path.c_str());
        return false;
    }
    std::string error;
    ImageSet set;
    if (GfxFailed(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, {}, &error)) || (cube && set.Faces != 6)) {
        std::fprintf(stderr, "brellow-defaults: %s does not read back: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("%s (%u x %u%s, %zu bytes)\n", path.c_str(), set.Info.Width, set.Info.Height, cube ? ", cube" : "",
                bytes.size());
    return true;
}

bool EmitJpeg(const std::string& folder, const char* name, const Image32& image)
{
    std::vector<uint8_t> bytes;
    ImageEncodeOptions options;
    options.JpegQuality = 92;
    std::string error;
    if (GfxFailed(ImageCodec::Encode(image, ImageFileFormat::Jpg, bytes, options, &error))) {
        std::fprintf(stderr, "brellow-defaults: cannot encode %s: %s\n", name, error.c_str());
        return false;
    }
    return Emit(folder, name, bytes, false);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-defaults FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    ok &= EmitJpeg(folder, "default.jpg", Checker());
    ok &= EmitJpeg(folder, "default_white.jpg", Flat(8, 255));
    ok &= EmitJpeg(folder, "default_lmap.jpg", Flat(8, 255));
    ok &= EmitJpeg(folder, "default_near_detail.jpg", Detail(256, 32, 4, 36, 1001));
    ok &= EmitJpeg(folder, "default_far_detail.jpg", Detail(256, 64, 16, 48, 2002));
    ok &= EmitJpeg(folder, "empty_detail.jpg", Flat(8, 128));
    ok &= Emit(folder, "default_cube.dds", CubeDds(64), true);
    std::vector<uint8_t> style;
    ok &= GfxSucceeded(ImageCodec::Encode(StylePreview(), ImageFileFormat::Bmp, style)) &&
          Emit(folder, "default_style_preview.bmp", style, false);
    return ok ? 0 : 1;
}
