// The engine's rows of the class table, as the engine's installer fills them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ClassRows.h"

TEST(EngineClassesTest, TheEffectRowsCreateEffectsThatKnowTheirRows)
{
    EXPECT_EQ(ExpectRowsCreateTheirOwnClasses(),
              (std::vector<std::string>{"LightEffect", "ParticleEmitter", "WaterRippleEmitter", "SoundEffect"}));
}
