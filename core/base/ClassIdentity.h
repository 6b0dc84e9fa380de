#pragma once

#include <type_traits>

#include "core/base/ClassTable.h"

// The class identity of a registered class (GetClassId, GetClassName and IsKindOf), written as one line in a
// public section of its class body:
//
//     class Fence : public Object
//     {
//     public:
//         BRELLOW_CLASS(Fence, Object);
//
// Class is the class being defined, and its row of the class table has the same name; Base is the class it
// derives from. The id is the row's ClassIds variable, the name is the row's name (the one landscape files store
// in "[Class]" records), and IsKindOf is true for the class's own id and for whatever Base answers. The class
// still names its creation in its library's installer (ClassTable::Install).
#define BRELLOW_CLASS(Class, Base)                                                                                     \
    BRELLOW_CLASS_IDENTITY(Class, Base, ClassIds::Class, ClassTable::GetName(ClassIds::Class))

// The same for a class registered outside the class table (a test's class, registered after the program's
// classes): id is the variable its descriptor stores its class id in, name the descriptor's name. Further
// arguments are class ids that IsKindOf answers true for as well: a test's stand-in for a class of the table.
#define BRELLOW_CLASS_IDENTITY(Class, Base, id, name, ...)                                                             \
    int GetClassId() const override                                                                                    \
    {                                                                                                                  \
        return id;                                                                                                     \
    }                                                                                                                  \
    const char* GetClassName() const override                                                                          \
    {                                                                                                                  \
        return name;                                                                                                   \
    }                                                                                                                  \
    bool IsKindOf(int kindId) const override                                                                           \
    {                                                                                                                  \
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(*this)>, Class>,                                     \
                      "the class identity names the class it is written in");                                          \
        static_assert(std::is_base_of_v<Base, Class> && !std::is_same_v<Base, Class>,                                  \
                      "the class identity names a base of its class");                                                 \
        return IsOneOfClassIds(kindId, id __VA_OPT__(, ) __VA_ARGS__) || Base::IsKindOf(kindId);                       \
    }                                                                                                                  \
    static_assert(true)

// True when kindId is one of ids.
template <class... Ids>
constexpr bool IsOneOfClassIds(int kindId, Ids... ids)
{
    return ((kindId == ids) || ...);
}
