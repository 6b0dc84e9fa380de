/*
 * Runs a single edit from Create to one end message. Enter and Escape move the focus to the
 * parent, which normally brings on focusOutEvent and through it Finish; done lets only the first
 * end report. Create clears the flags, so a field can be started again.
 */
#include "app/controls/InlineEdit.h"

#include <QKeyEvent>

#include "app/controls/ControlEvent.h"
#include "app/controls/UIValues.h"

InlineEdit::InlineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
}

bool InlineEdit::Create(QWidget* parent, const QRect& rect, int id, const QString& text, const QColor& background,
                        bool isNumeric)
{
    if (!parent)
        return false;
    numeric = isNumeric;
    cancelled = false;
    done = false;
    color = background;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    setFont(UIValues::Font());
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
    // Set before the text, so that a longer starting text is cut to the limit as well.
    setMaxLength(numeric ? kNumericLimit : kTextLimit);
    setText(text);
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return true;
}

void InlineEdit::keyPressEvent(QKeyEvent* event)
{
    if (done) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Has to be set before the focus moves, since focusOutEvent runs inside setFocus and
        // Finish reads it there.
        if (event->key() == Qt::Key_Escape)
            cancelled = true;
        event->accept();
        if (QWidget* parent = parentWidget())
            parent->setFocus(Qt::OtherFocusReason);
        // A parent that takes no focus leaves the field holding it: the end comes all the same.
        if (!done)
            Finish();
        return;
    }
    const QString typed = event->text();
    if (numeric && !typed.isEmpty()) {
        // Backspace (8) passes as a control character, '7' and '.' pass, and '-' is swallowed.
        const QChar c = typed.at(0);
        const bool control = c.unicode() < 32;
        const bool allowed = control || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        if (!allowed) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void InlineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!done)
        Finish();
}

void InlineEdit::Finish()
{
    // Set before sending, because the parent's handler may move the focus and come back here
    // through focusOutEvent.
    done = true;
    const int committed = cancelled ? 0 : 1;
    cancelled = false;
    SendNotification(this, ControlEvent::kInlineEditEnd, ControlId(this), 0, committed);
    // Queued, so the field is not closed in the middle of its own key or focus event.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
