// The effect list: ended effects leave in the same pass that simulates the
// rest, deletion goes through the application's queue, and clearing while the
// program ends touches nothing.

#include "engine/effects/EffectList.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/ViewMatrix.h"
#include "core/base/ClassTable.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "engine/render/DrawContext.h"
#include "engine/effects/Effect.h"
#include "support/engine/EngineFixture.h"
#include "support/TestControl.h"

namespace {

// What all scripted effects did, in order. It lives outside the effects because their destructors
// write to it too, and SetUp empties it so that one test does not see the entries of another.
std::vector<std::string> journal;

// An effect that records its calls and ends when told to.
class ScriptedEffect : public Effect
{
public:
    ScriptedEffect(const ObjectHandle& ownHandle, std::string effectName, bool keepRunning)
        : Effect(ownHandle), name(std::move(effectName)), keep(keepRunning)
    {
    }
    ~ScriptedEffect() override { journal.push_back(name + ":deleted"); }

    void Draw(DrawContext&) override { journal.push_back(name + ":Draw"); }
    bool Simulate() override
    {
        journal.push_back(name + ":Simulate");
        // False tells the list that the effect has ended and is to be taken out.
        return keep;
    }

    std::string name;
    bool keep;
};

class EffectListTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        journal.clear();
    }
    ScriptedEffect* Make(const std::string& name, bool keep)
    {
        // Nobody owns the new effect yet. A test either leaves it in a list, whose clearing queues
        // it for deletion, or deletes it itself.
        return new ScriptedEffect(table.AllocHandle(), name, keep);
    }
};

TEST_F(EffectListTest, EndedEffectsLeaveAndTheRestAreSimulatedInTheSamePass)
{
    EffectList list;
    // Two neighbours end in one pass. When the first leaves, the second moves into its place, and
    // a loop that then stepped on would miss its Simulate.
    ScriptedEffect* first = Make("first", false);
    ScriptedEffect* second = Make("second", false);
    ScriptedEffect* third = Make("third", true);
    // A copy taken while the effect is alive, because the effect's own handle is zeroed as soon as
    // it is queued.
    const ObjectHandle firstHandle = first->handle;
    list.Add(first);
    list.Add(second);
    list.Add(third);

    list.Simulate();
    EXPECT_EQ(journal, (std::vector<std::string>{"first:Simulate", "second:Simulate", "third:Simulate"}));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), third);
    // Deleted later, through the application's queue; the handles stop at once.
    EXPECT_EQ(table.GetPendingDeletionCount(), 2);
    // The object itself still exists until the queue runs, so its handle can be read here.
    EXPECT_EQ(first->handle.Magic, 0u);
    EXPECT_NE(firstHandle.Magic, 0u);
    journal.clear();
    table.RunPendingDeletions();
    // The queue runs backwards: the effect queued last is deleted first.
    EXPECT_EQ(journal, (std::vector<std::string>{"second:deleted", "first:deleted"}));

    journal.clear();
    list.Simulate();
    EXPECT_EQ(journal, (std::vector<std::string>{"third:Simulate"}));
    // Taken out before the delete, or the list's destructor would queue an effect that is already
    // gone.
    list.RemoveAt(0);
    delete third;
}

TEST_F(EffectListTest, EndingEffectsAnywhereKeepTheOrderOfTheRest)
{
    // Every pattern of four effects ending or not.
    for (int pattern = 0; pattern < 16; ++pattern) {
        SCOPED_TRACE(pattern);
        EffectList list;
        std::vector<ScriptedEffect*> kept;
        for (int i = 0; i < 4; ++i) {
            // Bit i says whether effect i goes on: pattern 5, binary 0101, keeps 0 and 2 and ends
            // 1 and 3.
            const bool keep = (pattern >> i) & 1;
            ScriptedEffect* effect = Make(std::to_string(i), keep);
            list.Add(effect);
            if (keep)
                kept.push_back(effect);
        }
        // Drops the deletion entries that the round before has left.
        journal.clear();
        list.Simulate();
        EXPECT_EQ(journal, (std::vector<std::string>{"0:Simulate", "1:Simulate", "2:Simulate", "3:Simulate"}));
        ASSERT_EQ(list.GetCount(), static_cast<int>(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(list.GetAt(static_cast<int>(i)), kept[i]);
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0);
        // Always four, whatever the pattern: those that ended were queued by Simulate, the rest by
        // Clear. For pattern 5 that is two and two.
        EXPECT_EQ(table.GetPendingDeletionCount(), 4);
        // Empties the queue so that the next pattern counts from zero.
        table.RunPendingDeletions();
    }
}

TEST_F(EffectListTest, DrawsFirstToLast)
{
    EffectList list;
    list.Add(Make("a", true));
    list.Add(Make("b", true));
    // A null effect is not stored, so Draw has no empty places to step over.
    list.Add(nullptr);
    ASSERT_EQ(list.GetCount(), 2);
    // Empty matrices will do, as the scripted Draw does not look at the context.
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 64, 64));
    list.Draw(context);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Draw", "b:Draw"}));
}

TEST_F(EffectListTest, RemovingKeepsTheOrderAndDeletesNothing)
{
    EffectList list;
    ScriptedEffect* a = Make("a", true);
    ScriptedEffect* b = Make("b", true);
    ScriptedEffect* c = Make("c", true);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    list.RemoveAt(1);
    // Positions past the end or below zero are ignored, and GetAt answers them with null.
    list.RemoveAt(5);
    list.RemoveAt(-1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0), a);
    EXPECT_EQ(list.GetAt(1), c);
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(table.GetPendingDeletionCount(), 0);
    // Removing only lets go of the pointer, so the test still has to delete b.
    delete b;
    // The destructor clears: the rest are queued.
    {
        EffectList moved;
        moved.Add(list.GetAt(0));
        moved.Add(list.GetAt(1));
        // Both lists hold the same two effects for a moment. The first must let go of them, or
        // each would be queued by two destructors.
        list.RemoveAt(0);
        list.RemoveAt(0);
    }
    EXPECT_EQ(table.GetPendingDeletionCount(), 2);
    table.RunPendingDeletions();
    EXPECT_EQ(journal, (std::vector<std::string>{"b:deleted", "c:deleted", "a:deleted"}));
}

TEST_F(EffectListTest, ClearWhileTheProgramEndsDoesNothing)
{
    // The scene's list is cleared by its destructor while the application
    // deletes every object of its table itself.
    EffectList list;
    // Made by the table, so that Reset deletes it along with the scene.
    list.Add(static_cast<Effect*>(table.CreateObject(ClassIds::SoundEffect)));
    ASSERT_EQ(list.GetCount(), 1);
    int countAfterClear = -1;
    TestControl* scene = MakeControl("scene");
    // Plays the part of the scene's destructor. The count is stored here and checked after Reset,
    // since it matters what Clear did during the teardown.
    scene->onDestroy = [&] {
        list.Clear();
        countAfterClear = list.GetCount();
    };
    table.Reset();
    EXPECT_EQ(countAfterClear, 1) << "untouched";
    // Its effects are gone with the table; the list must not touch them now.
    list.RemoveAt(0);
}

TEST_F(EffectListTest, EffectsAreAbstractControlsOfTheirOwnClass)
{
    ScriptedEffect* effect = Make("e", true);
    EXPECT_TRUE(effect->IsKindOf(ClassIds::Effect));
    EXPECT_TRUE(effect->IsKindOf(ClassIds::Control));
    EXPECT_FALSE(effect->IsKindOf(ClassIds::SoundEffect));
    EXPECT_FALSE(effect->IsSceneObject());
    // The scripted class declares no class of its own, so it answers with the id and name of
    // Effect.
    EXPECT_EQ(effect->GetClassId(), ClassIds::Effect);
    EXPECT_STREQ(effect->GetClassName(), "Effect");
    EXPECT_TRUE(effect->owner.IsNull());
    EXPECT_TRUE(effect->active);
    effect->SetActive(false);
    EXPECT_FALSE(effect->active);
    EXPECT_FALSE(effect->OnKeyDown(13));
    EXPECT_EQ(table.CreateObject(ClassIds::Effect), nullptr) << "the class is abstract";
    delete effect;
}

} // namespace
