#include "app/shell/FatalBox.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>

#include "app/shell/AppStartup.h"
#include "core/base/LogFile.h"
#include "platform/resources/StringTable.h"

namespace {

// String-table text: the caption.
constexpr int kCaptionString = 1103;

} // namespace

void ShowFatalBox(const char* message)
{
    if (!message || !*message)
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "Error: %s\n", message);
        return;
    }
    // A fatal error before the main frame shows the program's icon too.
    AppStartup::SetApplicationIcon();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(LoadString(kCaptionString)),
                    QString::fromUtf8(message), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void FatalBox::ShowFatalError(const char* message)
{
    ShowFatalBox(message);
    // The program ends here with 1. The windows, the device and the
    // objects are in whatever state the error found them: the destructors
    // of the statics (the application with its windows) must not run over
    // them after the Qt application, so the process ends without them.
    LogFile::Get().Close();
    std::fflush(nullptr);
    std::_Exit(1);
}
