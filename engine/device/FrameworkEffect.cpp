/*
 * Compiles effect source through the graphics framework and wraps each result as the engine's
 * CompiledEffect. Install hands Compile to Shader as its compiler, and Compile returns a wrapper
 * that owns one framework effect. Effects made here share one parameter pool, created on first
 * use, so a shared value set through one effect reaches the others. Techniques travel as plain
 * indices and are turned into handles at each call, while parameters travel as opaque pointers
 * that hold the handle's number.
 */
#include "engine/device/FrameworkEffect.h"

#include <string>

#include "core/base/Program.h"
#include "engine/device/Device.h"
#include "engine/device/EffectStateManager.h"
#include "platform/gfx/effect/GfxEffect.h"

namespace {

// Null until Pool is first called and again after ReleasePool, so a later Pool call makes a fresh
// one.
GfxEffectPool* applicationPool = nullptr;

// The framework's include service over the shader's include handler.
class IncludeBridge : public GfxEffectInclude
{
public:
    // Keeps a reference, so the handler must outlive the bridge; in Compile the bridge lives on
    // the stack for one call.
    explicit IncludeBridge(IncludeHandler& handler) : includes(handler) {}
    GfxResult Open(GfxEffectIncludeType, const char* fileName, const void*, const void** data, uint32_t* bytes) override
    {
        return includes.Open(fileName ? fileName : "", data, bytes);
    }
    GfxResult Close(const void* data) override { return includes.Close(data); }

private:
    IncludeHandler& includes;
};

// Handles travel as the shaders' opaque parameters; 0 (none) is null.
GfxEffectHandle HandleOf(CompiledEffect::Parameter parameter)
{
    // Undoes the cast in GetParameterByName. The number began as a handle, so narrowing it back
    // loses nothing.
    return static_cast<GfxEffectHandle>(reinterpret_cast<uintptr_t>(parameter));
}

// Every line of a message block to the log.
void LogLines(const std::string& text)
{
    // Empty lines are skipped: for "a\n\nb" the ends found are 1, 2 and 4, and "a" and "b" are
    // logged.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            Program::Log("%s", text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

} // namespace

// Takes over the caller's reference without adding one; the destructor gives it back.
FrameworkEffect::FrameworkEffect(GfxEffect* compiled) : effect(compiled) {}

FrameworkEffect::~FrameworkEffect()
{
    if (effect)
        effect->Release();
}

GfxEffectPool* FrameworkEffect::Pool()
{
    if (!applicationPool)
        applicationPool = GfxEffectPool::Create();
    return applicationPool;
}

void FrameworkEffect::ReleasePool()
{
    if (applicationPool) {
        applicationPool->Release();
        applicationPool = nullptr;
    }
}

void FrameworkEffect::Install()
{
    Shader::SetCompiler(&FrameworkEffect::Compile);
}

std::unique_ptr<CompiledEffect> FrameworkEffect::Compile(const void* data, uint32_t size, const char* fileName,
                                                         IncludeHandler& includes)
{
    // The order matters: the device is tested for null before it is asked anything. A null result
    // tells the shader that compiling failed.
    if (!CurrentDevice || CurrentDevice->IsSoftware() || !CurrentDevice->D3DDevice)
        return nullptr;
    IncludeBridge bridge(includes);
    GfxEffect* compiled = nullptr;
    std::string errors;
    const GfxResult result = GfxEffect::Create(CurrentDevice->D3DDevice, data, size, fileName ? fileName : "effect",
                                               &bridge, 0, Pool(), &compiled, &errors);
    if (GfxFailed(result) || !compiled) {
        LogLines(errors);
        return nullptr;
    }
    // Programs that did not compile invalidate their techniques; say why
    // before the shader reports that no technique is left.
    LogLines(compiled->CompileLog());
    return std::make_unique<FrameworkEffect>(compiled);
}

int32_t FrameworkEffect::FindNextValidTechnique(int32_t first)
{
    // Pass the last result plus one to go on searching. With techniques 0 and 2 of 3 valid, a
    // first of 1 gives 2 and a first of 3 gives -1.
    const int32_t count = static_cast<int32_t>(effect->GetTechniqueCount());
    for (int32_t index = first < 0 ? 0 : first; index < count; ++index) {
        if (GfxSucceeded(effect->ValidateTechnique(effect->GetTechnique(static_cast<uint32_t>(index)))))
            return index;
    }
    return -1;
}

std::string FrameworkEffect::GetTechniqueName(int32_t technique)
{
    GfxEffectTechniqueDesc desc;
    // The sign is tested before the cast, since -1 would turn into index 4294967295.
    if (technique < 0 ||
        GfxFailed(effect->GetTechniqueDesc(effect->GetTechnique(static_cast<uint32_t>(technique)), &desc)))
        return std::string();
    return desc.Name;
}

int32_t FrameworkEffect::GetPassCount(int32_t technique)
{
    GfxEffectTechniqueDesc desc;
    if (technique < 0 ||
        GfxFailed(effect->GetTechniqueDesc(effect->GetTechnique(static_cast<uint32_t>(technique)), &desc)))
        return 0;
    return static_cast<int32_t>(desc.Passes);
}

GfxResult FrameworkEffect::SetTechnique(int32_t technique)
{
    if (technique < 0)
        return D3DERR_INVALIDCALL;
    return effect->SetTechnique(effect->GetTechnique(static_cast<uint32_t>(technique)));
}

void FrameworkEffect::SetStateManager(EffectStateManager* manager)
{
    effect->SetStateManager(manager);
}

GfxResult FrameworkEffect::Begin(uint32_t* passes)
{
    // The flag tells the framework to save no device state at Begin, so End has none to put back.
    return effect->Begin(passes, D3DXFX_DONOTSAVESTATE);
}

GfxResult FrameworkEffect::BeginPass(uint32_t pass)
{
    return effect->BeginPass(pass);
}

GfxResult FrameworkEffect::CommitChanges()
{
    return effect->CommitChanges();
}

GfxResult FrameworkEffect::EndPass()
{
    return effect->EndPass();
}

GfxResult FrameworkEffect::End()
{
    return effect->End();
}

CompiledEffect::Parameter FrameworkEffect::GetParameterByName(const char* name)
{
    return reinterpret_cast<Parameter>(static_cast<uintptr_t>(effect->GetParameterByName(kNoEffectHandle, name)));
}

GfxResult FrameworkEffect::SetTexture(Parameter parameter, GfxBaseTexture* texture)
{
    return effect->SetTexture(HandleOf(parameter), texture);
}

GfxResult FrameworkEffect::SetFloats(Parameter parameter, const float* values, uint32_t count)
{
    // SetValue takes a size in bytes: 4 floats are passed as 16.
    return effect->SetValue(HandleOf(parameter), values, count * static_cast<uint32_t>(sizeof(float)));
}

GfxResult FrameworkEffect::SetMatrix(Parameter parameter, const float* values)
{
    // The floats are read in place as a GfxMatrix, so values must point to a whole matrix in that
    // layout.
    return effect->SetMatrix(HandleOf(parameter), reinterpret_cast<const GfxMatrix*>(values));
}

GfxResult FrameworkEffect::OnLostDevice()
{
    return effect->OnLostDevice();
}

GfxResult FrameworkEffect::OnResetDevice()
{
    return effect->OnResetDevice();
}
