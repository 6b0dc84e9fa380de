#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "reporter/ReportFileList.h"
#include "reporter/ReportMailer.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The reporter's main dialog: tells the user that the crashed program has to close, lists the
// report files (viewable in the contents dialog), builds the archive at once, asks what happened,
// and on "Send Error Report" builds the archive again and hands it to the mail program.
class ProblemReportDialog : public QDialog
{
public:
    struct Services
    {
        // Runs the mail program (ReportMailer::RunProgram in the program).
        ReportMailer::Runner mailer;
        // Shows a message with an OK button (a message box in the program).
        std::function<void(const std::string& caption, const std::string& text)> message;
        // The support address mail goes to.
        std::string address;
        // The caption of the send step's messages: the reporter's own name.
        std::string caption = "Quibbet";
    };

    static constexpr const char* kSelectSomething =
        "Please select a file to send, or enter  \na message describing the problem.";

    // programFolder ends with "/"; argument is the crashed program's file name.
    ProblemReportDialog(std::string programFolder, std::string argument, Services services, QWidget* parent = nullptr);

    // The crashed program's name as shown (the argument's file name: programs here carry no
    // version resource).
    const std::string& GetDisplayName() const { return displayName; }
    std::vector<ReportFile>& GetFiles() { return files; }
    const std::string& GetArchivePath() const { return archivePath; }
    int GetArchiveCount() const { return archiveCount; }
    QPlainTextEdit* GetMessageEdit() const { return messageEdit; }
    QLabel* GetBanner() const { return banner; }

    // What the link "click here." does: the contents dialog, when there are files. With a
    // callback (tests), it gets the dialog shown without waiting instead of the modal run.
    void ShowContents(const std::function<void(class ReportContentsDialog&)>& instead = {});
    // "Send Error Report": false when the user is asked to select a file or enter a message (the
    // dialog stays); otherwise the mail is attempted, a failure reported, and the dialog ends.
    bool Send();

private:
    std::string programFolder;
    std::string argument;
    Services services;
    std::string displayName;
    std::vector<ReportFile> files;
    std::string archivePath;
    int archiveCount = 0;
    QLabel* banner = nullptr;
    QPlainTextEdit* messageEdit = nullptr;
};
