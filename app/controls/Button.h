#pragma once

#include <QPushButton>
#include <QString>

#include "app/controls/UISkin.h"

class QEnterEvent;

// The skinned push button: a three-piece face that follows the mouse (hot while the cursor is over it, pressed
// while the left button is held on it with the cursor inside). A click (the left button released inside after it
// went down on the button) posts a command (ControlEvent::kCommand, the control id) to the parent. Pressing, moving
// out and releasing outside sends nothing; moving back in before the release does. A click through the keyboard
// or click() (Space, the default button's Enter) sends the command at once.
//
// A button made with keepBackground shows its parent's pixels outside its rounded ends instead of the pattern.
class Button : public QPushButton
{
public:
    // Text shown at most.
    static constexpr int kMaxText = 98;
    // Room a caption keeps free of the rounded caps, on each side.
    static constexpr int kCapRoom = 6;

    explicit Button(bool keepBackground = false, QWidget* parent = nullptr);

    // Makes the button a visible child of parent at rect (parent's client coordinates) with the id and text; false
    // when it cannot be made.
    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text);

    bool IsTracking() const { return tracking; }
    bool IsPressed() const { return pressed; }
    bool IsInside() const { return inside; }
    // The face the button shows now.
    UISkin::Face CurrentFace() const;

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CaptureLost();

    bool tracking = false;
    bool pressed = false;
    bool inside = false;
    bool keepBackground = false;
};
