// brellow-walls: writes the textures of retaining walls and edgings into the data folder (the repository's "data"):
//   retwall/brick19.jpg     red clay brick in running bond with light mortar joints (walls and edgings)
//   retwall/brick7.jpg      sawn sandstone coping slabs (the wall's cap)
//   retwall/stone3.jpg      dry-laid fieldstone in irregular courses
//   retwall/block5.jpg      split-face grey concrete block
//   retwall/timber2.jpg     weathered timber sleepers laid on edge
//   retwall/preview/preview_<title>.bmp   a 112 x 112 preview of each, for the texture picker
//   retwall/retwall.inf     the resource info: file, categories, description
//
//   brellow-walls DATA_FOLDER
//
// Every texture is 256 x 256 (the software device addresses textures by power-of-two masks) and tiles seamlessly:
// the walls repeat it every 48 units. The pictures come from integer hashes of the pixel lattice alone, so every
// run writes the same bytes. Each is read back through the engine's readers; the tool fails otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "utilities/MakerKit.h"

using namespace maker;

namespace {

constexpr uint32_t kSize = 256;
constexpr uint32_t kPreviewSize = 112;

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Rgb
{
    float r, g, b;
};

// A bond of units: rows of `rows` courses across the picture, `perRow` units a course, every other course shifted
// by half a unit; answers the unit's id and the distance (in pixels) to the nearest joint.
struct Bond
{
    int rows;
    int perRow;
    float joint; // mortar half-width in pixels
    void Locate(uint32_t x, uint32_t y, uint32_t& id, float& edge, float& across, float& along) const
    {
        const float courseHeight = static_cast<float>(kSize) / static_cast<float>(rows);
        const float unitWidth = static_cast<float>(kSize) / static_cast<float>(perRow);
        const auto row = static_cast<int>(static_cast<float>(y) / courseHeight);
        const float shift = (row % 2) ? unitWidth * 0.5f : 0.0f;
        const float fx = std::fmod(static_cast<float>(x) + shift, static_cast<float>(kSize));
        const auto column = static_cast<int>(fx / unitWidth);
        const float inX = fx - static_cast<float>(column) * unitWidth;
        const float inY = static_cast<float>(y) - static_cast<float>(row) * courseHeight;
        edge = std::min(std::min(inX, unitWidth - inX), std::min(inY, courseHeight - inY));
        id = static_cast<uint32_t>(row * perRow + column);
        across = inX / unitWidth;
        along = inY / courseHeight;
    }
};

Image32 Render(const std::function<Rgb(uint32_t, uint32_t, float, float)>& pixel)
{
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(kSize);
            const float v = static_cast<float>(y) / static_cast<float>(kSize);
            const Rgb c = pixel(x, y, u, v);
            image.At(x, y) = PackRounded(c.r, c.g, c.b);
        }
    return image;
}

// Red clay brick: eight courses of four bricks, each brick of its own tone with darker fired ends, sand-coloured
// mortar recessed in shadow along each joint's upper side.
Image32 Brick()
{
    const Bond bond{8, 4, 2.2f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float edge, across, along;
        bond.Locate(x, y, id, edge, across, along);
        const float grain = Fractal(u, v, 32, 3, 7);
        if (edge < bond.joint) {
            const float m = Mix(168, 196, grain) * (along < 0.5f ? 0.82f : 1.0f);
            return Rgb{m, m * 0.95f, m * 0.86f};
        }
        const float tone = Unit(id, 0, 19);
        const float burn = Smooth(0.25f, 0.0f, std::min(across, 1 - across)) * Unit(id, 1, 29) * 0.35f;
        const float speck = Unit(x, y, 31) > 0.97f ? 0.7f : 1.0f;
        const float shade = Mix(0.82f, 1.08f, grain) * (1 - burn) * speck * Mix(0.9f, 1.0f, Smooth(0, 3, edge));
        return Rgb{Mix(150, 186, tone) * shade, Mix(62, 88, tone) * shade, Mix(46, 64, tone) * shade};
    });
}

// Sandstone coping: two courses of long sawn slabs, warm buff with faint bedding lines and fine joints.
Image32 Coping()
{
    const Bond bond{2, 2, 1.5f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float edge, across, along;
        bond.Locate(x, y, id, edge, across, along);
        if (edge < bond.joint)
            return Rgb{150, 140, 124};
        const float tone = Unit(id, 3, 43);
        const float bedding = 0.5f + 0.5f * std::sin(v * 6.2831853f * 9 + Fractal(u, v, 4, 3, 47) * 6);
        const float grain = Fractal(u, v, 64, 2, 53);
        const float shade = Mix(0.9f, 1.05f, grain) * Mix(0.95f, 1.03f, bedding);
        return Rgb{Mix(206, 222, tone) * shade, Mix(186, 200, tone) * shade, Mix(150, 164, tone) * shade};
    });
}

// Fieldstone: rounded stones of mixed greys and browns in irregular courses, dark gaps between them.
Image32 Fieldstone()
{
    // Cells of a jittered lattice that wraps; each pixel belongs to the nearest stone centre.
    constexpr int cells = 6;
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        float best = 1e9f, second = 1e9f;
        uint32_t id = 0;
        const float px = u * cells, py = v * cells * 1.5f;
        for (int j = -1; j <= 2; ++j)
            for (int i = -1; i <= 1; ++i) {
                const int cx = static_cast<int>(std::floor(px)) + i;
                const int cy = static_cast<int>(std::floor(py)) + j;
                const auto wx = static_cast<uint32_t>(((cx % cells) + cells) % cells);
                const auto wy = static_cast<uint32_t>(((cy % 9) + 9) % 9);
                const float sx = static_cast<float>(cx) + 0.2f + 0.6f * Unit(wx, wy, 61);
                const float sy = static_cast<float>(cy) + 0.25f + 0.5f * Unit(wx, wy, 67);
                const float dx = px - sx, dy = (py - sy) * 0.8f;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < best) {
                    second = best;
                    best = d;
                    id = wy * cells + wx;
                } else if (d < second) {
                    second = d;
                }
            }
        const float gap = second - best;
        const float grain = Fractal(u, v, 32, 3, 71);
        if (gap < 0.06f) {
            const float g = Mix(52, 70, grain);
            return Rgb{g, g * 0.97f, g * 0.9f};
        }
        const float tone = Unit(id, 5, 73);
        const float warm = Unit(id, 6, 79);
        const float rim = Mix(0.72f, 1.0f, Smooth(0.06f, 0.2f, gap));
        const float shade = Mix(0.85f, 1.1f, grain) * rim * Mix(0.95f, 1.05f, Unit(x, y, 83));
        const float base = Mix(118, 170, tone);
        return Rgb{base * Mix(1.0f, 1.12f, warm) * shade, base * Mix(1.0f, 1.02f, warm) * shade,
                   base * Mix(1.0f, 0.86f, warm) * shade};
    });
}

// Split-face concrete block: four courses of two blocks, rough grey faces with aggregate specks, grey mortar.
Image32 Block()
{
    const Bond bond{4, 2, 2.5f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float edge, across, along;
        bond.Locate(x, y, id, edge, across, along);
        const float grain = Fractal(u, v, 16, 4, 89);
        if (edge < bond.joint) {
            const float m = Mix(120, 140, grain);
            return Rgb{m, m, m * 0.98f};
        }
        const float tone = Unit(id, 7, 97);
        const float rough = Fractal(u, v, 64, 2, 101);
        const float speck = Unit(x, y, 103);
        float g = Mix(150, 172, tone) * Mix(0.8f, 1.15f, rough) * Mix(0.92f, 1.0f, Smooth(0, 4, edge));
        if (speck > 0.95f)
            g *= 0.75f;
        else if (speck < 0.04f)
            g *= 1.15f;
        return Rgb{g, g * 0.99f, g * 0.96f};
    });
}

// Timber sleepers: four boards on edge, weathered brown-grey with grain lines along the board and dark gaps.
Image32 Timber()
{
    constexpr int boards = 4;
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        const float boardHeight = static_cast<float>(kSize) / boards;
        const auto board = static_cast<uint32_t>(static_cast<float>(y) / boardHeight);
        const float inY = static_cast<float>(y) - static_cast<float>(board) * boardHeight;
        const float edge = std::min(inY, boardHeight - inY);
        if (edge < 1.5f)
            return Rgb{46, 38, 30};
        const float tone = Unit(board, 9, 107);
        const float wave = Fractal(u, v, 4, 3, 109 + board);
        const float lines = 0.5f + 0.5f * std::sin((v * boards * 22.0f + wave * 5.0f) * 6.2831853f);
        const float grain = Fractal(u * 0.5f, v, 32, 2, 113);
        const float shade = Mix(0.82f, 1.05f, lines) * Mix(0.9f, 1.08f, grain) * Mix(0.8f, 1.0f, Smooth(1.5f, 6, edge));
        (void)x;
        return Rgb{Mix(112, 138, tone) * shade, Mix(94, 114, tone) * shade, Mix(76, 90, tone) * shade};
    });
}

struct WallTexture
{
    const char* title;
    Image32 (*make)();
    const char* categories;
    const char* description;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-walls DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-walls";
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "retwall";
    const WallTexture textures[] = {
        {"brick19", Brick, "Brick", "Red clay brick"},
        {"brick7", Coping, "Stone,Cap", "Sandstone coping"},
        {"stone3", Fieldstone, "Stone", "Dry-laid fieldstone"},
        {"block5", Block, "Block", "Split-face concrete block"},
        {"timber2", Timber, "Timber", "Weathered timber sleepers"},
    };
    std::string info = "File\tCategories\tDescription\r\n";
    for (const WallTexture& t : textures) {
        const Image32 image = t.make();
        const std::string title = t.title;
        // The preview for the texture picker: the picture scaled down by box filtering.
        if (!EmitPicture(folder / (title + ".jpg"), image, ImageFileFormat::Jpg, {.jpegQuality = 90}) ||
            !EmitPicture(folder / "preview" / ("preview_" + title + ".bmp"), Thumbnail(image, kPreviewSize),
                         ImageFileFormat::Bmp))
            return 1;
        info += title + ".jpg\t\"" + t.categories + "\"\t" + t.description + "\r\n";
    }
    if (!WriteFile(folder / "retwall.inf", std::vector<uint8_t>(info.begin(), info.end())))
        return 1;
    std::printf("brellow-walls: wrote the wall textures into %s\n", folder.c_str());
    return 0;
}
