#pragma once

// The box of a fatal error once the program has its windows: the message, the
// caption "Error" (string 1103) and the stop icon, owned by no window. Without
// a Qt Widgets application (or with an empty message) nothing is shown; the
// message is then written to the error output.
void ShowFatalBox(const char* message);
// Makes the program's fatal-error handler ShowFatalBox followed by the end of
// the process with exit code 1 (the log closed, without the teardown).
void InstallFatalBox();
