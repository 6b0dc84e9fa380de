#pragma once

#include <vector>

#include "core/math/ScreenPoint.h"
#include "platform/gfx/Gfx.h"

// The marker of a control point that a CTRL-click would insert: a disc of radius 5 in light yellow with a black
// outline one pixel wide, drawn over the picture the current device presented last without a new 3D frame (as the
// rubber band is). Taking it away shows the picture again as it was; a new frame of the view replaces it.
class InsertMarker
{
public:
    static constexpr int32_t kRadius = 5;
    static constexpr GfxColor kFillColor = 0xFFFFFFC2u;
    static constexpr GfxColor kOutlineColor = 0xFF000000u;

    InsertMarker() = default;
    InsertMarker(const InsertMarker&) = delete;
    InsertMarker& operator=(const InsertMarker&) = delete;

    // Shows the marker centred on the client point of the view (only the outline and the fill: nothing without a
    // current device).
    void Show(const ScreenPoint& centre);
    // Takes the marker away (the picture shown again without it) when it is shown.
    void Hide();
    // Forgets the marker without showing the picture again: a new frame of the view has replaced the picture.
    void Forget() { shown = false; }
    bool IsShown() const { return shown; }
    const ScreenPoint& GetCentre() const { return centre; }

    // The marker as pixel rows: for each row of the disc the outline's pixels at both ends and the fill between.
    static std::vector<GfxOverlayRect> DiscRows(const ScreenPoint& centre);

private:
    ScreenPoint centre;
    bool shown = false;
};
