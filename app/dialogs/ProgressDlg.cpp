/*
 * Locks the main frame while a computation runs and turns a cancel into a flag the caller polls.
 * Create comes before the steps, since it sets the flag and the open state that reject and the
 * destructor depend on. Both of these end an open dialog through Close, which gives the frame
 * back.
 */
#include "app/dialogs/ProgressDlg.h"

#include <QApplication>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/dialogs/ProgressBar.h"

namespace {

// Dialog units of the template to pixels (the interface font's base units).
int X(int units)
{
    // Multiplying first keeps the fraction until the end: 7 units give 42 / 4 = 10 pixels, while 6
    // / 4 alone would round to 1.
    return units * 6 / 4;
}
int Y(int units)
{
    return units * 13 / 8;
}

} // namespace

ProgressDlg::ProgressDlg() : SkinDialog(nullptr)
{
    // A caption and a frame, no close box: the Cancel button is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(QApplication::windowIcon());
    setFixedSize(X(244), Y(51));

    bar = new ProgressBar(this);
    bar->setObjectName(QString::number(kProgressId));
    bar->setGeometry(X(7), Y(7), X(230), Y(12));

    cancelButton = new Button(false, this);
    cancelButton->Create(this, QRect(X(97), Y(28), X(50), Y(14)), kCancelId, QStringLiteral("Cancel"));
}

QPushButton* ProgressDlg::CancelButton() const
{
    return cancelButton;
}

bool ProgressDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand || event.Id() != kCancelId)
        return false;
    reject();
    return true;
}

ProgressDlg::~ProgressDlg()
{
    if (open)
        Close();
}

void ProgressDlg::Create(const std::string& caption, bool* flag)
{
    cancelFlag = flag;
    // Clears a true left from an earlier run, which would stop the new computation at its first
    // check.
    if (cancelFlag)
        *cancelFlag = false;
    if (MainFrame* frame = App::Get().GetMainFrame()) {
        if (QWidget* widget = frame->GetWidget()) {
            widget->setEnabled(false);
            disabledFrame = widget;
        }
    }
    setWindowTitle(QString::fromStdString(caption));
    cancelButton->setVisible(cancelFlag != nullptr);
    open = true;
    show();
}

void ProgressDlg::SetRange(int32_t n)
{
    bar->SetRange(0, n);
}

void ProgressDlg::SetPos(int32_t position)
{
    bar->SetPos(position);
}

void ProgressDlg::reject()
{
    if (!cancelFlag)
        return;
    *cancelFlag = true;
    if (open)
        Close();
}

void ProgressDlg::accept() {}

void ProgressDlg::Close()
{
    open = false;
    // The frame is enabled before the dialog hides, so that it can take the activation. The
    // pointer is null when no frame was disabled or it has since been destroyed.
    if (disabledFrame)
        disabledFrame->setEnabled(true);
    disabledFrame = nullptr;
    hide();
}
