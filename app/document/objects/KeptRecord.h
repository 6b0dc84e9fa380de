#pragma once

#include <cstdint>
#include <string>

#include "core/base/ObjectHandle.h"

class PropertyStream;

// A record of an object block whose class this build cannot make (a class of a later version, one this build
// leaves out, or a name no class has): kept as the text it was read as, so that every save writes it back and
// nothing of the landscape is lost because of what this build is. Nothing in it is run or interpreted, and it never
// becomes an object.
//
// Only its frame, which every record has, is read: the handle after its "[Class]" line names it for the objects
// of its block that refer to it (a group's member, a member's parent), and the handle after that names the object
// it belongs to. The text is written back as read, except for those two handles where they must change: its own
// when an object of this session has it already (it gets a new magic), its parent's when the parent is an object
// this build made (whose handle every open gives anew) or a record that got a new magic.
class KeptRecord
{
public:
    // The record's text from its "[Class]" line on, as read (a missing last line feed is added); where its own
    // handle's two lines start and end (both at the end of the "[Class]" line when it has none) and where its
    // parent's two lines end (at the end of its own when it has none); the handles read there (own null when it
    // has none, or none that could name anything); the object loaded before it in its block (null: none).
    KeptRecord(std::string text, uint32_t handleStart, uint32_t handleEnd, uint32_t parentEnd,
               const ObjectHandle& handle, const ObjectHandle& savedParent, const ObjectHandle& anchor);

    const std::string& GetText() const { return text; }
    // The handle it is written under, null when it has none.
    const ObjectHandle& GetHandle() const { return handle; }
    // The object of its block whose record came before it: its record follows that object's in every save.
    const ObjectHandle& GetAnchor() const { return anchor; }
    // Tells a record and its copies from every other record (a paste's undo takes out the records it put in).
    uint64_t GetSerial() const { return serial; }

    // A new handle in place of the one read (written in place of the record's own two lines).
    void Renumber(const ObjectHandle& newHandle);
    // Maps the parent read through the stream's tables once every record of the block is loaded: an object of
    // the block becomes the parent written (as long as it is in the block saved), a kept record its handle now.
    void ResolveParent(PropertyStream& stream);
    // The object the parent handle names when it is an object of this build (null otherwise).
    const ObjectHandle& GetParentObject() const { return parentObject; }

    // Writes the record: its text, with the handles that changed. parentWritten is the handle written for a
    // parent that is an object of this build (null when that object is not in the block written).
    void Write(PropertyStream& stream, const ObjectHandle& parentWritten) const;

private:
    std::string text;
    uint32_t handleStart;
    uint32_t handleEnd;
    uint32_t parentEnd;
    ObjectHandle handle;
    bool renumbered = false;
    ObjectHandle savedParent;
    // The parent when it is an object this build made, or a kept record that got a new handle.
    ObjectHandle parentObject;
    ObjectHandle parentRecord;
    ObjectHandle anchor;
    uint64_t serial;
};
