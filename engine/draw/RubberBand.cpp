/*
 * Keeps the drag frame as one clamped rectangle and lays it over the picture the device last
 * presented. Draw stores the rectangle and then hands its lines to the device in one overlay call;
 * ResetRect stores kNone and presents an empty overlay to take them off. Both go through
 * ShowingDevice, so with a lost or absent device only the stored rectangle changes.
 */
#include "engine/draw/RubberBand.h"

#include <algorithm>

#include "engine/device/Device.h"

namespace {

// The device's graphics device while it can show a picture; null otherwise.
GfxDevice* ShowingDevice()
{
    Device* device = CurrentDevice;
    if (!device || device->Lost || !device->D3DDevice)
        return nullptr;
    return device->D3DDevice;
}

} // namespace

void RubberBand::ResetRect()
{
    // Read before the rectangle is overwritten: the old value decides whether the picture must be
    // shown again.
    const bool shown = rect.left != kNone;
    rect = ScreenRect(kNone, kNone, kNone, kNone);
    if (!shown)
        return;
    if (GfxDevice* device = ShowingDevice())
        device->PresentOverlay(nullptr, 0);
}

void RubberBand::Draw(const ScreenPoint& a, const ScreenPoint& b)
{
    GfxDevice* device = ShowingDevice();
    const int32_t width = device ? static_cast<int32_t>(CurrentDevice->Viewport.Width) : 0;
    const int32_t height = device ? static_cast<int32_t>(CurrentDevice->Viewport.Height) : 0;
    auto clampX = [width](int32_t x) { return std::clamp(x, 0, std::max(width, 0)); };
    auto clampY = [height](int32_t y) { return std::clamp(y, 0, std::max(height, 0)); };
    rect = ScreenRect(clampX(std::min(a.x, b.x)), clampY(std::min(a.y, b.y)), clampX(std::max(a.x, b.x)),
                      clampY(std::max(a.y, b.y)));
    if (!device)
        return;
    const std::vector<GfxOverlayRect> lines = FrameLines(rect);
    device->PresentOverlay(lines.data(), static_cast<uint32_t>(lines.size()));
}

std::vector<GfxOverlayRect> RubberBand::FrameLines(const ScreenRect& r)
{
    std::vector<GfxOverlayRect> lines;
    auto line = [&lines](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        if (right > left && bottom > top)
            lines.push_back(GfxOverlayRect{GfxRect{left, top, right, bottom}, kColor});
    };
    // A rectangle from (10, 20) to (110, 70) gets rows 20, 21, 70 and 71 and columns 10, 11, 108
    // and 109. The columns start at row 22, below the top rows, so that no corner pixel is covered
    // twice.
    if (r.right - r.left > 4) {
        line(r.left, r.top, r.right, r.top + 1);
        line(r.left, r.top + 1, r.right, r.top + 2);
        line(r.left, r.bottom, r.right, r.bottom + 1);
        line(r.left, r.bottom + 1, r.right, r.bottom + 2);
    }
    if (r.bottom - r.top > 4) {
        line(r.left, r.top + 2, r.left + 1, r.bottom);
        line(r.left + 1, r.top + 2, r.left + 2, r.bottom);
        line(r.right - 2, r.top + 2, r.right - 1, r.bottom);
        line(r.right - 1, r.top + 2, r.right, r.bottom);
    }
    return lines;
}
