#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/effect/GfxEffectShader.h"

class QOpenGLFunctions_3_3_Core;
struct GlProgram;

// The constant registers of the two program stages (float registers of 4 floats, int registers of
// 4 ints, bool registers), and their upload into the uniforms of a linked program: a program gets
// them again when it is not the one they were last uploaded into, or when a register changed.
class GlShaderConstants
{
public:
    // count registers from start of the vertex (or fragment) stage; D3DERR_INVALIDCALL for null
    // data or registers beyond the file.
    GfxResult SetFloat(bool vertex, uint32_t start, const float* data, uint32_t count);
    GfxResult SetInt(bool vertex, uint32_t start, const int32_t* data, uint32_t count);
    GfxResult SetBool(bool vertex, uint32_t start, const int32_t* data, uint32_t count);
    // Every register 0.
    void Reset();
    // Uploads the registers the program's uniforms read, unless it holds them already.
    void Upload(QOpenGLFunctions_3_3_Core& f, GlProgram& program, const GlProgram* lastProgram);

private:
    std::array<std::array<float, 4>, kEffectFloatRegisters> vsFloat{}, psFloat{};
    std::array<std::array<int32_t, 4>, kEffectIntRegisters> vsInt{}, psInt{};
    std::array<int32_t, kEffectBoolRegisters> vsBool{}, psBool{};
    uint64_t version = 1;
};
