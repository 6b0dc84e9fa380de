#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The kernel's account of this process's resident memory, for tests and benchmarks that bound what an operation
// holds at its peak: reset the peak, note the resident size, run the operation, and read the peak.

// "VmRSS" (resident now) or "VmHWM" (its peak) of /proc/self/status, in kB; -1 when it is not there.
inline long ResidentKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Sets the peak back to the present resident size, so the next peak tells what came after; false when the
// kernel does not allow it. The heap's free pages go back to the kernel first: memory an earlier operation freed
// but the allocator kept resident would otherwise be reused unseen, and the next peak would read low.
inline bool ResetPeakResident()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}
