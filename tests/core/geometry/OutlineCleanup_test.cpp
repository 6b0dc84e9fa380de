/*
 * Checks the clean-up that thins an outline within a tolerance, and the side vectors computed
 * along a polyline. The clean-up tests run RemoveRedundantPoints on hand-written lists, generated
 * circles and wobbling rectangles, and real rings, then judge the result by its points, its area
 * or the distance of the dropped points. Several of them replay the list of removed indices to
 * learn which input points survived. Order matters in that replay, because an index counts
 * positions in the list as it stood just before that removal.
 */
#include "core/geometry/OutlineCleanup.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"
#include "tests/core/geometry/RealOutlines.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Compares axis by axis and leaves 1e-5 for rounding in normalised vectors; the text in `where`
// tells which point was off when a check fails.
void ExpectVecNear(const Vec3& a, const Vec3& b, const std::string& where)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << where;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << where;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << where;
}

TEST(OutlineCleanupTest, PointsNearlyEqualIsStrictOnEveryAxis)
{
    EXPECT_TRUE(PointsNearlyEqual(Vec3(1, 2, 3), Vec3(1.05f, 1.95f, 3), 0.1f));
    // 0.5 is exact in a float, so this difference equals the tolerance, and equal does not count
    // as near.
    EXPECT_FALSE(PointsNearlyEqual(Vec3(0, 0, 0), Vec3(0.5f, 0, 0), 0.5f));
    // One axis over the tolerance is enough to fail, although x and y agree exactly.
    EXPECT_FALSE(PointsNearlyEqual(Vec3(0, 0, 0), Vec3(0, 0, 0.2f), 0.1f));
    // A zero tolerance matches nothing, not even a point against itself, since a difference of 0
    // is not below 0.
    EXPECT_FALSE(PointsNearlyEqual(Vec3(0, 0, 0), Vec3(0, 0, 0), 0.0f));
    // NaN minus NaN is NaN and compares false with the tolerance, so a broken point is not taken
    // for a repeat of another.
    EXPECT_FALSE(PointsNearlyEqual(Vec3(NAN, 0, 0), Vec3(NAN, 0, 0), 1.0f));
}

struct CleanupCase
{
    const char* name;
    Vec3List points;
    bool closed;
    float tolerance;
    Vec3List expected;
    // Indices in the order of removal, counted in the list as already shortened. In the first case
    // below, {1, 1} takes the repeated origin and then (1, 0, 0), which has moved up into place 1.
    std::vector<int> removed;
};

TEST(OutlineCleanupTest, RedundantPointsGoAndTheRemovalsReplayInOrder)
{
    // Pairs of cases sit on either side of the 0.1 limit: 0.09 goes, 0.11 or 0.12 stays. At x =
    // 20000 the product of two x coordinates reaches 4e8, where neighbouring floats are 32 apart,
    // so rounding could swamp such small offsets. The slanting point is off the midpoint (3, 4, 4)
    // by 0.06 in x and in z, about 0.085 in all, and goes. A closed list of equal points shrinks
    // to nothing, while an open one keeps both ends.
    const CleanupCase cases[] = {
        {"repeat, then a point on the line",
         {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 1}},
         false,
         0.1f,
         {{0, 0, 0}, {2, 0, 0}, {3, 0, 1}},
         {1, 1}},
        {"closed with its first point repeated at the end",
         {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}},
         true,
         0.1f,
         {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}},
         {4}},
        {"the same list open keeps both ends",
         {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}},
         false,
         0.1f,
         {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}},
         {}},
        {"closed: the first point on the closing line",
         {{1, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}},
         true,
         0.1f,
         {{2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}},
         {0}},
        {"just within the tolerance of the line",
         {{0, 0, 0}, {5, 0, 0.09f}, {10, 0, 0}, {10, 0, 10}},
         false,
         0.1f,
         {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
         {1}},
        {"just within the tolerance far from the origin",
         {{20000, 0, 0}, {20005, 0, 0.09f}, {20010, 0, 0}, {20010, 0, 10}},
         false,
         0.1f,
         {{20000, 0, 0}, {20010, 0, 0}, {20010, 0, 10}},
         {1}},
        {"just outside it far from the origin",
         {{20000, 0, 0}, {20005, 0, 0.12f}, {20010, 0, 0}, {20010, 0, 10}},
         false,
         0.1f,
         {{20000, 0, 0}, {20005, 0, 0.12f}, {20010, 0, 0}, {20010, 0, 10}},
         {}},
        {"within the tolerance of a slanting line",
         {{0, 0, 0}, {3.06f, 4, 3.94f}, {6, 8, 8}, {6, 8, 20}},
         false,
         0.1f,
         {{0, 0, 0}, {6, 8, 8}, {6, 8, 20}},
         {1}},
        {"above the line, on it seen from above",
         {{0, 0, 0}, {5, 0.5f, 0}, {10, 0, 0}, {10, 0, 10}},
         false,
         0.1f,
         {{0, 0, 0}, {5, 0.5f, 0}, {10, 0, 0}, {10, 0, 10}},
         {}},
        {"just outside it",
         {{0, 0, 0}, {5, 0, 0.11f}, {10, 0, 0}, {10, 0, 10}},
         false,
         0.1f,
         {{0, 0, 0}, {5, 0, 0.11f}, {10, 0, 0}, {10, 0, 10}},
         {}},
        {"a height step counts",
         {{0, 0, 0}, {5, 1, 0}, {10, 0, 0}},
         false,
         0.1f,
         {{0, 0, 0}, {5, 1, 0}, {10, 0, 0}},
         {}},
        {"a wider tolerance",
         {{0, 0, 0}, {5, 0, 1.5f}, {10, 0, 0}, {10, 0, 10}},
         false,
         2.0f,
         {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
         {1}},
        {"closed, all one point", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, true, 0.1f, {}, {1, 1, 0}},
        {"open, two equal points", {{3, 3, 3}, {3, 3, 3}}, false, 0.1f, {{3, 3, 3}, {3, 3, 3}}, {}},
        {"empty", {}, true, 0.1f, {}, {}},
    };
    for (const CleanupCase& c : cases) {
        Vec3List points = c.points;
        std::vector<int> removed;
        RemoveRedundantPoints(points, c.closed, &removed, c.tolerance);
        EXPECT_THAT(std::vector<Vec3>(points.begin(), points.end()),
                    ElementsAreArray(std::vector<Vec3>(c.expected.begin(), c.expected.end())))
            << c.name;
        EXPECT_EQ(removed, c.removed) << c.name;

        // Replaying the removals on the original list gives the same result; without a list the
        // clean-up is the same.
        Vec3List replay = c.points;
        // RemoveAt shifts the later points down, so the indices have to be applied in the order
        // they were recorded.
        for (int index : removed)
            replay.RemoveAt(index);
        EXPECT_EQ(replay, points) << c.name;
        Vec3List quiet = c.points;
        // The removal list is optional: a null pointer must not change which points go.
        RemoveRedundantPoints(quiet, c.closed, nullptr, c.tolerance);
        EXPECT_EQ(quiet, points) << c.name;
    }
}

// The distance from the point to the closed outline.
float DistanceToOutline(const Vec3& p, const Vec3List& outline)
{
    // Stays at the largest float when the outline is empty, so no distance then passes for near.
    float nearest = std::numeric_limits<float>::max();
    // j trails i and starts at the last point, so the first segment measured is the closing one.
    for (int i = 0, j = outline.Size() - 1; i < outline.Size(); j = i++) {
        Vec3 q;
        ClosestPointOnSegment(q, p, outline[j], outline[i]);
        nearest = std::min(nearest, (p - q).Length());
    }
    return nearest;
}

// n evenly spaced points in the ground plane, at height 0. The first point is not repeated at the
// end; a closed outline implies the last segment. Angles are worked out in double and rounded to
// float once, so 4000 points do not gather error.
Vec3List Circle(int n, double radius)
{
    Vec3List list;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / n;
        list.PushBack(Vec3(static_cast<float>(radius * std::cos(a)), 0.0f, static_cast<float>(radius * std::sin(a))));
    }
    return list;
}

// A 20 x 10 rectangle whose long walls wobble by up to the amount through `points` points each
// between the corners.
Vec3List WobblingRectangle(int points, float wobble, unsigned seed)
{
    // Seeded by the caller, so one seed gives the same walls on each run with the same standard
    // library.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> offset(-wobble, wobble);
    Vec3List list{{0, 0, 0}};
    // Dividing by points + 1 keeps the wall points off the corners: 4 points land at x = 4, 8, 12
    // and 16 of 20.
    for (int i = 1; i <= points; ++i)
        list.PushBack(Vec3(20.0f * i / (points + 1), 0, offset(random)));
    list.PushBack(Vec3(20, 0, 0));
    list.PushBack(Vec3(20, 0, 10));
    // The far wall runs back from x = 20 to 0, so the list goes round the rectangle without
    // crossing itself; it holds 2 * points + 4 points.
    for (int i = 1; i <= points; ++i)
        list.PushBack(Vec3(20.0f - 20.0f * i / (points + 1), 0, 10.0f + offset(random)));
    list.PushBack(Vec3(0, 0, 10));
    return list;
}

// Shoelace formula over the ground plane, including the closing segment. The sum is negative for
// one winding direction, hence the absolute value; doubles keep thousands of small products from
// losing accuracy.
double OutlineArea(const Vec3List& outline)
{
    double sum = 0.0;
    for (int i = 0, j = outline.Size() - 1; i < outline.Size(); j = i++)
        sum += static_cast<double>(outline[j].x) * outline[i].z - static_cast<double>(outline[j].z) * outline[i].x;
    return std::fabs(sum) / 2.0;
}

TEST(OutlineCleanupTest, EveryDroppedPointStaysNearTheOutlineThatRemains)
{
    // A dropped point stays within the tolerance of the outline returned, or (a repeat) within it
    // of the kept point it repeated on every axis.
    std::vector<RealRing> outlines = PolygonRings();
    for (const RealRing& r : HouseFootprints())
        outlines.push_back(r);
    outlines.push_back({"round pond", Circle(200, 10.0)});
    outlines.push_back({"large pond", Circle(4000, 300.0)});
    outlines.push_back({"wobbling walls", WobblingRectangle(40, 0.001f, 1)});
    // Offsets of up to 0.09 either way can put two wall points 0.18 apart across the wall, more
    // than the tolerance, so points that wobble this much cannot simply all be dropped.
    outlines.push_back({"walls wobbling by the tolerance", WobblingRectangle(200, 0.09f, 2)});
    outlines.push_back({"long straight walls", WobblingRectangle(4000, 0.0001f, 4)});
    const float tolerance = 0.1f;
    for (const RealRing& o : outlines) {
        for (bool closed : {true, false}) {
            Vec3List cleaned = o.outline;
            std::vector<int> removed;
            RemoveRedundantPoints(cleaned, closed, &removed, tolerance);
            // Maps a place in the shrinking list to the index in the source outline. It starts as
            // 0, 1, 2 and so on, and loses an entry with each removal.
            std::vector<int> original(static_cast<size_t>(o.outline.Size()));
            for (size_t i = 0; i < original.size(); ++i)
                original[i] = static_cast<int>(i);
            std::vector<int> dropped;
            for (int index : removed) {
                // The source index must be read before the erase. With removals {1, 1} the first
                // drops source point 1, and the second finds source point 2 in the same place.
                dropped.push_back(original[static_cast<size_t>(index)]);
                original.erase(original.begin() + index);
            }
            ASSERT_EQ(original.size(), static_cast<size_t>(cleaned.Size())) << o.name;
            // One point or none leaves no segment to measure against.
            if (cleaned.Size() < 2)
                continue;
            Vec3List line = cleaned;
            for (int index : dropped) {
                const Vec3& p = o.outline[index];
                // Nearness is judged per axis here, so a repeat may lie almost 0.1 * sqrt(3) =
                // 0.173 from its kept point, farther than the distance check alone would allow.
                bool repeat = false;
                for (const Vec3& kept : cleaned)
                    repeat = repeat || PointsNearlyEqual(p, kept, tolerance);
                float distance = DistanceToOutline(p, line);
                if (!closed) {
                    // The open line has no closing segment.
                    distance = std::numeric_limits<float>::max();
                    // Starts at 1 because each step takes the segment from the point before; the
                    // pair of last and first point is left out.
                    for (int i = 1; i < line.Size(); ++i) {
                        Vec3 q;
                        ClosestPointOnSegment(q, p, line[i - 1], line[i]);
                        distance = std::min(distance, (p - q).Length());
                    }
                }
                EXPECT_TRUE(repeat || distance < tolerance)
                    << o.name << (closed ? "" : " (open)") << ": point " << index << " is " << distance << " away";
            }
        }
    }
}

TEST(OutlineCleanupTest, CurvesKeepTheirShapeAndStraightWallsLoseTheirNoise)
{
    struct Case
    {
        const char* name;
        Vec3List outline;
        double maxAreaChange; // as a share of the area
        int maxPoints;
    };
    // Both limits work together: the area share catches shapes flattened too far, and the point
    // limit catches noise left in. The long walls go in with 8004 points and may keep 130, about
    // one in 62.
    const Case cases[] = {
        // Radius 10 through 200 points: dropping every point within 0.1 of the line from the last
        // kept one made a decagon of it (6.8 % of the area gone).
        {"round pond", Circle(200, 10.0), 0.005, 200},
        {"large pond", Circle(4000, 300.0), 0.001, 4000},
        // Walls wobbling by a millimetre are straight walls.
        {"wobbling walls", WobblingRectangle(40, 0.001f, 1), 0.001, 4},
        {"walls wobbling by two hundredths", WobblingRectangle(200, 0.02f, 3), 0.001, 24},
        // A straight wall of thousands of points (a traced property line) keeps one point in a
        // few dozen, so that no shortcut is checked against more than that many points.
        {"long straight walls", WobblingRectangle(4000, 0.0001f, 4), 0.001, 130},
    };
    for (const Case& c : cases) {
        Vec3List cleaned = c.outline;
        RemoveRedundantPoints(cleaned, true, nullptr, 0.1f);
        const double area = OutlineArea(c.outline);
        // The allowance scales with the shape: 0.005 of the small pond's area of about 314 is
        // roughly 1.6.
        EXPECT_NEAR(OutlineArea(cleaned), area, c.maxAreaChange * area) << c.name;
        EXPECT_LE(cleaned.Size(), c.maxPoints) << c.name;
        // With the upper limit of 4 on the millimetre walls, this pins the result to exactly four
        // points.
        EXPECT_GE(cleaned.Size(), 4) << c.name;
    }
}

TEST(OutlineCleanupTest, AShortcutReplacesAtMostAFewDozenPoints)
{
    // Each shortcut is checked against every point it replaces; bounding their number keeps the
    // clean-up of a straight line of thousands of points from growing with the square of them.
    for (bool closed : {true, false}) {
        // With no wobble, each long wall is exactly straight, so the tolerance never stops a
        // shortcut and the limit on its length is what gets tested.
        const Vec3List walls = WobblingRectangle(3000, 0.0f, 5);
        Vec3List cleaned = walls;
        std::vector<int> removed;
        RemoveRedundantPoints(cleaned, closed, &removed, 0.1f);
        std::vector<int> original(static_cast<size_t>(walls.Size()));
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = static_cast<int>(i);
        for (int index : removed)
            original.erase(original.begin() + index);
        ASSERT_EQ(original.size(), static_cast<size_t>(cleaned.Size()));
        ASSERT_GE(original.size(), 4u);
        // Neighbouring survivors 65 apart in the source have 64 dropped points between them.
        for (size_t i = 1; i < original.size(); ++i)
            EXPECT_LE(original[i] - original[i - 1], 65) << (closed ? "closed" : "open") << ", kept point " << i;
        // The full rectangle is 20 x 10 = 200; losing a corner would cost far more than the 2
        // allowed here.
        EXPECT_NEAR(OutlineArea(cleaned), 200.0, 2.0);
    }
}

TEST(OutlineCleanupTest, SideVectorsOfAStraightLinePointToItsLeftInTheGround)
{
    const Vec3List line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Vec3List sides;
    // Both pointers may be null when the caller has no lengths and wants no factors.
    PolylineSideVectors(line, nullptr, sides, nullptr, false);
    ASSERT_EQ(sides.Size(), 3);
    for (int i = 0; i < 3; ++i)
        ExpectVecNear(sides[i], Vec3(0, 0, 1), "point " + std::to_string(i));

    // Height does not tilt the sides.
    const Vec3List rising{{0, 0, 0}, {0, 5, 3}, {0, 9, 6}};
    PolylineSideVectors(rising, nullptr, sides, nullptr, false);
    for (int i = 0; i < 3; ++i)
        ExpectVecNear(sides[i], Vec3(-1, 0, 0), "rising point " + std::to_string(i));
}

TEST(OutlineCleanupTest, SideVectorsAtCornersHalveTheTurnAndWrapWhenClosed)
{
    // Half the square root of 2, about 0.707: the x or z share of a unit vector at 45 degrees.
    const float h = std::sqrt(0.5f);
    const Vec3List square{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    const std::vector<float> lengths{1, 2, 3, 4};
    Vec3List sides;
    std::vector<float> scales;
    PolylineSideVectors(square, &lengths, sides, &scales, true);
    // Point 0 joins the closing segment, which runs along -z with side (1, 0, 0), to the first,
    // with side (0, 0, 1). Their sum normalised is (h, 0, h), so on this square the sides point
    // inward.
    ExpectVecNear(sides[0], Vec3(h, 0, h), "closed 0");
    ExpectVecNear(sides[1], Vec3(-h, 0, h), "closed 1");
    ExpectVecNear(sides[2], Vec3(-h, 0, -h), "closed 2");
    ExpectVecNear(sides[3], Vec3(h, 0, -h), "closed 3");
    // The dot product of a side with its previous segment's side never exceeds 1, so the
    // factors are the lengths.
    EXPECT_THAT(scales, ElementsAre(1, 2, 3, 4));

    // Open, the end points belong to one segment and take its side unchanged, while inner corners
    // still halve the turn.
    PolylineSideVectors(square, nullptr, sides, nullptr, false);
    ExpectVecNear(sides[0], Vec3(0, 0, 1), "open 0");
    ExpectVecNear(sides[1], Vec3(-h, 0, h), "open 1");
    ExpectVecNear(sides[3], Vec3(0, 0, -1), "open 3");
}

TEST(OutlineCleanupTest, SideVectorsOfShortOrDegenerateLinesStayFinite)
{
    // Filled beforehand, so the test shows that old contents are cleared rather than added to.
    Vec3List sides{{9, 9, 9}};
    std::vector<float> scales{5};
    PolylineSideVectors(Vec3List{}, nullptr, sides, &scales, false);
    EXPECT_TRUE(sides.Empty());
    EXPECT_TRUE(scales.empty());

    const std::vector<float> one{7};
    // A lone point has no segment even when closed, so its side is zero, yet its length still
    // comes through as the factor.
    PolylineSideVectors(Vec3List{{1, 2, 3}}, &one, sides, &scales, true);
    ASSERT_EQ(sides.Size(), 1);
    EXPECT_EQ(sides[0], Vec3(0, 0, 0));
    EXPECT_THAT(scales, ElementsAre(7));

    // Two clicks at the same place: no direction, a zero side, no NaN; missing lengths count 0.
    const std::vector<float> shortLengths{2};
    PolylineSideVectors(Vec3List{{1, 0, 1}, {1, 0, 1}}, &shortLengths, sides, &scales, false);
    ASSERT_EQ(sides.Size(), 2);
    for (const Vec3& s : sides)
        EXPECT_EQ(s, Vec3(0, 0, 0));
    EXPECT_THAT(scales, ElementsAre(2, 0));
}

} // namespace
