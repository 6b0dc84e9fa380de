#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/effect/GfxEffectDevice.h"
#include "platform/gfx/effect/GfxEffectStateHook.h"

// The state manager every effect uses to reach the device: effects send the
// states of their passes through it, and it drops the render, sampler and
// texture-stage states, textures, shaders and vertex formats that the device
// already has, so unchanged states never reach the driver. It only knows what
// passed through it: after Reset every cache entry is unknown and the first
// call of each state reaches the device again. Effects reach it through the
// graphics layer's state hook; programs and their constants go to the
// device's program side.
class EffectStateManager : public GfxEffectStateHook
{
public:
    static constexpr uint32_t kStages = 8;
    static constexpr uint32_t kTypes = 255;
    // A cache entry that matches no value the device was given.
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    // Reference count 1, every cache unknown, no device.
    EffectStateManager();
    EffectStateManager(const EffectStateManager&) = delete;
    EffectStateManager& operator=(const EffectStateManager&) = delete;

    // Counted like the graphics objects: Release deletes the manager at 0.
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Every cache entry unknown; the device the states go to from now on (its
    // reference is not taken: the hardware device keeps it alive).
    void Reset(GfxDevice* device);
    GfxDevice* GetDevice() const { return device; }

    // Filtered: a value equal to the cached one answers S_OK without reaching
    // the device; otherwise the cache takes the value and the device the call.
    // States, samplers and stages outside the caches go to the device as they are.
    GfxResult SetRenderState(GfxRenderState state, uint32_t value) override;
    GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value) override;
    GfxResult SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value);
    GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture) override;
    GfxResult SetFVF(uint32_t fvf);
    // The programs of the current pass: bound on the device's program side
    // when they differ from the cached ones.
    GfxResult SetVertexShader(GfxEffectShader* shader) override;
    GfxResult SetPixelShader(GfxEffectShader* shader) override;

    // Passed through unchanged.
    GfxResult SetTransform(GfxTransformType type, const GfxMatrix* matrix);
    GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    GfxResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    GfxResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    GfxResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    GfxResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;

private:
    ~EffectStateManager() override = default;
    // The device's program side, or null.
    GfxEffectDevice* Programs() const;
    // The device, or a failing call when there is none.
    bool HasDevice() const { return device != nullptr; }

    std::atomic<uint32_t> refs{1};
    GfxDevice* device = nullptr;
    std::array<uint32_t, kTypes> renderStates{};
    std::array<uint32_t, kStages * kTypes> samplerStates{};
    std::array<uint32_t, kStages * kTypes> stageStates{};
    std::array<GfxBaseTexture*, kStages> textures{};
    // Whether each texture entry is known (a null texture is a value too).
    std::array<bool, kStages> textureKnown{};
    // The programs last bound; known only once a program went through.
    GfxEffectShader* vertexShader = nullptr;
    GfxEffectShader* pixelShader = nullptr;
    bool vertexShaderKnown = false;
    bool pixelShaderKnown = false;
    uint32_t fvf = kUnknown;
};
