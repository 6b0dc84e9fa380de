#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The exact raw form of a property value, travelling beside its text through GetPropertyText and SetPropertyText
// where the text would lose something (exact vectors, per-point lists, custom-material lists), so that an undo
// restores the value bit for bit. The blob owns a copy of its bytes; an empty blob means "no raw value".
class PropBlob
{
public:
    PropBlob() = default;
    // A copy of size bytes at data (nothing for a null data or a size of 0).
    PropBlob(const void* data, size_t size) { Set(data, size); }

    // Replaces the bytes by a copy of size bytes at data; null data or size 0 empties the blob.
    void Set(const void* data, size_t size);
    void Clear() { bytes.clear(); }

    // The bytes, null when the blob is empty.
    const uint8_t* GetData() const { return bytes.empty() ? nullptr : bytes.data(); }
    size_t GetSize() const { return bytes.size(); }
    bool IsEmpty() const { return bytes.empty(); }

    bool operator==(const PropBlob&) const = default;

private:
    std::vector<uint8_t> bytes;
};
