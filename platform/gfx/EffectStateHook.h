#pragma once

#include <cstdint>

#include "platform/gfx/EffectShader.h"
#include "platform/gfx/Gfx.h"

// The state-manager hook of effects: once installed (GfxEffect::SetStateManager), every state an
// effect sets on its device goes through these calls instead, so the owner can drop what is
// already set. An implementation passes the calls on to the device (GfxDevice for the states and
// textures, EffectDevice::Of(device) for programs and constants) and answers the device's result.
// Counted like every object of the layer; an effect holds a reference while the hook is installed.
class EffectStateHook : public GfxObject
{
public:
    virtual GfxResult SetRenderState(GfxRenderState state, uint32_t value) = 0;
    virtual GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value) = 0;
    virtual GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture) = 0;
    virtual GfxResult SetVertexShader(EffectShader* shader) = 0;
    virtual GfxResult SetPixelShader(EffectShader* shader) = 0;
    virtual GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual GfxResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual GfxResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;

protected:
    EffectStateHook() = default;
    ~EffectStateHook() override = default;
};
