#pragma once

#include <cstdint>

#include <QTimer>
#include <QWidget>

#include "app/controls/Bitmap.h"
#include "app/controls/DataExchange.h"

class Slider;

// One of the slider's two small buttons at its ends: the left one (code 1) steps down, the right one (code 2) up.
// A click steps once, on the release; held, it steps after 200 ms and then whenever a 30 ms tick finds more than
// 200 ms since a reference set 170 ms back at each step (about every 60 ms), and once more on the release. Its
// clock is the controls' (ControlClock), so tests drive the repeat with Tick.
class SpinButton : public QWidget
{
public:
    static constexpr int kDown = 1;
    static constexpr int kUp = 2;
    static constexpr int kTickMs = 30;
    static constexpr uint32_t kRepeatAfterMs = 200;
    static constexpr uint32_t kRepeatBackMs = 170;

    SpinButton(uint32_t normalId, uint32_t pressedId);

    // A hidden child of the slider at rect with the code as its id.
    bool Create(Slider* owner, const QRect& rect, int code);

    int Code() const { return code; }
    bool IsPressed() const { return pressed; }
    // One tick of the repeat timer.
    void Tick();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Release();

    Slider* owner = nullptr;
    int code = 0;
    bool pressed = false;
    uint32_t pressTime = 0;
    Bitmap normal;
    Bitmap down;
    QTimer timer;
};

// The skinned horizontal slider: a relief track from x 16 to the width less 17, a round thumb over it, and the two
// spin buttons, which show at its ends while the cursor is over it. A drag or a click on the track moves the thumb
// to the cursor and tells the owner (OnSliderMoved) of every change, with dragging true until the release, which
// tells once more with false. A maximum of 0 or less keeps the thumb at the track's start and tracks to 0; a
// slider 33 pixels wide or less does not track.
class Slider : public QWidget
{
public:
    static constexpr int kTrackLeft = 16;
    // The track's width is the slider's less this.
    static constexpr int kTrackMargin = 33;
    static constexpr int kSpinWidth = 11;
    static constexpr int kHoverMs = 100;

    explicit Slider(QWidget* parent = nullptr);
    ~Slider() override;

    // A visible slider of parent at rect with the id; clamp limits the positions set from outside to 0 .. maximum.
    bool Create(QWidget* parent, const QRect& rect, int id, bool clamp = true);

    // No notification; limited to 0 .. maximum when the slider clamps; redraws when it changed.
    void SetPos(int32_t position);
    int32_t GetPos() const { return position; }
    void SetMax(int32_t value);
    int32_t GetMax() const { return maximum; }
    void SetStep(int32_t value) { step = value; }
    int32_t GetStep() const { return step; }
    bool IsClamped() const { return clamp; }
    bool IsDragging() const { return dragging; }
    bool ButtonsShown() const { return buttonsShown; }
    SpinButton& IncreaseButton() { return increase; }
    SpinButton& DecreaseButton() { return decrease; }

    // A spin button's step: up for code 2, down otherwise; OnSliderMoved in every case.
    void Step(int code, bool isDragging);
    // The hover check of the timer: shows or hides both spin buttons when the cursor (screen point) entered or left
    // the slider, unless a window holds the mouse or the thumb is being dragged. With the cursor away and the buttons
    // hidden the checks stop until the cursor enters again.
    void HoverTick(QPoint cursor);

    // The thumb's x offset from the track's start for a position.
    int ThumbOffset(int32_t value) const;
    // The position for a point's x, limited to 0 .. maximum (the current position when the slider cannot track).
    int32_t PositionAt(int x) const;

protected:
    // After every change the user made: posts the slider's scroll message (thumb tracking, the id) to the parent.
    virtual void OnSliderMoved(int32_t value, bool isDragging);

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void TrackTo(int x);
    void EndDrag();
    void PlaceButtons();
    void ShowButtons(bool show);

    int32_t position = 0;
    int32_t maximum = 100;
    bool dragging = false;
    Bitmap thumb;
    SpinButton increase;
    SpinButton decrease;
    bool clamp = true;
    QTimer hover;
    bool buttonsShown = false;
    int32_t step = 1;
};

// Saving gives the position; loading sets it as SetPos does.
void DDX_Slider(const DataExchange& exchange, Slider& slider, int& value);
