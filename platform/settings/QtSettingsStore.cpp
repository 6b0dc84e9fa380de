#include "platform/settings/QtSettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>

namespace {

constexpr const char* kOrganization = "Quillmoor";
constexpr const char* kApplication = "Brellow Tavik";

QString ToQString(std::string_view text)
{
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
    if (section.empty() || key.empty())
        return QString();
    return ToQString(section) + QLatin1Char('/') + ToQString(key);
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
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    return folders;
}

} // namespace

QtSettingsStore::QtSettingsStore() : QtSettingsStore(DefaultUserFile(), DefaultMachineFile()) {}

QtSettingsStore::QtSettingsStore(std::string userFileName, std::string machineFileName)
    : userFile(std::move(userFileName)), machineFile(std::move(machineFileName))
{
    CheckUserFile();
    user = std::make_unique<QSettings>(ToQString(userFile), QSettings::IniFormat);
}

QtSettingsStore::~QtSettingsStore()
{
    if (user)
        user->sync();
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
    return ToStdString(folders.front() + QLatin1Char('/') + relative);
}

void QtSettingsStore::CheckUserFile()
{
    const QString path = ToQString(userFile);
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();

    const char* why = nullptr;
    if (bytes.contains('\0') || !bytes.isValidUtf8()) {
        why = "it is not text";
    } else {
        QSettings probe(path, QSettings::IniFormat);
        if (probe.status() == QSettings::FormatError)
            why = "it is not in the settings format";
    }
    if (!why)
        return;

    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        problem = "Settings file " + userFile + " could not be read (" + why + "); it was moved to " +
                  ToStdString(aside) + " and the default settings are used";
    } else {
        problem = "Settings file " + userFile + " could not be read (" + why + ") nor moved aside";
    }
}

bool QtSettingsStore::Commit()
{
    // Folders of the path are made on the first write.
    QDir().mkpath(QFileInfo(ToQString(userFile)).absolutePath());
    user->sync();
    return user->status() == QSettings::NoError;
}

int32_t QtSettingsStore::GetInt(std::string_view section, std::string_view key, int32_t defaultValue)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return defaultValue;
    const QVariant value = user->value(path);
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
    user->setValue(path, static_cast<int>(value));
    return Commit();
}

std::string QtSettingsStore::GetString(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return std::string(defaultValue);
    const QVariant value = user->value(path);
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
    user->setValue(path, ToQString(value));
    return Commit();
}

bool QtSettingsStore::RemoveValue(std::string_view section, std::string_view key)
{
    const QString path = KeyPath(section, key);
    if (path.isEmpty() || !user->contains(path))
        return false;
    user->remove(path);
    return Commit();
}

bool QtSettingsStore::GetBinary(std::string_view section, std::string_view key, std::vector<uint8_t>& value)
{
    value.clear();
    const QString path = KeyPath(section, key);
    if (path.isEmpty())
        return false;
    const QVariant stored = user->value(path);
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
    user->setValue(path, QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    return Commit();
}

std::string QtSettingsStore::GetMachineString(std::string_view key)
{
    return ReadMachineString(machineFile, key);
}

std::string QtSettingsStore::ReadMachineString(const std::string& machineFile, std::string_view key)
{
    if (key.empty() || machineFile.empty() || !QFileInfo(ToQString(machineFile)).isFile())
        return std::string();
    QSettings machine(ToQString(machineFile), QSettings::IniFormat);
    const QVariant value = machine.value(ToQString(key));
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return std::string();
    if (value.typeId() == QMetaType::QStringList)
        return ToStdString(value.toStringList().join(QLatin1Char(',')));
    return ToStdString(value.toString());
}

std::string QtSettingsStore::TakeProblem()
{
    std::string taken;
    taken.swap(problem);
    return taken;
}
