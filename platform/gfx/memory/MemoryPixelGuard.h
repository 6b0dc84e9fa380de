#pragma once

#include <cstdint>

#include "platform/seam/Seam.h"

// The pixels of memory-backend surfaces may be drawn into and read by work on other threads (the software
// device draws a frame on worker threads), and the bytes of vertex and index buffers read by it. Before a thread
// locks, fills, copies into, swaps, reloads or frees such pixels, or writes or frees a buffer's bytes, the graphics
// layer asks the installed guard, which lets that work finish where it touches them. The default guard has no such
// work and lets every access go at once; the software device installs its own while it lives.
class MemoryPixelGuard : public Seam<MemoryPixelGuard>
{
public:
    // The pixels starting at bits are about to be changed or freed (write) or read. A guard answers only the
    // thread whose work it guards and lets the others go.
    virtual void BeforeAccess(const uint8_t* bits, bool write);
    // The bytes of a buffer starting at bytes are about to be changed or freed. Likewise.
    virtual void BeforeBufferWrite(const uint8_t* bytes);

    // Asks the installed guard.
    static void Check(const uint8_t* bits, bool write) { Get().BeforeAccess(bits, write); }
    static void CheckBuffer(const uint8_t* bytes) { Get().BeforeBufferWrite(bytes); }
};

extern template class Seam<MemoryPixelGuard>;
