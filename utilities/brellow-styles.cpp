// Writes the pond and house styles the wizards paste: each a group of objects built through the program's own
// classes on a new landscape and written as the program copies a selection ("FileVersion" 202 and one
// "[SceneObjects]" block), so that they open as the program wrote them; beside each its catalogue preview, a frame
// of the group on the software device, and each folder's resource info.
//
// Usage: brellow-styles DATA_FOLDER (the models and textures the objects use are read from the source tree's data)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/GoldenImages.h"
#include "utilities/LandscapeKit.h"
#include "utilities/LandscapeParts.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

using namespace maker;

namespace {

// The middle of the new landscape's terrain: every group is built around it.
constexpr float kMid = 1344.0f;

constexpr const char* kLily = "data\\plant2\\Water Lily.ism";
constexpr const char* kCattail = "data\\plant2\\Cattail.ism";
constexpr const char* kIris = "data\\plant2\\Yellow Flag Iris.ism";
constexpr const char* kHosta = "data\\plant\\Hosta.ism";
constexpr const char* kDaylily = "data\\plant\\Daylily.ism";
constexpr const char* kBoxwood = "data\\shrub\\Boxwood.ism";
constexpr const char* kJuniper = "data\\shrub\\Creeping Juniper.ism";
constexpr const char* kBoulder = "data\\rock\\model\\rock2.ism";
constexpr const char* kSlab = "data\\rock\\model\\rock3.ism";
constexpr const char* kStandingStone = "data\\rock\\model\\rock4.ism";

// ---- Ponds

// The kidney: an ellipse pinched in on its northern side.
float Kidney(float a)
{
    // The angle is in radians, and d is its distance from a quarter turn, the northern point. It
    // is not wrapped round: by a = 0 the pinch has all but died out (0.998) and at a full turn it
    // is gone (1.0), so the outline closes with a step of only about 0.002.
    const float d = a - 1.5707963f;
    // A bell-shaped dip taken off a factor of 1. At d = 0 the factor is 0.5, at d = 0.5 it is 1 -
    // 0.5 * exp(-0.56), about 0.71, and on the far side practically 1. A larger divisor than 0.45
    // widens the pinch.
    return 1.0f - 0.5f * std::exp(-d * d / 0.45f);
}

// Builds the first pond style. Like the other builders here it returns what it added, and main
// takes both the group's bounds and the written file from that list alone, so an object that is
// added to the kit but not pushed into the list is missing from the style.
std::vector<Object*> KidneyPond(LandscapeKit& kit)
{
    std::vector<Object*> made;
    made.push_back(AddPond(kit, Blob(Vec3(kMid, 0, kMid), 170.0f, 110.0f, 16, Kidney), 0.0f, 24.0f, true));
    // The lilies stand in the water, south of the pinch or out in the eastern lobe. The third, 95
    // east and 10 north, is well inside the ellipse of 170 by 110: 0.31 + 0.01 is below 1.
    made.push_back(AddPlant(kit, kLily, Vec3(kMid - 70, 0, kMid - 30)));
    made.push_back(AddPlant(kit, kLily, Vec3(kMid + 60, 0, kMid - 45)));
    made.push_back(AddPlant(kit, kLily, Vec3(kMid + 95, 0, kMid + 10)));
    made.push_back(AddPlant(kit, kCattail, Vec3(kMid - 175, 0, kMid + 60)));
    made.push_back(AddPlant(kit, kCattail, Vec3(kMid - 150, 0, kMid + 95)));
    made.push_back(AddPlant(kit, kIris, Vec3(kMid + 150, 0, kMid + 80)));
    made.push_back(AddPlant(kit, kIris, Vec3(kMid + 185, 0, kMid + 30)));
    // The hosta grows in the pinch. At 30 west and 100 north it would lie inside the plain ellipse
    // (0.03 + 0.83 is below 1), so a shallower pinch in Kidney can put it into the water.
    made.push_back(AddPlant(kit, kHosta, Vec3(kMid - 30, 0, kMid + 100)));
    made.push_back(AddPlant(kit, kDaylily, Vec3(kMid + 40, 0, kMid + 115)));
    made.push_back(AddRock(kit, kBoulder, Vec3(kMid - 205, 0, kMid - 10), RockBorder::kDefaultTexture));
    made.push_back(AddRock(kit, kStandingStone, Vec3(kMid + 120, 0, kMid + 115), RockBorder::kDefaultTexture));
    made.push_back(AddRock(kit, kSlab, Vec3(kMid + 10, 0, kMid - 140), RockBorder::kDefaultTexture));
    return made;
}

// Builds the second pond style. Its parts are placed by separate offsets from kMid and not from
// one another, so moving the pond means moving the stream's end with it, and moving the waterfall
// means moving the stream's start.
std::vector<Object*> StreamPond(LandscapeKit& kit)
{
    std::vector<Object*> made;
    // One texture for the pond's edge and the three rocks, so that they look like the same stone.
    const char* stone = "data\\rock\\rock31.jpg";
    // The factor 1 + 0.08 * sin(3a) swings between 0.92 and 1.08 three times in a turn, which
    // gives a slightly uneven shore. It repeats exactly after a full turn, so the outline closes
    // without a step.
    made.push_back(AddPond(
        kit,
        Blob(Vec3(kMid - 40, 0, kMid - 40), 150.0f, 105.0f, 14, [](float a) { return 1.0f + 0.08f * std::sin(3 * a); }),
        0.0f, 30.0f, true, stone));
    // The stream runs down from the waterfall in the north-east into the pond's north-eastern shore.
    made.push_back(AddStream(kit,
                             {Vec3(kMid + 230, 0, kMid + 210), Vec3(kMid + 170, 0, kMid + 150),
                              Vec3(kMid + 120, 0, kMid + 110), Vec3(kMid + 70, 0, kMid + 40)},
                             42.0f));
    // The waterfall stands 20 east and 25 north of the stream's first point, so that the stream
    // appears to begin at its foot.
    made.push_back(AddModel<Waterfall>(kit, ClassIds::Waterfall, "data\\waterfall\\waterfall5.ism",
                                       Vec3(kMid + 250, 0, kMid + 235)));
    made.push_back(AddPlant(kit, kLily, Vec3(kMid - 90, 0, kMid - 60)));
    made.push_back(AddPlant(kit, kLily, Vec3(kMid - 10, 0, kMid - 90)));
    made.push_back(AddPlant(kit, kIris, Vec3(kMid - 200, 0, kMid + 10)));
    made.push_back(AddPlant(kit, kCattail, Vec3(kMid + 90, 0, kMid - 110)));
    made.push_back(AddPlant(kit, kJuniper, Vec3(kMid + 230, 0, kMid + 120)));
    made.push_back(AddPlant(kit, kHosta, Vec3(kMid + 100, 0, kMid + 210)));
    made.push_back(AddRock(kit, kBoulder, Vec3(kMid + 190, 0, kMid + 260), stone));
    made.push_back(AddRock(kit, kBoulder, Vec3(kMid + 300, 0, kMid + 190), stone));
    made.push_back(AddRock(kit, kSlab, Vec3(kMid - 180, 0, kMid - 110), stone));
    return made;
}

// Builds the third pond style, a rectangle of 300 by 200 with a fountain at its centre and a
// boxwood off each corner.
std::vector<Object*> FormalPond(LandscapeKit& kit)
{
    std::vector<Object*> made;
    // The corners run south-west, north-west, north-east, south-east, clockwise seen from above
    // with x to the east and z to the north. The house and deck outlines below go round the same
    // way; keep to it when adding one.
    const std::vector<Vec3> square = {Vec3(kMid - 150, 0, kMid - 100), Vec3(kMid - 150, 0, kMid + 100),
                                      Vec3(kMid + 150, 0, kMid + 100), Vec3(kMid + 150, 0, kMid - 100)};
    made.push_back(AddPond(kit, Points(square), 1.0f, 18.0f, true, "data\\rock\\rock32.jpg", 10.0f));
    made.push_back(AddModel<Fountain>(kit, ClassIds::Fountain, "data\\fountain\\tier2.ism", Vec3(kMid, 0, kMid)));
    made.push_back(AddPlant(kit, kLily, Vec3(kMid - 95, 0, kMid - 50)));
    made.push_back(AddPlant(kit, kLily, Vec3(kMid + 95, 0, kMid + 50)));
    // Each corner is pushed outwards from the middle to clear the pond's edge: 150 * 1.22 = 183
    // and 100 * 1.3 = 130, so a shrub stands 33 further out in x and 30 in z. The shrubs follow if
    // the corners are changed.
    for (const Vec3& corner : square)
        made.push_back(
            AddPlant(kit, kBoxwood, Vec3(kMid + (corner.x - kMid) * 1.22f, 0, kMid + (corner.z - kMid) * 1.3f)));
    return made;
}

// ---- Houses

// A one-storey house with a front door, windows all round, a French door to the deck at the back and house
// lights beside both doors.
std::vector<Object*> DemoHouse(LandscapeKit& kit)
{
    // The walls' lines, 480 by 300 around kMid. Each door, window and light below has one
    // coordinate on one of these lines; the other is a plain number along the wall and has to be
    // checked by hand when the house changes size. The front lights, for example, sit 44 to either
    // side of the door at 1344.
    const float w = 1104, e = 1584, s = 1194, n = 1494;
    std::vector<Object*> made =
        AddHouse(kit, {Vec3(w, 0, s), Vec3(w, 0, n), Vec3(e, 0, n), Vec3(e, 0, s)}, 108.0f, 30.0f,
                 Building::kDefaultRoofTexture, Building::kDefaultWallTexture, Building::kDefaultTrimColor, {},
                 {{ClassIds::Door, "data\\building\\door\\door1.ism", Vec3(1344, 0, s)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1200, 0, s)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1488, 0, s)},
                  {ClassIds::Window, "data\\building\\window\\window2.ism", Vec3(w, 0, 1344)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(e, 0, 1290)},
                  {ClassIds::Window, "data\\building\\window\\window3.ism", Vec3(e, 0, 1420)},
                  {ClassIds::Door, "data\\building\\door\\door3.ism", Vec3(1420, 0, n)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1220, 0, n)},
                  {ClassIds::BuildingLight, "data\\building\\light\\House Light5.ism", Vec3(1300, 0, s)},
                  {ClassIds::BuildingLight, "data\\building\\light\\House Light5.ism", Vec3(1388, 0, s)},
                  {ClassIds::BuildingLight, "data\\building\\light\\House Light1.ism", Vec3(1490, 0, n)}});
    // The deck's first and last corners lie on the back wall's line, so it meets the house, and
    // its span from 1290 to 1560 takes in the back door at 1420. The single point after the height
    // is the middle of the outer edge: (1290 + 1560) / 2 = 1425. AddDeck returns several objects,
    // and all of them have to join the list.
    for (Object* object : AddDeck(kit, {Vec3(1290, 0, n), Vec3(1290, 0, 1650), Vec3(1560, 0, 1650), Vec3(1560, 0, n)},
                                  "data\\deck_fence\\wood1.jpg", 24.0f, Vec3(1425, 0, 1650)))
        made.push_back(object);
    return made;
}

// A brick ranch house on an L, its gables east and south, with a cedar deck in the inner corner.
std::vector<Object*> RanchHouse(LandscapeKit& kit)
{
    // The outline is a block of 600 by 420 with its north-western corner, 300 by 180, left out.
    // The walls that face this notch are z = 1404 and x = 1344; the back door is on the first and
    // a window on the second.
    std::vector<Object*> made =
        AddHouse(kit,
                 {Vec3(1044, 0, 1164), Vec3(1044, 0, 1404), Vec3(1344, 0, 1404), Vec3(1344, 0, 1584),
                  Vec3(1644, 0, 1584), Vec3(1644, 0, 1164)},
                 96.0f, 24.0f, "data\\building\\roof\\roof20.jpg", "data\\building\\wall\\wall2.jpg", 0xFFF2EEE4u, {},
                 {{ClassIds::Door, "data\\building\\door\\door2.ism", Vec3(1440, 0, 1164)},
                  {ClassIds::Window, "data\\building\\window\\window2.ism", Vec3(1200, 0, 1164)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1330, 0, 1164)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1560, 0, 1164)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1044, 0, 1284)},
                  {ClassIds::Window, "data\\building\\window\\window3.ism", Vec3(1644, 0, 1300)},
                  {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1644, 0, 1470)},
                  {ClassIds::Door, "data\\building\\door\\door3.ism", Vec3(1200, 0, 1404)},
                  {ClassIds::Window, "data\\building\\window\\window2.ism", Vec3(1344, 0, 1500)},
                  {ClassIds::BuildingLight, "data\\building\\light\\House Light2.ism", Vec3(1400, 0, 1164)},
                  {ClassIds::BuildingLight, "data\\building\\light\\House Light2.ism", Vec3(1480, 0, 1164)},
                  {ClassIds::BuildingLight, "data\\building\\light\\House Light1.ism", Vec3(1280, 0, 1404)}},
                 0xFFFFD8A0u);
    // The deck lies in the notch and touches both inner walls, along z = 1404 and x = 1344. Its
    // single point is therefore on the western edge, one of the two that are free of the house.
    for (Object* object :
         AddDeck(kit, {Vec3(1104, 0, 1404), Vec3(1104, 0, 1560), Vec3(1344, 0, 1560), Vec3(1344, 0, 1404)},
                 "data\\deck_fence\\cedar1.jpg", 18.0f, Vec3(1104, 0, 1480), 42.0f))
        made.push_back(object);
    return made;
}

// A small cottage of cedar shingles under a steep roof with gable ends, and a front porch deck.
std::vector<Object*> Cottage(LandscapeKit& kit)
{
    const float w = 1194, e = 1494, s = 1224, n = 1464;
    // The list {1, 0, 1, 0} has as many values as the outline has corners; the two houses above
    // pass an empty list in its place.
    std::vector<Object*> made = AddHouse(
        kit, {Vec3(w, 0, s), Vec3(w, 0, n), Vec3(e, 0, n), Vec3(e, 0, s)}, 96.0f, 50.0f,
        "data\\building\\roof\\roof33.jpg", "data\\building\\wall\\wall5.jpg", 0xFFFFFFFFu, {1.0f, 0.0f, 1.0f, 0.0f},
        {{ClassIds::Door, "data\\building\\door\\door1.ism", Vec3(1344, 0, s)},
         {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1260, 0, s)},
         {ClassIds::Window, "data\\building\\window\\window1.ism", Vec3(1428, 0, s)},
         {ClassIds::Window, "data\\building\\window\\window3.ism", Vec3(w, 0, 1344)},
         {ClassIds::Window, "data\\building\\window\\window3.ism", Vec3(e, 0, 1344)},
         {ClassIds::Window, "data\\building\\window\\window2.ism", Vec3(1344, 0, n)},
         {ClassIds::BuildingLight, "data\\building\\light\\House Light1.ism", Vec3(1310, 0, s)}});
    // Here the deck is in front, so its northern edge is the one on the house's wall, and its
    // single point is the middle of the southern edge, in line with the front door at 1344.
    for (Object* object : AddDeck(kit, {Vec3(1254, 0, 1104), Vec3(1254, 0, s), Vec3(1434, 0, s), Vec3(1434, 0, 1104)},
                                  "data\\deck_fence\\weathered1.jpg", 18.0f, Vec3(1344, 0, 1104), 42.0f))
        made.push_back(object);
    return made;
}

// One row of main's table: where a style goes, what it is called, how it is built and from where
// its preview is seen.
struct StyleMade
{
    // Below the output folder, with backslashes, which main turns into slashes. Its first letter
    // also picks the catalogue group.
    const char* folder;
    // Also the stem of the .sty file's name, so two styles in one folder need different titles.
    const char* title;
    const char* description;
    // A plain function pointer: a builder can't carry state of its own and gets all it needs from
    // the kit.
    std::vector<Object*> (*build)(LandscapeKit&);
    // The preview's eye, from the group's middle.
    Vec3 eye;
};

} // namespace

// Builds, renders and writes the styles one after the other on a single landscape, then writes one
// resource info for each folder. Returns 2 for a wrong command line and 1 when the device is not
// available or an output failed.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-styles DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-styles";
    const std::filesystem::path out = argv[1];
    LandscapeKit kit(std::string(BRELLOW_SOURCE_DIR) + "/");
    if (!kit.ok) {
        std::fprintf(stderr, "brellow-styles: no software device\n");
        return 1;
    }
    // The eyes all have a negative z, so the groups are seen from the south, the side on which the
    // houses have their front doors.
    const StyleMade styles[] = {
        {"pond", "Pond Style1", "A kidney pond with a rock edge, water plants and rocks", KidneyPond,
         Vec3(0, 330, -420)},
        {"pond", "Pond Style2", "A pond fed by a stream from a waterfall", StreamPond, Vec3(-60, 420, -520)},
        {"pond", "Pond Style3", "A formal pond with a tiered fountain", FormalPond, Vec3(0, 330, -430)},
        {"building\\style\\demo", "demo house style", "A one-storey house with a deck and house lights", DemoHouse,
         Vec3(-480, 520, -860)},
        {"building\\style", "ranch house style", "A brick ranch house on an L with a cedar deck", RanchHouse,
         Vec3(-520, 560, -960)},
        {"building\\style", "cottage style", "A shingled cottage with a front porch deck", Cottage,
         Vec3(-400, 420, -740)},
    };
    bool ok = true;
    std::vector<std::pair<std::string, std::vector<Described>>> infos;
    // Filled completely before the loop below, which passes on c_str() pointers into these
    // strings. Adding names during that loop could move the strings and leave earlier pointers
    // dangling.
    std::vector<std::string> files;
    for (const StyleMade& style : styles)
        files.push_back(std::string(style.title) + ".sty");
    for (size_t i = 0; i < std::size(styles); ++i) {
        const StyleMade& style = styles[i];
        // The landscape is shared by all the styles, so the previous group has to go before the
        // next is built, or it would stand in the next preview.
        kit.ClearObjects();
        const std::vector<Object*> made = style.build(kit);
        // Comes after the whole group is in place and before its bounds, its frame and its file
        // are taken, so that all three are of the same state.
        kit.Settle();
        // On Linux a backslash is an ordinary character in a file name: without the change
        // "building\style\demo" would become one oddly named folder instead of three nested ones.
        std::string folderName = style.folder;
        for (char& c : folderName)
            if (c == '\\')
                c = '/';
        const std::filesystem::path folder = out / folderName;
        Box bounds;
        for (Object* object : made)
            bounds.Extend(object->GetBounds());
        // The middle of the group's own box on the ground, not kMid, since the groups do not lie
        // evenly around that point. With y at 0, the eye's height counts from the ground level.
        const Vec3 middle((bounds.min.x + bounds.max.x) * 0.5f, 0.0f, (bounds.min.z + bounds.max.z) * 0.5f);
        // The preview shows the group as the walkthrough does, without the snap grid.
        kit.settings->gridSnap = false;
        // Walkthrough mode is on for the frame only and is off again before the group is written
        // and the next one built.
        kit.Walkthrough(true);
        const Image32 frame = kit.Render(middle + style.eye, middle + Vec3(0, 10, 0), 0.55f);
        kit.Walkthrough(false);
        // After a first failure the && skips all further writing, though the remaining styles are
        // still built and rendered.
        ok = ok && WriteFile(folder / files[i], kit.ObjectsFile(made)) &&
             EmitPreview(folder, style.title, SquarePreview(frame, kPreviewSide));
        // When this variable names a folder, the whole frame is also kept there under the style's
        // title, for a closer look than the small preview allows. The outcome does not count
        // towards ok.
        if (const char* look = std::getenv("BRELLOW_STYLE_PICTURES"))
            WritePng(std::string(look) + "/" + style.title + ".png", frame);
        // Rows are gathered by exact folder, in the order in which the folders first appear. A
        // nested folder counts as its own, so the demo house is not listed with the ranch house
        // and the cottage.
        auto info =
            std::find_if(infos.begin(), infos.end(), [&](const auto& entry) { return entry.first == folderName; });
        if (info == infos.end()) {
            infos.push_back({folderName, {}});
            // push_back may have moved the vector's storage, so the iterator is taken anew, at the
            // entry just added.
            info = infos.end() - 1;
        }
        // Only "pond" starts with a p in the table; a new folder with that first letter would be
        // listed under the ponds as well.
        info->second.push_back(
            {files[i].c_str(), style.folder[0] == 'p' ? "Pond Styles" : "House Styles", style.description});
    }
    for (const auto& [folderName, rows] : infos) {
        const std::filesystem::path folder = out / folderName;
        // The info takes the name of the last folder in the path: pond/pond.inf,
        // building/style/demo/demo.inf and building/style/style.inf.
        ok = ok && EmitInf(folder / (folder.filename().string() + ".inf"), rows);
    }
    if (!ok)
        return 1;
    std::printf("brellow-styles: wrote the pond and house styles into %s\n", out.c_str());
    return 0;
}
