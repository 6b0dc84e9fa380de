#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QString>

#include "app/controls/Bitmap.h"

// An entry of a ComboBox: its text, the command whose toolbar icon it shows and that icon (none when the command
// has none).
struct ComboItem
{
    std::string text;
    uint32_t commandId = 0;
    std::unique_ptr<Bitmap> icon;
};

// The owner-drawn drop-down list whose entries show a command's toolbar icon beside their text: every entry 36
// pixels high on white, the icon unscaled at its left, the text in the UI font at x 41, a black frame around the
// entry with the focus. The selection field without a selection is plain white.
class ComboBox : public QComboBox
{
public:
    static constexpr int kItemHeight = 36;
    static constexpr int kTextLeft = 41;

    explicit ComboBox(QWidget* parent = nullptr);
    ~ComboBox() override;

    bool Create(QWidget* parent, const QRect& rect, int id);
    // Adds an entry with the command's icon (UISkin::MakeCommandIcon over white).
    void AddItem(const std::string& text, uint32_t commandId);
    const ComboItem* Item(int index) const;

    // Draws the entry (index -1: the empty selection field) into the rectangle.
    void DrawEntry(QPainter& painter, const QRect& rect, int index, bool focused) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<ComboItem>> items;
};
