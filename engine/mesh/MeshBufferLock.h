#pragma once

#include <cstdint>
#include <type_traits>

#include "core/base/DirectXErrorLog.h"
#include "platform/gfx/Gfx.h"

// Keeps a whole vertex or index buffer locked for a scope and tells how many
// bytes it really holds, so that code walking a mesh never reads past its
// buffers whatever counts the mesh carries. A failing lock or description is
// a DirectX error (fatal). A null buffer gives no data and size 0.
//
//   MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
//   const MeshVertex* v = lock.As<MeshVertex>();  // lock.CountOf<MeshVertex>() of them
template <class Buffer>
class MeshBufferLock
{
public:
    MeshBufferLock(Buffer* lockedBuffer, uint32_t flags) { Lock(lockedBuffer, flags); }
    MeshBufferLock(const GfxRef<Buffer>& lockedBuffer, uint32_t flags) : MeshBufferLock(lockedBuffer.Get(), flags) {}
    // A read-only lock; shared: read on several threads at once while nothing writes the buffer, the bytes
    // without a lock when the buffer gives them so (a lock's count is one more thing each thread would write).
    struct ReadOnly
    {
        bool shared = false;
    };
    MeshBufferLock(const GfxRef<Buffer>& readBuffer, ReadOnly read)
    {
        uint32_t held = 0;
        if (const void* bytes = read.shared && readBuffer ? readBuffer->ReadOnlyBytes(&held) : nullptr) {
            data = const_cast<void*>(bytes);
            size = held;
            return;
        }
        Lock(readBuffer.Get(), D3DLOCK_READONLY);
    }
    ~MeshBufferLock()
    {
        if (buffer && data)
            buffer->Unlock();
    }
    MeshBufferLock(const MeshBufferLock&) = delete;
    MeshBufferLock& operator=(const MeshBufferLock&) = delete;

    void* Data() const { return data; }
    // Bytes the buffer holds.
    uint32_t Size() const { return size; }
    template <class T>
    T* As() const
    {
        return static_cast<T*>(data);
    }
    // Whole elements of that type the buffer holds.
    template <class T>
    uint32_t CountOf() const
    {
        return size / static_cast<uint32_t>(sizeof(T));
    }

private:
    using Desc = std::conditional_t<std::is_same_v<Buffer, GfxVertexBuffer>, GfxVertexBufferDesc, GfxIndexBufferDesc>;

    void Lock(Buffer* lockedBuffer, uint32_t flags)
    {
        buffer = lockedBuffer;
        if (!buffer)
            return;
        Desc desc;
        GfxResult result = buffer->GetDesc(&desc);
        if (GfxFailed(result))
            LogDirectXError(result);
        result = buffer->Lock(0, 0, &data, flags);
        if (GfxFailed(result))
            LogDirectXError(result);
        if (!(flags & D3DLOCK_READONLY))
            ++buffer->Writes;
        size = data ? desc.Size : 0;
    }

    Buffer* buffer = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
};
