#include "core/base/Program.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/base/FatalErrorHost.h"
#include "core/base/LogFile.h"
#include "platform/resources/StringTable.h"

namespace {

// Log and fatal messages are formatted into buffers of this size; longer
// messages are cut.
constexpr size_t kMessageSize = 4096;

} // namespace

void Program::Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogV(format, arguments);
    va_end(arguments);
}

void Program::LogV(const char* format, va_list arguments)
{
    if (terminating || !format)
        return;
    char text[kMessageSize];
    std::vsnprintf(text, sizeof text, format, arguments);
    LogFile::Get().Write(text);
}

void Program::Fatal(const char* format, ...)
{
    char text[kMessageSize];
    text[0] = '\0';
    if (format && *format) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
    }
    FatalText(text);
}

void Program::FatalV(const char* format, va_list arguments)
{
    char text[kMessageSize];
    text[0] = '\0';
    if (format && *format)
        std::vsnprintf(text, sizeof text, format, arguments);
    FatalText(text);
}

void Program::FatalById(int id, const char* argument)
{
    std::string text = FormatStringResource(id, argument);
    FatalText(text.c_str());
}

void Program::FatalText(const char* message)
{
    if (terminating) {
        // A fatal error while one is being reported, or during the teardown:
        // the process is ending already. Returning is not possible for a
        // caller that relies on the error never coming back, and running the
        // exit sequence a second time is not allowed, so end it here, without another report; the first error's
        // line may still be held in the log, so it reaches the disk first.
        LogFile::Get().Flush();
        std::_Exit(1);
    }
    terminating = true;

    if (!message || !*message) {
        LogFile::Get().Write("Terminating without message");
        message = "";
    } else {
        LogFile::Get().Write(message);
    }
    // On the disk before the box: the process may end while the box is up.
    LogFile::Get().Flush();

    try {
        FatalErrorHost::Get().ShowFatalError(message);
    } catch (...) {
        // The handler gave the error back to its caller: the program goes on.
        terminating = false;
        throw;
    }
    // The process ends without the destructors of the statics: they would take the program down in the order the
    // statics happened to be made (the registries' models before the objects that hold them) over whatever state
    // the error found. What has to reach the disk is the log and the buffered output.
    LogFile::Get().Flush();
    std::fflush(nullptr);
    std::_Exit(1);
}

std::string Program::FormatStringResource(int id, const char* argument)
{
    const std::string format = LoadString(id);
    std::string text;
    text.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (argument)
                    text += argument;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}
