// The landscape fuzz target starts from seeds that hold a record of every class a landscape stores: a class that
// joins the program without one is never fuzzed.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

using SceneOpenSeedsTest = HeadlessTerrainFixture;

TEST_F(SceneOpenSeedsTest, EveryStoredClassHasARecordInTheSeeds)
{
    // The seed files are joined into one text, so a class counts as covered whichever file holds
    // its record, and the order in which the directory is walked does not matter.
    std::string seeds;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" /
                                                                 "corpus" / "scene_open")) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::set<std::string> stored;
    const ClassTableEntry* rows = ClassTable::GetEntries();
    for (int i = 0; i < ClassTable::kClassCount; ++i) {
        if (!rows[i].CanCreate())
            continue;
        // Whether a class is stored shows only on a live object, so one is made of each class the
        // table can create. IsSceneObject has to be asked before the cast: a control that is no
        // scene object is no Object, and its flags could not be read.
        Control* made = app.CreateObject(rows[i].GetClassId());
        ASSERT_NE(made, nullptr) << rows[i].GetClassName();
        const bool persistent = made->IsSceneObject() && static_cast<Object*>(made)->HasFlag(Object::kFlagPersistent);
        // Deleted before the test on persistent, so that a class skipped there does not leave its
        // object behind.
        ObjectTable::Get().DeleteObject(made);
        if (!persistent)
            continue;
        stored.insert(rows[i].GetClassName());
        // The newline on both sides makes the name match as a whole line: a record of DeckStairs
        // does not count as one of Deck.
        EXPECT_NE(seeds.find(std::string("\n[Class]=") + rows[i].GetClassName() + "\n"), std::string::npos)
            << rows[i].GetClassName() << " has no record in fuzz/corpus/scene_open";
    }
    // The families this program stores, at least.
    for (const char* name :
         {"Terrain",        "Skybox",     "Group",         "RetWall",      "Edging",      "Region",   "Path",
          "Overlay",        "Pond",       "Stream",        "RockBorder",   "Accessory",   "Column",   "Picture",
          "Plant",          "Rock",       "Light",         "AreaGrader",   "PathGrader",  "Slope",    "HeightGrid",
          "HeightMap",      "Building",   "Hedge",         "TreeEditor",   "ShrubEditor", "Fountain", "Waterfall",
          "LiveviewCamera", "Patio",      "PatioStairs",   "Deck",         "DeckStairs",  "Fence",    "FenceGate",
          "LotBoundary",    "JumpingJet", "SprinklerHead", "SprinklerLine"})
        EXPECT_EQ(stored.count(name), 1u) << name;
}

} // namespace
