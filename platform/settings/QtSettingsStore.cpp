/*
 * Answers settings from a map in memory that is loaded from an INI file, and writes the whole file
 * again at each change. A setter builds the path of its key, records the change in both the values
 * and the pending changes, then commits. The commit takes the file lock, rereads the file if its
 * stamp has moved, lays the pending changes over it and saves. The user getters look at memory
 * alone, so another program's change shows only after a commit here has read it in. Machine values
 * come from a second file, read at each call.
 */
#include "platform/settings/QtSettingsStore.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>

#include "platform/fs/SafeSave.h"
#include "platform/settings/QtIniText.h"

namespace {

// These two names make up the folder and name of the file, so changing either one makes the store
// open another file and leaves existing settings behind.
constexpr const char* kOrganization = "Quillmoor";
constexpr const char* kApplication = "Brellow Tavik";
// How long a write waits for another program's write of the file to end.
constexpr int kLockWaitMs = 2000;

QString ToQString(std::string_view text)
{
    // A string_view need not end in a NUL, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStdString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The relative name QSettings gives the product's INI file in a config folder.
QString RelativeFileName(const QString& product = QString::fromLatin1(kApplication))
{
    return QStringLiteral("%1/%2.ini").arg(QString::fromLatin1(kOrganization), product);
}

// "section/key" as QSettings names a key of a group; empty when either is.
QString KeyPath(std::string_view section, std::string_view key)
{
    // Stray slashes are folded: section "a/" and key "b" join to "a//b" and come out as "a/b".
    // Names of slashes alone come out empty, which callers refuse in the same way.
    if (section.empty() || key.empty())
        return QString();
    return QtIniText::NormalKey(ToQString(section) + QLatin1Char('/') + ToQString(key));
}

// The system config folders in the order of $XDG_CONFIG_DIRS (/etc/xdg when unset).
QStringList SystemConfigFolders()
{
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    QStringList folders;
    if (value && *value) {
        for (const QString& folder : QString::fromLocal8Bit(value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            folders.append(folder);
    }
    // Also covers a variable that holds only separators, such as ":". The list is therefore never
    // empty, which DefaultMachineFile needs for its call of front().
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    return folders;
}

} // namespace

QtSettingsStore::QtSettingsStore() : QtSettingsStore(DefaultUserFile(), DefaultMachineFile()) {}

QtSettingsStore::QtSettingsStore(std::string userFileName, std::string machineFileName)
    : userFile(std::move(userFileName)), machineFile(std::move(machineFileName))
{
    // No log can be set yet, so a problem found here waits in the problem text for TakeProblem.
    ReadUserFile(true);
}

QtSettingsStore::~QtSettingsStore()
{
    // Changes a failed write kept get one more chance.
    if (!pending.isEmpty())
        Commit();
}

// Device and inode reveal a file replaced by another of equal size and time. Two missing files
// compare equal, since both stamps keep their defaults.
bool QtSettingsStore::Stamp::operator==(const Stamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

// Any failure of stat, not just a missing file, gives the stamp of a file that does not exist.
QtSettingsStore::Stamp QtSettingsStore::StampOf(const std::string& path)
{
    Stamp found;
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0) {
        found.exists = true;
        found.device = info.st_dev;
        found.inode = info.st_ino;
        found.size = info.st_size;
        found.modified = info.st_mtim;
    }
    return found;
}

void QtSettingsStore::SetLog(std::function<void(const std::string&)> logLine)
{
    log = std::move(logLine);
}

// Without a log the texts gather one per line. Setting a log later does not pass on what has
// gathered; that still waits for TakeProblem.
void QtSettingsStore::Report(const std::string& text)
{
    if (log) {
        log(text);
        return;
    }
    if (!problem.empty())
        problem += "\n";
    problem += text;
}

std::string QtSettingsStore::DefaultUserFile()
{
    // The folder QSettings uses for its user scope on this platform; asked
    // here rather than through QSettings, which reads the environment only
    // once per process.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return ToStdString(folder + QLatin1Char('/') + RelativeFileName());
}

std::string QtSettingsStore::DefaultMachineFile()
{
    return DefaultMachineFile(kApplication);
}

std::string QtSettingsStore::DefaultMachineFile(std::string_view product)
{
    const QString relative = RelativeFileName(ToQString(product));
    const QStringList folders = SystemConfigFolders();
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + relative;
        if (QFileInfo(path).isFile())
            return ToStdString(path);
    }
    // The file does not exist here, but callers still get a definite name; ReadMachineString
    // answers it with an empty text.
    return ToStdString(folders.front() + QLatin1Char('/') + relative);
}

// Replaces the values as a whole and knows nothing of pending changes, so a caller that has some
// must lay them over the result again, as Commit does.
void QtSettingsStore::ReadUserFile(bool opening)
{
    // The stamp is taken before the bytes. If the file changes in between, the stamp is the older
    // one and the next commit reads again; taken afterwards, it would hide that change.
    stamp = StampOf(userFile);
    const QString path = ToQString(userFile);
    QFile file(path);
    if (!file.exists()) {
        values.clear();
        return;
    }
    // A file that cannot be read now leaves the values as they were.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();

    const char* why = nullptr;
    // Parse empties the map it is given, so it gets a separate one and a failed read leaves the
    // known values alone. An empty file is valid and simply has no values.
    QtIniText::Values read;
    if (bytes.contains('\0') || !bytes.isValidUtf8()) {
        why = "it is not text";
    } else {
        const QtIniText::Read result = QtIniText::Parse(bytes, read);
        // This says nothing about the file's contents, so the file is not treated as damaged and
        // stays in place.
        if (result == QtIniText::Read::NoMemory)
            return;
        if (result == QtIniText::Read::NotIni)
            why = "it is not in the settings format";
    }
    if (!why) {
        values = read;
        return;
    }

    // Set aside, the file gives no values: the ones known stay (none when the store opens).
    const QString aside = path + QStringLiteral(".damaged");
    // QFile::rename does not replace an existing file, so an earlier damaged copy has to go first;
    // the latest one is kept.
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        Report("Settings file " + userFile + " could not be read (" + why + "); it was moved to " + ToStdString(aside) +
               (opening ? " and the default settings are used" : " and this run's settings are written anew"));
    } else {
        Report("Settings file " + userFile + " could not be read (" + why + ") nor moved aside");
    }
    // The move itself changed what the path names. With the old stamp, a commit following a failed
    // save would take that for another program's change, find no file and clear the values kept
    // here.
    stamp = StampOf(userFile);
}

// The value goes into both maps: values serves the getters at once, while pending lets Commit
// repeat the change after a reread. A removal is kept in pending as an empty optional, and a later
// change of the same path replaces the earlier one.
void QtSettingsStore::Change(const QString& path, std::optional<QVariant> value)
{
    if (value)
        values.insert(path, *value);
    else
        values.remove(path);
    pending.insert(path, std::move(value));
}

// On failure the change stays in values and pending, so getters already return the new value
// although the setter answered false, and the next commit tries it again.
bool QtSettingsStore::Commit()
{
    // Folders of the path are made on the first write.
    const QString path = ToQString(userFile);
    // This comes before the lock because the lock file lies in the same folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::string error;
    bool written = false;
    QLockFile lock(path + QStringLiteral(".lock"));
    // The lock is held from the stamp check to the end of the save, so a program that honours it
    // cannot write in between and have its change overwritten unseen.
    if (lock.tryLock(kLockWaitMs)) {
        // Another program wrote the file since: its values, with this store's changes over them.
        if (!(StampOf(userFile) == stamp)) {
            ReadUserFile(false);
            // Say the file held x=1 and y=1, another program wrote x=2, and this store set y=5.
            // The reread gives x=2 and y=1, this loop makes y=5, and both changes are saved. If
            // both sides changed the same key, this store's value wins.
            for (auto change = pending.constBegin(); change != pending.constEnd(); ++change) {
                if (change.value())
                    values.insert(change.key(), *change.value());
                else
                    values.remove(change.key());
            }
        }
        const QByteArray text = QtIniText::Make(values);
        written = SafeSave::WriteFile(userFile, text.constData(), static_cast<size_t>(text.size()), &error);
        if (written) {
            // Pending changes are dropped only once they are in the file. The new stamp is taken
            // under the lock, so the next commit does not mistake this save for someone else's.
            pending.clear();
            stamp = StampOf(userFile);
        }
    } else {
        error = "cannot lock " + ToStdString(lock.fileName());
    }
    if (written) {
        failing = false;
        return true;
    }
    // Reports the first failure of a run of them; a successful write clears the flag, so a later
    // failure is reported again.
    if (!failing)
        Report("Settings file " + userFile + " could not be written (" + error + "); it keeps its last contents");
    failing = true;
    return false;
}

int32_t QtSettingsStore::GetInt(std::string_view section, std::string_view key, int32_t defaultValue)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return defaultValue;
    // The value may be an integer set in this run or the text that reading the file gives for it;
    // going through toString handles both.
    const QVariant value = values.value(path);
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return defaultValue;
    int32_t parsed = 0;
    return ParseInt(ToStdString(value.toString()), parsed) ? parsed : defaultValue;
}

bool QtSettingsStore::SetInt(std::string_view section, std::string_view key, int32_t value)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return false;
    Change(path, static_cast<int>(value));
    return Commit();
}

std::string QtSettingsStore::GetString(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return std::string(defaultValue);
    const QVariant value = values.value(path);
    // Bytes are refused although QVariant could turn them into text, which keeps the kinds apart.
    // The last test drops types without a text form, such as a rectangle read from the file.
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray || !value.canConvert<QString>())
        return std::string(defaultValue);
    // A text with commas comes back from the file as a list of its parts.
    if (value.typeId() == QMetaType::QStringList)
        return ToStdString(value.toStringList().join(QLatin1Char(',')));
    return ToStdString(value.toString());
}

bool QtSettingsStore::SetString(std::string_view section, std::string_view key, std::string_view value)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return false;
    Change(path, ToQString(value));
    return Commit();
}

// Presence is judged by memory, without looking at the file. After a failed write the value is
// already gone here, so a second call answers false without trying to write.
bool QtSettingsStore::RemoveValue(std::string_view section, std::string_view key)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty() || !values.contains(path))
        return false;
    Change(path, std::nullopt);
    return Commit();
}

bool QtSettingsStore::GetBinary(std::string_view section, std::string_view key, std::vector<uint8_t>& value)
{
    value.clear();
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return false;
    const QVariant stored = values.value(path);
    // A missing value has no type and fails this test too. A stored empty array passes, so the
    // result tells it from a missing one.
    if (stored.typeId() != QMetaType::QByteArray)
        return false;
    const QByteArray bytes = stored.toByteArray();
    value.assign(bytes.begin(), bytes.end());
    return true;
}

bool QtSettingsStore::SetBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return false;
    // QByteArray copies the bytes, so the stored value does not depend on the caller's vector.
    Change(path, QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    return Commit();
}

std::string QtSettingsStore::GetMachineString(std::string_view key)
{
    return ReadMachineString(machineFile, key);
}

// The key is a whole path: "b" is looked up among the keys without a section, "a/b" in section
// "a". Unlike the user file, a file that does not parse is neither moved nor reported, and just
// gives an empty text.
std::string QtSettingsStore::ReadMachineString(const std::string& machineFile, std::string_view key)
{
    if (key.empty() || machineFile.empty() || !QFileInfo(ToQString(machineFile)).isFile())
        return std::string();
    QFile file(ToQString(machineFile));
    QtIniText::Values machine;
    if (!file.open(QIODevice::ReadOnly) || QtIniText::Parse(file.readAll(), machine) != QtIniText::Read::Values)
        return std::string();
    const QVariant value = machine.value(QtIniText::NormalKey(ToQString(key)));
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return std::string();
    if (value.typeId() == QMetaType::QStringList)
        return ToStdString(value.toStringList().join(QLatin1Char(',')));
    return ToStdString(value.toString());
}

std::string QtSettingsStore::TakeProblem()
{
    // The swap leaves the stored text empty, so each problem is handed out once.
    std::string taken;
    taken.swap(problem);
    return taken;
}
