#pragma once

#include <cstdint>

#include <QImage>
#include <QWidget>

#include "app/controls/Bitmap.h"

// The bar of the progress dialog: a thin frame and, inside it inset by 3 pixels, a bar 13 pixels high filled in
// proportion to the position within the range. The bar repaints at most ten times a second while the position
// changes and twice a second otherwise, so a computation may set the position after every small step: a paint that
// comes sooner shows the picture drawn last (kept off-screen) again; a new colour scheme redraws at once. The frame
// is the skin's thin frame and the filled part the bar bitmap stretched.
class ProgressBar : public QWidget
{
public:
    // The frame's thickness and the filled part's height.
    static constexpr int kInset = 3;
    static constexpr int kBarHeight = 13;
    // Least time between two redraws while the position changes, and otherwise.
    static constexpr uint32_t kMovingRedrawMs = 100;
    static constexpr uint32_t kIdleRedrawMs = 500;

    explicit ProgressBar(QWidget* parent);

    // The range lo .. hi (0 .. 100 at first); the position is kept within it.
    void SetRange(int32_t lo, int32_t hi);
    int32_t GetLow() const { return low; }
    int32_t GetHigh() const { return high; }
    // Moves the bar (kept within the range) and asks for a paint.
    void SetPos(int32_t position);
    int32_t GetPos() const { return pos; }

    // Width of the filled part for an inner width and a position in lo .. hi: trunc(width x (p - lo) / (hi - lo))
    // + 1 pixel; an empty or reversed range (hi <= lo) fills nothing (0).
    static int FillWidth(int innerWidth, int32_t lo, int32_t hi, int32_t position);
    // Whether a paint at now redraws the bar drawn at lastTime for lastPosition (the millisecond clock wraps).
    static bool NeedsRedraw(uint32_t now, uint32_t lastTime, int32_t position, int32_t lastPosition);

    // The picture the last redraw made (null before the first paint).
    const QImage& GetPicture() const { return picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Redraw();

    int32_t low = 0;
    int32_t high = 100;
    int32_t pos = 0;
    uint32_t lastPaintTime = 0;
    int32_t lastPaintPos = 0;
    // The skin's generation the picture was drawn in.
    uint64_t paintedGeneration = 0;
    QImage picture;
    Bitmap fillBitmap;
};
