// brellow-deckfence: writes the wood of decks and fences into the data folder (the repository's "data"):
//   deck_fence/wood1.jpg, cedar1.jpg, redwood1.jpg, weathered1.jpg   the wood of frames, posts, rails and fences:
//       grain running along u
//   deck_fence/board/<title>_boards.jpg   the decking boards of each wood: six boards across a repeat, running
//       along u, parted by dark gaps, each board of its own tone and cut once by a butt joint
//   deck_fence/preview/preview_<title>.bmp, deck_fence/board/preview/preview_<title>_boards.bmp   112 x 112 previews
//   deck_fence/deck_fence.inf, deck_fence/board/board.inf   the resource info, in the category "Decking"
//   deck_fence/fence_model/fence_cap_square.ism, fence_cap_round.ism, fence_cap_point.ism   the post caps: a square
//       cap with a stepped top, a cap with a ball and a pointed cap; each 4.5 x 4.5 at its foot, its origin the middle
//       of its bottom face, so it sits on a 3.5-inch post's top
//
//   brellow-deckfence DATA_FOLDER
//
// Every texture is 256 x 256 (the software device addresses textures by power-of-two masks) and tiles seamlessly: a
// deck lays its boards texture once every 33.3 inches, so a board is about 5.5 inches wide. The grain runs along u
// so that the direction of the boards shows. The pictures come from integer hashes of the pixel lattice alone, so
// every run writes the same bytes; each file is read back through the engine's readers before it is written.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

using namespace maker;

namespace {

constexpr uint32_t kSize = 256;
constexpr int kBoards = 6;
constexpr float kGap = 2.2f; // the half-width of the dark gap between boards, in pixels
constexpr const char* kCapTexture = "data\\deck_fence\\wood1.jpg";

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// One wood: its light and dark tones (the dark one draws the grain lines), how many grain lines a board shows and
// its hash seed.
struct Wood
{
    const char* title;
    const char* description;
    float light[3];
    float dark[3];
    float rings;
    uint32_t seed;
};

// The shade of the grain at (u, v): lines along u that wander slowly, fine fibres and a few knots. `band` picks an
// independent pattern (a board), `across` is the place across it, 0 to 1, and `rings` the grain lines across it.
float Grain(const Wood& wood, uint32_t x, uint32_t y, float u, float v, uint32_t band, float across, float rings)
{
    const float wander = Fractal(u, v, 4, 3, wood.seed + band * 7u) * 0.9f + Noise(u, v, 2, wood.seed + 3) * 0.5f;
    const float phase = across * rings + wander + Unit(band, 1, wood.seed) * 4.0f;
    const float ring = 0.5f + 0.5f * std::cos(phase * 2.0f * kPi);
    const float line = std::pow(ring, 8.0f);
    // Fibres: each pixel row keeps its own brightness along most of u, so the streaks run with the grain.
    const float fibre = Unit(0, y, wood.seed + 11) * 0.65f + Noise(u, v, 16, wood.seed + 13) * 0.35f;
    float shade = 0.55f * line + 0.2f * fibre + 0.08f * Unit(x, y, wood.seed + 17);
    // A knot or two a board: dark rings round a point, stretched along the grain.
    for (uint32_t k = 0; k < 2; ++k) {
        if (Unit(band, k, wood.seed + 19) < 0.55f)
            continue;
        const float kx = Unit(band, k, wood.seed + 23);
        const float ky = 0.25f + 0.5f * Unit(band, k, wood.seed + 29);
        float dx = std::fabs(u - kx);
        dx = std::min(dx, 1.0f - dx) * 2.2f;
        const float dy = (across - ky) * static_cast<float>(kBoards) * 0.16f;
        const float d = std::sqrt(dx * dx + dy * dy) * 30.0f;
        if (d < 1.0f)
            shade = std::max(shade, 1.0f - d * 0.6f);
        else if (d < 3.0f)
            shade = std::max(shade, 0.55f * (0.5f + 0.5f * std::cos(d * 5.0f)) * (1.0f - (d - 1.0f) / 2.0f));
    }
    return std::clamp(shade, 0.0f, 1.0f);
}

uint32_t Colour(const Wood& wood, float shade, float tone, float light)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = Mix(wood.light[i], wood.dark[i], shade) * tone * light;
    return PackRounded(c[0], c[1], c[2]);
}

// The wood of frames, posts and rails: one plank's face filling the picture, grain along u.
Image32 Plank(const Wood& wood)
{
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize;
            const float v = static_cast<float>(y) / kSize;
            // A whole number of grain lines down the picture, so it tiles.
            const float shade = Grain(wood, x, y, u, v, 0, v, std::round(wood.rings * 1.6f));
            const float tone = Mix(0.94f, 1.04f, Noise(u, v, 4, wood.seed + 31));
            image.At(x, y) = Colour(wood, shade, tone, 1.0f);
        }
    return image;
}

// The decking: six boards along u, dark gaps between them with a soft shadow at each board's edge, each board cut
// once by a butt joint at its own place, each board of its own tone.
Image32 Boards(const Wood& wood)
{
    Image32 image(kSize, kSize);
    const float boardWidth = static_cast<float>(kSize) / kBoards;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize;
            const float v = static_cast<float>(y) / kSize;
            const auto board = static_cast<uint32_t>(static_cast<float>(y) / boardWidth);
            const float inBoard = static_cast<float>(y) - static_cast<float>(board) * boardWidth;
            const float edge = std::min(inBoard, boardWidth - inBoard);
            if (edge < kGap) {
                const float g = 0.22f + 0.08f * Unit(x, y, wood.seed + 37);
                image.At(x, y) = PackRounded(wood.dark[0] * g, wood.dark[1] * g, wood.dark[2] * g);
                continue;
            }
            // The butt joint: a thin dark cut across the board where one length ends and the next begins.
            const float joint = Unit(board, 0, wood.seed + 41);
            float along = u - joint;
            if (along < 0)
                along += 1.0f;
            const uint32_t piece = board;
            const float toJoint = std::min(along, 1.0f - along) * kSize;
            if (toJoint < 1.0f) {
                const float g = 0.3f;
                image.At(x, y) = PackRounded(wood.dark[0] * g, wood.dark[1] * g, wood.dark[2] * g);
                continue;
            }
            const float shade = Grain(wood, x, y, u, v, piece, inBoard / boardWidth, wood.rings);
            const float tone = Mix(0.88f, 1.08f, Unit(piece, 2, wood.seed + 43)) *
                               Mix(0.95f, 1.03f, Noise(u, v, 4, wood.seed + piece));
            // The boards' rounded edges darken toward the gaps, and so do the ends at a joint.
            const float light =
                Mix(0.7f, 1.0f, Smooth(kGap, kGap + 4.0f, edge)) * Mix(0.8f, 1.0f, Smooth(1.0f, 4.0f, toJoint));
            image.At(x, y) = Colour(wood, shade, tone, light);
        }
    return image;
}

// ---- The post caps

// A triangle whose face turns away from the cap's vertical axis (or up, when it lies flat).
void Triangle(maker::Shape& shape, const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = (b - a).Cross(c - a);
    const Vec3 centre = (a + b + c) * (1.0f / 3.0f);
    const Vec3 out(centre.x, std::fabs(n.y) > 0.999f * n.Length() ? 1.0f : 0.0f, centre.z);
    const bool flip = n.x * out.x + n.y * out.y + n.z * out.z < 0;
    if (flip)
        n = n * -1.0f;
    n = n.Normalized();
    const auto base = static_cast<uint16_t>(shape.vertices.size());
    const Vec3 corners[3] = {a, flip ? c : b, flip ? b : c};
    for (const Vec3& p : corners)
        shape.vertices.emplace_back(p, n, (p.x + p.z) / 12.0f, p.y / 12.0f);
    for (uint16_t i = 0; i < 3; ++i)
        shape.indices.push_back(static_cast<uint16_t>(base + i));
}

// A square pyramid on the square of half-width `half` at height y0, its apex at y1.
void Pyramid(maker::Shape& shape, float half, float y0, float y1)
{
    const Vec3 apex(0, y1, 0);
    const Vec3 c[4] = {{-half, y0, -half}, {half, y0, -half}, {half, y0, half}, {-half, y0, half}};
    for (int i = 0; i < 4; ++i)
        Triangle(shape, c[i], c[(i + 1) % 4], apex);
}

void Finish(Model& model, const maker::Shape& shape)
{
    auto root = std::make_unique<ModelNode>("cap", &model);
    Part(model, *root, "cap", shape, Textured(kCapTexture));
    model.SetRootNode(std::move(root));
}

// A flat square cap with a chamfer and a smaller raised square on top.
void BuildSquareCap(Model& model)
{
    maker::Shape shape;
    shape.Box(Vec3(-2.25f, 0.0f, -2.25f), Vec3(2.25f, 0.75f, 2.25f), Matrix(), 12.0f);
    // The chamfer: a low frustum of four faces from the plate to the raised square.
    const float lo = 2.25f, hi = 1.6f, y0 = 0.75f, y1 = 1.25f;
    const Vec3 a[4] = {{-lo, y0, -lo}, {lo, y0, -lo}, {lo, y0, lo}, {-lo, y0, lo}};
    const Vec3 b[4] = {{-hi, y1, -hi}, {hi, y1, -hi}, {hi, y1, hi}, {-hi, y1, hi}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        Triangle(shape, a[i], a[j], b[j]);
        Triangle(shape, a[i], b[j], b[i]);
    }
    shape.Box(Vec3(-hi, y1, -hi), Vec3(hi, 1.6f, hi), Matrix(), 12.0f);
    Finish(model, shape);
}

// A square plate with a neck and a ball on it.
void BuildRoundCap(Model& model)
{
    maker::Shape shape;
    shape.Box(Vec3(-2.25f, 0.0f, -2.25f), Vec3(2.25f, 0.75f, 2.25f), Matrix(), 12.0f);
    shape.Cylinder(Vec3(0, 0.75f, 0), 1.3f, 0.8f, 0.6f, 16, 12.0f);
    // The ball: bands of frusta over the latitudes of a sphere of radius 1.6 centred 2.9 up.
    constexpr int bands = 8;
    constexpr float radius = 1.6f, centre = 2.9f;
    for (int k = 0; k < bands; ++k) {
        const float a0 = -kPi * 0.5f + kPi * static_cast<float>(k) / bands;
        const float a1 = -kPi * 0.5f + kPi * static_cast<float>(k + 1) / bands;
        const float y0 = centre + radius * std::sin(a0), y1 = centre + radius * std::sin(a1);
        shape.Cylinder(Vec3(0, y0, 0), std::max(0.05f, radius * std::cos(a0)), std::max(0.05f, radius * std::cos(a1)),
                       y1 - y0, 16, 12.0f);
    }
    Finish(model, shape);
}

// A square plate with a four-sided point.
void BuildPointCap(Model& model)
{
    maker::Shape shape;
    shape.Box(Vec3(-2.25f, 0.0f, -2.25f), Vec3(2.25f, 0.75f, 2.25f), Matrix(), 12.0f);
    shape.Box(Vec3(-1.9f, 0.75f, -1.9f), Vec3(1.9f, 1.25f, 1.9f), Matrix(), 12.0f);
    Pyramid(shape, 1.9f, 1.25f, 3.75f);
    Finish(model, shape);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-deckfence DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-deckfence";
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "deck_fence";
    const Wood woods[] = {
        {"wood1", "Pressure-treated pine", {214, 170, 112}, {120, 78, 42}, 5.0f, 1201},
        {"cedar1", "Western red cedar", {206, 128, 84}, {118, 58, 34}, 6.0f, 1301},
        {"redwood1", "Redwood", {160, 82, 60}, {84, 36, 26}, 4.5f, 1401},
        {"weathered1", "Weathered silver-grey wood", {178, 174, 164}, {92, 88, 82}, 5.5f, 1501},
    };
    std::vector<std::string> titles, boardTitles;
    std::vector<Described> rows, boardRows;
    bool ok = true;
    for (const Wood& wood : woods) {
        const std::string title = wood.title;
        const std::string boards = title + "_boards";
        const Image32 plank = Plank(wood);
        const Image32 decking = Boards(wood);
        ok = ok && EmitPicture(folder / (title + ".jpg"), plank, ImageFileFormat::Jpg, {.jpegQuality = 90}) &&
             EmitPreview(folder, title, Thumbnail(plank, kPreviewSide)) &&
             EmitPicture(folder / "board" / (boards + ".jpg"), decking, ImageFileFormat::Jpg, {.jpegQuality = 90}) &&
             EmitPreview(folder / "board", boards, Thumbnail(decking, kPreviewSide));
        titles.push_back(title + ".jpg");
        boardTitles.push_back(boards + ".jpg");
    }
    for (size_t i = 0; i < titles.size(); ++i) {
        rows.push_back({titles[i].c_str(), "Decking", woods[i].description});
        boardRows.push_back({boardTitles[i].c_str(), "Decking", woods[i].description});
    }
    ok = ok && EmitInf(folder / "deck_fence.inf", rows) && EmitInf(folder / "board" / "board.inf", boardRows);
    if (!ok)
        return 1;

    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-deckfence: no memory device\n");
        return 1;
    }
    const std::filesystem::path models = folder / "fence_model";
    ok = EmitModel(models / "fence_cap_square.ism", BuildSquareCap) &&
         EmitModel(models / "fence_cap_round.ism", BuildRoundCap) &&
         EmitModel(models / "fence_cap_point.ism", BuildPointCap);
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-deckfence: wrote the deck and fence wood into %s\n", folder.c_str());
    return 0;
}
