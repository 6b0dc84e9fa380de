#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/SkinDialog.h"

class Groupbox;
class QLabel;
class QPushButton;
class StaticText;

// The program's own message box: a modal dialog with the product name (or the
// caller's) as its caption, an icon and the message beside it, and the buttons of its type. The
// low four bits of the type choose the buttons (1 OK and Cancel, 3 Yes, No and
// Cancel, 4 Yes and No, anything else OK alone), the next four the icon (0x10
// stop, 0x20 question, 0x40 information, anything else the exclamation mark).
// exec answers the button: 1 OK, 6 Yes, 7 No, 2 Cancel (also ESC and the
// close box).
//
// The layout is the dialog template's (247 x 121 dialog units, 6/4 and 13/8
// pixels a unit); each button carries its control id as its object name. It wears the skin: the pattern behind
// it, a thin group box around the message, skinned buttons and statics in the UI font.
class PromptDlg : public SkinDialog
{
public:
    // Control ids of the template.
    static constexpr int kFrameId = 4218;
    static constexpr int kIconId = 4249;
    static constexpr int kTextId = 65535;

    // caption: the window's title; empty: the product's name.
    PromptDlg(const std::string& text, uint32_t type, QWidget* parent, const std::string& caption = {});
    ~PromptDlg() override;

    // The button with that control id (1, 4256, 4250 ... 4256), or null.
    QPushButton* Button(int id) const;
    // What the dialog shows (for tests).
    QString Text() const;
    // 0x10, 0x20, 0x30 or 0x40: the icon shown.
    uint32_t IconKind() const { return iconKind; }

    void reject() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;

private:
    StaticText* message = nullptr;
    QLabel* icon = nullptr;
    uint32_t iconKind = 0;
    // The result of each shown button, by control id.
    std::vector<std::pair<int, int>> results;
};
