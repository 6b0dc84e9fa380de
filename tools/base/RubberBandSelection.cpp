/*
 * Tracks one button press with three flags and a band: Press arms it, Track decides between click
 * and drag and draws, and Release clears it. A replaced frame is noted by FrameReplaced and the
 * band drawn again by Redraw.
 */
#include "tools/base/RubberBandSelection.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/TickPath.h"

RubberBandSelection::~RubberBandSelection()
{
    band.ResetRect();
}

void RubberBandSelection::Press()
{
    armed = true;
    moved = false;
    band.ResetRect();
}

void RubberBandSelection::Track(const ScreenPoint& start, const ScreenPoint& point)
{
    // Once set, moved stays set for the press, even if the cursor returns. Two pixels are still a
    // click, three a drag.
    if (!moved && (std::abs(point.x - start.x) > kDragThreshold || std::abs(point.y - start.y) > kDragThreshold))
        moved = true;
    if (moved && armed)
        band.Draw(start, point);
}

void RubberBandSelection::FrameReplaced()
{
    if (band.IsShown()) {
        band.Forget();
        redraw = true;
    }
}

BRELLOW_TICK_PATH void RubberBandSelection::Redraw(const ScreenPoint& start, const ScreenPoint& point)
{
    if (!redraw)
        return;
    redraw = false;
    if (armed && moved)
        band.Draw(start, point);
}

void RubberBandSelection::Disarm()
{
    armed = false;
    redraw = false;
    band.ResetRect();
}

void RubberBandSelection::Release()
{
    armed = false;
    moved = false;
    redraw = false;
    band.ResetRect();
}

ScreenRect RubberBandSelection::RectBetween(const ScreenPoint& start, const ScreenPoint& point)
{
    // Any drag direction works: (10, 20) to (4, 25) gives 4, 20, 9, 24.
    return ScreenRect(std::min(start.x, point.x), std::min(start.y, point.y), std::max(start.x, point.x) - 1,
                      std::max(start.y, point.y) - 1);
}
