/*
 * Compiles one stage's GLSL source on first use and again after the device's context was replaced,
 * keeping the outcome and the log for later calls.
 */
#include "platform/gfx/gl/GlShader.h"

#include <cstring>

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/gl/GlCore.h"

GlShader::GlShader(std::shared_ptr<GlCore> deviceCore, GfxEffectShaderDesc description)
    : GfxEffectShader(std::move(description)), core(std::move(deviceCore)), id(core->nextShaderId++)
{
}

GlShader::~GlShader()
{
    // Linked programs that use this shader go first, even when it holds no GL name.
    core->ForgetShader(id);
    if (name && core->Alive(generation))
        core->Gl().glDeleteShader(name);
}

bool GlShader::Ensure()
{
    if (!core->Current())
        return false;
    // A failed compile keeps its name too, so the next call returns false with the old log instead
    // of compiling again.
    if (generation == core->generation && name)
        return compiled;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    // A name from an earlier generation is overwritten, not deleted: it went with its context.
    generation = core->generation;
    name = f.glCreateShader(Stage() == GfxEffectStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = Desc().source.c_str();
    const auto length = static_cast<GLint>(Desc().source.size());
    f.glShaderSource(name, 1, &text, &length);
    f.glCompileShader(name);
    GLint status = GL_FALSE;
    f.glGetShaderiv(name, GL_COMPILE_STATUS, &status);
    compiled = status == GL_TRUE;
    GLint logLength = 0;
    f.glGetShaderiv(name, GL_INFO_LOG_LENGTH, &logLength);
    log.clear();
    // The reported length counts the terminator, so 1 means an empty log.
    if (logLength > 1) {
        std::string text2(static_cast<size_t>(logLength), '\0');
        f.glGetShaderInfoLog(name, logLength, nullptr, text2.data());
        text2.resize(std::strlen(text2.c_str()));
        log = std::move(text2);
    }
    core->Check("shader compilation");
    return compiled;
}
