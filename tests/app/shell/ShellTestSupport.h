#pragma once

// Helpers of the window libraries' tests: a clock the test moves by hand, a main frame that answers what the test
// sets, and the application reset around each test.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "core/base/TimeMs.h"
#include "support/app/AppFixture.h"

// The program's millisecond clock under the test's control: TimeMs answers the time set here.
class FakeClock
{
public:
    FakeClock()
    {
        now = 0;
        SetClockSource(&source);
        InitHighResTimer();
    }
    ~FakeClock()
    {
        SetClockSource(nullptr);
        InitHighResTimer();
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    // TimeMs answers milliseconds (modulo 2^32: set values past it to see the clock wrap).
    void Set(uint64_t milliseconds) { now = milliseconds; }
    void Advance(uint64_t milliseconds) { now += milliseconds; }

    static inline uint64_t now = 0;

private:
    static bool Frequency(uint64_t* ticksPerSecond)
    {
        *ticksPerSecond = 1000;
        return true;
    }
    static uint64_t Counter() { return now; }
    static uint32_t SystemMs() { return static_cast<uint32_t>(now); }
    const ClockSource source{&Frequency, &Counter, &SystemMs};
};

// A main frame whose answers the test sets; it records what it is asked to do.
class FakeMainFrame : public MainFrame
{
public:
    QWidget* GetWidget() override { return nullptr; }
    bool IsSizing() const override { return sizing; }
    bool IsMinimized() const override { return minimized; }
    bool OwnsActiveWindow() const override { return ownsActiveWindow; }
    void SelectViewTab(int command) override { tabs.push_back(command); }
    void UpdateCommandUI() override { ++commandUIUpdates; }
    void PostClose() override { ++closes; }

    bool sizing = false;
    bool minimized = false;
    bool ownsActiveWindow = true;
    std::vector<int> tabs;
    int commandUIUpdates = 0;
    int closes = 0;
};

// A fresh application for each test, as after its construction; the TestControl journal empty.
using ShellFixture = AppFixture;
