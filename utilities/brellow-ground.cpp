// brellow-ground: writes the terrain's ground pictures into the data folder (the repository's "data"):
//   terrain/terrain5.jpg             the default ground: short grass with worn patches of soil, seamless, 512 x 512
//                                    (the terrain repeats it every 1200 units)
//   terrain/detail/terrain5~d.jpg    its detail: fine blades and grains around mid grey, seamless, 256 x 256
//   region/*.jpg                     the ground covers of regions and paths, seamless, 256 x 256, each made to
//                                    repeat every 36 units: grass13 (the region default), patio3 (the path default:
//                                    square concrete pavers), lawn, meadow, gravel, barkmulch, sand, brick, flagstone,
//                                    concrete
//   overlay/compass.tga              a compass rose on a transparent ground, 256 x 256
//   overlay/northarrow.tga           a north arrow over an "N" on a transparent ground, 128 x 256
//   region/preview/, overlay/preview/   the catalog's 112 x 112 preview of each cover and overlay
//   region/region.inf, overlay/overlay.inf   their resource info: file, categories, description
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
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

using namespace maker;

namespace {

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
            image.At(x, y) = PackRounded(Mix(gr, sr, soil), Mix(gg, sg, soil), Mix(gb, sb, soil));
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
            image.At(x, y) = PackRounded(g, g, g);
        }
    return image;
}

// ---- Ground covers

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The nearest and second-nearest distances to the jittered points of an n x n cell lattice that wraps, in units of
// one cell, and the nearest point's cell hash: stones, flags and chips that tile.
struct Cells
{
    float d1;
    float d2;
    uint32_t id;
};

Cells Voronoi(float u, float v, int n, uint32_t seed, float jitter)
{
    const float x = u * static_cast<float>(n), y = v * static_cast<float>(n);
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    Cells out{1e9f, 1e9f, 0};
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            const int gx = cx + i, gy = cy + j;
            const auto wx = static_cast<uint32_t>(((gx % n) + n) % n);
            const auto wy = static_cast<uint32_t>(((gy % n) + n) % n);
            const float px = static_cast<float>(gx) + 0.5f + (Unit(wx, wy, seed) - 0.5f) * jitter;
            const float py = static_cast<float>(gy) + 0.5f + (Unit(wx, wy, seed + 7) - 0.5f) * jitter;
            const float d = std::hypot(px - x, py - y);
            if (d < out.d1) {
                out.d2 = out.d1;
                out.d1 = d;
                out.id = Hash(wx, wy, seed + 13);
            } else if (d < out.d2) {
                out.d2 = d;
            }
        }
    return out;
}

float IdUnit(uint32_t id, uint32_t salt)
{
    return static_cast<float>(Hash(id, salt, 97) & 0xFFFF) / 65535.0f;
}

using CoverShader = uint32_t (*)(uint32_t x, uint32_t y, float u, float v);

Image32 Paint(uint32_t size, CoverShader shader)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            image.At(x, y) = shader(x, y, static_cast<float>(x) / static_cast<float>(size),
                                    static_cast<float>(y) / static_cast<float>(size));
    return image;
}

// Thick grass of many blades in several greens, lit unevenly.
uint32_t Grass13(uint32_t x, uint32_t y, float u, float v)
{
    const float tone = Fractal(u, v, 4, 4, 101);
    const float clumps = Fractal(u, v, 12, 3, 103);
    const float blade = Unit(x, y, 107) * 0.6f + Unit(x / 2, y, 109) * 0.4f;
    const float shade = Mix(0.72f, 1.12f, clumps) * Mix(0.82f, 1.15f, blade);
    return PackRounded(Mix(58, 92, tone) * shade, Mix(104, 142, tone) * shade, Mix(34, 50, tone) * shade);
}

// Mown lawn: even, brighter green with faint mowing stripes.
uint32_t Lawn(uint32_t x, uint32_t y, float u, float v)
{
    const float stripe = 0.5f + 0.5f * std::sin(u * 2.0f * 3.14159265f * 2.0f);
    const float tone = Fractal(u, v, 8, 3, 111);
    const float blade = Unit(x, y, 113);
    const float shade = Mix(0.9f, 1.06f, stripe) * Mix(0.88f, 1.1f, blade) * Mix(0.9f, 1.08f, tone);
    return PackRounded(84 * shade, 150 * shade, 58 * shade);
}

// Long meadow grass with straw and flowers scattered in it.
uint32_t Meadow(uint32_t x, uint32_t y, float u, float v)
{
    const float tone = Fractal(u, v, 4, 4, 121);
    const float straw = Clamp01((Fractal(u, v, 8, 3, 123) - 0.55f) * 4.0f);
    const float blade = Unit(x, y / 3, 125);
    const float shade = Mix(0.75f, 1.15f, blade);
    float r = Mix(Mix(70, 96, tone), 170, straw * 0.6f) * shade;
    float g = Mix(Mix(110, 138, tone), 160, straw * 0.6f) * shade;
    float b = Mix(Mix(40, 56, tone), 90, straw * 0.6f) * shade;
    const uint32_t flower = Hash(x / 3, y / 3, 127) % 900;
    if (flower < 4) {
        const float kinds[4][3] = {{240, 235, 230}, {235, 205, 60}, {190, 90, 170}, {90, 120, 220}};
        r = kinds[flower][0];
        g = kinds[flower][1];
        b = kinds[flower][2];
    }
    return PackRounded(r, g, b);
}

// Rounded pebbles of greys and tans with dark gaps between them.
uint32_t Gravel(uint32_t, uint32_t, float u, float v)
{
    const Cells c = Voronoi(u, v, 24, 131, 0.9f);
    const float edge = Clamp01((c.d2 - c.d1) * 3.0f);
    const float light = Mix(0.35f, 1.0f, edge) * Mix(0.85f, 1.1f, Fractal(u, v, 64, 2, 133));
    const float kind = IdUnit(c.id, 1);
    const float base = Mix(120, 190, IdUnit(c.id, 2));
    const float warm = kind * 22.0f;
    return PackRounded((base + warm) * light, (base + warm * 0.6f) * light, (base - warm * 0.3f) * light);
}

// Shredded bark: long brown chips lying across each other.
uint32_t BarkMulch(uint32_t, uint32_t, float u, float v)
{
    const Cells c = Voronoi(u * 0.5f + v * 0.5f, v, 20, 141, 1.0f);
    const Cells d = Voronoi(u, v * 0.5f - u * 0.5f + 1.0f, 20, 143, 1.0f);
    const bool first = c.d1 < d.d1;
    const Cells& chip = first ? c : d;
    const float edge = Clamp01((chip.d2 - chip.d1) * 2.5f);
    const float grain = Fractal(first ? u : v, first ? v : u, 64, 2, 145);
    const float light = Mix(0.3f, 1.0f, edge) * Mix(0.8f, 1.15f, grain);
    const float tone = IdUnit(chip.id, 3);
    return PackRounded(Mix(92, 140, tone) * light, Mix(58, 86, tone) * light, Mix(34, 52, tone) * light);
}

// Fine pale sand with soft wind ripples.
uint32_t Sand(uint32_t x, uint32_t y, float u, float v)
{
    const float ripple =
        0.5f + 0.5f * std::sin((v + 0.08f * std::sin(u * 2.0f * 3.14159265f)) * 2.0f * 3.14159265f * 6.0f);
    const float tone = Fractal(u, v, 8, 3, 151);
    const float grain = Unit(x, y, 153);
    const float shade = Mix(0.92f, 1.04f, ripple) * Mix(0.9f, 1.08f, grain) * Mix(0.94f, 1.05f, tone);
    return PackRounded(214 * shade, 190 * shade, 146 * shade);
}

// Red brick in a running bond: 4 bricks a row, 8 rows, pale mortar joints.
uint32_t Brick(uint32_t, uint32_t, float u, float v)
{
    const float row = v * 8.0f;
    const int r = static_cast<int>(std::floor(row));
    const float col = u * 4.0f + ((r % 2) ? 0.5f : 0.0f);
    const int c = static_cast<int>(std::floor(col)) % 4;
    const float fy = row - static_cast<float>(r), fx = col - std::floor(col);
    const float joint = 0.06f;
    const bool mortar = fy < joint * 2.0f || fx < joint;
    const float noise = Fractal(u, v, 32, 3, 161);
    if (mortar)
        return PackRounded(176 * Mix(0.85f, 1.05f, noise), 168 * Mix(0.85f, 1.05f, noise),
                           150 * Mix(0.85f, 1.05f, noise));
    const float tone = IdUnit(Hash(static_cast<uint32_t>(c), static_cast<uint32_t>(r), 163), 4);
    const float shade = Mix(0.8f, 1.1f, noise);
    return PackRounded(Mix(140, 182, tone) * shade, Mix(60, 84, tone) * shade, Mix(44, 60, tone) * shade);
}

// Irregular flagstones of slate and sandstone with dark joints.
uint32_t Flagstone(uint32_t x, uint32_t y, float u, float v)
{
    const Cells c = Voronoi(u, v, 5, 171, 0.8f);
    const float gap = c.d2 - c.d1;
    const float noise = Fractal(u, v, 32, 4, 173);
    if (gap < 0.05f)
        return PackRounded(70 * Mix(0.8f, 1.2f, noise), 66 * Mix(0.8f, 1.2f, noise), 58 * Mix(0.8f, 1.2f, noise));
    const float tone = IdUnit(c.id, 5);
    const float shade = Mix(0.82f, 1.1f, noise) * Mix(0.95f, 1.03f, Unit(x, y, 175));
    const float edge = Clamp01(gap * 12.0f);
    return PackRounded(Mix(150, 196, tone) * shade * Mix(0.8f, 1.0f, edge),
                       Mix(140, 170, tone) * shade * Mix(0.8f, 1.0f, edge),
                       Mix(128, 140, tone) * shade * Mix(0.8f, 1.0f, edge));
}

// Broom-finished concrete: light grey with fine speckle and faint stains.
uint32_t Concrete(uint32_t x, uint32_t y, float u, float v)
{
    const float stain = Fractal(u, v, 4, 4, 181);
    const float broom = Unit(x, y / 4, 183);
    const float speck = Unit(x, y, 185);
    const float g = 178.0f * Mix(0.9f, 1.05f, stain) * Mix(0.95f, 1.04f, broom) * Mix(0.93f, 1.05f, speck);
    return PackRounded(g, g * 0.99f, g * 0.96f);
}

// Square concrete pavers, 2 x 2 to a repeat, with sand joints.
uint32_t Patio3(uint32_t x, uint32_t y, float u, float v)
{
    const float fu = u * 2.0f - std::floor(u * 2.0f), fv = v * 2.0f - std::floor(v * 2.0f);
    const float joint = 0.025f;
    const float noise = Fractal(u, v, 32, 3, 191);
    if (fu < joint || fv < joint || fu > 1.0f - joint || fv > 1.0f - joint)
        return PackRounded(150 * Mix(0.85f, 1.1f, noise), 136 * Mix(0.85f, 1.1f, noise), 110 * Mix(0.85f, 1.1f, noise));
    const uint32_t id = Hash(static_cast<uint32_t>(u * 2.0f), static_cast<uint32_t>(v * 2.0f), 193);
    const float tone = IdUnit(id, 6);
    // A bevel darkens the paver's edges.
    const float edge = Clamp01(std::min({fu - joint, fv - joint, 1.0f - joint - fu, 1.0f - joint - fv}) * 30.0f);
    const float shade = Mix(0.88f, 1.06f, noise) * Mix(0.94f, 1.04f, Unit(x, y, 195)) * Mix(0.78f, 1.0f, edge);
    const float g = Mix(170, 196, tone) * shade;
    return PackRounded(g, g * 0.97f, g * 0.92f);
}

// ---- Pictures laid on the ground

// Coverage of a point by a polygon (even-odd), sampled 4 x 4 within the pixel for smooth edges.
float Coverage(const std::vector<std::pair<float, float>>& poly, float px, float py)
{
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float x = px + (static_cast<float>(sx) + 0.5f) / 4.0f,
                        y = py + (static_cast<float>(sy) + 0.5f) / 4.0f;
            bool in = false;
            for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
                const auto [xi, yi] = poly[i];
                const auto [xj, yj] = poly[j];
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    in = !in;
            }
            inside += in ? 1 : 0;
        }
    return static_cast<float>(inside) / 16.0f;
}

// Paints the colour over the pixel by the coverage.
void Blend(Image32& image, uint32_t x, uint32_t y, float coverage, float r, float g, float b)
{
    if (coverage <= 0.0f)
        return;
    const uint32_t old = image.At(x, y);
    const float a0 = static_cast<float>(old >> 24) / 255.0f;
    const float a = coverage + a0 * (1.0f - coverage);
    auto mix = [&](int shift, float c) {
        const float o = static_cast<float>((old >> shift) & 0xFF);
        return a > 0.0f ? (c * coverage + o * a0 * (1.0f - coverage)) / a : 0.0f;
    };
    const float nr = mix(16, r), ng = mix(8, g), nb = mix(0, b);
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f) & 0xFF; };
    image.At(x, y) = (c(a * 255.0f) << 24) | (c(nr) << 16) | (c(ng) << 8) | c(nb);
}

void FillPolygon(Image32& image, const std::vector<std::pair<float, float>>& poly, float r, float g, float b)
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& [x, y] : poly) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    const auto w = static_cast<int>(image.Width()), h = static_cast<int>(image.Height());
    for (int y = std::max(0, static_cast<int>(y0) - 1); y <= std::min(h - 1, static_cast<int>(y1) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(x0) - 1); x <= std::min(w - 1, static_cast<int>(x1) + 1); ++x)
            Blend(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                  Coverage(poly, static_cast<float>(x), static_cast<float>(y)), r, g, b);
}

// A ring between the radii about the centre.
void FillRing(Image32& image, float cx, float cy, float inner, float outer, float r, float g, float b)
{
    for (uint32_t y = 0; y < image.Height(); ++y)
        for (uint32_t x = 0; x < image.Width(); ++x) {
            int inside = 0;
            for (int s = 0; s < 16; ++s) {
                const float px = static_cast<float>(x) + (static_cast<float>(s % 4) + 0.5f) / 4.0f - cx;
                const float py = static_cast<float>(y) + (static_cast<float>(s / 4) + 0.5f) / 4.0f - cy;
                const float d = std::hypot(px, py);
                inside += d >= inner && d <= outer ? 1 : 0;
            }
            Blend(image, x, y, static_cast<float>(inside) / 16.0f, r, g, b);
        }
}

// The letter N as three strokes, in the box.
void LetterN(Image32& image, float x, float y, float w, float h, float r, float g, float b)
{
    const float s = w * 0.22f;
    FillPolygon(image, {{x, y}, {x + s, y}, {x + s, y + h}, {x, y + h}}, r, g, b);
    FillPolygon(image, {{x + w - s, y}, {x + w, y}, {x + w, y + h}, {x + w - s, y + h}}, r, g, b);
    FillPolygon(image, {{x, y}, {x + s * 1.1f, y}, {x + w, y + h}, {x + w - s * 1.1f, y + h}}, r, g, b);
}

// A compass rose: a ring with ticks, four long points (north dark red) and four short ones, each point halved in
// light and shade, and an N above north, on a transparent ground.
Image32 Compass(uint32_t size)
{
    Image32 image(size, size, 0x00000000u);
    const float c = static_cast<float>(size) / 2.0f;
    const float unit = static_cast<float>(size) / 256.0f;
    FillRing(image, c, c, 86 * unit, 92 * unit, 40, 40, 44);
    FillRing(image, c, c, 70 * unit, 72 * unit, 40, 40, 44);
    for (int t = 0; t < 32; ++t) {
        const float a = static_cast<float>(t) * 3.14159265f / 16.0f;
        const float ca = std::cos(a), sa = std::sin(a), half = 1.2f * unit;
        const float r0 = 80 * unit, r1 = 86 * unit;
        FillPolygon(image,
                    {{c + ca * r0 - sa * half, c + sa * r0 + ca * half},
                     {c + ca * r1 - sa * half, c + sa * r1 + ca * half},
                     {c + ca * r1 + sa * half, c + sa * r1 - ca * half},
                     {c + ca * r0 + sa * half, c + sa * r0 - ca * half}},
                    40, 40, 44);
    }
    auto point = [&](float angle, float length, float width, bool north) {
        // Angle 0 points up (north, towards the picture's top).
        const float dx = std::sin(angle), dy = -std::cos(angle);
        const float tipX = c + dx * length, tipY = c + dy * length;
        const float lx = c - dy * width, ly = c + dx * width;
        const float rx = c + dy * width, ry = c - dx * width;
        FillPolygon(image, {{c, c}, {tipX, tipY}, {lx, ly}}, north ? 200 : 235, north ? 40 : 230, north ? 36 : 220);
        FillPolygon(image, {{c, c}, {tipX, tipY}, {rx, ry}}, north ? 120 : 60, north ? 20 : 60, north ? 20 : 66);
    };
    for (int k = 0; k < 4; ++k)
        point(static_cast<float>(k) * 3.14159265f / 2.0f + 3.14159265f / 4.0f, 60 * unit, 10 * unit, false);
    for (int k = 0; k < 4; ++k)
        point(static_cast<float>(k) * 3.14159265f / 2.0f, 84 * unit, 14 * unit, k == 0);
    LetterN(image, c - 9 * unit, 100 * unit - 100 * unit + 4 * unit, 18 * unit, 24 * unit, 40, 40, 44);
    return image;
}

// A north arrow: a long arrow split in light and shade over a bold N, on a transparent ground.
Image32 NorthArrow(uint32_t width, uint32_t height)
{
    Image32 image(width, height, 0x00000000u);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float c = w / 2.0f;
    FillPolygon(image, {{c, h * 0.04f}, {c, h * 0.62f}, {w * 0.12f, h * 0.70f}}, 235, 232, 225);
    FillPolygon(image, {{c, h * 0.04f}, {w * 0.88f, h * 0.70f}, {c, h * 0.62f}}, 40, 40, 46);
    LetterN(image, c - w * 0.22f, h * 0.74f, w * 0.44f, h * 0.22f, 40, 40, 46);
    return image;
}

// The ground and the covers as JPEG (quality 90), the overlays as TGA with their pixels stored as they are.
bool Emit(const std::filesystem::path& path, const Image32& image)
{
    const bool tga = path.extension() == ".tga";
    return EmitPicture(path, image, tga ? ImageFileFormat::Tga : ImageFileFormat::Jpg,
                       {.jpegQuality = 90, .runLengthTga = false});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-ground DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-ground";
    const std::filesystem::path data = argv[1];
    bool ok = Emit(data / "terrain" / "terrain5.jpg", Ground(512));
    ok = ok && Emit(data / "terrain" / "detail" / "terrain5~d.jpg", Detail(256));
    const struct
    {
        const char* title;
        CoverShader shader;
        const char* categories;
        const char* description;
    } covers[] = {
        {"grass13", Grass13, "Grass", "Thick grass"},
        {"patio3", Patio3, "Paving", "Square concrete pavers"},
        {"lawn", Lawn, "Grass", "Mown lawn"},
        {"meadow", Meadow, "Grass", "Meadow with straw and flowers"},
        {"gravel", Gravel, "Gravel and Mulch", "Pebble gravel"},
        {"barkmulch", BarkMulch, "Gravel and Mulch", "Shredded bark"},
        {"sand", Sand, "Gravel and Mulch", "Rippled sand"},
        {"brick", Brick, "Paving", "Red brick in a running bond"},
        {"flagstone", Flagstone, "Paving", "Flagstones"},
        {"concrete", Concrete, "Paving", "Broom-finished concrete"},
    };
    std::vector<std::string> lines = {"File\tCategories\tDescription"};
    for (const auto& cover : covers) {
        const Image32 picture = Paint(256, cover.shader);
        ok = ok && Emit(data / "region" / (std::string(cover.title) + ".jpg"), picture);
        ok = ok && EmitPicture(data / "region" / "preview" / ("preview_" + std::string(cover.title) + ".bmp"),
                               Thumbnail(picture, kPreviewSide), ImageFileFormat::Bmp);
        lines.push_back(std::string(cover.title) + ".jpg\t\"" + cover.categories + "\"\t" + cover.description);
    }
    ok = ok && WriteText(data / "region" / "region.inf", Inf(lines));
    const Image32 compass = Compass(256);
    const Image32 arrow = NorthArrow(128, 256);
    ok = ok && Emit(data / "overlay" / "compass.tga", compass);
    ok = ok && Emit(data / "overlay" / "northarrow.tga", arrow);
    ok = ok && EmitPicture(data / "overlay" / "preview" / "preview_compass.bmp", PicturePreview(compass),
                           ImageFileFormat::Bmp);
    ok = ok && EmitPicture(data / "overlay" / "preview" / "preview_northarrow.bmp", PicturePreview(arrow),
                           ImageFileFormat::Bmp);
    ok = ok && WriteText(data / "overlay" / "overlay.inf",
                         Inf({"File\tCategories\tDescription", "compass.tga\t\"Signs\"\tA compass rose",
                              "northarrow.tga\t\"Signs\"\tA north arrow"}));
    if (!ok)
        return 1;
    std::printf("brellow-ground: wrote the ground pictures, covers and overlays into %s\n", data.c_str());
    return 0;
}
