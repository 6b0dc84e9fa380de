#pragma once

#include <cstdint>

#include "platform/seam/Seam.h"

// The millisecond clock of the controls' timers (the spin buttons' repeat): the program's clock (TimeMs), a
// clock of their own in tests.
class ControlClock : public Seam<ControlClock>
{
public:
    virtual uint32_t NowMs();
};

extern template class Seam<ControlClock>;
