#pragma once

#include <cstdint>

#include <QWidget>

// The colour shown in a sunken well (86 x 30, stretched over the control): 0x00RRGGBB filling (5, 5)-(81, 25) of
// the well; 0 means no colour and shows the empty well (pure black cannot be shown). A left click sends the parent
// a command with the id; choosing a colour is the parent's business.
class ColorSwatch : public QWidget
{
public:
    static constexpr uint32_t kWell = 2027;

    explicit ColorSwatch(QWidget* parent = nullptr);

    bool Create(QWidget* parent, const QRect& rect, uint32_t color, int id);
    // Stores and redraws.
    void SetColor(uint32_t value);
    uint32_t GetColor() const { return color; }
    // The well with the colour, at the well's size.
    QImage Picture() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t color = 0;
};
