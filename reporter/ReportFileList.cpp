/*
 * Builds the list of report files from an INI text, falling back to two fixed names. Load reads
 * the INI once, asks IniValue for one numbered key after another, splits each value with Tokens
 * and lets FormatFileSizeKB decide whether the file is listed. An empty string stands for missing:
 * an absent key and an empty value look the same to Load, as do an INI that cannot be opened and
 * an empty one.
 */
#include "reporter/ReportFileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <strings.h>

#include <QLocale>

namespace {

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The lengths are compared first because strncasecmp stops after a.size() characters: without
    // that, "File00" would match "File001".
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        std::fclose(file);
    }
    return text;
}

// The tokens of an entry: split at commas and line ends, blanks around them dropped, empty ones
// skipped.
std::vector<std::string> Tokens(const std::string& value)
{
    std::vector<std::string> tokens;
    std::string token;
    // An empty field keeps no place: "a.log,,Text" gives two tokens, which Load refuses as too
    // few.
    auto flush = [&] {
        const std::string trimmed = Trim(token);
        if (!trimmed.empty())
            tokens.push_back(trimmed);
        token.clear();
    };
    for (const char c : value) {
        if (c == ',' || c == '\r' || c == '\n')
            flush();
        else
            token += c;
    }
    flush();
    return tokens;
}

} // namespace

std::string ReportFileList::LastComponent(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ReportFileList::IniValue(const std::string& text, const std::string& section, const std::string& key)
{
    bool inSection = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // In "[FilesToAdd]" the bracket closes at index 11, so the ten characters from index 1
            // are the name. A header without "]" still ends the section before it.
            inSection = close != std::string::npos && SameNoCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        // Split at the first "=", so a value may hold more of them.
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && SameNoCase(Trim(line.substr(0, equals)), key))
            return Trim(line.substr(equals + 1));
    }
    return std::string();
}

bool ReportFileList::FormatFileSizeKB(const std::string& path, std::string& text)
{
    return FormatFileSizeKB(path, text, QLocale::system());
}

bool ReportFileList::FormatFileSizeKB(const std::string& path, std::string& text, const QLocale& locale)
{
    // Opening the file, rather than asking for its status by name, also shows that it can be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    ::close(fd);
    if (!ok)
        return false;
    // Rounds to the nearest kilobyte: 1535 bytes give 1, 1536 give 2, and 100 would give 0 but are
    // shown as 1.
    const qlonglong kilobytes = std::max<qlonglong>(1, (static_cast<qlonglong>(info.st_size) + 512) / 1024);
    QLocale grouping = locale;
    // A locale may carry options that omit the group separator, as Qt's C locale does; the
    // defaults bring it back.
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    text = grouping.toString(kilobytes).toStdString() + " KB ";
    return true;
}

std::vector<ReportFile> ReportFileList::Load(const std::string& programFolder)
{
    std::vector<ReportFile> files;
    const std::string ini = ReadText(programFolder + "Quibbet.ini");
    for (int n = 1; n < 1000 && !ini.empty(); ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "File%03d", n);
        const std::string value = IniValue(ini, "FilesToAdd", key);
        // The numbers must run without a gap: with File002 absent, File003 is not looked at. An
        // entry short of three fields ends the list too, while a file that FormatFileSizeKB
        // refuses is only passed over.
        if (value.empty())
            break;
        const std::vector<std::string> tokens = Tokens(value);
        if (tokens.size() < 3)
            break;
        ReportFile file;
        // A bare name is looked for in the program folder; one with a separator is used as
        // written, even when relative.
        file.path = tokens[0].find_first_of("/\\") == std::string::npos ? programFolder + tokens[0] : tokens[0];
        file.description = tokens[1];
        file.type = tokens[2];
        if (FormatFileSizeKB(file.path, file.sizeText))
            files.push_back(file);
    }
    if (files.empty()) {
        const struct
        {
            const char* name;
            const char* description;
            const char* type;
        } crashFiles[] = {{"ERRORLOG.TXT", "Crash log", "Text Document"}, {"CRASH.DMP", "Crash Dump", "DMP File"}};
        for (const auto& crash : crashFiles) {
            ReportFile file;
            file.path = programFolder + crash.name;
            file.description = crash.description;
            file.type = crash.type;
            if (FormatFileSizeKB(file.path, file.sizeText))
                files.push_back(file);
        }
    }
    return files;
}
