#pragma once

#include <stdexcept>
#include <string>

// Thrown in tests in place of ending the process when the program raises a
// fatal error (Program::Fatal, Program::FatalById). The shared test main installs the
// handler that throws it, so a test can EXPECT_THROW on a fatal path; the
// message is the one the program logged.
class FatalError : public std::runtime_error
{
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// The fatal handler of the tests: throws FatalError with the message.
[[noreturn]] void ThrowFatalError(const char* message);
