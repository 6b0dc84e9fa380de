#pragma once

#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "engine/draw/RubberBand.h"

// The left-button press of a selection tool (objects or control points) that ends as a click or as a rubber band: the
// press arms the band; once the cursor has left the press point by more than the threshold the press is a drag, and
// an armed band frames the press point and the cursor, over the last picture of the view; the release selects in
// the band's rectangle or at the click. A drag of what is selected disarms the band for the rest of the press.
class RubberBandSelection
{
public:
    // A press becomes a drag once the cursor has moved more than this many pixels from it in x or in y.
    static constexpr int kDragThreshold = 2;

    RubberBandSelection() = default;
    RubberBandSelection(const RubberBandSelection&) = delete;
    RubberBandSelection& operator=(const RubberBandSelection&) = delete;
    // A band still shown goes.
    ~RubberBandSelection();

    // A press begins: armed, no drag yet, no frame.
    void Press();
    // The cursor at point while the press from start holds: a drag once past the threshold, the band framed while
    // armed.
    void Track(const ScreenPoint& start, const ScreenPoint& point);
    // A new frame of the view replaced the picture under the band: it is framed again at the next Redraw.
    void FrameReplaced();
    // Frames the band again when a new frame took it away (once a frame, after the view is drawn).
    void Redraw(const ScreenPoint& start, const ScreenPoint& point);
    // The press is a drag of what is selected: the band is given up and disappears when it is shown.
    void Disarm();
    // The press ended: nothing armed or moved, no frame.
    void Release();

    // A press of the tool is in progress and may end as a click or a band.
    bool IsArmed() const { return armed; }
    // The cursor has left the press point by more than the threshold since the press.
    bool HasMoved() const { return moved; }
    // The press redraws the view every frame: a drag of what is selected or a navigation drag, never a band alone.
    bool DrawsView(bool captured, bool navigating) const { return captured && (!armed || navigating); }
    const RubberBand& GetBand() const { return band; }

    // The rectangle a band from start to point selects in: both corners included, the far ones one pixel in.
    static ScreenRect RectBetween(const ScreenPoint& start, const ScreenPoint& point);

private:
    bool armed = false;
    bool moved = false;
    RubberBand band;
    // The band must be framed again at the next Redraw.
    bool redraw = false;
};
