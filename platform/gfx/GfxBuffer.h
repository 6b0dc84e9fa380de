#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/gfx/GfxBacking.h"
#include "platform/gfx/GfxResourceBase.h"

// The vertex and index buffers of every backend: the bytes in system memory that Lock hands out
// (nested locks, range and flag checks, discarded memory filled with a marker), the usage, pool
// and format the buffer was made with, and what a backend keeps beside it (GfxBacking: the OpenGL
// buffer, told when a write lock ends). Interface is GfxVertexBuffer or GfxIndexBuffer.
template <class Interface>
class GfxBuffer final : public GfxResourceBase<Interface>
{
public:
    using Desc =
        std::conditional_t<std::is_same_v<Interface, GfxVertexBuffer>, GfxVertexBufferDesc, GfxIndexBufferDesc>;

    // format: the vertex format (FVF) of a vertex buffer, the index format of an index buffer.
    GfxBuffer(std::shared_ptr<GfxDeviceCore> deviceCore, uint32_t bufferUsage, uint32_t bufferFormat,
              GfxPool bufferPool, std::unique_ptr<GfxBacking> bufferBacking);
    // Work that reads the bytes is let finish first (MemoryPixelGuard).
    ~GfxBuffer() override;

    // The bytes of the buffer, all zero; E_OUTOFMEMORY when they cannot be had.
    GfxResult Allocate(uint32_t length);

    GfxResourceType GetType() const override;
    // offset and size in bytes; size 0 (with offset 0) locks the rest of the buffer. Locks nest. Before a lock
    // that may write, work that reads the bytes is let finish (MemoryPixelGuard).
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    GfxResult Unlock() override;
    GfxResult GetDesc(Desc* desc) override;
    const void* ReadOnlyBytes(uint32_t* size) const override
    {
        *size = Size();
        return bytes.data();
    }

    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    const uint8_t* Bytes() const { return bytes.data(); }
    uint32_t Usage() const { return usage; }
    GfxBacking* Backing() const { return backing.get(); }

    // Index buffers: bytes per index, whole indices held, and the index at a position (inside
    // the count).
    uint32_t IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    uint32_t IndexCount() const { return Size() / IndexSize(); }
    uint32_t IndexAt(uint32_t i) const;

private:
    std::vector<uint8_t> bytes;
    uint32_t usage;
    uint32_t format;
    GfxPool pool;
    std::unique_ptr<GfxBacking> backing;
    // Read-only locks may be taken and let go on several threads at once (rays tested against a mesh on each).
    std::atomic<uint32_t> lockCount{0};
    bool writeLocked = false;
};

using GfxVertexBufferOf = GfxBuffer<GfxVertexBuffer>;
using GfxIndexBufferOf = GfxBuffer<GfxIndexBuffer>;

extern template class GfxBuffer<GfxVertexBuffer>;
extern template class GfxBuffer<GfxIndexBuffer>;
