// Writes the fences' own data: the part models the fence builder copies along a fence (the post, the rail and the
// five boards), the boards' detail texture, the fence styles with their previews and resource info, and the gates
// with theirs. The caps and the wood textures are the deck and fence wood maker's.
//
// Part conventions the builder relies on: the post is 3.5 square and 72 tall, its origin in the middle of its foot;
// the rail runs 72 along +x from its origin, 3.5 tall and 1.5 thick, centred on the origin across; a board is 6 wide
// (x from -3 to 3), 72 tall from its foot and 0.75 thick, centred across. A gate is centred on its origin across its
// width, 72 tall; the double gate's leaves are the nodes "gate_l" (x below 0) and "gate_r" (x above 0).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "core/io/ByteSink.h"
#include "core/io/PropertyStream.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

using namespace maker;

namespace {

constexpr const char* kWood = "data\\deck_fence\\wood1.jpg";
constexpr float kPartSize = 72.0f;
constexpr float kBoardThickness = 0.75f;

struct Point2
{
    float x, y;
};

// The board outlines, counter-clockwise from the foot's left corner, x from -3 to 3 and y from 0 to 72.
std::vector<Point2> BoardProfile(int style)
{
    std::vector<Point2> p = {{-3.0f, 0.0f}, {3.0f, 0.0f}};
    switch (style) {
    case 1: // round: a half circle over the board's width
        for (int i = 0; i <= 12; ++i) {
            const float a = kPi * static_cast<float>(i) / 12.0f;
            p.push_back({3.0f * std::cos(a), 69.0f + 3.0f * std::sin(a)});
        }
        break;
    case 2: // dog ear: both top corners cut
        p.insert(p.end(), {{3.0f, 70.0f}, {1.0f, 72.0f}, {-1.0f, 72.0f}, {-3.0f, 70.0f}});
        break;
    case 3: // gothic: a point
        p.insert(p.end(), {{3.0f, 67.5f}, {0.0f, 72.0f}, {-3.0f, 67.5f}});
        break;
    case 4: // French gothic: a point over hollow shoulders
        for (int i = 0; i <= 8; ++i) {
            const float t = static_cast<float>(i) / 8.0f;
            p.push_back({3.0f * (1.0f - t), 65.0f + 7.0f * t * t});
        }
        for (int i = 7; i >= 0; --i) {
            const float t = static_cast<float>(i) / 8.0f;
            p.push_back({-3.0f * (1.0f - t), 65.0f + 7.0f * t * t});
        }
        break;
    default: // square
        p.insert(p.end(), {{3.0f, 72.0f}, {-3.0f, 72.0f}});
        break;
    }
    return p;
}

void Triangle(maker::Shape& shape, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    const auto base = static_cast<uint16_t>(shape.vertices.size());
    shape.vertices.push_back(a);
    shape.vertices.push_back(b);
    shape.vertices.push_back(c);
    for (uint16_t i : {0, 1, 2})
        shape.indices.push_back(static_cast<uint16_t>(base + i));
}

// The outline stretched to width x height at (x0, y0), extruded `thick` across z around z0; the grain runs up the
// board.
void Extrude(maker::Shape& shape, const std::vector<Point2>& outline, float width, float height, const Vec3& at,
             float thick)
{
    const float sx = width / 6.0f, sy = height / kPartSize;
    auto place = [&](const Point2& q, float z) { return Vec3(at.x + q.x * sx, at.y + q.y * sy, at.z + z); };
    auto uv = [&](const Point2& q, const Vec3& position, const Vec3& normal) {
        return MeshVertex(position, normal, q.y * sy / 48.0f, (q.x * sx + 3.0f) / 24.0f);
    };
    const float h = thick * 0.5f;
    const Point2 centre{0.0f, 36.0f};
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const Point2& a = outline[i];
        const Point2& b = outline[(i + 1) % n];
        const Vec3 front(0, 0, 1), back(0, 0, -1);
        Triangle(shape, uv(centre, place(centre, h), front), uv(a, place(a, h), front), uv(b, place(b, h), front));
        Triangle(shape, uv(centre, place(centre, -h), back), uv(b, place(b, -h), back), uv(a, place(a, -h), back));
        const float dx = (b.x - a.x) * sx, dy = (b.y - a.y) * sy;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length < 1e-6f)
            continue;
        const Vec3 out(dy / length, -dx / length, 0.0f);
        const MeshVertex v0(place(a, -h), out, 0.0f, 0.0f), v1(place(b, -h), out, length / 48.0f, 0.0f),
            v2(place(b, h), out, length / 48.0f, thick / 24.0f), v3(place(a, h), out, 0.0f, thick / 24.0f);
        Triangle(shape, v0, v1, v2);
        Triangle(shape, v0, v2, v3);
    }
}

void Finish(Model& model, const char* rootName, const maker::Shape& shape)
{
    auto root = std::make_unique<ModelNode>(rootName, &model);
    Part(model, *root, rootName, shape, Textured(kWood));
    model.SetRootNode(std::move(root));
}

void PostShape(maker::Shape& shape, const Vec3& foot, float height)
{
    shape.Box(foot + Vec3(-1.75f, 0.0f, -1.75f), foot + Vec3(1.75f, height, 1.75f), Matrix(), 24.0f);
}

void BuildPost(Model& model)
{
    maker::Shape shape;
    PostShape(shape, Vec3(0, 0, 0), kPartSize);
    Finish(model, "post", shape);
}

void BuildRail(Model& model)
{
    maker::Shape shape;
    shape.Box(Vec3(0.0f, -1.75f, -0.75f), Vec3(kPartSize, 1.75f, 0.75f), Matrix(), 24.0f);
    Finish(model, "rail", shape);
}

std::function<void(Model&)> BoardBuilder(int style)
{
    return [style](Model& model) {
        maker::Shape shape;
        Extrude(shape, BoardProfile(style), 6.0f, kPartSize, Vec3(0, 0, 0), kBoardThickness);
        Finish(model, "board", shape);
    };
}

// ---- Gates

// One leaf from x0 to x1: boards of the style with small gaps on the front, two rails and a brace behind.
void Leaf(maker::Shape& shape, float x0, float x1, int boardStyle, float boardWidth, float gap)
{
    const float width = x1 - x0;
    const int boards = std::max(1, static_cast<int>((width + gap) / (boardWidth + gap)));
    const float w = (width - gap * static_cast<float>(boards - 1)) / static_cast<float>(boards);
    for (int i = 0; i < boards; ++i) {
        const float left = x0 + static_cast<float>(i) * (w + gap);
        Extrude(shape, BoardProfile(boardStyle), w, 68.0f, Vec3(left + w * 0.5f, 2.0f, 0.375f), kBoardThickness);
    }
    for (float y : {10.0f, 58.0f})
        shape.Box(Vec3(x0 + 0.5f, y, -1.5f), Vec3(x1 - 0.5f, y + 3.5f, 0.0f), Matrix(), 24.0f);
    // The brace climbs from the hinge side's foot rail to the latch side's top rail.
    const float dx = width - 4.0f, dy = 44.5f;
    const float length = std::sqrt(dx * dx + dy * dy);
    Matrix brace;
    brace.RotateZ(std::atan2(dy, dx));
    brace.Translate(Vec3(x0 + 2.0f, 13.5f, 0.0f));
    shape.Box(Vec3(0.0f, -1.5f, -1.5f), Vec3(length, 1.5f, 0.0f), brace, 24.0f);
}

void BuildBoardGate(Model& model)
{
    maker::Shape shape;
    Leaf(shape, -18.0f, 18.0f, 2, 5.5f, 0.6f);
    Finish(model, "gate", shape);
}

void BuildPicketGate(Model& model)
{
    maker::Shape shape;
    Leaf(shape, -18.0f, 18.0f, 3, 3.5f, 2.3f);
    Finish(model, "gate", shape);
}

void BuildDoubleGate(Model& model)
{
    auto root = std::make_unique<ModelNode>("gate", &model);
    maker::Shape left, right;
    Leaf(left, -36.0f, 0.0f, 0, 5.5f, 0.6f);
    Leaf(right, 0.0f, 36.0f, 0, 5.5f, 0.6f);
    for (auto& [name, shape] : {std::pair<const char*, maker::Shape*>{"gate_l", &left}, {"gate_r", &right}}) {
        auto* leaf = new ModelNode(name, &model);
        root->AddChild(leaf);
        Part(model, *leaf, "boards", *shape, Textured(kWood));
    }
    model.SetRootNode(std::move(root));
}

// ---- Styles

struct Style
{
    const char* file;
    const char* description;
    float postHeight, boardWidth, boardHeight, boardSpacing, boardOffset, postSpacing, railOffset;
    int railStyle, boardStyle, capStyle, numRails;
    const char* texture;
};

// The style file: "[Class]=Fence", then the twelve style keys in the fence's order.
std::vector<uint8_t> StyleFile(const Style& s)
{
    ByteSink bytes;
    {
        PropertyStream stream(&bytes);
        stream.WriteValue("[Class]", "Fence");
        stream.WriteFloat("PostHeight", s.postHeight);
        stream.WriteFloat("BoardWidth", s.boardWidth);
        stream.WriteFloat("BoardHeight", s.boardHeight);
        stream.WriteFloat("BoardSpacing", s.boardSpacing);
        stream.WriteFloat("BoardOffset", s.boardOffset);
        stream.WriteFloat("PostSpacing", s.postSpacing);
        stream.WriteFloat("RailOffset", s.railOffset);
        stream.WriteInt("RailStyle", s.railStyle);
        stream.WriteInt("BoardStyle", s.boardStyle);
        stream.WriteInt("CapStyle", s.capStyle);
        stream.WriteInt("NumRails", s.numRails);
        stream.WriteString("Texture", s.texture);
    }
    return bytes.bytes;
}

// Two spans of the style laid out as the fence builder lays them, for the preview.
std::vector<PaintedPart> StyleParts(const Style& s)
{
    maker::Shape wood;
    const float span = 60.0f;
    for (int k = 0; k <= 2; ++k)
        PostShape(wood, Vec3(span * static_cast<float>(k), 0, 0), s.postHeight);
    for (int k = 0; k < 2; ++k) {
        const float x0 = span * static_cast<float>(k);
        const float lo = s.railOffset + 1.75f, hi = std::max(s.postHeight - s.railOffset - 1.75f, lo);
        for (int r = 0; r < s.numRails; ++r) {
            const float y = s.numRails == 1
                                ? s.postHeight * 0.5f
                                : lo + (hi - lo) * static_cast<float>(r) / static_cast<float>(s.numRails - 1);
            wood.Box(Vec3(x0, y - 1.75f, -0.75f), Vec3(x0 + span, y + 1.75f, 0.75f), Matrix(), 24.0f);
        }
        if (s.railStyle == 1)
            continue;
        const int n = static_cast<int>((span - s.boardSpacing - 3.5f) / (s.boardWidth + s.boardSpacing));
        const float gap = ((span - 3.5f) - static_cast<float>(n) * s.boardWidth) / static_cast<float>(n + 1);
        for (int b = 0; b < n; ++b) {
            const float left = x0 + 1.75f + gap + static_cast<float>(b) * (gap + s.boardWidth);
            Extrude(wood, BoardProfile(s.boardStyle), s.boardWidth, s.boardHeight - s.boardOffset,
                    Vec3(left + s.boardWidth * 0.5f, s.boardOffset, 1.25f), kBoardThickness);
        }
    }
    maker::Shape caps;
    if (s.capStyle != 0)
        for (int k = 0; k <= 2; ++k) {
            const Vec3 top(span * static_cast<float>(k), s.postHeight, 0.0f);
            caps.Box(top + Vec3(-2.25f, 0.0f, -2.25f), top + Vec3(2.25f, 0.75f, 2.25f), Matrix(), 12.0f);
            if (s.capStyle == 2)
                caps.Cylinder(top + Vec3(0, 0.75f, 0), 1.4f, 1.4f, 2.6f, 12, 12.0f);
            else if (s.capStyle == 3)
                caps.Cylinder(top + Vec3(0, 0.75f, 0), 1.9f, 0.05f, 2.5f, 4, 12.0f);
        }
    std::vector<PaintedPart> parts;
    parts.push_back({"wood", wood, kWood, Color4(1.0f, 1.0f, 1.0f, 1.0f)});
    if (!caps.vertices.empty())
        parts.push_back({"caps", caps, kWood, Color4(1.0f, 1.0f, 1.0f, 1.0f)});
    return parts;
}

// ---- Pictures

// The wood the previews paint with: warm pine with grain lines along u (the deck and fence wood's look).
Image32 PreviewWood()
{
    constexpr uint32_t side = 64;
    Image32 image(side, side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float u = static_cast<float>(x) / side, v = static_cast<float>(y) / side;
            const float wander = Fractal(u, v, 4, 3, 71) * 0.8f;
            const float ring = std::pow(0.5f + 0.5f * std::cos((v * 6.0f + wander) * 2.0f * kPi), 6.0f);
            const float shade = 0.5f * ring + 0.15f * Unit(x, y, 73);
            image.At(x, y) = PackRounded(Mix(214, 130, shade), Mix(170, 86, shade), Mix(112, 48, shade));
        }
    return image;
}

// The boards' detail texture: fine grain streaks and pores around mid grey, so it darkens and lightens the wood
// evenly; seamless.
Image32 BoardDetail()
{
    constexpr uint32_t side = 128;
    Image32 image(side, side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float u = static_cast<float>(x) / side, v = static_cast<float>(y) / side;
            const float streak = Noise(u * 0.25f, v, 32, 91) - 0.5f;
            const float fibre = Unit(0, y, 93) - 0.5f;
            const float pore = Unit(x, y, 97) > 0.985f ? -0.35f : 0.0f;
            const float g = 128.0f + 70.0f * streak + 30.0f * fibre + 90.0f * pore + 10.0f * (Unit(x, y, 99) - 0.5f);
            image.At(x, y) = PackRounded(g, g, g);
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-fences DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-fences";
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "deck_fence";
    bool ok = EmitPicture(folder / "board" / "detail" / "board_detail.jpg", BoardDetail(), ImageFileFormat::Jpg,
                          {.jpegQuality = 90});
    const Image32 wood = PreviewWood();
    const PreviewTextures lookup = [&wood](const std::string&) -> const Image32* { return &wood; };

    const Style styles[] = {
        {"fence style4", "Board fence, six feet, square boards", 72, 6, 72, 1, 0, 96, 8, 0, 0, 1, 2, kWood},
        {"fence style1", "Picket fence with gothic points and ball caps", 42, 3.5f, 40, 2.5f, 3, 96, 8, 0, 3, 2, 2,
         "data\\deck_fence\\weathered1.jpg"},
        {"fence style2", "Privacy fence, dog-ear boards on three rails", 72, 5.5f, 72, 0.5f, 2, 96, 10, 0, 2, 1, 3,
         kWood},
        {"fence style3", "Ranch fence, three rails, pyramid caps", 48, 6, 48, 1, 0, 96, 6, 1, 0, 3, 3,
         "data\\deck_fence\\cedar1.jpg"},
        {"fence style5", "Lattice fence of narrow French gothic slats, for stepped runs", 60, 1.5f, 60, 1.5f, 6, 72, 4,
         0, 4, 3, 4, kWood},
        {"fence style6", "Round-top picket fence", 48, 3.5f, 44, 2, 4, 96, 8, 0, 1, 1, 2, kWood},
    };
    std::vector<Described> styleRows;
    std::vector<std::string> styleFiles;
    for (const Style& s : styles)
        styleFiles.push_back(std::string(s.file) + ".sty");
    const std::filesystem::path styleFolder = folder / "fence_style";
    for (size_t i = 0; i < std::size(styles); ++i) {
        ok = ok && WriteFile(styleFolder / styleFiles[i], StyleFile(styles[i])) &&
             EmitPreview(styleFolder, styles[i].file, PaintModelPreview(StyleParts(styles[i]), lookup, -0.45f));
        styleRows.push_back({styleFiles[i].c_str(), "Fence Styles", styles[i].description});
    }
    ok = ok && EmitInf(styleFolder / "fence_style.inf", styleRows);
    if (!ok)
        return 1;

    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-fences: no memory device\n");
        return 1;
    }
    const std::filesystem::path models = folder / "fence_model";
    ok = EmitModel(models / "fence_post.ism", BuildPost) && EmitModel(models / "fence_rail.ism", BuildRail);
    const char* boards[] = {"fence_board_square", "fence_board_round", "fence_board_dogear", "fence_board_gothic",
                            "fence_board_frenchgothic"};
    for (int style = 0; style < 5; ++style)
        ok = ok && EmitModel(models / (std::string(boards[style]) + ".ism"), BoardBuilder(style));

    const std::filesystem::path gates = folder / "gate";
    const struct
    {
        const char* title;
        void (*build)(Model&);
        const char* categories;
        const char* description;
    } gateModels[] = {
        {"gate2", BuildBoardGate, "Fence Gates", "A board gate, three feet, dog-ear boards on a braced frame"},
        {"gate1", BuildPicketGate, "Fence Gates", "A picket gate with gothic points"},
        {"gate3", BuildDoubleGate, "Fence Gates,Double", "A double gate, six feet, two braced leaves"},
    };
    std::vector<Described> gateRows;
    std::vector<std::string> gateFiles;
    for (const auto& gate : gateModels)
        gateFiles.push_back(std::string(gate.title) + ".ism");
    for (size_t i = 0; i < std::size(gateModels); ++i) {
        std::vector<PaintedPart> parts;
        PartRecording() = &parts;
        ok = ok && EmitModel(gates / gateFiles[i], gateModels[i].build);
        PartRecording() = nullptr;
        ok = ok && EmitPreview(gates, gateModels[i].title, PaintModelPreview(parts, lookup, -0.45f));
        gateRows.push_back({gateFiles[i].c_str(), gateModels[i].categories, gateModels[i].description});
    }
    ok = ok && EmitInf(gates / "gate.inf", gateRows);
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-fences: wrote the fence parts, styles and gates into %s\n", folder.c_str());
    return 0;
}
