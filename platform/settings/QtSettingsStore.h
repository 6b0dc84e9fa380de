#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <QMap>
#include <QString>
#include <QVariant>

#include "platform/settings/SettingsStore.h"

// The program's settings file: an INI file kept by QSettings, the file that
// QSettings(IniFormat, UserScope, "Quillmoor", "Brellow Tavik") names, in the
// user's XDG config folder ($XDG_CONFIG_HOME, else ~/.config):
// "<config>/Quillmoor/Brellow Tavik.ini". Each section is an INI section,
// each key a line of it. The machine-wide values are read from the same name
// in the system's XDG config folders ($XDG_CONFIG_DIRS, else /etc/xdg), the
// first folder that holds the file, and are never written.
//
// A settings file that is not text (a NUL byte, bytes that are not UTF-8) or
// that QSettings cannot parse is set aside as "<file>.damaged" when the store
// opens, and the store starts empty, so every value reads its default; the
// problem is kept for the log (TakeProblem).
//
// QSettings reads the file; the store writes it itself, through a safe save
// of the text QSettings would write (QtIniText), under the lock QSettings
// takes, after reading in what another program (the screen saver) changed
// meanwhile. A write that fails (a full disk, a file-size limit, a file made
// read-only) leaves the file as it was and answers false; the first failure
// after a good write is logged, and the value stays with the store for its
// next write.
class QtSettingsStore : public SettingsStore
{
public:
    // Over the default files, resolved from the environment now.
    QtSettingsStore();
    // Over the named files (tests, tools); an empty machine file has no values.
    QtSettingsStore(std::string userFile, std::string machineFile);
    ~QtSettingsStore() override;

    // "<XDG config home>/Quillmoor/Brellow Tavik.ini".
    static std::string DefaultUserFile();
    // The machine-wide file of the first system config folder that has one;
    // when none has, the path in the first folder.
    static std::string DefaultMachineFile();
    // The same for another edition of the product ("Brellow Ondra"): the machine-wide file the
    // installer of that edition writes.
    static std::string DefaultMachineFile(std::string_view product);
    // A machine-wide text of the named file; empty when the file or the value is missing.
    static std::string ReadMachineString(const std::string& machineFile, std::string_view key);

    const std::string& GetUserFile() const { return userFile; }
    const std::string& GetMachineFile() const { return machineFile; }

    // Where the store's problems go from now on (a failed write, a damaged
    // file found at a write); until one is set they wait for TakeProblem.
    void SetLog(std::function<void(const std::string&)> log);

    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) override;
    bool SetInt(std::string_view section, std::string_view key, int32_t value) override;
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) override;
    bool SetString(std::string_view section, std::string_view key, std::string_view value) override;
    bool RemoveValue(std::string_view section, std::string_view key) override;
    bool GetBinary(std::string_view section, std::string_view key, std::vector<uint8_t>& value) override;
    bool SetBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value) override;
    std::string GetMachineString(std::string_view key) override;
    std::string TakeProblem() override;

private:
    // What tells one version of the file from another.
    struct Stamp
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};

        bool operator==(const Stamp& other) const;
    };
    static Stamp StampOf(const std::string& path);

    // Reads the user file into values, setting a damaged one aside (see
    // above) instead; a file that cannot be read leaves them as they were.
    void ReadUserFile(bool opening);
    // Sets (or with no value removes) a value until the next write.
    void Change(const QString& path, std::optional<QVariant> value);
    // Writes the user file now; false when it cannot be written.
    bool Commit();
    void Report(const std::string& text);

    std::string userFile;
    std::string machineFile;
    // The file's values as last read or written, with the changes since.
    QMap<QString, QVariant> values;
    // The changes not yet in the file (no value: removed).
    QMap<QString, std::optional<QVariant>> pending;
    Stamp stamp;
    std::function<void(const std::string&)> log;
    bool failing = false;
    std::string problem;
};
