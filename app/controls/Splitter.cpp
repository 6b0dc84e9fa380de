/*
 * Lets the user drag a bar and reports where it was dropped; moving the bar and the panes is left
 * to the receiver of the command. A press puts the line on the bar, each mouse move goes through
 * MoveTo, which limits the point and places the line, and EndDrag makes a last MoveTo, hides the
 * line and notifies. Losing the mouse in mid-drag also ends in EndDrag, at the cursor's position.
 */
#include "app/controls/Splitter.h"

#include <algorithm>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"

Splitter::Splitter(QWidget* parent) : QWidget(parent)
{
    SkinControl::Attach(this);
    setCursor(Qt::SizeVerCursor);
    hide();
}

Splitter::~Splitter()
{
    delete line;
}

bool Splitter::Create(QWidget* parent, const QRect& rect, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    return true;
}

void Splitter::SetLimits(QPoint low, QPoint high)
{
    lower = low;
    upper = high;
}

QWidget* Splitter::TrackingLine() const
{
    if (!line || !line->isVisible())
        return nullptr;
    return line;
}

bool Splitter::event(QEvent* e)
{
    if (dragging && SkinControl::TakesCapture(e, this)) {
        QWidget* parent = parentWidget();
        EndDrag(parent ? parent->mapFromGlobal(QCursor::pos()) : tracking);
    }
    return QWidget::event(e);
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    QWidget* parent = parentWidget();
    if (event->button() != Qt::LeftButton || !parent) {
        event->ignore();
        return;
    }
    dragging = true;
    pressPoint = event->position().toPoint();
    // The line starts on the bar's centre line.
    const QRect bar = geometry();
    tracking = IsVertical() ? QPoint(bar.left() + bar.width() / 2, bar.top())
                            : QPoint(bar.left(), bar.top() + bar.height() / 2);
    ShowLine();
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging || !parentWidget())
        return;
    MoveTo(mapToParent(event->position().toPoint()));
}

void Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging) {
        event->ignore();
        return;
    }
    EndDrag(mapToParent(event->position().toPoint()));
}

void Splitter::MoveTo(QPoint inParent)
{
    const QRect bar = geometry();
    // A point beyond a limit stops at it: with y limits 100 and 400, 450 becomes 400. An upper
    // limit below the lower one counts as equal to it. Until SetLimits is called both are 0, which
    // holds the line at 0.
    const int x = std::clamp(inParent.x(), lower.x(), std::max(lower.x(), upper.x()));
    const int y = std::clamp(inParent.y(), lower.y(), std::max(lower.y(), upper.y()));
    tracking = IsVertical() ? QPoint(x, bar.top()) : QPoint(bar.left(), y);
    ShowLine();
}

void Splitter::ShowLine()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // A child of the parent, since a child of the bar would be clipped to the bar's own rectangle.
    if (!line)
        line = new QRubberBand(QRubberBand::Line, parent);
    const QRect bar = geometry();
    // One pixel to each side of the tracked coordinate: x 200 covers columns 199 to 201.
    line->setGeometry(IsVertical() ? QRect(tracking.x() - 1, bar.top(), 3, bar.height())
                                   : QRect(bar.left(), tracking.y() - 1, bar.width(), 3));
    line->show();
    line->raise();
}

void Splitter::EndDrag(QPoint inParent)
{
    MoveTo(inParent);
    if (line)
        line->hide();
    // Cleared before the command goes out, so a handler that hides or disables the bar cannot
    // cause a second EndDrag through event.
    dragging = false;
    SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, IsVertical() ? tracking.x() : tracking.y());
}

void Splitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
    painter.fillRect(QRect(0, 0, width(), 1), Qt::white);
}
