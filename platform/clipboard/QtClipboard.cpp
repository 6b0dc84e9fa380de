#include "platform/clipboard/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <memory>

namespace {

QClipboard* SystemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QString TypeName(std::string_view type)
{
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

} // namespace

bool QtClipboard::SetData(std::string_view type, const std::vector<uint8_t>& bytes)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    auto data = std::make_unique<QMimeData>();
    data->setData(TypeName(type),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // The clipboard owns the data from here on.
    clipboard->setMimeData(data.release(), QClipboard::Clipboard);
    return true;
}

bool QtClipboard::GetData(std::string_view type, std::vector<uint8_t>& bytes)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const QString name = TypeName(type);
    if (!data || !data->hasFormat(name))
        return false;
    const QByteArray held = data->data(name);
    bytes.assign(reinterpret_cast<const uint8_t*>(held.constData()),
                 reinterpret_cast<const uint8_t*>(held.constData()) + held.size());
    return true;
}
