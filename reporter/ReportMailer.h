#pragma once

#include <functional>
#include <string>
#include <vector>

// Hands a report to the desktop's mail program ("xdg-email"), which opens a message with the
// subject, the text, the archive attached and the support address, for the user to send.
class ReportMailer
{
public:
    // Runs a program with an argument vector (no shell) and answers its exit code; tests install
    // one that records.
    using Runner = std::function<int(const std::vector<std::string>& arguments)>;

    // The mail program's argument vector: "--subject", "--body", "--attach" (only with an
    // attachment), then the address. The subject and the attachment path are cut to 517
    // characters, the text to 65534.
    static std::vector<std::string> Arguments(const std::string& address, const std::string& subject,
                                              const std::string& text, const std::string& attachment);

    // True when the mail program reports success; false at once for an empty address.
    static bool Send(const Runner& runner, const std::string& address, const std::string& subject,
                     const std::string& text, const std::string& attachment);

    // The runner of the program: Spawn::Run.
    static int RunProgram(const std::vector<std::string>& arguments);
};
