#include "engine/draw/InsertMarker.h"

#include <algorithm>
#include <cmath>

#include "engine/device/Device.h"

namespace {

GfxDevice* ShowingDevice()
{
    Device* device = CurrentDevice;
    if (!device || device->Lost || !device->D3DDevice)
        return nullptr;
    return device->D3DDevice;
}

// The half-width of the disc's row dy away from the centre (pixels of the disc whose centres lie within the
// radius).
int32_t HalfWidth(int32_t dy)
{
    const double r = InsertMarker::kRadius + 0.5;
    return static_cast<int32_t>(std::floor(std::sqrt(r * r - static_cast<double>(dy) * dy)));
}

} // namespace

std::vector<GfxOverlayRect> InsertMarker::DiscRows(const ScreenPoint& c)
{
    std::vector<GfxOverlayRect> rows;
    auto add = [&rows](int32_t left, int32_t top, int32_t right, int32_t bottom, GfxColor color) {
        if (right > left && bottom > top)
            rows.push_back(GfxOverlayRect{GfxRect{left, top, right, bottom}, color});
    };
    for (int32_t dy = -kRadius; dy <= kRadius; ++dy) {
        const int32_t half = HalfWidth(dy);
        const int32_t y = c.y + dy;
        // The outline: the whole row at the top and the bottom, and each row's end pixels, widened over the
        // pixels the row above or below does not reach, so the outline has no gaps.
        if (dy == -kRadius || dy == kRadius) {
            add(c.x - half, y, c.x + half + 1, y + 1, kOutlineColor);
            continue;
        }
        const int32_t neighbour = std::min(HalfWidth(dy - 1), HalfWidth(dy + 1));
        const int32_t edge = std::max(1, half - neighbour);
        add(c.x - half, y, c.x - half + edge, y + 1, kOutlineColor);
        add(c.x - half + edge, y, c.x + half + 1 - edge, y + 1, kFillColor);
        add(c.x + half + 1 - edge, y, c.x + half + 1, y + 1, kOutlineColor);
    }
    return rows;
}

void InsertMarker::Show(const ScreenPoint& at)
{
    centre = at;
    shown = true;
    if (GfxDevice* device = ShowingDevice()) {
        const std::vector<GfxOverlayRect> rows = DiscRows(centre);
        device->PresentOverlay(rows.data(), static_cast<uint32_t>(rows.size()));
    }
}

void InsertMarker::Hide()
{
    if (!shown)
        return;
    shown = false;
    if (GfxDevice* device = ShowingDevice())
        device->PresentOverlay(nullptr, 0);
}
