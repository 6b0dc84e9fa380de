/*
 * Never holds a line back, and takes the stamp from the system clock by way of localtime_r.
 */
#include "core/base/LogHost.h"

#include <ctime>

template class Seam<LogHost>;

bool LogHost::HoldFlush()
{
    return false;
}

void LogHost::GetTimeOfDay(int& hours, int& minutes, int& seconds)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    hours = local.tm_hour;
    minutes = local.tm_min;
    seconds = local.tm_sec;
}
