#include "app/controls/ShadeWin.h"

#include <QPainter>

ShadeWin::ShadeWin() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

QImage ShadeWin::Shade(const QImage& source)
{
    QImage shaded = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shaded.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shaded.scanLine(y));
        for (int x = (y % 2 == 0) ? 0 : 1; x < shaded.width(); x += 2)
            row[x] = qRgb(0, 0, 0);
    }
    return shaded;
}

void ShadeWin::Create(QWidget* frame)
{
    if (!frame)
        return;
    // The frame's window, owned by it: it stays over the frame and goes with it. Made again over a frame that moved
    // or changed its size, it stays on the screen: taken off and shown again, it would let the frame show through
    // undimmed until the window manager had mapped it and it had painted.
    if (parentWidget() != frame)
        setParent(frame, windowFlags());
    picture = Shade(frame->grab().toImage());
    setGeometry(QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()));
    if (isVisible())
        update();
    else
        show();
}

void ShadeWin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}
