#pragma once

#include <cstdint>

class Control;
class PropertyStream;

// A reference to an object of the object table (ObjectTable): the slot index
// and the serial number (magic) the table gave the object when it
// allocated the handle. Handles stay safe when the object goes away: a handle
// whose object was deleted, or queued for deletion, no longer resolves.
// Objects refer to each other only through handles, never by pointers kept
// across frames or files.
struct ObjectHandle
{
    // Slot in the object table; -1 means no object.
    int32_t Index = -1;
    // Serial number of the object; 0 is never handed out, so it never resolves.
    uint32_t Magic = 0;

    // The null handle {-1, 0}.
    constexpr ObjectHandle() = default;
    constexpr ObjectHandle(int32_t index, uint32_t magic) : Index(index), Magic(magic) {}
    // The control's own handle; the null handle for a null control.
    explicit ObjectHandle(const Control* control);

    constexpr bool IsNull() const { return Index == -1 && Magic == 0; }
    constexpr bool operator==(const ObjectHandle&) const = default;

    // The object the handle names, or null when the index is outside the
    // table, the slot is empty or the object there has another index or magic.
    Control* Resolve() const;

    // Writes "Index" (signed decimal) and then "Magic" (unsigned decimal).
    void Save(PropertyStream& stream) const;
    // Reads "Index" and then "Magic"; a key that is not the next line leaves
    // that word 0 (so a damaged handle never resolves).
    void Load(PropertyStream& stream);
};
