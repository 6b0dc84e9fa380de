/*
 * Paints a label's text itself instead of leaving it to QLabel, so that the cut, the colour and
 * the edge follow the style bits and the enabled state. A transparent label draws straight onto
 * the widget; otherwise pattern and text go through an off-screen picture. Both ways use DrawText,
 * which gets its string from ShownText.
 */
#include "app/controls/StaticText.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/controls/Bitmap.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"

StaticText::StaticText(bool transparentText, QWidget* parent) : QLabel(parent), transparent(transparentText)
{
    SkinControl::Attach(this, !transparent);
    setTextFormat(Qt::PlainText);
}

bool StaticText::Create(QWidget* parent, const QRect& rect, int id, const QString& text)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    // Adds the edge to bits set earlier; a later SetStyle replaces them all, the edge included.
    SetStyle(style | kSunken);
    setText(text);
    show();
    return true;
}

void StaticText::SetStyle(uint32_t bits)
{
    style = bits;
    update();
}

QString StaticText::ShownText(int width) const
{
    // The length limit comes before the width is measured, so text shortened by it alone gets no
    // ellipsis. When both ellipsis bits are set, the end one wins.
    const QString shown = text().left(kMaxText);
    if (wordWrap())
        return shown;
    const QFontMetrics metrics(font());
    if (style & kEndEllipsis)
        return metrics.elidedText(shown, Qt::ElideRight, width);
    if (style & kPathEllipsis)
        return metrics.elidedText(shown, Qt::ElideMiddle, width);
    return shown;
}

void StaticText::DrawText(QPainter& painter)
{
    const QRect area = TextRect();
    painter.setFont(font());
    painter.setPen(UIValues::TextColor(isEnabled()));
    const QString shown = ShownText(area.width());
    if (wordWrap())
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    else
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (HasEdge())
        UISkin::DrawSunkenEdge(painter, rect());
}

void StaticText::paintEvent(QPaintEvent*)
{
    if (transparent) {
        QPainter painter(this);
        DrawText(painter);
        return;
    }
    const UISkin& skin = UISkin::Current();
    SkinControl::PaintOffscreen(this, [&](QPainter& painter, QImage&) {
        skin.FillBackground(painter, rect(), UISkin::ScreenOrigin(this));
        DrawText(painter);
    });
}
