#include "app/document/objects/KeptRecord.h"

#include <cstdint>
#include <utility>

#include "core/base/Control.h"
#include "core/io/DataStream.h"
#include "core/io/PropertyStream.h"

namespace {

// Appends bytes with their lines ended as the writer ends every line, by a line feed alone: carriage returns before
// a line feed (a file with CR LF line ends, or one converted twice) go, and at the end of the record (the data ended
// after them) they are its last line's end.
void AppendLines(std::string& out, std::string_view bytes, bool last)
{
    size_t from = 0;
    for (size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at)) {
        size_t after = at;
        while (after < bytes.size() && bytes[after] == '\r')
            ++after;
        // Carriage returns inside a line are its text.
        if (after < bytes.size() ? bytes[after] != '\n' : !last) {
            at = after;
            continue;
        }
        out.append(bytes.substr(from, at - from));
        if (after == bytes.size())
            out += '\n';
        from = after;
        at = after;
    }
    out.append(bytes.substr(from));
}

} // namespace

KeptRecord::KeptRecord(uint32_t recordStart, uint32_t recordSize, uint32_t ownStart, uint32_t ownEnd,
                       uint32_t parentLinesEnd, const ObjectHandle& ownHandle, const ObjectHandle& parentRead,
                       const ObjectHandle& before)
    : start(recordStart), size(recordSize), handleStart(ownStart), handleEnd(ownEnd), parentEnd(parentLinesEnd),
      handle(ownHandle), parent(parentRead), anchor(before)
{
}

bool KeptRecord::Join(const KeptRecord& following)
{
    // A record with a handle is found, renumbered and copied by it alone.
    if (text || following.text || !IsAlone() || !following.IsAlone() || following.anchor != anchor)
        return false;
    if (following.start != start + size || following.size > UINT32_MAX - size ||
        following.records > UINT16_MAX - records)
        return false;
    size += following.size;
    records = static_cast<uint16_t>(records + following.records);
    return true;
}

void KeptRecord::SetText(std::shared_ptr<const std::string> shared, uint32_t newStart)
{
    text = std::move(shared);
    start = newStart;
}

std::string_view KeptRecord::Bytes() const
{
    if (!text || start > text->size())
        return {};
    return std::string_view(*text).substr(start, size);
}

std::string KeptRecord::GetText() const
{
    std::string out;
    AppendLines(out, Bytes(), true);
    // The next record's first line must not run on from the last line of this one.
    if (out.empty() || out.back() != '\n')
        out += '\n';
    return out;
}

void KeptRecord::Renumber(const ObjectHandle& newHandle)
{
    handle = newHandle;
    renumbered = true;
}

void KeptRecord::ResolveParent(PropertyStream& stream)
{
    // Resolved once, from the handle read.
    if (parentKind != Parent::AsRead)
        return;
    // Without parent lines, or with a parent that names nothing, the text stays as read.
    if (parentEnd == handleEnd || parent.Magic == 0)
        return;
    if (Control* object = stream.RemapHandle(parent)) {
        parent = ObjectHandle(object);
        parentKind = Parent::Object;
        return;
    }
    ObjectHandle kept;
    if (stream.FindKeptHandle(parent, kept) && kept != parent) {
        parent = kept;
        parentKind = Parent::Record;
    }
}

void KeptRecord::Write(PropertyStream& stream, const ObjectHandle& parentWritten) const
{
    DataStream* out = stream.GetStream();
    const std::string_view bytes = Bytes();
    // The pieces between the handles end with a line end, each: only the last can end without one.
    std::string piece;
    const auto raw = [&](uint32_t from, uint32_t to) {
        if (to <= from || from >= bytes.size())
            return;
        const std::string_view part = bytes.substr(from, to - from);
        const bool last = to >= bytes.size();
        if (part.find('\r') == std::string_view::npos && (!last || part.back() == '\n')) {
            out->Write(part.data(), static_cast<uint32_t>(part.size()));
            return;
        }
        piece.clear();
        AppendLines(piece, bytes.substr(from, to - from), to >= bytes.size());
        if (to >= bytes.size() && (piece.empty() || piece.back() != '\n'))
            piece += '\n';
        out->Write(piece.data(), static_cast<uint32_t>(piece.size()));
    };
    if (!renumbered && parentKind == Parent::AsRead) {
        raw(0, size);
        return;
    }
    raw(0, handleStart);
    if (renumbered)
        handle.Save(stream);
    else
        raw(handleStart, handleEnd);
    if (parentKind == Parent::Object)
        parentWritten.Save(stream);
    else if (parentKind == Parent::Record)
        parent.Save(stream);
    else
        raw(handleEnd, parentEnd);
    raw(parentEnd, size);
}
