#pragma once

#include "platform/seam/Seam.h"

// How the program shows a fatal error after it has been logged, before the process ends with 1: the shell shows its
// box, the tests throw the error back to the test instead. An empty message means the error came without one. The
// host does not return normally from the program's fatal error; one that throws hands the error back to the code
// that raised it, and the program is then no longer terminating. The default host writes the message to the error
// output.
class FatalErrorHost : public Seam<FatalErrorHost>
{
public:
    // Shows the message. Default: "Error: <message>" on the error output (nothing for an empty message).
    virtual void ShowFatalError(const char* message);
};

extern template class Seam<FatalErrorHost>;
