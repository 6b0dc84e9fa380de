#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/base/Control.h"
#include "core/base/ControlList.h"
#include "core/base/ObjectHandle.h"

// The table in which every registered object lives (scene objects, tools, the
// view, the scene, effects). It hands out the handles by which objects refer
// to each other, creates objects by class through the class registry, and
// deletes them at once or at the start of the next frame. Handles resolve
// through it (ObjectHandle::Resolve).
class ObjectTable
{
public:
    ObjectTable() = default;
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;
    // Teardown: sets terminating, then deletes every object still in the table.
    ~ObjectTable();

    // The program's table, made on first use.
    static ObjectTable& Get();

    // A handle for a new object: the most recently freed index when there is
    // one, else a new (empty) slot at the end of the table; the magic is the
    // next serial number.
    ObjectHandle AllocHandle();
    // The object the handle names, or null.
    Control* FindObject(const ObjectHandle& handle) const;
    // Handles that name no object of the table yet must never be mistaken for
    // one (those of records a file holds that no object is made for) take
    // their magics apart from the serial numbers. Makes sure no handle handed
    // out from now on has a magic at or below magic; false, with nothing
    // changed, when that would move the serial numbers into the upper half of
    // their range.
    bool ReserveMagicsThrough(uint32_t magic);
    // The next serial number, taken: no handle has had it, none will get it.
    uint32_t TakeMagic();
    // A new object of the class, stored in the table under a new handle (the
    // slot stays empty for an abstract class). An id that no class has is
    // fatal.
    Control* CreateObject(int classId);
    // The same by class name, case ignored; a name that no class has is fatal.
    Control* CreateObjectByName(const char* className);
    // Deletes the object at once, empties its slot and frees its index. Null:
    // nothing.
    void DeleteObject(Control* object);
    // Queues the object for deletion at the start of the next frame and sets
    // its magic to 0 at once, so no handle resolves to it any more. Null, or an
    // object already queued: nothing.
    void DeleteObjectLater(Control* object);
    // Deletes the queued objects, the last queued first; objects queued by
    // those deletions are deleted in the same run.
    void RunPendingDeletions();
    // Deletes every object: the queued ones, then the rest of the table.
    void DeleteAllObjects();

    // Every object of the table: before a device reset, after it.
    void ReleaseDeviceObjects() { objects.ReleaseDeviceObjects(); }
    void RestoreDeviceObjects() { objects.RestoreDeviceObjects(); }

    const ControlList& GetObjects() const { return objects; }
    int GetPendingDeletionCount() const { return static_cast<int>(pendingDeletions.size()); }

    // Deletes every object (while terminating, as the teardown does) and
    // returns the table to its state after construction: empty, serial
    // numbers from 1. The terminating flag is clear afterwards.
    void Reset();

private:
    ControlList objects;
    std::vector<int32_t> freeIndices;
    std::vector<Control*> pendingDeletions;
    std::unordered_set<const Control*> pendingSet;
    uint32_t nextMagic = 1;
};

// A new object of the class in the program's table, as a T. When the class makes no T (an abstract class, or an
// object of another kind, which is deleted again at once) the answer is null.
template <class T>
T* CreateObjectOf(int classId)
{
    ObjectTable& table = ObjectTable::Get();
    Control* made = table.CreateObject(classId);
    if (T* typed = dynamic_cast<T*>(made))
        return typed;
    table.DeleteObject(made);
    return nullptr;
}
