/*
 * Checks BuildPathRibbon, which turns a path of n points into the closed outline of a band around
 * it, and the helpers that bound, reverse and project point sets. The outline has 2 n control
 * points: the first n follow one side in path order and the other n come back along the opposite
 * side, so control points i and 2 n - 1 - i flank path point i. The optional left and right lists
 * both run in path order instead, so the tests can compare them index by index.
 */
#include "engine/outline/PathRibbon.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/outline/PointSets.h"
#include "tests/engine/draw/DrawRecording.h"

namespace {

// The ribbon's control points: sample 32 k of the outline is control point k.
Vec3 Control(const Vec3List& outline, int k)
{
    return outline[32 * k];
}

TEST(PathRibbonTest, StraightPathsGiveSidesOneHalfWidthAway)
{
    const Vec3List path{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    Vec3List outline, left, right;
    BuildPathRibbon(outline, path, {0, 0, 0}, {2, 2, 2}, nullptr, &left, &right, 0, nullptr);
    // Three path points give six control points and, as the outline is closed, six spans of 32
    // samples. An edge list covers just the two spans between path points, hence 64 samples below.
    ASSERT_EQ(outline.Size(), 6 * 32);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((Control(outline, i) - path[i]).Length(), 1.0f, 1e-5f);
        EXPECT_NEAR((Control(outline, 5 - i) - path[i]).Length(), 1.0f, 1e-5f);
        // Opposite signs of z show that i and 5 - i lie on different sides; the two lengths above
        // would also hold if both were on one side.
        EXPECT_NEAR(Control(outline, i).z, -Control(outline, 5 - i).z, 1e-5f);
    }
    ASSERT_EQ(left.Size(), 64);
    ASSERT_EQ(right.Size(), 64);
    // Both edges run from the path's start to its end.
    EXPECT_NEAR(left[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(right[0].x, 0.0f, 1e-5f);
    EXPECT_GT(left[63].x, 19.0f);
    EXPECT_GT(right[63].x, 19.0f);
    for (int j = 0; j < 64; ++j) {
        EXPECT_LT(left[j].z, 0.0f) << j;
        EXPECT_GT(right[j].z, 0.0f) << j;
        // The two sides pair up sample by sample: straight across the path.
        EXPECT_NEAR(left[j].x, right[j].x, 1e-4f) << j;
    }
    EXPECT_NEAR(right[63].x, 20.0f, 1e-4f);
}

// A straight path of thousands of points: its band takes fewer samples a span (within 2^18 in all; a path of 4,096
// points keeps 32), and its two edges still pair up across the path from its start to its end.
TEST(PathRibbonTest, APathOfThousandsOfPointsSamplesItsBandWithinABudgetAndItsEdgesPairUp)
{
    struct Case
    {
        // The budget of 262,144 samples is shared by 2 * points spans: 262,144 / 8,192 = 32,
        // 262,144 / 8,194 rounds down to 31, and 262,144 / 131,072 = 2.
        int points, perSpan;
    };
    for (const Case& c : {Case{4096, 32}, Case{4097, 31}, Case{65536, 2}}) {
        SCOPED_TRACE(c.points);
        Vec3List path;
        for (int i = 0; i < c.points; ++i)
            path.PushBack(Vec3(0.5f * static_cast<float>(i), 0.0f, 0.0f));
        // The sharpness list is value-initialised, so each point has sharpness 0.
        const std::vector<float> widths(static_cast<size_t>(c.points), 2.0f), sharpness(static_cast<size_t>(c.points));
        Vec3List outline, left, right;
        BuildPathRibbon(outline, path, sharpness, widths, nullptr, &left, &right, 0, nullptr);
        ASSERT_EQ(outline.Size(), 2 * c.points * c.perSpan);
        const int edge = (c.points - 1) * c.perSpan;
        ASSERT_EQ(left.Size(), edge);
        ASSERT_EQ(right.Size(), edge);
        EXPECT_NEAR(left[0].x, 0.0f, 1e-4f);
        EXPECT_NEAR(right[0].x, 0.0f, 1e-4f);
        EXPECT_NEAR(left[edge - 1].x, path.Back().x, 1e-2f);
        EXPECT_NEAR(right[edge - 1].x, path.Back().x, 1e-2f);
        // 37 shares no factor with 32, 31 or 2, so the stride still lands on every position within
        // a span.
        for (int j = 0; j < edge; j += 37) {
            ASSERT_LT(left[j].z, 0.0f) << j;
            ASSERT_GT(right[j].z, 0.0f) << j;
            ASSERT_NEAR(left[j].x, right[j].x, 1e-3f) << j;
            // Away from the ends (where the band turns across the path) the sides lie one half-width out.
            if (j > 4 * c.perSpan && j < edge - 4 * c.perSpan) {
                ASSERT_NEAR(left[j].z, -1.0f, 1e-3f) << j;
                ASSERT_NEAR(right[j].z, 1.0f, 1e-3f) << j;
            }
        }
    }
}

TEST(PathRibbonTest, CornersMitreAndHairpinsStopAtFourHalfWidths)
{
    Vec3List outline;
    BuildPathRibbon(outline, Vec3List{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, {}, {2, 2, 2}, nullptr, nullptr, nullptr, 0,
                    nullptr);
    ASSERT_EQ(outline.Size(), 6 * 32);
    // At a right angle the mitre is the half-width divided by cos 45 degrees, 1 * sqrt(2), on the
    // inner side (4 = 5 - 1) as on the outer one.
    EXPECT_NEAR((Control(outline, 1) - Vec3(10, 0, 0)).Length(), std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR((Control(outline, 4) - Vec3(10, 0, 0)).Length(), std::sqrt(2.0f), 1e-4f);

    BuildPathRibbon(outline, Vec3List{{0, 0, 0}, {10, 0, 0}, {0, 0, 0.5f}}, {}, {2, 2, 2}, nullptr, nullptr, nullptr, 0,
                    nullptr);
    // The path turns back at about 0.05 radians, where a full mitre would reach about 1 /
    // sin(0.025) = 40 half-widths; the limit holds it at 4.
    EXPECT_NEAR((Control(outline, 1) - Vec3(10, 0, 0)).Length(), 4.0f, 1e-4f);
}

TEST(PathRibbonTest, OnePointGivesNothingAndHeightsReplaceThePathsHeights)
{
    // The list starts with a point in it, so the check shows that a path too short for a band
    // empties the output.
    Vec3List outline{{1, 1, 1}};
    BuildPathRibbon(outline, Vec3List{{0, 0, 0}}, {0}, {2}, nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(outline.Empty());

    const std::vector<float> heights{3, 5};
    Matrix move;
    move.SetTranslationXYZ(0, 0, 100);
    BuildPathRibbon(outline, Vec3List{{0, 9, 0}, {10, 9, 0}}, {1, 1}, {2, 2}, &move, nullptr, nullptr, 0, &heights);
    ASSERT_EQ(outline.Size(), 4 * 32);
    EXPECT_FLOAT_EQ(Control(outline, 0).y, 3.0f);
    EXPECT_FLOAT_EQ(Control(outline, 1).y, 5.0f);
    // The matrix moves the band by 100 in z and this side lies one half-width lower, 100 - 1 = 99.
    EXPECT_NEAR(Control(outline, 1).z, 99.0f, 1e-4f);
}

TEST(PointSetsTest, BoundsReverseAndSwap)
{
    // The box starts larger than the points, so a result that merely grew it would fail.
    Box box(Vec3(-100, -100, -100), Vec3(100, 100, 100));
    GetPointsBounds(Vec3List{{1, 2, 3}, {-1, 5, 0}}, box);
    EXPECT_EQ(box, Box(Vec3(-1, 2, 0), Vec3(1, 5, 3)));
    GetPointsBounds(Vec3List{}, box);
    EXPECT_TRUE(box.IsEmpty());

    Vec3List points{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    ReversePoints(points);
    EXPECT_EQ(points, (Vec3List{{5, 0, 0}, {4, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
}

class ScreenRectOfPointsTest : public DrawFixture
{
};

TEST_F(ScreenRectOfPointsTest, PointsBehindTheEyeGiveNoRectangleAndOthersAreClippedToTheViewport)
{
    auto context = Context();
    const Vec3 behind[2] = {{0, 0, -60}, {5, 5, -90}};
    ScreenRect rect;
    EXPECT_FALSE(ScreenRectOfPoints(*context, Matrix(), behind, 2, sizeof(Vec3), rect));

    const Vec3 wide[2] = {{-500, 0, 0}, {10, 10, 0}};
    EXPECT_TRUE(ScreenRectOfPoints(*context, Matrix(), wide, 2, sizeof(Vec3), rect));
    EXPECT_EQ(rect.left, 0);
    // Ten units right of the centre at 4.8 pixels a unit is 320 + 48 = 368, and ten units up is
    // 240 - 48 = 192; the point at -500 is cut off at 0.
    EXPECT_NEAR(rect.right, 369, 1);
    EXPECT_NEAR(rect.top, 192, 1);

    Matrix move;
    move.SetTranslationXYZ(10000, 0, 0);
    EXPECT_FALSE(ScreenRectOfPoints(*context, move, wide, 2, sizeof(Vec3), rect)) << "off the viewport";
}

} // namespace
