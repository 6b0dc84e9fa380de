#pragma once

#include "engine/soft/SoftSpans.h"

// The span routines in a form that works on eight pixels at once with the
// processor's vector instructions, chosen at run time where the processor has
// them. Each gives exactly the pixels, depths and registers of its reference
// routine (SoftSpans.cpp).

// Null when this processor has no fast form of the kind.
SpanRoutine GetFastSpanRoutine(SpanKind kind);

// The fast form for runs of at most kShortRun pixels that leaves the registers
// as they were instead of stepping them past the run (for callers that set
// every register anew for each run); null where there is none.
SpanRoutine GetShortFastSpanRoutine(SpanKind kind);
