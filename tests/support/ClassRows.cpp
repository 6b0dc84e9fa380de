/*
 * Checks the program's class table against a hierarchy written out by hand. One map gives the
 * direct base of each class and one set names the abstract classes.
 * ExpectRowsCreateTheirOwnClasses walks the table, creates an object from each row that can create
 * and is not skipped, and hands it to ExpectClassIdentity, which follows the map up to Control and
 * compares the resulting set with the object's own answers. The expectations are kept apart from
 * the table, so a wrong base in the program cannot confirm itself.
 */
#include "support/ClassRows.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/Control.h"

namespace {

// The base row of each class of the table that is built. A class that gets built adds its row here.
const std::map<std::string, std::string, std::less<>> kBaseRows = {
    {"Scene", "Control"},
    {"View", "Control"},
    {"Effect", "Control"},
    {"LightEffect", "Effect"},
    {"ParticleEmitter", "Effect"},
    {"Skybox", "Object"},
    {"WaterRippleEmitter", "Effect"},
    {"Group", "Object"},
    {"Terrain", "Object"},
    {"RenderTerrainLMap", "Object"},
    {"HeightGrid", "Object"},
    {"HeightMap", "Object"},
    {"RetWall", "Object"},
    {"Edging", "Object"},
    {"Building", "Object"},
    {"Deck", "Object"},
    {"DeckStairs", "Object"},
    {"Hedge", "Object"},
    {"Fence", "Object"},
    {"FenceGate", "Object"},
    {"LotBoundary", "Object"},
    {"WallObject", "Object"},
    {"Window", "WallObject"},
    {"Door", "WallObject"},
    {"BuildingLight", "WallObject"},
    {"Patio", "Object"},
    {"PatioStairs", "Object"},
    {"Region", "Object"},
    {"Path", "Region"},
    {"Overlay", "Region"},
    {"AreaGrader", "Object"},
    {"PathGrader", "Object"},
    {"Slope", "Object"},
    {"Accessory", "Object"},
    {"Column", "Accessory"},
    {"Picture", "Object"},
    {"TreeEditor", "Object"},
    {"ShrubEditor", "TreeEditor"},
    {"Plant", "Accessory"},
    {"Rock", "Accessory"},
    {"Fountain", "Accessory"},
    {"Waterfall", "Accessory"},
    {"JumpingJet", "Accessory"},
    {"SprinklerHead", "Accessory"},
    {"SprinklerLine", "Object"},
    {"Light", "Accessory"},
    {"RockBorder", "Object"},
    {"Pond", "Region"},
    {"Stream", "Path"},
    {"LiveviewCamera", "Object"},
    {"Actor", "Object"},
    {"Bird", "Actor"},
    {"Butterfly", "Actor"},
    {"Fish", "Actor"},
    {"FishFood", "Actor"},
    {"Compass", "Object"},
    {"Dimension", "Object"},
    {"Text", "Object"},
    {"Object", "Control"},
    {"Tool", "Control"},
    {"SelectTool", "Tool"},
    {"TransformTool", "SelectTool"},
    {"MoveTool", "TransformTool"},
    {"RotateTool", "TransformTool"},
    {"ScaleTool", "TransformTool"},
    {"SubSelectTool", "Tool"},
    {"SubTransformTool", "SubSelectTool"},
    {"SubMoveTool", "SubTransformTool"},
    {"SubRotateTool", "SubTransformTool"},
    {"SubScaleTool", "SubTransformTool"},
    {"OrbitTool", "Tool"},
    {"PanTool", "Tool"},
    {"ZoomTool", "Tool"},
    {"LiveviewTool", "Tool"},
    {"CreateTool", "Tool"},
    {"AddAccessoryTool", "CreateTool"},
    {"AddShapeTool", "CreateTool"},
    {"AddRegionTool", "AddShapeTool"},
    {"AddPathTool", "CreateTool"},
    {"AddColumnTool", "AddAccessoryTool"},
    {"AddPlantTool", "AddAccessoryTool"},
    {"AddRockTool", "AddAccessoryTool"},
    {"AddLightTool", "AddAccessoryTool"},
    {"AddFountainTool", "AddAccessoryTool"},
    {"AddWaterfallTool", "AddAccessoryTool"},
    {"AddJumpingJetTool", "AddAccessoryTool"},
    {"AddSprinklerHeadTool", "AddAccessoryTool"},
    {"AddSprinklerLineTool", "AddShapeTool"},
    {"AddOverlayTool", "CreateTool"},
    {"AddPictureTool", "CreateTool"},
    {"AddTreeEditorTool", "CreateTool"},
    {"AddShrubEditorTool", "CreateTool"},
    {"AddPondTool", "AddRegionTool"},
    {"AddEdgingTool", "AddShapeTool"},
    {"AddRetWallTool", "AddShapeTool"},
    {"AddRockBorderTool", "AddShapeTool"},
    {"AddAreaGraderTool", "AddShapeTool"},
    {"AddBuildingTool", "AddShapeTool"},
    {"AddDeckTool", "AddShapeTool"},
    {"AddDeckStairsTool", "CreateTool"},
    {"AddDimensionTool", "AddShapeTool"},
    {"AddTextTool", "CreateTool"},
    {"AddHedgeTool", "AddShapeTool"},
    {"AddFenceTool", "AddShapeTool"},
    {"AddLotBoundaryTool", "AddShapeTool"},
    {"AddFenceGateTool", "CreateTool"},
    {"AddWallObjectTool", "CreateTool"},
    {"AddWindowTool", "AddWallObjectTool"},
    {"AddDoorTool", "AddWallObjectTool"},
    {"AddBuildingLightTool", "AddWallObjectTool"},
    {"AddPatioTool", "AddShapeTool"},
    {"AddPatioStairsTool", "CreateTool"},
    {"AddLiveviewCameraTool", "AddShapeTool"},
    {"AddStreamTool", "AddPathTool"},
    {"AddPathGraderTool", "AddPathTool"},
    {"AddHeightGridTool", "CreateTool"},
    {"AddHeightMapTool", "CreateTool"},
    {"AddSlopeTool", "CreateTool"},
    {"SoundEffect", "Effect"},
};

// The rows of abstract classes: they create nothing.
const std::set<std::string, std::less<>> kAbstractRows = {
    "Control",           "Effect",     "Object",           "WallObject", "AddShapeTool",
    "AddWallObjectTool", "CreateTool", "SubTransformTool", "Tool",       "TransformTool"};

} // namespace

// Collects the class and its bases as names, then asks the object about every id in the table, so
// a missing base and a surplus one both fail. For a Stream the set becomes Stream, Path, Region,
// Object and Control; the object must say yes to those five ids and no to the rest.
void ExpectClassIdentity(const Control& object, const ClassTableEntry& row)
{
    const std::string name = row.GetClassName();
    EXPECT_EQ(object.GetClassId(), row.GetClassId()) << name;
    EXPECT_STREQ(object.GetClassName(), row.GetClassName()) << name;

    // The row and its bases up to Control.
    std::set<std::string> kinds;
    // The insert stands before the comparison so that Control itself enters the set before the
    // loop ends. A name that is already in the set also ends the loop, so a circle in the map
    // cannot run forever.
    for (std::string kind = name; kinds.insert(kind).second && kind != "Control";) {
        const auto base = kBaseRows.find(kind);
        if (base == kBaseRows.end()) {
            // The set stays incomplete after this, without Control among others, so the
            // comparisons below can report further mismatches for the same class. Add the missing
            // base row first.
            ADD_FAILURE() << "the class hierarchy names no base for " << kind;
            break;
        }
        kind = base->second;
    }
    const ClassTableEntry* rows = ClassTable::GetEntries();
    for (int i = 0; i < ClassTable::kClassCount; ++i) {
        const bool kind = kinds.count(rows[i].GetClassName()) > 0;
        // The message names both classes, since the same check runs for each pair of object and
        // row.
        EXPECT_EQ(object.IsKindOf(rows[i].GetClassId()), kind) << name << " is a kind of " << rows[i].GetClassName();
    }
    EXPECT_FALSE(object.IsKindOf(0)) << name;
}

// Answers with the names it checked so that a caller can compare them with the rows it expects; a
// row that silently stopped creating would otherwise go unnoticed. A name is listed even when one
// of its identity checks failed, because those checks do not stop the loop.
std::vector<std::string> ExpectRowsCreateTheirOwnClasses(std::initializer_list<std::string_view> skip)
{
    std::vector<std::string> checked;
    ClassTableEntry* rows = ClassTable::GetEntries();
    for (int i = 0; i < ClassTable::kClassCount; ++i) {
        ClassTableEntry& row = rows[i];
        const std::string_view name = row.GetClassName();
        // Tested before the skip list, so an abstract row must refuse to create even if the caller
        // names it in skip.
        if (kAbstractRows.count(name)) {
            EXPECT_FALSE(row.CanCreate()) << name;
            continue;
        }
        // A row that cannot create and is not listed as abstract is passed over without a failure;
        // it is only absent from the result.
        if (!row.CanCreate() || std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        // Both parts of the handle differ from row to row, so an object that keeps a fixed or an
        // earlier handle is caught. Row 3 gets 13 and 1003.
        const ObjectHandle handle(i + 10, 1000u + static_cast<uint32_t>(i));
        Control* object = row.Create(handle);
        EXPECT_NE(object, nullptr) << name;
        // EXPECT_NE only records the failure, so the null pointer must be kept from the lines
        // below. ASSERT_NE is no choice here, since it returns without a value and this function
        // returns a vector.
        if (!object)
            continue;
        EXPECT_EQ(object->handle, handle) << name;
        ExpectClassIdentity(*object, row);
        delete object;
        // The name was taken from the row and not from the object, so it can still be used after
        // the delete. emplace_back builds the string, as a string_view does not convert to one
        // implicitly.
        checked.emplace_back(name);
    }
    return checked;
}
