#include "core/geometry/PointTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using Key = PointTree::Key;

// A small generator of our own so the point sets are the same on every run.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    float Next(float range)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (static_cast<float>(state_ >> 8) / 16777216.0f - 0.5f) * range;
    }

private:
    uint32_t state_;
};

// The nearest point by looking at all of them (first of equals in list order).
float BruteNearest(const Vec3List& points, const Key& q, Key& best)
{
    float bestSquared = PointTree::kNoPointDistanceSquared;
    for (const Vec3& p : points) {
        float dx = p.x - q.x;
        float dz = p.z - q.z;
        float d2 = dx * dx + dz * dz;
        if (d2 < bestSquared) {
            bestSquared = d2;
            best = {p.x, p.z};
        }
    }
    return std::sqrt(bestSquared);
}

TEST(PointTreeTest, EmptyTreeAnswersTheStartingDistanceAndLeavesOutAlone)
{
    PointTree tree;
    Key out{7.0f, 8.0f};
    float d = tree.FindNearest({1.0f, 2.0f}, &out);
    EXPECT_EQ(d, std::sqrt(99999983599616.0f));
    EXPECT_NEAR(d, 9999999.2f, 0.5f);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.z, 8.0f);
    EXPECT_EQ(tree.FindNearest({0.0f, 0.0f}, nullptr), d);
}

TEST(PointTreeTest, OnePointAnswersEveryQuery)
{
    PointTree tree;
    tree.Build({{3.0f, 100.0f, 4.0f}}, true); // y plays no part
    for (Key q : {Key{0, 0}, Key{3, 4}, Key{-50, 20}, Key{1e6f, -1e6f}}) {
        Key out;
        float d = tree.FindNearest(q, &out);
        EXPECT_FLOAT_EQ(d, std::hypot(q.x - 3.0f, q.z - 4.0f));
        EXPECT_EQ(out.x, 3.0f);
        EXPECT_EQ(out.z, 4.0f);
    }
}

TEST(PointTreeTest, MatchesBruteForceOnRandomSets)
{
    Lcg rng(12345);
    for (int set = 0; set < 20; ++set) {
        Vec3List points;
        int count = 1 + set * 37;
        for (int i = 0; i < count; ++i)
            points.PushBack({rng.Next(2000.0f), rng.Next(50.0f), rng.Next(2000.0f)});
        PointTree tree;
        tree.Build(points, true);
        ASSERT_EQ(tree.Size(), count);
        for (int i = 0; i < 200; ++i) {
            Key q{rng.Next(2400.0f), rng.Next(2400.0f)};
            Key expected{}, found{};
            float want = BruteNearest(points, q, expected);
            float got = tree.FindNearest(q, &found);
            ASSERT_EQ(got, want) << "set " << set << " query " << q.x << "," << q.z;
            // Of equally near keys the tree may return another one than the list order gives.
            float dx = found.x - q.x, dz = found.z - q.z;
            ASSERT_EQ(std::sqrt(dx * dx + dz * dz), got);
        }
    }
}

TEST(PointTreeTest, EqualDistancesKeepTheKeyVisitedFirst)
{
    // The root (0,10) splits on x; (-2,5) goes left, (2,5) right. A query at (0,5) lies on
    // the root's line, which counts as the right side: (2,5) is visited first and keeps the
    // tie, although (-2,5) comes first in the list.
    PointTree tree;
    tree.Build({{0, 0, 10}, {-2, 0, 5}, {2, 0, 5}}, true);
    Key out;
    EXPECT_FLOAT_EQ(tree.FindNearest({0.0f, 5.0f}, &out), 2.0f);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.z, 5.0f);

    // Equal keys stack to the right; the first inserted is found first.
    tree.Build({{1, 0, 1}, {1, 0, 1}}, true);
    EXPECT_EQ(tree.Size(), 2);
    EXPECT_FLOAT_EQ(tree.FindNearest({1.0f, 1.0f}, &out), 0.0f);
}

TEST(PointTreeTest, BuildingWithoutClearingKeepsTheOldPoints)
{
    PointTree tree;
    tree.Build({{0, 0, 0}}, true);
    tree.Build({{100, 0, 100}}, false);
    EXPECT_EQ(tree.Size(), 2);
    Key out;
    EXPECT_FLOAT_EQ(tree.FindNearest({1.0f, 0.0f}, &out), 1.0f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(tree.FindNearest({100.0f, 99.0f}, &out), 1.0f);
    EXPECT_EQ(out.x, 100.0f);

    tree.Build({{100, 0, 100}}, true);
    EXPECT_EQ(tree.Size(), 1);
    EXPECT_FLOAT_EQ(tree.FindNearest({1.0f, 0.0f}, &out), std::hypot(99.0f, 100.0f));
    tree.Free();
    EXPECT_TRUE(tree.Empty());
    EXPECT_EQ(tree.FindNearest({0.0f, 0.0f}, nullptr), std::sqrt(PointTree::kNoPointDistanceSquared));
}

TEST(PointTreeTest, SortedInputMakesADeepTreeThatStillWorks)
{
    // An outline traced along a straight line inserts every point on one side: a list, not a
    // tree, as deep as the outline is long (building it takes quadratic time, so the test
    // stays at 10000 points). Searching and freeing walk it without recursion.
    Vec3List points;
    for (int i = 0; i < 10000; ++i)
        points.PushBack({static_cast<float>(i), 0.0f, static_cast<float>(i)});
    PointTree tree;
    tree.Build(points, true);
    Key out;
    EXPECT_FLOAT_EQ(tree.FindNearest({9999.0f, 9999.0f}, &out), 0.0f);
    EXPECT_EQ(out.x, 9999.0f);
    EXPECT_FLOAT_EQ(tree.FindNearest({-3.0f, -4.0f}, &out), 5.0f);
    EXPECT_EQ(out.x, 0.0f);
    tree.Free();
}

TEST(PointTreeTest, NanKeysAndQueriesDoNotBreakTheSearch)
{
    PointTree tree;
    tree.Build({{NAN, 0, 0}, {1, 0, 1}, {0, 0, NAN}, {5, 0, 5}}, true);
    Key out;
    EXPECT_FLOAT_EQ(tree.FindNearest({1.0f, 1.0f}, &out), 0.0f);
    EXPECT_EQ(out.x, 1.0f);
    Key untouched{42.0f, 42.0f};
    tree.FindNearest({NAN, 0.0f}, &untouched);
    EXPECT_EQ(untouched.x, 42.0f);
}

} // namespace
