/*
 * Forwards effect state to the graphics device and remembers the last value sent for each cached
 * slot, so a repeat returns S_OK at once. Fixed-function state goes straight to the device, while
 * shaders and their constants go through the program interface obtained from it. Reset chooses the
 * device and forgets what was sent; until it is given one, the state calls return
 * D3DERR_INVALIDCALL.
 */
#include "engine/device/EffectStateManager.h"

#include "platform/gfx/effect/GfxEffectDevice.h"

EffectStateManager::EffectStateManager()
{
    Reset(nullptr);
}

uint32_t EffectStateManager::AddRef()
{
    return refs.fetch_add(1) + 1;
}

uint32_t EffectStateManager::Release()
{
    // fetch_sub yields the count before the decrement, hence the extra 1. The result sits in a
    // local because no member may be read after the delete.
    const uint32_t left = refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

// Needed whenever device state may have changed without passing through here: a stale entry would
// match and swallow a call the device still needs.
void EffectStateManager::Reset(GfxDevice* newDevice)
{
    device = newDevice;
    renderStates.fill(kUnknown);
    samplerStates.fill(kUnknown);
    stageStates.fill(kUnknown);
    textures.fill(nullptr);
    textureKnown.fill(false);
    vertexShader = nullptr;
    pixelShader = nullptr;
    vertexShaderKnown = false;
    pixelShaderKnown = false;
    fvf = kUnknown;
}

GfxResult EffectStateManager::SetRenderState(GfxRenderState state, uint32_t value)
{
    if (!HasDevice())
        return D3DERR_INVALIDCALL;
    // Guards the array index. A state numbered 255 or above skips the cache and is sent on every
    // call.
    if (state < kTypes) {
        if (renderStates[state] == value)
            return S_OK;
        renderStates[state] = value;
    }
    return device->SetRenderState(state, value);
}

GfxResult EffectStateManager::SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value)
{
    if (!HasDevice())
        return D3DERR_INVALIDCALL;
    if (sampler < kStages && type < kTypes) {
        // One flat array holds a row of 255 types per sampler: sampler 2, type 5 is entry 2 * 255
        // + 5 = 515, and the last, sampler 7, type 254, is 2039.
        uint32_t& cached = samplerStates[sampler * kTypes + type];
        if (cached == value)
            return S_OK;
        cached = value;
    }
    return device->SetSamplerState(sampler, type, value);
}

GfxResult EffectStateManager::SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value)
{
    if (!HasDevice())
        return D3DERR_INVALIDCALL;
    if (stage < kStages && type < kTypes) {
        // Same row layout as the sampler cache, indexed by stage.
        uint32_t& cached = stageStates[stage * kTypes + type];
        if (cached == value)
            return S_OK;
        cached = value;
    }
    return device->SetTextureStageState(stage, type, value);
}

GfxResult EffectStateManager::SetTexture(uint32_t stage, GfxBaseTexture* texture)
{
    if (!HasDevice())
        return D3DERR_INVALIDCALL;
    if (stage < kStages) {
        // The flag is tested as well because Reset leaves null in the slot: without it, the first
        // request to unbind a texture would look like a repeat and be dropped.
        if (textureKnown[stage] && textures[stage] == texture)
            return S_OK;
        // Compared by address only; the cache takes no reference to the texture.
        textures[stage] = texture;
        textureKnown[stage] = true;
    }
    return device->SetTexture(stage, texture);
}

GfxResult EffectStateManager::SetFVF(uint32_t value)
{
    if (!HasDevice())
        return D3DERR_INVALIDCALL;
    if (fvf == value)
        return S_OK;
    fvf = value;
    return device->SetFVF(value);
}

GfxEffectDevice* EffectStateManager::Programs() const
{
    // The null test comes first so that the shader and constant setters can cover a missing device
    // and a missing program side with a single check.
    return device ? GfxEffectDevice::Of(device) : nullptr;
}

GfxResult EffectStateManager::SetVertexShader(GfxEffectShader* shader)
{
    GfxEffectDevice* programs = Programs();
    if (!programs)
        return D3DERR_INVALIDCALL;
    // Null is a valid cached value here too, so the flag separates "nothing bound" from "not known
    // yet".
    if (vertexShaderKnown && vertexShader == shader)
        return S_OK;
    vertexShader = shader;
    vertexShaderKnown = true;
    return programs->SetVertexShader(shader);
}

GfxResult EffectStateManager::SetPixelShader(GfxEffectShader* shader)
{
    GfxEffectDevice* programs = Programs();
    if (!programs)
        return D3DERR_INVALIDCALL;
    // Tracked apart from the vertex shader, so a pass that changes just one of the two rebinds
    // just that one.
    if (pixelShaderKnown && pixelShader == shader)
        return S_OK;
    pixelShader = shader;
    pixelShaderKnown = true;
    return programs->SetPixelShader(shader);
}

GfxResult EffectStateManager::SetTransform(GfxTransformType type, const GfxMatrix* matrix)
{
    if (!HasDevice())
        return D3DERR_INVALIDCALL;
    return device->SetTransform(type, matrix);
}

// Constants are not cached in any of these setters: repeated data is uploaded again.
GfxResult EffectStateManager::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    GfxEffectDevice* programs = Programs();
    return programs ? programs->SetVertexShaderConstantF(start, data, count) : D3DERR_INVALIDCALL;
}

GfxResult EffectStateManager::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    GfxEffectDevice* programs = Programs();
    return programs ? programs->SetVertexShaderConstantI(start, data, count) : D3DERR_INVALIDCALL;
}

GfxResult EffectStateManager::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    GfxEffectDevice* programs = Programs();
    return programs ? programs->SetVertexShaderConstantB(start, data, count) : D3DERR_INVALIDCALL;
}

GfxResult EffectStateManager::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    GfxEffectDevice* programs = Programs();
    return programs ? programs->SetPixelShaderConstantF(start, data, count) : D3DERR_INVALIDCALL;
}

GfxResult EffectStateManager::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    GfxEffectDevice* programs = Programs();
    return programs ? programs->SetPixelShaderConstantI(start, data, count) : D3DERR_INVALIDCALL;
}

GfxResult EffectStateManager::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    GfxEffectDevice* programs = Programs();
    return programs ? programs->SetPixelShaderConstantB(start, data, count) : D3DERR_INVALIDCALL;
}
