#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/effect/GfxEffectInclude.h"
#include "platform/gfx/effect/GfxEffectShader.h"

// The effect file format ("data\shader\*.fx"): a text file of parameters, samplers, programs and
// techniques. Comments are // and /* */; `#include "file"` (or <file>) on a line of its own is
// replaced by the file the include service gives, anywhere in the file, GLSL included.
//
//   shared float4x4 WorldViewProj;          // shared: one value for every effect of the pool
//   shared texture tex0;
//   float4 Tint = {1, 1, 1, 1};             // types: bool int float float2 float3 float4
//   float Weights[4];                       //        float4x4 (also: matrix) texture
//
//   sampler2D Diffuse                       // sampler2D or samplerCube, with its texture and
//   {                                       // sampler states
//       Texture = tex0;
//       MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
//       AddressU = Wrap; AddressV = Clamp;
//   }
//
//   vertex ModelVS                          // a GLSL 330 program of the vertex or fragment
//   {                                       // stage, up to the brace that closes this one
//       layout(location = ATTR_POSITION) in vec3 Position;
//       layout(location = ATTR_TEXCOORD0) in vec2 Uv;
//       out vec2 uv;
//       void main() { gl_Position = WorldViewProj * vec4(Position, 1.0); uv = Uv; }
//   }
//   fragment ModelFS
//   {
//       in vec2 uv;
//       void main() { FragColor = texture(Diffuse, uv) * Tint; }
//   }
//
//   technique Main                          // techniques of passes; the first valid one is
//   {                                       // used
//       pass P0
//       {
//           VertexProgram = ModelVS;
//           FragmentProgram = ModelFS;
//           ZEnable = true; CullMode = None; // render states by name, values by name or number
//           AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
//       }
//   }
//
// Programs: the parameters and samplers they name are declared for them (no `uniform` lines of
// their own); matrices are in the program's row-vector layout, so `Matrix * v` is the program's
// `v * Matrix`. Vertex programs write gl_Position in the graphics layer's clip convention (y up, z from 0
// to 1); the framework turns it into OpenGL's. ScreenToClip(vec4 p) gives the clip position of a
// pre-transformed vertex (x, y in pixels, z, rhw). Vertex inputs use the locations ATTR_POSITION,
// ATTR_NORMAL, ATTR_COLOR0, ATTR_COLOR1, ATTR_TEXCOORD0 .. ATTR_TEXCOORD7, ATTR_BLENDWEIGHT,
// ATTR_BLENDINDICES, ATTR_TANGENT, ATTR_BINORMAL (a packed colour arrives as r, g, b, a).
// Fragment programs write FragColor; the device's alpha test applies to it.
//
// Names are case-sensitive; state names and their value names are not. Errors name the file and
// line: "model.fx(12): error: unknown render state 'ZEnabel'".

// Where a piece of text came from: an index into GfxEffectSource::files and a line (from 1).
struct GfxEffectSourcePlace
{
    uint32_t file = 0;
    uint32_t line = 0;
};

struct GfxEffectParameterDecl
{
    std::string name;
    GfxEffectValueType type = GfxEffectValueType::Float;
    uint32_t arraySize = 0; // 0: not an array
    bool shared = false;
    // The initial value as 32-bit words (floats, or ints for int and bool); empty: zeros.
    std::vector<uint32_t> initial;
    GfxEffectSourcePlace place;
};

struct GfxEffectSamplerDecl
{
    std::string name;
    GfxEffectValueType type = GfxEffectValueType::Sampler2D; // or SamplerCube
    std::string texture;                                     // a texture parameter; empty: none
    std::vector<std::pair<uint32_t, uint32_t>> states;       // sampler state number and value
    GfxEffectSourcePlace place;
};

struct GfxEffectProgramDecl
{
    std::string name;
    GfxEffectStage stage = GfxEffectStage::Vertex;
    // The author's GLSL with #line directives naming GfxEffectSource::files by index.
    std::string code;
    // The identifiers the code uses (parameters and samplers among them).
    std::vector<std::string> identifiers;
    GfxEffectSourcePlace place;
};

struct GfxEffectPassDecl
{
    std::string name;
    std::string vertexProgram;
    std::string fragmentProgram;
    std::vector<std::pair<uint32_t, uint32_t>> renderStates; // state number and value, in order
    GfxEffectSourcePlace place;
};

struct GfxEffectTechniqueDecl
{
    std::string name;
    std::vector<GfxEffectPassDecl> passes;
    GfxEffectSourcePlace place;
};

// A parsed effect file. Every name it refers to exists and is of the right kind.
struct GfxEffectSource
{
    std::vector<std::string> files; // 0: the effect file itself, then each include once per open
    std::vector<GfxEffectParameterDecl> parameters;
    std::vector<GfxEffectSamplerDecl> samplers;
    std::vector<GfxEffectProgramDecl> programs;
    std::vector<GfxEffectTechniqueDecl> techniques;
};

class GfxEffectParser
{
public:
    // Limits that keep a broken or hostile file from taking the machine.
    static constexpr size_t kMaxSourceBytes = 4u << 20; // the file with its includes
    static constexpr uint32_t kMaxIncludeDepth = 16;
    static constexpr uint32_t kMaxIncludes = 256;
    static constexpr uint32_t kMaxArraySize = 256;
    static constexpr size_t kMaxNameLength = 128;
    static constexpr uint32_t kMaxItems = 1024; // of each kind

    // Parses the file's bytes; fileName names it in messages. Includes need the include service
    // (null: an include is an error). False and one error line ("file(line): error: ...") when the
    // file is not a valid effect.
    static bool Parse(const void* data, size_t size, const char* fileName, GfxEffectInclude* include,
                      GfxEffectSource* out, std::string* error);

    // The bytes of a value of the type (one element).
    static uint32_t ElementBytes(GfxEffectValueType type);
    // The name of a render state of the format ("ZEnable"), or null.
    static const char* RenderStateName(uint32_t state);
};
