#pragma once

#include <cstdint>

// The pixels of memory-backend surfaces may be drawn into and read by work on other threads (the software
// device draws a frame on worker threads). Before the calling thread locks, fills, copies into, swaps, reloads or
// frees such pixels, the backend asks the installed guard, which lets that work finish where it touches them.
// None is installed by default; the guard is asked on the thread that installed it only.
class MemoryPixelGuard
{
public:
    virtual ~MemoryPixelGuard() = default;
    // The pixels starting at bits are about to be changed or freed (write) or read.
    virtual void BeforeAccess(const uint8_t* bits, bool write) = 0;

    // The guard of the calling thread's pixel work from now on (in place of any other).
    static void Install(MemoryPixelGuard* guard);
    // No guard from now on, when the guard is the installed one.
    static void Remove(MemoryPixelGuard* guard);
    // Asks the installed guard, when there is one and this is its thread.
    static void Check(const uint8_t* bits, bool write);
};
