/*
 * Keeps objects in numbered slots: a handle is allocated, the class registry builds the object
 * with it, and the object then goes into that slot. Freed slots are reused, and the serial number
 * tells the new object from the former one. An object is deleted at once or queued;
 * pendingDeletions holds the queue's order and pendingSet the same pointers for quick lookup, so
 * both must change together.
 */
#include "core/base/ObjectTable.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Control.h"
#include "core/base/Program.h"
#include "core/base/TickPath.h"

ObjectTable::~ObjectTable()
{
    Program::SetTerminating(true);
    DeleteAllObjects();
}

BRELLOW_TICK_PATH ObjectTable& ObjectTable::Get()
{
    static ObjectTable table;
    return table;
}

ObjectHandle ObjectTable::AllocHandle()
{
    int32_t index;
    if (!freeIndices.empty()) {
        index = freeIndices.back();
        freeIndices.pop_back();
    } else {
        // The null entry holds the slot until the object is built.
        index = objects.Add(nullptr);
    }
    return ObjectHandle(index, TakeMagic());
}

uint32_t ObjectTable::TakeMagic()
{
    const uint32_t magic = nextMagic++;
    // Magic 0 marks objects that must not resolve; never hand it out, even
    // after the serial number wraps.
    if (nextMagic == 0)
        nextMagic = 1;
    return magic;
}

bool ObjectTable::ReserveMagicsThrough(uint32_t magic)
{
    // With nextMagic at 5, magic 3 changes nothing and magic 9 moves it to 10.
    if (magic < nextMagic)
        return true;
    // Refusing the upper half leaves at least 2^31 serials before the wrap after a reservation.
    if (magic >= 0x80000000u)
        return false;
    nextMagic = magic + 1;
    return true;
}

BRELLOW_TICK_PATH Control* ObjectTable::FindObject(const ObjectHandle& handle) const
{
    if (handle.Magic == 0)
        return nullptr;
    Control* object = objects.GetAt(handle.Index);
    // The object's own handle decides: {7, 40} gives null once slot 7 holds {7, 41}, or once
    // queueing has set the magic there to 0.
    if (!object || object->handle.Index != handle.Index || object->handle.Magic != handle.Magic)
        return nullptr;
    return object;
}

Control* ObjectTable::CreateObject(int classId)
{
    ObjectHandle handle = AllocHandle();
    Control* object = ClassRegistry::Get().CreateById(classId, handle.Index, handle.Magic);
    // Filled only now, so this table does not resolve the handle while the registry is still
    // building the object.
    objects.SetAt(handle.Index, object);
    return object;
}

Control* ObjectTable::CreateObjectByName(const char* className)
{
    ObjectHandle handle = AllocHandle();
    Control* object = ClassRegistry::Get().CreateByName(className, handle.Index, handle.Magic);
    objects.SetAt(handle.Index, object);
    return object;
}

void ObjectTable::DeleteObject(Control* object)
{
    if (!object)
        return;
    // An object deleted at once is no longer waiting for its deletion.
    if (pendingSet.erase(object)) {
        for (size_t i = pendingDeletions.size(); i-- > 0;) {
            if (pendingDeletions[i] == object) {
                pendingDeletions.erase(pendingDeletions.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    int32_t index = object->handle.Index;
    // Only an object that is really in its slot gives the slot back.
    if (objects.GetAt(index) == object) {
        // Emptied before the delete, so that a lookup from the destructor does not find the dying
        // object.
        objects.SetAt(index, nullptr);
        freeIndices.push_back(index);
    }
    delete object;
}

void ObjectTable::DeleteObjectLater(Control* object)
{
    // A second request for a queued object stops here, which prevents a double delete.
    if (!object || !pendingSet.insert(object).second)
        return;
    pendingDeletions.push_back(object);
    // Index stays, because RunPendingDeletions needs it to free the slot.
    object->handle.Magic = 0;
}

BRELLOW_TICK_PATH void ObjectTable::RunPendingDeletions()
{
    // Last queued goes first. Objects that a destructor queues are deleted in this same run.
    while (!pendingDeletions.empty()) {
        Control* object = pendingDeletions.back();
        pendingDeletions.pop_back();
        pendingSet.erase(object);
        if (!object)
            continue;
        int32_t index = object->handle.Index;
        if (objects.GetAt(index) == object) {
            objects.SetAt(index, nullptr);
            freeIndices.push_back(index);
        }
        delete object;
    }
}

void ObjectTable::DeleteAllObjects()
{
    RunPendingDeletions();
    // Every object loses its magic before the first of them is deleted, so destructors cannot
    // resolve handles to one another.
    for (int i = 0; i < objects.GetCount(); ++i)
        DeleteObjectLater(objects.GetAt(i));
    RunPendingDeletions();
}

void ObjectTable::Reset()
{
    // Objects are deleted as in the teardown: while terminating.
    Program::SetTerminating(true);
    DeleteAllObjects();
    objects.Clear();
    freeIndices.clear();
    pendingDeletions.clear();
    pendingSet.clear();
    // Serials start over, so a handle kept from before the reset could match a new object.
    nextMagic = 1;
    Program::SetTerminating(false);
}
