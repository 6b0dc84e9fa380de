#include "core/base/ObjectTable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/Control.h"
#include "core/base/Program.h"
#include "support/FatalError.h"
#include "support/ObjectTableFixture.h"

namespace {

using Journal = std::vector<std::string>;

// The table stands on core alone: objects are made by class, resolve by handle and are deleted
// through it without any application object.
class ObjectTableTest : public ObjectTableFixture
{
};

TEST_F(ObjectTableTest, ObjectsAreMadeByClassAndResolveThroughTheirHandles)
{
    TestControl* a = MakeControl("a");
    TestControl* b = MakeControl("b");
    EXPECT_EQ(a->handle, ObjectHandle(0, 1));
    EXPECT_EQ(b->handle, ObjectHandle(1, 2));
    EXPECT_EQ(a->handle.Resolve(), a);
    EXPECT_EQ(ObjectHandle(b).Resolve(), b);
    EXPECT_EQ(table.GetObjects().GetCount(), 2);
    EXPECT_THROW(table.CreateObject(9999), FatalError);
    EXPECT_THROW(table.CreateObjectByName("NoSuchClass"), FatalError);
}

TEST_F(ObjectTableTest, QueuedObjectsStopResolvingAtOnceAndGoAtTheNextRun)
{
    TestControl* a = MakeControl("a");
    const ObjectHandle handle = a->handle;
    table.DeleteObjectLater(a);
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(table.GetPendingDeletionCount(), 1);
    EXPECT_EQ(TestControl::liveCount, 1);
    table.RunPendingDeletions();
    EXPECT_EQ(TestControl::liveCount, 0);
    EXPECT_EQ(TestControl::journal, Journal({"a:Destroy"}));
    // The freed slot is handed out again under a new magic.
    TestControl* b = MakeControl("b");
    EXPECT_EQ(b->handle, ObjectHandle(0, 2));
}

TEST_F(ObjectTableTest, ResetDeletesWhileTerminatingAndStartsAfresh)
{
    TestControl* a = MakeControl("a");
    bool terminatingDuringDelete = false;
    a->onDestroy = [&] { terminatingDuringDelete = Program::IsTerminating(); };
    table.Reset();
    EXPECT_TRUE(terminatingDuringDelete);
    EXPECT_FALSE(Program::IsTerminating());
    EXPECT_EQ(table.GetObjects().GetCount(), 0);
    EXPECT_EQ(table.AllocHandle(), ObjectHandle(0, 1));
}

TEST_F(ObjectTableTest, MagicsReservedOrTakenAreNeverHandedOut)
{
    EXPECT_TRUE(table.ReserveMagicsThrough(100));
    EXPECT_EQ(MakeControl("a")->handle.Magic, 101u);
    // Magics behind the serial numbers are reserved already.
    EXPECT_TRUE(table.ReserveMagicsThrough(50));
    EXPECT_EQ(table.TakeMagic(), 102u);
    EXPECT_EQ(MakeControl("b")->handle.Magic, 103u);
    // The serial numbers never jump into the upper half of their range.
    EXPECT_FALSE(table.ReserveMagicsThrough(0x90000000u));
    EXPECT_EQ(MakeControl("c")->handle.Magic, 104u);
}

} // namespace
