#pragma once

#include "core/base/ObjectHandle.h"

class Control;

// The static record of one registered class: creates instances of the class
// with a given handle, names the class, and runs the class's one-time
// initialisation. Each registered class has exactly one descriptor; the class
// table registers it at start-up and the registry's answer, the class id, is
// stored in the class's id variable, which the class's own code reads.
//
// Descriptors are static objects; the registry does not own them.
class ClassDescriptor
{
public:
    // className must outlive the descriptor (a string literal).
    ClassDescriptor(const char* className, int& classIdVariable);
    ClassDescriptor(const ClassDescriptor&) = delete;
    ClassDescriptor& operator=(const ClassDescriptor&) = delete;
    virtual ~ClassDescriptor();

    // A new instance of the class that takes handle as its own handle; null
    // for an abstract class (and for a class that is registered but not built).
    virtual Control* Create(const ObjectHandle& handle) const = 0;
    // The value of the class's id variable (0 before registration).
    virtual int GetClassId() const;
    // The class name, as landscape files store it in "[Class]" records.
    virtual const char* GetClassName() const;
    // The class's one-time initialisation at start-up (the default property
    // list of a scene object class). Base: nothing.
    virtual void InitClass();

    // Stores the id the registry gave this class.
    void SetClassId(int id) { classId = id; }
    // True when variable is the class's id variable (the one SetClassId writes).
    bool StoresIdIn(const int& variable) const { return &classId == &variable; }

private:
    const char* className;
    int& classId;
};
