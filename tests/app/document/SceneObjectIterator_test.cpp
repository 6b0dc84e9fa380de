// The scene iterator: the update order of the current scene, afresh at every step, and its class filters.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/SceneObjectIterator.h"
#include "core/base/ClassTable.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

class SceneObjectIteratorTest : public SceneFixture
{
};

TEST_F(SceneObjectIteratorTest, AnEmptySceneYieldsNothingAndKeepsYieldingNothing)
{
    SceneObjectIterator walk;
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_EQ(walk.NextSceneObject(), nullptr);
}

TEST_F(SceneObjectIteratorTest, WithoutASceneTheWalkIsEmpty)
{
    Add("a");
    app.ResetForTests();
    SceneObjectIterator walk;
    EXPECT_EQ(walk.Next(), nullptr);
}

TEST_F(SceneObjectIteratorTest, WalksTheUpdateOrderAndVisitsObjectsAppendedDuringTheWalk)
{
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    SceneObjectIterator walk;
    EXPECT_EQ(walk.Next(), a);
    TestObject* c = Add("c");
    EXPECT_EQ(walk.Next(), b);
    EXPECT_EQ(walk.Next(), c);
    EXPECT_EQ(walk.Next(), nullptr);
}

TEST_F(SceneObjectIteratorTest, RemovingTheCurrentObjectSkipsTheOneThatMovesIntoItsPlace)
{
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    TestObject* c = Add("c");
    SceneObjectIterator walk;
    EXPECT_EQ(walk.Next(), a);
    scene->RemoveObject(a, true);
    // b moved into a's place, which the walk has passed.
    EXPECT_EQ(walk.Next(), c);
    EXPECT_EQ(walk.Next(), nullptr);
    (void)b;
}

TEST_F(SceneObjectIteratorTest, TheClassFiltersPassOverOtherObjects)
{
    Add("a");
    TestGroup* group = Add<TestGroup>("g");
    Add("b");
    // The test group counts as a group; as no built class counts as an actor or a camera path, neither finds any.
    SceneObjectIterator actors;
    EXPECT_EQ(actors.NextActor(), nullptr);
    SceneObjectIterator cameras;
    EXPECT_EQ(cameras.NextLiveviewCamera(), nullptr);
    SceneObjectIterator all;
    int count = 0;
    while (all.NextSceneObject())
        ++count;
    EXPECT_EQ(count, 3);
    (void)group;
}

} // namespace
