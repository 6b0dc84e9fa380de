#pragma once

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// A short wait of a thread that looks again at once for what another thread is about to set: the core is told the
// thread spins, elsewhere the thread gives way.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
