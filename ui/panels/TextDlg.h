#pragma once

#include <string>

#include "app/controls/SkinDialog.h"

class QPlainTextEdit;

// The modal "Edit text" dialog in which the panel edits a multi-line text: the whole text in a multi-line edit
// beside OK, Cancel and Help. Texts are kept to 4095 characters when the dialog opens and again on OK; after OK the
// text holds the edited lines separated by line feeds alone (every carriage return is removed).
class TextDlg : public SkinDialog
{
public:
    static constexpr int kEditId = 4090;
    static constexpr int kHelpButtonId = 9;
    static constexpr int kHelpTopic = 157;
    static constexpr int kMaxText = 4095;

    // text: the text to edit; null opens the dialog empty.
    TextDlg(QWidget* parent, const std::string* text);

    // The text: the given one until OK, the edited one after it.
    const std::string& GetText() const { return text; }
    QPlainTextEdit* GetEdit() const { return edit; }

    // The text as OK reads it back from the edit: at most 4095 characters, without carriage returns.
    static std::string Finished(const QString& edited);

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string text;
    QPlainTextEdit* edit = nullptr;
};
