#pragma once

#include <cstdint>
#include <vector>

#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "platform/gfx/Gfx.h"

// The drag rectangle of a rectangle selection: a white frame two pixels thick drawn over the picture the current
// device presented last, without a new 3D frame. The device keeps that picture and shows it again with the frame
// over it (GfxDevice::PresentOverlay), so moving the frame or taking it away leaves the picture as it was; a new
// frame of the view replaces it.
class RubberBand
{
public:
    // The rectangle's coordinates while no frame is drawn.
    static constexpr int32_t kNone = 0x7FFFFFFF;
    static constexpr GfxColor kColor = 0xFFFFFFFFu;

    RubberBand() = default;
    RubberBand(const RubberBand&) = delete;
    RubberBand& operator=(const RubberBand&) = delete;

    // Forgets the frame; when it is still shown (the drag ended without a new frame of the view), the picture is
    // shown again without it.
    void ResetRect();
    // Forgets the frame without showing the picture again: a new frame of the view has replaced the picture it was
    // drawn over.
    void Forget() { rect = ScreenRect(kNone, kNone, kNone, kNone); }
    // A frame is drawn now.
    bool IsShown() const { return rect.left != kNone; }
    // Frames the rectangle between the two corners (client pixels of the view, in any order), each coordinate
    // clamped to the picture (0 to its width or height). Without a current device nothing is drawn and the
    // rectangle is still kept.
    void Draw(const ScreenPoint& a, const ScreenPoint& b);
    // The rectangle framed now; all four kNone when none is drawn.
    const ScreenRect& GetRect() const { return rect; }

    // The frame of a rectangle as the lines it is drawn with, each one pixel thick: the two top rows and the two
    // rows from the bottom down when the rectangle is more than 4 wide; the two left columns and the two columns
    // left of the right edge, between the top rows and the bottom, when it is more than 4 high.
    static std::vector<GfxOverlayRect> FrameLines(const ScreenRect& rect);

private:
    ScreenRect rect{kNone, kNone, kNone, kNone};
};
