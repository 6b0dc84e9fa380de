// Wheel events into lines: whole notches, touchpad parts of a notch carried,
// page scrolling.

#include "platform/input/QtWheelSteps.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// The lines of each call for a series of deltas.
std::vector<int32_t> Calls(const std::vector<int32_t>& deltas, uint32_t scrollLines)
{
    // One object takes the whole series, so what is left of one delta can count towards the next.
    // A fresh one for each series keeps the cases apart.
    QtWheelSteps steps;
    std::vector<int32_t> calls;
    for (int32_t delta : deltas) {
        int32_t lines = 0;
        // A delta that yields nothing adds no entry, so the length of the result is the number of
        // scroll calls and not the number of deltas.
        if (steps.Take(delta, scrollLines, lines))
            calls.push_back(lines);
    }
    return calls;
}

TEST(QtWheelSteps, ANotchScrollsTheSettingsLines)
{
    EXPECT_EQ(Calls({120}, 3), (std::vector<int32_t>{3}));
    EXPECT_EQ(Calls({-120}, 3), (std::vector<int32_t>{-3}));
    EXPECT_EQ(Calls({240}, 3), (std::vector<int32_t>{6}));
    EXPECT_EQ(Calls({120, 120}, 1), (std::vector<int32_t>{1, 1}));
    // 150 x 3 / 120 is 3.75, which is cut to 3 and not rounded up.
    EXPECT_EQ(Calls({150}, 3), (std::vector<int32_t>{3})) << "delta x lines / 120, truncated";
}

TEST(QtWheelSteps, PartsOfANotchAreCarriedUntilANotchHasGathered)
{
    EXPECT_EQ(Calls({30}, 3), (std::vector<int32_t>{})) << "a delta of 30 alone gives no call";
    EXPECT_EQ(Calls({30, 30, 30, 30}, 3), (std::vector<int32_t>{3})) << "four of them give one call with 3";
    EXPECT_EQ(Calls({30, 30, 30, 30, 30, 30, 30, 30}, 3), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(Calls({-40, -40, -40}, 2), (std::vector<int32_t>{-2}));
    // The 150 gives 3 lines and leaves 30. Three more deltas of 30 bring that to 120, which gives
    // the second 3.
    EXPECT_EQ(Calls({150, 30, 30, 30}, 3), (std::vector<int32_t>{3, 3})) << "the remainder of 150 counts";
}

TEST(QtWheelSteps, TurningBackStartsAfresh)
{
    // The first -30 drops the gathered 90, and the four together make -120 and so -3. Were the 90
    // kept, the sum would only reach -30 and no call would come.
    EXPECT_EQ(Calls({90, -30, -30, -30, -30}, 3), (std::vector<int32_t>{-3}));
}

TEST(QtWheelSteps, PageScrollingGivesTenLinesAnEventInItsDirection)
{
    EXPECT_EQ(Calls({120}, QtWheelSteps::kPageScroll), (std::vector<int32_t>{10}));
    // Page scrolling gathers nothing: even a delta of 1 gives the full ten lines.
    EXPECT_EQ(Calls({30, 1}, QtWheelSteps::kPageScroll), (std::vector<int32_t>{10, 10}));
    EXPECT_EQ(Calls({-120}, QtWheelSteps::kPageScroll), (std::vector<int32_t>{-10}));
}

TEST(QtWheelSteps, NoLinesNoCalls)
{
    EXPECT_EQ(Calls({120, 120}, 0), (std::vector<int32_t>{}));
    EXPECT_EQ(Calls({0, 0}, 3), (std::vector<int32_t>{}));
}

TEST(QtWheelSteps, TheScrollLinesQueryStandsInForTheDesktop)
{
    // The query is shared by the whole program, so the previous one is kept and put back below.
    // Otherwise later tests would go on seeing 7 lines.
    QtWheelSteps::ScrollLinesQuery previous = QtWheelSteps::SetScrollLinesQuery([] { return 7u; });
    EXPECT_EQ(QtWheelSteps::ScrollLines(), 7u);
    QtWheelSteps::SetScrollLinesQuery(std::move(previous));
    EXPECT_EQ(QtWheelSteps::ScrollLines(), 3u) << "Qt's default without a GUI application";
}

} // namespace
