#include "platform/settings/QtIniText.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringEncoder>
#include <QStringList>

#include <cerrno>

namespace {

bool IsHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char HexUpper(unsigned value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

// A key or section name: letters, digits, "_", "-" and "." as they are, "/" as "\", other characters as "%XX" or
// "%UXXXX".
QByteArray EscapedKey(const QString& key)
{
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += HexUpper(c >> 4);
            out += HexUpper(c);
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HexUpper(c >> shift);
        }
    }
    return out;
}

// A value's text: control characters, quotes and backslashes escaped (a hex escape is not followed by a bare hex
// digit, which would join it), other characters in UTF-8 except in the byte forms, where they are single bytes;
// quoted when it holds ";", "," or "=" or starts or ends with a blank.
void AppendEscaped(const QString& text, QByteArray& out)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const bool utf8 = !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")) ||
                        text.startsWith(QLatin1String("@DateTime(")));
    const qsizetype start = out.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && IsHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                out += QByteArray(toUtf8(QStringView(&qc, 1)));
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A value as the text of one item.
QString ValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QString(QLatin1String("@ByteArray(")) + QLatin1String(bytes.constData(), bytes.size()) +
               QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return QString(QLatin1String("@String(")) + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        const bool dateTime = value.typeId() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return QString(QLatin1String(dateTime ? "@DateTime(" : "@Variant(")) +
               QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

void AppendValue(const QVariant& value, QByteArray& out)
{
    const bool list = value.typeId() == QMetaType::QStringList ||
                      (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        AppendEscaped(ValueText(value), out);
        return;
    }
    const QVariantList items = value.toList();
    // An empty list reads back as no value at all.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        AppendEscaped(ValueText(items.at(i)), out);
    }
}

} // namespace

QtIniText::Read QtIniText::Parse(const QByteArray& text, Values& values)
{
    values.clear();
    if (text.isEmpty())
        return Read::Values;
    // QSettings keeps what it parsed of every path and parses one again only when the file's size or time
    // changed, which a file rewritten within the same instant does not show. The text is handed to it as a file
    // in memory whose time is new at every read, so it always parses these bytes.
    const int fd = ::memfd_create("settings", MFD_CLOEXEC);
    if (fd < 0)
        return Read::NoMemory;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            return Read::NoMemory;
        }
        done += written;
    }
    static time_t reads = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {++reads, 0}};
    ::futimens(fd, times);
    Read result = Read::Values;
    {
        QSettings reader(QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
        if (reader.status() == QSettings::FormatError) {
            result = Read::NotIni;
        } else {
            for (const QString& key : reader.allKeys())
                values.insert(key, reader.value(key));
        }
    }
    ::close(fd);
    return result;
}

QByteArray QtIniText::Make(const Values& values)
{
    // Sections in order of their names, each with its keys in order of theirs.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].insert(key, it.value());
    }
    QByteArray text;
    bool first = true;
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        if (!first)
            text += '\n';
        first = false;
        const QByteArray name = EscapedKey(section.key());
        // The keys without a section are "[General]", so a section of that name is told apart.
        if (name.isEmpty())
            text += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            text += "[%General]";
        else
            text += '[' + name + ']';
        text += '\n';
        for (auto key = section.value().constBegin(); key != section.value().constEnd(); ++key) {
            text += EscapedKey(key.key());
            text += '=';
            AppendValue(key.value(), text);
            text += '\n';
        }
    }
    return text;
}

QString QtIniText::NormalKey(const QString& key)
{
    QString normal;
    normal.reserve(key.size());
    for (const QChar c : key) {
        if (c == QLatin1Char('/') && (normal.isEmpty() || normal.endsWith(QLatin1Char('/'))))
            continue;
        normal += c;
    }
    if (normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    return normal;
}
