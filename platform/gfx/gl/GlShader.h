#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/effect/GfxEffectShader.h"

struct GlCore;

// A compiled GLSL program of one stage; compiled again in a new context.
class GlShader final : public GfxEffectShader
{
public:
    GlShader(std::shared_ptr<GlCore> deviceCore, GfxEffectShaderDesc description);
    ~GlShader() override;

    // Compiles in the current context when needed; false (and the log) when it does not compile.
    bool Ensure();
    uint32_t Name() const { return name; }
    uint64_t Id() const { return id; }
    const std::string& Log() const { return log; }
    bool BelongsTo(const GlCore* deviceCore) const { return core.get() == deviceCore; }

private:
    std::shared_ptr<GlCore> core;
    uint64_t id;
    uint32_t name = 0;
    uint32_t generation = 0;
    bool compiled = false;
    std::string log;
};
