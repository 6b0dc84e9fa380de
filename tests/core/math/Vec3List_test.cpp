/*
 * Checks that a list of points keeps its order through appends, inserts and removals, returns the
 * index of each added point, and stores the points contiguously.
 */
#include "core/math/Vec3List.h"

#include <gtest/gtest.h>

namespace {

TEST(Vec3ListTest, AddInsertRemoveKeepOrder)
{
    Vec3List list;
    EXPECT_EQ(list.Add(Vec3(1, 0, 0)), 0);
    EXPECT_EQ(list.Add(Vec3(3, 0, 0)), 1);
    list.PushBack(Vec3(4, 0, 0));
    EXPECT_EQ(list.Insert(1, Vec3(2, 0, 0)), 1);
    EXPECT_EQ(list.Insert(0, Vec3(0, 0, 0)), 0);
    // An index equal to the size is valid and appends. After this, element i has x equal to i,
    // which the loop relies on.
    EXPECT_EQ(list.Insert(list.Size(), Vec3(5, 0, 0)), 5);
    ASSERT_EQ(list.Size(), 6);
    for (int i = 0; i < list.Size(); ++i)
        EXPECT_EQ(list[i].x, static_cast<float>(i));

    list.RemoveAt(2);
    ASSERT_EQ(list.Size(), 5);
    EXPECT_EQ(list[2].x, 3.0f);
    list.RemoveAt(-1); // out of range: nothing
    list.RemoveAt(5);
    EXPECT_EQ(list.Size(), 5);

    // Points are 12 bytes, contiguous.
    static_assert(sizeof(Vec3) == 12);
    EXPECT_EQ(reinterpret_cast<const char*>(&list[1]) - reinterpret_cast<const char*>(&list[0]), 12);

    list.Resize(2);
    EXPECT_EQ(list.Size(), 2);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

} // namespace
