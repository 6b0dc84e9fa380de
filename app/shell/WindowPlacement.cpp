/*
 * Turns a window's placement into a fixed record of 32-bit fields and back, and judges whether its
 * normal rectangle can be shown. Encode and Decode must keep the same field order. Decode checks
 * only the byte count and leaves the values to HasUsableRect.
 */
#include "app/shell/WindowPlacement.h"

#include <cstddef>

namespace {

// No desktop is this large; a rectangle beyond it is damaged.
constexpr int64_t kMaxSide = 32767;

void Put(std::vector<uint8_t>& out, uint32_t value)
{
    // Shifting makes the lowest byte come first on any machine: 44 is stored as 2C 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// field is an index, not a byte offset: field 2 is read from bytes 8 to 11.
uint32_t Take(const std::vector<uint8_t>& bytes, size_t field)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[field * 4 + i]) << (8 * i);
    return value;
}

} // namespace

std::vector<uint8_t> WindowPlacement::Encode() const
{
    std::vector<uint8_t> out;
    out.reserve(kSize);
    Put(out, kSize);
    Put(out, flags);
    for (int32_t value : {showCmd, minX, minY, maxX, maxY, left, top, right, bottom})
        Put(out, static_cast<uint32_t>(value));
    return out;
}

bool WindowPlacement::Decode(const std::vector<uint8_t>& bytes, WindowPlacement& out)
{
    if (bytes.size() != kSize)
        return false;
    WindowPlacement placement;
    placement.flags = Take(bytes, 1);
    placement.showCmd = static_cast<int32_t>(Take(bytes, 2));
    placement.minX = static_cast<int32_t>(Take(bytes, 3));
    placement.minY = static_cast<int32_t>(Take(bytes, 4));
    placement.maxX = static_cast<int32_t>(Take(bytes, 5));
    placement.maxY = static_cast<int32_t>(Take(bytes, 6));
    placement.left = static_cast<int32_t>(Take(bytes, 7));
    placement.top = static_cast<int32_t>(Take(bytes, 8));
    placement.right = static_cast<int32_t>(Take(bytes, 9));
    placement.bottom = static_cast<int32_t>(Take(bytes, 10));
    out = placement;
    return true;
}

bool WindowPlacement::HasUsableRect() const
{
    // Widened to 64 bits first, since damaged values such as right 2147483647 and left -1 would
    // overflow a 32-bit difference.
    const int64_t width = static_cast<int64_t>(right) - left;
    const int64_t height = static_cast<int64_t>(bottom) - top;
    // Negative corners are allowed, as on a monitor left of the main one; the default rectangle of
    // zeros fails for its zero width.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && left > -kMaxSide && top > -kMaxSide &&
           right < 2 * kMaxSide && bottom < 2 * kMaxSide;
}
