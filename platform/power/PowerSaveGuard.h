#pragma once

#include <cstdint>
#include <memory>

#include "platform/power/ScreenSaverInhibitor.h"

// Counts the holds on the screen saver and the display's power saving: while
// at least one hold is taken the desktop is asked to keep both off, and once
// the last is given back it may use them again. The application owns one
// guard for its whole life; the walkthrough holds it while it runs, and so
// does the finishing of a recorded movie.
//
// Only the Acquire that finds the count exactly 0 asks the inhibitor for its
// hold, and only the Release that brings the count back to exactly 0 (or the
// destructor, while holds are still taken) gives it back, so the inhibitor's
// calls always come in pairs. A Release without an Acquire makes the count
// negative; the Acquire that follows then only brings it back to 0.
class PowerSaveGuard
{
public:
    // A guard over the inhibitor (null: a guard that counts and asks nothing).
    explicit PowerSaveGuard(std::unique_ptr<ScreenSaverInhibitor> inhibitor);
    PowerSaveGuard(const PowerSaveGuard&) = delete;
    PowerSaveGuard& operator=(const PowerSaveGuard&) = delete;
    // Gives a hold that is still taken back.
    ~PowerSaveGuard();

    void Acquire();
    void Release();

    // Holds taken and not given back (negative after unpaired releases).
    int32_t GetCount() const { return count; }
    // Whether the inhibitor's hold is taken now.
    bool IsHolding() const { return count > 0; }

private:
    std::unique_ptr<ScreenSaverInhibitor> inhibitor;
    int32_t count = 0;
};
