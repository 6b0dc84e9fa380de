#include "platform/gfx/Image32.h"

#include <algorithm>

Image32::Image32(uint32_t width, uint32_t height, uint32_t fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill)
{
    if (pixels_.empty())
        width_ = height_ = 0;
}

size_t Image32::ReplaceColor(uint32_t key, uint32_t replacement)
{
    size_t count = 0;
    for (uint32_t& p : pixels_) {
        if (p == key) {
            p = replacement;
            ++count;
        }
    }
    return count;
}

void Image32::MakeOpaque()
{
    for (uint32_t& p : pixels_)
        p |= 0xFF000000u;
}

bool Image32::HasTransparency() const
{
    return std::any_of(pixels_.begin(), pixels_.end(), [](uint32_t p) { return p < 0xFF000000u; });
}

void Image32::FlipVertical()
{
    for (uint32_t top = 0, bottom = height_ ? height_ - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(Row(top), Row(top) + width_, Row(bottom));
}
