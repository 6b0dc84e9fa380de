/*
 * Measures the texts of a widget tree against the room their controls give them and returns one
 * line for each that is too large. LabelsThatDoNotFit hands an empty list to Walk, which visits
 * the window and its child widgets depth first. Measure finds the control's kind by dynamic cast
 * and works out the pixels needed and at hand, and Miss decides whether a line is added.
 */
#include "tests/main/LabelFit.h"

#include <algorithm>

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include "app/controls/Button.h"
#include "app/controls/Groupbox.h"
#include "app/controls/MarkButton.h"
#include "app/controls/StaticText.h"
#include "app/controls/TabStrip.h"
#include "app/controls/UIValues.h"

namespace {

// QLineEdit's own room between its frame and its text, on each side.
constexpr int kLineEditMargin = 2;

// A text that needs exactly its room fits: 80 pixels in 80 add nothing, 81 in 80 add a line.
void Miss(std::vector<std::string>& misses, const char* kind, const QString& text, int needed, int room)
{
    if (needed > room)
        misses.push_back(std::string(kind) + " '" + text.toStdString() + "' needs " + std::to_string(needed) +
                         " pixels, has " + std::to_string(room));
}

int Width(const QWidget& control, const QString& text)
{
    return QFontMetrics(control.font()).horizontalAdvance(text);
}

// The first cast that matches settles the control, so a branch for a derived class must stand
// before its base's. A widget of no listed kind adds nothing.
void Measure(QWidget& control, std::vector<std::string>& misses)
{
    if (auto* label = dynamic_cast<StaticText*>(&control)) {
        const QString text = label->text().left(StaticText::kMaxText);
        if (text.isEmpty() || (label->Style() & (StaticText::kEndEllipsis | StaticText::kPathEllipsis)) != 0)
            return;
        const QRect area = label->TextRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            // A single word wider than the area cannot be wrapped, so the result may outgrow the
            // area across as well as down.
            const QRect needed = metrics.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            Miss(misses, "wrapped label", text, needed.height(), area.height());
            Miss(misses, "wrapped label", text, needed.width(), area.width());
            return;
        }
        for (const QString& line : text.split(QLatin1Char('\n')))
            Miss(misses, "label", line, metrics.horizontalAdvance(line), area.width());
        // Two line breaks make three lines: at a font height of 13 they need 39 pixels, and an
        // area 37 high still passes by the 2 added.
        Miss(misses, "label", text, metrics.height() * static_cast<int>(text.count(QLatin1Char('\n')) + 1),
             area.height() + 2);
        return;
    }
    if (auto* mark = dynamic_cast<MarkButton*>(&control)) {
        const QString text = mark->text().left(MarkButton::kMaxText);
        if (!text.isEmpty())
            Miss(misses, "check or radio text", text, Width(*mark, text), mark->TextRect().width());
        return;
    }
    if (auto* group = dynamic_cast<Groupbox*>(&control)) {
        const QRect title = group->TitleRect();
        // QRect::right() is the last column inside, so a title 60 wide from column 9 ends at 68
        // and needs 69.
        if (!title.isEmpty())
            Miss(misses, "group title", group->Text(), title.right() + 1, group->width() - UIValues::LineHeight() - 3);
        return;
    }
    if (auto* button = dynamic_cast<::Button*>(&control)) {
        const QString text = button->text().left(::Button::kMaxText);
        if (!text.isEmpty())
            Miss(misses, "button caption", text, QFontMetrics(UIValues::Font()).horizontalAdvance(text),
                 button->width() - 2 * ::Button::kCapRoom);
        return;
    }
    if (auto* edit = dynamic_cast<QLineEdit*>(&control)) {
        if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
            return;
        QStyleOptionFrame option;
        option.initFrom(edit);
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QMargins margins = edit->textMargins();
        // An edit 100 wide with a frame of 2 and no text margins has 100 - 4 - 4 = 92 pixels left.
        const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 2 * kLineEditMargin;
        Miss(misses, "edit text", edit->text(), Width(*edit, edit->text()), room);
        return;
    }
    if (auto* list = dynamic_cast<QComboBox*>(&control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // initFrom fills in only what every widget has, so the combo box's own flag is set by hand
        // before the style is asked for the field.
        option.editable = list->isEditable();
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i)
            Miss(misses, "list item", list->itemText(i), Width(*list, list->itemText(i)), field.width());
        return;
    }
    if (auto* strip = dynamic_cast<TabStrip*>(&control)) {
        const QFontMetrics metrics(UIValues::Font());
        for (int i = 0; i < strip->ItemCount(); ++i) {
            // Ten letters have nine gaps, so a label measured at 70 pixels counts as 61; the lower
            // bound of 0 keeps an empty label from gaining a pixel.
            const QString text = QString::fromStdString(strip->TabLabel(i));
            // The tab draws a long label with its letters up to a pixel closer a gap.
            Miss(misses, "tab label", text, metrics.horizontalAdvance(text) - std::max<int>(text.size() - 1, 0),
                 strip->TabRect(i).width() - 2 * TabStrip::kEdgeRoom);
        }
    }
}

// Hidden children are measured too, since visibility is not asked. A child that is a window of its
// own is left out with all below it.
void Walk(QWidget& widget, std::vector<std::string>& misses)
{
    Measure(widget, misses);
    for (QObject* child : widget.children())
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow())
            Walk(*childWidget, misses);
}

} // namespace

std::vector<std::string> LabelsThatDoNotFit(QWidget& window)
{
    std::vector<std::string> misses;
    Walk(window, misses);
    return misses;
}
