// brellow-houses: writes the roof and wall textures of houses into the data folder (the repository's "data"):
//   building/roof/roof46.jpg    dark weathered asphalt shingles in staggered three-tab courses (the default roof)
//   building/roof/roof12.jpg    terracotta barrel tiles
//   building/roof/roof20.jpg    blue-grey slate in staggered courses
//   building/roof/roof33.jpg    split cedar shakes
//   building/roof/roof51.jpg    green standing-seam metal
//   building/wall/wall1.jpg     painted horizontal lap siding, warm white (the default wall)
//   building/wall/wall2.jpg     brown brick veneer in running bond
//   building/wall/wall3.jpg     sand-finished stucco
//   building/wall/wall4.jpg     grey-blue board and batten
//   building/wall/wall5.jpg     stained cedar shingle siding
//   building/<roof|wall>/preview/preview_<title>.bmp   a 112 x 112 preview of each, for the texture picker
//   building/roof/roof.inf, building/wall/wall.inf     the resource info: file, categories, description
//   building/wall/detail/wall_detail.jpg, trim_detail.jpg   the fine grain the walls and the trim are drawn with
//
//   brellow-houses DATA_FOLDER
//
// Every texture is 256 x 256 (the software device addresses textures by power-of-two masks) and tiles seamlessly:
// the walls repeat it every 48 units, the roofs every 50. The pictures come from integer hashes of the pixel lattice
// alone, so every run writes the same bytes; each is written through the engine's writers, which read it back.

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
constexpr float kSizeF = static_cast<float>(kSize);

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Rgb
{
    float r, g, b;
};

Rgb Scaled(const Rgb& c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

Rgb Between(const Rgb& a, const Rgb& b, float t)
{
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

Image32 Render(const std::function<Rgb(uint32_t, uint32_t, float, float)>& pixel)
{
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSizeF;
            const float v = static_cast<float>(y) / kSizeF;
            const Rgb c = pixel(x, y, u, v);
            image.At(x, y) = PackRounded(std::clamp(c.r, 0.0f, 255.0f), std::clamp(c.g, 0.0f, 255.0f),
                                         std::clamp(c.b, 0.0f, 255.0f));
        }
    return image;
}

// Courses of units laid down the picture, every other course shifted by `shift` of a unit: the unit's id, where the
// pixel lies in it (0..1 across and down) and its distance in pixels to the unit's side and bottom edges.
struct Courses
{
    int rows;
    int perRow;
    float shift;
    void Locate(uint32_t x, uint32_t y, uint32_t& id, float& across, float& down, float& side, float& bottom) const
    {
        const float courseHeight = kSizeF / static_cast<float>(rows);
        const float unitWidth = kSizeF / static_cast<float>(perRow);
        const auto row = static_cast<int>(static_cast<float>(y) / courseHeight);
        const float offset = (row % 2) ? unitWidth * shift : 0.0f;
        const float fx = std::fmod(static_cast<float>(x) + offset, kSizeF);
        const auto column = static_cast<int>(fx / unitWidth);
        const float inX = fx - static_cast<float>(column) * unitWidth;
        const float inY = static_cast<float>(y) - static_cast<float>(row) * courseHeight;
        id = static_cast<uint32_t>(row * perRow + column);
        across = inX / unitWidth;
        down = inY / courseHeight;
        side = std::min(inX, unitWidth - inX);
        bottom = courseHeight - inY;
    }
};

// ---- Roofs

// Asphalt shingles: eight courses of three-tab strips, each tab of its own charcoal-brown tone, granules speckled,
// a shadow line under each course's butt edge and at the slots between tabs.
Image32 Shingles()
{
    const Courses courses{8, 6, 0.5f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float across, down, side, bottom;
        courses.Locate(x, y, id, across, down, side, bottom);
        const float tone = Unit(id, 0, 211);
        const float granule = Unit(x, y, 213);
        const float grain = Fractal(u, v, 32, 3, 217);
        float k = Mix(0.85f, 1.1f, grain) * Mix(0.9f, 1.1f, granule);
        k *= Mix(0.45f, 1.0f, Smooth(0.0f, 3.0f, bottom));
        k *= Mix(0.55f, 1.0f, Smooth(0.0f, 1.6f, side));
        // The upper part of each course lies under the course above, a little lighter where the sun bleached it.
        k *= Mix(1.06f, 0.96f, down);
        return Scaled(Between(Rgb{74, 68, 64}, Rgb{98, 86, 74}, tone), k);
    });
}

// Terracotta barrel tiles: columns of half-round tiles, lit from one side, laid in overlapping courses.
Image32 ClayTiles()
{
    constexpr int columns = 8;
    constexpr int rows = 4;
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        const float cx = u * columns;
        const auto column = static_cast<uint32_t>(cx);
        const float across = cx - static_cast<float>(column);
        const float cy = v * rows;
        const auto row = static_cast<uint32_t>(cy);
        const float down = cy - static_cast<float>(row);
        const float round = std::sin(across * 3.14159265f);
        const float light = Mix(0.55f, 1.12f, round) * Mix(1.0f, 0.9f, across);
        const float tone = Unit(column, row, 223);
        const float grain = Fractal(u, v, 32, 3, 227);
        float k = light * Mix(0.88f, 1.08f, grain) * Mix(0.95f, 1.04f, Unit(x, y, 229));
        k *= Mix(0.5f, 1.0f, Smooth(1.0f, 0.88f, down));
        return Scaled(Between(Rgb{176, 82, 48}, Rgb{204, 112, 66}, tone), k);
    });
}

// Slate: courses of rectangular blue-grey slates, a little ragged at the butt, each of its own tone.
Image32 Slate()
{
    const Courses courses{8, 4, 0.5f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float across, down, side, bottom;
        courses.Locate(x, y, id, across, down, side, bottom);
        const float ragged = 2.0f + 2.0f * Noise(u, v, 64, 233);
        const float tone = Unit(id, 1, 239);
        const float cleave = Fractal(u * 0.5f, v * 2.0f, 16, 3, 241);
        float k = Mix(0.85f, 1.08f, cleave) * Mix(0.5f, 1.0f, Smooth(0.0f, ragged, bottom));
        k *= Mix(0.6f, 1.0f, Smooth(0.0f, 1.4f, side)) * Mix(0.96f, 1.03f, Unit(x, y, 251));
        return Scaled(Between(Rgb{72, 80, 92}, Rgb{98, 104, 114}, tone), k);
    });
}

// Cedar shakes: narrow split shakes of varied widths in courses, grain running down each, weathered to warm brown.
Image32 Shakes()
{
    const Courses courses{6, 10, 0.37f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float across, down, side, bottom;
        courses.Locate(x, y, id, across, down, side, bottom);
        const float tone = Unit(id, 2, 257);
        const float split = 0.5f + 0.5f * std::sin((u * 90.0f + Fractal(u, v, 8, 2, 263) * 4.0f) * 6.2831853f);
        float k = Mix(0.82f, 1.06f, split) * Mix(0.4f, 1.0f, Smooth(0.0f, 3.5f, bottom));
        k *= Mix(0.5f, 1.0f, Smooth(0.0f, 1.2f, side)) * Mix(1.05f, 0.94f, down);
        return Scaled(Between(Rgb{122, 84, 56}, Rgb{158, 116, 80}, tone), k);
    });
}

// Standing-seam metal: green panels with raised seams every 32 pixels and a faint horizontal sheen.
Image32 Metal()
{
    return Render([&](uint32_t x, uint32_t, float u, float v) {
        const float inPanel = std::fmod(static_cast<float>(x), 32.0f);
        const float seam = std::min(inPanel, 32.0f - inPanel);
        float k = 1.0f;
        if (seam < 1.5f)
            k = inPanel < 16.0f ? 1.25f : 0.6f;
        else
            k = Mix(0.85f, 1.0f, Smooth(1.5f, 5.0f, seam));
        k *= Mix(0.94f, 1.05f, Fractal(u, v, 4, 2, 269)) * Mix(0.98f, 1.02f, Noise(u, v, 128, 271));
        return Scaled(Rgb{62, 104, 78}, k);
    });
}

// ---- Walls

// Lap siding: eight boards a repeat (six inches each at 48 units), painted warm white, the shadow of each board's
// lap along its lower edge and a faint brush grain along the boards.
Image32 LapSiding()
{
    constexpr float board = kSizeF / 8.0f;
    return Render([&](uint32_t, uint32_t y, float u, float v) {
        const float inBoard = std::fmod(static_cast<float>(y), board);
        const float fromLap = board - inBoard;
        const float shadow = Mix(0.62f, 1.0f, Smooth(0.0f, 4.0f, fromLap));
        const float bevel = Mix(1.0f, 0.92f, inBoard / board);
        const float brush = Mix(0.96f, 1.02f, Fractal(u * 0.25f, v * 4.0f, 32, 2, 277));
        return Scaled(Rgb{236, 232, 220}, shadow * bevel * brush);
    });
}

// Brick veneer: twelve courses of four bricks in running bond, brown with darker headers, grey recessed mortar.
Image32 BrickVeneer()
{
    const Courses courses{12, 4, 0.5f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float across, down, side, bottom;
        courses.Locate(x, y, id, across, down, side, bottom);
        const float top = kSizeF / 12.0f - bottom;
        const float joint = std::min({side, bottom, top});
        const float grain = Fractal(u, v, 32, 3, 281);
        if (joint < 1.8f) {
            const float m = Mix(150, 172, grain) * (down < 0.5f ? 0.8f : 1.0f);
            return Rgb{m, m * 0.97f, m * 0.93f};
        }
        const float tone = Unit(id, 3, 283);
        const float k =
            Mix(0.85f, 1.08f, grain) * Mix(0.92f, 1.04f, Unit(x, y, 293)) * Mix(0.88f, 1.0f, Smooth(1.8f, 4.0f, joint));
        return Scaled(Between(Rgb{118, 66, 46}, Rgb{152, 92, 62}, tone), k);
    });
}

// Stucco: a sand finish in warm beige, soft trowel marks and a fine grit.
Image32 Stucco()
{
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        const float trowel = Fractal(u, v, 4, 4, 307);
        const float grit = Unit(x, y, 311);
        const float k = Mix(0.9f, 1.06f, trowel) * Mix(0.93f, 1.05f, grit);
        return Scaled(Rgb{222, 204, 172}, k);
    });
}

// Board and batten: wide vertical boards in grey-blue with narrow raised battens over the joints.
Image32 BoardAndBatten()
{
    constexpr float spacing = kSizeF / 4.0f;
    return Render([&](uint32_t x, uint32_t, float u, float v) {
        const float inBoard = std::fmod(static_cast<float>(x), spacing);
        const float fromBatten = std::min(inBoard, spacing - inBoard);
        float k = Mix(0.94f, 1.03f, Fractal(u * 4.0f, v * 0.25f, 16, 2, 313));
        if (fromBatten < 7.0f)
            k *= inBoard < spacing * 0.5f ? Mix(1.08f, 0.96f, fromBatten / 7.0f) : 1.06f;
        else
            k *= Mix(0.7f, 1.0f, Smooth(7.0f, 10.0f, fromBatten));
        return Scaled(Rgb{120, 138, 150}, k);
    });
}

// Cedar shingle siding: courses of shingles of varied widths, stained honey brown, with a shadow under each course.
Image32 ShingleSiding()
{
    const Courses courses{8, 8, 0.41f};
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        uint32_t id;
        float across, down, side, bottom;
        courses.Locate(x, y, id, across, down, side, bottom);
        const float tone = Unit(id, 4, 317);
        const float grain = 0.5f + 0.5f * std::sin((u * 70.0f + Fractal(u, v, 8, 2, 331) * 3.0f) * 6.2831853f);
        float k = Mix(0.86f, 1.05f, grain) * Mix(0.45f, 1.0f, Smooth(0.0f, 3.0f, bottom));
        k *= Mix(0.6f, 1.0f, Smooth(0.0f, 1.2f, side)) * Mix(0.97f, 1.03f, Unit(x, y, 337));
        return Scaled(Between(Rgb{150, 102, 58}, Rgb{184, 132, 80}, tone), k);
    });
}

// ---- Detail grain

// Mid-grey grain around 128, so that the detail pass leaves the average colour as it is.
Image32 Grain(uint32_t seed, float strength)
{
    return Render([&](uint32_t x, uint32_t y, float u, float v) {
        const float g =
            128.0f + strength * ((Fractal(u, v, 16, 3, seed) - 0.5f) * 1.6f + (Unit(x, y, seed + 7) - 0.5f));
        return Rgb{g, g, g};
    });
}

struct HouseTexture
{
    const char* title;
    Image32 (*make)();
    const char* categories;
    const char* description;
};

// The folder's textures, their previews and their resource info (named after the folder).
bool EmitCatalog(const std::filesystem::path& folder, const std::string& infName,
                 const std::vector<HouseTexture>& textures)
{
    std::vector<std::string> lines{"File\tCategories\tDescription"};
    for (const HouseTexture& t : textures) {
        const Image32 image = t.make();
        const std::string title = t.title;
        if (!EmitPicture(folder / (title + ".jpg"), image, ImageFileFormat::Jpg, {.jpegQuality = 90}) ||
            !EmitPicture(folder / "preview" / ("preview_" + title + ".bmp"), Thumbnail(image, kPreviewSize),
                         ImageFileFormat::Bmp))
            return false;
        lines.push_back(title + ".jpg\t\"" + t.categories + "\"\t" + t.description);
    }
    const std::string info = Inf(lines);
    return WriteFile(folder / infName, std::vector<uint8_t>(info.begin(), info.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-houses DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-houses";
    const std::filesystem::path building = std::filesystem::path(argv[1]) / "building";
    const std::vector<HouseTexture> roofs = {
        {"roof46", Shingles, "Roofing,Shingle", "Weathered asphalt shingles"},
        {"roof12", ClayTiles, "Roofing,Tile", "Terracotta barrel tiles"},
        {"roof20", Slate, "Roofing,Slate", "Blue-grey slate"},
        {"roof33", Shakes, "Roofing,Wood", "Split cedar shakes"},
        {"roof51", Metal, "Roofing,Metal", "Green standing-seam metal"},
    };
    const std::vector<HouseTexture> walls = {
        {"wall1", LapSiding, "Siding,Wood", "White lap siding"},
        {"wall2", BrickVeneer, "Siding,Brick", "Brown brick veneer"},
        {"wall3", Stucco, "Siding,Stucco", "Sand-finished stucco"},
        {"wall4", BoardAndBatten, "Siding,Wood", "Grey-blue board and batten"},
        {"wall5", ShingleSiding, "Siding,Shingle", "Cedar shingle siding"},
    };
    if (!EmitCatalog(building / "roof", "roof.inf", roofs) || !EmitCatalog(building / "wall", "wall.inf", walls))
        return 1;
    if (!EmitPicture(building / "wall" / "detail" / "wall_detail.jpg", Grain(401, 26.0f), ImageFileFormat::Jpg,
                     {.jpegQuality = 90}) ||
        !EmitPicture(building / "wall" / "detail" / "trim_detail.jpg", Grain(409, 16.0f), ImageFileFormat::Jpg,
                     {.jpegQuality = 90}))
        return 1;
    std::printf("brellow-houses: wrote the roof and wall textures into %s\n", building.c_str());
    return 0;
}
