/*
 * Checks an axis-aligned box that grows to enclose points, point lists and other boxes. A new box
 * is empty, with its corners inverted, and this state passes through the rest: growing by it
 * changes nothing, and overlap and containment tests with it fail. Bounds are inclusive in both
 * tests.
 */
#include "core/math/Box.h"

#include "core/math/Vec3List.h"

#include <gtest/gtest.h>

namespace {

TEST(BoxTest, NewBoxIsEmptyAndOnePointMakesBothCorners)
{
    Box box;
    // The smallest corner starts huge and the largest hugely negative, so the first point replaces
    // both without a special case.
    EXPECT_EQ(box.min, Vec3(9999999, 9999999, 9999999));
    EXPECT_EQ(box.max, Vec3(-9999999, -9999999, -9999999));
    EXPECT_TRUE(box.IsEmpty());
    box.Extend(Vec3(1, -2, 3));
    EXPECT_EQ(box.min, Vec3(1, -2, 3));
    EXPECT_EQ(box.max, Vec3(1, -2, 3));
    EXPECT_FALSE(box.IsEmpty());
    box.Extend(Vec3(-1, 5, 3));
    EXPECT_EQ(box.min, Vec3(-1, -2, 3));
    EXPECT_EQ(box.max, Vec3(1, 5, 3));
    EXPECT_EQ(box.Center(), Vec3(0, 1.5f, 3));
    // The y range from -2 to 5 gives size 7 and centre 1.5. A flat side, here z, has size 0 and
    // does not make the box empty.
    EXPECT_EQ(box.Size(), Vec3(2, 7, 0));
    box.Reset();
    EXPECT_EQ(box, Box());
}

TEST(BoxTest, ExtendByBoxAndByPoints)
{
    Box a(Vec3(0, 0, 0), Vec3(1, 1, 1));
    a.Extend(Box()); // an empty box adds nothing
    EXPECT_EQ(a, Box(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    a.Extend(Box(Vec3(-1, 0.5f, 0.5f), Vec3(0.5f, 3, 0.5f)));
    // Each axis grows by itself: x only downwards to -1, y only upwards to 3, z not at all.
    EXPECT_EQ(a, Box(Vec3(-1, 0, 0), Vec3(1, 3, 1)));

    Box empty;
    empty.Extend(Box(Vec3(2, 2, 2), Vec3(4, 4, 4)));
    EXPECT_EQ(empty, Box(Vec3(2, 2, 2), Vec3(4, 4, 4)));

    Box fromPoints;
    const Vec3List points{{1, 2, 3}, {-1, 0, 7}, {0, 9, 0}};
    // The return value is the number of points taken, so an empty list gives 0.
    EXPECT_EQ(fromPoints.ExtendByPoints(points), 3);
    EXPECT_EQ(fromPoints, Box(Vec3(-1, 0, 0), Vec3(1, 9, 7)));
    EXPECT_EQ(fromPoints.ExtendByPoints(Vec3List()), 0);
}

TEST(BoxTest, IntersectsIncludesTouchingAndRefusesEmpty)
{
    const Box unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    EXPECT_TRUE(unit.Intersects(Box(Vec3(1, 0, 0), Vec3(2, 1, 1)))); // shared face
    EXPECT_TRUE(unit.Intersects(Box(Vec3(1, 1, 1), Vec3(2, 2, 2)))); // shared corner
    EXPECT_TRUE(unit.Intersects(Box(Vec3(0.2f, 0.2f, 0.2f), Vec3(0.3f, 0.3f, 0.3f))));
    EXPECT_FALSE(unit.Intersects(Box(Vec3(1.01f, 0, 0), Vec3(2, 1, 1))));
    // Separation on one axis is enough: x and y overlap fully, but z ends at -0.5, below the unit
    // box.
    EXPECT_FALSE(unit.Intersects(Box(Vec3(0, 0, -2), Vec3(1, 1, -0.5f))));
    EXPECT_FALSE(unit.Intersects(Box()));
    EXPECT_FALSE(Box().Intersects(unit));
}

TEST(BoxTest, ContainsIsInclusive)
{
    const Box box(Vec3(-1, 0, 2), Vec3(1, 4, 3));
    EXPECT_TRUE(box.Contains(Vec3(0, 2, 2.5f)));
    EXPECT_TRUE(box.Contains(Vec3(-1, 0, 2)));
    EXPECT_TRUE(box.Contains(Vec3(1, 4, 3)));
    EXPECT_FALSE(box.Contains(Vec3(1.0001f, 2, 2.5f)));
    EXPECT_FALSE(box.Contains(Vec3(0, -0.0001f, 2.5f)));
    EXPECT_FALSE(box.Contains(Vec3(0, 2, 3.5f)));
    EXPECT_FALSE(Box().Contains(Vec3()));
}

} // namespace
