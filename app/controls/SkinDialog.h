#pragma once

#include <QDialog>

class ControlEvent;

// A dialog over the skin: the UI font, the skin's pattern as its background (aligned to the main frame's client
// origin, so it runs on from the frame into the dialog), and the notifications of its skinned controls handed to
// OnControlEvent. A dialog built on it repaints in the new colours when the scheme changes.
class SkinDialog : public QDialog
{
public:
    explicit SkinDialog(QWidget* parent = nullptr);

protected:
    // A notification of a control of the dialog (a click's command, a slider's move); true when it was taken.
    virtual bool OnControlEvent(const ControlEvent& event);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
