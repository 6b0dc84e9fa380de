#pragma once

#include <cstdint>
#include <string>

#include <QPointer>

#include "app/controls/SkinDialog.h"

class Button;
class ProgressBar;
class QPushButton;

// The progress dialog of a long computation on the interface thread: a small modeless dialog with a progress bar
// and, when the caller gives a cancel flag, a Cancel button. While it is open the main frame is disabled, so the
// only thing the user can do is cancel. The computation keeps it alive by calling PumpPendingMessages between
// steps and stops when that answers false or its cancel flag becomes true.
//
// Use: construct; Create with the caption and the address of the caller's flag (or none); SetRange with the
// number of steps; per step SetPos and PumpPendingMessages; destroy. The caller owns the dialog and the flag.
//
// The dialog has no parent window, so disabling the frame leaves it usable. Cancel (and Escape) only act when a
// flag was given: they set it, close the dialog and enable the frame at once; without a flag the button is hidden
// and Escape does nothing. The layout is the dialog template's (244 x 51 dialog units, 6/4 and 13/8 pixels a
// unit); the bar and the button carry their control ids as their object names. It wears the skin: the pattern
// behind it, the bar's thin frame and fill, and a skinned Cancel button.
class ProgressDlg : public SkinDialog
{
public:
    // Control ids of the template.
    static constexpr int kProgressId = 4061;
    static constexpr int kCancelId = 2;

    ProgressDlg();
    // Enables the frame again and closes the dialog when it is still open.
    ~ProgressDlg() override;

    // Sets the flag (when given) to false, disables the main frame and shows the dialog under the caption.
    void Create(const std::string& caption, bool* cancelFlag);
    // The bar's range becomes 0 .. n.
    void SetRange(int32_t n);
    void SetPos(int32_t position);

    // Open from Create until Cancel or the destructor.
    bool IsOpen() const { return open; }
    ProgressBar* Bar() const { return bar; }
    QPushButton* CancelButton() const;

    // Cancel, Escape and the window's close box.
    void reject() override;
    // Return does not end a progress dialog.
    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;

private:
    void Close();

    ProgressBar* bar = nullptr;
    Button* cancelButton = nullptr;
    bool* cancelFlag = nullptr;
    bool open = false;
    // The frame disabled by Create (gone when the frame was destroyed meanwhile).
    QPointer<QWidget> disabledFrame;
};
