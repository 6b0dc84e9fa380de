// The power-save guard: the desktop is asked for one hold while at least one
// hold is taken, and the calls always come in pairs.

#include "platform/power/PowerSaveGuard.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/power/RecordingInhibitor.h"

namespace {

using Calls = std::vector<std::string>;

// Each test reads the journal of inhibitor calls next to the guard's own count, which shows when a
// change of the count reaches the desktop and when it does not.
class PowerSaveGuardTest : public testing::Test
{
protected:
    // The guard owns the inhibitor, but the inhibitor only shares the journal. The tests can
    // therefore destroy the guard and still read what its destructor asked for.
    std::unique_ptr<PowerSaveGuard> MakeGuard()
    {
        return std::make_unique<PowerSaveGuard>(std::make_unique<RecordingInhibitor>(calls));
    }

    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
};

TEST_F(PowerSaveGuardTest, NothingIsAskedUntilTheFirstHold)
{
    auto guard = MakeGuard();
    EXPECT_EQ(guard->GetCount(), 0);
    EXPECT_FALSE(guard->IsHolding());
    guard.reset();
    EXPECT_TRUE(calls->empty()) << "a guard with no hold releases nothing";
}

TEST_F(PowerSaveGuardTest, NestedHoldsAskOnceAndGiveBackWithTheLast)
{
    auto guard = MakeGuard();
    guard->Acquire();
    guard->Acquire();
    EXPECT_EQ(*calls, (Calls{"inhibit"}));
    guard->Release();
    EXPECT_EQ(*calls, (Calls{"inhibit"})) << "one hold is still taken";
    EXPECT_TRUE(guard->IsHolding());
    guard->Release();
    EXPECT_EQ(*calls, (Calls{"inhibit", "release"}));
    EXPECT_EQ(guard->GetCount(), 0);

    // A second walk through asks again.
    guard->Acquire();
    guard->Release();
    EXPECT_EQ(*calls, (Calls{"inhibit", "release", "inhibit", "release"}));
}

TEST_F(PowerSaveGuardTest, TheDestructorGivesBackAHoldStillTakenOnce)
{
    auto guard = MakeGuard();
    guard->Acquire();
    guard->Acquire();
    // The count stands at 2 here, yet only one release may follow, because only one inhibit was
    // asked for.
    guard.reset();
    EXPECT_EQ(*calls, (Calls{"inhibit", "release"}));
}

TEST_F(PowerSaveGuardTest, AReleaseWithoutAHoldGoesBelowZeroAndAsksNothing)
{
    auto guard = MakeGuard();
    guard->Release();
    // The count is not held at zero. From -1 the next Acquire only reaches 0, and the one after it
    // reaches 1 and asks for the hold.
    EXPECT_EQ(guard->GetCount(), -1);
    EXPECT_TRUE(calls->empty());
    guard->Acquire();
    EXPECT_EQ(guard->GetCount(), 0);
    EXPECT_TRUE(calls->empty()) << "back at 0 without a hold";
    guard->Acquire();
    EXPECT_EQ(*calls, (Calls{"inhibit"})) << "only the next one holds";
    guard->Release();
    EXPECT_EQ(*calls, (Calls{"inhibit", "release"}));
    // This takes the count from 0 to -1. Only the step from 1 to 0 gives something back, so
    // neither this call nor the destructor adds to the journal.
    guard->Release();
    guard.reset();
    EXPECT_EQ(*calls, (Calls{"inhibit", "release"})) << "a negative count gives nothing back";
}

TEST_F(PowerSaveGuardTest, CallsComeInPairsWhateverTheOrder)
{
    // A fixed pseudo-random walk of holds and releases.
    auto guard = MakeGuard();
    // The fixed start value makes every run take the same walk, so a failing step number can be
    // reproduced. The unsigned arithmetic wraps around by definition.
    uint32_t state = 12345;
    for (int step = 0; step < 2000; ++step) {
        state = state * 1103515245u + 12345u;
        // The lowest bit of this generator flips at every step, since both the factor and the
        // addend are odd, and would merely alternate Acquire and Release. Bit 16 gives longer runs
        // in either direction.
        if ((state >> 16) & 1)
            guard->Acquire();
        else
            guard->Release();
        // A journal ending in "inhibit" means a hold is open, which must agree with a positive
        // count after every single step.
        const bool holding = !calls->empty() && calls->back() == "inhibit";
        ASSERT_EQ(holding, guard->GetCount() > 0) << "step " << step;
    }
    // The walk may stop with a hold open. Destroying the guard closes it, so the journal must then
    // have an even length.
    guard.reset();
    ASSERT_EQ(calls->size() % 2, 0u);
    for (size_t i = 0; i < calls->size(); ++i)
        EXPECT_EQ((*calls)[i], i % 2 == 0 ? "inhibit" : "release") << i;
}

TEST_F(PowerSaveGuardTest, AGuardWithoutInhibitorOnlyCounts)
{
    // With no inhibitor to call, the count and IsHolding must still work.
    PowerSaveGuard guard(nullptr);
    guard.Acquire();
    EXPECT_TRUE(guard.IsHolding());
    guard.Release();
    EXPECT_FALSE(guard.IsHolding());
}

} // namespace
