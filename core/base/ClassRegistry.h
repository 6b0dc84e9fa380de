#pragma once

#include <cstdint>

#include "core/base/PtrVector.h"

class ClassDescriptor;
class Control;

// The one registry of classes. Position 0 holds a null entry, so the first
// registered class gets id 1; a class's id is its position. Lookups scan the
// descriptors in registration order, by each descriptor's id or by its name
// without regard to case; the first match wins.
//
// The registry does not own the descriptors (they are static objects).
class ClassRegistry
{
public:
    ClassRegistry();
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;
    ~ClassRegistry();

    // The program's registry, filled by the class table at start-up.
    static ClassRegistry& Get();

    // Appends the descriptor and returns its position: the class id. No check
    // for duplicates.
    int Register(ClassDescriptor* descriptor);

    // A new instance of the class with that id, taking the handle {index,
    // magic}. An id that no class has is a fatal error ("Control class %d not
    // found"). Abstract classes answer null.
    Control* CreateById(int classId, int32_t index, uint32_t magic) const;
    // The same by class name, case ignored ("Control class %s not found").
    Control* CreateByName(const char* name, int32_t index, uint32_t magic) const;

    // The descriptor of the id or name, or null: for callers that must not end
    // the program on a name they do not know (a class record of a damaged or
    // newer file is skipped, not fatal).
    ClassDescriptor* FindById(int classId) const;
    ClassDescriptor* FindByName(const char* name) const;

    // Runs the class initialisation of every class once, from id 1 upward.
    void InitClasses();

    // Entries including the null entry at position 0.
    int GetCount() const { return classes.GetCount(); }
    // The descriptor at a position (null for position 0 or out of range).
    ClassDescriptor* GetAt(int position) const;

private:
    PtrVector<ClassDescriptor> classes;
};
