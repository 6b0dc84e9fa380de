// A fatal error once a landscape holds a wall: the program's real fatal path (not the tests' throwing one) shows its
// message and ends with 1 without taking the statics down. Their destructors would free the registries' models
// before the objects that hold them (the wall's model and textures); under the address sanitizer that is a report
// and a crash instead of the message.

#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/base/App.h"
#include "core/base/FatalErrorHost.h"
#include "tests/objects/terrain/walls/WallsFixture.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

using FatalExitDeathTest = WallsFixture;

TEST_F(FatalExitDeathTest, AFatalErrorAfterAWallExistsShowsItsMessageAndEndsWithOne)
{
    WallSpec spec;
    spec.points = {{1100, 0, 1200}, {1200, 0, 1200}, {1300, 0, 1260}};
    RetWall* wall = Wall(spec);
    ASSERT_NE(wall->GetModel(), nullptr);
    EXPECT_EXIT(
        {
            // Run by exit() among the destructors of the statics; a fatal error must end before any of them.
            std::atexit([] { std::fputs("the statics were taken down\n", stderr); });
            ScopedInstall<FatalErrorHost> standard(nullptr);
            App::Fatal("Your video card reported an error");
        },
        testing::ExitedWithCode(1),
        AllOf(HasSubstr("Error: Your video card reported an error"), Not(HasSubstr("taken down"))));
}

} // namespace
