// The tools' rows of the class table, as the tools' installer fills them.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ClassRows.h"

// The scene needs the running program; its own fixture checks its class. The rows of the layers below are their own
// programs' to list.
TEST(ToolClassesTest, TheRowsCreateToolsThatKnowTheirRows)
{
    // The result is a list of class names, which the two steps below narrow down and compare.
    // Scene is handed in by name because of the exception described above. The list is taken by
    // value, so filtering it here changes nothing in the class table.
    std::vector<std::string> tools = ExpectRowsCreateTheirOwnClasses({"Scene"});
    // The test is on the end of the name and is case sensitive. ToolTestObject, for example, would
    // be dropped although it contains the word, while SubMoveTool stays. A class that belongs to
    // the tools but whose name ends differently would therefore vanish here without failing the
    // comparison below, so a new tool is covered by this list only if its name keeps the suffix.
    std::erase_if(tools, [](const std::string& name) { return !name.ends_with("Tool"); });
    // Vectors compare by length and then element by element, so a missing row, an extra row and a
    // row in another place all fail. Nothing here sorts the names, so the expected list has to
    // follow the order in which the helper returned them. Whoever adds, renames or removes a tool
    // class must change this list in the same step, putting a new name at the position where the
    // helper yields it. The failure message prints both lists, which shows the place where they
    // part.
    EXPECT_EQ(tools, (std::vector<std::string>{"AddAccessoryTool",
                                               "AddAreaGraderTool",
                                               "AddBuildingLightTool",
                                               "AddBuildingTool",
                                               "AddColumnTool",
                                               "AddDeckStairsTool",
                                               "AddDeckTool",
                                               "AddDimensionTool",
                                               "AddDoorTool",
                                               "AddEdgingTool",
                                               "AddFenceGateTool",
                                               "AddFenceTool",
                                               "AddFountainTool",
                                               "AddHedgeTool",
                                               "AddHeightGridTool",
                                               "AddHeightMapTool",
                                               "AddJumpingJetTool",
                                               "AddLightTool",
                                               "AddLotBoundaryTool",
                                               "AddOverlayTool",
                                               "AddPathGraderTool",
                                               "AddPathTool",
                                               "AddPatioStairsTool",
                                               "AddPatioTool",
                                               "AddPictureTool",
                                               "AddPlantTool",
                                               "AddPondTool",
                                               "AddLiveviewCameraTool",
                                               "AddRegionTool",
                                               "AddRetWallTool",
                                               "AddRockBorderTool",
                                               "AddRockTool",
                                               "AddShrubEditorTool",
                                               "AddSlopeTool",
                                               "AddSprinklerHeadTool",
                                               "AddSprinklerLineTool",
                                               "AddStreamTool",
                                               "AddTextTool",
                                               "AddTreeEditorTool",
                                               "AddWaterfallTool",
                                               "AddWindowTool",
                                               "MoveTool",
                                               "OrbitTool",
                                               "PanTool",
                                               "LiveviewTool",
                                               "RotateTool",
                                               "ScaleTool",
                                               "SelectTool",
                                               "SubMoveTool",
                                               "SubRotateTool",
                                               "SubScaleTool",
                                               "SubSelectTool",
                                               "ZoomTool"}));
}
