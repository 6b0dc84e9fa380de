/*
 * Gives a line edit its own paste path and border. The paste key and the context menu's paste
 * action both end in Paste, which reads the clipboard and the selection, lets PastedText build the
 * new content and puts it back as the whole text. The middle button's release is swallowed, and
 * painting adds the edge over the base class's output.
 */
#include "app/controls/Edit.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "app/controls/ControlEvent.h"
#include "app/controls/TextClipboard.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"

Edit::Edit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // The sunken edge takes the outer pixel on each side.
    setTextMargins(1, 1, 1, 1);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
}

bool Edit::Create(QWidget* parent, const QRect& rect, int id, const QString& text)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    setFont(UIValues::Font());
    setText(text);
    show();
    return true;
}

QString Edit::PastedText(const QString& text, int start, int end, const QString& clipboard, int limit)
{
    QString cleaned = clipboard;
    cleaned.remove(QLatin1Char('\n'));
    cleaned.remove(QLatin1Char('\r'));
    start = std::clamp(start, 0, static_cast<int>(text.size()));
    // end is clamped against the already clamped start, so a reversed range becomes an insertion
    // at start.
    end = std::clamp(end, start, static_cast<int>(text.size()));
    QString result = text.left(start) + cleaned + text.mid(end);
    // The cut falls on the end of the whole result, not on the pasted part: "abcdef" with 2 to 4
    // replaced by "XY" and a limit of 5 becomes "abXYe". A negative limit means none.
    if (limit >= 0 && result.size() > limit)
        result.truncate(limit);
    return result;
}

void Edit::Paste()
{
    if (isReadOnly())
        return;
    std::string held;
    if (!TextClipboard::Get().GetText(held))
        return;
    const QString clipboard = QString::fromStdString(held);
    int start = cursorPosition();
    int end = start;
    if (hasSelectedText()) {
        start = selectionStart();
        end = start + static_cast<int>(selectedText().size());
    }
    const QString result = PastedText(text(), start, end, clipboard, maxLength());
    setText(result);
}

void Edit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void Edit::mouseReleaseEvent(QMouseEvent* event)
{
    // No paste of the window system's selection: it would bring line ends in.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void Edit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The built-in slot has to go first, or one choice would paste twice.
            action->disconnect();
            QObject::connect(action, &QAction::triggered, this, [this] { Paste(); });
        }
    }
    // popup returns at once, so the menu must delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void Edit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    UISkin::DrawSunkenEdge(painter, rect());
}
