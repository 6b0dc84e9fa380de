#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/effect/GfxEffectShader.h"

struct GlCore;
class GlShader;

// A linked program of a vertex and a fragment shader, with the uploads its uniforms need.
struct GlProgram
{
    struct Uniform
    {
        int32_t location = -1;
        GfxEffectConstant constant;
        bool fromVertex = true;
    };
    uint32_t name = 0;
    uint32_t generation = 0;
    bool linked = false;
    std::string log;
    std::vector<Uniform> uniforms;
    // The sampler stages the program samples and whether each is a cube map.
    std::vector<std::pair<uint32_t, bool>> samplers;
    int32_t viewportLocation = -1;
    int32_t alphaTestLocation = -1;
    uint64_t uploadedVersion = 0;
};

// The program of a vertex and a fragment shader in the current context: linked (or found) and
// with its uniform table; null when they do not link (the log says why).
GlProgram* GlLinkProgram(GlCore& core, GlShader* vertex, GlShader* fragment, std::string* log);
