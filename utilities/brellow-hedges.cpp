// brellow-hedges: writes the pictures of hedges into the data folder (the repository's "data"):
//   hedge/Hedge Cotoneaster.jpg          glossy dark green oval leaves with a few red berries (the default hedge)
//   hedge/Hedge Boxwood.jpg              tiny rounded bright green leaves, very dense
//   hedge/Hedge Privet.jpg               slender mid green leaves with a yellow cast
//   hedge/Hedge Yew.jpg                  short dark blue-green needles (no leaf picture: a yew hedge has no loose
//                                        leaves)
//   hedge/leaf/<title>_leaf.tga          one leaf of each broadleaf hedge on a transparent ground, its tip at the top
//                                        middle and its base across the bottom, as a loose leaf's triangle maps it
//   hedge/preview/preview_<title>.bmp    a 112 x 112 preview of each body picture, for the texture picker
//   hedge/hedge.inf                      the resource info: file, categories, description
//
//   brellow-hedges DATA_FOLDER
//
// A body picture is 256 x 256 and tiles seamlessly (a hedge repeats it every 24 units): a clipped surface of
// layered leaves, the deepest in shadow and the outermost in light, over the soft lumps that the shears leave. The
// leaf pictures are 128 x 128. Everything comes from integer hashes, so every run writes the same bytes, and each
// picture is read back through the engine's readers before it is written.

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

using namespace maker;

namespace {

constexpr int kSize = 256;
constexpr int kLeafSize = 128;
constexpr uint32_t kPreviewSize = 112;
constexpr float kTwoPi = 6.2831853f;

struct Rgb
{
    float r, g, b;
};

Rgb Scale(const Rgb& c, float s)
{
    return {c.r * s, c.g * s, c.b * s};
}

Rgb Blend(const Rgb& a, const Rgb& b, float t)
{
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// What sets one hedge apart: its leaves' size, shape and colours, how many there are, and its berries.
struct Species
{
    const char* title;
    const char* categories;
    const char* description;
    uint32_t seed;
    float length, width;  // leaf length and width in pixels
    float roundness;      // 0 pointed, 1 round
    Rgb deep, mid, light; // shadowed, middle and sunlit leaf colours
    int leaves;           // leaves per layer
    float gloss;          // a bright streak along the lit side of each leaf
    int berries;          // red berries on the outer layer
    bool leafPicture;
};

// A picture of colours that wraps at its edges while leaves are painted into it.
struct Canvas
{
    std::vector<Rgb> pixels = std::vector<Rgb>(kSize * kSize);
    Rgb& At(int x, int y)
    {
        return pixels[static_cast<size_t>(((y % kSize + kSize) % kSize) * kSize + ((x % kSize + kSize) % kSize))];
    }
};

// The half-width of a leaf at t (0 at its base, 1 at its tip), as a share of its width.
float LeafProfile(float t, float roundness)
{
    if (t <= 0.0f || t >= 1.0f)
        return 0.0f;
    const float pointed = 2.6f * (1.0f - t) * std::sqrt(t);
    const float round = std::sqrt(std::max(0.0f, 1.0f - (2.0f * t - 1.0f) * (2.0f * t - 1.0f)));
    return 0.5f * Mix(pointed, round, roundness);
}

// Paints one leaf centred at (cx, cy), turned by angle, lit from above (the picture's top).
void PaintLeaf(Canvas& canvas, float cx, float cy, float angle, float length, float width, const Species& s,
               const Rgb& colour)
{
    const float c = std::cos(angle), sn = std::sin(angle);
    const float reach = length * 0.5f + 2.0f;
    for (int y = static_cast<int>(std::floor(cy - reach)); y <= static_cast<int>(std::ceil(cy + reach)); ++y)
        for (int x = static_cast<int>(std::floor(cx - reach)); x <= static_cast<int>(std::ceil(cx + reach)); ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            // Along the leaf from base (-length/2) to tip, and across it.
            const float along = dx * c + dy * sn;
            const float across = -dx * sn + dy * c;
            const float t = along / length + 0.5f;
            const float half = LeafProfile(t, s.roundness) * width;
            if (half <= 0.0f)
                continue;
            const float edge = half - std::fabs(across);
            const float cover = Smooth(-0.6f, 0.6f, edge);
            if (cover <= 0.0f)
                continue;
            // Light from the top of the picture: the side of the leaf facing up is brighter; the midrib is a
            // faint line; the rim darkens a little.
            const float facing = -across / std::max(half, 0.5f) * c;
            float shade = 1.0f + 0.18f * std::clamp(facing, -1.0f, 1.0f);
            shade *= Mix(0.82f, 1.0f, Smooth(0.0f, 1.5f, edge));
            if (std::fabs(across) < 0.45f && t > 0.1f && t < 0.85f)
                shade *= 0.88f;
            Rgb paint = Scale(colour, shade);
            if (s.gloss > 0.0f) {
                const float streak = Smooth(0.35f, 0.0f, std::fabs(across / std::max(half, 0.5f) + 0.45f));
                paint = Blend(paint, Rgb{235, 245, 220}, s.gloss * streak * Smooth(0.15f, 0.5f, t) * 0.5f);
            }
            Rgb& p = canvas.At(x, y);
            p = Blend(p, paint, cover);
        }
}

void PaintBerry(Canvas& canvas, float cx, float cy, float radius)
{
    const float reach = radius + 1.5f;
    for (int y = static_cast<int>(std::floor(cy - reach)); y <= static_cast<int>(std::ceil(cy + reach)); ++y)
        for (int x = static_cast<int>(std::floor(cx - reach)); x <= static_cast<int>(std::ceil(cx + reach)); ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float cover = Smooth(radius + 0.6f, radius - 0.6f, d);
            if (cover <= 0.0f)
                continue;
            // A glint up and to the left.
            const float glint = Smooth(radius * 0.5f, 0.0f,
                                       std::sqrt((dx + radius * 0.35f) * (dx + radius * 0.35f) +
                                                 (dy + radius * 0.35f) * (dy + radius * 0.35f)));
            const float dark = Mix(1.0f, 0.6f, std::clamp(d / radius, 0.0f, 1.0f));
            Rgb red{190 * dark, 34 * dark, 26 * dark};
            red = Blend(red, Rgb{250, 210, 200}, glint * 0.7f);
            Rgb& p = canvas.At(x, y);
            p = Blend(p, red, cover);
        }
}

// The hedge's surface: dark depths, then three layers of leaves ever nearer the light, shaded by the clipped lumps.
Image32 Body(const Species& s)
{
    Canvas canvas;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            const float depth = Fractal(u, v, 8, 3, s.seed + 1);
            canvas.At(x, y) = Scale(s.deep, Mix(0.45f, 0.8f, depth));
        }
    const float layerLight[3] = {0.62f, 0.82f, 1.0f};
    for (uint32_t layer = 0; layer < 3; ++layer)
        for (int i = 0; i < s.leaves; ++i) {
            const auto id = static_cast<uint32_t>(i);
            const float cx = Unit(id, layer, s.seed + 11) * kSize;
            const float cy = Unit(id, layer, s.seed + 13) * kSize;
            // Clipped leaves point every way, a little more often outwards (up and down the picture).
            const float angle = Unit(id, layer, s.seed + 17) * kTwoPi;
            const float size = Mix(0.75f, 1.2f, Unit(id, layer, s.seed + 19));
            const float lumps = Fractal(cx / kSize, cy / kSize, 4, 2, s.seed + 23);
            const float light = layerLight[layer] * Mix(0.72f, 1.12f, lumps);
            const float tone = Unit(id, layer, s.seed + 29);
            const Rgb base =
                tone < 0.5f ? Blend(s.deep, s.mid, tone * 2.0f) : Blend(s.mid, s.light, (tone - 0.5f) * 2.0f);
            PaintLeaf(canvas, cx, cy, angle, s.length * size, s.width * size, s, Scale(base, light));
        }
    for (int i = 0; i < s.berries; ++i) {
        const auto id = static_cast<uint32_t>(i);
        PaintBerry(canvas, Unit(id, 3, s.seed + 31) * kSize, Unit(id, 3, s.seed + 37) * kSize,
                   Mix(2.2f, 3.0f, Unit(id, 3, s.seed + 41)));
    }
    Image32 image(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb& c = canvas.At(x, y);
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = PackRounded(
                std::clamp(c.r, 0.0f, 255.0f), std::clamp(c.g, 0.0f, 255.0f), std::clamp(c.b, 0.0f, 255.0f));
        }
    return image;
}

// One leaf on a transparent ground: its base across the bottom middle, its tip at the top middle, as wide as the
// triangle of a loose leaf allows.
Image32 Leaf(const Species& s)
{
    Image32 image(kLeafSize, kLeafSize);
    const Rgb rim = Scale(s.mid, 0.8f);
    for (int y = 0; y < kLeafSize; ++y)
        for (int x = 0; x < kLeafSize; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) / kLeafSize - 0.5f;
            const float t = 1.0f - (static_cast<float>(y) + 0.5f) / kLeafSize; // 0 at the base, 1 at the tip
            // The blade, kept inside the triangle (half-width 0.5 (1 - t)), and a short stalk below it.
            const float blade = std::min(LeafProfile(std::clamp((t - 0.06f) / 0.94f, 0.0f, 1.0f), s.roundness) * 0.62f,
                                         0.48f * (1.0f - t));
            const float stalk = t < 0.08f ? 0.012f : 0.0f;
            const float half = std::max(blade, stalk);
            const float edge = (half - std::fabs(px)) * kLeafSize;
            const float cover = Smooth(-0.7f, 0.7f, edge);
            float shade = Mix(0.85f, 1.08f, t) * Mix(0.8f, 1.0f, Smooth(0.0f, 3.0f, edge));
            // The midrib and a few veins running out to the rim.
            if (std::fabs(px) * kLeafSize < 0.9f && t > 0.06f)
                shade *= 1.12f;
            const float vein = std::fabs(std::sin((t * 7.0f - std::fabs(px) * 6.0f) * 3.14159265f));
            shade *= Mix(0.93f, 1.0f, Smooth(0.0f, 0.25f, vein));
            const float side = px < 0 ? 1.04f : 0.96f;
            Rgb c = Scale(Blend(s.mid, s.light, Smooth(0.1f, 0.9f, t) * 0.6f), shade * side);
            if (s.gloss > 0.0f)
                c = Blend(c, Rgb{235, 245, 220}, s.gloss * 0.35f * Smooth(0.25f, 0.0f, std::fabs(px + 0.08f)) * t);
            const uint32_t alpha = static_cast<uint32_t>(std::lround(cover * 255.0f));
            // Under the blade's rim the transparent ground keeps the rim's colour, so filtering leaves no dark halo.
            const Rgb out = alpha == 0 ? rim : c;
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                Pack(std::round(std::clamp(out.r, 0.0f, 255.0f)), std::round(std::clamp(out.g, 0.0f, 255.0f)),
                     std::round(std::clamp(out.b, 0.0f, 255.0f)), static_cast<float>(alpha));
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-hedges DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-hedges";
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "hedge";
    const Species species[] = {
        {"Hedge Cotoneaster", "Broadleaf", "Cotoneaster, glossy leaves and red berries", 1100, 11.0f, 7.0f, 0.55f,
         Rgb{26, 52, 24}, Rgb{46, 88, 38}, Rgb{92, 138, 64}, 2600, 0.5f, 26, true},
        {"Hedge Boxwood", "Broadleaf", "Boxwood, small rounded leaves", 1200, 7.0f, 5.0f, 0.85f, Rgb{30, 58, 20},
         Rgb{62, 104, 34}, Rgb{118, 160, 62}, 5200, 0.25f, 0, true},
        {"Hedge Privet", "Broadleaf", "Privet, slender leaves", 1300, 14.0f, 6.0f, 0.35f, Rgb{34, 58, 22},
         Rgb{70, 106, 40}, Rgb{134, 164, 72}, 2000, 0.3f, 0, true},
        {"Hedge Yew", "Conifer", "Yew, dark needles", 1400, 11.0f, 2.2f, 0.1f, Rgb{22, 48, 30}, Rgb{42, 82, 52},
         Rgb{88, 132, 80}, 6500, 0.0f, 0, false},
    };
    std::vector<std::string> lines{"File\tCategories\tDescription"};
    for (const Species& s : species) {
        const std::string title = s.title;
        const Image32 body = Body(s);
        if (!EmitPicture(folder / (title + ".jpg"), body, ImageFileFormat::Jpg, {.jpegQuality = 90}) ||
            !EmitPicture(folder / "preview" / ("preview_" + title + ".bmp"), Thumbnail(body, kPreviewSize),
                         ImageFileFormat::Bmp))
            return 1;
        if (s.leafPicture && !EmitPicture(folder / "leaf" / (title + "_leaf.tga"), Leaf(s), ImageFileFormat::Tga))
            return 1;
        lines.push_back(title + ".jpg\t\"" + s.categories + "\"\t" + s.description);
    }
    if (!WriteText(folder / "hedge.inf", Inf(lines)))
        return 1;
    std::printf("brellow-hedges: wrote the hedge pictures into %s\n", folder.c_str());
    return 0;
}
