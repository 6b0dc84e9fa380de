#include "app/document/objects/KeptRecord.h"

#include <utility>

#include "core/base/Control.h"
#include "core/io/DataStream.h"
#include "core/io/PropertyStream.h"

namespace {

uint64_t lastSerial = 0;

} // namespace

KeptRecord::KeptRecord(std::string recordText, uint32_t ownStart, uint32_t ownEnd, uint32_t parentLinesEnd,
                       const ObjectHandle& ownHandle, const ObjectHandle& parentRead, const ObjectHandle& before)
    : text(std::move(recordText)), handleStart(ownStart), handleEnd(ownEnd), parentEnd(parentLinesEnd),
      handle(ownHandle), savedParent(parentRead), anchor(before), serial(++lastSerial)
{
    // The next record's first line must not run on from the last line of this one.
    if (text.empty() || text.back() != '\n')
        text += '\n';
}

void KeptRecord::Renumber(const ObjectHandle& newHandle)
{
    handle = newHandle;
    renumbered = true;
}

void KeptRecord::ResolveParent(PropertyStream& stream)
{
    parentObject = ObjectHandle();
    parentRecord = ObjectHandle();
    // Without parent lines, or with a parent that names nothing, the text stays as read.
    if (parentEnd == handleEnd || savedParent.Magic == 0)
        return;
    if (Control* object = stream.RemapHandle(savedParent)) {
        parentObject = ObjectHandle(object);
        return;
    }
    ObjectHandle kept;
    if (stream.FindKeptHandle(savedParent, kept) && kept != savedParent)
        parentRecord = kept;
}

void KeptRecord::Write(PropertyStream& stream, const ObjectHandle& parentWritten) const
{
    DataStream* out = stream.GetStream();
    const auto raw = [this, out](uint32_t from, uint32_t to) {
        if (to > from)
            out->Write(text.data() + from, to - from);
    };
    if (!renumbered && parentObject.IsNull() && parentRecord.IsNull()) {
        raw(0, static_cast<uint32_t>(text.size()));
        return;
    }
    raw(0, handleStart);
    if (renumbered)
        handle.Save(stream);
    else
        raw(handleStart, handleEnd);
    if (!parentObject.IsNull())
        parentWritten.Save(stream);
    else if (!parentRecord.IsNull())
        parentRecord.Save(stream);
    else
        raw(handleEnd, parentEnd);
    raw(parentEnd, static_cast<uint32_t>(text.size()));
}
