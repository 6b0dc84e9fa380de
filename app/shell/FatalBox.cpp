#include "app/shell/FatalBox.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "core/base/Program.h"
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
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(LoadString(kCaptionString)),
                    QString::fromUtf8(message), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void InstallFatalBox()
{
    Program::SetFatalHandler(&ShowFatalBox);
}
