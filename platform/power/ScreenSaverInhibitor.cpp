/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "platform/power/ScreenSaverInhibitor.h"

ScreenSaverInhibitor::~ScreenSaverInhibitor() = default;
