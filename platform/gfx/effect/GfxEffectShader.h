#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Gfx.h"

// The stage a program of an effect runs in.
enum class GfxEffectStage : uint32_t
{
    Vertex = 0,
    Fragment = 1,
};

// The kinds of values effect parameters and program uniforms hold.
enum class GfxEffectValueType : uint32_t
{
    Bool,
    Int,
    Float,
    Float2,
    Float3,
    Float4,
    Matrix, // 4 x 4 floats in the program's row-vector layout
    Texture,
    Sampler2D,
    SamplerCube,
};

// The register file a uniform reads: float4 registers, int4 registers, bool registers, or a
// sampler stage (the texture and sampler states set for that stage).
enum class GfxEffectRegisterSet : uint32_t
{
    Float,
    Int,
    Bool,
    Sampler,
};

// One uniform of a program and where its value comes from. A parameter of the float kinds takes
// one float4 register per element (the first components used), a matrix four (its 16 floats as
// given); an int one int4 register, a bool one bool register; a sampler names its stage.
struct GfxEffectConstant
{
    std::string name;
    GfxEffectValueType type = GfxEffectValueType::Float4;
    uint32_t arraySize = 0; // 0: not an array
    GfxEffectRegisterSet set = GfxEffectRegisterSet::Float;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 1;
};

// The registers of each file a stage has.
constexpr uint32_t kEffectFloatRegisters = 256;
constexpr uint32_t kEffectIntRegisters = 16;
constexpr uint32_t kEffectBoolRegisters = 16;
constexpr uint32_t kEffectSamplerStages = 16;

// What a device needs to build one program of one stage: the whole GLSL 330 text and the table
// of its uniforms.
struct GfxEffectShaderDesc
{
    GfxEffectStage stage = GfxEffectStage::Vertex;
    std::string name;   // for messages: "ModelVS"
    std::string source; // the complete GLSL text
    std::vector<GfxEffectConstant> constants;
};

// A compiled program of one stage, made by a device (GfxEffectDevice::CreateShader). It keeps its
// description, so a device can build it again after it lost its context.
class GfxEffectShader : public GfxObject
{
public:
    const GfxEffectShaderDesc& Desc() const { return desc; }
    GfxEffectStage Stage() const { return desc.stage; }

protected:
    explicit GfxEffectShader(GfxEffectShaderDesc description) : desc(std::move(description)) {}
    ~GfxEffectShader() override = default;

private:
    GfxEffectShaderDesc desc;
};
