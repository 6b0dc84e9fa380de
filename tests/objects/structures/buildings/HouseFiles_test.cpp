// The records of houses in landscapes: the six keys then the outline, saved, opened and saved again to the same
// bytes; older and damaged records open with their designed defaults; the material list's line; the house's panel
// rows and property texts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/properties/PropList.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "objects/structures/buildings/HouseBuilder.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/structures/BuildingsFixture.h"

namespace {

// The fixture builds houses in two ways: through the fixture's own calls and from hand-written
// record text. Both end in the same reading path, Open, after which the tests look at the houses
// found in the scene. Opening replaces the landscape, so Building pointers taken before an Open
// must not be used after it.
class HouseFilesTest : public BuildingsFixture
{
protected:
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // The cut runs from [DefaultProps] up to, but not including, [ViewSettings. A text that lacks
    // either mark, or has them in the other order, comes back unchanged.
    static std::string WithoutDefaults(const std::string& file)
    {
        std::string text = file;
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
    bool Open(const std::string& text)
    {
        // The fixture settles even when the open fails, so callers may look at the houses straight
        // after this returns.
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "houses.qdt");
        Settle();
        return opened;
    }
    // The object records of the landscape without their own handles, sorted.
    static std::vector<std::string> Objects(const std::string& file)
    {
        // Without a defaults section this is npos, the largest value, so the loop below then runs
        // on to the end of the text.
        const size_t end = file.find("[DefaultProps]");
        std::vector<std::string> records;
        for (size_t at = file.find("[Class]="); at != std::string::npos && at < end;) {
            const size_t next = file.find("[Class]=", at + 1);
            // The last record before the defaults has its successor beyond them or none at all, so
            // the smaller of the two positions bounds it.
            std::string record = file.substr(at, std::min(next, end) - at);
            const size_t line = record.find('\n');
            // This is the end of the third line. The erase then takes out lines two and three with
            // their line breaks: "[Class]=Building, Index=1, Magic=1, Index=-1" becomes
            // "[Class]=Building, Index=-1". The second Index and Magic pair stays and is compared.
            const size_t magic = record.find('\n', record.find('\n', line + 1) + 1);
            if (line != std::string::npos && magic != std::string::npos)
                record.erase(line + 1, magic - line);
            records.push_back(record);
            at = next;
        }
        // Sorting makes the comparison independent of the order in which a save writes the
        // objects.
        std::sort(records.begin(), records.end());
        return records;
    }
    std::vector<Building*> Houses() { return OfClass<Building>(ClassIds::Building); }
    // Every vertex of the house's model is a number.
    static bool FiniteModel(Building* house)
    {
        // These points are whole numbers and cannot hold NaN, so the two extreme values of long
        // count as broken here. The loop further down checks the unrounded positions themselves.
        for (const auto& p : SortedModelPoints(house))
            for (long c : p)
                if (c == std::numeric_limits<long>::min() || c == std::numeric_limits<long>::max())
                    return false;
        std::vector<Mesh*> meshes;
        house->GetModel()->CollectMeshes(meshes);
        for (Mesh* mesh : meshes)
            for (const MeshVertex& v : VerticesOfMesh(*mesh))
                if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z))
                    return false;
        return true;
    }
    // A house record with the handle, the keys text and the points.
    static std::string Record(int index, const std::string& keys, const std::vector<Vec3>& points)
    {
        // The index serves as both halves of the record's own handle, so records joined into one
        // file need different indices. The keys text must be empty or end in a line break, because
        // Closed=1 follows it directly.
        std::string record = "[Class]=Building\nIndex=" + std::to_string(index) + "\nMagic=" + std::to_string(index) +
                             "\nIndex=-1\nMagic=0\n" + keys +
                             "Closed=1\nNumData=1\nNumPoints=" + std::to_string(points.size()) + "\n";
        char line[160];
        for (size_t i = 0; i < points.size(); ++i) {
            // The last field numbers the points from 1000, so the second point of a line at z =
            // 600 reads "P1=640,0,600,1.000000,1001". %g keeps six significant digits and writes
            // NaN as text, which lets a test put such a value into a file.
            std::snprintf(line, sizeof(line), "P%zu=%g,%g,%g,1.000000,%zu\n", i, static_cast<double>(points[i].x),
                          static_cast<double>(points[i].y), static_cast<double>(points[i].z), 1000 + i);
            record += line;
        }
        return record;
    }
};

} // namespace

TEST_F(HouseFilesTest, AHouseSavesItsSixKeysThenItsOutlineAndOpensToTheSameBytes)
{
    // The channel holds one value per wall, with 1 marking a gable: here the first and third
    // walls.
    Building* house = MakeHouse({RectangleOutline(600, 600, 240, 360), {1, 0, 1, 0}});
    // In decimal this is 0xFFFF0000, the number expected again after the open.
    house->SetPropertyText(Building::kPropTrimColor, "4294901760", nullptr);
    MakeHouse({LOutline(1200, 400), {}}, 30.0f);
    Settle();
    const std::string first = Saved();
    const size_t at = first.find("[Class]=Building\n");
    ASSERT_NE(at, std::string::npos);
    // One unbroken string checks the order of the keys as well as their values. Its NumPoints=4
    // keeps it from matching the other house, whose outline has a different number of points.
    const std::string keys =
        "RoofTexture=data\\building\\roof\\roof46.jpg\nWallTexture=data\\building\\wall\\wall1.jpg\n"
        "WallHeight=120.000000\nElevation=0.000000\nRoofPitch=45.000000\nTrimColor=4294901760\n"
        "Closed=1\nNumData=1\nNumPoints=4\nP0=";
    EXPECT_NE(first.find(keys, at), std::string::npos) << first.substr(at, 600);
    ASSERT_TRUE(Open(first));
    ASSERT_EQ(Houses().size(), 2u);
    // The rectangle is picked by its point count, so the test does not depend on the order in
    // which the houses come back.
    Building* rectangle = Houses()[0]->GetShape()->GetNumPoints() == 4 ? Houses()[0] : Houses()[1];
    EXPECT_EQ(rectangle->GetShape()->GetChannel(0).values, (std::vector<float>{1, 0, 1, 0}));
    EXPECT_TRUE(rectangle->GetShape()->GetChannel(0).perSegment);
    EXPECT_EQ(rectangle->GetTrimColor(), 0xFFFF0000u);
    for (Building* opened : Houses())
        EXPECT_TRUE(opened->LastBuildSucceeded());
    // The objects' own handles are numbered anew by each open; the rest is the same bytes.
    EXPECT_EQ(Objects(Saved()), Objects(first));
    // The second round starts from a file written by an opened scene, which shows that a value
    // does not drift with repeated saves.
    const std::string second = Saved();
    ASSERT_TRUE(Open(second));
    EXPECT_EQ(Objects(Saved()), Objects(second));
    // The seed is written without the default properties, so a change to those defaults alone
    // leaves it as it is.
    ExpectFuzzSeed("scene_open", "houses.qdt", WithoutDefaults(first));
}

TEST_F(HouseFilesTest, OlderAndPartialRecordsReadTheirDefaults)
{
    const std::vector<Vec3> square = RectangleOutline(600, 600, 200, 200);
    // Each case gives the keys as written and what the house must report afterwards. The flat flag
    // goes with a pitch of 0, which is also what a missing RoofPitch reads as, not the 45 degrees
    // of a newly made house.
    struct Case
    {
        const char* name;
        std::string keys;
        std::string roof;
        std::string wall;
        float wallHeight;
        float pitch;
        bool flat;
    };
    const Case cases[] = {
        {"no texture keys", "WallHeight=100\nElevation=0\nRoofPitch=30\nTrimColor=4294967295\n",
         Building::kDefaultRoofTexture, Building::kDefaultWallTexture, 100.0f, 30.0f, false},
        {"empty texture names", "RoofTexture=\nWallTexture=\nWallHeight=100\nElevation=0\nRoofPitch=30\n", "", "",
         100.0f, 30.0f, false},
        {"no pitch",
         "RoofTexture=data\\building\\roof\\roof46.jpg\nWallTexture=data\\building\\wall\\wall1.jpg\n"
         "WallHeight=100\nElevation=0\n",
         Building::kDefaultRoofTexture, Building::kDefaultWallTexture, 100.0f, 0.0f, true},
        {"no keys at all", "", Building::kDefaultRoofTexture, Building::kDefaultWallTexture, 0.0f, 0.0f, true},
        {"a name outside the data folder", "RoofTexture=..\\..\\etc\\passwd\nWallTexture=/etc/passwd\n",
         Building::kDefaultRoofTexture, Building::kDefaultWallTexture, 0.0f, 0.0f, true},
        // Files that are not there: the names stay, the registry's default texture stands in.
        {"missing texture files",
         "RoofTexture=data\\building\\roof\\gone.jpg\nWallTexture=data\\building\\wall\\gone.jpg\nWallHeight=100\n"
         "Elevation=0\nRoofPitch=30\n",
         "data\\building\\roof\\gone.jpg", "data\\building\\wall\\gone.jpg", 100.0f, 30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open("FileVersion=202\n[SceneObjects]=0\n" + Record(1, c.keys, square)));
        ASSERT_EQ(Houses().size(), 1u);
        Building* house = Houses()[0];
        EXPECT_EQ(house->GetRoofTextureName(), c.roof);
        EXPECT_EQ(house->GetWallTextureName(), c.wall);
        // The texture is null exactly when the expected name is empty. A name whose file is
        // missing still has a texture.
        EXPECT_EQ(house->GetRoofTexture() == nullptr, c.roof.empty());
        EXPECT_EQ(house->GetWallTexture() == nullptr, c.wall.empty());
        EXPECT_EQ(house->GetWallHeight(), c.wallHeight);
        EXPECT_EQ(house->GetRoofPitch(), c.pitch);
        ModelNode* roof = Node(house, "Roof");
        ASSERT_NE(roof, nullptr);
        if (c.flat) {
            ASSERT_EQ(roof->meshes.GetCount(), 1) << "one flat polygon, no fascia";
            // An upward normal shows that the flat polygon faces the sky; a reversed winding would
            // give -1.
            EXPECT_FLOAT_EQ(VerticesOfMesh(*roof->meshes[0])[0].normal.y, 1.0f);
        } else {
            // A pitched roof adds the fascia as a second mesh.
            EXPECT_EQ(roof->meshes.GetCount(), 2);
        }
        // An empty name is no texture: the material is plain white.
        if (c.wall.empty())
            for (Mesh* mesh : MeshesOf(Node(house, "Walls")))
                if (mesh->Material.SolidColor == 0)
                    EXPECT_EQ(mesh->Material.Texture, nullptr);
    }
}

TEST_F(HouseFilesTest, HostileRecordsOpenKeepTheirKeysAndBuildFiniteGeometryOrNone)
{
    const float nan = std::nanf("");
    std::vector<Vec3> line;
    // Six points 40 apart, from x = 600 to 800 at one z, enclose no area.
    for (int i = 0; i < 6; ++i)
        line.push_back({600.0f + 40.0f * static_cast<float>(i), 0, 600});
    const std::string objects =
        // Numbers that are none or huge.
        Record(1, "WallHeight=nan\nElevation=1e30\nRoofPitch=nan\nTrimColor=-1\n",
               RectangleOutline(600, 600, 200, 200)) +
        Record(2, "WallHeight=1e30\nElevation=nan\nRoofPitch=1e30\n", RectangleOutline(1000, 600, 200, 200)) +
        // Every point on one line, all points repeated, too few points, and a point that is no number.
        Record(3, "WallHeight=120\nRoofPitch=45\n", line) +
        Record(4, "WallHeight=120\nRoofPitch=45\n", {{900, 0, 900}, {900, 0, 900}, {900, 0, 900}, {900, 0, 900}}) +
        Record(5, "WallHeight=120\nRoofPitch=45\n", {{900, 0, 1100}, {1000, 0, 1100}}) +
        Record(6, "WallHeight=120\nRoofPitch=45\n",
               {{1200, 0, 1200}, {nan, 0, 1200}, {1400, 0, 1200}, {1400, 0, 1400}, {1200, 0, 1e30f}});
    const std::string file = "FileVersion=202\n[SceneObjects]=0\n" + objects;
    // The capture must exist before the open, since the first builds, and the lines they log,
    // happen during it.
    LogCapture log;
    ASSERT_TRUE(Open(file));
    // The checks below go by position, so houses[0] is record 1 and houses[5] is record 6.
    const std::vector<Building*> houses = Houses();
    ASSERT_EQ(houses.size(), 6u);
    for (Building* house : houses) {
        EXPECT_TRUE(FiniteModel(house));
        EXPECT_TRUE(std::isfinite(house->GetBaseHeight()));
    }
    // The stored values stay as read.
    EXPECT_TRUE(std::isnan(houses[0]->GetWallHeight()));
    EXPECT_EQ(houses[0]->GetElevation(), 1e30f);
    EXPECT_TRUE(std::isnan(houses[0]->GetRoofPitch()));
    EXPECT_EQ(houses[1]->GetRoofPitch(), 1e30f);
    // The shapes that are no house say so, once for each build.
    for (int i : {2, 3, 4})
        EXPECT_FALSE(houses[static_cast<size_t>(i)]->LastBuildSucceeded()) << i;
    // The number of builds is read from the houses, so the test does not assume how often an open
    // builds each one.
    const int builds =
        static_cast<int>(houses[2]->GetBuildCount() + houses[3]->GetBuildCount() + houses[4]->GetBuildCount());
    // Equality works both ways: the three bad shapes log at every build, and the other three
    // houses add no such line.
    EXPECT_EQ(log.CountLinesWith(HouseBuilder::kInvalidShapeLog), builds);
    // The outline reads the point that is no number as 0; the one 1e30 away never reaches the geometry: four walls
    // and the corner trim.
    EXPECT_EQ(Node(houses[5], "Walls")->meshes.GetCount(), 5);
    const std::string again = Saved();
    EXPECT_NE(again.find("WallHeight=nan"), std::string::npos);
    // This is the float nearest to 1e30 written out with six decimals, so the huge pitch is saved
    // as it was read, without clamping.
    EXPECT_NE(again.find("RoofPitch=1000000015047466219876688855040.000000"), std::string::npos);
    // Drawn, nothing ends the program.
    ViewMatrix camera;
    camera.LookAt(Vec3(900, 800, -400), Vec3(900, 0, 900), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    DrawContext context(camera, projection, ScreenRect(0, 0, 1024, 768));
    for (Building* house : houses)
        house->Draw(context);
    context.FlushRenderItems();
    ExpectFuzzSeed("scene_open", "houses_hostile.qdt", file);
}

TEST_F(HouseFilesTest, AnOutlineOfTheLargestPointCountOpensWithWallsAndNoRoof)
{
    std::vector<Vec3> ring;
    // The ring uses the full number of points a shape may have, on a circle of radius 1500 around
    // (2000, 2000), so its coordinates lie between 500 and 3500.
    const int n = Shape::kMaxPoints;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / n;
        ring.push_back(
            {static_cast<float>(2000 + 1500 * std::cos(a)), 0, static_cast<float>(2000 + 1500 * std::sin(a))});
    }
    LogCapture log;
    ASSERT_TRUE(Open("FileVersion=202\n[SceneObjects]=0\n" + Record(1, "WallHeight=120\nRoofPitch=45\n", ring)));
    ASSERT_EQ(Houses().size(), 1u);
    Building* house = Houses()[0];
    EXPECT_EQ(house->GetShape()->GetNumPoints(), n);
    // Thousands of corners stay after the clean-up: walls in shared meshes, no roof and no floor.
    ASSERT_GE(Node(house, "Walls")->meshes.GetCount(), 1);
    // More than 3000 indices are over 1000 triangles in a single mesh, which walls with a mesh
    // each could not reach.
    EXPECT_GT(Node(house, "Walls")->meshes[0]->IndexCount, 3000);
    EXPECT_EQ(Node(house, "Roof")->meshes.GetCount(), 0);
    EXPECT_EQ(Node(house, "Floor")->meshes.GetCount(), 0);
    // The roof is refused once per build under its own message, while the walls are still made.
    EXPECT_EQ(log.CountLinesWith(HouseBuilder::kInvalidRoofLog), static_cast<int>(house->GetBuildCount()));
}

TEST_F(HouseFilesTest, TheMaterialListCountsTheFloorArea)
{
    // The footprint of 30 by 40 gives the 1200 expected as the quantity.
    MakeHouse({RectangleOutline(600, 600, 30, 40), {}});
    PriceList list;
    scene->BuildMaterialList(list);
    int found = 0;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items)
            if (item.name == "House (wall1)") {
                ++found;
                EXPECT_EQ(category.name, "Building");
                EXPECT_NEAR(item.quantity, 1200.0f, 0.01f);
                EXPECT_EQ(item.unitKind, 5);
            }
    // Without this count the test would pass when the item is absent, because the checks inside
    // the loop would not run.
    EXPECT_EQ(found, 1);
}

TEST_F(HouseFilesTest, ThePanelRowsAndThePropertyTexts)
{
    std::vector<int32_t> ids;
    for (const Prop& p : Building::DefaultProps())
        ids.push_back(p.id);
    // The comparison covers the order of the rows as well as their ids.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const PropList& add = Building::DefaultProps();
    EXPECT_EQ(add[add.Find(4)].value, "data\\building\\roof\\roof46.jpg");
    EXPECT_EQ(add[add.Find(4)].extra, "Roofing");
    // The label of this row carries two texture folders separated by a comma.
    EXPECT_EQ(add[add.Find(5)].label, "data\\building\\wall\\,data\\retwall\\");
    EXPECT_EQ(add[add.Find(5)].extra, "Siding");
    int32_t unit = 0, decimals = 0;
    float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    std::string label;
    add[add.Find(8)].ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(max, 70.0f);
    add[add.Find(6)].ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
    EXPECT_EQ(min, 12.0f);
    EXPECT_EQ(max, 600.0f);
    // The slider ends at 360 although the row accepts values up to 600.
    EXPECT_EQ(sliderMax, 360.0f);

    Building* house = MakeHouse({RectangleOutline(600, 600, 240, 360), {}});
    // The texts are in the form the getter returns, floats with six decimals, because they are
    // compared as strings.
    const std::vector<std::pair<int, std::string>> settings = {{4, "data\\building\\roof\\roof47.jpg"},
                                                               {5, "data\\building\\wall\\wall2.jpg"},
                                                               {6, "96.000000"},
                                                               {7, "12.000000"},
                                                               {8, "30.000000"},
                                                               {9, "4278190335"}};
    for (const auto& [id, value] : settings) {
        const int64_t before = house->GetBuildCount();
        house->SetPropertyText(id, value, nullptr);
        // Each change rebuilds the house exactly once and before the call returns; nothing settles
        // in between.
        EXPECT_EQ(house->GetBuildCount(), before + 1) << id;
        std::string text;
        house->GetPropertyText(id, text, nullptr);
        EXPECT_EQ(text, value) << id;
    }
    // The gable box over the walls being edited: on a rectangle with a point halfway along each long wall, the two
    // short walls selected become the two gables.
    Building* six = MakeHouse(
        {{{1200, 0, 600}, {1440, 0, 600}, {1440, 0, 780}, {1440, 0, 960}, {1200, 0, 960}, {1200, 0, 780}}, {}});
    scene->SetSubObjectMode(true);
    // A wall counts as selected when both its end points are. Points 0 and 1 give wall 0, points 3
    // and 4 give wall 3, and every other wall has an unselected end at point 2 or 5, hence 1, 0,
    // 0, 1, 0, 0.
    for (int i : {0, 1, 3, 4})
        six->GetShape()->SetPointSelected(i, true);
    PropList edit;
    six->GetProps(edit);
    EXPECT_EQ(edit[edit.Find(11)].value, "0");
    six->SetPropertyText(Building::kPropGable, "1", nullptr);
    EXPECT_EQ(six->GetShape()->GetChannel(0).values, (std::vector<float>{1, 0, 0, 1, 0, 0}));
    scene->SetSubObjectMode(false);
    six->GetShape()->ClearPointSelection();
    Mesh* gables = nullptr;
    const float wallTop = six->GetBaseHeight() + six->GetWallHeight();
    // Only a gable rises above the wall top. At 45 degrees over a wall 240 wide its peak is 120
    // higher, far beyond the margin of 1 that absorbs rounding.
    for (Mesh* mesh : MeshesOf(Node(six, "Walls")))
        for (const MeshVertex& v : VerticesOfMesh(*mesh))
            if (v.position.y > wallTop + 1.0f)
                gables = mesh;
    ASSERT_NE(gables, nullptr);
    // Six indices are two triangles, so both gables share the one mesh found.
    EXPECT_EQ(gables->IndexCount, 6) << "two gable triangles";
}
