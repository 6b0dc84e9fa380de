#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

// A short-lived edit field that a list window opens over a cell. It reports its end once to its parent, sent
// (ControlEvent::kInlineEditEnd with its id and 1 when committed, 0 when cancelled), while it is still open so the
// parent can read its text, and then closes itself; the parent deletes it. Enter commits and Escape cancels (both
// hand the focus back to the parent); losing the focus otherwise commits. A numeric field takes only digits and
// '.' (control keys such as Backspace pass) and at most 9 characters; another field 1024.
class InlineEdit : public QLineEdit
{
public:
    static constexpr int kNumericLimit = 9;
    static constexpr int kTextLimit = 1024;

    explicit InlineEdit(QWidget* parent = nullptr);

    // Makes the field over rect of parent with the id, the UI font, the text (all of it selected, the focus in the
    // field) and the background colour; false when it cannot be made.
    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text, const QColor& background,
                bool numeric);

    bool IsNumeric() const { return numeric; }
    bool IsDone() const { return done; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Sends the end (once) and closes after the current event.
    void Finish();

    bool cancelled = false;
    bool numeric = false;
    bool done = false;
    QColor color = Qt::white;
};
