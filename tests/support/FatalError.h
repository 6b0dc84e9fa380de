#pragma once

#include <stdexcept>
#include <string>

#include "core/base/FatalErrorHost.h"

// Thrown in tests in place of ending the process when the program raises a
// fatal error (Program::Fatal, Program::FatalById). The shared test main installs the
// handler that throws it, so a test can EXPECT_THROW on a fatal path; the
// message is the one the program logged.
class FatalError : public std::runtime_error
{
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// Throws FatalError with the message.
[[noreturn]] void ThrowFatalError(const char* message);

// The fatal-error host of the tests (the shared test main installs it): throws FatalError with the message.
class ThrowingFatalErrorHost : public FatalErrorHost
{
public:
    [[noreturn]] void ShowFatalError(const char* message) override { ThrowFatalError(message); }
};
