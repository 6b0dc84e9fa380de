/*
 * Keeps a growing list of descriptor pointers and turns a class id or name into a descriptor, and
 * from there into a new object. Both creation calls go through the matching Find call, then hand a
 * handle built from index and magic to the descriptor's virtual Create. FindById compares against
 * the class's id variable, so SetClassId has to follow Register before a class can be found by its
 * id.
 */
#include "core/base/ClassRegistry.h"

#include "core/base/ClassDescriptor.h"
#include "core/base/Program.h"

namespace {

// Class names are ASCII; folding only ASCII letters keeps the comparison the
// same under every locale.
bool SameClassName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        // Both characters are equal here, so one test covers both ends: "Deck" against
        // "DeckStairs" has already failed above, at '\0' against 's'.
        if (ca == '\0')
            return true;
    }
}

} // namespace

ClassRegistry::ClassRegistry()
{
    // Position 0 stays empty, so the first class registered gets id 1.
    classes.Add(nullptr);
}

ClassRegistry::~ClassRegistry() = default;

ClassRegistry& ClassRegistry::Get()
{
    // Built on the first call, so code running during static initialisation can already use it.
    static ClassRegistry registry;
    return registry;
}

int ClassRegistry::Register(ClassDescriptor* descriptor)
{
    return classes.Add(descriptor);
}

ClassDescriptor* ClassRegistry::GetAt(int position) const
{
    if (position <= 0 || position >= classes.GetCount())
        return nullptr;
    return classes[position];
}

ClassDescriptor* ClassRegistry::FindById(int classId) const
{
    // By each descriptor's own id, not by position: the id is what the
    // descriptor answers.
    for (int i = 1; i < classes.GetCount(); ++i) {
        ClassDescriptor* descriptor = classes[i];
        if (descriptor && descriptor->GetClassId() == classId)
            return descriptor;
    }
    return nullptr;
}

ClassDescriptor* ClassRegistry::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 1; i < classes.GetCount(); ++i) {
        ClassDescriptor* descriptor = classes[i];
        if (descriptor && descriptor->GetClassName() && SameClassName(descriptor->GetClassName(), name))
            return descriptor;
    }
    return nullptr;
}

Control* ClassRegistry::CreateById(int classId, int32_t index, uint32_t magic) const
{
    ClassDescriptor* descriptor = FindById(classId);
    if (!descriptor)
        Program::Fatal("Control class %d not found", classId);
    return descriptor->Create(ObjectHandle(index, magic));
}

Control* ClassRegistry::CreateByName(const char* name, int32_t index, uint32_t magic) const
{
    ClassDescriptor* descriptor = FindByName(name);
    if (!descriptor)
        Program::Fatal("Control class %s not found", name ? name : "");
    return descriptor->Create(ObjectHandle(index, magic));
}

void ClassRegistry::InitClasses()
{
    // Nothing records that this has run: a second call would run the initialisations again.
    for (int i = 1; i < classes.GetCount(); ++i) {
        if (classes[i])
            classes[i]->InitClass();
    }
}
