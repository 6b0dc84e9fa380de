#pragma once

#include <cstdint>

// The clock of the main loop as the rest of the program reads it: the
// millisecond time at the start of the current frame (also the last-use stamp
// of resources), the frame's time step, the running time and the frame count.
// The main loop sets them once per frame; everything else only reads them.
class FrameClock
{
public:
    FrameClock() = delete;

    // Milliseconds of the program clock at the start of the current frame;
    // 0 means never (a resource stamped 0 was never used).
    static uint32_t GetFrameStartTime() { return frameStartTime; }
    static void SetFrameStartTime(uint32_t milliseconds) { frameStartTime = milliseconds; }
    // Seconds of the current frame.
    static float GetTimeStep() { return timeStep; }
    static void SetTimeStep(float seconds) { timeStep = seconds; }
    // Seconds since start: the sum of all time steps (drives wind sway,
    // animation and effects).
    static float GetRunningTime() { return runningTime; }
    static void SetRunningTime(float seconds) { runningTime = seconds; }
    // Number of frames run.
    static uint32_t GetFrameNumber() { return frameNumber; }
    static void SetFrameNumber(uint32_t frame) { frameNumber = frame; }

    // Everything back to 0 (tests).
    static void Reset()
    {
        frameStartTime = 0;
        timeStep = 0.0f;
        runningTime = 0.0f;
        frameNumber = 0;
    }

private:
    static inline uint32_t frameStartTime = 0;
    static inline float timeStep = 0.0f;
    static inline float runningTime = 0.0f;
    static inline uint32_t frameNumber = 0;
};
