/*
 * Cuts single pictures out of a tall strip whose frames are stacked from top to bottom, and counts
 * the pixels in which two such pictures differ, alpha left out.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/Image32.h"
#include "testkit/DeviceScenes.h"

// Reading the billboard batch's strip of frames.
namespace BillboardBatchChecks {

enum Frame
{
    OneByOne,
    Batched,
    Without,
    kFrameCount
};

inline Image32 FrameOf(const Image32& strip, Frame frame)
{
    const DeviceScene& scene = BillboardBatchScene();
    Image32 picture(scene.width, scene.height);
    for (uint32_t y = 0; y < scene.height; ++y)
        for (uint32_t x = 0; x < scene.width; ++x)
            picture.At(x, y) = strip.At(x, static_cast<uint32_t>(frame) * scene.height + y);
    return picture;
}

// Pixels whose colour differs at all.
inline size_t Differing(const Image32& a, const Image32& b)
{
    size_t count = 0;
    for (uint32_t y = 0; y < a.Height(); ++y)
        for (uint32_t x = 0; x < a.Width(); ++x)
            count += (a.At(x, y) & 0xFFFFFFu) != (b.At(x, y) & 0xFFFFFFu) ? 1 : 0;
    return count;
}

} // namespace BillboardBatchChecks
