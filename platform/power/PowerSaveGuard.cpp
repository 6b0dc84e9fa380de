/*
 * Drives the inhibitor from a plain counter without a lock, so calls from several threads must be
 * serialised by the caller.
 */
#include "platform/power/PowerSaveGuard.h"

#include <utility>

PowerSaveGuard::PowerSaveGuard(std::unique_ptr<ScreenSaverInhibitor> screenSaver) : inhibitor(std::move(screenSaver)) {}

PowerSaveGuard::~PowerSaveGuard()
{
    if (count > 0) {
        count = 0;
        if (inhibitor)
            inhibitor->Uninhibit();
    }
}

void PowerSaveGuard::Acquire()
{
    if (count++ == 0 && inhibitor)
        inhibitor->Inhibit();
}

void PowerSaveGuard::Release()
{
    if (--count == 0 && inhibitor)
        inhibitor->Uninhibit();
}
