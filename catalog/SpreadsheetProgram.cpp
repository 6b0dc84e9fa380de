/*
 * Find asks xdg-mime for the default desktop entry of the spreadsheet type, looks for that entry
 * folder by folder and splits the first "Exec" value it meets into command words. The user's data
 * folder is searched before the system's, so a user's own entry wins. A failure at any step gives
 * an empty list rather than an error.
 */
#include "catalog/SpreadsheetProgram.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/process/Spawn.h"

namespace SpreadsheetProgram {

namespace {

// The desktop answers at once; a hung helper must not hold the dialog.
constexpr int kQueryTimeoutMs = 5000;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The folders that hold desktop entries, the user's first.
std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/applications/");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/applications/");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty piece, as between the colons of "/usr/share::/opt", would otherwise become
        // "/applications/" at the root.
        if (!dir.empty())
            folders.push_back(dir + "/applications/");
    }
    return folders;
}

// The "Exec" value of the entry's "[Desktop Entry]" group; empty when there is none.
std::string ExecOf(const std::string& entryPath)
{
    std::ifstream in(entryPath);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (!line.empty() && line.front() == '[') {
            // Each heading decides afresh, so an "Exec" line in a later group, such as a desktop
            // action's, is passed over.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inGroup && line.rfind("Exec", 0) == 0) {
            const size_t equals = line.find('=');
            // Only blanks may stand between the key and the equals sign: "Exec = calc %f" gives
            // "calc %f", while a longer key that merely begins with "Exec" is refused.
            if (equals != std::string::npos && Trimmed(line.substr(4, equals - 4)).empty())
                return Trimmed(line.substr(equals + 1));
        }
    }
    return std::string();
}

} // namespace

// One pass with two flags: quoted keeps blanks inside a word, inWord tells that a word has begun.
// For example, "/opt/my calc/run" in double quotes followed by --zoom=50%% %U gives the two words
// /opt/my calc/run and --zoom=50%. A quote left open runs to the end of the text, and the last
// finish still adds its word.
std::vector<std::string> SplitExec(const std::string& exec)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    auto finish = [&] {
        // A word that was only a field code is dropped.
        if (inWord && !word.empty())
            words.push_back(word);
        word.clear();
        inWord = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == ' ' || c == '\t') {
            finish();
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            // The index moves past the character after the percent sign even when nothing is
            // added, which is what removes the whole field code. A percent sign that ends the text
            // has no such character and is kept as it is.
            if (exec[++i] == '%')
                word += '%';
        } else {
            word += c;
        }
    }
    finish();
    return words;
}

std::vector<std::string> Find()
{
    std::string output;
    if (Spawn::RunCapturing({"xdg-mime", "query", "default", kMimeType}, output, kQueryTimeoutMs) != 0)
        return {};
    // The first named entry; a name with a path in it is none of the desktop's.
    const std::string entry = Trimmed(output.substr(0, output.find_first_of(";\n")));
    if (entry.empty() || entry.find('/') != std::string::npos)
        return {};
    for (const std::string& folder : ApplicationFolders()) {
        // An entry file that cannot be opened yields no lines and so an empty value, which sends
        // the search on to the next folder.
        const std::string exec = ExecOf(folder + entry);
        if (!exec.empty())
            return SplitExec(exec);
    }
    return {};
}

} // namespace SpreadsheetProgram
