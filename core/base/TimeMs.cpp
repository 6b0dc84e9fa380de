/*
 * Keeps a 32-bit millisecond count by scaling a counter read from an exchangeable source.
 * InitHighResTimer has to run before the counter counts: until then, and again after
 * SetClockSource, TimeMs passes on the source's own millisecond clock and the two raw readers
 * answer 0. The state is plain globals without a lock.
 */
#include "core/base/TimeMs.h"

#include <chrono>

#include "core/base/TickPath.h"

namespace {

bool SteadyFrequency(uint64_t* ticksPerSecond)
{
    using Period = std::chrono::steady_clock::period;
    static_assert(Period::num == 1, "the steady clock ticks in fractions of a second");
    *ticksPerSecond = static_cast<uint64_t>(Period::den);
    return true;
}

BRELLOW_TICK_PATH uint64_t SteadyCounter()
{
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

uint32_t SystemMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

constexpr ClockSource kSteadyClock = {&SteadyFrequency, &SteadyCounter, &SystemMs};

// Program-wide clock state.
const ClockSource* source = &kSteadyClock;
uint64_t frequency = 0;
uint64_t startCounter = 0;
bool hasCounter = false;

} // namespace

void SetClockSource(const ClockSource* newSource)
{
    source = newSource ? newSource : &kSteadyClock;
    // Frequency and start value belong to the old source, so the counter stays off until
    // InitHighResTimer reads the new one.
    hasCounter = false;
    frequency = 0;
    startCounter = 0;
}

void InitHighResTimer()
{
    uint64_t ticksPerSecond = 0;
    hasCounter = source->queryFrequency(&ticksPerSecond) && ticksPerSecond > 0;
    if (hasCounter) {
        frequency = ticksPerSecond;
        startCounter = source->queryCounter();
    }
}

BRELLOW_TICK_PATH uint32_t TimeMs()
{
    if (!hasCounter)
        return source->systemMs();
    // Exact truncation of elapsed / frequency * 1000 without overflow; the
    // 32-bit result wraps like the system clock does.
    const uint64_t elapsed = source->queryCounter() - startCounter;
    // With 1000000000 ticks a second, 2500000000 elapsed ticks give 2 * 1000 + 500 = 2500;
    // splitting off whole seconds keeps the factor 1000 from overflowing.
    const uint64_t ms = elapsed / frequency * 1000 + elapsed % frequency * 1000 / frequency;
    return static_cast<uint32_t>(ms);
}

uint64_t ReadHighResCounter()
{
    return hasCounter ? source->queryCounter() : 0;
}

uint64_t GetHighResFrequency()
{
    return hasCounter ? frequency : 0;
}
