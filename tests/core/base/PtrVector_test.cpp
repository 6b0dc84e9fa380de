/*
 * Checks who deletes the pointers a PtrVector holds. Derived adds one to a counter on the test's
 * stack when destroyed, so the count after a scope closes or a call returns shows whether the
 * vector owned its elements.
 */
#include "core/base/PtrVector.h"

#include <utility>

#include <gtest/gtest.h>

namespace {

struct Base
{
    explicit Base(int* counter) : deletions(counter) {}
    virtual ~Base() = default;
    int* deletions;
};

// Deleted through the base: the derived destructor must run.
struct Derived : Base
{
    using Base::Base;
    ~Derived() override { ++*deletions; }
};

TEST(PtrVectorTest, AnOwningVectorDeletesItsElementsThroughTheirVirtualDestructors)
{
    int deletions = 0;
    {
        PtrVector<Base> owning(true);
        EXPECT_EQ(owning.Add(new Derived(&deletions)), 0);
        EXPECT_EQ(owning.Add(new Derived(&deletions)), 1);
        // A null takes an index like the others but adds no deletion: three elements, two counted.
        EXPECT_EQ(owning.Add(nullptr), 2);
    }
    EXPECT_EQ(deletions, 2);
}

TEST(PtrVectorTest, ANonOwningVectorOnlyFreesItsStorage)
{
    int deletions = 0;
    Derived a(&deletions), b(&deletions);
    {
        PtrVector<Base> view;
        EXPECT_FALSE(view.OwnsElements());
        view.Add(&a);
        view.Add(&b);
        EXPECT_EQ(view.IndexOf(&b), 1);
        view.Clear();
        EXPECT_TRUE(view.IsEmpty());
        view.Add(&a);
    }
    EXPECT_EQ(deletions, 0);
}

TEST(PtrVectorTest, DeleteAllEmptiesBeforeDeletingAndMovingHandsOverOwnership)
{
    int deletions = 0;
    PtrVector<Base> source(true);
    source.Add(new Derived(&deletions));
    source.Add(new Derived(&deletions));
    PtrVector<Base> target = std::move(source);
    // Both vectors would own, so pointers left behind here would be deleted a second time when
    // source goes out of scope.
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(target.GetCount(), 2);
    DeleteOwnedPointers(target);
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(target.IsEmpty());
}

} // namespace
