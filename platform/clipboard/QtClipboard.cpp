#include "platform/clipboard/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

QClipboard* SystemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QString TypeName(std::string_view type)
{
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

// What the clipboard was found to offer, by type, since it last changed. QClipboard tells of every change of the
// desktop's clipboard, ours and other programs' (and of its owner going away), so an answer holds until then.
struct OfferedTypes
{
    QPointer<QClipboard> watched;
    std::map<std::string, bool, std::less<>> known;
};

OfferedTypes& Offered()
{
    static OfferedTypes offered;
    return offered;
}

// The answers kept for the clipboard, forgotten as it changes; a new application's clipboard starts with none.
std::map<std::string, bool, std::less<>>& KnownOffers(QClipboard* clipboard)
{
    OfferedTypes& offered = Offered();
    if (offered.watched != clipboard) {
        offered.known.clear();
        offered.watched = clipboard;
        QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                Offered().known.clear();
        });
    }
    return offered.known;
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

bool QtClipboard::HasData(std::string_view type)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    auto& known = KnownOffers(clipboard);
    if (const auto found = known.find(type); found != known.end())
        return found->second;
    // Only the list of the owner's types is asked for; with no owner the clipboard holds nothing.
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const bool held = data && data->hasFormat(TypeName(type));
    known.emplace(std::string(type), held);
    return held;
}
