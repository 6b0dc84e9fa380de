#include "app/document/objects/KeptRecord.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/base/Control.h"
#include "core/io/DataStream.h"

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

size_t KeptRecords::CountRecords() const
{
    size_t count = 0;
    for (const Frame& frame : frames)
        count += HasHandle(frame) ? 1 : frame.magic;
    return count;
}

void KeptRecords::clear()
{
    frames.clear();
    extras.clear();
    texts.clear();
    firstWithoutText = 0;
}

ObjectHandle KeptRecords::GetSavedHandle(size_t i) const
{
    const Frame& frame = frames[i];
    return HasHandle(frame) ? ObjectHandle(frame.index, frame.magic) : ObjectHandle();
}

ObjectHandle KeptRecords::GetHandle(size_t i) const
{
    const Extra* extra = ExtraOf(frames[i]);
    return extra && !extra->now.IsNull() ? extra->now : GetSavedHandle(i);
}

ObjectHandle KeptRecords::GetAnchor(size_t i) const
{
    const Extra* extra = ExtraOf(frames[i]);
    return extra ? extra->anchor : ObjectHandle();
}

ObjectHandle KeptRecords::GetParentObject(size_t i) const
{
    const Extra* extra = ExtraOf(frames[i]);
    return extra && extra->parentKind == Parent::Object ? extra->parent : ObjectHandle();
}

size_t KeptRecords::Find(const ObjectHandle& handle) const
{
    if (handle.IsNull())
        return npos;
    for (size_t i = 0; i < frames.size(); ++i)
        if (HasHandle(frames[i]) && GetHandle(i) == handle)
            return i;
    return npos;
}

uint32_t KeptRecords::TextId(const std::shared_ptr<const std::string>& text)
{
    // A list holds the texts of a few loads: the last one is the one most asked for.
    for (size_t i = texts.size(); i-- > 0;)
        if (texts[i] == text)
            return static_cast<uint32_t>(i);
    texts.push_back(text);
    return static_cast<uint32_t>(texts.size() - 1);
}

void KeptRecords::AppendFrame(const KeptRecords& from, const Frame& frame)
{
    Frame copy = frame;
    copy.text = from.texts.empty() ? 0 : TextId(from.texts[frame.text]);
    if (const Extra* extra = from.ExtraOf(frame)) {
        // Records of a run of one anchor share its extra here too.
        if (extra->anchorOnly && !extras.empty() && extras.back().anchorOnly && extras.back().anchor == extra->anchor &&
            !frames.empty() && frames.back().extra == extras.size()) {
            copy.extra = static_cast<uint32_t>(extras.size());
        } else {
            extras.push_back(*extra);
            copy.extra = static_cast<uint32_t>(extras.size());
        }
    }
    frames.push_back(copy);
    firstWithoutText = frames.size();
}

void KeptRecords::Append(const KeptRecords& from, size_t i)
{
    AppendFrame(from, from.frames[i]);
}

void KeptRecords::Append(const KeptRecords& from)
{
    if (frames.empty() && extras.empty() && texts.empty() && &from != this) {
        *this = from;
        firstWithoutText = frames.size();
        return;
    }
    const size_t count = from.frames.size();
    for (size_t i = 0; i < count; ++i)
        AppendFrame(from, from.frames[i]);
}

void KeptRecords::Remove(const KeptRecords& records)
{
    if (records.empty() || frames.empty())
        return;
    std::set<std::pair<const void*, uint32_t>> identities;
    for (const Frame& frame : records.frames)
        identities.insert({records.texts.empty() ? nullptr : records.texts[frame.text].get(), frame.start});
    // The records that stay are copied into a list of their own, so that no extra outlives its record.
    KeptRecords kept;
    for (const Frame& frame : frames)
        if (identities.count({texts.empty() ? nullptr : texts[frame.text].get(), frame.start}) == 0)
            kept.AppendFrame(*this, frame);
    *this = std::move(kept);
}

KeptRecords::Extra& KeptRecords::OwnExtra(size_t i)
{
    Frame& frame = frames[i];
    const Extra* shared = ExtraOf(frame);
    if (shared && !shared->anchorOnly)
        return extras[frame.extra - 1];
    Extra own;
    if (shared)
        own.anchor = shared->anchor;
    own.anchorOnly = false;
    extras.push_back(own);
    frame.extra = static_cast<uint32_t>(extras.size());
    return extras.back();
}

void KeptRecords::AddRead(uint32_t start, uint32_t size, const Lines& lines, const ObjectHandle& handle,
                          const ObjectHandle& savedParent, const ObjectHandle& anchor)
{
    const bool hasHandle = handle.Index >= 0 && !handle.IsNull();
    if (!hasHandle && !frames.empty() && frames.size() > firstWithoutText) {
        // A run of records without a handle after the same object shares the frame of its first: nothing refers
        // to them, and they are written together as read.
        Frame& last = frames.back();
        const Extra* extra = ExtraOf(last);
        const ObjectHandle lastAnchor = extra ? extra->anchor : ObjectHandle();
        if (!HasHandle(last) && (!extra || extra->anchorOnly) && lastAnchor == anchor &&
            start == last.start + last.size && size <= UINT32_MAX - last.size && last.magic < UINT32_MAX) {
            last.size += size;
            ++last.magic;
            return;
        }
    }
    Frame frame{start, size, hasHandle ? handle.Index : -1, hasHandle ? handle.Magic : 1, 0, 0};
    // Only a parent that could name something is ever resolved, and only then are the lines needed again.
    const bool parentMayChange = lines.parentEnd != lines.handleEnd && savedParent.Magic != 0;
    if (parentMayChange) {
        Extra extra;
        extra.anchor = anchor;
        extra.parent = savedParent;
        extra.lines = lines;
        extra.anchorOnly = false;
        extras.push_back(extra);
        frame.extra = static_cast<uint32_t>(extras.size());
    } else if (!anchor.IsNull()) {
        if (!extras.empty() && extras.back().anchorOnly && extras.back().anchor == anchor && !frames.empty() &&
            frames.back().extra == extras.size()) {
            frame.extra = static_cast<uint32_t>(extras.size());
        } else {
            Extra extra;
            extra.anchor = anchor;
            extras.push_back(extra);
            frame.extra = static_cast<uint32_t>(extras.size());
        }
    }
    frames.push_back(frame);
}

void KeptRecords::Renumber(size_t i, const ObjectHandle& newHandle, const Lines& lines)
{
    Extra& extra = OwnExtra(i);
    extra.now = newHandle;
    extra.lines = lines;
}

void KeptRecords::GiveText(PropertyStream& stream, const std::shared_ptr<const std::string>& read)
{
    if (firstWithoutText >= frames.size())
        return;
    uint64_t total = 0;
    for (size_t i = firstWithoutText; i < frames.size(); ++i)
        total += frames[i].size;
    // Records that are much of what was read keep it (its other bytes cost less than a copy of theirs would at the
    // load's peak); a few records among many objects get one copy of their bytes, and what was read goes.
    if (read && total * 2 >= read->size()) {
        const uint32_t id = TextId(read);
        for (size_t i = firstWithoutText; i < frames.size(); ++i)
            frames[i].text = id;
        firstWithoutText = frames.size();
        return;
    }
    DataStream* data = stream.GetStream();
    const uint32_t position = data->Tell();
    auto text = std::make_shared<std::string>(total, '\0');
    const uint32_t id = TextId(text);
    uint32_t at = 0;
    for (size_t i = firstWithoutText; i < frames.size(); ++i) {
        Frame& frame = frames[i];
        data->Seek(frame.start);
        const uint32_t count = data->Read(text->data() + at, frame.size);
        // The bytes were read once already: they are there.
        std::fill(text->data() + at + count, text->data() + at + frame.size, '\n');
        frame.text = id;
        frame.start = at;
        at += frame.size;
    }
    data->Seek(position);
    firstWithoutText = frames.size();
}

void KeptRecords::ResolveParents(PropertyStream& stream)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].extra)
            continue;
        Extra& extra = extras[frames[i].extra - 1];
        // Resolved once, from the handle read; without parent lines, or with a parent that names nothing, the text
        // stays as read.
        if (extra.anchorOnly || extra.parentKind != Parent::AsRead || extra.lines.parentEnd == extra.lines.handleEnd ||
            extra.parent.Magic == 0)
            continue;
        if (Control* object = stream.RemapHandle(extra.parent)) {
            extra.parent = ObjectHandle(object);
            extra.parentKind = Parent::Object;
            continue;
        }
        ObjectHandle kept;
        if (stream.FindKeptHandle(extra.parent, kept) && kept != extra.parent) {
            extra.parent = kept;
            extra.parentKind = Parent::Record;
        }
    }
}

std::string_view KeptRecords::Bytes(const Frame& frame) const
{
    if (frame.text >= texts.size() || !texts[frame.text] || frame.start > texts[frame.text]->size())
        return {};
    return std::string_view(*texts[frame.text]).substr(frame.start, frame.size);
}

std::string KeptRecords::GetText(size_t i) const
{
    std::string out;
    AppendLines(out, Bytes(frames[i]), true);
    // The next record's first line must not run on from the last line of this one.
    if (out.empty() || out.back() != '\n')
        out += '\n';
    return out;
}

void KeptRecords::Write(size_t i, PropertyStream& stream, const ObjectHandle& parentWritten) const
{
    const Frame& frame = frames[i];
    DataStream* out = stream.GetStream();
    const std::string_view bytes = Bytes(frame);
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
    const Extra* extra = ExtraOf(frame);
    const bool renumbered = extra && !extra->now.IsNull();
    const Parent parentKind = extra ? extra->parentKind : Parent::AsRead;
    if (!renumbered && parentKind == Parent::AsRead) {
        raw(0, frame.size);
        return;
    }
    const Lines& lines = extra->lines;
    raw(0, lines.handleStart);
    if (renumbered)
        extra->now.Save(stream);
    else
        raw(lines.handleStart, lines.handleEnd);
    if (parentKind == Parent::Object)
        parentWritten.Save(stream);
    else if (parentKind == Parent::Record)
        extra->parent.Save(stream);
    else
        raw(lines.handleEnd, lines.parentEnd);
    raw(lines.parentEnd, frame.size);
}

// ---- KeptHandleIndex

KeptHandleIndex::KeptHandleIndex(const KeptRecords& kept) : records(kept)
{
    size_t count = 0;
    for (size_t i = 0; i < records.size(); ++i)
        count += records.GetSavedHandle(i).IsNull() ? 0 : 1;
    places.reserve(count);
    for (size_t i = 0; i < records.size(); ++i)
        if (!records.GetSavedHandle(i).IsNull())
            places.push_back(static_cast<uint32_t>(i));
    const auto key = [this](uint32_t place) {
        const ObjectHandle saved = records.GetSavedHandle(place);
        return std::pair(saved.Index, saved.Magic);
    };
    // In each run of one saved handle, the records keep their order: the first of them is the one found.
    std::sort(places.begin(), places.end(), [&key](uint32_t a, uint32_t b) {
        const auto ka = key(a);
        const auto kb = key(b);
        return ka < kb || (ka == kb && a < b);
    });
}

std::vector<bool> KeptHandleIndex::Repeated() const
{
    std::vector<bool> repeated(records.size(), false);
    for (size_t i = 1; i < places.size(); ++i)
        if (records.GetSavedHandle(places[i]) == records.GetSavedHandle(places[i - 1]))
            repeated[places[i]] = true;
    return repeated;
}

bool KeptHandleIndex::Find(const ObjectHandle& saved, ObjectHandle& kept) const
{
    const std::pair wanted(saved.Index, saved.Magic);
    const auto found =
        std::lower_bound(places.begin(), places.end(), wanted, [this](uint32_t place, const auto& value) {
            const ObjectHandle handle = records.GetSavedHandle(place);
            return std::pair(handle.Index, handle.Magic) < value;
        });
    if (found == places.end() || records.GetSavedHandle(*found) != saved)
        return false;
    kept = records.GetHandle(*found);
    return true;
}
