#pragma once

#include <cstdint>
#include <memory>

#include "engine/Shader.h"

class GfxEffect;
class EffectPool;

// A shader's compiled effect on the graphics layer's effect framework: the
// effect file compiled for the current device into the application's one
// effect pool, so the shared parameters set through one effect are seen by
// every effect. Techniques are addressed by index, parameters by the
// framework's handles.
class FrameworkEffect : public CompiledEffect
{
public:
    // Takes over the reference.
    explicit FrameworkEffect(GfxEffect* compiled);
    ~FrameworkEffect() override;
    FrameworkEffect(const FrameworkEffect&) = delete;
    FrameworkEffect& operator=(const FrameworkEffect&) = delete;

    // The shaders' compiler (see EffectCompiler): null when there is no
    // hardware device or the file is not a valid effect; the framework's
    // messages (errors, programs that do not compile) go to the log.
    static std::unique_ptr<CompiledEffect> Compile(const void* data, uint32_t size, const char* fileName,
                                                   IncludeHandler& includes);
    // Makes Compile the compiler of every shader.
    static void Install();
    // The application's effect pool (made on first use).
    static EffectPool* Pool();
    // Lets go of the pool (the next compilation makes a new one).
    static void ReleasePool();

    int32_t FindNextValidTechnique(int32_t first) override;
    std::string GetTechniqueName(int32_t technique) override;
    int32_t GetPassCount(int32_t technique) override;
    GfxResult SetTechnique(int32_t technique) override;
    void SetStateManager(EffectStateManager* manager) override;
    GfxResult Begin(uint32_t* passes) override;
    GfxResult BeginPass(uint32_t pass) override;
    GfxResult CommitChanges() override;
    GfxResult EndPass() override;
    GfxResult End() override;
    Parameter GetParameterByName(const char* name) override;
    GfxResult SetTexture(Parameter parameter, GfxBaseTexture* texture) override;
    GfxResult SetFloats(Parameter parameter, const float* values, uint32_t count) override;
    GfxResult SetMatrix(Parameter parameter, const float* values) override;
    GfxResult OnLostDevice() override;
    GfxResult OnResetDevice() override;

    GfxEffect* GetFrameworkEffect() const { return effect; }

private:
    GfxEffect* effect;
};
