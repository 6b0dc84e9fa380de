/*
 * Prints a fatal error to stderr, or nothing when its text is empty.
 */
#include "core/base/FatalErrorHost.h"

#include <cstdio>

template class Seam<FatalErrorHost>;

void FatalErrorHost::ShowFatalError(const char* message)
{
    // No message, no box.
    if (*message)
        std::fprintf(stderr, "Error: %s\n", message);
}
