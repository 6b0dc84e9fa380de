/*
 * Holds the expected facts about the add commands as plain constant data, so that tests can walk
 * the rows and compare each with what the program does. A row ties a command number to class
 * names, cursor numbers, a panel name and a status text. Nothing here refers to the program's own
 * types: the classes appear as strings, and a test has to look them up by name. The rows are
 * filled by position, so the order of the fields is part of the data.
 */
#pragma once

// The catalogue of the add commands as the program's design lists it: for every command, the tool class that it
// makes current, the class that tool adds, the tool's cursor (its index in the application's cursor table and the
// cursor picture's resource id), the panel class its panel is made as (over the added class's defaults) and the
// instructions the status line shows while the tool is current. The tools' tests and the program's tests hold the
// program to it.
struct AddToolCatalogueRow
{
    // Unique in the table. The rows run from 1200 to 1240 in ascending order without a gap, so the
    // row for a command stands at index command - 1200: 1216, the deck, is at index 16.
    int command;
    // In each row this is "Add", the object class and "Tool", as in "AddPondTool" for "Pond". It
    // is a C string, so compare the text and not the pointer.
    const char* toolClass;
    // The name of the class and not the wording shown to the user: "RetWall" appears as "Retaining
    // Wall" in its status text, and "Building" as "House".
    const char* objectClass;
    // Index 14 is shared by twenty rows, mostly those whose object is placed with a click. The
    // other indexes occur once each, so a cursor identifies its tool only when it is not 14.
    int cursor;
    // Cannot be computed from the index with one offset, which is why both are listed: 26 goes
    // with 2045, a distance of 2019, but 37 goes with 2189, a distance of 2152, and 14 goes with
    // 2053. Both fields are int, so swapping them in a row still compiles.
    int cursorResource;
    // Usually the object class followed by "Panel", but not in two rows: "Accessory" has
    // "ModelPanel", and "ShrubEditor" shares "TreeEditorPanel" with "TreeEditor". Deriving the
    // name from the class would therefore give wrong expectations for those two.
    const char* panel;
    // The full text, with its punctuation. It does not identify a tool: the rows for Path and
    // PathGrader carry the same sentences. Nor does it follow the cursor: Overlay has cursor 14
    // like the click tools, yet its text asks for a drag, and the text of ShrubEditor has no
    // sentence about CTRL while that of TreeEditor has.
    const char* status;
};

// The array takes its size from its rows, so a range-based loop picks up an added command without
// a count to update. Being inline, it is one object shared by all the source files that include
// this header. The tool and object classes named here also have base rows in ClassRows.cpp, so a
// new command with new classes needs entries there as well if the class checks are to pass.
inline constexpr AddToolCatalogueRow kAddToolCatalogue[] = {
    {1200, "AddRegionTool", "Region", 26, 2045, "RegionPanel",
     "Left-click to draw Region outline. Right-click when done. BACKSPACE to undo last point."},
    {1201, "AddPathTool", "Path", 27, 2046, "PathPanel",
     "Left-click to draw Path outline. Right-click when done. BACKSPACE to undo last point."},
    {1202, "AddStreamTool", "Stream", 31, 2050, "StreamPanel",
     "Left-click to draw Stream outline. Right-click when done. BACKSPACE to undo last point."},
    {1203, "AddPondTool", "Pond", 30, 2049, "PondPanel",
     "Left-click to draw Pond outline. Right-click when done. BACKSPACE to undo last point."},
    {1204, "AddEdgingTool", "Edging", 28, 2047, "EdgingPanel",
     "Left-click to draw Edging outline. Right-click when done. BACKSPACE to undo last point."},
    {1205, "AddRetWallTool", "RetWall", 21, 2040, "RetWallPanel",
     "Left-click to draw Retaining Wall outline. Right-click when done. BACKSPACE to undo last point."},
    {1206, "AddBuildingTool", "Building", 15, 2034, "BuildingPanel",
     "Left-click to draw House outline. Right-click when done. BACKSPACE to undo last point."},
    {1207, "AddAccessoryTool", "Accessory", 14, 2053, "ModelPanel",
     "Left-click to add an Accessory. Hold CTRL while clicking to add more than one."},
    {1208, "AddWindowTool", "Window", 14, 2053, "WindowPanel",
     "Left-click on an existing house to add a Window. Hold CTRL while clicking to add more than one."},
    {1209, "AddDoorTool", "Door", 14, 2053, "DoorPanel",
     "Left-click on an existing house to add a Door. Hold CTRL while clicking to add more than one."},
    {1210, "AddFenceTool", "Fence", 18, 2037, "FencePanel",
     "Left-click to draw Fence outline. Right-click when done. BACKSPACE to undo last point."},
    {1211, "AddRockTool", "Rock", 14, 2053, "RockPanel",
     "Left-click to add a Rock. Hold CTRL while clicking to add more than one."},
    {1212, "AddWaterfallTool", "Waterfall", 14, 2053, "WaterfallPanel",
     "Left-click to add a Waterfall. Hold CTRL while clicking to add more than one."},
    {1213, "AddFountainTool", "Fountain", 14, 2053, "FountainPanel",
     "Left-click to add a Fountain. Hold CTRL while clicking to add more than one."},
    {1214, "AddJumpingJetTool", "JumpingJet", 14, 2053, "JumpingJetPanel",
     "Left-click to add a Jumping Jet. Hold CTRL while clicking to add more than one."},
    {1215, "AddLightTool", "Light", 14, 2053, "LightPanel",
     "Left-click to add a Landscape Light. Hold CTRL while clicking to add more than one."},
    {1216, "AddDeckTool", "Deck", 19, 2038, "DeckPanel",
     "Left-click to draw Deck outline. Right-click when done. BACKSPACE to undo last point."},
    {1217, "AddDeckStairsTool", "DeckStairs", 14, 2053, "DeckStairsPanel",
     "Left-click on an existing deck to add Stairs. Hold CTRL while clicking to add more than one."},
    {1218, "AddSlopeTool", "Slope", 22, 2041, "SlopePanel",
     "Left-click to set Slope direction. Left-click again when done."},
    {1219, "AddHeightGridTool", "HeightGrid", 23, 2042, "HeightGridPanel",
     "Left-click to set first corner point. Left-click again to set size. Hold SHIFT to constrain to a square."},
    {1220, "AddHeightMapTool", "HeightMap", 24, 2043, "HeightMapPanel", "Left-click and drag to set Height Map size."},
    {1221, "AddBuildingLightTool", "BuildingLight", 14, 2053, "BuildingLightPanel",
     "Left-click on an existing house to add a Light. Hold CTRL while clicking to add more than one."},
    {1222, "AddPictureTool", "Picture", 14, 2053, "PicturePanel",
     "Left-click to add Picture. Hold CTRL while clicking to add more than one."},
    {1223, "AddRockBorderTool", "RockBorder", 29, 2048, "RockBorderPanel",
     "Left-click to draw Rock Border outline. Right-click when done. BACKSPACE to undo last point."},
    {1224, "AddLotBoundaryTool", "LotBoundary", 25, 2044, "LotBoundaryPanel",
     "Left-click to draw Lot Boundary. Right-click when done. BACKSPACE to undo last point."},
    {1225, "AddPlantTool", "Plant", 14, 2053, "PlantPanel",
     "Left-click to add Plant. Hold CTRL while clicking to add more than one."},
    {1226, "AddDimensionTool", "Dimension", 33, 2052, "DimensionPanel",
     "Left-click to draw Dimension. Right-click when done. BACKSPACE to undo last point."},
    {1227, "AddTextTool", "Text", 14, 2053, "TextPanel",
     "Left-click to add Text. Hold CTRL while clicking to add more than one."},
    {1228, "AddColumnTool", "Column", 14, 2053, "ColumnPanel",
     "Left-click to add a Column. Hold CTRL while clicking to add more than one."},
    {1229, "AddOverlayTool", "Overlay", 14, 2053, "OverlayPanel", "Left-click and drag to set Overlay size."},
    {1230, "AddAreaGraderTool", "AreaGrader", 37, 2189, "AreaGraderPanel",
     "Left-click to draw Area Grader outline. Right-click when done. BACKSPACE to undo last point."},
    {1231, "AddPathGraderTool", "PathGrader", 38, 2190, "PathGraderPanel",
     "Left-click to draw Path outline. Right-click when done. BACKSPACE to undo last point."},
    {1232, "AddShrubEditorTool", "ShrubEditor", 14, 2053, "TreeEditorPanel", "Left-click to add ShrubEditor."},
    {1233, "AddLiveviewCameraTool", "LiveviewCamera", 32, 2051, "LiveviewCameraPanel",
     "Left-click to draw Liveview Camera path. Right-click when done. BACKSPACE to undo last point."},
    {1234, "AddTreeEditorTool", "TreeEditor", 14, 2053, "TreeEditorPanel",
     "Left-click to add TreeEditor. Hold CTRL while clicking to add more than one."},
    {1235, "AddFenceGateTool", "FenceGate", 14, 2053, "FenceGatePanel",
     "Left-click on an existing fence to add a Gate. Hold CTRL while clicking to add more than one."},
    {1236, "AddHedgeTool", "Hedge", 34, 2186, "HedgePanel",
     "Left-click to draw Hedge outline. Right-click when done. BACKSPACE to undo last point."},
    {1237, "AddSprinklerLineTool", "SprinklerLine", 35, 2187, "SprinklerLinePanel",
     "Left-click to draw Sprinkler Line. Right-click when done. BACKSPACE to undo last point."},
    {1238, "AddSprinklerHeadTool", "SprinklerHead", 14, 2053, "SprinklerHeadPanel",
     "Left-click to add a Sprinkler Head. Hold CTRL while clicking to add more than one."},
    {1239, "AddPatioTool", "Patio", 39, 2193, "PatioPanel",
     "Left-click to draw Patio outline. Right-click when done. BACKSPACE to undo last point."},
    {1240, "AddPatioStairsTool", "PatioStairs", 14, 2053, "PatioStairsPanel",
     "Left-click on an existing patio to add Stairs. Hold CTRL while clicking to add more than one."},
};
