/*
 * Lays out the crash report window, then loads the report files and builds the archive, all in the
 * constructor. The loaded list goes to the contents dialog and is what Send builds the archive
 * from again. Mail and messages go out through the given Services; where the message callback is
 * empty, the message is left out.
 */
#include "reporter/ProblemReportDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "reporter/ReportArchive.h"
#include "reporter/ReportContentsDialog.h"

namespace {

// Counted in QString's UTF-16 units, not in bytes.
constexpr int kMaxMessage = 131072;

} // namespace

ProblemReportDialog::ProblemReportDialog(std::string folder, std::string crashed, Services given, QWidget* parent)
    : QDialog(parent), programFolder(std::move(folder)), argument(std::move(crashed)), services(std::move(given))
{
    // Reads the member argument, because the constructor's parameter has been moved from by now.
    // The name shown is cut to 997 bytes.
    displayName = ReportFileList::LastComponent(argument).substr(0, 997);
    // When the argument yields no last component, the start of the whole argument is shown
    // instead.
    if (displayName.empty())
        displayName = argument.substr(0, 997);
    setWindowTitle(QString::fromStdString(displayName));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    banner = new QLabel(QString::fromStdString(displayName) +
                            QStringLiteral(" has encountered a problem and needs to close.  We are sorry for the "
                                           "inconvenience."),
                        this);
    banner->setWordWrap(true);
    banner->setAutoFillBackground(true);
    banner->setStyleSheet(
        QStringLiteral("QLabel { color: black; background: white; font-weight: bold; padding: 8px 8px 8px 22px; }"));
    top->addWidget(banner, 1);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAutoFillBackground(true);
    icon->setStyleSheet(QStringLiteral("QLabel { background: white; padding: 8px; }"));
    top->addWidget(icon);
    layout->addLayout(top);

    layout->addWidget(new QLabel(QStringLiteral("We have created an error report that you can send to us.  We will "
                                                "treat this report as confidential and anonymous."),
                                 this));
    auto* request = new QLabel(QStringLiteral("To help us diagnose the cause of this error and improve this "
                                              "software, please describe what you were doing when this error "
                                              "occurred, and click Send Error Report."),
                               this);
    request->setWordWrap(true);
    layout->addWidget(request);

    messageEdit = new QPlainTextEdit(this);
    connect(messageEdit, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = messageEdit->toPlainText();
        // setPlainText emits textChanged again, but the second pass finds the text at the limit
        // and does nothing, so the recursion ends there. Replacing the text puts the cursor at the
        // start, hence the move to the end.
        if (text.size() > kMaxMessage) {
            messageEdit->setPlainText(text.left(kMaxMessage));
            messageEdit->moveCursor(QTextCursor::End);
        }
    });
    layout->addWidget(messageEdit, 1);

    auto* contents = new QHBoxLayout;
    contents->addWidget(new QLabel(QStringLiteral("To see what this report contains,"), this));
    auto* link = new QLabel(QStringLiteral("<a href=\"#\" style=\"color: #0000ff\">click here.</a>"), this);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The "#" address leads nowhere; with external opening off, a click emits linkActivated, which
    // opens the contents dialog.
    link->setOpenExternalLinks(false);
    connect(link, &QLabel::linkActivated, this, [this](const QString&) { ShowContents(); });
    contents->addWidget(link);
    contents->addStretch(1);
    layout->addLayout(contents);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* send = new QPushButton(QStringLiteral("Send Error Report"), this);
    auto* dontSend = new QPushButton(QStringLiteral("Don't Send"), this);
    connect(send, &QPushButton::clicked, this, [this] { Send(); });
    connect(dontSend, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(send);
    buttons->addWidget(dontSend);
    layout->addLayout(buttons);
    resize(520, 420);

    // The order matters: Build needs both the loaded list and the path. It runs before the dialog
    // is shown, so the archive does not depend on the button pressed.
    files = ReportFileList::Load(programFolder);
    archivePath = ReportArchive::ArchivePath(programFolder, argument);
    archiveCount = ReportArchive::Build(files, archivePath);
}

void ProblemReportDialog::ShowContents(const std::function<void(ReportContentsDialog&)>& instead)
{
    // Without files the callback is not called either.
    if (files.empty())
        return;
    // The dialog lives on the stack, so a callback must not keep the reference after it returns.
    ReportContentsDialog dialog(files, this);
    if (instead)
        instead(dialog);
    else
        dialog.exec();
}

bool ProblemReportDialog::Send()
{
    const std::string subject = "Error report for " + argument.substr(0, 997);
    const std::string text = messageEdit->toPlainText().toStdString();
    // Built anew from the list as it stands now, since GetFiles lets callers change it after the
    // constructor's build.
    archiveCount = ReportArchive::Build(files, archivePath);
    // The count decides, not the path: archivePath is set even when nothing was packed, and the
    // mail then goes without an attachment.
    const std::string attachment = archiveCount > 0 ? archivePath : std::string();
    // Either an archive or a message is enough; only when both are missing does the dialog stay
    // open.
    if (attachment.empty() && text.empty()) {
        if (services.message)
            services.message(services.caption, kSelectSomething);
        return false;
    }
    bool sent = false;
    // Anything thrown counts as not sent. Send runs from a button's click, and an exception must
    // not pass through Qt's event loop.
    try {
        sent = ReportMailer::Send(services.mailer, services.address, subject, text, attachment);
    } catch (...) {
        sent = false;
    }
    if (!sent && services.message)
        services.message(services.caption, "The error report was not sent.  Please send the file\n    '" + attachment +
                                               "'\nto " + services.address + ".");
    // A failed mail ends the dialog with Accepted too, so the dialog's result does not tell
    // whether the report went out.
    accept();
    return true;
}
