// The scene iterator: the update order of the current scene, afresh at every step, and its class filters.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/SceneObjectIterator.h"
#include "core/base/ClassTable.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

// Wildlife and a camera path as far as the class filters ask.
class TestActor : public TestObject
{
public:
    using TestObject::TestObject;
    // The third argument adds the Actor kind to the class, which is what NextActor and
    // RemoveActors go by.
    TEST_CLASS(TestActor, TestObject, ClassIds::Actor);
};

class TestCamera : public TestObject
{
public:
    using TestObject::TestObject;
    TEST_CLASS(TestCamera, TestObject, ClassIds::LiveviewCamera);
};

class SceneObjectIteratorTest : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        TestActor::Register();
        TestCamera::Register();
    }
};

TEST_F(SceneObjectIteratorTest, AnEmptySceneYieldsNothingAndKeepsYieldingNothing)
{
    SceneObjectIterator walk;
    EXPECT_EQ(walk.Next(), nullptr);
    // Asked again on purpose: a walk that has reached the end must stay there and not step past
    // the list or start over.
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_EQ(walk.NextSceneObject(), nullptr);
}

TEST_F(SceneObjectIteratorTest, WithoutASceneTheWalkIsEmpty)
{
    Add("a");
    // Drops the current scene with the object just added, so the iterator has to cope with having
    // no scene to ask.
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
    // Added when the walk has already begun. A walk over a copy of the list, or up to a count
    // taken at the start, would miss it.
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
    // The walk stands past place 0. Removing a moves b to 0 and c to 1, and the next step reads
    // place 1, so it answers c.
    scene->RemoveObject(a, true);
    // b moved into a's place, which the walk has passed.
    EXPECT_EQ(walk.Next(), c);
    EXPECT_EQ(walk.Next(), nullptr);
    (void)b;
}

TEST_F(SceneObjectIteratorTest, TheClassFiltersPassOverOtherObjects)
{
    Add("a");
    TestActor* bird = Add<TestActor>("bird");
    TestCamera* path = Add<TestCamera>("path");
    Add("b");
    TestActor* fish = Add<TestActor>("fish");

    SceneObjectIterator actors;
    EXPECT_EQ(actors.NextActor(), bird);
    EXPECT_EQ(actors.NextActor(), fish);
    EXPECT_EQ(actors.NextActor(), nullptr);
    // A new iterator for each filter, because the one above has already walked to the end of the
    // scene.
    SceneObjectIterator cameras;
    EXPECT_EQ(cameras.NextLiveviewCamera(), path);
    EXPECT_EQ(cameras.NextLiveviewCamera(), nullptr);
    SceneObjectIterator all;
    int count = 0;
    while (all.NextSceneObject())
        ++count;
    EXPECT_EQ(count, 5);
}

TEST_F(SceneObjectIteratorTest, RemoveActorsQueuesEveryWildlifeObjectOfTheProgramForDeletion)
{
    TestActor* bird = Add<TestActor>("bird");
    // An actor outside the scene (held by an undo step) goes too.
    TestActor* loose = Make<TestActor>("loose");
    TestObject* a = Add("a");
    // The handles are copied out first, because bird and loose may not be touched once the objects
    // are deleted; a copied handle can still be asked and then resolves to null.
    const ObjectHandle birdHandle = bird->handle;
    const ObjectHandle looseHandle = loose->handle;
    scene->RemoveActors();
    EXPECT_EQ(Names(), std::vector<std::string>({"a"}));
    EXPECT_EQ(birdHandle.Resolve(), nullptr);
    EXPECT_EQ(looseHandle.Resolve(), nullptr);
    EXPECT_NE(a->handle.Resolve(), nullptr);
}

} // namespace
