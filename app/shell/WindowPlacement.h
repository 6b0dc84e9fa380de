#pragma once

#include <cstdint>
#include <vector>

// Where a window stands on the desktop, in the 44-byte form the program keeps
// in its settings ("AppWindow" of section "Settings"): eleven little-endian
// 32-bit fields, the record's length (44), flags, the show state (1 normal,
// 2 minimised, 3 maximised), the minimised and maximised positions (x, y) and
// the normal rectangle (left, top, right, bottom) in desktop pixels.
struct WindowPlacement
{
    static constexpr uint32_t kSize = 44;
    static constexpr int32_t kShowNormal = 1;
    static constexpr int32_t kShowMinimized = 2;
    static constexpr int32_t kShowMaximized = 3;

    uint32_t flags = 0;
    int32_t showCmd = kShowNormal;
    int32_t minX = -1;
    int32_t minY = -1;
    int32_t maxX = -1;
    int32_t maxY = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    std::vector<uint8_t> Encode() const;
    // False (out unchanged) for any size but 44 bytes.
    static bool Decode(const std::vector<uint8_t>& bytes, WindowPlacement& out);
    // The normal rectangle can be shown: a positive size within the limits of a
    // window.
    bool HasUsableRect() const;
};
