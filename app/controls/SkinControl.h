#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/controls/Bitmap.h"

class QEvent;

// What the skinned controls share: they take the UI font, never erase their background, and paint through an
// off-screen picture copied to the window once.
namespace SkinControl {

// The UI font and no background erase (the control paints every pixel itself, or leaves its parent's pixels
// where it means to).
void Attach(QWidget* control, bool opaque = true);

// Paints the control into an off-screen picture of its size with draw(painter, picture) and copies it to the
// window. Nothing is drawn when the picture cannot be made (logged by Bitmap::MakeOffscreen).
template <class Draw>
void PaintOffscreen(QWidget* control, Draw draw)
{
    QImage picture = Bitmap::MakeOffscreen(control->width(), control->height());
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        painter.setFont(control->font());
        draw(painter, picture);
    }
    QPainter window(control);
    window.drawImage(0, 0, picture);
}

// Whether the event takes the mouse away from a control that followed it: its window lost the activation or was
// blocked by a modal window, or the control was hidden or disabled. The mouse capture the design follows is Qt's
// grab while a button is held; these are the ways that grab ends without a release.
bool TakesCapture(const QEvent* event, const QWidget* control);

// Whether a bar may show the item under the mouse as hot: the program is the active application and no modal
// dialog is the active window.
bool HoverAllowed();

// Whether the point (the control's coordinates) lies in its client rectangle.
inline bool Inside(const QWidget* control, QPoint point)
{
    return control->rect().contains(point);
}

} // namespace SkinControl
