/*
 * Exercises a registry of class descriptors: registering one yields its position as the class id,
 * lookup goes by id or by name, and creation hands a handle to the new instance. The fixture gives
 * each test a fresh registry and three recording descriptors. RegisterAll has to run before a
 * class is looked up, because the id variables stay 0 until the positions are written back into
 * them. InitClass appends a label to a list at file scope, which SetUp clears so that one test
 * does not see the order left by another.
 */
#include "core/base/ClassRegistry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/Control.h"
#include "support/FatalError.h"

namespace {

// Records the order in which class initialisations run.
std::vector<std::string> initOrder;

class Concrete : public Control
{
public:
    using Control::Control;
};

class RecordingDescriptor : public ClassTableEntry
{
public:
    // The id is taken by reference, so SetClassId on the descriptor shows in the caller's int.
    // Without a create function the class is known by name and id, but creation yields null.
    RecordingDescriptor(const char* name, int& id, CreateFunction create = nullptr)
        : ClassTableEntry(name, id, create), label(name)
    {
    }
    void InitClass() override { initOrder.push_back(label); }

private:
    std::string label;
};

class ClassRegistryTest : public testing::Test
{
protected:
    void SetUp() override { initOrder.clear(); }

    ClassRegistry registry;
    // The ids are declared before the descriptors that refer to them, so they are initialised
    // first and destroyed last.
    int controlId = 0, concreteId = 0, otherId = 0;
    RecordingDescriptor control{"Control", controlId};
    RecordingDescriptor concrete{"Concrete", concreteId, CreateInstance<Concrete>};
    RecordingDescriptor other{"Other", otherId};

    void RegisterAll()
    {
        // Register answers the position that the descriptor took, and SetClassId stores it. The
        // order of this list therefore decides the ids: control 1, concrete 2, other 3.
        for (ClassTableEntry* d : {static_cast<ClassTableEntry*>(&control), static_cast<ClassTableEntry*>(&concrete),
                                   static_cast<ClassTableEntry*>(&other)})
            d->SetClassId(registry.Register(d));
    }
};

TEST_F(ClassRegistryTest, PositionZeroIsEmptyAndTheFirstClassGetsIdOne)
{
    // The null entry counts too: 1 before anything is registered, 4 after three classes.
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_EQ(registry.GetAt(0), nullptr);
    RegisterAll();
    EXPECT_EQ(controlId, 1);
    EXPECT_EQ(concreteId, 2);
    EXPECT_EQ(otherId, 3);
    EXPECT_EQ(registry.GetCount(), 4);
    EXPECT_EQ(registry.GetAt(0), nullptr);
    EXPECT_EQ(registry.GetAt(1), &control);
    // With four entries the positions run from 0 to 3, so 4 and -1 lie outside and answer null.
    EXPECT_EQ(registry.GetAt(4), nullptr);
    EXPECT_EQ(registry.GetAt(-1), nullptr);
}

TEST_F(ClassRegistryTest, InitClassesRunsEveryClassOnceInIdOrderSkippingTheNullEntry)
{
    RegisterAll();
    registry.InitClasses();
    EXPECT_EQ(initOrder, (std::vector<std::string>{"Control", "Concrete", "Other"}));
}

TEST_F(ClassRegistryTest, CreateByIdGivesTheInstanceTheHandle)
{
    RegisterAll();
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so the second word has to
    // stay unsigned all the way into the handle.
    Control* object = registry.CreateById(concreteId, 7, 4000000000u);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->handle, ObjectHandle(7, 4000000000u));
    delete object;
}

TEST_F(ClassRegistryTest, LookupByIdAsksEachDescriptorNotThePosition)
{
    RegisterAll();
    // A descriptor answers the value of its id variable; the scan finds it by
    // that value wherever it sits.
    concreteId = 42;
    EXPECT_EQ(registry.FindById(42), &concrete);
    EXPECT_EQ(registry.FindById(2), nullptr);
    EXPECT_THROW(registry.CreateById(2, 0, 1), FatalError);
}

TEST_F(ClassRegistryTest, NameLookupIgnoresCaseAndAbstractClassesCreateNothing)
{
    RegisterAll();
    EXPECT_EQ(registry.FindByName("control"), &control);
    EXPECT_EQ(registry.FindByName("CONCRETE"), &concrete);
    // A known class that cannot create is no error and yields null, unlike an unknown name, which
    // throws.
    EXPECT_EQ(registry.CreateByName("control", 0, 1), nullptr);
    Control* object = registry.CreateByName("cOnCrEtE", 3, 9);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->handle, ObjectHandle(3, 9));
    delete object;
    // Prefixes and longer names are other names.
    EXPECT_EQ(registry.FindByName("Concret"), nullptr);
    EXPECT_EQ(registry.FindByName("Concretes"), nullptr);
    EXPECT_EQ(registry.FindByName(nullptr), nullptr);
}

TEST_F(ClassRegistryTest, TheFirstOfTwoEqualNamesWins)
{
    RegisterAll();
    int duplicateId = 0;
    RecordingDescriptor duplicate{"OTHER", duplicateId};
    // An equal name is not refused: the newcomer gets id 4, while lookup by name still finds the
    // entry with id 3.
    duplicate.SetClassId(registry.Register(&duplicate));
    EXPECT_EQ(duplicateId, 4);
    EXPECT_EQ(registry.FindByName("other"), &other);
}

TEST_F(ClassRegistryTest, UnknownClassesAreFatalWithTheirMessages)
{
    RegisterAll();
    try {
        registry.CreateById(999, 0, 1);
        // Reached only if the call returns; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Control class 999 not found");
    }
    try {
        registry.CreateByName("Nonesuch", 0, 1);
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Control class Nonesuch not found");
    }
    // Id 0 is the null entry, never a class.
    EXPECT_THROW(registry.CreateById(0, 0, 1), FatalError);
}

} // namespace
