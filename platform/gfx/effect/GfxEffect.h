#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/effect/GfxEffectDevice.h"
#include "platform/gfx/effect/GfxEffectInclude.h"
#include "platform/gfx/effect/GfxEffectParser.h"
#include "platform/gfx/effect/GfxEffectPool.h"
#include "platform/gfx/effect/GfxEffectStateHook.h"

// A handle of a parameter or technique of one effect; 0 is none.
using GfxEffectHandle = uint32_t;
constexpr GfxEffectHandle kNoEffectHandle = 0;

// Begin flags: what Begin does not save for End to restore.
constexpr uint32_t D3DXFX_DONOTSAVESTATE = 0x1;
constexpr uint32_t D3DXFX_DONOTSAVESHADERSTATE = 0x2;
constexpr uint32_t D3DXFX_DONOTSAVESAMPLERSTATE = 0x4;

struct GfxEffectTechniqueDesc
{
    std::string Name;
    uint32_t Passes = 0;
};

struct GfxEffectParameterDesc
{
    std::string Name;
    GfxEffectValueType Type = GfxEffectValueType::Float;
    uint32_t Elements = 0; // 0: not an array
    uint32_t Bytes = 0;    // of the whole value (0 for textures)
    bool Shared = false;
};

// A compiled effect file (the format is described in GfxEffectParser.h): techniques of passes, each
// pass its render states, samplers and a vertex and fragment program, and the parameters the
// programs read. Parameters declared `shared` live in the effect pool the effect was compiled
// into, so a value set through one effect is seen by every effect of that pool.
//
// Drawing with it: SetTechnique (usually the first valid one: FindNextValidTechnique), then
// Begin (the pass count), and for each pass BeginPass, draws, EndPass; End. Parameters set while a
// pass is open reach the device at CommitChanges. Every state, texture, program and constant goes
// to the device, or, when one is installed, to the state-manager hook.
//
// A technique is valid when all its programs compile and link on the device; a device without
// programs (GfxEffectDevice) has no valid technique. A program that does not compile does not fail
// the effect, it invalidates the techniques that use it (CompileLog says why).
class GfxEffect : public GfxObject
{
public:
    // Compiles the bytes of an effect file for the device (one reference in *effect). fileName
    // names the file in messages; includes are read through the include service; pool may be
    // null (every parameter is then the effect's own). E_FAIL and the error text when the file is
    // not a valid effect or its shared parameters conflict with the pool's.
    static GfxResult Create(GfxDevice* device, const void* data, size_t size, const char* fileName,
                            GfxEffectInclude* include, uint32_t flags, GfxEffectPool* pool, GfxEffect** effect,
                            std::string* errors);

    // ---- Parameters ----
    uint32_t GetParameterCount() const { return static_cast<uint32_t>(parameters.size()); }
    // parent must be none (the format has no structures).
    GfxEffectHandle GetParameter(GfxEffectHandle parent, uint32_t index) const;
    GfxEffectHandle GetParameterByName(GfxEffectHandle parent, const char* name) const;
    GfxResult GetParameterDesc(GfxEffectHandle parameter, GfxEffectParameterDesc* desc) const;
    // Raw bytes: floats for the float kinds, 32-bit ints for int and bool; at most the
    // parameter's size (a shorter value sets its first bytes).
    GfxResult SetValue(GfxEffectHandle parameter, const void* data, uint32_t bytes);
    GfxResult GetValue(GfxEffectHandle parameter, void* data, uint32_t bytes) const;
    GfxResult SetBool(GfxEffectHandle parameter, bool value);
    GfxResult SetInt(GfxEffectHandle parameter, int32_t value);
    GfxResult SetFloat(GfxEffectHandle parameter, float value);
    // As many of the four components as the parameter has.
    GfxResult SetVector(GfxEffectHandle parameter, const float value[4]);
    GfxResult SetMatrix(GfxEffectHandle parameter, const GfxMatrix* value);
    GfxResult SetFloatArray(GfxEffectHandle parameter, const float* values, uint32_t count);
    GfxResult SetTexture(GfxEffectHandle parameter, GfxBaseTexture* texture);
    GfxResult GetTexture(GfxEffectHandle parameter, GfxBaseTexture** texture) const;

    // ---- Techniques ----
    uint32_t GetTechniqueCount() const { return static_cast<uint32_t>(techniques.size()); }
    GfxEffectHandle GetTechnique(uint32_t index) const;
    GfxEffectHandle GetTechniqueByName(const char* name) const;
    GfxResult GetTechniqueDesc(GfxEffectHandle technique, GfxEffectTechniqueDesc* desc) const;
    // D3D_OK when the technique can draw on this device, E_FAIL when not.
    GfxResult ValidateTechnique(GfxEffectHandle technique) const;
    // The first valid technique after `after` (none: from the first); *next is none when there
    // is no other.
    GfxResult FindNextValidTechnique(GfxEffectHandle after, GfxEffectHandle* next) const;
    GfxResult SetTechnique(GfxEffectHandle technique);
    GfxEffectHandle GetCurrentTechnique() const { return currentTechnique; }

    // ---- Drawing ----
    GfxResult Begin(uint32_t* passes, uint32_t flags);
    GfxResult BeginPass(uint32_t pass);
    GfxResult CommitChanges();
    GfxResult EndPass();
    GfxResult End();

    // ---- Device ----
    // Installs the hook (with a reference; null removes it).
    GfxResult SetStateManager(GfxEffectStateHook* manager);
    GfxResult GetStateManager(GfxEffectStateHook** manager) const;
    // Before and after a device reset: nothing of an effect lives in the default pool, so these
    // only close an open Begin.
    GfxResult OnLostDevice();
    GfxResult OnResetDevice();
    GfxResult GetDevice(GfxDevice** device) const;
    GfxEffectPool* GetPool() const { return pool; }
    // Why techniques are not valid: the compiler's and linker's messages with the effect's file
    // names and lines. Empty when every technique is valid.
    const std::string& CompileLog() const { return compileLog; }
    // The GLSL the framework made for a program of the effect (tests and diagnosis); empty for
    // an unknown name.
    std::string ProgramSource(const char* name) const;

private:
    struct Parameter
    {
        std::shared_ptr<GfxEffectParameterValue> value;
        bool shared = false;
        GfxEffectRegisterSet set = GfxEffectRegisterSet::Float;
        uint32_t registerIndex = 0;
        uint32_t registerCount = 0;
    };
    struct Sampler
    {
        GfxEffectSamplerDecl decl;
        int32_t textureParameter = -1;
    };
    struct Program
    {
        std::string name;
        GfxEffectStage stage = GfxEffectStage::Vertex;
        std::string source;
        GfxRef<GfxEffectShader> shader;
        std::vector<uint32_t> parameters; // indices of the parameters it reads
        std::vector<uint32_t> samplers;   // indices (= stages) of the samplers it reads
    };
    struct Pass
    {
        std::string name;
        uint32_t vertexProgram = 0;
        uint32_t fragmentProgram = 0;
        std::vector<std::pair<uint32_t, uint32_t>> renderStates;
        std::vector<uint32_t> samplers;
        bool valid = false;
    };
    struct Technique
    {
        std::string name;
        std::vector<Pass> passes;
        bool valid = false;
    };
    struct SavedState
    {
        std::vector<std::pair<uint32_t, uint32_t>> renderStates;
        std::vector<std::pair<uint32_t, GfxBaseTexture*>> textures; // counted
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> samplerStates;
        bool shaders = false;
        GfxEffectShader* vertexShader = nullptr; // counted
        GfxEffectShader* pixelShader = nullptr;  // counted
    };

    GfxEffect() = default;
    ~GfxEffect() override;
    GfxResult Build(GfxDevice* device, const GfxEffectSource& source, GfxEffectPool* effectPool, std::string* errors);
    const Parameter* ParameterOf(GfxEffectHandle handle) const;
    const Technique* TechniqueOf(GfxEffectHandle handle) const;
    GfxResult Touch(GfxEffectHandle handle, const void* data, uint32_t bytes, bool numeric);

    // Sending to the device (or the hook).
    GfxResult SendRenderState(uint32_t state, uint32_t value);
    GfxResult SendSamplerState(uint32_t stage, uint32_t type, uint32_t value);
    GfxResult SendTexture(uint32_t stage, GfxBaseTexture* texture);
    GfxResult SendShaders(GfxEffectShader* vertex, GfxEffectShader* fragment);
    GfxResult SendParameter(uint32_t index, GfxEffectStage stage);
    GfxResult SendSampler(uint32_t index);
    void SaveState(const Technique& technique, uint32_t flags);
    void RestoreState();

    GfxDevice* device = nullptr;                // counted
    GfxEffectDevice* programs = nullptr;        // the device's program side, or null
    GfxEffectPool* pool = nullptr;              // counted
    GfxEffectStateHook* stateManager = nullptr; // counted
    std::vector<std::string> files;
    std::vector<std::string> parameterNames;
    std::vector<Parameter> parameters;
    std::vector<Sampler> samplers;
    std::vector<Program> programList;
    std::vector<Technique> techniques;
    std::string compileLog;

    GfxEffectHandle currentTechnique = kNoEffectHandle;
    bool begun = false;
    bool inPass = false;
    uint32_t currentPass = 0;
    // The parameter versions sent in the open pass.
    std::vector<uint64_t> sentVersions;
    std::unique_ptr<SavedState> saved;
};
