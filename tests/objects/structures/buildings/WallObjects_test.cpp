// What hangs on house walls: placement and the elevation's limits, the trim and glass repainted in shared textures,
// the size limits of each kind, the records in files (the attachment's four keys last, the light's colour first),
// hostile attachment records, the orphan that deletes itself once, the material list and the class defaults.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/TestRowFactories.h"
#include "app/document/properties/PropList.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/ModelMeshIterator.h"
#include "engine/resources/Texture.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/app/document/TestPlaced.h"
#include "tests/objects/structures/WallObjectsFixture.h"

namespace {

class WallObjectsTest : public WallObjectsFixture
{
protected:
    // The textures of the model's parts that are drawn see-through or repainted: every textured part of a window.
    static std::vector<Texture*> Textures(WallObject* object)
    {
        std::vector<Texture*> out;
        ModelMeshIterator meshes(*object->GetModel());
        while (Mesh* mesh = meshes.Next())
            if (mesh->Material.Texture)
                out.push_back(mesh->Material.Texture);
        return out;
    }
};

} // namespace

TEST_F(WallObjectsTest, TheClassDefaultsAndTheKindsLimits)
{
    const struct
    {
        int classId;
        const char* model;
        float elevation;
        float minSize, maxSize;
        const char* category;
    } kinds[] = {
        {ClassIds::Window, "data\\building\\window\\window1.ism", 36.0f, 12.0f, 240.0f, "Windows"},
        {ClassIds::Door, "data\\building\\door\\door1.ism", 0.0f, 12.0f, 480.0f, "Doors"},
        {ClassIds::BuildingLight, "data\\building\\light\\House Light5.ism", 70.0f, 4.0f, 48.0f, "House Lights"},
    };
    MakeHouse({RectangleOutline(1000, 1000, 480, 360), {}});
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.model);
        const PropList& defaults = *WallObjectDefaults(kind.classId);
        EXPECT_EQ(defaults[0].id, 8);
        EXPECT_EQ(defaults.GetString(WallObject::kPropModel, ""), kind.model);
        EXPECT_EQ(defaults[defaults.Find(WallObject::kPropModel)].extra, kind.category);
        EXPECT_FLOAT_EQ(defaults.GetFloat(WallObject::kPropElevation, -1.0f), kind.elevation);
        auto* object = Hang<WallObject>(kind.classId, Vec3(1100, 0, 990));
        ASSERT_TRUE(object->HasBuilding());
        // A new object from the Add panel sits at the class's default height above the base.
        EXPECT_NEAR(Origin(object).y, kind.elevation, 1e-3f);
        // Scaling stops at the kind's limits, whichever way it goes.
        for (const float factor : {100.0f, -0.99f}) {
            object->Scale(Matrix(), Vec3(), Vec3(), Vec3(1, 1, 1), Vec3(factor, factor, factor));
            const float expected = factor > 0.0f ? kind.maxSize : kind.minSize;
            EXPECT_FLOAT_EQ(object->GetObjectSize().x, expected);
            EXPECT_FLOAT_EQ(object->GetObjectSize().y, expected);
        }
        EXPECT_TRUE(object->HasBuilding());
    }
}

TEST_F(WallObjectsTest, TheElevationStopsAtTheWallTopAndTheGableTop)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 480, 360), {0, 1, 0, 0}});
    // The first wall is a hip wall, the second a gable.
    Window* onHip = HangWindow(Vec3(1200, 0, 990));
    Window* onGable = HangWindow(Vec3(1490, 0, 1180));
    ASSERT_FALSE(house->IsGableWall(onHip->GetRecord().pointId));
    ASSERT_TRUE(house->IsGableWall(onGable->GetRecord().pointId));
    const float height = onHip->GetObjectSize().y;
    for (Window* window : {onHip, onGable})
        window->SetPropertyText(WallObject::kPropElevation, "1000", nullptr);
    // The window's top at the wall top; on the gable wall at 600.
    EXPECT_NEAR(Origin(onHip).y + height, house->GetBaseHeight() + 120.0f, 0.05f);
    EXPECT_NEAR(Origin(onGable).y + height, house->GetBaseHeight() + 600.0f, 0.05f);
    // The stored value stays; the panel shows the effective one.
    EXPECT_FLOAT_EQ(onHip->GetElevation(), 1000.0f);
    std::string text;
    onHip->GetPropertyText(WallObject::kPropElevation, text, nullptr);
    EXPECT_NEAR(std::stof(text), 120.0f - height, 0.05f);
    // Below the model's bottom: raised onto the base; no number: the base as well.
    for (const char* low : {"-50", "nan"}) {
        onHip->SetPropertyText(WallObject::kPropElevation, low, nullptr);
        EXPECT_NEAR(Origin(onHip).y, house->GetBaseHeight(), 0.05f) << low;
    }
}

TEST_F(WallObjectsTest, TwoWindowsShareOneTintedTextureAndFollowTheTrimColour)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 480, 360), {}});
    Window* first = HangWindow(Vec3(1100, 0, 990));
    Window* second = HangWindow(Vec3(1300, 0, 990));
    const std::vector<Texture*> a = Textures(first), b = Textures(second);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    for (Texture* texture : a)
        EXPECT_EQ(texture->GetName(), "data\\building\\window\\window_frame__FFFFD2A6__.tga");
    EXPECT_EQ(first->GetTrimTint(), Building::kDefaultTrimColor);
    // A new trim colour repaints both at the next update, again in one shared texture.
    house->SetPropertyText(Building::kPropTrimColor, std::to_string(0xFF336699u), nullptr);
    Settle();
    const std::vector<Texture*> c = Textures(first);
    EXPECT_EQ(c, Textures(second));
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0]->GetName(), "data\\building\\window\\window_frame__FF336699__.tga");
    EXPECT_EQ(second->GetTrimTint(), 0xFF336699u);
}

TEST_F(WallObjectsTest, TintingRepaintsByAlphaBand)
{
    Texture* texture = Resources::CreateTexture("tint-bands", 8, 1, 1, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    // Alpha below the glass band, glass at both ends, between the bands, trim at both ends, above the trim band.
    const uint32_t pixels[8] = {0x20102030u, 0x65405060u, 0x80405060u, 0x81405060u,
                                0xAB808080u, 0xC0FFFFFFu, 0xC1102030u, 0xFF405060u};
    {
        uint32_t pitch = 0;
        auto* bits = static_cast<uint32_t*>(texture->Lock(0, &pitch, 0));
        ASSERT_NE(bits, nullptr);
        std::copy(pixels, pixels + 8, bits);
        texture->Unlock(0);
    }
    const uint32_t tint = 0xFFFFD2A6u;
    WallObject::TintTexture(*texture, tint);
    const auto trim = [tint](uint32_t p) {
        const uint32_t l = 76 * ((p >> 16) & 0xFF) + 150 * ((p >> 8) & 0xFF) + 28 * (p & 0xFF);
        return 0xFF000000u | (((l * ((tint >> 16) & 0xFF)) >> 16) << 16) | (((l * ((tint >> 8) & 0xFF)) >> 16) << 8) |
               ((l * (tint & 0xFF)) >> 16);
    };
    const uint32_t glassAlpha = CurrentDevice->IsSoftware() ? 0xFF000000u : 0xB4000000u;
    const uint32_t expected[8] = {pixels[0],
                                  glassAlpha | 0x405060u,
                                  glassAlpha | 0x405060u,
                                  pixels[3],
                                  trim(pixels[4]),
                                  trim(pixels[5]),
                                  pixels[6],
                                  pixels[7]};
    uint32_t pitch = 0;
    const auto* bits = static_cast<const uint32_t*>(texture->Lock(1, &pitch, 0));
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bits[i], expected[i]) << i;
    texture->Unlock(0);
    // White trim takes the tint a little darker (the luminance weights sum to 254 of 256).
    EXPECT_EQ(trim(0xC0FFFFFFu), 0xFFFCCFA4u);
}

TEST_F(WallObjectsTest, DraggingSlidesAlongTheWallsOfItsOwnHouseOnly)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 240, 360), {}});
    Building* other = MakeHouse({RectangleOutline(1300, 1000, 240, 360), {}});
    Window* window = HangWindow(Vec3(1100, 0, 990));
    ASSERT_EQ(window->GetHost(), house);
    const int32_t front = window->GetRecord().pointId;
    // Past the corner at (1240, 1000): onto the next wall of the same house.
    Matrix m = window->GetTransform();
    m._41 = 1250.0f, m._43 = 1100.0f;
    window->SetTransform(m);
    EXPECT_EQ(window->GetHost(), house);
    EXPECT_NE(window->GetRecord().pointId, front);
    EXPECT_NEAR(Origin(window).x, 1240.0f, 0.01f);
    EXPECT_NEAR(Origin(window).z, 1100.0f, 0.01f);
    // Right over the other house: still on its own house's nearest wall.
    m._41 = 1420.0f, m._43 = 1180.0f;
    window->SetTransform(m);
    EXPECT_EQ(window->GetHost(), house);
    EXPECT_NE(window->GetHost(), other);
    EXPECT_NEAR(Origin(window).x, 1240.0f, 0.01f);
}

TEST_F(WallObjectsTest, EqualDistancesChooseTheFirstHouseInSceneOrder)
{
    // Two houses mirrored about x = 1500: a point on the line between them is as near to both.
    Building* first = MakeHouse({RectangleOutline(1200, 1000, 240, 360), {}});
    Building* second = MakeHouse({RectangleOutline(1560, 1000, 240, 360), {}});
    Window* window = HangWindow(Vec3(1500, 0, 1180));
    const std::vector<Building*> order = OfClass<Building>(ClassIds::Building);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(window->GetHost(), order[0]);
    EXPECT_TRUE(window->GetHost() == first || window->GetHost() == second);
}

TEST_F(WallObjectsTest, PointEditsResnapMovesCarryAndCopiesTakeTheWindows)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 240, 360), {}});
    Window* window = HangWindow(Vec3(1100, 0, 990));
    const int32_t wall = window->GetRecord().pointId;
    // Deleting the point the window's wall starts at: it hangs on the nearest remaining wall.
    const int index = house->GetShape()->FindPointId(wall);
    ASSERT_TRUE(house->DeletePoint(index, true));
    Settle();
    EXPECT_EQ(window->GetHost(), house);
    EXPECT_GE(house->GetShape()->FindPointId(window->GetRecord().pointId), 0);
    // Moving the house moves the window with it.
    const Vec3 before = Origin(window);
    Matrix moved = house->GetTransform();
    moved._41 += 100.0f;
    house->SetTransform(moved);
    Settle();
    EXPECT_NEAR(Origin(window).x - before.x, 100.0f, 0.01f);
    // Copying the house takes its window: the house names it as a dependent.
    std::vector<Object*> dependents;
    house->CollectDependents(dependents, -1);
    ASSERT_EQ(dependents.size(), 1u);
    EXPECT_EQ(dependents[0], window);
}

TEST_F(WallObjectsTest, AnOrphanDeletesItselfOnceAndUndoingADeletionKeepsTheAttachment)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 240, 360), {}});
    Window* a = HangWindow(Vec3(1100, 0, 990));
    HangWindow(Vec3(1100, 0, 1370));
    // Deleted with its windows as one step, and undone: the windows hang on the house again.
    scene->Select({house});
    scene->DeleteSelection();
    Settle();
    EXPECT_TRUE(OfClass(ClassIds::Window).empty());
    app.Undo();
    Settle();
    ASSERT_EQ(OfClass(ClassIds::Window).size(), 2u);
    EXPECT_EQ(a->GetHost(), house);
    EXPECT_EQ(house->GetWallObjects().size(), 2u);
    // The house alone goes: each window says so once and is gone after the next frame.
    LogCapture captured;
    scene->DeleteObject(house, true);
    Settle();
    Settle();
    EXPECT_EQ(captured.CountLines(WallObject::kOrphanLogLine), 2);
    EXPECT_TRUE(OfClass(ClassIds::Window).empty());
}

TEST_F(WallObjectsTest, TheMaterialListCountsEachItem)
{
    MakeHouse({RectangleOutline(1000, 1000, 240, 360), {}});
    HangWindow(Vec3(1100, 0, 990));
    HangWindow(Vec3(1100, 0, 1370));
    PriceList list;
    scene->BuildMaterialList(list);
    // Each window is one item of the model under "Building"; the list sums the two.
    int rows = 0;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items)
            if (item.name == "Window (window1)") {
                ++rows;
                EXPECT_EQ(category.name, "Building");
                EXPECT_FLOAT_EQ(item.quantity, 2.0f);
                EXPECT_EQ(item.unitKind, 0);
            }
    EXPECT_EQ(rows, 1);
}

TEST_F(WallObjectsTest, RecordsEndWithTheAttachmentAndOpenAttached)
{
    Building* house = MakeHouse({RectangleOutline(600, 600, 240, 360), {}});
    HangWindow(Vec3(700, 0, 590));
    auto* light = Hang<BuildingLight>(ClassIds::BuildingLight, Vec3(600 + 240 + 10, 0, 700));
    light->SetPropertyText(BuildingLight::kPropColor, std::to_string(0xFFFFC080u), nullptr);
    Hang<Door>(ClassIds::Door, Vec3(700, 0, 970));
    Settle();
    const std::string first = Saved();
    EXPECT_EQ(Keys(Record(first, "Window")),
              (std::vector<std::string>{"[Class]", "Index", "Magic", "Index", "Magic", "Path", "Xform", "Elevation",
                                        "Width", "Height", "Index", "Magic", "ID", "Dist"}));
    const std::vector<std::string> lightKeys = Keys(Record(first, "BuildingLight"));
    ASSERT_GE(lightKeys.size(), 4u);
    EXPECT_EQ(lightKeys[3], "LightColor");
    EXPECT_NE(Record(first, "BuildingLight").find("LightColor=4294951040\n"), std::string::npos);
    // Opened again: every item hangs on the new copy of the house, and saves the same records.
    ASSERT_TRUE(Open(first));
    const std::vector<Building*> houses = OfClass<Building>(ClassIds::Building);
    ASSERT_EQ(houses.size(), 1u);
    for (int classId : {ClassIds::Window, ClassIds::Door, ClassIds::BuildingLight}) {
        const std::vector<WallObject*> items = OfClass<WallObject>(classId);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetHost(), houses[0]);
    }
    EXPECT_EQ(OfClass<BuildingLight>(ClassIds::BuildingLight)[0]->GetLightColor(), 0xFFFFC080u);
    EXPECT_EQ(houses[0]->GetWallObjects().size(), 3u);
    const std::string second = Saved();
    const std::string before = Record(first, "Window"), after = Record(second, "Window");
    EXPECT_EQ(after.substr(after.find("Path="), after.rfind("Index=") - after.find("Path=")),
              before.substr(before.find("Path="), before.rfind("Index=") - before.find("Path=")));
    // A light record without its colour reads white.
    std::string noColor = first;
    const size_t at = noColor.find("LightColor=");
    noColor.erase(at, noColor.find('\n', at) + 1 - at);
    ASSERT_TRUE(Open(noColor));
    ASSERT_EQ(OfClass<BuildingLight>(ClassIds::BuildingLight).size(), 1u);
    EXPECT_EQ(OfClass<BuildingLight>(ClassIds::BuildingLight)[0]->GetLightColor(), 0xFFFFFFFFu);
    (void)house;
    ExpectFuzzSeed("scene_open", "house_wallobjects.qdt", WithoutDefaults(first));
}

TEST_F(WallObjectsTest, AnAttachmentLoadedWithoutItsHostKeepsItsPointAndFraction)
{
    const std::string text = "Index=41\nMagic=7\nID=1003\nDist=0.250000\n";
    MemoryDataStream memory;
    memory.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PropertyStream stream(&memory);
    OutlineAttachment record;
    record.Load(stream);
    EXPECT_TRUE(record.host.IsNull());
    EXPECT_EQ(record.pointId, 1003);
    EXPECT_FLOAT_EQ(record.dist, 0.25f);
    // Out of order: the key read before its line came keeps its default.
    const std::string shuffled = "Index=41\nMagic=7\nDist=0.5\nID=1003\n";
    MemoryDataStream memory2;
    memory2.SetData(shuffled.data(), static_cast<uint32_t>(shuffled.size()));
    PropertyStream stream2(&memory2);
    OutlineAttachment other;
    other.Load(stream2);
    EXPECT_EQ(other.pointId, 0);
    EXPECT_FLOAT_EQ(other.dist, 0.5f);
}

TEST_F(WallObjectsTest, HostileAttachmentRecordsLeaveTheObjectUnattachedAndItGoesOnce)
{
    MakeHouse({RectangleOutline(600, 600, 240, 360), {}});
    HangWindow(Vec3(700, 0, 590));
    const std::string file = Saved();
    size_t at = 0;
    const std::string window = Record(file, "Window", &at);
    ASSERT_FALSE(window.empty());
    const size_t attachment = window.rfind("Index=");
    // The house's record with its handle, to point the window elsewhere.
    const std::string house = Record(file, "Building");
    const size_t houseHandle = house.find("Index=");
    const std::string houseIndex = house.substr(houseHandle, house.find('\n', house.find("Magic=")) - houseHandle);
    const struct
    {
        const char* name;
        std::string keys;
    } cases[] = {
        {"a handle that is gone", "Index=9999\nMagic=12345\nID=1000\nDist=0.5\n"},
        {"a point id the outline lacks", houseIndex + "\nID=424242\nDist=0.5\n"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        std::string damaged = file;
        damaged.replace(at + attachment, window.size() - attachment, hostile.keys);
        // A handle that is gone is opened without the house, so that no house is there to snap to.
        if (hostile.keys.find("424242") == std::string::npos) {
            const std::string houseRecord = Record(damaged, "Building");
            damaged.erase(damaged.find(houseRecord), houseRecord.size());
        }
        LogCapture captured;
        ASSERT_TRUE(Open(damaged));
        const std::vector<Window*> opened = OfClass<Window>(ClassIds::Window);
        // Left unattached, it asked for its deletion once and is gone.
        Settle();
        EXPECT_TRUE(opened.empty() || !opened[0]->HasBuilding());
        EXPECT_TRUE(OfClass(ClassIds::Window).empty());
        EXPECT_EQ(captured.CountLines(WallObject::kOrphanLogLine), 1);
    }
    // A handle naming an object of another class: the terrain's record comes first in every landscape.
    std::string terrainNamed = file;
    const std::string terrain = Record(file, "Terrain");
    ASSERT_FALSE(terrain.empty());
    const size_t terrainHandle = terrain.find("Index=");
    const std::string terrainIndex =
        terrain.substr(terrainHandle, terrain.find('\n', terrain.find("Magic=")) - terrainHandle);
    terrainNamed.replace(at + attachment, window.size() - attachment, terrainIndex + "\nID=1000\nDist=0.5\n");
    terrainNamed.erase(terrainNamed.find(house), house.size());
    ExpectFuzzSeed("scene_open", "house_wallobjects_hostile.qdt", WithoutDefaults(terrainNamed));
    {
        LogCapture captured;
        ASSERT_TRUE(Open(terrainNamed));
        Settle();
        EXPECT_TRUE(OfClass(ClassIds::Window).empty());
        EXPECT_EQ(captured.CountLines(WallObject::kOrphanLogLine), 1);
    }
    // A fraction that is no number on a real house: attached, at a finite place.
    std::string noFraction = file;
    const size_t dist = noFraction.find("Dist=", at);
    noFraction.replace(dist, noFraction.find('\n', dist) - dist, "Dist=nan");
    ASSERT_TRUE(Open(noFraction));
    const std::vector<Window*> opened = OfClass<Window>(ClassIds::Window);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0]->HasBuilding());
    EXPECT_TRUE(std::isfinite(Origin(opened[0]).x) && std::isfinite(Origin(opened[0]).y));
}

// The Test menu's rows: each item of a folder hangs on the front wall of a house made for the run, one beside the
// other from 12 units in; a new landscape starts a new house.
TEST_F(WallObjectsTest, TheTestRowsHangEachItemOnAHouseOfTheirOwn)
{
    const struct
    {
        const char* className;
        std::vector<std::string> files;
    } rows[] = {
        {"Window",
         {"data\\building\\window\\window1.ism", "data\\building\\window\\window2.ism",
          "data\\building\\window\\window3.ism"}},
        {"Door", {"data\\building\\door\\door1.ism", "data\\building\\door\\door3.ism"}},
        {"BuildingLight", {"data\\building\\light\\House Light5.ism", "data\\building\\light\\House Light1.ism"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.className);
        scene->NewDocument();
        Settle();
        const TestRowFactories::Factory* make = TestRowFactories::Find(row.className);
        ASSERT_NE(make, nullptr);
        std::vector<WallObject*> items;
        for (const std::string& file : row.files) {
            auto* item = dynamic_cast<WallObject*>((*make)(file, Vec3(0, 0, 0)));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetModelName(), file);
            scene->AddObject(item, false);
            items.push_back(item);
        }
        scene->CommitChanges(true);
        Settle();
        const std::vector<Building*> houses = OfClass<Building>(ClassIds::Building);
        ASSERT_EQ(houses.size(), 1u);
        float left = 12.0f;
        for (WallObject* item : items) {
            EXPECT_EQ(item->GetHost(), houses[0]);
            // Side by side along the front wall, each at its middle.
            EXPECT_NEAR(Origin(item).x, left + item->GetObjectSize().x * 0.5f, 0.05f);
            EXPECT_NEAR(Origin(item).z, 0.0f, 0.05f);
            left += item->GetObjectSize().x;
        }
    }
}

// Copying a house copies what hangs on it: the pasted window hangs on the pasted house.
TEST_F(WallObjectsTest, CopyingAHouseCopiesItsWindows)
{
    MemoryClipboard clipboard;
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 240, 360), {}});
    HangWindow(Vec3(1100, 0, 990));
    scene->Select({house});
    ASSERT_TRUE(scene->Copy());
    scene->Paste();
    Settle();
    const std::vector<Building*> houses = OfClass<Building>(ClassIds::Building);
    const std::vector<Window*> windows = OfClass<Window>(ClassIds::Window);
    ASSERT_EQ(houses.size(), 2u);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0]->GetHost(), windows[1]->GetHost());
    for (Window* window : windows) {
        ASSERT_NE(window->GetHost(), nullptr);
        EXPECT_EQ(static_cast<Building*>(window->GetHost())->GetWallObjects().size(), 1u);
    }
}
