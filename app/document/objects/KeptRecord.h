#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/ObjectHandle.h"

class PropertyStream;

// A record of an object block whose class this build cannot make (a class of a later version, one this build
// leaves out, or a name no class has): kept as the text it was read as, so that every save writes it back and
// nothing of the landscape is lost because of what this build is. Nothing in it is run or interpreted, and it never
// becomes an object.
//
// The text is one piece: a range of a text the records of one load share (the file's own bytes, or one copy of the
// load's kept records), never per-key objects, so a landscape of kept records costs little more than its size.
//
// Only its frame, which every record has, is read: the handle after its "[Class]" line names it for the objects
// of its block that refer to it (a group's member, a member's parent), and the handle after that names the object
// it belongs to. The text is written back as read, except for those two handles where they must change (its own
// when an object of this session has it already: it gets a new magic; its parent's when the parent is an object
// this build made, whose handle every open gives anew, or a record that got a new magic) and for its line ends,
// which are the writer's (a line feed alone, whatever the file it came from had).
class KeptRecord
{
public:
    // The record at [start, start + size) of the text its load reads, from its "[Class]" line on; where its own
    // handle's two lines start and end (both at the end of the "[Class]" line when it has none) and where its
    // parent's two lines end (at the end of its own when it has none), from its start; the handles read there (own
    // null when it has none, or none that could name anything); the object loaded before it in its block (null:
    // none). It has no text until SetText.
    KeptRecord(uint32_t start, uint32_t size, uint32_t handleStart, uint32_t handleEnd, uint32_t parentEnd,
               const ObjectHandle& handle, const ObjectHandle& savedParent, const ObjectHandle& anchor);

    // Where its bytes are in the text its load read, and how many.
    uint32_t GetStart() const { return start; }
    uint32_t GetSize() const { return size; }
    // How many records of the file it holds: records without a handle that follow one another after the same
    // object share one frame, since nothing refers to them and they are written together, as read.
    uint32_t GetRecordCount() const { return records; }
    // Takes in the record read right after its bytes when both are records without a handle after the same object;
    // false (and unchanged) otherwise. Only before SetText.
    bool Join(const KeptRecord& following);
    // Gives it its text: its bytes are at start in it.
    void SetText(std::shared_ptr<const std::string> shared, uint32_t newStart);
    // The record's text as it is written while its handles are those read.
    std::string GetText() const;

    // The handle it is written under, null when it has none.
    const ObjectHandle& GetHandle() const { return handle; }
    // The object of its block whose record came before it: its record follows that object's in every save.
    const ObjectHandle& GetAnchor() const { return anchor; }
    // Tells a record and its copies from every other record (a paste's undo takes out the records it put in): the
    // text it is in and where. Only after SetText.
    std::pair<const void*, uint32_t> GetIdentity() const { return {text.get(), start}; }

    // A new handle in place of the one read (written in place of the record's own two lines).
    void Renumber(const ObjectHandle& newHandle);
    // Maps the parent read through the stream's tables once every record of the block is loaded: an object of
    // the block becomes the parent written (as long as it is in the block saved), a kept record its handle now.
    void ResolveParent(PropertyStream& stream);
    // The object the parent handle names when it is an object of this build (null otherwise).
    ObjectHandle GetParentObject() const { return parentKind == Parent::Object ? parent : ObjectHandle(); }

    // Writes the record: its text, with the handles that changed. parentWritten is the handle written for a
    // parent that is an object of this build (null when that object is not in the block written).
    void Write(PropertyStream& stream, const ObjectHandle& parentWritten) const;

private:
    std::string_view Bytes() const;
    // Nothing refers to it and it is written as read.
    bool IsAlone() const { return handle.IsNull() && !renumbered && parentKind == Parent::AsRead; }

    // What the parent handle is: as read (before ResolveParent, and when it names neither kind), an object this
    // build made, or a kept record that got a new handle.
    enum class Parent : uint8_t
    {
        AsRead,
        Object,
        Record,
    };

    // A landscape may keep hundreds of thousands of records: the frame stays small (64 bytes), and a run of records
    // of a few bytes each shares one.
    std::shared_ptr<const std::string> text;
    uint32_t start;
    uint32_t size;
    uint32_t handleStart;
    uint32_t handleEnd;
    uint32_t parentEnd;
    Parent parentKind = Parent::AsRead;
    bool renumbered = false;
    uint16_t records = 1;
    ObjectHandle handle;
    ObjectHandle parent;
    ObjectHandle anchor;
};

// The records kept by a list, in their order: a landscape may keep hundreds of thousands, and a list of them grows
// without moving those it has.
using KeptRecords = std::deque<KeptRecord>;
