/*
 * Holds the constant registers of both stages in system memory and copies them into a program's
 * uniforms on demand. The setters only write registers and raise a version counter; Upload
 * compares that counter with the number stored in the program to tell whether its uniforms are out
 * of date. The glUniform calls act on the program in use, so the program has to be bound before
 * Upload.
 */
#include "platform/gfx/gl/GlShaderConstants.h"

#include <algorithm>
#include <cstring>

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/gl/GlProgram.h"

namespace {

template <size_t N, size_t W, class T>
GfxResult SetRegisters(std::array<std::array<T, W>, N>& file, uint32_t start, const T* data, uint32_t count)
{
    // The range is checked before anything is written, so a rejected call changes no register. The
    // sum is taken in 64 bits: in 32 bits, start 0xFFFFFFFF with count 2 would wrap to 1 and pass.
    if (!data || static_cast<uint64_t>(start) + count > N)
        return D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(file[start + i].data(), data + static_cast<size_t>(i) * W, sizeof(T) * W);
    return D3D_OK;
}

template <size_t N>
GfxResult SetBoolRegisters(std::array<int32_t, N>& file, uint32_t start, const int32_t* data, uint32_t count)
{
    if (!data || static_cast<uint64_t>(start) + count > N)
        return D3DERR_INVALIDCALL;
    // Any nonzero value is stored as 1, so -1 and 1 reach the shader alike.
    for (uint32_t i = 0; i < count; ++i)
        file[start + i] = data[i] ? 1 : 0;
    return D3D_OK;
}

} // namespace

GfxResult GlShaderConstants::SetFloat(bool vertex, uint32_t start, const float* data, uint32_t count)
{
    ++version;
    return SetRegisters(vertex ? vsFloat : psFloat, start, data, count);
}

GfxResult GlShaderConstants::SetInt(bool vertex, uint32_t start, const int32_t* data, uint32_t count)
{
    ++version;
    return SetRegisters(vertex ? vsInt : psInt, start, data, count);
}

GfxResult GlShaderConstants::SetBool(bool vertex, uint32_t start, const int32_t* data, uint32_t count)
{
    ++version;
    return SetBoolRegisters(vertex ? vsBool : psBool, start, data, count);
}

void GlShaderConstants::Reset()
{
    for (auto& r : vsFloat)
        r.fill(0.0f);
    psFloat = vsFloat;
    for (auto& r : vsInt)
        r.fill(0);
    psInt = vsInt;
    vsBool.fill(0);
    psBool.fill(0);
    // Without a new version, a program that was uploaded last would keep its old values instead of
    // the zeros.
    ++version;
}

void GlShaderConstants::Upload(QOpenGLFunctions_3_3_Core& f, GlProgram& program, const GlProgram* lastProgram)
{
    // Both conditions must hold. A new program starts with uploadedVersion 0 while version starts
    // at 1, so its first upload is not skipped.
    if (lastProgram == &program && program.uploadedVersion == version)
        return;
    float floats[kEffectFloatRegisters * 4];
    int32_t ints[kEffectFloatRegisters];
    for (const GlProgram::Uniform& u : program.uniforms) {
        const GfxEffectConstant& c = u.constant;
        // A constant that is not an array may have size 0; it still takes one element.
        const uint32_t n = std::max(1u, c.arraySize);
        const auto& fr = u.fromVertex ? vsFloat : psFloat;
        const auto& ir = u.fromVertex ? vsInt : psInt;
        const auto& br = u.fromVertex ? vsBool : psBool;
        const uint32_t start = c.registerIndex;
        switch (c.type) {
        case GfxEffectValueType::Float:
        case GfxEffectValueType::Float2:
        case GfxEffectValueType::Float3:
        case GfxEffectValueType::Float4: {
            // Relies on the four float types being consecutive enumerators: Float3 gives 1 + 2 =
            // 3.
            const uint32_t components =
                1 + static_cast<uint32_t>(c.type) - static_cast<uint32_t>(GfxEffectValueType::Float);
            // A constant that reaches past the register file is skipped; the loop goes on with the
            // next uniform.
            if (start + n > kEffectFloatRegisters)
                break;
            // Registers are 4 floats wide but glUniform reads its elements tightly packed. For a
            // Float3 array of 2 at register 5, floats 0 to 2 come from register 5 and 3 to 5 from
            // register 6; the fourth component of each is dropped.
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t k = 0; k < components; ++k)
                    floats[i * components + k] = fr[start + i][k];
            const auto count = static_cast<GLsizei>(n);
            if (components == 1)
                f.glUniform1fv(u.location, count, floats);
            else if (components == 2)
                f.glUniform2fv(u.location, count, floats);
            else if (components == 3)
                f.glUniform3fv(u.location, count, floats);
            else
                f.glUniform4fv(u.location, count, floats);
            break;
        }
        case GfxEffectValueType::Matrix:
            // Each matrix takes 4 registers: an array of 2 at register 10 reads registers 10 to
            // 17. They lie next to each other in memory, so no packing is needed.
            if (start + 4 * n > kEffectFloatRegisters)
                break;
            // The 16 floats as the program keeps them: with OpenGL's column order a program
            // writes `Matrix * v` for the program's row-vector product `v * Matrix`.
            f.glUniformMatrix4fv(u.location, static_cast<GLsizei>(n), GL_FALSE, fr[start].data());
            break;
        case GfxEffectValueType::Int:
            if (start + n > kEffectIntRegisters)
                break;
            // An int uniform reads only the first of its register's 4 components.
            for (uint32_t i = 0; i < n; ++i)
                ints[i] = ir[start + i][0];
            f.glUniform1iv(u.location, static_cast<GLsizei>(n), ints);
            break;
        case GfxEffectValueType::Bool:
            if (start + n > kEffectBoolRegisters)
                break;
            for (uint32_t i = 0; i < n; ++i)
                ints[i] = br[start + i];
            f.glUniform1iv(u.location, static_cast<GLsizei>(n), ints);
            break;
        default:
            break;
        }
    }
    program.uploadedVersion = version;
}
