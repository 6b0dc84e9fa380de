/*
 * Paints one stored colour inside a well from the skin and reports left clicks to the parent.
 * Picture builds the well at its fixed size, and paintEvent stretches that image over the control,
 * so the colour's rectangle needs no scaling of its own.
 */
#include "app/controls/ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/controls/Bitmap.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"

namespace {

// The well's size and the part the colour fills.
constexpr int kWellWidth = 86;
constexpr int kWellHeight = 30;
// Both corners belong to the rectangle, so it is 80 - 5 + 1 = 76 wide and 24 - 5 + 1 = 20 high.
const QRect kColorRect(QPoint(5, 5), QPoint(80, 24));

} // namespace

ColorSwatch::ColorSwatch(QWidget* parent) : QWidget(parent)
{
    SkinControl::Attach(this);
}

bool ColorSwatch::Create(QWidget* parent, const QRect& rect, uint32_t value, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    color = value;
    show();
    return true;
}

void ColorSwatch::SetColor(uint32_t value)
{
    color = value;
    update();
}

QImage ColorSwatch::Picture() const
{
    QImage picture = Bitmap::MakeOffscreen(kWellWidth, kWellHeight);
    if (picture.isNull())
        return picture;
    const UISkin& skin = UISkin::Current();
    QPainter painter(&picture);
    const QPoint origin = UISkin::ScreenOrigin(this);
    skin.FillBackground(painter, picture.rect(), origin);
    skin.DrawOnBackground(painter, skin.FindImage(kWell), QPoint(0, 0), origin);
    // The fill uses the low 24 bits: 0x00FF8000 gives red 255, green 128, blue 0.
    if (color != 0)
        painter.fillRect(kColorRect, QColor::fromRgb(color & 0xFFFFFFu));
    return picture;
}

void ColorSwatch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget, as Qt does with events a widget does not
        // take.
        event->ignore();
        return;
    }
    SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    const QImage well = Picture();
    if (well.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), well);
}
