#pragma once

#include <QLineEdit>
#include <QString>

// The skinned one-line edit field: white, with a sunken edge around it, and a paste that keeps the field on one
// line. A paste (Ctrl+V, Shift+Insert, the context menu) takes the clipboard's text without its line feeds and
// carriage returns, puts it in place of the selection (at the cursor without one) and cuts the result at the
// field's limit; with the clipboard unavailable (TextClipboard) or without text it does nothing. The window
// system's middle-button paste of the selection is not taken: it would bring line ends in.
class Edit : public QLineEdit
{
public:
    explicit Edit(QWidget* parent = nullptr);

    // A visible field of parent at rect with the id, the UI font and the text; false when it cannot be made.
    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text);

    // The paste described above.
    void Paste();
    // The result of pasting clipboard over the selection [start, end) of text with a limit.
    static QString PastedText(const QString& text, int start, int end, const QString& clipboard, int limit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
