/*
 * Holds one constant table that ties command ids to tool classes, object classes, images and
 * cursors, and answers lookups on it. The table stores addresses of ClassIds variables instead of
 * their values, and RowOf dereferences them each time a row is handed out, so results follow
 * whatever is registered at that moment. The lookups by tool and by command scan the table in
 * order and fill the caller's row on the first match. AddToolOf builds on the lookup by command.
 * Nothing here changes after start-up, and callers receive copies.
 */
#include "app/document/tools/ToolCommands.h"

#include <array>

#include "core/base/ClassTable.h"

namespace {

// A row as the table holds it: the ClassIds variables, read when a row is asked for (the ids are 0 until the class
// table registers its rows).
struct Entry
{
    int command;
    // Null where the command has no tool class, as for 1407 and 1402. That differs from a non-null
    // address whose variable still reads 0 because the class is not registered yet; RowOf turns
    // both into 0.
    const int* toolClass;
    const int* objectClass;
    int image;
    int cursor;
};

// Shortens the table below: a row with kAdd shows cursor 14, while add tools with a cursor of
// their own give its index.
constexpr int kAdd = ToolCommands::kAddCursor;

// The frame's order of the buttons.
const std::array<Entry, 49> kEntries = {{
    {1200, &ClassIds::AddRegionTool, &ClassIds::Region, 28, 26},
    {1201, &ClassIds::AddPathTool, &ClassIds::Path, 24, 27},
    {1204, &ClassIds::AddEdgingTool, &ClassIds::Edging, 23, 28},
    {1236, &ClassIds::AddHedgeTool, &ClassIds::Hedge, 50, 34},
    {1205, &ClassIds::AddRetWallTool, &ClassIds::RetWall, 26, 21},
    {1206, &ClassIds::AddBuildingTool, &ClassIds::Building, 16, 15},
    {1207, &ClassIds::AddAccessoryTool, &ClassIds::Accessory, 21, kAdd},
    {1225, &ClassIds::AddPlantTool, &ClassIds::Plant, 38, kAdd},
    {1208, &ClassIds::AddWindowTool, &ClassIds::Window, 18, kAdd},
    {1209, &ClassIds::AddDoorTool, &ClassIds::Door, 17, kAdd},
    {1221, &ClassIds::AddBuildingLightTool, &ClassIds::BuildingLight, 44, kAdd},
    {1228, &ClassIds::AddColumnTool, &ClassIds::Column, 49, kAdd},
    {1210, &ClassIds::AddFenceTool, &ClassIds::Fence, 20, 18},
    {1235, &ClassIds::AddFenceGateTool, &ClassIds::FenceGate, 48, kAdd},
    {1224, &ClassIds::AddLotBoundaryTool, &ClassIds::LotBoundary, 33, 25},
    {1211, &ClassIds::AddRockTool, &ClassIds::Rock, 22, kAdd},
    {1215, &ClassIds::AddLightTool, &ClassIds::Light, 30, kAdd},
    {1216, &ClassIds::AddDeckTool, &ClassIds::Deck, 27, 19},
    {1217, &ClassIds::AddDeckStairsTool, &ClassIds::DeckStairs, 19, kAdd},
    {1239, &ClassIds::AddPatioTool, &ClassIds::Patio, 54, 39},
    {1240, &ClassIds::AddPatioStairsTool, &ClassIds::PatioStairs, 55, kAdd},
    {1218, &ClassIds::AddSlopeTool, &ClassIds::Slope, 35, 22},
    {1219, &ClassIds::AddHeightGridTool, &ClassIds::HeightGrid, 32, 23},
    {1220, &ClassIds::AddHeightMapTool, &ClassIds::HeightMap, 31, 24},
    {1230, &ClassIds::AddAreaGraderTool, &ClassIds::AreaGrader, 46, 37},
    {1231, &ClassIds::AddPathGraderTool, &ClassIds::PathGrader, 47, 38},
    {1222, &ClassIds::AddPictureTool, &ClassIds::Picture, 14, kAdd},
    {1234, &ClassIds::AddTreeEditorTool, &ClassIds::TreeEditor, -1, kAdd},
    {1232, &ClassIds::AddShrubEditorTool, &ClassIds::ShrubEditor, -1, kAdd},
    {1223, &ClassIds::AddRockBorderTool, &ClassIds::RockBorder, 37, 29},
    {1233, &ClassIds::AddLiveviewCameraTool, &ClassIds::LiveviewCamera, 15, 32},
    {1226, &ClassIds::AddDimensionTool, &ClassIds::Dimension, 36, 33},
    {1227, &ClassIds::AddTextTool, &ClassIds::Text, 43, kAdd},
    {1229, &ClassIds::AddOverlayTool, &ClassIds::Overlay, 45, kAdd},
    {ToolCommands::kMove, &ClassIds::MoveTool, nullptr, 3, 0},
    {ToolCommands::kScale, &ClassIds::ScaleTool, nullptr, 13, 0},
    {ToolCommands::kRotate, &ClassIds::RotateTool, nullptr, 4, 0},
    {ToolCommands::kPan, &ClassIds::PanTool, nullptr, 12, 0},
    {ToolCommands::kZoom, &ClassIds::ZoomTool, nullptr, 10, 0},
    {ToolCommands::kOrbit, &ClassIds::OrbitTool, nullptr, 2, 0},
    {1407, nullptr, &ClassIds::Terrain, 34, 0},
    {1402, nullptr, nullptr, 53, 0},
    {1203, &ClassIds::AddPondTool, &ClassIds::Pond, 29, 30},
    {1212, &ClassIds::AddWaterfallTool, &ClassIds::Waterfall, 40, kAdd},
    {1213, &ClassIds::AddFountainTool, &ClassIds::Fountain, 41, kAdd},
    {1202, &ClassIds::AddStreamTool, &ClassIds::Stream, 39, 31},
    {1214, &ClassIds::AddJumpingJetTool, &ClassIds::JumpingJet, 42, kAdd},
    {1237, &ClassIds::AddSprinklerLineTool, &ClassIds::SprinklerLine, 51, 35},
    {1238, &ClassIds::AddSprinklerHeadTool, &ClassIds::SprinklerHead, 52, kAdd},
}};

// Reads the class ids at the time of the call, so a row kept from before registration keeps its
// zeros and has to be fetched again.
ToolCommands::ButtonRow RowOf(const Entry& entry)
{
    ToolCommands::ButtonRow row;
    row.command = entry.command;
    row.toolClass = entry.toolClass ? *entry.toolClass : 0;
    row.objectClass = entry.objectClass ? *entry.objectClass : 0;
    row.image = entry.image;
    row.cursor = entry.cursor;
    // The address is passed on even while the id behind it is still 0, so objectClass can be 0
    // with this pointer set. Test the pointer, not the id, to learn whether a row has an object
    // class.
    row.objectClassVariable = entry.objectClass;
    return row;
}

} // namespace

std::vector<ToolCommands::ButtonRow> ToolCommands::ButtonTable()
{
    std::vector<ButtonRow> rows;
    rows.reserve(kEntries.size());
    for (const Entry& entry : kEntries)
        rows.push_back(RowOf(entry));
    return rows;
}

bool ToolCommands::FindRowOfTool(int toolClass, ButtonRow& row)
{
    // Without this test, 0 would match the first row whose tool class is not registered yet, and
    // the caller would get an unrelated command and cursor.
    if (toolClass == 0)
        return false;
    for (const Entry& entry : kEntries)
        if (entry.toolClass && *entry.toolClass == toolClass) {
            row = RowOf(entry);
            return true;
        }
    return false;
}

bool ToolCommands::FindRowOfCommand(int command, ButtonRow& row)
{
    if (command == 0)
        return false;
    // No command id occurs twice in the table, so the first match is the only one. A new row must
    // keep that, or it would be hidden behind the earlier one.
    for (const Entry& entry : kEntries)
        if (entry.command == command) {
            row = RowOf(entry);
            return true;
        }
    return false;
}

int ToolCommands::AddToolOf(int command)
{
    ButtonRow row;
    // The range test comes first because other rows have tool classes too: 1300 finds the row of
    // MoveTool but gives 0 here, while 1201 gives the id of AddPathTool. An add command whose tool
    // class is not registered also gives 0.
    return IsAddCommand(command) && FindRowOfCommand(command, row) ? row.toolClass : 0;
}
