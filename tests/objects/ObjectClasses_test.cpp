// The object library's rows of the class table and those below them, as the program's installers fill them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ClassRows.h"

// The scene needs the running program; its fixture checks its class.
TEST(ObjectClassesTest, TheRowsCreateObjectsThatKnowTheirRows)
{
    EXPECT_EQ(ExpectRowsCreateTheirOwnClasses({"Scene"}), (std::vector<std::string>{"LightEffect",
                                                                                    "ParticleEmitter",
                                                                                    "Skybox",
                                                                                    "WaterRippleEmitter",
                                                                                    "Accessory",
                                                                                    "AreaGrader",
                                                                                    "BuildingLight",
                                                                                    "Building",
                                                                                    "Column",
                                                                                    "Compass",
                                                                                    "Dimension",
                                                                                    "Door",
                                                                                    "Edging",
                                                                                    "Fountain",
                                                                                    "Group",
                                                                                    "Hedge",
                                                                                    "HeightGrid",
                                                                                    "HeightMap",
                                                                                    "Light",
                                                                                    "Overlay",
                                                                                    "Path",
                                                                                    "PathGrader",
                                                                                    "Picture",
                                                                                    "Plant",
                                                                                    "Pond",
                                                                                    "LiveviewCamera",
                                                                                    "Region",
                                                                                    "RetWall",
                                                                                    "Rock",
                                                                                    "RockBorder",
                                                                                    "ShrubEditor",
                                                                                    "Slope",
                                                                                    "Stream",
                                                                                    "Terrain",
                                                                                    "RenderTerrainLMap",
                                                                                    "Text",
                                                                                    "TreeEditor",
                                                                                    "Waterfall",
                                                                                    "Window",
                                                                                    "SoundEffect"}));
}
