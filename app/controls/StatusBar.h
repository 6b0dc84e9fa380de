#pragma once

#include <string>

#include <QRect>
#include <QWidget>

// The main frame's status line: one line of black text over the skin pattern. It shows the current tool's
// instructions, or "Ready" without a tool, and the hover text of a menu item while a menu is open. Its height is the
// frame's to give; the text line keeps a margin of 3 pixels and is centred vertically.
class StatusBar : public QWidget
{
public:
    // The text's margins (2 dialog units each way).
    static constexpr int kMargin = 3;
    // The text without a current tool.
    static constexpr int kReadyString = 57345;

    explicit StatusBar(QWidget* parent);

    // Shows the text (empty shows an empty line).
    void SetText(const std::string& text);
    const std::string& GetText() const { return text; }
    // Shows the current tool's instructions: the third line of its command's text, or "Ready" without a scene or a
    // tool.
    void ShowToolPrompt();
    // Where the text line lies (the bar's coordinates).
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string text;
};
