/*
 * Hands the clipboard's text to the caller as UTF-8; on every false return the caller's string
 * stays as it was.
 */
#include "app/controls/TextClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

template class Seam<TextClipboard>;

bool TextClipboard::GetText(std::string& text)
{
    // Without a QGuiApplication there is no clipboard to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return false;
    text = data->text().toStdString();
    return true;
}
