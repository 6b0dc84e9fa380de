/*
 * Links a vertex and a fragment shader into a program and keeps the outcome, good or bad, in
 * core.programs under the pair of shader ids. An entry answers only while its generation is the
 * context's, so each pair is linked again in a new context. After a link, the constants of both
 * shaders are matched to uniform locations: samplers get their texture unit at once, the others
 * are listed with the stage they came from.
 */
#include "platform/gfx/gl/GlProgram.h"

#include <cstring>

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/gl/GlCore.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlShader.h"

// The result points into core.programs and stays owned by it; null means failure.
GlProgram* GlLinkProgram(GlCore& core, GlShader* vertex, GlShader* fragment, std::string* log)
{
    if (!vertex || !fragment || !core.Current())
        return nullptr;
    const auto key = std::make_pair(vertex->Id(), fragment->Id());
    auto found = core.programs.find(key);
    // A remembered failure returns its stored log again instead of compiling and linking once
    // more.
    if (found != core.programs.end() && found->second.generation == core.generation) {
        if (!found->second.linked && log)
            *log = found->second.log;
        return found->second.linked ? &found->second : nullptr;
    }
    GlProgram& p = core.programs[key];
    p = GlProgram{};
    // Set before anything can fail, so that a failure is remembered for this context too.
    p.generation = core.generation;
    // Both stages are tried before either result is tested, so the log can name the errors of
    // both.
    const bool vsOk = vertex->Ensure();
    const bool fsOk = fragment->Ensure();
    if (!vsOk || !fsOk) {
        p.log = (vsOk ? std::string() : vertex->Desc().name + ": " + vertex->Log()) +
                (fsOk ? std::string() : fragment->Desc().name + ": " + fragment->Log());
        if (log)
            *log = p.log;
        return nullptr;
    }
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    p.name = f.glCreateProgram();
    f.glAttachShader(p.name, vertex->Name());
    f.glAttachShader(p.name, fragment->Name());
    f.glLinkProgram(p.name);
    GLint status = GL_FALSE;
    f.glGetProgramiv(p.name, GL_LINK_STATUS, &status);
    // The linked program no longer needs the shader objects, which can serve other pairs.
    f.glDetachShader(p.name, vertex->Name());
    f.glDetachShader(p.name, fragment->Name());
    if (status != GL_TRUE) {
        GLint logLength = 0;
        f.glGetProgramiv(p.name, GL_INFO_LOG_LENGTH, &logLength);
        // The length counts the closing zero, so 1 means an empty log.
        if (logLength > 1) {
            std::string text(static_cast<size_t>(logLength), '\0');
            f.glGetProgramInfoLog(p.name, logLength, nullptr, text.data());
            text.resize(std::strlen(text.c_str()));
            p.log = std::move(text);
        }
        if (log)
            *log = p.log;
        f.glDeleteProgram(p.name);
        p.name = 0;
        core.Check("program link");
        return nullptr;
    }
    p.linked = true;
    // glUniform1i in the lambda below writes to the program in use, so this must come first.
    f.glUseProgram(p.name);
    auto add = [&](const GfxEffectConstant& c, bool fromVertex) {
        for (const GlProgram::Uniform& u : p.uniforms) {
            if (u.constant.name == c.name)
                return; // both stages use it: the vertex registers give its value
        }
        const GLint location = f.glGetUniformLocation(p.name, c.name.c_str());
        if (location < 0)
            return; // declared, but not used by the linked program
        if (c.set == GfxEffectRegisterSet::Sampler) {
            // The register number is the texture unit: register 3 reads unit 3. The program keeps
            // the value, so once is enough.
            f.glUniform1i(location, static_cast<GLint>(c.registerIndex));
            p.samplers.emplace_back(c.registerIndex, c.type == GfxEffectValueType::SamplerCube);
            return;
        }
        p.uniforms.push_back(GlProgram::Uniform{location, c, fromVertex});
    };
    // Vertex constants go first, since the first entry of a name wins.
    for (const GfxEffectConstant& c : vertex->Desc().constants)
        add(c, true);
    for (const GfxEffectConstant& c : fragment->Desc().constants)
        add(c, false);
    // The location is -1 when the program does not use the uniform, and OpenGL ignores uploads to
    // -1.
    p.viewportLocation = f.glGetUniformLocation(p.name, "gfx_Viewport");
    p.alphaTestLocation = f.glGetUniformLocation(p.name, "gfx_AlphaTest");
    f.glUseProgram(0);
    core.Check("program link");
    // The program in use was changed above, so the device must not rely on the state it set
    // earlier.
    if (GlDevice* device = core.Device())
        device->MarkGlStateDirty();
    return &p;
}
