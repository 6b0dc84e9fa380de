/*
 * Draws a frame with an optional title and cuts the widget's mask to just those parts. FrameRect,
 * Band and TitleRect give the geometry, from which Region builds the mask and paintEvent the clip,
 * so the two must stay in step. Text, size and font changes each rebuild the mask through
 * UpdateRegion.
 */
#include "app/controls/Groupbox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/controls/Bitmap.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"

Groupbox::Groupbox(bool thickFrame, QWidget* parent) : QWidget(parent), thick(thickFrame)
{
    // Not opaque: the title and the interior show the parent.
    SkinControl::Attach(this, false);
    lower();
    UpdateRegion();
}

bool Groupbox::Create(QWidget* parent, const QRect& rect, int id, const QString& text)
{
    if (!parent)
        return false;
    setParent(parent);
    // A widget given a new parent joins on top of its siblings, so it is lowered again here.
    lower();
    setGeometry(rect);
    SetControlId(this, id);
    // Comes after setGeometry, so that the mask SetText builds already fits the new rectangle.
    SetText(text);
    show();
    return true;
}

void Groupbox::SetText(const QString& text)
{
    title = text.left(kMaxText);
    UpdateRegion();
    update();
}

int Groupbox::Band() const
{
    return thick ? UISkin::kThickEdge : UISkin::kThinEdge;
}

QRect Groupbox::FrameRect() const
{
    QRect frame = rect();
    // Puts the top edge level with the middle of the title: with a line height of 14 the frame
    // starts at y 7.
    if (!thick && !title.isEmpty())
        frame.setTop(frame.top() + UIValues::LineHeight() / 2);
    return frame;
}

QRect Groupbox::TitleRect() const
{
    if (thick || title.isEmpty())
        return QRect();
    const int line = UIValues::LineHeight();
    const int left = line + 3;
    // With a line height of 14 and a 40 pixel title, left is 17 and right 60, so the rectangle
    // covers x 17 to 59. Ampersands are left out of the measured width.
    const int right = left + QFontMetrics(font()).horizontalAdvance(QString(title).remove(QLatin1Char('&'))) + 3;
    return QRect(QPoint(left, 0), QPoint(right - 1, line - 1));
}

QRegion Groupbox::Region() const
{
    const QRect frame = FrameRect();
    const int b = Band();
    QRegion region = QRegion(frame).subtracted(QRegion(frame.adjusted(b, b, -b, -b)));
    const QRect titleRect = TitleRect();
    // The title's 3 pixel margins belong to the mask too; paintEvent keeps the frame out of the
    // same strip.
    if (!titleRect.isEmpty())
        region += titleRect.adjusted(-3, 0, 3, 0);
    return region;
}

void Groupbox::UpdateRegion()
{
    setMask(Region());
}

void Groupbox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    else if (event->type() == QEvent::FontChange)
        UpdateRegion();
    QWidget::changeEvent(event);
}

void Groupbox::resizeEvent(QResizeEvent* event)
{
    UpdateRegion();
    QWidget::resizeEvent(event);
}

void Groupbox::paintEvent(QPaintEvent*)
{
    const UISkin& skin = UISkin::Current();
    const QRect frame = FrameRect();
    const QRect titleRect = TitleRect();
    QPainter painter(this);
    if (!titleRect.isEmpty()) {
        painter.setPen(UIValues::TextColor(isEnabled()));
        Bitmap::DrawFormattedText(painter, titleRect, title, Bitmap::kVCenter | Bitmap::kSingleLine);
    }
    // The frame, off the screen, then copied everywhere but under the title and inside the band.
    QImage picture = Bitmap::MakeOffscreen(frame.width(), frame.height());
    if (picture.isNull())
        return;
    {
        QPainter off(&picture);
        const QPoint origin = UISkin::ScreenOrigin(this) + frame.topLeft();
        if (thick)
            skin.DrawFrame(off, picture.rect(), origin, UISkin::kWholeFrame);
        else
            skin.DrawThinFrame(off, picture.rect(), origin, UISkin::kWholeFrame);
    }
    const int b = Band();
    // The same band as in Region, but the title strip is taken out instead of added, so the frame
    // does not run through the text.
    QRegion clip = QRegion(frame).subtracted(QRegion(frame.adjusted(b, b, -b, -b)));
    if (!titleRect.isEmpty())
        clip -= titleRect.adjusted(-3, 0, 3, 0);
    painter.setClipRegion(clip);
    painter.drawImage(frame.topLeft(), picture);
}
