#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/MemoryDataStream.h"
#include "core/io/Resource.h"
#include "engine/resources/Resources.h"
#include "platform/gfx/Gfx.h"

class EffectStateManager;
struct Matrix;

// The folder of every effect file and include.
inline constexpr const char* kShaderFolder = "data\\shader\\";
// The effect that stands in for a missing or uncompilable one; the hardware
// device also sets the shared parameters through it.
inline constexpr const char* kDefaultShaderFile = "data\\shader\\model.fx";

// The include files opened while one effect compiles: every include is read
// from the shader folder by its base name and extension (folder parts are
// ignored), once per compilation while it is open.
class IncludeHandler
{
public:
    IncludeHandler() = default;
    IncludeHandler(const IncludeHandler&) = delete;
    IncludeHandler& operator=(const IncludeHandler&) = delete;
    // Releases every include still open.
    ~IncludeHandler();

    // The bytes of the include: S_OK with its data and size, or E_FAIL with
    // null and 0 when the file is not in the shader folder.
    GfxResult Open(std::string_view fileName, const void** data, uint32_t* size);
    // Releases the open include whose data this is; S_OK.
    GfxResult Close(const void* data);

    // The shader-folder path an include name reads: "data\shader\" + base
    // name + extension.
    static std::string IncludePath(std::string_view fileName);
    size_t OpenCount() const { return includes.size(); }

private:
    struct OpenInclude
    {
        std::string path;
        std::unique_ptr<MemoryDataStream> stream;
    };
    std::vector<OpenInclude> includes;
};

// What the shaders need of a compiled effect: its techniques and passes,
// its parameters (shared through the pool), and its device objects around a
// reset. The effect framework of the graphics layer provides it; tests give
// their own.
class CompiledEffect
{
public:
    using Parameter = const void*;

    virtual ~CompiledEffect() = default;
    // The index of the first technique at or after `first` that this
    // hardware can run, or -1.
    virtual int32_t FindNextValidTechnique(int32_t first) = 0;
    virtual std::string GetTechniqueName(int32_t technique) = 0;
    virtual int32_t GetPassCount(int32_t technique) = 0;
    virtual GfxResult SetTechnique(int32_t technique) = 0;
    // Every state the passes set goes through the manager from now on.
    virtual void SetStateManager(EffectStateManager* manager) = 0;
    // Starts the current technique without saving device state; the passes.
    virtual GfxResult Begin(uint32_t* passes) = 0;
    virtual GfxResult BeginPass(uint32_t pass) = 0;
    virtual GfxResult CommitChanges() = 0;
    virtual GfxResult EndPass() = 0;
    virtual GfxResult End() = 0;
    virtual Parameter GetParameterByName(const char* name) = 0;
    virtual GfxResult SetTexture(Parameter parameter, GfxBaseTexture* texture) = 0;
    virtual GfxResult SetFloats(Parameter parameter, const float* values, uint32_t count) = 0;
    // 16 floats, row-vector layout.
    virtual GfxResult SetMatrix(Parameter parameter, const float* values) = 0;
    virtual GfxResult OnLostDevice() = 0;
    virtual GfxResult OnResetDevice() = 0;
};

// Compiles effect text (the whole file's bytes; fileName names it in
// messages) on the current device into the application's effect pool, reading
// includes through the handler; null when it does not compile.
using EffectCompiler = std::unique_ptr<CompiledEffect> (*)(const void* data, uint32_t size, const char* fileName,
                                                           IncludeHandler& includes);

// One compiled effect file with the technique chosen for the current
// hardware. Created by name through the application's shader registry
// (Resources::GetShader), compiled at once into the application's effect pool, so
// the parameters set on one shader are seen by all. A missing or uncompilable
// file is replaced by the default effect; shaders are never unloaded for lack
// of use.
class Shader : public Resource
{
public:
    // An effect parameter handle; null when the effect has no such parameter.
    using Parameter = CompiledEffect::Parameter;

    // Compiles the file at once.
    explicit Shader(std::string_view fileName);
    ~Shader() override;

    // Before a device reset: the effect lets go of its device objects.
    void ReleaseDeviceObjects() override;
    // After it: compiles when not loaded, else restores the effect's objects.
    void RestoreDeviceObjects() override;
    // Compiles the file (or the default effect) and picks the first technique
    // valid on this hardware; no valid technique, or no default effect at all,
    // is fatal.
    void Load() override;
    // Releases the effect; lastUse = 0.
    void Unload() override;

    // The passes of the chosen technique (loads and stamps).
    int32_t GetPassCount();
    // Starts the technique without saving device state; answers the passes.
    int32_t Begin();
    void BeginPass(int32_t pass);
    // Sends parameters changed inside a pass to the device.
    void CommitChanges();
    void EndPass();
    void End();

    // Parameters by name and their setters (the pool shares them).
    Parameter GetParameterByName(const char* name);
    void SetTexture(Parameter parameter, GfxBaseTexture* texture);
    void SetFloats(Parameter parameter, const float* values, uint32_t count);
    void SetMatrix(Parameter parameter, const Matrix& matrix);

    // The chosen technique's name (empty while not loaded).
    std::string GetTechniqueName() const;

    // The compiled effect; null when not loaded.
    CompiledEffect* GetEffect() const { return effect.get(); }

    // The compiler every shader uses (the graphics layer's effect framework
    // installs its own); answers the previous one.
    static EffectCompiler SetCompiler(EffectCompiler compiler);

    // While a device tries its effects: what would end the program (no
    // valid technique, no default effect) only marks the shader Failed, so
    // the device can give up and let the software device take over.
    class TrialScope
    {
    public:
        TrialScope();
        ~TrialScope();
        TrialScope(const TrialScope&) = delete;
        TrialScope& operator=(const TrialScope&) = delete;

    private:
        bool previous;
    };
    // The last Load failed inside a TrialScope (no effect is loaded).
    bool Failed() const { return failed; }

    std::unique_ptr<CompiledEffect> effect;
    // The chosen technique, an index into the effect's techniques; -1 when none.
    int32_t technique = -1;
    // The named file itself compiled (false while the default stands in).
    bool loadedOwnFile = false;

private:
    // "Unable to load shader" (noDefault) or "no valid techniques": fatal
    // outside a trial; inside one the load fails and answers false.
    bool Fail(bool noDefault, const char* file);
    bool failed = false;
    // Compiles one file into the pool; the effect, or null when the file is
    // missing or does not compile.
    std::unique_ptr<CompiledEffect> Compile(const std::string& file, IncludeHandler& includes);
    // Chooses the technique and installs the device's state manager.
    void UseTechnique(int32_t chosen, bool logName);
    // Loads when needed and stamps.
    void UseEffect();
};
