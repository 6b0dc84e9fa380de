#pragma once

#include "platform/seam/Seam.h"

// What the log asks of the program on every line: whether the line may stay in the C runtime's buffer (the scene
// holds lines while its walkthrough runs, writing to disk would stall frames) and the local time of day of its
// stamp. The scene installs its own while it exists, tests a clock of their own; until then the default host flushes
// every line and reads the system's local time.
class LogHost : public Seam<LogHost>
{
public:
    // True: the line stays in the buffer. Default: false.
    virtual bool HoldFlush();
    // The local time of day of the stamp. Default: the system's local time.
    virtual void GetTimeOfDay(int& hours, int& minutes, int& seconds);
};

extern template class Seam<LogHost>;
