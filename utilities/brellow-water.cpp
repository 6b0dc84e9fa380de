// brellow-water: writes the fountains, the waterfalls and what their moving water needs into the data folder (the
// repository's "data"):
//   fountain/trumpet.ism    a round stone basin, a column and a bronze nozzle throwing a trumpet ("fx_trump")
//   fountain/bell.ism       a low octagonal basin and a short pedestal under a bell nozzle ("fx_bell")
//   fountain/tier2.ism      a two-tier fountain: a bell above an upper bowl whose lip pours a sheet ("fx_waterfall")
//                           into the lower basin
//   fountain/wallbasin.ism  a wall fountain: a spout spraying into a half-round basin that ripples ("fx_rip"), a
//                           rim stone where birds perch ("fx_bird")
//   fountain/texture/fountainstone.jpg            the pale limestone of the fountains
//   fountain/texture/waterbreakup_mask.tga        the falling water's breakup mask (texture stage 2)
//   fountain/texture/waterbreakup_scroll.tga      the streaks that scroll down the water (texture stage 3)
//   waterfall/waterfall5.ism a rock ledge of two steps with two sheets ("fx_wfall0_0..3", "fx_wf1_0..3")
//   waterfall/spillway1.ism  a dressed stone weir with one sheet
//   waterfall/texture/ledgerock.jpg               the ledges' weathered rock
//   effect/waterfallbump.jpg  the seamless height texture of flowing water that moves every water surface
//   effect/waterfall_spray_sm.txt, effect/sound_waterfall_slow.txt   the spray and the sound of falling water
//   sound/waterfall_slow.wav  four seconds of running water that loop without a click
//   jumpingjet/jumping_jet.ism  a bronze nozzle in a ring of pavers; its "fx_jet" part faces forward, so the arc
//                           leaves along the part's normal tilted up by the jet's angle
//   sprinkler/sprinkler head.ism  a pop-up spray head with "fx_sprn0" to "fx_sprn8" round its top at 45-degree steps
//                           (0 towards +z, turning towards +x), an "fx_rip" at its foot and an "fx_bird" on its cap
//   sprinkler/rotor head.ism  a low rotor head with the same marker parts
//   effect/jumpingjet_splash.txt, effect/sprn.txt, effect/sound_jumpingjet_splash.txt   the jet's splash, the
//                           sprinklers' fine mist and the splash's sound
//   sound/jumpingjet_splash.wav  two seconds of slugs of water landing, looping without a click
//   */preview/preview_*.bmp, fountain/fountain.inf, waterfall/waterfall.inf, jumpingjet/jumpingjet.inf,
//                             sprinkler/sprinkler.inf   the catalog's previews and resource info (categories
//                             "Fountains", "Waterfalls", "Jumping Jets" and "Sprinklers")
//
//   brellow-water DATA_FOLDER
//
// Each model's "preview" parts show its water at rest in the catalog's picture; the program removes them before it
// builds the real water. Everything comes from code and integer hashes alone, so every run writes the same bytes;
// each file is read back through the engine's readers and the tool fails unless it reads back.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "platform/sound/WaveData.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

namespace {

using namespace maker;

constexpr const char* kLimestone = "data\\fountain\\texture\\fountainstone.jpg";
constexpr const char* kLedgeRock = "data\\waterfall\\texture\\ledgerock.jpg";

// ---- Pictures

// Smooth value noise on a lattice of cellsU x cellsV cells that wraps at the picture's edges: long cells across one
// way make streaks that still tile.
float StretchedNoise(float u, float v, int cellsU, int cellsV, uint32_t seed)
{
    const float x = u * static_cast<float>(cellsU);
    const float y = v * static_cast<float>(cellsV);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        return Unit(static_cast<uint32_t>((i % cellsU + cellsU) % cellsU),
                    static_cast<uint32_t>((j % cellsV + cellsV) % cellsV), seed);
    };
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Octaves of the stretched noise, 0 to 1; it tiles as the noise does.
float StretchedFractal(float u, float v, int cellsU, int cellsV, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * StretchedNoise(u, v, cellsU << o, cellsV << o, seed + static_cast<uint32_t>(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

Image32 Limestone(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float k = 0.82f + 0.1f * Fractal(u, v, 4, 4, 301) + 0.05f * (Unit(x, y, 302) - 0.5f);
            // Fine dark pits of a porous stone.
            const float pit = Unit(x, y, 303) > 0.985f ? 0.82f : 1.0f;
            image.At(x, y) = Pack(226 * k * pit, 218 * k * pit, 198 * k * pit);
        }
    return image;
}

Image32 LedgeRock(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // Layered sandstone: bands along u, broken by coarse noise, with moss in the hollows.
            const float band = 0.5f + 0.5f * std::sin((v + 0.08f * Fractal(u, v, 4, 3, 311)) * 2.0f * kPi * 6.0f);
            const float k = 0.7f + 0.18f * band + 0.14f * Fractal(u, v, 8, 4, 312);
            const float moss = std::clamp((Fractal(u, v, 4, 3, 313) - 0.58f) * 4.0f, 0.0f, 1.0f);
            image.At(x, y) = Pack(Mix(150 * k, 88 * k, moss), Mix(128 * k, 104 * k, moss), Mix(104 * k, 60 * k, moss));
        }
    return image;
}

// Flowing water's height: streaks along v (the fall) that wander across u, seamless both ways.
Image32 WaterBump(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float wander = 0.015f * std::sin(2.0f * kPi * v * 2.0f);
            const float streaks = StretchedFractal(u + wander, v, 16, 4, 3, 321);
            const float ripples = Fractal(u, v, 8, 3, 322);
            const float h = std::clamp(0.65f * streaks + 0.35f * ripples, 0.0f, 1.0f);
            const float g = 40.0f + 200.0f * h;
            image.At(x, y) = Pack(g, g, g);
        }
    return image;
}

// The breakup mask: white water whose alpha opens into holes and ragged strands toward the bottom of each repeat.
Image32 BreakupMask(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float n = StretchedFractal(u, v, 8, 4, 4, 331);
            const float a = std::clamp((n - 0.3f) * 3.0f, 0.0f, 1.0f);
            image.At(x, y) = Pack(255, 255, 255, 90.0f + 165.0f * a);
        }
    return image;
}

// The scrolling streaks: bright threads of water running down, with alpha where they are.
Image32 BreakupScroll(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float thread = StretchedFractal(u, v, 32, 4, 2, 341);
            const float k = std::clamp((thread - 0.45f) * 3.0f, 0.0f, 1.0f);
            image.At(x, y) = Pack(215 + 40 * k, 232 + 23 * k, 245 + 10 * k, 60.0f + 195.0f * k);
        }
    return image;
}

// ---- Shapes

// A surface of revolution about the y axis through the (radius, height) profile, facing out (or in when asked).
void Lathe(Shape& shape, const Vec3& centre, const std::vector<std::pair<float, float>>& profile, int sides,
           bool inward = false, float tile = 24.0f)
{
    for (size_t j = 0; j + 1 < profile.size(); ++j) {
        const auto [r0, y0] = profile[j];
        const auto [r1, y1] = profile[j + 1];
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            const Vec3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
            const Vec3 p00 = centre + d0 * r0 + Vec3(0, y0, 0), p01 = centre + d0 * r1 + Vec3(0, y1, 0);
            const Vec3 p10 = centre + d1 * r0 + Vec3(0, y0, 0), p11 = centre + d1 * r1 + Vec3(0, y1, 0);
            const Vec3 dm = ((d0 + d1) * 0.5f).Normalized();
            const float dr = r1 - r0, dy = y1 - y0;
            Vec3 normal = (dm * dy - Vec3(0, dr, 0)).Normalized();
            if (inward)
                normal = normal * -1.0f;
            const auto base = static_cast<uint16_t>(shape.vertices.size());
            const float u0 = r0 * a0 / tile, u1 = r0 * a1 / tile;
            shape.vertices.emplace_back(p00, normal, u0, y0 / tile);
            shape.vertices.emplace_back(p01, normal, u0, y1 / tile);
            shape.vertices.emplace_back(p11, normal, u1, y1 / tile);
            shape.vertices.emplace_back(p10, normal, u1, y0 / tile);
            const uint16_t out[6] = {0, 2, 1, 0, 3, 2};
            const uint16_t in[6] = {0, 1, 2, 0, 2, 3};
            for (uint16_t k : (inward ? in : out))
                shape.indices.push_back(static_cast<uint16_t>(base + k));
        }
    }
}

// A round basin: a wall from the inner to the outer radius, its top, a floor inside, sides inside and out.
void RoundBasin(Shape& shape, const Vec3& centre, float inner, float outer, float height, float floor, int sides)
{
    Lathe(shape, centre, {{outer, 0.0f}, {outer, height}, {outer - 1.0f, height + 1.0f}, {inner, height + 1.0f}},
          sides);
    Lathe(shape, centre, {{inner, floor}, {inner, height + 1.0f}}, sides, true);
    Lathe(shape, centre, {{0.0f, floor}, {inner, floor}}, sides, true);
}

// A flat disc of water facing up.
void WaterDisc(Shape& shape, const Vec3& centre, float radius, int sides)
{
    Lathe(shape, centre, {{0.0f, 0.0f}, {radius, 0.0f}}, sides, true, 48.0f);
}

// A small box centred at the point (the markers of nozzles, lips and corners).
void Marker(Shape& shape, const Vec3& at, float half)
{
    shape.Box(at - Vec3(half, half, half), at + Vec3(half, half, half));
}

// A small square marker at the point whose first triangle faces along the normal (a nozzle's direction).
void FacingMarker(Shape& shape, const Vec3& at, const Vec3& normal, float half)
{
    const Vec3 n = normal.Normalized();
    const Vec3 helper = std::fabs(n.y) > 0.9f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Vec3 v = (helper - n * helper.Dot(n)).Normalized() * half;
    const Vec3 u = n.Cross(v);
    shape.Quad(at - u - v, at - u + v, at + u + v, at + u - v, n, 1, 1);
}

// Made afresh for each model: a material kept in a static would let go of its texture after the registries are
// gone, at the program's exit.
Material StoneMaterial()
{
    return Textured(kLimestone);
}

Material Bronze()
{
    return Plain(0.42f, 0.33f, 0.2f);
}

Material PoolWater()
{
    return Plain(0.28f, 0.46f, 0.55f);
}

Material StillWater()
{
    return Plain(0.72f, 0.84f, 0.92f);
}

// ---- Fountains

void BuildTrumpet(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("fountain", &model);
    ModelNode& r = *root;
    Shape basin, pool, column, bowl, nozzle, marker, water;
    RoundBasin(basin, Vec3(), 36.0f, 40.0f, 12.0f, 2.0f, 40);
    WaterDisc(pool, Vec3(0, 10.0f, 0), 36.0f, 40);
    column.Cylinder(Vec3(0, 2, 0), 6.0f, 4.0f, 30.0f, 16);
    Lathe(bowl, Vec3(0, 32, 0), {{4.0f, 0.0f}, {8.0f, 3.0f}, {8.0f, 5.0f}}, 20);
    nozzle.Cylinder(Vec3(0, 37, 0), 2.0f, 1.2f, 4.0f, 12);
    Marker(marker, Vec3(0, 41.5f, 0), 0.5f);
    // The trumpet at rest: a flared column of water rising and falling into the pool.
    Lathe(water, Vec3(0, 10, 0),
          {{33.0f, 0.0f}, {20.0f, 4.0f}, {10.0f, 12.0f}, {5.0f, 22.0f}, {2.2f, 31.0f}, {0.8f, 32.0f}}, 32);
    Part(model, r, "basin", basin, StoneMaterial());
    Part(model, r, "pool", pool, PoolWater());
    Part(model, r, "column", column, StoneMaterial());
    Part(model, r, "bowl", bowl, StoneMaterial());
    Part(model, r, "nozzle", nozzle, Bronze());
    Part(model, r, "fx_trump", marker, Bronze());
    Part(model, r, "preview_water", water, StillWater());
    model.SetRootNode(std::move(root));
}

void BuildBell(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("fountain", &model);
    ModelNode& r = *root;
    Shape basin, pool, pedestal, nozzle, marker, water;
    RoundBasin(basin, Vec3(), 30.0f, 34.0f, 9.0f, 2.0f, 8);
    WaterDisc(pool, Vec3(0, 7.5f, 0), 30.0f, 8);
    pedestal.Cylinder(Vec3(0, 2, 0), 7.0f, 5.0f, 18.0f, 8);
    nozzle.Cylinder(Vec3(0, 20, 0), 1.6f, 1.0f, 3.0f, 12);
    Marker(marker, Vec3(0, 23.5f, 0), 0.5f);
    // The bell at rest: a smooth dome of water from the nozzle down to the pool.
    Lathe(water, Vec3(0, 7.5f, 0), {{26.0f, 0.0f}, {22.0f, 9.0f}, {14.0f, 15.0f}, {5.0f, 16.5f}, {0.6f, 16.2f}}, 32);
    Part(model, r, "basin", basin, StoneMaterial());
    Part(model, r, "pool", pool, PoolWater());
    Part(model, r, "pedestal", pedestal, StoneMaterial());
    Part(model, r, "nozzle", nozzle, Bronze());
    Part(model, r, "fx_bell", marker, Bronze());
    Part(model, r, "preview_water", water, StillWater());
    model.SetRootNode(std::move(root));
}

void BuildTwoTier(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("fountain", &model);
    ModelNode& r = *root;
    Shape basin, pool, column, upper, upperPool, finial, nozzle, bellMarker, lip, bellWater, sheetWater;
    RoundBasin(basin, Vec3(), 44.0f, 48.0f, 12.0f, 2.0f, 48);
    WaterDisc(pool, Vec3(0, 10.0f, 0), 44.0f, 48);
    column.Cylinder(Vec3(0, 2, 0), 7.0f, 4.0f, 34.0f, 16);
    // The upper bowl: a shallow dish with a rolled lip.
    Lathe(upper, Vec3(0, 36, 0), {{4.0f, 0.0f}, {14.0f, 3.0f}, {20.0f, 7.0f}, {20.0f, 8.5f}, {18.5f, 8.5f}}, 32);
    Lathe(upper, Vec3(0, 36, 0), {{0.0f, 5.0f}, {18.5f, 5.0f}, {18.5f, 8.5f}}, 32, true);
    WaterDisc(upperPool, Vec3(0, 43.5f, 0), 18.5f, 32);
    finial.Cylinder(Vec3(0, 41, 0), 3.0f, 2.0f, 10.0f, 12);
    nozzle.Cylinder(Vec3(0, 51, 0), 1.4f, 0.9f, 2.5f, 12);
    Marker(bellMarker, Vec3(0, 54.0f, 0), 0.5f);
    // The lip's marker: a flat square over the upper bowl's water; the sheet pours outward all round it.
    lip.Quad(Vec3(-1, 44.5f, -1), Vec3(-1, 44.5f, 1), Vec3(1, 44.5f, 1), Vec3(1, 44.5f, -1), Vec3(0, 1, 0), 1, 1);
    Lathe(bellWater, Vec3(0, 43.5f, 0), {{12.0f, 0.0f}, {9.0f, 6.0f}, {4.0f, 9.5f}, {0.5f, 10.0f}}, 24);
    Lathe(sheetWater, Vec3(0, 10.0f, 0), {{23.0f, 0.0f}, {21.0f, 20.0f}, {20.5f, 34.0f}}, 40);
    Part(model, r, "basin", basin, StoneMaterial());
    Part(model, r, "pool", pool, PoolWater());
    Part(model, r, "column", column, StoneMaterial());
    Part(model, r, "upper_bowl", upper, StoneMaterial());
    Part(model, r, "upper_pool", upperPool, PoolWater());
    Part(model, r, "finial", finial, StoneMaterial());
    Part(model, r, "nozzle", nozzle, Bronze());
    Part(model, r, "fx_bell", bellMarker, Bronze());
    Part(model, r, "fx_waterfall", lip, PoolWater());
    Part(model, r, "preview_bell", bellWater, StillWater());
    Part(model, r, "preview_sheet", sheetWater, StillWater());
    model.SetRootNode(std::move(root));
}

void BuildWallBasin(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("fountain", &model);
    ModelNode& r = *root;
    Shape wall, cap, basin, pool, spout, mask, spray, ripple, perch, stream;
    wall.Box(Vec3(-30, 0, -8), Vec3(30, 60, 0));
    cap.Box(Vec3(-32, 60, -9), Vec3(32, 64, 1));
    // The half-round basin in front of the wall: a wall of stones and the water inside.
    for (int i = 0; i < 12; ++i) {
        const float a0 = kPi * static_cast<float>(i) / 12.0f, a1 = kPi * static_cast<float>(i + 1) / 12.0f;
        const Vec3 o0(std::cos(a0) * 26.0f, 0, std::sin(a0) * 22.0f), o1(std::cos(a1) * 26.0f, 0, std::sin(a1) * 22.0f);
        const Vec3 mid = (o0 + o1) * 0.5f;
        const float half = (o1 - o0).Length() * 0.5f + 0.4f;
        Matrix m;
        m.RotateY(-std::atan2(o1.z - o0.z, o1.x - o0.x));
        m.Translate(mid);
        basin.Box(Vec3(-half, 0, -2.5f), Vec3(half, 14, 2.5f), m);
    }
    WaterDisc(pool, Vec3(0, 11.0f, 0), 24.0f, 24);
    spout.Box(Vec3(-2, 34, 0), Vec3(2, 37, 9));
    mask.Cylinder(Vec3(0, 30, 0), 6.0f, 6.0f, 12.0f, 12);
    Marker(spray, Vec3(0, 35.5f, 9.5f), 0.5f);
    Marker(ripple, Vec3(0, 11.5f, 14.0f), 0.5f);
    Marker(perch, Vec3(-20, 14.5f, 12.0f), 0.5f);
    // The spout's stream at rest: a thin arc of water into the basin.
    for (int i = 0; i < 6; ++i) {
        const float t0 = static_cast<float>(i) / 6.0f, t1 = static_cast<float>(i + 1) / 6.0f;
        const auto at = [](float t) { return Vec3(0, 35.5f - 24.5f * t * t, 9.0f + 8.0f * t); };
        stream.Box(at(t0) - Vec3(1.2f, 0.6f, 0.6f), at(t1) + Vec3(1.2f, 0.6f, 0.6f));
    }
    Part(model, r, "wall", wall, StoneMaterial());
    Part(model, r, "coping", cap, Tinted(kLimestone, 0.85f, 0.82f, 0.78f));
    Part(model, r, "basin", basin, StoneMaterial());
    Part(model, r, "pool", pool, PoolWater());
    Part(model, r, "mask", mask, Bronze());
    Part(model, r, "nozzle_spout", spout, Bronze());
    Part(model, r, "fx_fountain_spray_sm", spray, Bronze());
    Part(model, r, "fx_rip", ripple, PoolWater());
    Part(model, r, "fx_bird", perch, StoneMaterial());
    Part(model, r, "preview_stream", stream, StillWater());
    model.SetRootNode(std::move(root));
}

// ---- Waterfalls

// The four corner markers of a sheet: corners 0 and 1 the ends of the lip, 3 below 0 and 2 below 1 at the foot.
void SheetCorners(Model& model, ModelNode& root, const std::string& prefix, const Vec3 corners[4])
{
    for (int k = 0; k < 4; ++k) {
        Shape marker;
        Marker(marker, corners[k], 0.5f);
        Part(model, root, (prefix + "_" + std::to_string(k)).c_str(), marker, StillWater());
    }
}

// A still sheet over the path: a ribbon of quads from the lip's ends down the points, its width across x.
void StillSheet(Shape& shape, float x0, float x1, const std::vector<Vec3>& path)
{
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3 &a = path[i], &b = path[i + 1];
        const Vec3 along = b - a;
        const Vec3 normal = Vec3(1, 0, 0).Cross(along).Normalized();
        shape.Quad(Vec3(x0, a.y, a.z), Vec3(x0, b.y, b.z), Vec3(x1, b.y, b.z), Vec3(x1, a.y, a.z), normal * -1.0f, 1,
                   1);
    }
}

void BuildLedges(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("rockledge", &model);
    ModelNode& r = *root;
    const Material rock = Textured(kLedgeRock);
    Shape upper, lower, boulders, sheets;
    // Two steps of stacked slabs, each slab a little out of line with the next.
    for (int i = 0; i < 2; ++i) {
        const float y = static_cast<float>(i) * 10.0f;
        const float shift = (Unit(static_cast<uint32_t>(i), 1, 351) - 0.5f) * 3.0f;
        upper.Box(Vec3(-42 + shift, y + 20, -36), Vec3(42 + shift, y + 30, 0 + shift * 0.5f), Matrix(), 32.0f);
    }
    for (int i = 0; i < 2; ++i) {
        const float y = static_cast<float>(i) * 10.0f;
        const float shift = (Unit(static_cast<uint32_t>(i), 2, 351) - 0.5f) * 3.0f;
        lower.Box(Vec3(-44 + shift, y, -36), Vec3(44 + shift, y + 10, 20 + shift), Matrix(), 32.0f);
    }
    // Boulders flanking the falls.
    for (int side = -1; side <= 1; side += 2) {
        const float x = static_cast<float>(side) * 30.0f;
        boulders.Box(Vec3(x - 9, 20, -6), Vec3(x + 9, 46, 4), Placed(0.0f, 0.3f * static_cast<float>(side), Vec3()));
        boulders.Box(Vec3(x - 8, 0, 14), Vec3(x + 8, 26, 28), Placed(0.0f, -0.2f * static_cast<float>(side), Vec3()));
    }
    // Sheet 0 pours from the upper step onto the lower; sheet 1 from the lower step to the ground in front.
    const Vec3 lowerSheet[4] = {Vec3(-18, 20.5f, 8), Vec3(18, 20.5f, 8), Vec3(18, 0.0f, 44), Vec3(-18, 0.0f, 44)};
    const Vec3 topSheet[4] = {Vec3(-16, 40.5f, -10), Vec3(16, 40.5f, -10), Vec3(16, 20.0f, 14), Vec3(-16, 20.0f, 14)};
    StillSheet(sheets, -16, 16,
               {Vec3(0, 40.6f, -10), Vec3(0, 40.6f, 0), Vec3(0, 36, 2), Vec3(0, 26, 4), Vec3(0, 20.5f, 8)});
    StillSheet(sheets, -18, 18,
               {Vec3(0, 20.6f, 8), Vec3(0, 20.6f, 20), Vec3(0, 16, 22), Vec3(0, 6, 25), Vec3(0, 0.5f, 30)});
    Part(model, r, "upper_ledge", upper, rock);
    Part(model, r, "lower_ledge", lower, Tinted(kLedgeRock, 0.9f, 0.9f, 0.88f));
    Part(model, r, "boulders", boulders, Tinted(kLedgeRock, 0.82f, 0.8f, 0.76f));
    SheetCorners(model, r, "fx_wfall0", topSheet);
    SheetCorners(model, r, "fx_wf1", lowerSheet);
    Part(model, r, "preview_sheets", sheets, StillWater());
    model.SetRootNode(std::move(root));
}

void BuildSpillway(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("spillway", &model);
    ModelNode& r = *root;
    Shape weir, wings, apron, sheet;
    weir.Box(Vec3(-30, 0, -30), Vec3(30, 24, 0), Matrix(), 12.0f);
    wings.Box(Vec3(-38, 0, -30), Vec3(-30, 30, 6), Matrix(), 12.0f);
    wings.Box(Vec3(30, 0, -30), Vec3(38, 30, 6), Matrix(), 12.0f);
    apron.Box(Vec3(-30, 0, 0), Vec3(30, 2, 16), Matrix(), 12.0f);
    const Vec3 corners[4] = {Vec3(-28, 24.5f, -8), Vec3(28, 24.5f, -8), Vec3(28, 0.0f, 30), Vec3(-28, 0.0f, 30)};
    StillSheet(sheet, -28, 28,
               {Vec3(0, 24.6f, -8), Vec3(0, 24.6f, 0), Vec3(0, 18, 2), Vec3(0, 8, 4), Vec3(0, 2.5f, 6)});
    Part(model, r, "weir", weir, StoneMaterial());
    Part(model, r, "wing_walls", wings, Tinted(kLimestone, 0.85f, 0.83f, 0.8f));
    Part(model, r, "apron", apron, Tinted(kLimestone, 0.7f, 0.7f, 0.68f));
    SheetCorners(model, r, "fx_wfall0", corners);
    Part(model, r, "preview_sheet", sheet, StillWater());
    model.SetRootNode(std::move(root));
}

// ---- Jumping jets and sprinklers

Material Paver()
{
    return Tinted(kLimestone, 0.78f, 0.74f, 0.68f);
}

Material BlackPlastic()
{
    return Plain(0.12f, 0.12f, 0.11f);
}

Material GreenPlastic()
{
    return Plain(0.2f, 0.34f, 0.18f);
}

// The jet's default angle: the placed model is turned by the jet's angle about x, so the model is built turned back by
// it and stands level at the default, its nozzle aimed up at that angle; another angle tilts it by the difference.
constexpr float kJetDefaultAngle = 60.0f;

// The turn of a placed jet of the angle (degrees): +z goes up towards +y.
Matrix JetTurn(float degrees)
{
    Matrix m;
    m.RotateX(-degrees * kPi / 180.0f);
    return m;
}

void BuildJumpingJet(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("jumpingjet", &model);
    auto* tilt = new ModelNode("tilt", &model);
    root->AddChild(tilt);
    ModelNode& r = *tilt;
    Shape pavers, gravel, housing, nozzle, marker, water;
    // Eight pavers in a ring round a bed of dark gravel, the bronze nozzle in its middle.
    for (int i = 0; i < 8; ++i) {
        Matrix m;
        m.RotateY(2.0f * kPi * static_cast<float>(i) / 8.0f);
        pavers.Box(Vec3(-5.2f, 0, 7.0f), Vec3(5.2f, 1.5f, 16.0f), m);
    }
    Lathe(gravel, Vec3(0, 0.8f, 0), {{0.0f, 0.0f}, {8.0f, 0.0f}}, 24, true, 12.0f);
    housing.Cylinder(Vec3(0, 0, 0), 3.0f, 2.6f, 2.0f, 16);
    nozzle.Cylinder(Vec3(0, 2, 0), 1.0f, 0.6f, 2.0f, 12);
    // The nozzle's mouth aimed forward and up at the default angle.
    const float up = kJetDefaultAngle * kPi / 180.0f;
    FacingMarker(marker, Vec3(0, 4.2f, 0), Vec3(0, std::sin(up), std::cos(up)), 0.4f);
    // The arc at rest for the catalog: a thin rod of water leaping forward.
    for (int i = 0; i < 10; ++i) {
        const auto at = [](float t) { return Vec3(0, 4.2f + 60.0f * t - 60.0f * t * t, 30.0f * t); };
        const float t0 = static_cast<float>(i) / 10.0f, t1 = static_cast<float>(i + 1) / 10.0f;
        const Vec3 a = at(t0), b = at(t1);
        water.Box(Vec3(-0.6f, std::min(a.y, b.y) - 0.6f, a.z - 0.2f),
                  Vec3(0.6f, std::max(a.y, b.y) + 0.6f, b.z + 0.2f));
    }
    Part(model, r, "pavers", pavers, Paver());
    Part(model, r, "gravel", gravel, Plain(0.3f, 0.29f, 0.27f));
    Part(model, r, "housing", housing, Bronze());
    Part(model, r, "nozzle", nozzle, Bronze());
    Part(model, r, "fx_jet", marker, Bronze());
    Part(model, r, "preview_arc", water, StillWater());
    // Turned back by the default angle; then moved so that the placed model's turn about its box's centre brings it
    // back level onto the ground: t = R(2a) c - R(a) c, c the turned-back box's centre.
    tilt->SetTransform(JetTurn(-kJetDefaultAngle));
    model.SetRootNode(std::move(root));
    const Vec3 c = model.GetBounds().Center();
    const Vec3 t = c.TransformCoord(JetTurn(2.0f * kJetDefaultAngle)) - c.TransformCoord(JetTurn(kJetDefaultAngle));
    Matrix placed;
    placed.Translate(t);
    placed = placed * JetTurn(-kJetDefaultAngle);
    tilt->SetTransform(placed);
}

// The sprinklers' marker parts round the top of a head of the radius at the height: nozzles 0 to 8 at 45-degree
// steps from +z towards +x, aimed out and up; a ripple marker at the foot and a perch on the cap.
void SprinklerMarkers(Model& model, ModelNode& r, float radius, float height, float cap)
{
    for (int k = 0; k <= 8; ++k) {
        const float a = static_cast<float>(k) * kPi / 4.0f;
        const Vec3 out(std::sin(a), 0, std::cos(a));
        Shape marker;
        FacingMarker(marker, out * radius + Vec3(0, height, 0), out + Vec3(0, 0.7f, 0), 0.3f);
        Part(model, r, ("fx_sprn" + std::to_string(k)).c_str(), marker, BlackPlastic());
    }
    Shape ripple, perch;
    Marker(ripple, Vec3(0, 0.3f, radius + 2.0f), 0.3f);
    Marker(perch, Vec3(0, cap + 0.3f, 0), 0.3f);
    Part(model, r, "fx_rip", ripple, BlackPlastic());
    Part(model, r, "fx_bird", perch, BlackPlastic());
}

void BuildSprinklerHead(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("sprinkler", &model);
    ModelNode& r = *root;
    Shape body, flange, riser, cap, turf;
    // A pop-up spray head risen for watering: the flush body and flange, a grey riser and a green cap.
    body.Cylinder(Vec3(0, -0.5f, 0), 1.6f, 1.6f, 1.0f, 16);
    Lathe(flange, Vec3(0, 0.5f, 0), {{1.2f, 0.0f}, {2.2f, 0.0f}, {2.2f, 0.3f}, {1.2f, 0.5f}}, 20);
    riser.Cylinder(Vec3(0, 0.5f, 0), 0.8f, 0.8f, 3.0f, 12);
    cap.Cylinder(Vec3(0, 3.5f, 0), 1.1f, 0.9f, 0.8f, 16);
    // A disc of turf round the head, so the catalog shows where it sits.
    Lathe(turf, Vec3(0, 0.05f, 0), {{2.2f, 0.0f}, {6.0f, 0.0f}}, 20, true, 12.0f);
    Part(model, r, "body", body, BlackPlastic());
    Part(model, r, "flange", flange, BlackPlastic());
    Part(model, r, "riser", riser, Plain(0.55f, 0.55f, 0.53f));
    Part(model, r, "cap", cap, GreenPlastic());
    Part(model, r, "turf", turf, Plain(0.27f, 0.45f, 0.2f));
    SprinklerMarkers(model, r, 0.9f, 3.9f, 4.3f);
    model.SetRootNode(std::move(root));
}

void BuildRotorHead(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("rotor", &model);
    ModelNode& r = *root;
    Shape body, turret, cap, turf;
    // A low rotor: a wide black body barely above the grass, a short turret and a ribbed cap.
    body.Cylinder(Vec3(0, 0, 0), 2.6f, 2.4f, 1.0f, 20);
    turret.Cylinder(Vec3(0, 1.0f, 0), 1.5f, 1.4f, 1.4f, 16);
    cap.Cylinder(Vec3(0, 2.4f, 0), 1.6f, 1.2f, 0.6f, 8);
    Lathe(turf, Vec3(0, 0.05f, 0), {{2.6f, 0.0f}, {7.0f, 0.0f}}, 20, true, 12.0f);
    Part(model, r, "body", body, BlackPlastic());
    Part(model, r, "turret", turret, BlackPlastic());
    Part(model, r, "cap", cap, Plain(0.6f, 0.2f, 0.5f));
    Part(model, r, "turf", turf, Plain(0.27f, 0.45f, 0.2f));
    SprinklerMarkers(model, r, 1.5f, 2.0f, 3.0f);
    model.SetRootNode(std::move(root));
}

// ---- Effects and sound

constexpr const char* kWaterfallSpray = "// Spray where falling water lands.\n"
                                        "Type=Particle\n"
                                        "Pos=0,2,0\n"
                                        "Vel=0,40,0\n"
                                        "Accel=0,-80,0\n"
                                        "MaxDeltaH=180\n"
                                        "MaxDeltaP=30\n"
                                        "MinSize=3\n"
                                        "MaxSize=6\n"
                                        "MinSizeVel=2\n"
                                        "MaxSizeVel=5\n"
                                        "MinAngleVel=-60\n"
                                        "MaxAngleVel=60\n"
                                        "MinLife=0.8\n"
                                        "MaxLife=1.2\n"
                                        "ParticlesSec=90\n"
                                        "TexAnimFps=8\n"
                                        "MaxParticles=120\n"
                                        "Texture=data\\effect\\drop%02d.tga\n"
                                        "Alpha=0.6\n";

constexpr const char* kWaterSound = "// Running water, looped where a fountain or a waterfall stands.\n"
                                    "Type=Sound\n"
                                    "Path=data\\sound\\waterfall_slow.wav\n"
                                    "MinDist=48\n"
                                    "MaxDist=1200\n"
                                    "Volume=100\n"
                                    "Loop=1\n";

constexpr const char* kJetSplash = "// The splash where a jumping jet's water lands.\n"
                                   "Type=Particle\n"
                                   "Pos=0,1,0\n"
                                   "Vel=0,30,0\n"
                                   "Accel=0,-90,0\n"
                                   "MaxDeltaH=180\n"
                                   "MaxDeltaP=40\n"
                                   "MinSize=2\n"
                                   "MaxSize=4\n"
                                   "MinSizeVel=2\n"
                                   "MaxSizeVel=4\n"
                                   "MinAngleVel=-90\n"
                                   "MaxAngleVel=90\n"
                                   "MinLife=0.4\n"
                                   "MaxLife=0.7\n"
                                   "ParticlesSec=70\n"
                                   "TexAnimFps=10\n"
                                   "MaxParticles=60\n"
                                   "Texture=data\\effect\\drop%02d.tga\n"
                                   "Alpha=0.7\n";

// A sprinkler nozzle's fine mist: the head scales the speeds and sizes by its radius / 15.
constexpr const char* kSprinklerMist = "// A sprinkler nozzle's fine mist.\n"
                                       "Type=Particle\n"
                                       "Pos=0,0,0\n"
                                       "Vel=0,0,6\n"
                                       "Accel=0,-2,0\n"
                                       "MaxDeltaH=8\n"
                                       "MaxDeltaP=6\n"
                                       "MinSize=0.3\n"
                                       "MaxSize=0.6\n"
                                       "MinSizeVel=0.4\n"
                                       "MaxSizeVel=0.9\n"
                                       "MinAngleVel=-30\n"
                                       "MaxAngleVel=30\n"
                                       "MinLife=1.2\n"
                                       "MaxLife=1.8\n"
                                       "ParticlesSec=40\n"
                                       "TexAnimFps=6\n"
                                       "MaxParticles=80\n"
                                       "Texture=data\\effect\\drop%02d.tga\n"
                                       "Alpha=0.35\n";

constexpr const char* kSplashSound = "// Slugs of water landing, looped where a jumping jet's water lands.\n"
                                     "Type=Sound\n"
                                     "Path=data\\sound\\jumpingjet_splash.wav\n"
                                     "MinDist=36\n"
                                     "MaxDist=900\n"
                                     "Volume=100\n"
                                     "Loop=1\n";

constexpr uint32_t kRate = 22050;

// A small integer-hash noise generator: the same numbers on every run.
struct Noise
{
    uint32_t state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// Running water: a rushing band of filtered noise under a babble of tiny bubbles (short rising tones), four seconds
// whose end is cross-faded into its start, so it loops without a click.
std::vector<uint8_t> RunningWater()
{
    const uint32_t count = kRate * 4;
    const uint32_t fade = kRate / 4;
    std::vector<float> raw(count + fade, 0.0f);
    Noise noise{12345u};
    // Two one-pole filters make a band around a few hundred hertz to two kilohertz.
    float low = 0.0f, lower = 0.0f, slow = 0.0f;
    for (float& sample : raw) {
        const float white = noise.Next();
        low += 0.35f * (white - low);
        lower += 0.04f * (white - lower);
        slow += 0.0004f * (noise.Next() - slow);
        sample = 0.5f * (low - lower) * (0.8f + 6.0f * std::fabs(slow));
    }
    // Bubbles: a few dozen a second, each a 10 to 30 ms tone rising from 400 to 1600 Hz.
    Noise chance{777u};
    for (uint32_t start = 0; start + 1000 < raw.size();
         start += 300 + static_cast<uint32_t>((chance.Next() + 1.0f) * 400.0f)) {
        const float f0 = 400.0f + 500.0f * (chance.Next() + 1.0f);
        const float length = 0.01f + 0.01f * (chance.Next() + 1.0f);
        const float gain = 0.05f + 0.04f * (chance.Next() + 1.0f);
        const auto samples = static_cast<uint32_t>(length * static_cast<float>(kRate));
        float phase = 0.0f;
        for (uint32_t i = 0; i < samples && start + i < raw.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(samples);
            phase += 2.0f * kPi * f0 * (1.0f + t) / static_cast<float>(kRate);
            raw[start + i] += gain * std::sin(phase) * std::sin(kPi * t);
        }
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * count);
    for (uint32_t i = 0; i < count; ++i) {
        float v = raw[i];
        if (i < fade) {
            const float w = static_cast<float>(i) / static_cast<float>(fade);
            v = v * w + raw[count + i] * (1.0f - w);
        }
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 30000.0f));
        bytes.push_back(static_cast<uint8_t>(s));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return bytes;
}

// Slugs of water landing: every quarter second or so a slap of bright noise that decays over a tenth of a second
// into a patter of drops, two seconds whose end is cross-faded into its start, so it loops without a click.
std::vector<uint8_t> SplashLoop()
{
    const uint32_t count = kRate * 2;
    const uint32_t fade = kRate / 8;
    std::vector<float> raw(count + fade, 0.0f);
    Noise noise{4242u};
    Noise chance{99u};
    float low = 0.0f, lower = 0.0f;
    // A quiet bed of drops under everything.
    for (float& sample : raw) {
        const float white = noise.Next();
        low += 0.5f * (white - low);
        lower += 0.08f * (white - lower);
        sample = 0.08f * (low - lower);
    }
    for (uint32_t start = 0; start + 100 < raw.size();
         start += kRate / 5 + static_cast<uint32_t>((chance.Next() + 1.0f) * static_cast<float>(kRate) / 20.0f)) {
        const float gain = 0.45f + 0.2f * (chance.Next() + 1.0f);
        const auto length = static_cast<uint32_t>(static_cast<float>(kRate) * 0.14f);
        float band = 0.0f, under = 0.0f;
        for (uint32_t i = 0; i < length && start + i < raw.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(length);
            const float white = noise.Next();
            band += 0.6f * (white - band);
            under += 0.12f * (white - under);
            const float attack = std::min(1.0f, static_cast<float>(i) / 40.0f);
            raw[start + i] += gain * (band - under) * attack * std::exp(-6.0f * t);
        }
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * count);
    for (uint32_t i = 0; i < count; ++i) {
        float v = raw[i];
        if (i < fade) {
            const float w = static_cast<float>(i) / static_cast<float>(fade);
            v = v * w + raw[count + i] * (1.0f - w);
        }
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 30000.0f));
        bytes.push_back(static_cast<uint8_t>(s));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return bytes;
}

bool EmitWave(const std::filesystem::path& path, const std::vector<uint8_t>& samples)
{
    const SoundFormat format = SoundFormat::Pcm(1, kRate, 16);
    const std::vector<uint8_t> bytes = WaveData::Write(format, samples.data(), samples.size());
    WaveData back;
    if (WaveData::Read(bytes.data(), bytes.size(), back) != WaveError::None || !(back.GetFormat() == format) ||
        back.GetSize() != samples.size()) {
        std::fprintf(stderr, "brellow-water: %s does not read back\n", path.c_str());
        return false;
    }
    return WriteFile(path, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-water DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-water";
    const std::filesystem::path data = argv[1];
    const Image32 limestone = Limestone(128);
    const Image32 ledgeRock = LedgeRock(128);
    bool ok = EmitPicture(data / "fountain" / "texture" / "fountainstone.jpg", limestone, false);
    ok = ok && EmitPicture(data / "waterfall" / "texture" / "ledgerock.jpg", ledgeRock, false);
    ok = ok && EmitPicture(data / "fountain" / "texture" / "waterbreakup_mask.tga", BreakupMask(128), true);
    ok = ok && EmitPicture(data / "fountain" / "texture" / "waterbreakup_scroll.tga", BreakupScroll(128), true);
    ok = ok && EmitPicture(data / "effect" / "waterfallbump.jpg", WaterBump(128), false);
    ok = ok && WriteText(data / "effect" / "waterfall_spray_sm.txt", kWaterfallSpray);
    ok = ok && WriteText(data / "effect" / "sound_waterfall_slow.txt", kWaterSound);
    ok = ok && EmitWave(data / "sound" / "waterfall_slow.wav", RunningWater());
    ok = ok && WriteText(data / "effect" / "jumpingjet_splash.txt", kJetSplash);
    ok = ok && WriteText(data / "effect" / "sprn.txt", kSprinklerMist);
    ok = ok && WriteText(data / "effect" / "sound_jumpingjet_splash.txt", kSplashSound);
    ok = ok && EmitWave(data / "sound" / "jumpingjet_splash.wav", SplashLoop());
    if (!ok)
        return 1;

    const std::map<std::string, const Image32*, LessNoCase> textures = {{kLimestone, &limestone},
                                                                        {kLedgeRock, &ledgeRock}};
    bool known = true;
    const PreviewTextures lookup = [&textures, &known](const std::string& name) -> const Image32* {
        const auto found = textures.find(name);
        if (found != textures.end())
            return found->second;
        std::fprintf(stderr, "brellow-water: no picture of %s for a preview\n", name.c_str());
        known = false;
        return nullptr;
    };
    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-water: no memory device\n");
        return 1;
    }
    const struct
    {
        const char* folder;
        const char* title;
        void (*build)(Model&);
    } models[] = {
        {"fountain", "trumpet", BuildTrumpet},
        {"fountain", "bell", BuildBell},
        {"fountain", "tier2", BuildTwoTier},
        {"fountain", "wallbasin", BuildWallBasin},
        {"waterfall", "waterfall5", BuildLedges},
        {"waterfall", "spillway1", BuildSpillway},
        {"jumpingjet", "jumping_jet", BuildJumpingJet},
        {"sprinkler", "sprinkler head", BuildSprinklerHead},
        {"sprinkler", "rotor head", BuildRotorHead},
    };
    for (const auto& entry : models) {
        std::vector<PaintedPart> parts;
        PartRecording() = &parts;
        ok = ok && EmitModel(data / entry.folder / (std::string(entry.title) + ".ism"), entry.build);
        PartRecording() = nullptr;
        ok = ok &&
             EmitPicture(data / entry.folder / "preview" / ("preview_" + std::string(entry.title) + ".bmp"),
                         PaintModelPreview(parts, lookup), ImageFileFormat::Bmp) &&
             known;
    }
    ok = ok && EmitInf(data / "fountain" / "fountain.inf",
                       {{"bell.ism", "Fountains", "A bell fountain in an octagonal basin"},
                        {"tier2.ism", "Fountains", "A two-tier fountain with a pouring upper bowl"},
                        {"trumpet.ism", "Fountains", "A trumpet fountain in a round stone basin"},
                        {"wallbasin.ism", "Fountains", "A wall fountain with a spout and a half-round basin"}});
    ok = ok && EmitInf(data / "waterfall" / "waterfall.inf",
                       {{"spillway1.ism", "Waterfalls", "A dressed stone spillway with one sheet"},
                        {"waterfall5.ism", "Waterfalls", "A rock ledge of two steps with two falls"}});
    ok = ok && EmitInf(data / "jumpingjet" / "jumpingjet.inf",
                       {{"jumping_jet.ism", "Jumping Jets", "A bronze jumping jet nozzle in a ring of pavers"}});
    ok = ok && EmitInf(data / "sprinkler" / "sprinkler.inf",
                       {{"rotor head.ism", "Sprinklers", "A low rotor sprinkler head"},
                        {"sprinkler head.ism", "Sprinklers", "A pop-up spray sprinkler head"}});
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-water: wrote the fountains, waterfalls, jumping jets, sprinkler heads, their water's "
                "textures, spray and sound into %s\n",
                data.c_str());
    return 0;
}
