#pragma once

#include <QPoint>
#include <QPointF>

#include "app/controls/TextureImage.h"

class QMouseEvent;

// A picture with measuring points over it: the user drags the ends of a known dimension onto the picture. The
// points are control pixels, kept inside the picture area (where the picture is drawn); the wizard reads them as
// fractions of that area.
class MeasureCtrl : public TextureImage
{
public:
    enum Mode
    {
        // Two free end points.
        kLine = 0,
        // Both points keep the same x.
        kVertical = 1,
        // Only the second point is shown and moved; the first marks the camera at the bottom middle.
        kPoint = 2,
    };
    static constexpr QRgb kLineColor = 0xFF0000;
    static constexpr QRgb kPointFill = 0xFFFF80;
    static constexpr int kPointRadius = 4;
    // A press nearer than this (rounded pixels) takes a point.
    static constexpr int kGrabDistance = 9;
    // The application's move cursor.
    static constexpr int kMoveCursor = 10;

    explicit MeasureCtrl(Mode mode, QWidget* parent = nullptr);

    // Shows the picture (shared with the page that loaded it) and keeps the points on it.
    void ShowPicture(const QImage& picture);

    Mode GetMode() const { return mode; }
    QPoint GetPoint(int i) const { return i == 0 ? p0 : p1; }
    // Places a point (control pixels) as a drag would leave it: in vertical mode the other point follows its x; both
    // stay inside the picture area.
    void SetPoint(int i, QPoint at);
    // The point's place in the picture area as fractions (u to the right, v down); 0 for an area without size.
    QPointF GetRelativePoint(int i) const;
    // The point that a drag moves, or -1.
    int GetDragIndex() const { return dragIndex; }

    // The mouse, as the events give it (tests drive it the same way).
    void Press(QPoint at);
    void MoveTo(QPoint at);
    void Release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The first visible point within the grab distance, or -1.
    int PointAt(QPoint at) const;
    bool IsVisible(int i) const { return i == 1 || mode != kPoint; }
    void KeepInside(QPoint& point) const;
    void ShowCursor(bool move);
    void PlaceFirstTime();

    Mode mode;
    QPoint p0;
    QPoint p1;
    int dragIndex = -1;
};
