/*
 * Shows a picture with two points that the user drags to mark a dimension. The mouse events only
 * forward to Press, MoveTo and Release, which share dragIndex: -1 means no drag, otherwise it is
 * the point being moved. Each drag step goes through SetPoint, which applies the mode's rule and
 * holds both points to the picture area, and painting and GetRelativePoint read the same two
 * points.
 */
#include "catalog/wizards/import/MeasureCtrl.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "app/base/App.h"
#include "app/controls/SkinControl.h"

MeasureCtrl::MeasureCtrl(Mode measureMode, QWidget* parent) : TextureImage(true, true, parent), mode(measureMode)
{
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // change when it hovers over a point.
    setMouseTracking(true);
}

void MeasureCtrl::ShowPicture(const QImage& picture)
{
    SetBitmap(picture);
    KeepInside(p0);
    KeepInside(p1);
    update();
}

// Both points at (0, 0) count as "not placed yet", so later resizes leave placed points alone. In
// a 200 by 100 control, line mode starts at (50, 50) and (150, 50), vertical mode at (100, 75) and
// (100, 25), and point mode at (100, 100) and (150, 50).
void MeasureCtrl::PlaceFirstTime()
{
    if (!p0.isNull() || !p1.isNull() || width() <= 0 || height() <= 0)
        return;
    const int l = 0;
    const int t = 0;
    const int r = width();
    const int b = height();
    const int w = r - l;
    const int h = b - t;
    const int cx = (l + r) / 2;
    const int cy = (t + b) / 2;
    switch (mode) {
    case kLine:
        p0 = QPoint(l + w / 4, cy);
        p1 = QPoint(r - w / 4, cy);
        break;
    case kVertical:
        p0 = QPoint(cx, b - h / 4);
        p1 = QPoint(cx, t + h / 4);
        break;
    case kPoint:
        p0 = QPoint(cx, b);
        p1 = QPoint(cx + w / 4, cy);
        break;
    }
}

void MeasureCtrl::resizeEvent(QResizeEvent* event)
{
    PlaceFirstTime();
    TextureImage::resizeEvent(event);
}

void MeasureCtrl::KeepInside(QPoint& point) const
{
    const QRect area = ImageRect();
    if (area.isNull())
        return;
    // The upper limit is left + width, one pixel beyond QRect::right(), so that GetRelativePoint
    // can reach exactly 1.0 at the far edge.
    point.setX(std::clamp(point.x(), area.left(), area.left() + area.width()));
    point.setY(std::clamp(point.y(), area.top(), area.top() + area.height()));
}

void MeasureCtrl::SetPoint(int i, QPoint at)
{
    QPoint& moved = i == 0 ? p0 : p1;
    moved = at;
    // The other point's x is set before the clamping, so both are limited alike and the line stays
    // vertical at the picture's edge.
    if (mode == kVertical)
        (i == 0 ? p1 : p0).setX(at.x());
    KeepInside(p0);
    KeepInside(p1);
    update();
}

QPointF MeasureCtrl::GetRelativePoint(int i) const
{
    const QRect area = ImageRect();
    if (area.width() <= 0 || area.height() <= 0)
        return QPointF();
    const QPoint p = GetPoint(i);
    // With an area starting at x 10 and 200 wide, a point at x 60 gives 50 / 200 = 0.25.
    return QPointF(static_cast<double>(p.x() - area.left()) / area.width(),
                   static_cast<double>(p.y() - area.top()) / area.height());
}

int MeasureCtrl::PointAt(QPoint at) const
{
    for (int i = 0; i < 2; ++i) {
        if (!IsVisible(i))
            continue;
        const QPoint d = GetPoint(i) - at;
        // The distance is rounded before it is compared: 8.4 pixels reads as 8 and takes the
        // point, 8.5 reads as 9 and does not. When both points are in reach, the first one wins.
        if (std::lround(std::sqrt(static_cast<double>(d.x()) * d.x() + static_cast<double>(d.y()) * d.y())) <
            kGrabDistance)
            return i;
    }
    return -1;
}

void MeasureCtrl::ShowCursor(bool move)
{
    const QCursor* cursor = move ? App::Get().GetCursor(kMoveCursor) : nullptr;
    if (cursor)
        setCursor(*cursor);
    else if (move)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void MeasureCtrl::Press(QPoint at)
{
    dragIndex = PointAt(at);
    if (dragIndex < 0) {
        ShowCursor(false);
        return;
    }
    // The grab keeps the moves coming while the pointer is outside the control; SetPoint then
    // holds the point at the edge.
    grabMouse();
    update();
    ShowCursor(true);
}

void MeasureCtrl::MoveTo(QPoint at)
{
    if (dragIndex < 0) {
        ShowCursor(PointAt(at) >= 0);
        return;
    }
    SetPoint(dragIndex, at);
    ShowCursor(true);
}

void MeasureCtrl::Release()
{
    // A release without a drag must do nothing, since no mouse grab was taken for it.
    if (dragIndex < 0)
        return;
    dragIndex = -1;
    releaseMouse();
    update();
    ShowCursor(false);
}

void MeasureCtrl::mousePressEvent(QMouseEvent* event)
{
    // The points are the control's clicks; it sends no command.
    if (event->button() == Qt::LeftButton)
        Press(event->position().toPoint());
}

void MeasureCtrl::mouseMoveEvent(QMouseEvent* event)
{
    MoveTo(event->position().toPoint());
}

void MeasureCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Release();
}

void MeasureCtrl::changeEvent(QEvent* event)
{
    // Another window taking the mouse ends the drag.
    if (event->type() == QEvent::ActivationChange && dragIndex >= 0 && !isActiveWindow())
        Release();
    TextureImage::changeEvent(event);
}

void MeasureCtrl::paintEvent(QPaintEvent*)
{
    SkinControl::PaintOffscreen(this, [this](QPainter& painter, QImage&) {
        DrawImage(painter);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor::fromRgb(kLineColor), 2));
        // The line is drawn in point mode too, starting from the first point although that one
        // gets no circle.
        painter.drawLine(p0, p1);
        painter.setPen(QPen(QColor(0, 0, 0), 1));
        painter.setBrush(QColor::fromRgb(kPointFill));
        for (int i = 0; i < 2; ++i) {
            if (!IsVisible(i))
                continue;
            const QPoint p = GetPoint(i);
            painter.drawEllipse(QRect(QPoint(p.x() - kPointRadius, p.y() - kPointRadius),
                                      QPoint(p.x() + kPointRadius, p.y() + kPointRadius)));
        }
    });
}
