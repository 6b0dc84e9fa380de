#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/effect/GfxEffectShader.h"

// What the effect framework needs of a device beyond GfxDevice: programs of the two stages and
// their constant registers, shaped as a programmable device offers them. The OpenGL backend's
// device implements it; a device without it (the memory backend) has no valid technique.
//
// A vertex and a fragment program that are set together form the program that draws; the
// uniforms of both read the register files of their own stage (a uniform that both stages use
// takes its value from the vertex registers).
class GfxEffectDevice
{
public:
    // The effect side of a device; null when the device has none.
    static GfxEffectDevice* Of(GfxDevice* device);

    // Compiles a program; E_FAIL (and the compiler's log) when it does not compile.
    virtual GfxResult CreateShader(const GfxEffectShaderDesc& desc, GfxEffectShader** shader, std::string* log) = 0;
    // Whether the two programs link into one; E_FAIL and the log when not.
    virtual GfxResult ValidateShaders(GfxEffectShader* vertex, GfxEffectShader* fragment, std::string* log) = 0;

    virtual GfxResult SetVertexShader(GfxEffectShader* shader) = 0;
    virtual GfxResult GetVertexShader(GfxEffectShader** shader) = 0;
    virtual GfxResult SetPixelShader(GfxEffectShader* shader) = 0;
    virtual GfxResult GetPixelShader(GfxEffectShader** shader) = 0;

    // count registers from start; float registers hold 4 floats, int registers 4 ints, bool
    // registers one (0 is false).
    virtual GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual GfxResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual GfxResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;

protected:
    GfxEffectDevice() = default;
    GfxEffectDevice(const GfxEffectDevice&) = default;
    GfxEffectDevice& operator=(const GfxEffectDevice&) = default;
    virtual ~GfxEffectDevice() = default;
};
