#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/GfxBacking.h"

struct GlCore;

// What the OpenGL backend keeps beside a vertex or index buffer: its GL buffer, filled again from
// the buffer's bytes when it is drawn from after a write lock (or in a new context).
class GlBufferStore final : public GfxBacking
{
public:
    GlBufferStore(std::shared_ptr<GlCore> deviceCore, uint32_t bufferUsage)
        : core(std::move(deviceCore)), usage(bufferUsage)
    {
    }
    ~GlBufferStore() override;

    void Changed() override { dirty = true; }
    // The GL buffer in the current context, holding the bytes; 0 without a context.
    uint32_t Ensure(const uint8_t* bytes, uint32_t size);

private:
    std::shared_ptr<GlCore> core;
    uint32_t usage;
    bool dirty = true;
    uint32_t name = 0;
    uint32_t generation = 0;
};
