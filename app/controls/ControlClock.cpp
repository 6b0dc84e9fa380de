/*
 * Reads the controls' time from TimeMs through an overridable call.
 */
#include "app/controls/ControlClock.h"

#include "core/base/TimeMs.h"

template class Seam<ControlClock>;

uint32_t ControlClock::NowMs()
{
    return TimeMs();
}
