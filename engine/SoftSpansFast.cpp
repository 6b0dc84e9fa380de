/*
 * Answers null for any span kind, offering no fast routine.
 */
#include "engine/SoftSpansFast.h"

SpanRoutine GetFastSpanRoutine(SpanKind)
{
    return nullptr;
}
