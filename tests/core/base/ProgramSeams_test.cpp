// A fatal error in a test is turned into an exception by the test's handler: the guards of the seams on the way
// put back the hosts installed before them, so the next test starts with the same hosts.

#include "core/base/Program.h"
#include "core/geometry/GroundHeightHost.h"
#include "platform/seam/Seam.h"
#include "support/FatalError.h"

#include <gtest/gtest.h>

namespace {

class FlatGround : public GroundHeightHost
{
public:
    explicit FlatGround(float groundHeight) : height(groundHeight) {}
    float GroundHeight(const Vec3&, int) override { return height; }

private:
    float height;
};

float Height()
{
    return GroundHeightHost::Get().GroundHeight(Vec3(1.0f, 2.0f, 3.0f), GroundHeightHost::kTerrain);
}

void FailWhileInstalled(GroundHeightHost& host)
{
    ScopedInstall<GroundHeightHost> install(&host);
    EXPECT_EQ(Height(), 5.0f);
    Program::Fatal("the seam test fails on purpose");
}

} // namespace

TEST(ProgramSeamsTest, AFatalErrorsHandlerThatUnwindsPutsBackThePreviousHost)
{
    FlatGround outer(1.0f);
    FlatGround inner(5.0f);
    ScopedInstall<GroundHeightHost> install(&outer);
    EXPECT_THROW(FailWhileInstalled(inner), FatalError);
    EXPECT_FALSE(Program::IsTerminating()) << "the handler gave the error back";
    EXPECT_EQ(Height(), 1.0f);
}
