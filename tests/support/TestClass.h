#pragma once

#include "core/base/ClassIdentity.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"

// Registers T in the program's registry after the program's classes (once), under name, with its id in classId;
// answers the id. The program's class ids stay as they are.
template <class T>
int RegisterTestClass(const char* name, int& classId)
{
    static ClassTableEntry entry(name, classId, CreateInstance<T>);
    if (classId == 0)
        entry.SetClassId(ClassRegistry::Get().Register(&entry));
    return classId;
}

// A test's registered class in one line of its public section: its id variable classId, Register (registers it
// under the class's own name and answers its id) and its class identity. Further arguments are class ids it
// answers IsKindOf for as well, as a stand-in for a class of the table:
//
//     class TestGroup : public TestObject
//     {
//     public:
//         TEST_CLASS(TestGroup, TestObject, ClassIds::Group);
#define TEST_CLASS(Class, Base, ...)                                                                                   \
    static inline int classId = 0;                                                                                     \
    static int Register()                                                                                              \
    {                                                                                                                  \
        return RegisterTestClass<Class>(#Class, classId);                                                              \
    }                                                                                                                  \
    BRELLOW_CLASS_IDENTITY(Class, Base, classId, #Class __VA_OPT__(, ) __VA_ARGS__)
