/*
 * Shows one preview picture in a skin well and turns a left click into a press on the parent.
 * SetPicture swaps the counted reference through the virtual GetPictureRef, and painting composes
 * pattern, well, picture and frame line offscreen at the well's size before copying them to the
 * widget. The kind given to the constructor fixes both the well and the picture's rectangle.
 */
#include "app/controls/Thumbnail.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "app/base/App.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "core/image/DibSection.h"
#include "core/text/PathUtils.h"
#include "engine/preview/PreviewCache.h"

namespace {

constexpr uint32_t kSmallWell = 2080;
constexpr uint32_t kLargeWell = 2014;

} // namespace

// Expects 24 or 32 bits a pixel with the bytes in blue, green, red order; at 24 bits pixel 2
// starts at byte 6. A failed allocation returns the null image.
QImage Thumbnail::ImageOf(const DibSection& dib)
{
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int bytes = dib.BitsPerPixel() / 8;
    for (int y = 0; y < dib.Height(); ++y) {
        const uint8_t* row = dib.Row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < dib.Width(); ++x)
            out[x] = qRgb(row[bytes * x + 2], row[bytes * x + 1], row[bytes * x]);
    }
    return image;
}

Thumbnail::Thumbnail(int kind, QWidget* parent) : QWidget(parent), sizeKind(kind)
{
    SkinControl::Attach(this);
    const bool large = sizeKind == kLarge;
    // Borrowed from the skin that is current now; that skin keeps the picture and must live as
    // long as this pointer is used.
    well = UISkin::Current().FindImage(large ? kLargeWell : kSmallWell);
    // A QRect made of two points includes both, so the small picture is 76 pixels square and the
    // large one 128.
    pictureRect = large ? QRect(QPoint(5, 5), QPoint(132, 132)) : QRect(QPoint(5, 5), QPoint(80, 80));
}

Thumbnail::~Thumbnail() = default;

bool Thumbnail::Create(QWidget* parent, QPoint topLeft, int id)
{
    // The margin before the picture is repeated after it: 80 + 1 + 5 = 86 for the small kind, 132
    // + 1 + 5 = 138 for the large.
    return Create(parent,
                  QRect(topLeft, QSize(pictureRect.right() + 1 + pictureRect.left(),
                                       pictureRect.bottom() + 1 + pictureRect.top())),
                  id);
}

bool Thumbnail::Create(QWidget* parent, const QRect& rect, int id)
{
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    show();
    return true;
}

QSize Thumbnail::GetSize() const
{
    return well ? QSize(well->width, well->height) : QSize();
}

std::unique_ptr<PreviewRef> Thumbnail::GetPictureRef(const std::string& item)
{
    return App::FindPreview(item);
}

void Thumbnail::SetPicture(const std::string& value)
{
    // The same name returns early, so setting it again does not fetch the preview anew.
    if (value == name)
        return;
    name = value;
    preview.reset();
    if (!name.empty())
        preview = GetPictureRef(name);
    update();
}

QString Thumbnail::TooltipText() const
{
    return QString::fromStdString(FileTitle(name));
}

bool Thumbnail::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const QString text = TooltipText();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text, this, rect());
        return true;
    }
    return QWidget::event(e);
}

void Thumbnail::paintEvent(QPaintEvent*)
{
    // Without a well GetSize is invalid and the widget's own size is used.
    const QSize size = GetSize().isValid() ? GetSize() : this->size();
    QImage picture = Bitmap::MakeOffscreen(size.width(), size.height());
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        const UISkin& skin = UISkin::Current();
        skin.FillBackground(painter, picture.rect(), UISkin::ScreenOrigin(this));
        skin.DrawOnBackground(painter, well, QPoint(0, 0), UISkin::ScreenOrigin(this));
        const DibSection* shown = preview ? preview->GetData() : nullptr;
        // Without a reference, a key or picture data the well stays empty.
        if (preview && !preview->GetKey().empty() && shown) {
            painter.drawImage(pictureRect, ImageOf(*shown));
            painter.setPen(QColor::fromRgb(kPictureFrame));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle,
            // hence the smaller one.
            painter.drawRect(pictureRect.adjusted(0, 0, -1, -1));
        }
    }
    QPainter window(this);
    // Stretches the picture when the widget's size differs from the well's.
    window.drawImage(rect(), picture);
}

void Thumbnail::mousePressEvent(QMouseEvent* e)
{
    QWidget* parent = parentWidget();
    if (e->button() != Qt::LeftButton || !parent)
        return;
    // The parent treats a click on the thumbnail as a click on its centre.
    const QPoint centre((geometry().left() + geometry().right() + 1) / 2,
                        (geometry().top() + geometry().bottom() + 1) / 2);
    // sendEvent returns only after the parent has handled the press, so the event can live on the
    // stack.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), QPointF(parent->mapToGlobal(centre)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(parent, &press);
}
