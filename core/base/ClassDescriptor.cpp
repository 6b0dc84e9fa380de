/*
 * Keeps the class name pointer and a reference to the id variable, so GetClassId reflects
 * SetClassId's later write.
 */
#include "core/base/ClassDescriptor.h"

ClassDescriptor::ClassDescriptor(const char* name, int& classIdVariable) : className(name), classId(classIdVariable) {}

ClassDescriptor::~ClassDescriptor() = default;

int ClassDescriptor::GetClassId() const
{
    return classId;
}

const char* ClassDescriptor::GetClassName() const
{
    return className;
}

void ClassDescriptor::InitClass() {}
