// Writes the sample landscape that File > "Open sample..." offers: a finished garden built through the program's own
// classes on a new landscape and saved as the program saves a landscape. It holds at least one object of every
// class a user adds: a house with its doors, windows, house lights, deck and stairs, a raised patio with stairs,
// paths, lawns, a pond fed by a stream from a waterfall with a fountain and a jumping jet (its fish come with the
// walkthrough), beds of plants and trees, a designed tree and shrub, hedges, fences with a gate, the lot boundary, a
// retaining wall before a sculpted bank, lights, sprinklers, a camera path for the walkthrough, dimension lines and
// labels.
//
// Usage: brellow-sample DATA_FOLDER [PICTURE.png] (the models and textures the objects use are read from the source
// tree's data; with a picture, a walkthrough frame of the garden is written there besides)

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/SceneShell.h"
#include "core/io/MemoryDataStream.h"
#include "objects/plants/designers/ShrubEditor.h"
#include "objects/plants/designers/TreeEditor.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Picture.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/annotations/Dimension.h"
#include "objects/structures/annotations/Text.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "testkit/GoldenImages.h"
#include "utilities/LandscapeKit.h"
#include "utilities/LandscapeParts.h"
#include "utilities/MakerKit.h"

using namespace maker;

namespace {

std::vector<float> Values(size_t n, float value)
{
    return std::vector<float>(n, value);
}

// A region of the outline with its texture.
template <class T = Region>
T* AddGround(LandscapeKit& kit, int classId, const std::vector<Vec3>& outline, float sharp, const char* texture,
             float materialSize = 48.0f)
{
    auto* region = kit.Make<T>(classId);
    region->Init(Points(outline), Values(outline.size(), sharp), materialSize);
    region->SetPropertyText(Region::kPropMaterial, texture, nullptr);
    return kit.Add(region);
}

Path* AddPath(LandscapeKit& kit, const std::vector<Vec3>& points, float width, const char* texture)
{
    auto* path = kit.Make<Path>(ClassIds::Path);
    path->Init(Points(points), Values(points.size(), 0.0f), Values(points.size(), width), 36.0f);
    path->SetPropertyText(Region::kPropMaterial, texture, nullptr);
    return kit.Add(path);
}

Accessory* AddAccessory(LandscapeKit& kit, int classId, const char* file, const Vec3& at, float turn = 0.0f)
{
    auto* object = kit.Make<Accessory>(classId);
    object->Init(file, at, Vec3(), Vec3(0, turn, 0), 0.0f, false, true);
    return kit.Add(object);
}

void AddLight(LandscapeKit& kit, const char* file, const Vec3& at, uint32_t color = 0xFFFFE6B4u)
{
    auto* light = kit.Make<Light>(ClassIds::Light);
    light->Init(file, at, 0.0f, color);
    kit.Add(light);
}

void AddText(LandscapeKit& kit, const Vec3& at, const char* words, float height, uint32_t color, float angle = 0.0f)
{
    auto* label = kit.Make<Text>(ClassIds::Text);
    // The first family of the machine's list: the file keeps the index alone.
    label->Init(at, words, 0, 0, color, height, angle, 1);
    kit.Add(label);
}

// ---- The garden

// The lot: a 200-foot square in the middle of the terrain; the house stands in its northern half facing south, the
// pond lies to the south-east, the beds to the west.
constexpr float kLotWest = 144.0f, kLotEast = 2544.0f, kLotSouth = 144.0f, kLotNorth = 2544.0f;

void SculptGround(LandscapeKit& kit)
{
    // A bank rising behind the house to the north-east, held by a curved retaining wall.
    auto* hill = kit.Make<HeightMap>(ClassIds::HeightMap);
    hill->Init("data\\heightmap\\ridge.bmp", Vec3(2080, 0, 2260), 760.0f, 440.0f, 110.0f, 0.0f);
    kit.Add(hill);
    auto* wall = kit.Make<RetWall>(ClassIds::RetWall);
    const std::vector<Vec3> wallLine = {Vec3(1700, 0, 1980), Vec3(1900, 0, 2020), Vec3(2150, 0, 2010),
                                        Vec3(2400, 0, 1960)};
    wall->Init(Points(wallLine), Values(4, 0.0f), false, Values(4, 12.0f), Values(4, 30.0f), 0.0f, true, true, false,
               true, false);
    wall->SetPropertyText(RetWall::kPropTexture, "data\\retwall\\stone3.jpg", nullptr);
    kit.Add(wall);
    // A gentle fall of the lawn toward the pond, a raised bed levelled by an area grader, a graded walk and a
    // grid of heights that rounds a low mound in the west.
    auto* slope = kit.Make<Slope>(ClassIds::Slope);
    slope->Init(Vec3(1700, 0, 1400), Vec3(1900, 0, 1150), 10.0f);
    kit.Add(slope);
    auto* bed = kit.Make<AreaGrader>(ClassIds::AreaGrader);
    bed->Init(Points({Vec3(420, 0, 1500), Vec3(420, 0, 1760), Vec3(760, 0, 1760), Vec3(760, 0, 1500)}), Values(4, 1.0f),
              100.0f, 10.0f, 20.0f, true);
    kit.Add(bed);
    auto* walk = kit.Make<PathGrader>(ClassIds::PathGrader);
    walk->Init(Points({Vec3(1170, 0, 1420), Vec3(1180, 0, 1050), Vec3(1270, 0, 700)}), Values(3, 0.0f),
               Values(3, 72.0f), Values(3, 0.0f));
    kit.Add(walk);
    auto* mound = kit.Make<HeightGrid>(ClassIds::HeightGrid);
    mound->Init(Vec3(560, 0, 700), 360.0f, 300.0f, 4, 4, 0.0f);
    kit.Add(mound);
}

void GroundCover(LandscapeKit& kit)
{
    // The lawns: the front lawn between the walk and the pond, the west lawn, the back lawn.
    AddGround(kit, ClassIds::Region,
              {Vec3(1260, 0, 260), Vec3(1300, 0, 1480), Vec3(1560, 0, 1600), Vec3(2420, 0, 1640), Vec3(2440, 0, 260)},
              0.3f, "data\\region\\lawn.jpg");
    AddGround(kit, ClassIds::Region,
              {Vec3(260, 0, 260), Vec3(260, 0, 2100), Vec3(980, 0, 2100), Vec3(1080, 0, 1480), Vec3(1080, 0, 260)},
              0.3f, "data\\region\\grass13.jpg");
    // The front walk from the patio's stairs to the gate, a stepping path to the pond.
    AddPath(kit, {Vec3(1170, 0, 1440), Vec3(1180, 0, 1050), Vec3(1270, 0, 700), Vec3(1344, 0, 220)}, 54.0f,
            "data\\region\\flagstone.jpg");
    AddPath(kit, {Vec3(1190, 0, 1000), Vec3(1450, 0, 980), Vec3(1640, 0, 880)}, 36.0f, "data\\region\\brick.jpg");
    // A north arrow painted on the patio's corner.
    auto* arrow = kit.Make<Overlay>(ClassIds::Overlay);
    arrow->Init("data\\overlay\\northarrow.tga", Vec3(900, 0, 420), 96.0f, 96.0f, true, true, true, 0.0f);
    kit.Add(arrow);
}

void House(LandscapeKit& kit)
{
    const float w = 1040, e = 1600, s = 1700, n = 2000;
    AddHouse(kit, {Vec3(w, 0, s), Vec3(w, 0, n), Vec3(e, 0, n), Vec3(e, 0, s)}, 108.0f, 30.0f,
             "data\\building\\roof\\roof20.jpg", "data\\building\\wall\\wall4.jpg", 0xFFFFFFFFu, {},
             {{ClassIds::Door, "data\\building\\door\\door1.ism", Vec3(1170, 0, s)},
              {ClassIds::Window, "data\\building\\window\\window2.ism", Vec3(1330, 0, s)},
              {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1500, 0, s)},
              {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(w, 0, 1850)},
              {ClassIds::Door, "data\\building\\door\\door3.ism", Vec3(e, 0, 1800)},
              {ClassIds::Window, "data\\building\\window\\window3.ism", Vec3(e, 0, 1930)},
              {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1200, 0, n)},
              {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1450, 0, n)},
              {ClassIds::BuildingLight, "data\\building\\light\\House Light5.ism", Vec3(1125, 0, s)},
              {ClassIds::BuildingLight, "data\\building\\light\\House Light5.ism", Vec3(1215, 0, s)},
              {ClassIds::BuildingLight, "data\\building\\light\\House Light1.ism", Vec3(e, 0, 1740)}});
    // The deck off the French doors on the east, its stairs down to the back lawn toward the pond.
    AddDeck(kit, {Vec3(e, 0, 1720), Vec3(e, 0, 1920), Vec3(1800, 0, 1920), Vec3(1800, 0, 1720)},
            "data\\deck_fence\\redwood1.jpg", 24.0f, Vec3(1700, 0, 1720));
    // The raised patio before the front door, with stairs down to the walk.
    auto* patio = kit.Make<Patio>(ClassIds::Patio);
    patio->Init(Points({Vec3(1060, 0, 1480), Vec3(1060, 0, 1700), Vec3(1300, 0, 1700), Vec3(1300, 0, 1480)}),
                Values(4, 1.0f), "data\\region\\slate9.jpg", 0.0f, 14.0f, 36.0f, 0.0f);
    kit.Add(patio);
    auto* stairs = kit.Make<PatioStairs>(ClassIds::PatioStairs);
    stairs->Init(Vec3(1170, 0, 1480), 54.0f, 7.0f, 11.0f, true, 14.0f);
    stairs->SnapToNearestPatio(Vec3(1170, 0, 1480));
    kit.Add(stairs);
    AddAccessory(kit, ClassIds::Accessory, "data\\accessory\\planter1.ism", Vec3(1260, 14, 1660));
    auto* person = kit.Make<Picture>(ClassIds::Picture);
    person->Init("data\\picture\\person1.tga", Vec3(1110, 0, 1560), 30.0f, 68.0f, 0.0f, 14.0f, true, true, 0.0f);
    kit.Add(person);
}

void WaterGarden(LandscapeKit& kit)
{
    const Vec3 middle(1900, 0, 820);
    AddPond(kit,
            Blob(middle, 300.0f, 200.0f, 18,
                 [](float a) {
                     const float d = a - 1.5707963f;
                     return 1.0f - 0.3f * std::exp(-d * d / 0.3f) + 0.06f * std::sin(3.0f * a);
                 }),
            0.0f, 30.0f, true, "data\\rock\\rock31.jpg");
    AddStream(kit, {Vec3(2360, 0, 1420), Vec3(2280, 0, 1250), Vec3(2190, 0, 1120), Vec3(2110, 0, 980)}, 48.0f);
    AddModel<Waterfall>(kit, ClassIds::Waterfall, "data\\waterfall\\waterfall5.ism", Vec3(2380, 0, 1460));
    AddModel<Fountain>(kit, ClassIds::Fountain, "data\\fountain\\bell.ism", Vec3(1850, 0, 760));
    auto* jet = kit.Make<JumpingJet>(ClassIds::JumpingJet);
    jet->Init(Vec3(1560, 0, 640), 45.0f, 0.0f, 2.0f, 1.0f, 0.0f, 20.0f);
    kit.Add(jet);
    AddAccessory(kit, ClassIds::Accessory, "data\\accessory\\bridge1.ism", Vec3(2235, 0, 1190), -55.0f);
    AddAccessory(kit, ClassIds::Accessory, "data\\accessory\\bench1.ism", Vec3(1820, 0, 520), 180.0f);
    for (const Vec3& at : {Vec3(1760, 0, 860), Vec3(1990, 0, 700), Vec3(2050, 0, 880)})
        AddPlant(kit, "data\\plant2\\Water Lily.ism", at);
    for (const Vec3& at : {Vec3(1580, 0, 900), Vec3(1610, 0, 960), Vec3(2230, 0, 700)})
        AddPlant(kit, "data\\plant2\\Cattail.ism", at);
    for (const Vec3& at : {Vec3(2200, 0, 960), Vec3(1700, 0, 560), Vec3(2140, 0, 560)})
        AddPlant(kit, "data\\plant2\\Yellow Flag Iris.ism", at);
    AddRock(kit, "data\\rock\\model\\rock2.ism", Vec3(2320, 0, 1520), "data\\rock\\rock31.jpg");
    AddRock(kit, "data\\rock\\model\\rock2.ism", Vec3(2450, 0, 1400), "data\\rock\\rock31.jpg");
    AddRock(kit, "data\\rock\\model\\rock4.ism", Vec3(1560, 0, 780), "data\\rock\\rock31.jpg");
}

void Beds(LandscapeKit& kit)
{
    // The raised bed on the west, held by a rock border, full of perennials; a mulched bed edged in brick by the
    // walk; trees round the lot.
    const std::vector<Vec3> raised = {Vec3(440, 0, 1520), Vec3(440, 0, 1740), Vec3(740, 0, 1740), Vec3(740, 0, 1520)};
    AddGround(kit, ClassIds::Region, raised, 0.6f, "data\\region\\barkmulch.jpg", 36.0f);
    auto* border = kit.Make<RockBorder>(ClassIds::RockBorder);
    border->Init(Points(raised), Values(4, 0.6f), 14.0f, false, true, "data\\rock\\rock30.jpg");
    kit.Add(border);
    const char* perennials[] = {"data\\plant\\Daylily.ism", "data\\plant\\Hosta.ism", "data\\plant\\Marigold.ism"};
    int k = 0;
    for (float x = 500; x <= 700; x += 70)
        for (float z = 1570; z <= 1700; z += 65)
            AddPlant(kit, perennials[k++ % 3], Vec3(x, 0, z));
    const std::vector<Vec3> front = {Vec3(880, 0, 1160), Vec3(880, 0, 1400), Vec3(1110, 0, 1420), Vec3(1110, 0, 1140)};
    AddGround(kit, ClassIds::Region, front, 0.2f, "data\\region\\barkmulch.jpg", 36.0f);
    auto* edge = kit.Make<Edging>(ClassIds::Edging);
    edge->Init(Points(front), Values(4, 0.2f), true, Values(4, 4.0f), Values(4, 4.0f));
    kit.Add(edge);
    for (const Vec3& at : {Vec3(940, 0, 1220), Vec3(1040, 0, 1250), Vec3(960, 0, 1340), Vec3(1050, 0, 1360)})
        AddPlant(kit, "data\\shrub\\Lilac.ism", at);
    AddAccessory(kit, ClassIds::Accessory, "data\\accessory\\birdbath2.ism", Vec3(990, 0, 1290));
    AddAccessory(kit, ClassIds::Accessory, "data\\accessory\\sundial1.ism", Vec3(590, 0, 760));
    AddAccessory(kit, ClassIds::Accessory, "data\\accessory\\arbour1.ism", Vec3(600, 0, 2000));
    const struct
    {
        const char* file;
        Vec3 at;
    } trees[] = {
        {"data\\tree\\Red Maple.ism", Vec3(330, 0, 1250)},
        {"data\\tree\\Paper Birch.ism", Vec3(820, 0, 860)},
        {"data\\tree\\Blue Colorado Spruce.ism", Vec3(360, 0, 2300)},
        {"data\\tree\\Red Maple.ism", Vec3(2350, 0, 2350)},
        {"data\\tree\\Paper Birch.ism", Vec3(2400, 0, 400)},
        {"data\\tree\\Blue Colorado Spruce.ism", Vec3(900, 0, 2350)},
        {"data\\shrub\\Boxwood.ism", Vec3(1020, 0, 1740)},
        {"data\\shrub\\Boxwood.ism", Vec3(1340, 0, 1680)},
        {"data\\shrub\\Creeping Juniper.ism", Vec3(1480, 0, 1640)},
        {"data\\shrub\\Creeping Juniper.ism", Vec3(1620, 0, 1660)},
        {"data\\tree\\Red Maple.ism", Vec3(1900, 0, 2300)},
        {"data\\tree\\Paper Birch.ism", Vec3(2250, 0, 2150)},
        {"data\\tree\\Blue Colorado Spruce.ism", Vec3(2420, 0, 2000)},
        {"data\\tree\\Blue Colorado Spruce.ism", Vec3(1200, 0, 2350)},
        {"data\\tree\\Paper Birch.ism", Vec3(380, 0, 380)},
        {"data\\tree\\Paper Birch.ism", Vec3(2100, 0, 300)},
        {"data\\tree\\Paper Birch.ism", Vec3(2380, 0, 1650)},
        {"data\\shrub\\Lilac.ism", Vec3(2420, 0, 1200)},
        {"data\\shrub\\Lilac.ism", Vec3(2440, 0, 800)},
        {"data\\shrub\\Boxwood.ism", Vec3(1070, 0, 2030)},
        {"data\\shrub\\Boxwood.ism", Vec3(1570, 0, 2030)},
        {"data\\shrub\\Creeping Juniper.ism", Vec3(1660, 0, 1950)},
        {"data\\plant\\Daylily.ism", Vec3(1300, 0, 250)},
        {"data\\plant\\Daylily.ism", Vec3(1390, 0, 250)},
        {"data\\plant\\Marigold.ism", Vec3(1230, 0, 1470)},
        {"data\\plant\\Marigold.ism", Vec3(1110, 0, 1470)},
    };
    for (const auto& tree : trees)
        AddPlant(kit, tree.file, tree.at);
    // A tree and a shrub of the designers, grown from their defaults.
    auto* designed = kit.Make<TreeEditor>(ClassIds::TreeEditor);
    kit.Add(designed);
    designed->Place(Vec3(1480, 0, 2250));
    auto* shrub = kit.Make<ShrubEditor>(ClassIds::ShrubEditor);
    kit.Add(shrub);
    shrub->Place(Vec3(760, 0, 1100));
}

void Boundaries(LandscapeKit& kit)
{
    auto* lot = kit.Make<LotBoundary>(ClassIds::LotBoundary);
    lot->Init(Points({Vec3(kLotWest, 0, kLotSouth), Vec3(kLotWest, 0, kLotNorth), Vec3(kLotEast, 0, kLotNorth),
                      Vec3(kLotEast, 0, kLotSouth)}),
              0xFFFF4040u);
    kit.Add(lot);
    // The picket fence along the street with its gate at the walk, a board fence up the east side.
    auto* front = kit.Make<Fence>(ClassIds::Fence);
    front->Init(Points({Vec3(200, 0, 200), Vec3(2488, 0, 200)}), "", "data\\deck_fence\\fence_style\\fence style1.sty",
                0.0f, false, false);
    kit.Add(front);
    auto* gate = kit.Make<FenceGate>(ClassIds::FenceGate);
    gate->Init("data\\deck_fence\\gate\\gate1.ism", 42.0f, 0.0f, false);
    gate->SnapToNearestFence(Vec3(1344, 0, 200));
    kit.Add(gate);
    auto* side = kit.Make<Fence>(ClassIds::Fence);
    side->Init(Points({Vec3(2488, 0, 200), Vec3(2488, 0, 2488)}), "", Fence::kDefaultStyle, 0.0f, true, false);
    kit.Add(side);
    // The hedge down the west side and a low one before the house.
    auto* hedge = kit.Make<Hedge>(ClassIds::Hedge);
    hedge->Init(Points({Vec3(220, 0, 300), Vec3(220, 0, 1300), Vec3(220, 0, 2400)}), Values(3, 0.0f), Values(3, 40.0f),
                Values(3, 66.0f), Hedge::kDefaultLeafDensity, Hedge::kDefaultRoundness);
    kit.Add(hedge);
    auto* low = kit.Make<Hedge>(ClassIds::Hedge);
    low->Init(Points({Vec3(1340, 0, 1640), Vec3(1580, 0, 1640)}), Values(2, 0.0f), Values(2, 24.0f), Values(2, 24.0f),
              Hedge::kDefaultLeafDensity, Hedge::kDefaultRoundness);
    low->SetTexture("data\\hedge\\Hedge Boxwood.jpg");
    kit.Add(low);
    // Brick piers either side of the gate.
    AddAccessory(kit, ClassIds::Column, "data\\column\\pier1.ism", Vec3(1290, 0, 200));
    AddAccessory(kit, ClassIds::Column, "data\\column\\pier1.ism", Vec3(1398, 0, 200));
}

void Services(LandscapeKit& kit)
{
    // Lights along the front walk and by the bench, sprinklers on the front lawn fed by one line.
    for (const Vec3& at :
         {Vec3(1230, 0, 1280), Vec3(1130, 0, 1040), Vec3(1300, 0, 820), Vec3(1240, 0, 560), Vec3(1390, 0, 360)})
        AddLight(kit, "data\\light\\Path Light1.ism", at);
    AddLight(kit, "data\\light\\Garden Light1.ism", Vec3(1450, 0, 300));
    AddLight(kit, "data\\light\\Garden Light2.ism", Vec3(1900, 0, 500));
    const std::vector<Vec3> heads = {Vec3(1420, 0, 1300), Vec3(1700, 0, 1400), Vec3(1480, 0, 420)};
    for (const Vec3& at : heads) {
        auto* head = kit.Make<SprinklerHead>(ClassIds::SprinklerHead);
        head->Init(at, 360.0f, 180.0f, 0.0f, false);
        kit.Add(head);
    }
    auto* line = kit.Make<SprinklerLine>(ClassIds::SprinklerLine);
    line->Init(Points({Vec3(1340, 0, 1500), Vec3(1420, 0, 1300), Vec3(1700, 0, 1400)}), Values(3, 0.0f), 0xFF3070FFu);
    kit.Add(line);
}

void Notes(LandscapeKit& kit)
{
    // The house's front measured, the lot's depth beside the fence; labels on the ground.
    auto* front = kit.Make<Dimension>(ClassIds::Dimension);
    front->Init(Points({Vec3(1040, 0, 1640), Vec3(1600, 0, 1640)}), 0xFFFFFFFFu, 0.0f);
    kit.Add(front);
    auto* depth = kit.Make<Dimension>(ClassIds::Dimension);
    depth->Init(Points({Vec3(2440, 0, 260), Vec3(2440, 0, 1600)}), 0xFFFFFF80u, 0.0f);
    kit.Add(depth);
    AddText(kit, Vec3(1900, 1, 1080), "Koi pond", 40.0f, 0xFFFFFFFFu);
    AddText(kit, Vec3(590, 1, 1440), "Perennial bed", 32.0f, 0xFFFFF0C0u);
    AddText(kit, Vec3(1344, 1, 110), "Welcome", 48.0f, 0xFFFFFFFFu);
}

void CameraPath(LandscapeKit& kit)
{
    // A stroll in through the gate, past the beds and round the pond, back to the street.
    auto* camera = kit.Make<LiveviewCamera>(ClassIds::LiveviewCamera);
    const std::vector<Vec3> walk = {Vec3(1344, 0, 120),  Vec3(1330, 0, 500),  Vec3(1200, 0, 900),
                                    Vec3(900, 0, 1000),  Vec3(1000, 0, 1450), Vec3(1500, 0, 1480),
                                    Vec3(2250, 0, 1000), Vec3(2000, 0, 450),  Vec3(1500, 0, 300)};
    const std::vector<float> directions = {0, -10, -60, 10, 90, 120, 200, 250, 300};
    camera->Init("Garden stroll", Points(walk), directions, Values(walk.size(), -8.0f), Values(walk.size(), 0.0f),
                 false);
    kit.Add(camera);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: brellow-sample DATA_FOLDER [PICTURE.png]\n");
        return 2;
    }
    MakerName() = "brellow-sample";
    const std::filesystem::path out = argv[1];
    LandscapeKit kit(std::string(BRELLOW_SOURCE_DIR) + "/");
    if (!kit.ok) {
        std::fprintf(stderr, "brellow-sample: no software device\n");
        return 1;
    }
    SculptGround(kit);
    GroundCover(kit);
    House(kit);
    WaterGarden(kit);
    Beds(kit);
    Boundaries(kit);
    Services(kit);
    Notes(kit);
    CameraPath(kit);
    for (int i = 0; i < 3; ++i)
        kit.Settle();
    // The view opens in perspective from above the street, looking over the lot to the house; its top-down camera
    // sees the whole lot.
    const std::string view = "[ViewSettings 0]=\nEye=1344.000000,3200.000000,1344.000000\nAt=1344.000000,0.000000,"
                             "1344.000000\n[ViewSettings 1]=\nEye=1344.000000,1000.000000,-300.000000\n"
                             "At=1344.000000,0.000000,1300.000000\nViewSetting=1\n";
    {
        MemoryDataStream input;
        input.SetData(reinterpret_cast<const uint8_t*>(view.data()), static_cast<uint32_t>(view.size()));
        PropertyStream stream(&input);
        SceneShell::Get().LoadViewSettings(stream);
    }
    const std::vector<uint8_t> bytes = kit.scene->SaveToMemory();
    if (!WriteFile(out / "sample" / "Sample Garden.qdt", bytes))
        return 1;
    if (argc == 3) {
        kit.settings->gridSnap = false;
        kit.Walkthrough(true);
        const Image32 frame = kit.Render(Vec3(1344, 1000, -300), Vec3(1344, 0, 1300), 0.9f);
        const Image32 walk = kit.Render(Vec3(1344, 66, 150), Vec3(1500, 40, 1000), 0.9f);
        const Image32 back = kit.Render(Vec3(2600, 500, 300), Vec3(1700, 0, 1500), 0.9f);
        WritePng(std::string(argv[2]) + ".back.png", back);
        kit.Walkthrough(false);
        if (!WritePng(argv[2], frame) || !WritePng(std::string(argv[2]) + ".walk.png", walk))
            return 1;
    }
    std::printf("brellow-sample: wrote the sample garden into %s\n", (out / "sample").c_str());
    return 0;
}
