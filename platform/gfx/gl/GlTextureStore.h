#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxBacking.h"
#include "platform/gfx/GfxTextureBase.h"
#include "platform/gfx/gl/GlFormat.h"

struct GlCore;

// What the OpenGL backend keeps beside a plain or cube texture: its levels in system memory (when
// the pool or usage keeps them there) and its GL texture, made and brought up to date on use.
class GlTextureStore final : public GfxBacking
{
public:
    GlTextureStore(std::shared_ptr<GlCore> deviceCore, const GfxTextureShape& textureShape);
    ~GlTextureStore() override;

    GfxResult Allocate();
    // Brings the GL texture into the current context and up to date; false without a context.
    bool Ensure();
    uint32_t Target() const;
    uint32_t FaceTarget(uint32_t face) const;
    uint32_t Name() const { return name; }

    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, shape.width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, shape.height >> level); }
    // The system-memory copy of a level; null when the texture has none.
    std::vector<uint8_t>* Shadow(uint32_t face, uint32_t level);
    void MarkDirty(uint32_t face, uint32_t level);
    bool Shadowed() const { return shadowed; }
    const GlFormat& Layout() const { return gl; }
    const std::shared_ptr<GlCore>& Core() const { return core; }

private:
    void Upload(uint32_t face, uint32_t level, bool allocate);

    std::shared_ptr<GlCore> core;
    GfxTextureShape shape;
    GlFormat gl;
    bool shadowed = false;
    std::vector<std::vector<uint8_t>> shadow; // face * levels + level
    std::vector<bool> dirty;
    bool anyDirty = false;
    uint32_t name = 0;
    uint32_t generation = 0;
};
