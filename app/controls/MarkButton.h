#pragma once

#include <cstdint>

#include <QAbstractButton>
#include <QString>

#include "app/controls/Bitmap.h"

// What the check box and the radio button share: a relief well at the left with a state mark over it, the text
// beside it, and the click: the left button goes down (the mark shows as checked while it is held inside), the
// release inside changes the state (OnClick) and posts a command to the parent; released outside it only redraws.
// Space and click() change the state and send the command at once.
class MarkButton : public QAbstractButton
{
public:
    // The states (Checkbox::SetState, RadioButton's check).
    static constexpr int kChecked = 0;
    static constexpr int kUnchecked = 1;
    static constexpr int kMixed = 2;
    // Text shown at most.
    static constexpr int kMaxText = 298;

    int GetState() const { return state; }
    // Where the text is drawn: beside the mark, 4 pixels from it.
    QRect TextRect() const;
    bool IsTracking() const { return tracking; }
    bool IsPressedInside() const { return pressedInside; }

protected:
    // The well's id and the state marks' ids: checked, unchecked, mixed, disabled.
    MarkButton(uint32_t wellId, const uint32_t markIds[4], QWidget* parent);

    // The click's change of state.
    virtual void OnClick() = 0;
    // Stores the state and redraws when it changed; answers whether it changed.
    bool StoreState(int value);

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int state = kUnchecked;
    bool tracking = false;
    bool pressedInside = false;
    uint32_t wellId;
    Bitmap checked;
    Bitmap unchecked;
    Bitmap mixed;
    Bitmap disabled;
};
