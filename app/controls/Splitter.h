#pragma once

#include <QPoint>
#include <QWidget>

class QRubberBand;

// A bar the user drags to resize two neighbouring panes. While dragged, a tracking line three pixels wide runs
// along the bar's centre line on the parent (a line band over the panes), limited to the lower and upper points
// (the parent's coordinates); the release sends the parent a command with the id and the line's coordinate in the
// parent's coordinates: x for a vertical bar (taller than wide), y otherwise. The bar is light grey with a white
// line along its top.
class Splitter : public QWidget
{
public:
    explicit Splitter(QWidget* parent = nullptr);
    ~Splitter() override;

    // A child of parent at rect with the id; the owner shows it.
    bool Create(QWidget* parent, const QRect& rect, int id);
    void SetLimits(QPoint lower, QPoint upper);

    bool IsVertical() const { return height() > width(); }
    bool IsDragging() const { return dragging; }
    // The tracking line's place (the parent's coordinates) while dragging.
    QPoint TrackingPoint() const { return tracking; }
    // The tracking line, or null when none is shown.
    QWidget* TrackingLine() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MoveTo(QPoint inParent);
    void ShowLine();
    void EndDrag(QPoint inParent);

    bool dragging = false;
    QPoint pressPoint;
    QPoint tracking;
    QPoint lower;
    QPoint upper;
    // The tracking line, a sibling made on the first drag (after the bar, so the bar's end deletes it first).
    QRubberBand* line = nullptr;
};
