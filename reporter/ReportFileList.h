#pragma once

#include <string>
#include <vector>

class QLocale;

// One file of a problem report, as the reporter lists it.
struct ReportFile
{
    std::string path;
    // Shown in the list ("Crash log").
    std::string description;
    // The file size as shown ("12 KB ", FormatFileSizeKB).
    std::string sizeText;
    // The kind of file shown in the list ("Text Document").
    std::string type;
    // Whether the file goes into the archive.
    bool send = true;
};

// The files of a report: those "Quibbet.ini" of the program folder lists (section "FilesToAdd",
// keys "File001" to "File999", each value "path, description, type"), or, when it lists none
// that can be sent, the crash files "ERRORLOG.TXT" and "CRASH.DMP" of the program folder.
class ReportFileList
{
public:
    ReportFileList() = delete;

    // programFolder ends with "/". Only files that exist and are not empty are listed.
    static std::vector<ReportFile> Load(const std::string& programFolder);

    // "<kilobytes> KB ": (size + 512) / 1024, at least 1, with the locale's grouping; false for a
    // file that is missing, cannot be read or is empty.
    static bool FormatFileSizeKB(const std::string& path, std::string& text);
    static bool FormatFileSizeKB(const std::string& path, std::string& text, const QLocale& locale);

    // The value of key in section of an INI text ("" when missing): sections and keys compared
    // without regard to case, the first key of that name counts, values trimmed of blanks, lines
    // starting with ";" ignored. Values keep their commas.
    static std::string IniValue(const std::string& text, const std::string& section, const std::string& key);

    // The part of a path after its last "/" or "\".
    static std::string LastComponent(const std::string& path);
};
