/*
 * Turns a report into an xdg-email command line and takes exit code 0 as success; the runner
 * passed to Send decides how the command is run.
 */
#include "reporter/ReportMailer.h"

#include "platform/process/Spawn.h"

namespace {

// Cut to at most limit bytes, never inside a UTF-8 sequence.
std::string Cut(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // text[end] is the first byte dropped; while it continues a sequence, the cut moves back to
    // the lead byte. "abcé" is five bytes, so a limit of 4 falls inside "é" and leaves "abc".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::vector<std::string> ReportMailer::Arguments(const std::string& address, const std::string& subject,
                                                 const std::string& text, const std::string& attachment)
{
    std::vector<std::string> arguments = {"xdg-email", "--subject", Cut(subject, 517), "--body", Cut(text, 65534)};
    if (!attachment.empty()) {
        arguments.push_back("--attach");
        arguments.push_back(Cut(attachment, 517));
    }
    arguments.push_back(address);
    return arguments;
}

bool ReportMailer::Send(const Runner& runner, const std::string& address, const std::string& subject,
                        const std::string& text, const std::string& attachment)
{
    // Calling an empty std::function would throw, so a missing runner counts as a failure here.
    if (address.empty() || !runner)
        return false;
    return runner(Arguments(address, subject, text, attachment)) == 0;
}

int ReportMailer::RunProgram(const std::vector<std::string>& arguments)
{
    return Spawn::Run(arguments);
}
