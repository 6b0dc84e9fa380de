/*
 * Redirects the process-wide log to a fresh temporary file while the object lives and deletes that
 * file at the end. The readers reopen the file by its path on each call, and the line counters
 * work on messages with the stamp cut off. Log text is therefore gone once the object is
 * destroyed.
 */
#include "support/LogCapture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/base/LogFile.h"

namespace {

// The length of the "hh:mm:ss " stamp before every message.
constexpr size_t kStampLength = 9;

} // namespace

LogCapture::LogCapture()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-log-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::close(fd);
    path = pattern;
    if (!LogFile::Get().Open(path.c_str()))
        ADD_FAILURE() << "cannot open the log file " << path;
}

LogCapture::~LogCapture()
{
    LogFile::Get().Close();
    std::remove(path.c_str());
}

std::string LogCapture::Text() const
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LogCapture::Lines() const
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    // A line shorter than the stamp is kept whole, so "12:34:56 Ready" gives "Ready" and "abc"
    // stays "abc".
    while (std::getline(in, line))
        lines.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
    return lines;
}

int LogCapture::Count(const std::string& text) const
{
    // An empty text would be found at the same place again and again, and the loop below would not
    // end.
    if (text.empty())
        return 0;
    const std::string log = Text();
    int count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

int LogCapture::CountLines(const std::string& message) const
{
    int count = 0;
    for (const std::string& line : Lines())
        count += line == message ? 1 : 0;
    return count;
}

int LogCapture::CountLinesWith(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : Lines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}
