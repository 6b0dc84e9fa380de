#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Image32.h"

// Filters of surface copies and mip building. The values are the fixed filter constants of
// the texture-file services (none 1, point 2, linear 3, triangle 4, box 5), so callers can pass
// the numbers they were written with.
enum class ImageFilter : uint32_t
{
    None = 1,     // no scaling: the overlapping top-left area is copied, the rest is transparent black
    Point = 2,    // nearest source pixel (the one under the destination pixel's centre)
    Linear = 3,   // bilinear; when shrinking, the tent widens with the scale so every source pixel counts
    Triangle = 4, // the same tent filter as Linear
    Box = 5,      // exact area average of the source pixels a destination pixel covers
};

// Scaling of 32-bit pictures and mip chains. Channels are filtered independently and without
// premultiplying alpha: colour-keyed pixels are transparent black, so they already carry no colour.
// Edges are clamped (no wrapping).
class ImageResize
{
public:
    // The picture scaled to width x height. An empty source or size gives an empty picture;
    // the same size copies the picture whatever the filter.
    static Image32 Resize(const Image32& source, uint32_t width, uint32_t height, ImageFilter filter);

    // The number of levels of a full mip chain (down to 1 x 1): 1 + floor(log2(max side)).
    static uint32_t MipLevelCount(uint32_t width, uint32_t height);
    // The size of mip level `level` of a width x height level 0 (each side halved per level,
    // at least 1).
    static uint32_t MipSide(uint32_t side, uint32_t level);

    // Levels 0 .. levels-1 (levels 0 means the full chain): level 0 is a copy of the source,
    // every further level is filtered from the level above with the same filter (point and
    // none pick their pixels from level 0). The channels keep 8 fraction bits from level to
    // level, so the rounding of one level is not passed on: a box chain stays within 1 of
    // the area average of level 0.
    static std::vector<Image32> BuildMipChain(const Image32& level0, ImageFilter filter, uint32_t levels = 0);
};
