#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/io/PropertyStream.h"

// The records of an object block whose class this build cannot make (a class of a later version, one this build
// leaves out, or a name no class has), in their order: each kept as the text it was read as, so that every save
// writes it back and nothing of the landscape is lost because of what this build is. Nothing in them is run or
// interpreted, and none becomes an object.
//
// A record's text is a range of a text the records of one load share (the file's own bytes, or one copy of the
// load's kept records), never per-key objects. A landscape may keep millions of records of a few dozen bytes, so
// each record costs a small frame (24 bytes: its text, where, how many bytes, the handle read), and what few records
// have besides (the object read before it, a new handle, a parent that changed, where its handle lines are) sits in
// a side list. A run of records without a handle after the same object shares one frame, since nothing refers to
// them and they are written together, as read.
//
// Only a record's frame is read: the handle after its "[Class]" line names it for the objects of its block that
// refer to it (a group's member, a member's parent), and the handle after that names the object it belongs to. The
// text is written back as read, except for those two handles where they must change (its own when an object of
// this session has it already: it gets a new magic; its parent's when the parent is an object this build made,
// whose handle every open gives anew, or a record that got a new magic) and for its line ends, which are the
// writer's (a line feed alone, whatever the file it came from had).
class KeptRecords
{
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // How many frames, and how many records of the files they hold.
    size_t size() const { return frames.size(); }
    bool empty() const { return frames.empty(); }
    size_t CountRecords() const;
    void clear();

    // The handle record i is written under (null when it has none).
    ObjectHandle GetHandle(size_t i) const;
    // The object of its block whose record came before it (null: none): its record follows that object's in every
    // save.
    ObjectHandle GetAnchor(size_t i) const;
    // The object its parent handle names when that is an object of this build (null otherwise).
    ObjectHandle GetParentObject(size_t i) const;
    // The record's text as it is written while its handles are those read.
    std::string GetText(size_t i) const;
    // The record written under the handle, npos when none is.
    size_t Find(const ObjectHandle& handle) const;

    // Adds record i of from, or every record of from, after those it has: the copies share the texts.
    void Append(const KeptRecords& from, size_t i);
    void Append(const KeptRecords& from);
    // Takes out the records that are those of records or copies of them (the same text at the same place).
    void Remove(const KeptRecords& records);

    // Writes record i: its text, with the handles that changed. parentWritten is the handle written for a parent
    // that is an object of this build (null when that object is not in the block written).
    void Write(size_t i, PropertyStream& stream, const ObjectHandle& parentWritten) const;

    // ---- Loading

    // Where a record's handle lines are, from its start: its own handle's two lines start and end (both at the end
    // of the "[Class]" line when it has none), its parent's two lines end (at the end of its own when it has none).
    struct Lines
    {
        uint32_t handleStart = 0;
        uint32_t handleEnd = 0;
        uint32_t parentEnd = 0;
    };
    // Adds the record at [start, start + size) of the stream a load reads (no text until GiveText), with the
    // handles read (own null when it has none, or none that could name anything) and the object loaded before it
    // in its block (null: none).
    void AddRead(uint32_t start, uint32_t size, const Lines& lines, const ObjectHandle& handle,
                 const ObjectHandle& savedParent, const ObjectHandle& anchor);
    // The handle record i was saved under (null when it has none).
    ObjectHandle GetSavedHandle(size_t i) const;
    // Record i is written under a new handle in place of the one read: the lines are where its handle lines are,
    // read again from the load's stream.
    void Renumber(size_t i, const ObjectHandle& newHandle, const Lines& lines);
    // Where record i starts in what the load read (before GiveText).
    uint32_t GetStart(size_t i) const { return frames[i].start; }
    // Gives the records read since the last call their text: the bytes read, when shared and mostly theirs, else
    // one copy of their own bytes from the stream.
    void GiveText(PropertyStream& stream, const std::shared_ptr<const std::string>& read);
    // Maps the parents read through the stream's tables once every record of the block is loaded: an object of the
    // block becomes the parent written (as long as it is in the block saved), a kept record its handle now.
    void ResolveParents(PropertyStream& stream);

private:
    // What the parent handle is: as read (before ResolveParents, and when it names neither kind), an object this
    // build made, or a kept record that got a new handle.
    enum class Parent : uint8_t
    {
        AsRead,
        Object,
        Record,
    };
    struct Frame
    {
        uint32_t start;
        uint32_t size;
        // The handle read; a frame without one has index -1 and counts its records in magic.
        int32_t index;
        uint32_t magic;
        uint32_t text;
        // 0, or one more than the place of what else the record has in extras.
        uint32_t extra;
    };
    static_assert(sizeof(Frame) == 24);
    struct Extra
    {
        ObjectHandle anchor;
        // The handle written when it is not the one read (null: as read).
        ObjectHandle now;
        ObjectHandle parent;
        Lines lines;
        Parent parentKind = Parent::AsRead;
        // Only the anchor is known: records of a run share it, and it is copied before anything else is set.
        bool anchorOnly = true;
    };

    bool HasHandle(const Frame& frame) const { return frame.index >= 0; }
    const Extra* ExtraOf(const Frame& frame) const { return frame.extra ? &extras[frame.extra - 1] : nullptr; }
    // Record i's own extra, made (with the anchor it had) if it shares one or has none.
    Extra& OwnExtra(size_t i);
    std::string_view Bytes(const Frame& frame) const;
    uint32_t TextId(const std::shared_ptr<const std::string>& text);
    void AppendFrame(const KeptRecords& from, const Frame& frame);

    // Frames go in without moving those there: a deque grows by blocks.
    std::deque<Frame> frames;
    std::vector<Extra> extras;
    std::vector<std::shared_ptr<const std::string>> texts;
    // The frames from this one on have no text yet.
    size_t firstWithoutText = 0;
};

// The kept handles of one load, as the stream's readers ask for them: a sorted list of the places of the records
// with a handle (4 bytes a record), by the handle they were saved under and then by their order.
class KeptHandleIndex final : public PropertyStream::KeptHandles
{
public:
    explicit KeptHandleIndex(const KeptRecords& records);
    // For each record, whether an earlier record of the load was saved under its handle.
    std::vector<bool> Repeated() const;
    bool Find(const ObjectHandle& saved, ObjectHandle& kept) const override;

private:
    const KeptRecords& records;
    std::vector<uint32_t> places;
};
