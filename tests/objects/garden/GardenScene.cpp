/*
 * Fills a scene with one repeatable garden, built from a height formula, fixed water outlines and
 * a seeded random generator. The ground is shaped and settled first, then ponds, stream, models
 * and plants are added, and the lot is committed and settled again before a walkthrough may start.
 * Models and plants draw their places from the same generator, so asking for fewer models also
 * moves the plants.
 */
#include "tests/objects/garden/GardenScene.h"

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Accessory.h"
#include "objects/terrain/Terrain.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"

namespace {

const char* const kModelFiles[] = {
    "data\\accessory\\bridge1.ism",  "data\\accessory\\bench1.ism",   "data\\accessory\\birdbath1.ism",
    "data\\accessory\\planter1.ism", "data\\accessory\\sundial1.ism", "data\\accessory\\arbour1.ism",
    "data\\column\\column6.ism",     "data\\column\\post1.ism",       "data\\column\\pier1.ism"};

const char* const kPlantFiles[] = {
    "data\\tree\\Red Maple.ism",         "data\\tree\\Paper Birch.ism", "data\\tree\\Blue Colorado Spruce.ism",
    "data\\shrub\\Boxwood.ism",          "data\\shrub\\Lilac.ism",      "data\\shrub\\Creeping Juniper.ism",
    "data\\plant\\Daylily.ism",          "data\\plant\\Hosta.ism",      "data\\plant\\Marigold.ism",
    "data\\plant2\\Yellow Flag Iris.ism"};

Vec3List Rectangle(float x, float z, float width, float length)
{
    // The corners run along z first: Rectangle(900, 900, 300, 300) gives (900, 900), (900, 1200),
    // (1200, 1200), (1200, 900) in x and z.
    return Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + length), Vec3(x + width, 0, z + length), Vec3(x + width, 0, z)};
}

// Models and plants keep 40 units from the water.
bool NearWater(float x, float z)
{
    auto near = [&](float left, float top, float width, float length) {
        return x > left - 40.0f && x < left + width + 40.0f && z > top - 40.0f && z < top + length + 40.0f;
    };
    // The first two rectangles repeat the pond outlines of PlantGarden and the third encloses the
    // stream's points, so a change to the water there has to be made here too. The first pond
    // shuts out x and z between 860 and 1240.
    return near(900, 900, 300, 300) || near(1500, 1000, 200, 160) || near(480, 1000, 500, 110);
}

void Settle(Scene& scene)
{
    scene.Update();
    scene.Update();
}

} // namespace

void PlantGarden(Scene& scene, Terrain& terrain, const GardenPlanting& planting)
{
    // Gently rolling ground, 30 units at its crests.
    int16_t* heights = terrain.GetHeights();
    // Heights are stored in sixteenths of a unit, row by row: a crest is 16 * 30 = 480, well
    // inside an int16_t.
    for (int z = 0; z < terrain.GetHeight(); ++z)
        for (int x = 0; x < terrain.GetWidth(); ++x)
            heights[z * terrain.GetWidth() + x] = static_cast<int16_t>(
                16.0f * 30.0f * std::sin(0.02f * static_cast<float>(x)) * std::cos(0.015f * static_cast<float>(z)));
    terrain.InvalidateAll();
    Settle(scene);

    App& app = App::Get();
    for (const Vec3List& outline : {Rectangle(900, 900, 300, 300), Rectangle(1500, 1000, 200, 160)}) {
        auto* pond = static_cast<Pond*>(app.CreateObject(ClassIds::Pond));
        pond->Init(outline, std::vector<float>(static_cast<size_t>(outline.Size()), 0.0f), 24.0f,
                   RockBorder::kDefaultSize, false, RockBorder::kDefaultTexture, true, 36.0f);
        scene.AddObject(pond);
    }
    auto* stream = static_cast<Stream*>(app.CreateObject(ClassIds::Stream));
    stream->Init(Vec3List{Vec3(500, 0, 1050), Vec3(700, 0, 1080), Vec3(960, 0, 1050)}, {0, 0, 0}, {48, 48, 48});
    scene.AddObject(stream);

    std::mt19937 random(44);
    std::uniform_real_distribution<float> across(300.0f, 2400.0f);
    std::uniform_real_distribution<float> turn(-180.0f, 180.0f);
    auto place = [&] {
        // Draws again until the place is clear of the water, which shuts out less than a tenth of
        // the square, so few draws are wasted.
        for (;;) {
            const Vec3 at(across(random), 0.0f, across(random));
            if (!NearWater(at.x, at.z))
                return at;
        }
    };
    for (int i = 0; i < planting.models; ++i) {
        // The nine files are taken in turn, six accessories and then three columns, and the folder
        // in the path decides the class. Every third model is aligned to the ground, and as nine
        // is a multiple of three these are the same files each round: bridge1, planter1 and
        // column6.
        const std::string file = kModelFiles[static_cast<size_t>(i) % std::size(kModelFiles)];
        const bool column = file.find("column") != std::string::npos;
        auto* model = static_cast<Accessory*>(app.CreateObject(column ? ClassIds::Column : ClassIds::Accessory));
        model->Init(file, place(), Vec3(), Vec3(0, turn(random), 0), 0, i % 3 == 0, true);
        scene.AddObject(model);
    }
    for (int i = 0; i < planting.plants; ++i) {
        auto* plant = static_cast<Plant*>(app.CreateObject(ClassIds::Plant));
        plant->Init(kPlantFiles[static_cast<size_t>(i) % std::size(kPlantFiles)], place(), 0.0f);
        scene.AddObject(plant);
    }
    scene.CommitChanges(false);
    Settle(scene);
    if (!planting.walkthrough)
        return;
    scene.SetLiveviewRunning(true);
    scene.GetObjects().BeginLiveviewAll();
    scene.GetObjects().PrepareLiveviewAll();
    Settle(scene);
}
