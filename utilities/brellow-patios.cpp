// brellow-patios: writes the patio pavers into the data folder (the repository's "data"):
//   region/brick15.jpg     the patio default: clay brick pavers in a basket weave, seamless, 256 x 256
//   region/cobble8.jpg     tumbled concrete cobbles of three lengths in running courses, seamless, 256 x 256
//   region/slate9.jpg      square slate tiles in blue-grey, green and plum, with thin grout, seamless, 256 x 256
//   region/preview/        the catalog's 112 x 112 preview of each paver
//   region/patio.inf       their resource info under the category "Patio": file, categories, description
//
//   brellow-patios DATA_FOLDER
//
// Each picture is one repeat of its paving, made to be tiled every material size (36 units by default). The pictures
// come from integer hashes of the pixel lattice and of each stone's cell alone, so every run writes the same bytes.
// Each is read back through the engine's readers; the tool fails otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

using namespace maker;

namespace {

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float IdUnit(uint32_t id, uint32_t salt)
{
    return static_cast<float>(Hash(id, salt, 211) & 0xFFFF) / 65535.0f;
}

// The stone under a point of the repeat: its rectangle (in repeat units, 0..1, the far edges may reach past 1 and
// wrap) and an id of its own.
struct Stone
{
    float x0, y0, x1, y1;
    uint32_t id;
};

// How far the point lies inside its stone, in repeat units: 0 on the joint line.
float Inset(const Stone& s, float u, float v)
{
    return std::min(std::min(u - s.x0, s.x1 - u), std::min(v - s.y0, s.y1 - v));
}

// A stone lit from the upper left: the joint, a rounded rim that darkens towards the joint (brighter on the lit
// edges), the stone's own colour and a grain.
uint32_t Shade(const Stone& s, float u, float v, float joint, float rim, const float colour[3], const float grout[3],
               float grain)
{
    const float inset = Inset(s, u, v);
    if (inset < joint)
        return PackRounded(grout[0] * grain, grout[1] * grain, grout[2] * grain);
    const float t = Clamp01((inset - joint) / rim);
    const float round = 0.72f + 0.28f * std::sqrt(t);
    // The edges facing the light catch it.
    const bool lit = (u - s.x0) < (s.x1 - u) ? (u - s.x0) <= inset + 1e-6f : false;
    const bool top = (v - s.y0) <= inset + 1e-6f;
    const float light = (lit || top) && t < 1.0f ? 1.0f + 0.12f * (1.0f - t) : 1.0f;
    const float k = round * light * grain;
    return PackRounded(std::min(colour[0] * k, 255.0f), std::min(colour[1] * k, 255.0f),
                       std::min(colour[2] * k, 255.0f));
}

// Clay brick pavers in a basket weave: 4 x 4 squares to a repeat, each of two bricks side by side, the pairs turning
// a quarter from square to square.
uint32_t Brick15(uint32_t x, uint32_t y, float u, float v)
{
    const int bx = static_cast<int>(std::floor(u * 4.0f)), by = static_cast<int>(std::floor(v * 4.0f));
    const float fx = u * 4.0f - static_cast<float>(bx), fy = v * 4.0f - static_cast<float>(by);
    Stone s{};
    const float q = 0.25f;
    if ((bx + by) % 2 == 0) {
        const int half = fy < 0.5f ? 0 : 1;
        s = {bx * q, (by + 0.5f * half) * q, (bx + 1) * q, (by + 0.5f * (half + 1)) * q,
             Hash(static_cast<uint32_t>(bx * 2 + half), static_cast<uint32_t>(by), 301)};
    } else {
        const int half = fx < 0.5f ? 0 : 1;
        s = {(bx + 0.5f * half) * q, by * q, (bx + 0.5f * (half + 1)) * q, (by + 1) * q,
             Hash(static_cast<uint32_t>(bx), static_cast<uint32_t>(by * 2 + half), 303)};
    }
    const float tone = IdUnit(s.id, 1), burn = IdUnit(s.id, 2);
    const float noise = Fractal(u, v, 32, 3, 305);
    const float speck = Unit(x, y, 307);
    // Reds from orange-red to brown, a few darker flashed bricks.
    const float dark = burn > 0.8f ? 0.78f : 1.0f;
    const float colour[3] = {Mix(150, 190, tone) * dark, Mix(66, 92, tone) * dark, Mix(46, 62, tone) * dark};
    const float grout[3] = {168, 158, 138};
    const float grain = Mix(0.86f, 1.06f, noise) * Mix(0.94f, 1.04f, speck);
    return Shade(s, u, v, 0.006f, 0.02f, colour, grout, grain);
}

// Tumbled concrete cobbles in 6 running courses, each course of stones 1, 1.5 or 2 course heights long, from buff to
// grey.
uint32_t Cobble8(uint32_t x, uint32_t y, float u, float v)
{
    constexpr int kCourses = 6;
    // Lengths in twelfths of the repeat; each course fills 12 with its own sequence.
    static const int kLengths[kCourses][6] = {{2, 3, 2, 2, 3, 0}, {3, 2, 3, 2, 2, 0}, {2, 2, 2, 3, 3, 0},
                                              {3, 3, 2, 2, 2, 0}, {2, 3, 3, 2, 2, 0}, {2, 2, 3, 2, 3, 0}};
    const int course = std::min(static_cast<int>(std::floor(v * kCourses)), kCourses - 1);
    // Each course starts a little further along, so the joints do not line up.
    const float shift = static_cast<float>((course * 5) % 12) / 12.0f;
    float along = u + shift;
    along -= std::floor(along);
    float start = 0.0f;
    int index = 0;
    for (int k = 0; kLengths[course][k] != 0; ++k) {
        const float length = static_cast<float>(kLengths[course][k]) / 12.0f;
        if (along < start + length || kLengths[course][k + 1] == 0) {
            index = k;
            break;
        }
        start += length;
    }
    const float length = static_cast<float>(kLengths[course][index]) / 12.0f;
    // The stone in the point's own frame: it starts as far back as the point lies past the stone's start.
    Stone s{u - (along - start), static_cast<float>(course) / kCourses, u - (along - start) + length,
            static_cast<float>(course + 1) / kCourses,
            Hash(static_cast<uint32_t>(course), static_cast<uint32_t>(index), 401)};
    const float tone = IdUnit(s.id, 3), warm = IdUnit(s.id, 4);
    const float noise = Fractal(u, v, 24, 4, 403);
    const float pits = Unit(x, y, 405) > 0.97f ? 0.8f : 1.0f;
    const float base = Mix(138, 186, tone);
    const float colour[3] = {base * Mix(1.0f, 1.1f, warm), base * Mix(0.98f, 1.03f, warm),
                             base * Mix(0.96f, 0.88f, warm)};
    const float grout[3] = {92, 86, 74};
    const float grain = Mix(0.84f, 1.08f, noise) * pits;
    // Tumbled: wide rounded rims.
    return Shade(s, u, v, 0.008f, 0.05f, colour, grout, grain);
}

// Square slate tiles, 3 x 3 to a repeat, in blue-grey, green-grey and plum, with a cleft grain and thin grout.
uint32_t Slate9(uint32_t x, uint32_t y, float u, float v)
{
    const int tx = std::min(static_cast<int>(std::floor(u * 3.0f)), 2);
    const int ty = std::min(static_cast<int>(std::floor(v * 3.0f)), 2);
    const float third = 1.0f / 3.0f;
    const Stone s{tx * third, ty * third, (tx + 1) * third, (ty + 1) * third,
                  Hash(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 501)};
    const float kind = IdUnit(s.id, 5), tone = IdUnit(s.id, 6);
    float r, g, b;
    if (kind < 0.45f)
        r = 92, g = 100, b = 110; // blue-grey
    else if (kind < 0.8f)
        r = 94, g = 106, b = 92; // green-grey
    else
        r = 108, g = 90, b = 100; // plum
    const float light = Mix(0.88f, 1.12f, tone);
    // Cleft: bands along a direction of the tile's own.
    const float angle = IdUnit(s.id, 7) * 3.14159265f;
    const float band = Fractal(u * std::cos(angle) + v * std::sin(angle), 0.5f, 16, 3, 503);
    const float noise = Fractal(u, v, 32, 4, 505);
    const float colour[3] = {r * light, g * light, b * light};
    const float grout[3] = {150, 146, 136};
    const float grain = Mix(0.82f, 1.1f, band) * Mix(0.9f, 1.06f, noise) * Mix(0.96f, 1.03f, Unit(x, y, 507));
    return Shade(s, u, v, 0.004f, 0.012f, colour, grout, grain);
}

using PaverShader = uint32_t (*)(uint32_t x, uint32_t y, float u, float v);

Image32 Paint(uint32_t size, PaverShader shader)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            image.At(x, y) = shader(x, y, (static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                    (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-patios DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-patios";
    const std::filesystem::path data = argv[1];
    const struct
    {
        const char* title;
        PaverShader shader;
        const char* description;
    } pavers[] = {
        {"brick15", Brick15, "Clay brick pavers in a basket weave"},
        {"cobble8", Cobble8, "Tumbled concrete cobbles"},
        {"slate9", Slate9, "Square slate tiles"},
    };
    bool ok = true;
    std::vector<std::string> lines = {"File\tCategories\tDescription"};
    for (const auto& paver : pavers) {
        const Image32 picture = Paint(256, paver.shader);
        ok = ok && EmitPicture(data / "region" / (std::string(paver.title) + ".jpg"), picture, ImageFileFormat::Jpg,
                               {.jpegQuality = 90, .runLengthTga = false});
        ok = ok && EmitPicture(data / "region" / "preview" / ("preview_" + std::string(paver.title) + ".bmp"),
                               Thumbnail(picture, kPreviewSide), ImageFileFormat::Bmp);
        lines.push_back(std::string(paver.title) + ".jpg\t\"Patio\"\t" + paver.description);
    }
    ok = ok && WriteText(data / "region" / "patio.inf", Inf(lines));
    if (!ok)
        return 1;
    std::printf("brellow-patios: wrote the patio pavers into %s\n", data.c_str());
    return 0;
}
