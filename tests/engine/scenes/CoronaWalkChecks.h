#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gfx/Image32.h"
#include "testkit/DeviceScenes.h"

// Reading the corona walk's strip of frames.
namespace CoronaWalkChecks {

// One frame of the strip.
inline Image32 FrameOf(const Image32& strip, int frame)
{
    const DeviceScene& scene = CoronaWalkScene();
    Image32 picture(scene.width, scene.height);
    for (uint32_t y = 0; y < scene.height; ++y)
        for (uint32_t x = 0; x < scene.width; ++x)
            picture.At(x, y) = strip.At(x, static_cast<uint32_t>(frame) * scene.height + y);
    return picture;
}

// What the glow adds to a frame drawn without it: the sum over the pixels of
// the channels' rises (an additive glow only ever raises them).
inline uint64_t GlowOver(const Image32& with, const Image32& without)
{
    uint64_t sum = 0;
    for (uint32_t y = 0; y < with.Height(); ++y) {
        for (uint32_t x = 0; x < with.Width(); ++x) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((with.At(x, y) >> shift) & 0xFFu);
                const int b = static_cast<int>((without.At(x, y) >> shift) & 0xFFu);
                sum += static_cast<uint64_t>(std::max(0, a - b));
            }
        }
    }
    return sum;
}

// The largest difference of a channel between two frames.
inline int LargestDifference(const Image32& a, const Image32& b)
{
    int largest = 0;
    for (uint32_t y = 0; y < a.Height(); ++y)
        for (uint32_t x = 0; x < a.Width(); ++x)
            for (int shift = 0; shift < 24; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFFu) -
                                                     static_cast<int>((b.At(x, y) >> shift) & 0xFFu)));
    return largest;
}

} // namespace CoronaWalkChecks
