#pragma once

#include <cstdint>

// The program's millisecond clock: frame timing of the main loop and the
// last-use stamps of resources. It reads a high-resolution counter; where
// there is none it falls back to the system millisecond clock, which does not
// start at 0. The count is 32-bit and wraps (about every 49.7 days): callers
// compare times by unsigned difference.

// Where the clock takes its time from. Tests install their own source.
struct ClockSource
{
    // Ticks per second of the counter; false when there is no counter.
    bool (*queryFrequency)(uint64_t* ticksPerSecond);
    // The counter's current value.
    uint64_t (*queryCounter)();
    // The system millisecond clock used without a counter.
    uint32_t (*systemMs)();
};

// Reads the counter's frequency and its value at start. Called once by the
// application object's constructor, so the clock starts at about 0.
void InitHighResTimer();

// Milliseconds since InitHighResTimer, truncated, modulo 2^32.
uint32_t TimeMs();

// The raw counter and its ticks per second (0 when there is no counter).
uint64_t ReadHighResCounter();
uint64_t GetHighResFrequency();

// Replaces the clock's source (null: the real clock). Call InitHighResTimer
// afterwards to take the new source's start value.
void SetClockSource(const ClockSource* source);
