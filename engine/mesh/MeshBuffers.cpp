#include "engine/mesh/MeshBuffers.h"

#include <limits>

#include "core/base/DirectXErrorLog.h"
#include "engine/device/Device.h"

namespace {

// The one way to a buffer: the device must be there and the creation (create, given the place of the new buffer)
// must succeed.
template <class Buffer, class Create>
GfxRef<Buffer> NewBuffer(Create create)
{
    if (!CurrentDevice)
        LogDirectXError(D3DERR_INVALIDCALL);
    GfxRef<Buffer> buffer;
    const GfxResult result = create(buffer.Put());
    if (GfxFailed(result))
        LogDirectXError(result);
    return buffer;
}

} // namespace

GfxRef<GfxVertexBuffer> NewMeshVertexBuffer(uint32_t bytes)
{
    return NewBuffer<GfxVertexBuffer>([bytes](GfxVertexBuffer** made) {
        return CurrentDevice->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_SYSTEMMEM, made);
    });
}

GfxRef<GfxIndexBuffer> NewMeshIndexBuffer(uint32_t bytes)
{
    return NewBuffer<GfxIndexBuffer>([bytes](GfxIndexBuffer** made) {
        return CurrentDevice->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, made);
    });
}

uint32_t MeshBufferBytes(int64_t count, uint32_t elementSize)
{
    const int64_t bytes = count * static_cast<int64_t>(elementSize);
    if (bytes > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        LogDirectXError(E_OUTOFMEMORY);
    return static_cast<uint32_t>(bytes);
}
