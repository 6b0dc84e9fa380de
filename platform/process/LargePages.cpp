#include "platform/process/LargePages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
// Blocks from this size on are mapped on their own, as the allocator's own threshold would reach at most.
constexpr int kMappedBlockBytes = 32 << 20;

// The first whole large page of the held heap (0 while it is not held) and the heap's end when it was last advised.
std::atomic<uintptr_t> heldFrom{0};
std::atomic<uintptr_t> advisedEnd{0};

} // namespace

void AdviseLargePages(void* begin, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = (from + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = (from + bytes) & ~(kLargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

namespace {

void AdviseHeldHeap(uintptr_t end)
{
    advisedEnd.store(end, std::memory_order_relaxed);
    const uintptr_t first = heldFrom.load(std::memory_order_relaxed);
    if (end > first)
        AdviseLargePages(reinterpret_cast<void*>(first), end - first);
}

} // namespace

void HoldHeapInLargePages(size_t reserve)
{
#if defined(M_TOP_PAD) && defined(MADV_HUGEPAGE)
    ::mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    // The heap's free top is handed back once it holds twice the reserve, down to the reserve.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * reserve));
    ::mallopt(M_TOP_PAD, static_cast<int>(reserve));
    // A block larger than the heap's free top (the largest the heap gives) makes it grow now, by the reserve beyond
    // the block; freed, it is part of the stretch advised.
    void* block = std::malloc(static_cast<size_t>(kMappedBlockBytes) - kLargePage);
    if (!block)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(block);
    const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
    std::free(block);
    // The whole large pages of the new stretch.
    heldFrom.store((begin + kLargePage - 1) & ~(kLargePage - 1), std::memory_order_relaxed);
    AdviseHeldHeap(end);
#else
    (void)reserve;
#endif
}

// Called as the objects of a frame's pass update: with the other functions of the frame's tick in the program's code.
[[gnu::hot]] void KeepHeapInLargePages()
{
    if (heldFrom.load(std::memory_order_relaxed) == 0)
        return;
    // A heap that shrank and grew again to the same end between two calls keeps its regrown stretch in ordinary
    // pages: what the program computes is the same either way.
    const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (end != advisedEnd.load(std::memory_order_relaxed))
        AdviseHeldHeap(end);
}

void KeepThreadHeapInLargePages()
{
    if (heldFrom.load(std::memory_order_relaxed) == 0)
        return;
    // Where the calling thread's next small block comes from: below the program's break, the first thread's heap.
    void* probe = std::malloc(1);
    if (!probe)
        return;
    const auto at = reinterpret_cast<uintptr_t>(probe);
    std::free(probe);
    if (at < reinterpret_cast<uintptr_t>(::sbrk(0))) {
        KeepHeapInLargePages();
        return;
    }
    thread_local uintptr_t advised = 0;
    const uintptr_t stretch = at & ~(uintptr_t(kThreadHeapBytes) - 1);
    if (stretch == advised)
        return;
    advised = stretch;
    // The stretch's part not yet given to the heap is advised with the rest: it keeps the advice as the heap grows
    // into it.
    AdviseLargePages(reinterpret_cast<void*>(stretch), kThreadHeapBytes);
}
