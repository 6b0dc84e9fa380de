// The object library's rows of the class table and those below them, as the program's installers fill them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ClassRows.h"

// The scene needs the running program; its fixture checks its class.
TEST(ObjectClassesTest, TheRowsCreateObjectsThatKnowTheirRows)
{
    // One class a line, so each class issue adds its own lines.
    // clang-format off
    EXPECT_EQ(ExpectRowsCreateTheirOwnClasses({"Scene"}), (std::vector<std::string>{"LightEffect",
                                                                                    "ParticleEmitter",
                                                                                    "Skybox",
                                                                                    "WaterRippleEmitter",
                                                                                    "Accessory",
                                                                                    "Actor",
                                                                                    "AreaGrader",
                                                                                    "BuildingLight",
                                                                                    "Building",
                                                                                    "Column",
                                                                                    "Compass",
                                                                                    "Deck",
                                                                                    "DeckStairs",
                                                                                    "Dimension",
                                                                                    "Door",
                                                                                    "Edging",
                                                                                    "Fence",
                                                                                    "FenceGate",
                                                                                    "Fountain",
                                                                                    "Group",
                                                                                    "Hedge",
                                                                                    "HeightGrid",
                                                                                    "HeightMap",
                                                                                    "JumpingJet",
                                                                                    "Light",
                                                                                    "LotBoundary",
                                                                                    "Overlay",
                                                                                    "Path",
                                                                                    "PathGrader",
                                                                                    "Patio",
                                                                                    "PatioStairs",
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
                                                                                    "SprinklerHead",
                                                                                    "SprinklerLine",
                                                                                    "Stream",
                                                                                    "Terrain",
                                                                                    "RenderTerrainLMap",
                                                                                    "Text",
                                                                                    "TreeEditor",
                                                                                    "Waterfall",
                                                                                    "Window",
                                                                                    "SoundEffect",
                                                                                    "Bird",
                                                                                    "Butterfly",
                                                                                    "Fish",
                                                                                    "FishFood"}));
    // clang-format on
}
