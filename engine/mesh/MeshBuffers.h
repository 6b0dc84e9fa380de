#pragma once

#include <cstdint>

#include "platform/gfx/Gfx.h"

// The buffers of meshes and of the surfaces kept as meshes are (water, terrain tiles): vertex buffers and 16-bit
// index buffers in system memory, made through the current device, so that bounds, picking and the surfaces' own
// updates lock and read them directly. Without a current device, or when the device cannot make one, it is a
// DirectX error (fatal).
GfxRef<GfxVertexBuffer> NewMeshVertexBuffer(uint32_t bytes);
GfxRef<GfxIndexBuffer> NewMeshIndexBuffer(uint32_t bytes);

// The byte length of count elements of that size; a length no buffer can have is an out-of-memory failure of the
// device call.
uint32_t MeshBufferBytes(int64_t count, uint32_t elementSize);
