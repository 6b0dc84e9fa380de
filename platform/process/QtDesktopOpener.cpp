#include "platform/process/QtDesktopOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace {

QtDesktopOpener::Opener& Installed()
{
    static QtDesktopOpener::Opener opener;
    return opener;
}

} // namespace

bool QtDesktopOpener::Open(const std::string& target)
{
    if (target.empty())
        return false;
    if (Installed())
        return Installed()(target);
    const QString text = QString::fromStdString(target);
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
    return QDesktopServices::openUrl(url);
}

QtDesktopOpener::Opener QtDesktopOpener::SetOpenerForTests(Opener opener)
{
    Opener previous = std::move(Installed());
    Installed() = std::move(opener);
    return previous;
}
