// Ground records in landscape files: save, open and save again give the same file; damaged records of each class
// load as the designed defaults without a crash, an infinite mapping or a huge allocation.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/TestRowFactories.h"
#include "core/geometry/GeometricQueries.h"
#include "core/text/StringList.h"
#include "engine/resources/Texture.h"
#include "tests/objects/terrain/LandscapeText.h"
#include "tests/objects/terrain/ground/GroundTestSupport.h"

namespace {

// These tests carry ground objects through their stored form and check what comes back. Whole
// documents go through SaveToMemory and OpenFromMemory, while single damaged records are written
// as text, read by FromRecord and then added to the scene. Settle has to run after objects are
// added or a document is opened, before heights or profiles are read, because the terrain takes up
// the changes there. Files are compared through SortedRecords, so the order of objects in a file
// does not count.
class GroundRecordsTest : public GroundFixture
{
};

// NaN and both infinities fail alike, and the first such entry ends the search.
bool Finite(const Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.At(r, c)))
                return false;
    return true;
}

// An empty box passes before its corners are looked at, since a region without a usable outline
// has no extent to judge.
bool FiniteOrEmpty(const Box& box)
{
    if (box.IsEmpty())
        return true;
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

} // namespace

TEST_F(GroundRecordsTest, SaveOpenSaveGivesEqualFiles)
{
    // The three regions cover a raised, a lowered and a flat one; the last leaves height and taper
    // unset.
    AddRegion(Square(300, 300, 360), 30.0f, 20.0f);
    AddRegion(Square(900, 300, 240), -18.0f, 80.0f);
    AddRegion(Square(1500, 900, 200));
    AddPath(Vec3List{Vec3(200, 0, 1200), Vec3(700, 0, 1400), Vec3(1300, 0, 1200)}, {36, 72, 48});
    AddOverlay(Vec3(1800, 0, 1800), 480, 480, true, false, true, 0.5f);
    Settle();
    // The heights are taken before saving, so the later comparison shows that the relief is built
    // again from the records alone.
    const std::vector<int16_t> relief = Ground().Heights();
    const std::vector<uint8_t> first = scene->SaveToMemory();
    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "ground.qdt"));
    Settle();
    EXPECT_EQ(Ground().Heights(), relief);
    const std::vector<uint8_t> second = scene->SaveToMemory();
    // Equal but for the objects' own handles, which a new document gives anew, and the order of the path and the
    // overlay: both keep the middle of the band, and the list puts the later of equal priorities first.
    EXPECT_EQ(SortedRecords(first), SortedRecords(second));
}

TEST_F(GroundRecordsTest, DamagedRecordsLoadAsTheDesignedDefaults)
{
    // A sound right triangle with legs of 200 units, shared by the cases whose damage lies in
    // another key, so that the outline cannot be what stops the profile.
    const std::string shapeOf3 = "Closed=1\nNumData=0\nNumPoints=3\nP0=100,0,100,1,1000\nP1=100,0,300,1,1001\n"
                                 "P2=300,0,300,1,1002\n";
    struct Case
    {
        const char* name;
        // Points at the id variable, which is read only when the case runs.
        int* classId;
        std::string text;
        // Whether GetTerrainDeltas gives a profile once the terrain has settled.
        bool buildsProfile;
    };
    // A profile needs a usable outline and a usable height other than 0. "size zero" has the good
    // triangle but no height, so it expects none; "huge height" still counts as a height and
    // expects one. The counts of 2147483647 are the largest 32-bit int, with no points behind
    // them.
    const std::vector<Case> cases = {
        {"empty record", &ClassIds::Region, "", false},
        {"empty texture", &ClassIds::Region, "GroundTexture=\nTopologyHeight=20\n" + shapeOf3, true},
        {"two distinct points", &ClassIds::Region,
         "TopologyHeight=20\nClosed=1\nNumData=0\nNumPoints=3\nP0=100,0,100,1,1\nP1=100,0,100,1,2\nP2=300,0,300,1,3\n",
         false},
        {"huge point count", &ClassIds::Region, "TopologyHeight=20\nClosed=1\nNumData=0\nNumPoints=2147483647\n",
         false},
        {"huge channel count", &ClassIds::Region, "TopologyHeight=20\nClosed=1\nNumData=2147483647\nNumPoints=3\n",
         false},
        {"height not a number", &ClassIds::Region, "TopologyHeight=nan\n" + shapeOf3, false},
        {"huge height", &ClassIds::Region, "TopologyHeight=1e30\nTopologyTaper=-1e30\n" + shapeOf3, true},
        {"size zero", &ClassIds::Region, "MaterialSize=0\n" + shapeOf3, false},
        {"path without widths", &ClassIds::Path,
         "Closed=0\nNumData=0\nNumPoints=2\nP0=100,0,100,0,1\nP1=400,0,100,0,2\n", false},
        {"path of one point", &ClassIds::Path, "Closed=0\nNumData=1\nNumPoints=1\nP0=100,0,100,0,1\n", false},
        {"overlay without sides", &ClassIds::Overlay, "Pos=500,0,500\nTexture=data\\overlay\\compass.tga\n", false},
        {"overlay wide", &ClassIds::Overlay, "Pos=500,0,500\nWidth=1e30\nLength=1e30\n", false},
        {"overlay not a number", &ClassIds::Overlay, "Pos=nan,0,inf\nWidth=nan\nLength=-inf\nAngle=nan\n", false},
        {"overlay missing picture", &ClassIds::Overlay, "Texture=data\\overlay\\none.tga\nWidth=240\nLength=240\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Paths and overlays are read through Region too, which works because both classes derive
        // from it. The two leading keys are the ones a saved record begins with.
        auto* region = FromRecord<Region>(*c.classId, "Index=-1\nMagic=0\n" + c.text);
        scene->AddObject(region, true);
        Settle();
        EXPECT_TRUE(Finite(region->GetMaterialMapping()));
        EXPECT_TRUE(Finite(region->GetMaskMapping()));
        EXPECT_TRUE(FiniteOrEmpty(region->GetBounds()));
        // A record may leave no mask at all. Where there is one, its size stays within 512 texels
        // a side even for the overlay of 1e30 units.
        if (Texture* mask = region->GetMaskTexture()) {
            EXPECT_LE(mask->GetWidth(), 512);
            EXPECT_LE(mask->GetHeight(), 512);
        }
        EXPECT_EQ(region->GetTerrainDeltas() != nullptr, c.buildsProfile);
        // Its material list entry is made without a crash; the title is an argument, never a format.
        const PriceList list = MaterialList();
        (void)list;
        // Each case takes its object away again, so no relief or list entry reaches the next one.
        scene->DeleteObject(region, true);
        Settle();
    }
    // An empty texture name gives no texture and an item named by the fill alone.
    auto* bare = FromRecord<Region>(ClassIds::Region, "Index=-1\nMagic=0\nGroundTexture=data\\%s%n\n" + shapeOf3);
    scene->AddObject(bare, true);
    // The item takes the texture's name without its folder. Used as a printf format, %s and %n
    // would reach for arguments nobody passed.
    EXPECT_NE(MaterialList().FindItem("Landscaping", "%s%n (Fill Region)"), nullptr);
    bare->SetGroundTexture("");
    EXPECT_EQ(bare->GetGroundTexture(), nullptr);
    EXPECT_NE(MaterialList().FindItem("Landscaping", "Fill Region"), nullptr);
}

TEST_F(GroundRecordsTest, TheLandscapeFuzzSeedsOfGroundObjectsOpen)
{
    const std::filesystem::path seeds = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "scene_open";
    int opened = 0;
    for (const char* name : {"ground_regions.qdt", "ground_path.qdt", "ground_overlay.qdt", "ground_hostile.qdt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(seeds / name, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A file that
        // failed to open yields no bytes and stops at the next check.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), name));
        Settle();
        const PriceList list = MaterialList();
        (void)list;
        EXPECT_NE(scene->GetTerrain(), nullptr);
        ++opened;
    }
    EXPECT_EQ(opened, 4);
}

TEST_F(GroundRecordsTest, TheMaterialRowMakesOneSquareRegionPerTextureThatSavesAndReopensEqual)
{
    for (const char* name : {"data/region/a.jpg", "data/region/b.jpg", "data/region/c.png", "data/region/d.jpg"})
        WritePicture(name, 8, 8);
    const TestRowFactories::Factory* make = TestRowFactories::Find("Region");
    ASSERT_NE(make, nullptr);
    StringList textures;
    // The scratch folder receives only data/default from the fixture, so this folder holds just
    // the four pictures written above.
    files->ListFiles(0, "data\\region\\", textures);
    ASSERT_EQ(textures.size(), 4u);
    // Placed as the Test menu places them: 60 units apart, wrapping at 2688.
    Vec3 at(2640, 0, 0);
    std::vector<Region*> made;
    for (const std::string& texture : textures) {
        Object* object = (*make)(texture, at);
        ASSERT_NE(object, nullptr);
        scene->AddObject(object, false);
        made.push_back(dynamic_cast<Region*>(object));
        ASSERT_NE(made.back(), nullptr);
        at.x += 60.0f;
        // The first step goes from 2640 to 2700, past the limit, so the second square starts at x
        // 0, z 60 and the third at x 60, z 60.
        if (at.x >= 2688.0f) {
            at.x = 0.0f;
            at.z += 60.0f;
        }
    }
    Settle();
    EXPECT_EQ(made[0]->GetGroundTextureName(), textures[0]);
    EXPECT_NEAR(made[1]->GetBounds().min.x, 0.0f, 1e-3f);
    EXPECT_NEAR(made[1]->GetBounds().min.z, 60.0f, 1e-3f);
    // Each square has sides of 48 units, an area of 2304.
    EXPECT_NEAR(PolygonArea(made[2]->GetOutline()), 48.0f * 48.0f, 1.0f);
    const std::vector<uint8_t> first = scene->SaveToMemory();
    // The pointers in made belong to the document being replaced and are not used from here on.
    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "materials.qdt"));
    Settle();
    // The squares, added in one go, share their priority: the reopened list may hold them in another order.
    EXPECT_EQ(SortedRecords(scene->SaveToMemory()), SortedRecords(first));
}
