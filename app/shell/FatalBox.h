#pragma once

#include "core/base/FatalErrorHost.h"

// The box of a fatal error once the program has its windows: the message, the
// caption "Error" (string 1103) and the stop icon, owned by no window. Without
// a Qt Widgets application (or with an empty message) nothing is shown; the
// message is then written to the error output.
void ShowFatalBox(const char* message);

// The program's way of showing a fatal error: ShowFatalBox followed by the end
// of the process with exit code 1 (the log closed, without the teardown).
class FatalBox : public FatalErrorHost
{
public:
    [[noreturn]] void ShowFatalError(const char* message) override;
};
