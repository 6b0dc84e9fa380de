/*
 * Compiles effect files and passes drawing calls on to the compiled result. Load reads a file
 * through Compile, whose includes go through IncludeHandler, and takes the first technique the
 * hardware can run; a file that yields no effect is replaced by the default one. Begin loads the
 * shader if needed, while BeginPass, CommitChanges, EndPass and End work on the effect as it
 * stands, so Begin has to come first. The installed compiler and the trial flag are file-wide and
 * apply to every shader.
 */
#include "engine/device/Shader.h"

#include <algorithm>

#include "core/base/DirectXErrorLog.h"
#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/Matrix.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/device/HwDevice.h"
#include <utility>

// ---- IncludeHandler ----

IncludeHandler::~IncludeHandler() = default;

std::string IncludeHandler::IncludePath(std::string_view fileName)
{
    // Only the base name and extension count: includes always come from the
    // shader folder, whatever folder the effect names.
    const size_t slash = fileName.find_last_of("\\/");
    // A name without a separator is used whole; "..\common\light.fxh" is cut to "light.fxh" and
    // read as "data\shader\light.fxh".
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    std::string path(kShaderFolder);
    path.append(fileName);
    return path;
}

// The answered bytes belong to the stream kept in the includes list, so they last until Close or
// the end of the handler. Growth of the list moves only the owning pointers, not the streams, and
// earlier answers stay valid.
GfxResult IncludeHandler::Open(std::string_view fileName, const void** data, uint32_t* size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!data || !size)
        return E_FAIL;
    const std::string path = IncludePath(fileName);
    for (const OpenInclude& include : includes) {
        if (EqualsNoCase(include.path, path)) {
            *data = include.stream->GetData();
            *size = include.stream->GetSize();
            return S_OK;
        }
    }
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(path, true) : nullptr;
    if (!stream)
        return E_FAIL;
    *data = stream->GetData();
    *size = stream->GetSize();
    includes.push_back(OpenInclude{path, std::move(stream)});
    return S_OK;
}

GfxResult IncludeHandler::Close(const void* data)
{
    auto found = std::find_if(includes.begin(), includes.end(),
                              [data](const OpenInclude& include) { return include.stream->GetData() == data; });
    // A pointer that matches no open include releases nothing, and the answer is still S_OK.
    if (found != includes.end())
        includes.erase(found);
    return S_OK;
}

// ---- Shader ----

namespace {

EffectCompiler installedCompiler = nullptr;
bool inTrial = false;

// A failing effect call ends the program like every failing device call.
void Check(GfxResult result)
{
    if (GfxFailed(result))
        LogDirectXError(result);
}

} // namespace

EffectCompiler Shader::SetCompiler(EffectCompiler compiler)
{
    return std::exchange(installedCompiler, compiler);
}

// Keeps the old flag so that scopes can nest: an outer scope saves false and an inner one true, so
// the inner one's end leaves the trial on and the outer one's end turns it off.
Shader::TrialScope::TrialScope() : previous(std::exchange(inTrial, true)) {}

Shader::TrialScope::~TrialScope()
{
    inTrial = previous;
}

// Inside a trial the message is only logged, and the fields are reset so that no effect or
// technique from the failed attempt is left behind.
bool Shader::Fail(bool noDefault, const char* file)
{
    if (noDefault) {
        if (!inTrial)
            Program::Fatal("Unable to load shader %s", file);
        Program::Log("Unable to load shader %s", file);
    } else {
        if (!inTrial)
            Program::Fatal("Shader %s does not contain any valid techniques for the current hardware.", file);
        Program::Log("Shader %s does not contain any valid techniques for the current hardware.", file);
    }
    effect.reset();
    technique = -1;
    loadedOwnFile = false;
    failed = true;
    lastUse = 0;
    return false;
}

Shader::Shader(std::string_view fileName) : Resource(fileName)
{
    Load();
}

Shader::~Shader()
{
    effect.reset();
    lastUse = 0;
}

void Shader::ReleaseDeviceObjects()
{
    if (effect)
        effect->OnLostDevice();
}

void Shader::RestoreDeviceObjects()
{
    if (!IsLoaded())
        Load();
    else if (effect)
        effect->OnResetDevice();
}

std::unique_ptr<CompiledEffect> Shader::Compile(const std::string& file, IncludeHandler& includes)
{
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(file, true) : nullptr;
    // Without a compiler or a current device the answer is null, the same as for a missing file,
    // so Load then goes on to the default effect.
    if (!stream || !installedCompiler || !CurrentDevice)
        return nullptr;
    // The stream is released when this returns, compiled or not.
    return installedCompiler(stream->GetData(), stream->GetSize(), file.c_str(), includes);
}

void Shader::UseTechnique(int32_t chosen, bool logName)
{
    technique = chosen;
    if (logName)
        Program::Log("    ... using technique %s", effect->GetTechniqueName(chosen).c_str());
    if (EffectStateManager* manager = HwDevice::CurrentStateManager())
        effect->SetStateManager(manager);
    // A failure here is only logged, unlike the calls that go through Check, and the chosen index
    // stays recorded.
    const GfxResult result = effect->SetTechnique(chosen);
    if (GfxFailed(result))
        Program::Log("DirectX error %XH: %s", static_cast<unsigned>(result), GfxResultText(result));
}

void Shader::Load()
{
    Program::Log("Compiling %s", name.c_str());
    loadedOwnFile = false;
    failed = false;
    effect.reset();
    technique = -1;
    IncludeHandler includes;

    effect = Compile(name, includes);
    if (effect) {
        const int32_t chosen = effect->FindNextValidTechnique(0);
        // A file that compiles but has no runnable technique fails here; the default is tried only
        // when Compile gave no effect.
        if (chosen < 0)
            return static_cast<void>(Fail(false, name.c_str()));
        UseTechnique(chosen, true);
        loadedOwnFile = true;
    }

    if (!loadedOwnFile) {
        Program::Log("Shader %s not found, loading default", name.c_str());
        effect = Compile(kDefaultShaderFile, includes);
        if (!effect)
            return static_cast<void>(Fail(true, kDefaultShaderFile));
        const int32_t chosen = effect->FindNextValidTechnique(0);
        if (chosen < 0)
            return static_cast<void>(Fail(false, kDefaultShaderFile));
        UseTechnique(chosen, false);
    }
    // Loaded, even when the default stands in.
    const uint32_t now = FrameClock::GetFrameStartTime();
    // Unload and Fail write 0 to mark a shader that is not loaded, so a clock reading of 0 is
    // stored as 1 to keep the two apart.
    lastUse = now != 0 ? now : 1;
}

void Shader::Unload()
{
    effect.reset();
    technique = -1;
    lastUse = 0;
}

void Shader::UseEffect()
{
    Use();
}

int32_t Shader::GetPassCount()
{
    UseEffect();
    return effect ? effect->GetPassCount(technique) : 0;
}

int32_t Shader::Begin()
{
    UseEffect();
    uint32_t passes = 0;
    Check(effect->Begin(&passes));
    return static_cast<int32_t>(passes);
}

void Shader::BeginPass(int32_t pass)
{
    Check(effect->BeginPass(static_cast<uint32_t>(pass)));
}

void Shader::CommitChanges()
{
    Check(effect->CommitChanges());
}

void Shader::EndPass()
{
    Check(effect->EndPass());
}

void Shader::End()
{
    Check(effect->End());
}

Shader::Parameter Shader::GetParameterByName(const char* parameterName)
{
    UseEffect();
    return effect->GetParameterByName(parameterName);
}

void Shader::SetTexture(Parameter parameter, GfxBaseTexture* texture)
{
    Check(effect->SetTexture(parameter, texture));
}

void Shader::SetFloats(Parameter parameter, const float* values, uint32_t count)
{
    Check(effect->SetFloats(parameter, values, count));
}

void Shader::SetMatrix(Parameter parameter, const Matrix& matrix)
{
    // Passes the address of the first element, from which the effect reads 16 floats, so the
    // matrix elements must lie in memory without gaps.
    Check(effect->SetMatrix(parameter, &matrix._11));
}

std::string Shader::GetTechniqueName() const
{
    // Does not load the shader, unlike GetPassCount and Begin.
    return effect && technique >= 0 ? effect->GetTechniqueName(technique) : std::string();
}
