// The document's rows of the class table and the engine's below them, as the program's installers fill them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ClassRows.h"

// The scene needs the running program; its fixture checks its class (SceneTest).
TEST(DocumentClassesTest, TheRowsCreateObjectsAndEffectsThatKnowTheirRows)
{
    EXPECT_EQ(ExpectRowsCreateTheirOwnClasses({"Scene"}),
              (std::vector<std::string>{"LightEffect", "ParticleEmitter", "Skybox", "WaterRippleEmitter", "Group",
                                        "SoundEffect"}));
}
