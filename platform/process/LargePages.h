#pragma once

#include <cstddef>

// The program's heap in large pages. Each first touch of a 4 KB page of new memory costs the process a fault, and a
// start-up that makes its device's pictures, its textures and their mip levels touches tens of thousands of them;
// on a virtual machine each fault is dearer still. Blocks below 32 MB come from the heap, where freed ones are had
// again instead of being handed back to the system and faulted in anew, and the heap takes the next `reserve` bytes
// at once and asks the system to back them with 2 MB pages: one fault a large page. A system without large pages,
// or one that declines, keeps the ordinary pages; what the program computes is the same either way. Called first
// thing in the program, before other threads start.
void HoldHeapInLargePages(size_t reserve);

// The heap grows past that first stretch by the reserve at a time, and the system maps each new stretch in ordinary
// pages: this advises the stretches grown since the last call for large pages too, from the first stretch's start to
// the heap's end. Cheap while the heap has not grown (it reads the heap's end), and nothing while the heap is not
// held. Work that touches much new memory calls it as it goes (once an object of an open), so that little of a new
// stretch is touched before it is advised; any thread may call it.
void KeepHeapInLargePages();

// Threads other than the first allocate from heaps of their own, which the allocator maps apart in stretches of
// kThreadHeapBytes, each aligned to its size, and the system maps in ordinary pages: this advises the stretch the
// calling thread allocates from now for large pages (on the first thread, it does what KeepHeapInLargePages does).
// Cheap once its stretch is advised, and nothing while the program's heap is not held. Work on worker threads that
// touches much new memory (a batch of pictures each filled by the thread that has its memory) calls it as it goes.
void KeepThreadHeapInLargePages();

// Asks the system to back the whole 2 MB pages of bytes at begin with large pages (memory of the caller's own, mapped
// and not yet touched, so that its first touch takes one fault a large page). Nothing where the system has none.
void AdviseLargePages(void* begin, size_t bytes);

// The size and alignment of a large page.
constexpr size_t kLargePageBytes = size_t(2) << 20;

// The size and alignment of the stretches of the heaps of threads other than the first.
constexpr size_t kThreadHeapBytes = size_t(64) << 20;

// The reserve the program holds at its start: more than the start-up to its first frame uses.
constexpr size_t kStartHeapReserve = size_t(64) << 20;
