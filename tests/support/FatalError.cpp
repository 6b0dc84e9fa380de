/*
 * Raises a fatal error as an exception, taking a null message as empty.
 */
#include "support/FatalError.h"

void ThrowFatalError(const char* message)
{
    throw FatalError(message ? message : "");
}
