#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/gfx/Gfx.h"

// The state manager every effect uses to reach the device: effects send the
// states of their passes through it, and it drops the render, sampler and
// texture-stage states, textures, shaders and vertex formats that the device
// already has, so unchanged states never reach the driver. It only knows what
// passed through it: after Reset every cache entry is unknown and the first
// call of each state reaches the device again.
class EffectStateManager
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
    uint32_t AddRef();
    uint32_t Release();

    // Every cache entry unknown; the device the states go to from now on (its
    // reference is not taken: the hardware device keeps it alive).
    void Reset(GfxDevice* device);
    GfxDevice* GetDevice() const { return device; }

    // Filtered: a value equal to the cached one answers S_OK without reaching
    // the device; otherwise the cache takes the value and the device the call.
    // States, samplers and stages outside the caches go to the device as they are.
    GfxResult SetRenderState(GfxRenderState state, uint32_t value);
    GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value);
    GfxResult SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value);
    GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture);
    GfxResult SetFVF(uint32_t fvf);
    // The programs of the current pass, as opaque ids of the effect framework;
    // `apply` binds them on the device when the id differs from the cached one.
    GfxResult SetVertexShader(uintptr_t shader, GfxResult (*apply)(void* context, uintptr_t shader), void* context);
    GfxResult SetPixelShader(uintptr_t shader, GfxResult (*apply)(void* context, uintptr_t shader), void* context);

    // Passed through unchanged.
    GfxResult SetTransform(GfxTransformType type, const GfxMatrix* matrix);

private:
    ~EffectStateManager() = default;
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
    uintptr_t vertexShader = kUnknown;
    uintptr_t pixelShader = kUnknown;
    uint32_t fvf = kUnknown;
};
