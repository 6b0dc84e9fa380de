// brellow-models: writes the bundled placed models, their textures and the standing pictures with the engine's own
// writers into the data folder (the repository's "data"):
//   accessory/bridge1.ism    a small arched garden bridge of planks on two curved stringers, with railings
//   accessory/bench1.ism     a slatted garden bench on dark iron legs
//   accessory/birdbath1.ism  a stone bird bath: pedestal, basin and water
//   accessory/planter1.ism   a wooden planter box with soil and low plants
//   accessory/sundial1.ism   a sundial: stone pillar, brass dial and gnomon
//   accessory/arbour1.ism    a garden arbour: four posts, cross beams, lattice sides and a seat
//   accessory/wood.jpg, accessory/stone.jpg   their textures
//   column/column6.ism       a round column on a plinth with a square capital
//   column/post1.ism         a square timber post with a cap
//   column/pier1.ism         a brick pier with a stone coping
//   column/brick.jpg, column/marble.jpg       their textures
//   picture/tree43.tga       a cut-out tree with transparent surroundings
//   picture/shrub1.tga       a cut-out flowering shrub
//   picture/person1.tga      a cut-out standing person
//   accessory/texture/*.jpg  the paints and finishes a placed model's parts can take, 256 x 256 and seamless: oak,
//                            walnut, slate, terracotta, weathered copper, cream paint, dark green paint, black iron
//   */preview/preview_*.bmp  the catalog's 112 x 112 preview of every model, picture and texture above
//   accessory/accessory.inf, accessory/texture/texture.inf, column/column.inf, picture/picture.inf
//                            the folders' resource info: file, categories (accessories by use), description
//
//   brellow-models DATA_FOLDER
//
// Every model is made of named parts, so a part's material can be changed on its own. Everything comes from code
// and integer hashes alone, so every run writes the same bytes; each file is read back through the engine's readers
// and the tool fails unless it reads back (models write again to the same bytes).

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

namespace {

using namespace maker;

// These names go into the materials of the model parts and are also the keys of the texture table
// in main. A part that names a picture missing from that table makes the run fail when its preview
// is painted, so a new texture needs an entry in both places.
constexpr const char* kWood = "data\\accessory\\wood.jpg";
constexpr const char* kStone = "data\\accessory\\stone.jpg";
constexpr const char* kBrick = "data\\column\\brick.jpg";
constexpr const char* kMarble = "data\\column\\marble.jpg";

// Along the bridge (z), 120 long, 40 wide, its deck rising 18 at the middle.
float ArchHeight(float z)
{
    // t runs from -1 to 1 over the 120 length, which makes the curve a parabola: z = -60 or 60
    // gives 8, z = 0 gives 26 and z = 30 gives 21.5. Everything on the bridge takes its height
    // from here, so a change moves deck, stringers, posts and rails together.
    const float t = z / 60.0f;
    return 8.0f + 18.0f * (1.0f - t * t);
}

// The derivative of ArchHeight, with 3600 being 60 squared: 0.6 at z = -60, 0 at the middle and
// -0.6 at z = 60. It repeats the 18 and the 60 of ArchHeight, so the two must change together or
// the pieces will no longer lie along the curve.
float ArchSlope(float z)
{
    return -2.0f * 18.0f * z / 3600.0f;
}

// Deck, stringers and rails are short straight boxes, each tilted by the slope at its own
// midpoint, so together they follow the arch. All boxes of one Shape become a single named part
// with one material.
void BuildBridge(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("bridge", &model);
    Shape deck, stringers, posts, rails;
    // Twenty planks with centres 6 apart from -57 to 57. Each is 5.2 long, so a gap of 0.8 or a
    // little more stays open between neighbours.
    for (int i = 0; i < 20; ++i) {
        const float z = -57.0f + 6.0f * static_cast<float>(i);
        const float tilt = std::atan(ArchSlope(z));
        Matrix m;
        // The tilt comes before the translation, so a plank turns about its own origin and is then
        // set on the curve. In the other order it would swing around the middle of the bridge.
        m.RotateX(-tilt);
        m.Translate(Vec3(0, ArchHeight(z), z));
        deck.Box(Vec3(-20, 0, -2.6f), Vec3(20, 1.5f, 2.6f), m);
    }
    for (float x : {-17.0f, 17.0f})
        for (int i = 0; i < 12; ++i) {
            // Twelve segments of 10 cover -60 to 60, each placed by its midpoint zm. The box is
            // 10.6 long instead of 10, so neighbours overlap and no wedge opens where the angle
            // changes.
            const float z0 = -60.0f + 10.0f * static_cast<float>(i);
            const float zm = z0 + 5.0f;
            Matrix m;
            m.RotateX(-std::atan(ArchSlope(zm)));
            // The stringer is 6 high and starts 6 below the curve, so its top meets the underside
            // of the planks, which start at ArchHeight itself.
            m.Translate(Vec3(x, ArchHeight(zm) - 6.0f, zm));
            stringers.Box(Vec3(-1.5f, 0, -5.3f), Vec3(1.5f, 6.0f, 5.3f), m);
        }
    for (float x : {-19.0f, 19.0f}) {
        for (int i = 0; i <= 4; ++i) {
            // Five posts a side at z = -54, -27, 0, 27 and 54. They stand upright without the
            // arch's tilt, and reach from the stringer's lower edge to 34 above the curve.
            const float z = -54.0f + 27.0f * static_cast<float>(i);
            const float y = ArchHeight(z);
            posts.Box(Vec3(x - 1.5f, y - 6.0f, z - 1.5f), Vec3(x + 1.5f, y + 34.0f, z + 1.5f));
        }
        for (int i = 0; i < 12; ++i) {
            // Rail segments of 9 run between the first and last post, from -54 to 54, with
            // midpoints from -49.5 to 49.5. At 9.4 long they overlap a little, as the stringers
            // do.
            const float zm = -54.0f + 9.0f * static_cast<float>(i) + 4.5f;
            Matrix m;
            m.RotateX(-std::atan(ArchSlope(zm)));
            m.Translate(Vec3(x, ArchHeight(zm) + 32.0f, zm));
            rails.Box(Vec3(-1.2f, 0, -4.7f), Vec3(1.2f, 2.5f, 4.7f), m);
            // The lower rail copies the tilt and position of the upper one and drops 14, from 32
            // to 18 above the curve, so both stay parallel to the deck.
            Matrix low = m;
            low.Translate(Vec3(0, -14.0f, 0));
            rails.Box(Vec3(-0.8f, 0, -4.7f), Vec3(0.8f, 1.6f, 4.7f), low);
        }
    }
    ModelNode& r = *root;
    Part(model, r, "deck", deck, Textured(kWood));
    Part(model, r, "stringers", stringers, Tinted(kWood, 0.7f, 0.6f, 0.5f));
    Part(model, r, "posts", posts, Tinted(kWood, 0.8f, 0.7f, 0.6f));
    Part(model, r, "rails", rails, Tinted(kWood, 0.9f, 0.8f, 0.7f));
    // The root is handed over last, after the parts have been added through r. The move empties
    // the local pointer, so nothing below this line may use root.
    model.SetRootNode(std::move(root));
}

// The front is toward negative z: the front legs end at the seat's height of 16, while the rear
// ones go on to 34 to hold the back. Parts are grouped by material and not by function, so the arm
// supports belong to "legs".
void BuildBench(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("bench", &model);
    Shape seat, back, legs, arms;
    for (int i = 0; i < 5; ++i) {
        // Slats 3 deep at a step of 3.6 leave gaps of 0.6 and cover z = -8 to 9.4, which ends just
        // short of the rear legs' back face at 11.
        const float z = -8.0f + 3.6f * static_cast<float>(i);
        seat.Box(Vec3(-28, 16, z), Vec3(28, 17.5f, z + 3.0f));
    }
    for (int i = 0; i < 3; ++i) {
        const float y = 21.0f + 5.0f * static_cast<float>(i);
        Matrix m;
        // Each back slat leans by 0.2 radians about its own lower edge, and the next one up starts
        // 0.2 further back.
        m.RotateX(-0.2f);
        m.Translate(Vec3(0, y, 10.5f + 0.2f * static_cast<float>(i)));
        back.Box(Vec3(-28, 0, -0.7f), Vec3(28, 3.5f, 0.7f), m);
    }
    for (float x : {-25.0f, 25.0f}) {
        legs.Box(Vec3(x - 1, 0, -9), Vec3(x + 1, 16, -7));
        legs.Box(Vec3(x - 1, 0, 9), Vec3(x + 1, 34, 11));
        legs.Box(Vec3(x - 1, 14, -9), Vec3(x + 1, 16, 11));
        arms.Box(Vec3(x - 1.5f, 24, -10), Vec3(x + 1.5f, 25.5f, 11));
        // The front arm supports run from the leg tops at 16 to the underside of the arms at 24.
        // The rear ends of the arms need none, since they meet the taller rear legs.
        legs.Box(Vec3(x - 0.8f, 16, -9), Vec3(x + 0.8f, 24, -7.5f));
    }
    ModelNode& r = *root;
    Part(model, r, "seat", seat, Textured(kWood));
    Part(model, r, "back", back, Textured(kWood));
    Part(model, r, "legs", legs, Plain(0.16f, 0.17f, 0.18f));
    Part(model, r, "arms", arms, Tinted(kWood, 0.8f, 0.7f, 0.6f));
    model.SetRootNode(std::move(root));
}

// Cylinder takes the centre of its lower end, the lower and upper radius, the height and the
// number of sides. Each piece starts where the one below ends: 0 + 3 = 3, 3 + 22 = 25, 25 + 4 =
// 29. A changed height therefore means moving everything above it.
void BuildBirdBath(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("birdbath", &model);
    Shape foot, pedestal, basin, water;
    foot.Cylinder(Vec3(0, 0, 0), 9, 8, 3, 16);
    pedestal.Cylinder(Vec3(0, 3, 0), 4, 3, 22, 16);
    basin.Cylinder(Vec3(0, 25, 0), 5, 15, 4, 24);
    basin.Cylinder(Vec3(0, 29, 0), 15, 15, 2, 24);
    water.Cylinder(Vec3(0, 29, 0), 13, 13, 1.6f, 24);
    ModelNode& r = *root;
    Part(model, r, "foot", foot, Textured(kStone));
    Part(model, r, "pedestal", pedestal, Textured(kStone));
    Part(model, r, "basin", basin, Tinted(kStone, 0.9f, 0.9f, 0.85f));
    Part(model, r, "water", water, Plain(0.35f, 0.55f, 0.7f));
    model.SetRootNode(std::move(root));
}

// The box is four separate walls of thickness 1 standing on feet 3 high, with the soil as a solid
// block inside them.
void BuildPlanter(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("planter", &model);
    Shape box, feet, soil, plants, flowers;
    box.Box(Vec3(-18, 3, -9), Vec3(18, 18, -8));
    box.Box(Vec3(-18, 3, 8), Vec3(18, 18, 9));
    // The end walls span only z = -8 to 8, between the two long walls, so the corners meet without
    // overlapping.
    box.Box(Vec3(-18, 3, -8), Vec3(-17, 18, 8));
    box.Box(Vec3(17, 3, -8), Vec3(18, 18, 8));
    for (float x : {-16.0f, 16.0f})
        for (float z : {-7.0f, 7.0f})
            feet.Box(Vec3(x - 2, 0, z - 2), Vec3(x + 2, 3, z + 2));
    // The soil fills the inside from wall to wall and stops at 16, which leaves 2 of the box's rim
    // showing above it. Plants start at this same height, so the two 16s belong together.
    soil.Box(Vec3(-17, 3, -8), Vec3(17, 16, 8));
    for (int i = 0; i < 7; ++i) {
        // Seven plants run from x = -13 to 12.8, alternating between z = -3 and 3. With a radius
        // of 3.5 they reach -16.5 and 16.3 along x and 6.5 along z, inside the walls at 17 and 8.
        const float x = -13.0f + 4.3f * static_cast<float>(i);
        const float z = (i % 2 == 0) ? -3.0f : 3.0f;
        // Heights fall between 6 and 9, with Unit between 0 and 1. The flower uses the same h, so
        // it always sits on top of its own plant.
        const float h = 6.0f + 3.0f * Unit(static_cast<uint32_t>(i), 1, 11);
        plants.Cylinder(Vec3(x, 16, z), 3.5f, 1.5f, h, 8);
        flowers.Cylinder(Vec3(x, 16 + h, z), 1.8f, 0.6f, 1.5f, 6);
    }
    ModelNode& r = *root;
    Part(model, r, "box", box, Textured(kWood));
    Part(model, r, "feet", feet, Tinted(kWood, 0.6f, 0.5f, 0.4f));
    Part(model, r, "soil", soil, Plain(0.32f, 0.22f, 0.14f));
    Part(model, r, "plants", plants, Plain(0.25f, 0.55f, 0.2f));
    Part(model, r, "flowers", flowers, Plain(0.85f, 0.3f, 0.45f));
    model.SetRootNode(std::move(root));
}

// The stack is fixed by its heights: lower slab to 3, pillar to 31, upper slab to 33, dial to
// 33.6. Both slabs are in "plinth", so they take a new material together.
void BuildSundial(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("sundial", &model);
    Shape plinth, pillar, dial, gnomon;
    plinth.Box(Vec3(-8, 0, -8), Vec3(8, 3, 8));
    pillar.Cylinder(Vec3(0, 3, 0), 5, 4, 28, 12);
    plinth.Box(Vec3(-7, 31, -7), Vec3(7, 33, 7));
    dial.Cylinder(Vec3(0, 33, 0), 6.5f, 6.5f, 0.6f, 24);
    for (int i = 0; i < 6; ++i) {
        // Six thin marks fan out over the dial from -1.3 to 1.3 radians, as 0.52 * 5 - 1.3 = 1.3.
        // They are 5.5 long on a dial of radius 6.5, so they stay inside its edge, and they share
        // the gnomon's part and colour.
        const float a = 0.52f * static_cast<float>(i) - 1.3f;
        gnomon.Box(Vec3(-0.2f, 0, -0.1f), Vec3(0.2f, 0.15f, 5.5f), Placed(0.0f, a, Vec3(0, 33.6f, 0)));
    }
    Matrix m;
    // The blade is tilted about its lower edge first and only then moved onto the dial's top at
    // 33.6, so its foot stays on the dial whatever the angle.
    m.RotateX(0.6f);
    m.Translate(Vec3(0, 33.6f, -4.5f));
    gnomon.Box(Vec3(-0.3f, 0, 0), Vec3(0.3f, 5.5f, 0.6f), m);
    ModelNode& r = *root;
    Part(model, r, "plinth", plinth, Tinted(kStone, 0.9f, 0.88f, 0.82f));
    Part(model, r, "pillar", pillar, Textured(kStone));
    Part(model, r, "dial", dial, Plain(0.72f, 0.58f, 0.3f));
    Part(model, r, "gnomon", gnomon, Plain(0.55f, 0.42f, 0.2f));
    model.SetRootNode(std::move(root));
}

// The frame is built upward: posts to 84, two long beams from 84 to 90, then nine cross beams from
// 90 to 93 resting on those.
void BuildArbour(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("arbour", &model);
    Shape posts, beams, lattice, seat;
    for (float x : {-26.0f, 26.0f})
        for (float z : {-13.0f, 13.0f})
            posts.Box(Vec3(x - 2, 0, z - 2), Vec3(x + 2, 84, z + 2));
    for (float z : {-13.0f, 13.0f})
        beams.Box(Vec3(-34, 84, z - 1.5f), Vec3(34, 90, z + 1.5f));
    for (int i = 0; i < 9; ++i) {
        // Cross beams step by 7 from x = -28 to 28 and reach z = 19 on both sides, past the long
        // beams at 13, which gives the roof its overhang.
        const float x = -28.0f + 7.0f * static_cast<float>(i);
        beams.Box(Vec3(x - 1, 90, -19), Vec3(x + 1, 93, 19));
    }
    for (float x : {-26.0f, 26.0f}) {
        for (int i = 0; i < 5; ++i) {
            // Uprights stand at z = -9 to 9 between the posts of one side, whose inner faces are
            // at -11 and 11.
            const float z = -9.0f + 4.5f * static_cast<float>(i);
            lattice.Box(Vec3(x - 0.5f, 6, z - 0.6f), Vec3(x + 0.5f, 80, z + 0.6f));
        }
        for (int i = 0; i < 8; ++i) {
            const float y = 10.0f + 9.5f * static_cast<float>(i);
            // The horizontal laths end exactly on the posts' inner faces. They are 0.8 thick
            // against 1.0 for the uprights, so the faces where they cross do not lie in one plane
            // and flicker.
            lattice.Box(Vec3(x - 0.4f, y, -11), Vec3(x + 0.4f, y + 1.2f, 11));
        }
    }
    for (int i = 0; i < 4; ++i) {
        const float z = -2.0f + 3.2f * static_cast<float>(i);
        // The slats run from x = -24 to 24, the inner faces of the posts. The two blocks below
        // carry them, ending at 16 where the slats begin.
        seat.Box(Vec3(-24, 16, z), Vec3(24, 17.5f, z + 2.6f));
    }
    seat.Box(Vec3(-24, 0, 2), Vec3(-22, 16, 10));
    seat.Box(Vec3(22, 0, 2), Vec3(24, 16, 10));
    ModelNode& r = *root;
    Part(model, r, "posts", posts, Tinted(kWood, 0.95f, 0.95f, 0.92f));
    Part(model, r, "beams", beams, Tinted(kWood, 0.95f, 0.95f, 0.92f));
    Part(model, r, "lattice", lattice, Plain(0.93f, 0.93f, 0.9f));
    Part(model, r, "seat", seat, Textured(kWood));
    model.SetRootNode(std::move(root));
}

void BuildRoundColumn(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("column", &model);
    Shape base, shaft, capital;
    base.Box(Vec3(-9, 0, -9), Vec3(9, 4, 9), Matrix(), 36.0f);
    base.Cylinder(Vec3(0, 4, 0), 7.5f, 6.5f, 2, 20, 36.0f);
    // The shaft is 98 high from 6, which sets the 104 where the capital starts. To make a taller
    // column, raise this height and both capital pieces by the same amount.
    shaft.Cylinder(Vec3(0, 6, 0), 6.0f, 5.2f, 98, 20, 36.0f);
    capital.Cylinder(Vec3(0, 104, 0), 5.2f, 7.5f, 3, 20, 36.0f);
    capital.Box(Vec3(-9, 107, -9), Vec3(9, 110, 9), Matrix(), 36.0f);
    ModelNode& r = *root;
    Part(model, r, "base", base, Tinted(kMarble, 0.92f, 0.92f, 0.9f));
    Part(model, r, "shaft", shaft, Textured(kMarble));
    Part(model, r, "capital", capital, Tinted(kMarble, 0.92f, 0.92f, 0.9f));
    model.SetRootNode(std::move(root));
}

// The cap is a flat slab wider than the post, topped by a tapering cylinder.
void BuildSquarePost(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("post", &model);
    Shape post, cap;
    post.Box(Vec3(-3, 0, -3), Vec3(3, 96, 3), Matrix(), 48.0f);
    cap.Box(Vec3(-4, 96, -4), Vec3(4, 98, 4));
    // A cylinder with only four sides is a square pyramid: here it narrows from 3 to 0.5 and ends
    // at 98 + 3 = 101.
    cap.Cylinder(Vec3(0, 98, 0), 3, 0.5f, 3, 4);
    ModelNode& r = *root;
    Part(model, r, "post", post, Textured(kWood));
    Part(model, r, "cap", cap, Tinted(kWood, 0.75f, 0.65f, 0.55f));
    model.SetRootNode(std::move(root));
}

// Footing and coping are each 22 wide around a brick body 18 wide, so they stand out by 2 on every
// side. The body must end at 45, where the coping starts.
void BuildBrickPier(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("pier", &model);
    Shape footing, pier, coping;
    footing.Box(Vec3(-11, 0, -11), Vec3(11, 3, 11), Matrix(), 32.0f);
    pier.Box(Vec3(-9, 3, -9), Vec3(9, 45, 9), Matrix(), 32.0f);
    coping.Box(Vec3(-11, 45, -11), Vec3(11, 48, 11));
    // Four sides again give a pyramid, sloping from 9 to 2 over a height of 4 and ending at 52.
    coping.Cylinder(Vec3(0, 48, 0), 9, 2, 4, 4);
    ModelNode& r = *root;
    Part(model, r, "footing", footing, Tinted(kStone, 0.8f, 0.8f, 0.8f));
    Part(model, r, "pier", pier, Textured(kBrick));
    Part(model, r, "coping", coping, Textured(kStone));
    model.SetRootNode(std::move(root));
}

// ---- Textures

Image32 Wood(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // Eighteen dark and light bands run down the picture, bent by noise so that they do
            // not look ruled. Eighteen is a whole number, so v = 0 and v = 1 fall on the same
            // point of the wave. The last terms bring the sine from -1..1 to 0..1.
            const float grain = std::sin((v * 18.0f + Noise(u, v, 4, 3) * 3.0f) * 2.0f * kPi) * 0.5f + 0.5f;
            const float fine = Noise(u, v, 64, 5);
            // With grain and fine between 0 and 1, k lies between 0.75 and 1, so the base colour
            // below is the brightest the wood gets.
            const float k = 0.75f + 0.15f * grain + 0.1f * fine;
            image.At(x, y) = Pack(160.0f * k, 112.0f * k, 70.0f * k);
        }
    return image;
}

// Eight courses of four bricks. The size must be at least 8, or course becomes 0 and the divisions
// fail, and a multiple of 8 for the pattern to tile. At 128, a brick is 32 long and 16 high.
Image32 Brick(uint32_t size)
{
    Image32 image(size, size);
    const uint32_t course = size / 8;
    const uint32_t length = size / 4;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t row = y / course;
            // Odd rows are shifted by half a brick, and the remainder wraps them around the edge.
            // In row 1 at size 128, x = 120 gives 136 % 128 = 8, which is the same brick as x = 0
            // with 16.
            const uint32_t shifted = (x + (row % 2) * length / 2) % size;
            // The first two pixels of every course and of every brick are mortar, so each joint is
            // drawn once, by the brick after it.
            const bool mortar = y % course < 2 || shifted % length < 2;
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            if (mortar) {
                const float k = 0.85f + 0.1f * Noise(u, v, 32, 21);
                image.At(x, y) = Pack(190 * k, 184 * k, 170 * k);
            } else {
                // The tone is hashed from the brick's column and row, so it is the same over a
                // whole brick. Using the shifted x keeps one tone for a brick that is cut by the
                // picture's edge.
                const float tone = 0.8f + 0.2f * Unit(shifted / length, row, 23);
                const float k = tone * (0.9f + 0.1f * Noise(u, v, 32, 25));
                image.At(x, y) = Pack(160 * k, 70 * k, 50 * k);
            }
        }
    return image;
}

// ---- The paints and finishes of "accessory/texture" (256 x 256, every pattern a whole number of periods across,
// so each picture tiles)

float Smooth(float edge0, float edge1, float x)
{
    // The two edges must differ, or this divides by zero. Below edge0 the result is 0, above edge1
    // it is 1, and between them it eases in and out: Smooth(0.62, 0.7, 0.66) has t = 0.5 and gives
    // 0.5.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Planks laid along x: `boards` boards down the picture, each of its own tone, with the rings of the grain drifting
// across them, fine fibres along them and a dark joint between boards.
Image32 Planks(uint32_t size, int boards, float rings, const float light[3], const float dark[3], uint32_t seed)
{
    Image32 image(size, size);
    // boards must be from 1 to size, since a board height of 0 would break the divisions below. If
    // it does not divide size evenly, a narrow extra board appears at the bottom. With 256 and 4,
    // a board is 64 high.
    const uint32_t board = size / static_cast<uint32_t>(boards);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const uint32_t index = y / board;
            const float tone = 0.9f + 0.2f * Unit(index, 0, seed);
            // The fractal bends the rings, and the second term moves each board's rings by its own
            // amount, up to 4 periods, so the grain does not run on from one board into the next.
            const float drift = 2.2f * Fractal(u, v, 2, 3, seed + 1) + Unit(index, 1, seed) * 4.0f;
            const float ring = 0.5f + 0.5f * std::sin((v * rings + drift) * 2.0f * kPi);
            // The cube thins the dark lines and widens the light wood between them: a ring value
            // of 0.5 becomes 0.125, while 1 stays 1.
            const float grain = std::pow(ring, 3.0f);
            // The first coordinate does not depend on x, so a fibre keeps its value over the full
            // width and shows as a streak along the board. The index term reads another column of
            // the noise for each board.
            const float fibre = Noise(0.37f + 0.1f * static_cast<float>(index), v, 128, seed + 2);
            const float k = tone * (0.93f + 0.1f * fibre) * (0.97f + 0.06f * Noise(u, v, 32, seed + 3));
            float c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = Mix(light[i], dark[i], 0.75f * grain) * k;
            const uint32_t inBoard = y % board;
            // The joint is darkest on a board's first row and softer on the rows beside it. With
            // boards of 64 these are rows 0, 1 and 63, so the groove also shades the last row of
            // the board above.
            const float joint = inBoard == 0 ? 0.55f : inBoard == 1 || inBoard == board - 1 ? 0.8f : 1.0f;
            image.At(x, y) = Pack(c[0] * joint, c[1] * joint, c[2] * joint);
        }
    return image;
}

// Planks uses seed to seed + 3, so this takes 111 to 114. Seeds of different finishes should stay
// at least 4 apart, or they share some of their noise.
Image32 Oak(uint32_t size)
{
    const float light[3] = {198, 154, 98};
    const float dark[3] = {150, 104, 58};
    return Planks(size, 4, 24.0f, light, dark, 111);
}

// Uses the same four boards as Oak, but with 36 rings over the picture in place of 24, so 9
// instead of 6 fall on each board and the grain is finer.
Image32 Walnut(uint32_t size)
{
    const float light[3] = {118, 78, 50};
    const float dark[3] = {72, 42, 26};
    return Planks(size, 4, 36.0f, light, dark, 131);
}

// Cleft slate: blue-grey, in layers running across it, with lighter flakes where a layer broke away.
Image32 Slate(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // The wave advances 3 whole cycles across and 5 down, so it arrives at the opposite
            // edge in the phase it started with. A fractional factor here would show a seam when
            // tiled. The fractal bends the straight bands into uneven layers.
            const float layers =
                0.5f + 0.5f * std::sin((3.0f * u + 5.0f * v + 1.5f * Fractal(u, v, 4, 3, 151)) * 2.0f * kPi);
            // Only the peaks of the noise become flakes: nothing below 0.62, full strength from
            // 0.7. The flake is added to k and not multiplied, so it lightens dark layers as much
            // as light ones.
            const float flake = Smooth(0.62f, 0.7f, Fractal(u, v, 8, 4, 153));
            const float k = (0.86f + 0.12f * layers) * (0.95f + 0.08f * Noise(u, v, 64, 155)) + 0.12f * flake;
            image.At(x, y) = Pack(72 * k, 79 * k, 88 * k);
        }
    return image;
}

// Fired clay: orange-red, mottled, with dark and light grains.
Image32 Terracotta(uint32_t size)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float mottle = Fractal(u, v, 6, 4, 171);
            // One hash value per pixel decides the grains. If the values spread evenly, about 1.5
            // percent of pixels turn dark and 1.2 percent light, and the two ranges cannot
            // overlap.
            const float grain = Unit(x, y, 173);
            float k = 0.88f + 0.18f * mottle + 0.05f * (Noise(u, v, 64, 175) - 0.5f);
            if (grain > 0.985f)
                k *= 0.72f;
            else if (grain < 0.012f)
                k *= 1.15f;
            image.At(x, y) = Pack(192 * k, 98 * k, 62 * k);
        }
    return image;
}

// Weathered copper: a blue-green patina over the brown metal, which shows through in patches and in thin streaks
// where rain ran down.
Image32 Copper(uint32_t size)
{
    Image32 image(size, size);
    const float metal[3] = {146, 86, 52};
    const float patina[3] = {98, 166, 140};
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // The second coordinate is fixed, so the value changes only with x and each streak
            // runs straight down the whole picture.
            const float streak = Noise(u, 0.41f, 96, 191);
            // The fractal decides most of the cover and the streak only tips it near the limits.
            // With both at 0.5 the sum is 0.51, and Smooth gives about 0.68, mostly patina. At
            // 0.36 or less the metal is bare.
            const float cover = Smooth(0.36f, 0.6f, 0.88f * Fractal(u, v, 6, 4, 193) + 0.14f * streak);
            const float k = 0.9f + 0.14f * Fractal(u, v, 24, 3, 195) + 0.05f * (Unit(x, y, 197) - 0.5f);
            float c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = Mix(metal[i], patina[i], cover) * k;
            image.At(x, y) = Pack(c[0], c[1], c[2]);
        }
    return image;
}

// A painted finish: the colour with faint brush strokes along x and a fine grain.
Image32 Paint(uint32_t size, float r, float g, float b, uint32_t seed)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // Noise at a fixed first coordinate gives lines along x. The second, coarser noise
            // varies their strength between 0.6 and 1, so that a stroke fades along its length.
            const float strokes = Noise(0.23f, v, 128, seed + 1) * (0.6f + 0.4f * Noise(u, v, 4, seed));
            // With the noise between 0 and 1, k stays within 0.96 and 1.035. Even the brightest
            // channel in use, 240, then reaches only about 248, so the cream does not clip at
            // white.
            const float k =
                0.97f + 0.035f * strokes + 0.02f * Noise(u, v, 16, seed + 2) + 0.02f * (Unit(x, y, seed + 3) - 0.5f);
            image.At(x, y) = Pack(r * k, g * k, b * k);
        }
    return image;
}

// Black wrought iron: hammered into shallow round dents, each catching a little light on the side away from the
// light, with a fine grain. The dents lie on a jittered lattice that wraps at the edges.
Image32 BlackIron(uint32_t size)
{
    constexpr int kCells = 12;
    Image32 image(size, size);
    // 256 / 12 is about 21.3 pixels, so a cell need not be a whole number of pixels. Twelve whole
    // cells still fill the picture exactly, which the wrapping below relies on.
    const float cell = static_cast<float>(size) / kCells;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const int cx = static_cast<int>(px / cell), cy = static_cast<int>(py / cell);
            float best = 1e9f, ox = 0.0f, oy = 0.0f;
            // The nearest dent may belong to a neighbouring cell, because each is moved about
            // inside its own, so all nine cells around the pixel are tried.
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int gx = cx + i, gy = cy + j;
                    // The remainder is taken twice because C++ keeps the sign: -1 % 12 is -1,
                    // adding 12 gives 11, and 12 itself wraps to 0.
                    const auto wx = static_cast<uint32_t>((gx % kCells + kCells) % kCells);
                    const auto wy = static_cast<uint32_t>((gy % kCells + kCells) % kCells);
                    // The hash uses the wrapped cell but the position uses the unwrapped one. A
                    // dent just beyond the left edge is thus the same as the one at the right
                    // edge, and the picture tiles. The offset keeps each centre between 0.2 and
                    // 0.8 of its cell.
                    const float dx = px - (static_cast<float>(gx) + 0.2f + 0.6f * Unit(wx, wy, 211)) * cell;
                    const float dy = py - (static_cast<float>(gy) + 0.2f + 0.6f * Unit(wx, wy, 212)) * cell;
                    if (dx * dx + dy * dy < best) {
                        best = dx * dx + dy * dy;
                        ox = dx;
                        oy = dy;
                    }
                }
            // Inside a dent the surface faces its middle: lit where it faces the upper left.
            const float reach = cell * 0.75f;
            // 1 at the dent's middle, falling to 0 at reach, which is 16 pixels at size 256.
            // Beyond that the surface counts as flat.
            const float slope = std::max(0.0f, 1.0f - std::sqrt(best) / reach);
            // facing is 0 at the middle and slope is 0 at the rim, so their product is strongest
            // halfway: 0.5 * 0.5 = 0.25 along the diagonal. The dent thus changes k by at most
            // 0.075 either way.
            const float facing = std::clamp((ox + oy) / (reach * 1.4142f), -1.0f, 1.0f);
            const float k = 0.92f + 0.3f * facing * slope +
                            0.06f * (Noise(static_cast<float>(x) / static_cast<float>(size),
                                           static_cast<float>(y) / static_cast<float>(size), 32, 213) -
                                     0.5f) +
                            0.04f * (Unit(x, y, 214) - 0.5f);
            image.At(x, y) = Pack(40 * k, 41 * k, 44 * k);
        }
    return image;
}

// ---- Standing pictures (cut-outs over transparent black)

void Disc(Image32& image, float cx, float cy, float radius, uint32_t seed, float r, float g, float b)
{
    // The box around the disc is clipped to the picture, so a disc may hang over an edge or lie
    // wholly outside, where the loops do nothing. The radius must be above 0, since the light
    // below is divided by it.
    const int x0 = std::max(0, static_cast<int>(cx - radius));
    const int x1 = std::min(static_cast<int>(image.Width()) - 1, static_cast<int>(cx + radius));
    const int y0 = std::max(0, static_cast<int>(cy - radius));
    const int y1 = std::min(static_cast<int>(image.Height()) - 1, static_cast<int>(cy + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) - cx;
            const float dy = static_cast<float>(y) - cy;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            // Lit from the upper left: lighter there, darker toward the lower right.
            const float light = 0.8f + 0.25f * (-dx - dy) / (2.0f * radius);
            // Dividing the coordinates by 3 as integers gives blocks of 3 x 3 pixels one shared
            // value, a speckle that reads as leaves. Pixels are replaced, not blended, so later
            // discs cover earlier ones.
            const float k =
                light * (0.85f + 0.15f * Unit(static_cast<uint32_t>(x) / 3, static_cast<uint32_t>(y) / 3, seed));
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = Pack(r * k, g * k, b * k);
        }
}

// x1 and y1 are exclusive, so rectangles that share an edge value touch without overlapping. The
// colour rises from 0.9 at the left toward 1 at the right, measured from the unclipped x0, so
// clipping does not alter the shading.
void Rect(Image32& image, int x0, int y0, int x1, int y1, float r, float g, float b)
{
    for (int y = std::max(0, y0); y < std::min(y1, static_cast<int>(image.Height())); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, static_cast<int>(image.Width())); ++x) {
            const float k = 0.9f + 0.1f * static_cast<float>(x - x0) / static_cast<float>(std::max(1, x1 - x0));
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = Pack(r * k, g * k, b * k);
        }
}

// Draw order matters: the trunk comes first so that the crown covers its top, which starts at 250
// while the leaves hang lower.
Image32 Tree()
{
    Image32 image(256, 512, 0);
    // Trunk, widening toward the ground (the picture's bottom row is the ground).
    for (int y = 250; y < 512; ++y) {
        const float half = 9.0f + 10.0f * static_cast<float>(y - 250) / 262.0f;
        // The trunk is drawn one row at a time, as its half width grows from 9 to about 19. Each
        // row gets Rect's light-to-dark ramp over its own width.
        Rect(image, static_cast<int>(128 - half), y, static_cast<int>(128 + half), y + 1, 105, 78, 52);
    }
    // The crown: overlapping clumps of leaves, darker ones first.
    for (int i = 0; i < 70; ++i) {
        const float a = 2.0f * kPi * Unit(static_cast<uint32_t>(i), 1, 31);
        // The square root spreads the clumps evenly over the area. Without it they would crowd
        // around the middle, because a ring near the centre has less room than one further out.
        const float d = 95.0f * std::sqrt(Unit(static_cast<uint32_t>(i), 2, 31));
        // The furthest centre is 95 * 0.95 = 90.25 from the middle and the largest radius is 36,
        // together 126.25. That is just inside the half width of 128, so the crown is not cut off
        // at the sides.
        const float cx = 128.0f + std::cos(a) * d * 0.95f;
        const float cy = 190.0f + std::sin(a) * d * 1.25f;
        const float shade = 0.7f + 0.3f * static_cast<float>(i) / 70.0f;
        Disc(image, cx, cy, 22.0f + 14.0f * Unit(static_cast<uint32_t>(i), 3, 31), static_cast<uint32_t>(i), 70 * shade,
             125 * shade, 52 * shade);
    }
    return image;
}

// Stem, leaves and flowers are drawn in that order. The flower step reads back what has been
// drawn, so it must stay after the leaves.
Image32 Shrub()
{
    Image32 image(256, 256, 0);
    Rect(image, 118, 200, 138, 256, 95, 70, 48);
    for (int i = 0; i < 50; ++i) {
        // Clumps spread over x = 43 to 213. The cosine lifts those at the middle by 60 and those
        // at the sides by only about 21, which rounds the top of the shrub into a dome.
        const float cx = 128.0f + (Unit(static_cast<uint32_t>(i), 1, 41) - 0.5f) * 170.0f;
        const float cy = 190.0f + Unit(static_cast<uint32_t>(i), 2, 41) * 40.0f -
                         60.0f * std::cos((cx - 128.0f) / 110.0f * kPi * 0.5f);
        const float shade = 0.7f + 0.3f * static_cast<float>(i) / 50.0f;
        Disc(image, cx, cy, 18.0f + 10.0f * Unit(static_cast<uint32_t>(i), 3, 41), static_cast<uint32_t>(i), 60 * shade,
             115 * shade, 55 * shade);
    }
    for (int i = 0; i < 40; ++i) {
        const float cx = 128.0f + (Unit(static_cast<uint32_t>(i), 4, 43) - 0.5f) * 160.0f;
        const float cy = 125.0f + Unit(static_cast<uint32_t>(i), 5, 43) * 100.0f;
        // The top byte is the opacity, still 0 where nothing was drawn, so no flower is centred in
        // empty air. The ranges keep cx within 48 to 208 and cy within 125 to 225, inside the 256
        // x 256 picture that is indexed here.
        if (image.At(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy)) >> 24)
            Disc(image, cx, cy, 4.0f, static_cast<uint32_t>(i), 225, 120, 160);
    }
    return image;
}

// Later shapes cover earlier ones: the hair is painted over the head, then the face over the lower
// part of the hair, which leaves hair only on top and at the sides.
Image32 Person()
{
    Image32 image(128, 256, 0);
    Disc(image, 64, 30, 15, 51, 225, 185, 150); // head
    Disc(image, 64, 20, 14, 52, 80, 55, 35);    // hair
    Disc(image, 64, 33, 12, 53, 225, 185, 150); // face
    Rect(image, 44, 48, 84, 130, 60, 100, 160); // shirt
    Rect(image, 34, 52, 44, 122, 60, 100, 160); // arms
    Rect(image, 84, 52, 94, 122, 60, 100, 160);
    Rect(image, 34, 122, 44, 134, 225, 185, 150); // hands
    Rect(image, 84, 122, 94, 134, 225, 185, 150);
    // The legs leave columns 63 and 64 undrawn, so a transparent gap stays between them.
    Rect(image, 46, 130, 63, 240, 55, 60, 70); // legs
    Rect(image, 65, 130, 82, 240, 55, 60, 70);
    Rect(image, 42, 240, 63, 252, 40, 30, 25); // shoes
    Rect(image, 65, 240, 86, 252, 40, 30, 25);
    return image;
}

// The description lines of a folder's resource info file: each file with its categories and description.
} // namespace

// Works in a fixed order: textures, standing pictures and finishes first, then the models with
// their previews. Returns 2 for a wrong call, 1 for any failure and 0 when everything was written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-models DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-models";
    const std::filesystem::path data = argv[1];
    // These four stay alive until main ends, because the texture table further down keeps pointers
    // to them for painting the model previews.
    const Image32 wood = Wood(128);
    const Image32 stone = Stone(128, 170, 165, 155, 61);
    const Image32 brick = Brick(128);
    const Image32 marble = Stone(128, 235, 232, 225, 71);
    // Every later step is joined with "ok &&", so after the first failure the remaining Emit calls
    // are skipped and files already written stay in place.
    bool ok = EmitPicture(data / "accessory" / "wood.jpg", wood, false);
    ok = ok && EmitPicture(data / "accessory" / "stone.jpg", stone, false);
    ok = ok && EmitPicture(data / "column" / "brick.jpg", brick, false);
    ok = ok && EmitPicture(data / "column" / "marble.jpg", marble, false);
    {
        // Each picture is generated once and used for both its file and its preview. The block
        // releases them before the models are built.
        const struct
        {
            const char* title;
            Image32 picture;
        } pictures[] = {{"tree43", Tree()}, {"shrub1", Shrub()}, {"person1", Person()}};
        for (const auto& picture : pictures) {
            ok = ok && EmitPicture(data / "picture" / (std::string(picture.title) + ".tga"), picture.picture, true);
            ok = ok && EmitPreview(data / "picture", picture.title, PicturePreview(picture.picture));
        }
        // The names here repeat the titles above with their extension. A picture added to one list
        // must be added to the other as well.
        ok = ok && EmitInf(data / "picture" / "picture.inf", {{"tree43.tga", "Trees", "A broad-leaved tree"},
                                                              {"shrub1.tga", "Shrubs", "A flowering shrub"},
                                                              {"person1.tga", "People", "A person standing"}});
    }
    {
        const std::filesystem::path folder = data / "accessory" / "texture";
        const struct
        {
            const char* title;
            Image32 picture;
        } finishes[] = {
            {"oak", Oak(256)},
            {"walnut", Walnut(256)},
            {"slate", Slate(256)},
            {"terracotta", Terracotta(256)},
            {"copper", Copper(256)},
            {"cream", Paint(256, 240, 229, 202, 231)},
            {"darkgreen", Paint(256, 40, 78, 54, 241)},
            {"blackiron", BlackIron(256)},
        };
        // The preview shows the whole finish scaled down by Thumbnail, whereas the cut-outs above
        // go through PicturePreview.
        for (const auto& finish : finishes) {
            ok = ok && EmitPicture(folder / (std::string(finish.title) + ".jpg"), finish.picture, false);
            ok = ok && EmitPreview(folder, finish.title, Thumbnail(finish.picture, kPreviewSide));
        }
        ok = ok && EmitInf(folder / "texture.inf", {{"oak.jpg", "Wood", "Oak boards"},
                                                    {"walnut.jpg", "Wood", "Walnut boards"},
                                                    {"slate.jpg", "Stone", "Cleft slate"},
                                                    {"terracotta.jpg", "Stone", "Terracotta"},
                                                    {"copper.jpg", "Metal", "Weathered copper"},
                                                    {"cream.jpg", "Paint", "Cream paint"},
                                                    {"darkgreen.jpg", "Paint", "Dark green paint"},
                                                    {"blackiron.jpg", "Metal", "Black iron"}});
    }
    if (!ok)
        return 1;

    // The textures the models' parts name, for their previews.
    const std::map<std::string, const Image32*, LessNoCase> textures = {
        {kWood, &wood}, {kStone, &stone}, {kBrick, &brick}, {kMarble, &marble}};
    // The lookup can only answer with a picture or null, so it reports a missing texture through
    // this flag. Once false it stays false, and every later model fails too.
    bool known = true;
    const PreviewTextures lookup = [&textures, &known](const std::string& name) -> const Image32* {
        const auto found = textures.find(name);
        if (found != textures.end())
            return found->second;
        std::fprintf(stderr, "brellow-models: no picture of %s for a preview\n", name.c_str());
        known = false;
        return nullptr;
    };

    DataFileSystem files;
    // The registries are created before any model is built and deleted after the last one. The
    // device is still alive at that point, since it is destroyed only when main returns.
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-models: no memory device\n");
        return 1;
    }
    {
        const struct
        {
            const char* folder;
            const char* title;
            // All builders share this signature, so a new model needs a builder, a row in this
            // table and a line in its folder's list below.
            void (*build)(Model&);
        } models[] = {
            {"accessory", "bridge1", BuildBridge},     {"accessory", "bench1", BuildBench},
            {"accessory", "birdbath1", BuildBirdBath}, {"accessory", "planter1", BuildPlanter},
            {"accessory", "sundial1", BuildSundial},   {"accessory", "arbour1", BuildArbour},
            {"column", "column6", BuildRoundColumn},   {"column", "post1", BuildSquarePost},
            {"column", "pier1", BuildBrickPier},
        };
        for (const auto& entry : models) {
            std::vector<PaintedPart> parts;
            // While this pointer is set, the parts made during EmitModel are gathered for the
            // preview. Each model has its own fresh list, so parts of one never appear in the
            // picture of the next.
            PartRecording() = &parts;
            ok = ok && EmitModel(data / entry.folder / (std::string(entry.title) + ".ism"), entry.build);
            // Cleared at once, because parts ends with this pass of the loop and the pointer would
            // otherwise outlive it.
            PartRecording() = nullptr;
            // known is read last on purpose: painting the preview is what calls lookup and may
            // clear it. A preview with a missing texture is therefore still written, and the run
            // fails right after it.
            ok = ok && EmitPreview(data / entry.folder, entry.title, PaintModelPreview(parts, lookup)) && known;
        }
        // The rippling bird bath is the plant maker's (its water is a pool part); its preview comes with it.
        ok = ok && EmitInf(data / "accessory" / "accessory.inf",
                           {{"arbour1.ism", "Structures,Benches", "A garden arbour with a seat"},
                            {"bench1.ism", "Benches", "A slatted garden bench"},
                            {"birdbath1.ism", "Bird Baths", "A stone bird bath"},
                            {"birdbath2.ism", "Bird Baths", "A bird bath with rippling water"},
                            {"bridge1.ism", "Structures", "An arched garden bridge"},
                            {"planter1.ism", "Planters", "A planter box with plants"},
                            {"sundial1.ism", "Structures", "A sundial on a stone pillar"}});
        ok = ok && EmitInf(data / "column" / "column.inf", {{"column6.ism", "Stone", "A round column on a plinth"},
                                                            {"post1.ism", "Timber", "A square timber post"},
                                                            {"pier1.ism", "Brick", "A brick pier"}});
    }
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-models: wrote the placed models, pictures, finishes and previews into %s\n", data.c_str());
    return 0;
}
