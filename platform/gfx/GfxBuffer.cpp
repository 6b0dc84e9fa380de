/*
 * Keeps vertex or index data in system memory and hands out pointers into it. Lock and Unlock
 * share a nesting count and a flag that remembers whether a writing lock was among the open ones;
 * when the last lock ends, that flag decides whether the backing hears of a change. Allocate has
 * to succeed before there are bytes to lock. Paths that change or free existing bytes go through
 * MemoryPixelGuard first.
 */
#include "platform/gfx/GfxBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/memory/MemoryPixelGuard.h"

template <class Interface>
GfxBuffer<Interface>::GfxBuffer(std::shared_ptr<GfxDeviceCore> deviceCore, uint32_t bufferUsage, uint32_t bufferFormat,
                                GfxPool bufferPool, std::unique_ptr<GfxBacking> bufferBacking)
    : GfxResourceBase<Interface>(std::move(deviceCore), bufferPool == D3DPOOL_DEFAULT), usage(bufferUsage),
      format(bufferFormat), pool(bufferPool), backing(std::move(bufferBacking))
{
}

template <class Interface>
GfxBuffer<Interface>::~GfxBuffer()
{
    if (!bytes.empty())
        MemoryPixelGuard::CheckBuffer(bytes.data());
}

template <class Interface>
GfxResult GfxBuffer<Interface>::Allocate(uint32_t length)
{
    if (!bytes.empty())
        MemoryPixelGuard::CheckBuffer(bytes.data());
    return GfxAllocate(bytes, length);
}

template <class Interface>
GfxResourceType GfxBuffer<Interface>::GetType() const
{
    return std::is_same_v<Interface, GfxVertexBuffer> ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
}

template <class Interface>
GfxResult GfxBuffer<Interface>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    const GfxResult r = GfxCheckBufferLock(Size(), usage, offset, &size, flags);
    if (GfxFailed(r))
        return r;
    if (!(flags & D3DLOCK_READONLY) && !bytes.empty())
        MemoryPixelGuard::CheckBuffer(bytes.data());
    // The whole buffer is overwritten, not just the locked range, so nothing written earlier
    // survives a discard.
    if (flags & D3DLOCK_DISCARD)
        std::fill(bytes.begin(), bytes.end(), kGfxDiscardedByte);
    lockCount.fetch_add(1, std::memory_order_relaxed);
    // Read-only locks leave this plain bool alone, which is why several threads may take them at
    // once.
    if (!(flags & D3DLOCK_READONLY))
        writeLocked = true;
    *data = bytes.data() + offset;
    return D3D_OK;
}

template <class Interface>
GfxResult GfxBuffer<Interface>::Unlock()
{
    uint32_t count = lockCount.load(std::memory_order_relaxed);
    do {
        // Tested again after every failed exchange, because count is then reloaded. Without it, a
        // surplus Unlock would wrap the count from 0 to 0xFFFFFFFF.
        if (count == 0)
            return D3DERR_INVALIDCALL;
    } while (!lockCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    // With a read lock nested in a write lock the count goes 2, 1, 0, and Changed is called once,
    // at the step from 1.
    if (count == 1 && writeLocked) {
        writeLocked = false;
        if (backing)
            backing->Changed();
    }
    return D3D_OK;
}

template <class Interface>
GfxResult GfxBuffer<Interface>::GetDesc(Desc* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = Desc{};
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = Size();
    if constexpr (std::is_same_v<Interface, GfxVertexBuffer>)
        desc->FVF = format;
    else
        desc->Format = static_cast<GfxFormat>(format);
    return D3D_OK;
}

template <class Interface>
uint32_t GfxBuffer<Interface>::IndexAt(uint32_t i) const
{
    if (IndexSize() == 4) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 2, 2);
    return v;
}

// The template bodies live in this file, so both instantiations that the header declares extern
// must be made here.
template class GfxBuffer<GfxVertexBuffer>;
template class GfxBuffer<GfxIndexBuffer>;
