// The tools' rows of the class table, as the tools' installer fills them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ClassRows.h"

// The scene needs the running program; its own fixture checks its class.
TEST(ToolClassesTest, TheRowsCreateToolsThatKnowTheirRows)
{
    EXPECT_EQ(
        ExpectRowsCreateTheirOwnClasses({"Scene"}),
        (std::vector<std::string>{"LightEffect", "ParticleEmitter", "Skybox", "WaterRippleEmitter", "Group", "MoveTool",
                                  "OrbitTool", "PanTool", "RotateTool", "ScaleTool", "SelectTool", "SubMoveTool",
                                  "SubRotateTool", "SubScaleTool", "SubSelectTool", "ZoomTool", "SoundEffect"}));
}
