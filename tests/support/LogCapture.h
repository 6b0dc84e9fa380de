#pragma once

#include <string>
#include <vector>

// Sends the program's log into a private file for the life of the object (the
// log file open before is closed) and reads back what was written. Each line
// of the file is "hh:mm:ss message".
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Path() const { return path; }
    // The file as written, time stamps included.
    std::string Text() const;
    // Everything logged so far, without the time stamps: one message a line.
    std::vector<std::string> Lines() const;
    // How often the text occurs anywhere in the log.
    int Count(const std::string& text) const;
    // How many messages are exactly the message.
    int CountLines(const std::string& message) const;
    // How many messages hold the text.
    int CountLinesWith(const std::string& text) const;

private:
    std::string path;
};
