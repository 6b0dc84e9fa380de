#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

class QOpenGLFunctions_3_3_Core;

// Turns the graphics layer's render and sampler states into OpenGL's: depth, culling, fill,
// blending, stencil, colour writes, depth bias, multisampling and point size; addressing,
// filtering, level of detail and anisotropy of a sampler object.
class GlPipelineState
{
public:
    using RenderStates = std::array<uint32_t, kGfxStateLimit>;
    using SamplerStates = std::array<uint32_t, 14>;
    // The render state of the constant blend colour (all ones after a reset).
    static constexpr uint32_t kBlendFactorState = 193;

    // The render states over the viewport; depthFormat: the bound depth buffer's format (depth
    // bias counts its steps), UNKNOWN without one.
    static void ApplyRenderStates(QOpenGLFunctions_3_3_Core& f, const RenderStates& states, const GfxViewport& viewport,
                                  GfxFormat depthFormat);
    // One sampler's states into a sampler object; maxAnisotropy 0 without anisotropic filtering.
    static void ApplySampler(QOpenGLFunctions_3_3_Core& f, uint32_t sampler, const SamplerStates& states,
                             float maxAnisotropy);
    // The OpenGL primitive mode of a primitive type.
    static uint32_t PrimitiveMode(GfxPrimitiveType type);
};
