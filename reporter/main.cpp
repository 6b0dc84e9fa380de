// Quibbet: the problem reporter. The crash handler of brellow starts it with the crashed program's
// name ("Quibbet brellow"); it shows the report, packs the report files beside itself and hands
// them to the desktop's mail program. Without an argument it ends at once.

#include <string>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/process/Process.h"
#include "reporter/ProblemReportDialog.h"
#include "reporter/ReportMailer.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 0;
    const std::string crashed = argv[1];
    QApplication application(argc, argv);

    ProblemReportDialog::Services services;
    services.mailer = ReportMailer::RunProgram;
    services.address = BRELLOW_SUPPORT_MAIL;
    services.caption = QFileInfo(QString::fromStdString(Process::ProgramPath())).fileName().toStdString();
    services.message = [](const std::string& caption, const std::string& text) {
        QMessageBox::information(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
    };
    ProblemReportDialog dialog(Process::ProgramFolder(), crashed, services);
    dialog.exec();
    return 0;
}
