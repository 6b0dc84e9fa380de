// brellow-wallobjects: writes what hangs on house walls into the data folder (the repository's "data"):
//   building/window/window1.ism  a double-hung window, 36 x 50: casing, sill, meeting rail and two panes
//   building/window/window2.ism  a picture window, 64 x 44, divided into six lites by muntins
//   building/window/window3.ism  a small square accent window, 28 x 28, with a cross of muntins
//   building/window/window_frame.tga   their texture: painted trim on the left half, glass on the right
//   building/door/door1.ism      a four-panel door in its casing, 36 x 82, with a row of three small lites
//   building/door/door2.ism      a half-glass door, its glass divided in four
//   building/door/door3.ism      a pair of French doors, 60 x 82, each leaf of ten lites
//   building/door/door_panels.tga      their texture: trim, glass and the painted door leaf
//   building/light/House Light5.ism    a wall lantern: back plate, arm, a glass box under a cap
//   building/light/House Light1.ism    a sconce: a glass cylinder on a round plate
//   building/light/House Light2.ism    a bulkhead light: an oval of glass in a cast frame
//   building/<window|door|light>/preview/preview_<title>.bmp   a 112 x 112 preview of each model
//   building/window/window.inf, building/door/door.inf, building/light/light.inf   the resource info
//
//   brellow-wallobjects DATA_FOLDER
//
// A model's origin is the middle of its bottom edge on the wall's face; it stands out of the wall toward -z. The
// textures carry the alpha bands the houses read: painted trim at alpha 182 (a house repaints it in its trim
// colour over the pixel's brightness, so the trim is drawn near white), glass at alpha 115 (made see-through). The
// lights have a part named "Glass", which takes the light's colour, and a lamp marker "fx_garden_light_point".
// Everything comes from code and integer hashes alone, so every run writes the same bytes; each file is read back
// through the engine's readers before it is written.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

namespace {

using namespace maker;

constexpr const char* kWindowTexture = "data\\building\\window\\window_frame.tga";
constexpr const char* kDoorTexture = "data\\building\\door\\door_panels.tga";
constexpr uint32_t kTextureSide = 128;
constexpr float kTrimAlpha = 182.0f;
constexpr float kGlassAlpha = 115.0f;

// A region of a texture: u0..u1 across, v0..v1 down.
struct UvRegion
{
    float u0, v0, u1, v1;
};

// The window texture's regions and the door texture's.
constexpr UvRegion kWindowTrim{0.02f, 0.02f, 0.48f, 0.98f};
constexpr UvRegion kWindowGlass{0.52f, 0.02f, 0.98f, 0.98f};
constexpr UvRegion kDoorTrim{0.02f, 0.02f, 0.48f, 0.48f};
constexpr UvRegion kDoorGlass{0.52f, 0.02f, 0.98f, 0.48f};
constexpr UvRegion kDoorLeaf{0.02f, 0.52f, 0.98f, 0.98f};

// ---- Textures

// Painted wood, near white: faint grain along u and soft brush marks.
float TrimShade(float u, float v)
{
    const float grain = Noise(u * 0.5f, v * 4.0f, 16, 901) - 0.5f;
    const float marks = Noise(u, v, 32, 902) - 0.5f;
    return 236.0f + 14.0f * grain + 6.0f * marks;
}

// Glass: the sky's reflection, light at the top and darker below, with a pale diagonal streak.
void GlassColor(float u, float v, float& r, float& g, float& b)
{
    const float sky = 1.0f - 0.55f * v;
    const float streak = std::exp(-std::pow((u + v * 0.6f - 0.75f) * 9.0f, 2.0f)) * 0.35f;
    r = std::min(255.0f, (70.0f + 90.0f * sky) * (1.0f + streak));
    g = std::min(255.0f, (92.0f + 100.0f * sky) * (1.0f + streak));
    b = std::min(255.0f, (110.0f + 115.0f * sky) * (1.0f + streak));
}

Image32 WindowTexture()
{
    Image32 image(kTextureSide, kTextureSide);
    for (uint32_t y = 0; y < kTextureSide; ++y)
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kTextureSide;
            const float v = (static_cast<float>(y) + 0.5f) / kTextureSide;
            if (u < 0.5f) {
                const float s = TrimShade(u, v);
                image.At(x, y) = Pack(s, s, s, kTrimAlpha);
            } else {
                float r, g, b;
                GlassColor((u - 0.5f) * 2.0f, v, r, g, b);
                image.At(x, y) = Pack(r, g, b, kGlassAlpha);
            }
        }
    return image;
}

Image32 DoorTexture()
{
    Image32 image(kTextureSide, kTextureSide);
    for (uint32_t y = 0; y < kTextureSide; ++y)
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kTextureSide;
            const float v = (static_cast<float>(y) + 0.5f) / kTextureSide;
            if (v < 0.5f && u < 0.5f) {
                const float s = TrimShade(u, v);
                image.At(x, y) = Pack(s, s, s, kTrimAlpha);
            } else if (v < 0.5f) {
                float r, g, b;
                GlassColor((u - 0.5f) * 2.0f, v * 2.0f, r, g, b);
                image.At(x, y) = Pack(r, g, b, kGlassAlpha);
            } else {
                // The leaf: a deep red-brown paint over the wood's grain, opaque.
                const float grain = Noise(u * 6.0f, v * 0.7f, 16, 911) - 0.5f;
                const float k = 1.0f + 0.16f * grain + 0.05f * (Noise(u, v, 32, 912) - 0.5f);
                image.At(x, y) = Pack(118.0f * k, 38.0f * k, 32.0f * k);
            }
        }
    return image;
}

// ---- Geometry

// A box from lo to hi whose every face maps onto the texture region.
void MappedBox(Shape& shape, const Vec3& lo, const Vec3& hi, const UvRegion& region)
{
    const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                       {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    const auto face = [&](int a, int b, int c, int d, const Vec3& normal) {
        const auto base = static_cast<uint16_t>(shape.vertices.size());
        shape.vertices.emplace_back(p[a], normal, region.u0, region.v1);
        shape.vertices.emplace_back(p[b], normal, region.u0, region.v0);
        shape.vertices.emplace_back(p[c], normal, region.u1, region.v0);
        shape.vertices.emplace_back(p[d], normal, region.u1, region.v1);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            shape.indices.push_back(static_cast<uint16_t>(base + i));
    };
    face(0, 1, 2, 3, Vec3(0, 0, -1));
    face(7, 6, 5, 4, Vec3(0, 0, 1));
    face(4, 5, 1, 0, Vec3(-1, 0, 0));
    face(3, 2, 6, 7, Vec3(1, 0, 0));
    face(1, 5, 6, 2, Vec3(0, 1, 0));
    face(4, 0, 3, 7, Vec3(0, -1, 0));
}

// A pane of glass facing out (-z) at depth z.
void Pane(Shape& shape, float x0, float y0, float x1, float y1, float z, const UvRegion& region)
{
    const auto base = static_cast<uint16_t>(shape.vertices.size());
    const Vec3 n(0, 0, -1);
    shape.vertices.emplace_back(Vec3(x0, y0, z), n, region.u0, region.v1);
    shape.vertices.emplace_back(Vec3(x0, y1, z), n, region.u0, region.v0);
    shape.vertices.emplace_back(Vec3(x1, y1, z), n, region.u1, region.v0);
    shape.vertices.emplace_back(Vec3(x1, y0, z), n, region.u1, region.v1);
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        shape.indices.push_back(static_cast<uint16_t>(base + i));
}

// A casing around an opening from (x0, y0) to (x1, y1): boards of the width standing out by depth.
void Casing(Shape& trim, float x0, float y0, float x1, float y1, float width, float depth, const UvRegion& region)
{
    MappedBox(trim, Vec3(x0 - width, y0, -depth), Vec3(x0, y1, 0), region);
    MappedBox(trim, Vec3(x1, y0, -depth), Vec3(x1 + width, y1, 0), region);
    MappedBox(trim, Vec3(x0 - width, y1, -depth), Vec3(x1 + width, y1 + width, 0), region);
}

// Muntins dividing an opening into columns x rows lites.
void Muntins(Shape& trim, float x0, float y0, float x1, float y1, int columns, int rows, float z,
             const UvRegion& region)
{
    constexpr float kHalf = 0.6f;
    for (int i = 1; i < columns; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(columns);
        MappedBox(trim, Vec3(x - kHalf, y0, z - 0.6f), Vec3(x + kHalf, y1, z), region);
    }
    for (int j = 1; j < rows; ++j) {
        const float y = y0 + (y1 - y0) * static_cast<float>(j) / static_cast<float>(rows);
        MappedBox(trim, Vec3(x0, y - kHalf, z - 0.6f), Vec3(x1, y + kHalf, z), region);
    }
}

Material WindowMaterial()
{
    return Textured(kWindowTexture);
}

Material DoorMaterial()
{
    return Textured(kDoorTexture);
}

// A window of an opening w x h over a sill, with columns x rows lites; a meeting rail splits a double-hung one.
void BuildWindow(Model& model, float w, float h, int columns, int rows, bool meetingRail)
{
    auto root = std::make_unique<ModelNode>("window", &model);
    const float x0 = -w * 0.5f, x1 = w * 0.5f, y0 = 2.0f, y1 = y0 + h;
    Shape trim, glass;
    // The sill stands out further and runs past the casing.
    MappedBox(trim, Vec3(x0 - 4.5f, 0.0f, -3.5f), Vec3(x1 + 4.5f, y0, 0.0f), kWindowTrim);
    Casing(trim, x0, y0, x1, y1, 3.0f, 1.5f, kWindowTrim);
    // The sash frames: a narrow stile and rail inside the casing.
    MappedBox(trim, Vec3(x0, y0, -1.0f), Vec3(x0 + 1.2f, y1, 0.0f), kWindowTrim);
    MappedBox(trim, Vec3(x1 - 1.2f, y0, -1.0f), Vec3(x1, y1, 0.0f), kWindowTrim);
    MappedBox(trim, Vec3(x0, y0, -1.0f), Vec3(x1, y0 + 1.6f, 0.0f), kWindowTrim);
    MappedBox(trim, Vec3(x0, y1 - 1.2f, -1.0f), Vec3(x1, y1, 0.0f), kWindowTrim);
    const float gx0 = x0 + 1.2f, gx1 = x1 - 1.2f, gy0 = y0 + 1.6f, gy1 = y1 - 1.2f;
    if (meetingRail) {
        const float mid = (gy0 + gy1) * 0.5f;
        MappedBox(trim, Vec3(gx0, mid - 1.0f, -1.2f), Vec3(gx1, mid + 1.0f, 0.0f), kWindowTrim);
        Muntins(trim, gx0, gy0, gx1, mid, columns, rows, -0.4f, kWindowTrim);
        Muntins(trim, gx0, mid, gx1, gy1, columns, rows, -0.4f, kWindowTrim);
    } else {
        Muntins(trim, gx0, gy0, gx1, gy1, columns, rows, -0.4f, kWindowTrim);
    }
    Pane(glass, gx0, gy0, gx1, gy1, -0.3f, kWindowGlass);
    ModelNode& r = *root;
    Part(model, r, "frame", trim, WindowMaterial());
    Part(model, r, "glass", glass, WindowMaterial());
    model.SetRootNode(std::move(root));
}

void BuildWindow1(Model& model)
{
    BuildWindow(model, 32.0f, 46.0f, 2, 1, true);
}

void BuildWindow2(Model& model)
{
    BuildWindow(model, 58.0f, 38.0f, 3, 2, false);
}

void BuildWindow3(Model& model)
{
    BuildWindow(model, 22.0f, 22.0f, 2, 2, false);
}

// One door leaf from x0 to x1, 80 high: its kind of panels or glass.
enum class Leaf
{
    Panels,
    HalfGlass,
    French,
};

void AddLeaf(Shape& leaf, Shape& trim, Shape& glass, float x0, float x1, Leaf kind)
{
    constexpr float kTop = 80.0f;
    const float stile = kind == Leaf::French ? 4.0f : 5.0f;
    // The slab behind everything, a little in from the wall.
    MappedBox(leaf, Vec3(x0, 0.0f, -1.6f), Vec3(x1, kTop, -0.2f), kDoorLeaf);
    const float ix0 = x0 + stile, ix1 = x1 - stile;
    if (kind == Leaf::French) {
        Pane(glass, ix0, 10.0f, ix1, kTop - stile, -1.7f, kDoorGlass);
        Muntins(trim, ix0, 10.0f, ix1, kTop - stile, 2, 5, -1.7f, kDoorTrim);
        return;
    }
    // Raised panels stand a little proud of the slab.
    const auto panel = [&](float y0, float y1, float px0, float px1) {
        MappedBox(leaf, Vec3(px0, y0, -2.2f), Vec3(px1, y1, -1.6f), kDoorLeaf);
    };
    const float mid = (ix0 + ix1) * 0.5f;
    if (kind == Leaf::HalfGlass) {
        panel(6.0f, 34.0f, ix0, mid - 2.0f);
        panel(6.0f, 34.0f, mid + 2.0f, ix1);
        Pane(glass, ix0, 40.0f, ix1, kTop - stile, -1.7f, kDoorGlass);
        Muntins(trim, ix0, 40.0f, ix1, kTop - stile, 2, 2, -1.7f, kDoorTrim);
        return;
    }
    panel(6.0f, 32.0f, ix0, mid - 2.0f);
    panel(6.0f, 32.0f, mid + 2.0f, ix1);
    panel(36.0f, 62.0f, ix0, mid - 2.0f);
    panel(36.0f, 62.0f, mid + 2.0f, ix1);
    // Three small lites across the top.
    Pane(glass, ix0, 66.0f, ix1, kTop - stile, -1.7f, kDoorGlass);
    Muntins(trim, ix0, 66.0f, ix1, kTop - stile, 3, 1, -1.7f, kDoorTrim);
}

void BuildDoor(Model& model, float width, int leaves, Leaf kind)
{
    auto root = std::make_unique<ModelNode>("door", &model);
    const float x0 = -width * 0.5f, x1 = width * 0.5f;
    Shape leaf, trim, glass;
    Casing(trim, x0, 0.0f, x1, 80.0f, 3.5f, 1.0f, kDoorTrim);
    // A threshold under the leaves.
    MappedBox(trim, Vec3(x0, 0.0f, -2.5f), Vec3(x1, 0.8f, 0.0f), kDoorTrim);
    const float step = width / static_cast<float>(leaves);
    for (int i = 0; i < leaves; ++i)
        AddLeaf(leaf, trim, glass, x0 + step * static_cast<float>(i), x0 + step * static_cast<float>(i + 1), kind);
    ModelNode& r = *root;
    Part(model, r, "leaf", leaf, DoorMaterial());
    Part(model, r, "casing", trim, DoorMaterial());
    Part(model, r, "glass", glass, DoorMaterial());
    model.SetRootNode(std::move(root));
}

void BuildDoor1(Model& model)
{
    BuildDoor(model, 36.0f, 1, Leaf::Panels);
}

void BuildDoor2(Model& model)
{
    BuildDoor(model, 36.0f, 1, Leaf::HalfGlass);
}

void BuildDoor3(Model& model)
{
    BuildDoor(model, 60.0f, 2, Leaf::French);
}

// ---- Lights

constexpr float kMetal[3] = {0.10f, 0.10f, 0.11f};
constexpr float kBrass[3] = {0.55f, 0.42f, 0.2f};
constexpr float kLampGlass[3] = {1.0f, 0.94f, 0.78f};

Material PlainOf(const float c[3])
{
    return Plain(c[0], c[1], c[2]);
}

// The lamp marker: a small square facing down at the lamp's centre.
void LampMarker(Model& model, ModelNode& root, const Vec3& at)
{
    Shape marker;
    marker.Quad(at + Vec3(-0.5f, 0, -0.5f), at + Vec3(0.5f, 0, -0.5f), at + Vec3(0.5f, 0, 0.5f),
                at + Vec3(-0.5f, 0, 0.5f), Vec3(0, -1, 0), 1, 1);
    Part(model, root, "fx_garden_light_point", marker, Plain(1, 1, 1));
}

void BuildLantern(Model& model)
{
    auto root = std::make_unique<ModelNode>("houselight", &model);
    Shape metal, glass;
    const UvRegion whole{0, 0, 1, 1};
    MappedBox(metal, Vec3(-2.5f, 0.0f, -0.8f), Vec3(2.5f, 12.0f, 0.0f), whole);
    MappedBox(metal, Vec3(-0.6f, 5.0f, -3.0f), Vec3(0.6f, 6.2f, -0.8f), whole);
    // The lantern: a base, four corner posts, a cap and a finial.
    MappedBox(metal, Vec3(-3.0f, 2.2f, -9.0f), Vec3(3.0f, 3.0f, -3.0f), whole);
    for (float x : {-2.9f, 2.5f})
        for (float z : {-8.9f, -3.5f})
            MappedBox(metal, Vec3(x, 3.0f, z), Vec3(x + 0.4f, 10.5f, z + 0.4f), whole);
    MappedBox(metal, Vec3(-3.5f, 10.5f, -9.5f), Vec3(3.5f, 11.3f, -2.5f), whole);
    MappedBox(metal, Vec3(-2.2f, 11.3f, -8.2f), Vec3(2.2f, 12.3f, -3.8f), whole);
    MappedBox(metal, Vec3(-0.5f, 12.3f, -6.5f), Vec3(0.5f, 13.3f, -5.5f), whole);
    MappedBox(glass, Vec3(-2.6f, 3.0f, -8.6f), Vec3(2.6f, 10.5f, -3.4f), whole);
    ModelNode& r = *root;
    Part(model, r, "frame", metal, PlainOf(kMetal));
    Part(model, r, "Glass", glass, PlainOf(kLampGlass));
    LampMarker(model, r, Vec3(0.0f, 7.0f, -6.0f));
    model.SetRootNode(std::move(root));
}

void BuildSconce(Model& model)
{
    auto root = std::make_unique<ModelNode>("houselight", &model);
    Shape brass, glass;
    // A round plate on the wall (its axis along z), drawn as a flat cylinder turned onto the wall.
    const UvRegion whole{0, 0, 1, 1};
    MappedBox(brass, Vec3(-2.2f, 0.0f, -0.8f), Vec3(2.2f, 9.0f, 0.0f), whole);
    MappedBox(brass, Vec3(-0.5f, 3.0f, -4.5f), Vec3(0.5f, 4.0f, -0.8f), whole);
    brass.Cylinder(Vec3(0.0f, 3.0f, -4.5f), 2.4f, 2.4f, 1.0f, 16);
    glass.Cylinder(Vec3(0.0f, 4.0f, -4.5f), 2.2f, 2.6f, 7.0f, 16);
    ModelNode& r = *root;
    Part(model, r, "plate", brass, PlainOf(kBrass));
    Part(model, r, "Glass", glass, PlainOf(kLampGlass));
    LampMarker(model, r, Vec3(0.0f, 7.5f, -4.5f));
    model.SetRootNode(std::move(root));
}

void BuildBulkhead(Model& model)
{
    auto root = std::make_unique<ModelNode>("houselight", &model);
    Shape body, glass;
    const UvRegion whole{0, 0, 1, 1};
    MappedBox(body, Vec3(-5.0f, 0.0f, -2.0f), Vec3(5.0f, 7.0f, 0.0f), whole);
    // The cast frame's bars across the glass.
    for (float x : {-2.0f, 2.0f})
        MappedBox(body, Vec3(x - 0.35f, 0.8f, -3.4f), Vec3(x + 0.35f, 6.2f, -2.0f), whole);
    MappedBox(glass, Vec3(-4.2f, 0.8f, -3.0f), Vec3(4.2f, 6.2f, -2.0f), whole);
    ModelNode& r = *root;
    Part(model, r, "frame", body, PlainOf(kMetal));
    Part(model, r, "Glass", glass, PlainOf(kLampGlass));
    LampMarker(model, r, Vec3(0.0f, 3.5f, -2.6f));
    model.SetRootNode(std::move(root));
}

// ---- Resource info and previews

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-wallobjects DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-wallobjects";
    const std::filesystem::path data = argv[1];
    const std::filesystem::path building = data / "building";
    const Image32 windowTexture = WindowTexture();
    const Image32 doorTexture = DoorTexture();
    bool ok = EmitPicture(building / "window" / "window_frame.tga", windowTexture, true);
    ok = ok && EmitPicture(building / "door" / "door_panels.tga", doorTexture, true);
    if (!ok)
        return 1;

    const std::map<std::string, const Image32*, LessNoCase> textures = {{kWindowTexture, &windowTexture},
                                                                        {kDoorTexture, &doorTexture}};
    bool known = true;
    const PreviewTextures lookup = [&textures, &known](const std::string& name) -> const Image32* {
        const auto found = textures.find(name);
        if (found != textures.end())
            return found->second;
        std::fprintf(stderr, "brellow-wallobjects: no picture of %s for a preview\n", name.c_str());
        known = false;
        return nullptr;
    };

    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-wallobjects: no memory device\n");
        return 1;
    }
    {
        const struct
        {
            const char* folder;
            const char* title;
            void (*build)(Model&);
        } models[] = {
            {"window", "window1", BuildWindow1},
            {"window", "window2", BuildWindow2},
            {"window", "window3", BuildWindow3},
            {"door", "door1", BuildDoor1},
            {"door", "door2", BuildDoor2},
            {"door", "door3", BuildDoor3},
            {"light", "House Light5", BuildLantern},
            {"light", "House Light1", BuildSconce},
            {"light", "House Light2", BuildBulkhead},
        };
        // The previews look at the models' fronts, which face -z.
        constexpr float kFrontTurn = 3.14159265f - 0.5f;
        for (const auto& entry : models) {
            std::vector<PaintedPart> parts;
            PartRecording() = &parts;
            ok = ok && EmitModel(building / entry.folder / (std::string(entry.title) + ".ism"), entry.build);
            PartRecording() = nullptr;
            ok = ok &&
                 EmitPreview(building / entry.folder, entry.title, PaintModelPreview(parts, lookup, kFrontTurn)) &&
                 known;
        }
        ok = ok &&
             EmitInf(building / "window" / "window.inf", {{"window1.ism", "Double Hung", "A double-hung window"},
                                                          {"window2.ism", "Picture", "A picture window of six lites"},
                                                          {"window3.ism", "Accent", "A small square window"}});
        ok =
            ok && EmitInf(building / "door" / "door.inf", {{"door1.ism", "Panel", "A four-panel door with three lites"},
                                                           {"door2.ism", "Glass", "A half-glass door"},
                                                           {"door3.ism", "Glass,French", "A pair of French doors"}});
        ok = ok && EmitInf(building / "light" / "light.inf",
                           {{"House Light5.ism", "Lanterns", "A wall lantern"},
                            {"House Light1.ism", "Sconces", "A brass sconce with a glass shade"},
                            {"House Light2.ism", "Bulkheads", "A bulkhead light"}});
    }
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-wallobjects: wrote the windows, doors and house lights into %s\n", data.c_str());
    return 0;
}
