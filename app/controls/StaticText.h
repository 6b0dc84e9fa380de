#pragma once

#include <cstdint>

#include <QLabel>
#include <QString>

// The skinned label: its text over the skin pattern (or over its parent when transparent), left-aligned and
// vertically centred on one line, cut with an ellipsis at its end or in its middle when the style asks, in the
// text colour of its enabled state and the font it was given (the UI font unless its owner sets another). A
// word-wrapped label (QLabel::setWordWrap) breaks its text into lines from the top instead. With a border (or
// sunken) style it draws a sunken edge around itself.
class StaticText : public QLabel
{
public:
    // Style bits (the designed numbers).
    static constexpr uint32_t kSunken = 0x1000;
    static constexpr uint32_t kEndEllipsis = 0x4000;
    static constexpr uint32_t kPathEllipsis = 0x8000;
    static constexpr uint32_t kBorder = 0x00800000;
    // Text shown at most.
    static constexpr int kMaxText = 298;

    explicit StaticText(bool transparent = false, QWidget* parent = nullptr);

    // A visible, sunken label of parent at rect with the id and text; false when it cannot be made.
    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text);
    void SetStyle(uint32_t bits);
    uint32_t Style() const { return style; }
    bool IsTransparent() const { return transparent; }

    // The text as drawn into a rectangle of the given width (cut with its ellipsis when the style asks).
    QString ShownText(int width) const;
    // Where the text is drawn: inside the edge when there is one.
    QRect TextRect() const { return HasEdge() ? rect().adjusted(1, 1, -1, -1) : rect(); }

protected:
    void paintEvent(QPaintEvent* event) override;

    bool HasEdge() const { return (style & (kSunken | kBorder)) != 0; }

private:
    void DrawText(QPainter& painter);

    bool transparent;
    uint32_t style = 0;
};
