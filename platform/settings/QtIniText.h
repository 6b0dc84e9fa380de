#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// The text of the settings file, in the INI dialect QSettings reads and writes: QSettings reads it, and the same
// text is made here, so the program can put it on the disk itself (through a safe save) instead of through the
// library's own file writing, which replaces a file even when writing its new text failed.
//
// Values are keyed as QSettings names them: "section/key", a key without a section belonging to "[General]".
class QtIniText
{
public:
    using Values = QMap<QString, QVariant>;

    enum class Read
    {
        Values,  // the text's values
        NotIni,  // the text is not in the format
        NoMemory // the text could not be handed to the reader (nothing is known about it)
    };

    QtIniText() = delete;

    // The values of an INI text.
    static Read Parse(const QByteArray& text, Values& values);
    // The INI text of values, byte for byte as QSettings writes them to a new file: sections and keys in order of
    // their names, QSettings' escapes for keys and values, its "@" forms for bytes and other types.
    static QByteArray Make(const Values& values);
    // A key as QSettings keeps it: no "/" at its ends and none doubled.
    static QString NormalKey(const QString& key);
};
