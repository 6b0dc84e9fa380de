#include "core/base/ObjectHandle.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "support/ObjectTableFixture.h"

namespace {

class ObjectHandleTest : public ObjectTableFixture
{
protected:
    // Reads a handle from the property text, then the line that follows it.
    ObjectHandle LoadFrom(const char* text, std::string* nextLine = nullptr)
    {
        MemoryDataStream data;
        data.SetData(text, static_cast<uint32_t>(std::strlen(text)));
        PropertyStream stream(&data);
        ObjectHandle handle(77, 77);
        handle.Load(stream);
        if (nextLine) {
            char line[256] = {};
            data.ReadLine(line, sizeof line);
            *nextLine = line;
        }
        return handle;
    }
};

TEST_F(ObjectHandleTest, NullHandles)
{
    EXPECT_EQ(ObjectHandle(), ObjectHandle(-1, 0));
    EXPECT_TRUE(ObjectHandle().IsNull());
    EXPECT_EQ(ObjectHandle(static_cast<const Control*>(nullptr)), ObjectHandle(-1, 0));
    EXPECT_FALSE(ObjectHandle(0, 0).IsNull());
    EXPECT_NE(ObjectHandle(1, 2), ObjectHandle(1, 3));
    EXPECT_NE(ObjectHandle(1, 2), ObjectHandle(2, 2));
}

TEST_F(ObjectHandleTest, AControlsHandleResolvesToItUntilItIsQueuedForDeletion)
{
    TestControl* control = MakeControl("c");
    const ObjectHandle handle(control);
    EXPECT_EQ(handle, control->handle);
    EXPECT_EQ(handle.Resolve(), control);
    table.DeleteObjectLater(control);
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(ObjectHandle().Resolve(), nullptr);
}

TEST_F(ObjectHandleTest, SaveWritesIndexSignedThenMagicUnsigned)
{
    MemoryDataStream data;
    ASSERT_TRUE(data.Allocate(256));
    PropertyStream stream(&data);
    ObjectHandle(-1, 0).Save(stream);
    ObjectHandle(12, 4000000000u).Save(stream);
    const std::string text(reinterpret_cast<const char*>(data.GetData()), data.Tell());
    EXPECT_EQ(text, "Index=-1\nMagic=0\nIndex=12\nMagic=4000000000\n");

    data.Seek(0);
    ObjectHandle first, second;
    first.Load(stream);
    second.Load(stream);
    EXPECT_EQ(first, ObjectHandle(-1, 0));
    EXPECT_EQ(second, ObjectHandle(12, 4000000000u));
}

TEST_F(ObjectHandleTest, AKeyThatIsNotTheNextLineLeavesItsWordZero)
{
    std::string next;
    // Neither key: both words 0, nothing consumed.
    EXPECT_EQ(LoadFrom("Width=3\nIndex=5\n", &next), ObjectHandle(0, 0));
    EXPECT_EQ(next, "Width=3");
    // Magic without Index.
    EXPECT_EQ(LoadFrom("Magic=9\nWidth=3\n", &next), ObjectHandle(0, 9));
    EXPECT_EQ(next, "Width=3");
    // Index without Magic.
    EXPECT_EQ(LoadFrom("index=4\nWidth=3\n", &next), ObjectHandle(4, 0));
    EXPECT_EQ(next, "Width=3");
    // Empty data.
    EXPECT_EQ(LoadFrom(""), ObjectHandle(0, 0));
}

TEST_F(ObjectHandleTest, ALoadedHandleWithAMissingMagicNeverResolves)
{
    // Index 0 is a live object; a damaged handle that names its slot without
    // a magic must not reach it.
    TestControl* control = MakeControl("c");
    ASSERT_EQ(control->handle.Index, 0);
    EXPECT_EQ(LoadFrom("Index=0\n").Resolve(), nullptr);
    // Nor when the object is queued for deletion (its own magic is 0 then).
    table.DeleteObjectLater(control);
    EXPECT_EQ(LoadFrom("Index=0\n").Resolve(), nullptr);
}

} // namespace
