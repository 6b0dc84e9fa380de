/*
 * Reads facts about the running process from Linux's /proc and turns the compiler's date and time
 * texts into one stamp. The folder is cut from the resolved program path, and the debugger check
 * passes the status text to a separate parser that works on text alone. The stamp checks the shape
 * of its texts before it cuts numbers out of them, then computes the weekday, which they lack.
 * Failures come back as an empty string or false.
 */
#include "platform/process/Process.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Leading blanks are allowed, but the number must reach the end of the text: " 8" gives 8, while
// "8 " and an empty text fail.
bool ReadNumber(std::string_view text, int& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Day of the week of a date of the proleptic Gregorian calendar, 0 = Sunday
// (days counted from 1970-01-01, a Thursday).
int Weekday(int year, int month, int day)
{
    // Years are counted from March, so a leap day comes last in its year and shifts no later
    // month; January and February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = static_cast<long>(era) * 146097 + dayOfEra - 719468;
    // 8 November 2005 is day 13095, remainder 5, and (5 + 11) % 7 = 2, Tuesday. The 11 is
    // Thursday's 4 plus 7, which keeps the sum positive for days before 1970, whose remainder can
    // be negative.
    return static_cast<int>(((days % 7) + 11) % 7);
}

} // namespace

std::string Process::ProgramPath()
{
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    // readlink writes no terminating zero, so the length it returned bounds the text.
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string Process::ProgramFolder()
{
    const std::string program = ProgramPath();
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

bool Process::IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    if (!status)
        return false;
    std::ostringstream text;
    text << status.rdbuf();
    return StatusShowsTracer(text.str());
}

bool Process::StatusShowsTracer(std::string_view statusText)
{
    constexpr std::string_view kKey = "TracerPid:";
    size_t start = 0;
    while (start < statusText.size()) {
        size_t end = statusText.find('\n', start);
        if (end == std::string_view::npos)
            end = statusText.size();
        std::string_view line = statusText.substr(start, end - start);
        if (line.substr(0, kKey.size()) == kKey) {
            line.remove_prefix(kKey.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            // ReadNumber refuses anything after the digits, so a trailing blank or CR left here
            // would make a traced process look untraced.
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
                line.remove_suffix(1);
            int pid = 0;
            return ReadNumber(line, pid) && pid != 0;
        }
        start = end + 1;
    }
    return false;
}

std::string Process::FormatBuildStamp(std::string_view date, std::string_view time)
{
    // "Mmm dd yyyy" (the day padded with a blank) and "hh:mm:ss".
    if (date.size() != 11 || date[3] != ' ' || date[6] != ' ' || time.size() != 8 || time[2] != ':' || time[5] != ':')
        return {};
    int month = 0;
    while (month < 12 && date.substr(0, 3) != kMonths[static_cast<size_t>(month)])
        ++month;
    int day = 0;
    int year = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // The month test comes first because 12 means no name matched and would index past kMonths.
    // ReadNumber accepts a minus sign, hence the lower bounds.
    if (month == 12 || !ReadNumber(date.substr(4, 2), day) || !ReadNumber(date.substr(7, 4), year) ||
        !ReadNumber(time.substr(0, 2), hours) || !ReadNumber(time.substr(3, 2), minutes) ||
        !ReadNumber(time.substr(6, 2), seconds) || day < 1 || day > 31 || hours > 23 || minutes > 59 || seconds > 60 ||
        hours < 0 || minutes < 0 || seconds < 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d",
                  kWeekdays[static_cast<size_t>(Weekday(year, month + 1, day))], kMonths[static_cast<size_t>(month)],
                  day, hours, minutes, seconds, year);
    return text;
}
