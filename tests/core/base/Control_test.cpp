/*
 * Checks what controls get from their base: handlers that decline events, class identity, and the
 * list of dependents that a control notifies. Dependents are kept as handles, so NotifyDependents
 * can tell that one has been deleted or queued for deletion and drop it from the list. Several
 * tests use the onNotify hook to change the list or the object table in the middle of a walk, then
 * read from TestControl::journal who was reached and in what order.
 */
#include "core/base/Control.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "support/ObjectTableFixture.h"

namespace {

using Journal = std::vector<std::string>;

class ControlTest : public ObjectTableFixture
{
};

TEST_F(ControlTest, TheBaseTakesNoEventAndKnowsOnlyItsOwnClass)
{
    Control control(ObjectHandle(3, 4));
    const ScreenPoint point(10, 20);
    EXPECT_FALSE(control.OnLButtonDown(point));
    EXPECT_FALSE(control.OnLButtonUp(point));
    EXPECT_FALSE(control.OnMButtonDown(point));
    EXPECT_FALSE(control.OnMButtonUp(point));
    EXPECT_FALSE(control.OnRButtonDown(point));
    EXPECT_FALSE(control.OnRButtonUp(point));
    EXPECT_FALSE(control.OnMouseWheel(-3));
    EXPECT_FALSE(control.OnMouseMove(point));
    EXPECT_FALSE(control.OnKeyDown(0x25));
    EXPECT_FALSE(control.OnKeyUp(0x25));
    EXPECT_TRUE(control.IsKindOf(ClassIds::Control));
    EXPECT_FALSE(control.IsKindOf(ClassIds::Scene));
    // Class ids start at 1, so 0 must not match even the root class.
    EXPECT_FALSE(control.IsKindOf(0));
    EXPECT_FALSE(control.IsSceneObject());
    EXPECT_FALSE(control.IsTerrain());
    EXPECT_EQ(control.handle, ObjectHandle(3, 4));
    EXPECT_TRUE(control.dependents.IsEmpty());
}

TEST_F(ControlTest, AddDependentKeepsOneEntryPerHandle)
{
    TestControl* sender = MakeControl("sender");
    TestControl* a = MakeControl("a");
    sender->AddDependent(a);
    sender->AddDependent(a);
    // Adding the same control again changes nothing, so one notification reaches it once.
    ASSERT_EQ(sender->dependents.GetCount(), 1);
    EXPECT_EQ(sender->dependents[0], a->handle);
    // No control: the null handle, once.
    sender->AddDependent(nullptr);
    sender->AddDependent(nullptr);
    // The null handle takes up a slot like another dependent until the next notification removes
    // it.
    ASSERT_EQ(sender->dependents.GetCount(), 2);
    EXPECT_TRUE(sender->dependents[1].IsNull());
}

TEST_F(ControlTest, NotifyPassesSenderAndPointerSizedWordsInOrder)
{
    TestControl* sender = MakeControl("sender");
    TestControl* a = MakeControl("a");
    TestControl* b = MakeControl("b");
    sender->AddDependent(a);
    sender->AddDependent(b);
    Control* seenSender = nullptr;
    uintptr_t seen[3] = {};
    // The hook writes to locals by reference, so it may run only while this test body is active.
    a->onNotify = [&](Control* s, uintptr_t x, uintptr_t y, uintptr_t z) {
        seenSender = s;
        seen[0] = x;
        seen[1] = y;
        seen[2] = z;
    };
    // A sender may pass an object as a word: it must survive whole.
    const auto objectWord = reinterpret_cast<uintptr_t>(b);
    // (2 << 16) | 2 is 131074, which sets both halves of the word; a 16-bit parameter would lose
    // the upper one.
    sender->NotifyDependents((2u << 16) | 2u, objectWord, 4);
    EXPECT_EQ(seenSender, sender);
    EXPECT_EQ(seen[0], (2u << 16) | 2u);
    EXPECT_EQ(seen[1], objectWord);
    EXPECT_EQ(seen[2], 4u);
    EXPECT_EQ(TestControl::journal, (Journal{"a:Notify", "b:Notify"}));
}

TEST_F(ControlTest, NotifyDropsDependentsThatNoLongerResolve)
{
    TestControl* sender = MakeControl("sender");
    TestControl* a = MakeControl("a");
    TestControl* queued = MakeControl("queued");
    TestControl* deleted = MakeControl("deleted");
    TestControl* b = MakeControl("b");
    // The entries that will fail to resolve sit between a and b, so the walk has to get past them
    // to reach b.
    for (Control* c : {static_cast<Control*>(a), static_cast<Control*>(queued), static_cast<Control*>(deleted),
                       static_cast<Control*>(b)})
        sender->AddDependent(c);
    sender->AddDependent(nullptr);
    // Two ways to stop resolving: a queued object loses its handle's meaning ahead of its
    // deletion, the other is deleted directly. Neither may be notified.
    table.DeleteObjectLater(queued);
    table.DeleteObject(deleted);
    // Whatever the set-up and the deletions recorded goes, so that only notifications are
    // compared.
    TestControl::journal.clear();

    sender->NotifyDependents(1, 2, 3);
    EXPECT_EQ(TestControl::journal, (Journal{"a:Notify", "b:Notify"}));
    // Five entries shrink to two: the queued, the deleted and the null one go, and the rest keep
    // their order.
    ASSERT_EQ(sender->dependents.GetCount(), 2);
    EXPECT_EQ(sender->dependents[0], a->handle);
    EXPECT_EQ(sender->dependents[1], b->handle);
}

TEST_F(ControlTest, ADependentAddedDuringTheWalkIsReachedInTheSameWalk)
{
    TestControl* sender = MakeControl("sender");
    TestControl* a = MakeControl("a");
    TestControl* late = MakeControl("late");
    sender->AddDependent(a);
    // This makes the list grow from one entry to two while entry 0 is being notified, so the walk
    // cannot rely on a count or an element address taken before the call.
    a->onNotify = [&](Control* s, uintptr_t, uintptr_t, uintptr_t) { s->AddDependent(late); };
    sender->NotifyDependents(0, 0, 0);
    EXPECT_EQ(TestControl::journal, (Journal{"a:Notify", "late:Notify"}));
}

TEST_F(ControlTest, ADependentQueuedForDeletionDuringTheWalkIsSkipped)
{
    TestControl* sender = MakeControl("sender");
    TestControl* a = MakeControl("a");
    TestControl* b = MakeControl("b");
    TestControl* c = MakeControl("c");
    sender->AddDependent(a);
    sender->AddDependent(b);
    sender->AddDependent(c);
    // Entry 1 stops resolving while entry 0 is being notified. If its removal moves c from 2 down
    // to 1, the walk must look at position 1 again, or c would be missed.
    a->onNotify = [&](Control*, uintptr_t, uintptr_t, uintptr_t) { table.DeleteObjectLater(b); };
    sender->NotifyDependents(0, 0, 0);
    EXPECT_EQ(TestControl::journal, (Journal{"a:Notify", "c:Notify"}));
    EXPECT_EQ(sender->dependents.GetCount(), 2);
}

} // namespace
