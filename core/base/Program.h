#pragma once

#include <cstdarg>
#include <string>

// The services of the running program that every layer reaches: its log lines,
// its fatal errors and the terminating flag that both set. They need only the
// log file and the string table, so they sit at the bottom; the application
// object offers them under its own names (App::Log, App::Fatal) as forwards.
class Program
{
public:
    Program() = delete;

    // Formats the message (cut to 4096 bytes) and writes it as one log line;
    // nothing while terminating.
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Sets terminating, logs the message ("Terminating without message" when
    // it is empty), shows it through the installed FatalErrorHost (the default
    // one writes it to stderr) and ends the process with exit code 1, the log and the buffered output flushed but
    // no destructor of a static run (they would free what the objects still hold). A fatal error while
    // the program is already terminating (during a fatal error or the
    // teardown) ends the process at once, logging and showing nothing more.
    [[noreturn]] static void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Fatal with the text of string id formatted with argument; the result is
    // shown unchanged, never read as a format.
    [[noreturn]] static void FatalById(int id, const char* argument);
    // Log and Fatal with their arguments already gathered (for forwards).
    static void LogV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
    [[noreturn]] static void FatalV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
    // The text of string id with argument put in place of its "%s" ("%%" is a
    // percent sign; no other directive is expanded). A null argument inserts
    // the empty text; an id without a string gives the empty text.
    static std::string FormatStringResource(int id, const char* argument);

    // Set by a fatal error and by the teardown; from then on no log lines, no
    // message boxes and no mouse movement.
    static bool IsTerminating() { return terminating; }
    // The teardown sets it before it deletes the objects; tests clear it.
    static void SetTerminating(bool value) { terminating = value; }

private:
    [[noreturn]] static void FatalText(const char* message);

    static inline bool terminating = false;
};
