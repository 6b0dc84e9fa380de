/*
 * Draws a picture through a lookup table of 256 levels per channel, held in a texture of 256 by 1.
 * Draw has Ensure make the GL objects once per context generation, uploads the ramp only when it
 * differs from the last one, draws one quad and unbinds what it bound. madeIn ties the object
 * names to their context, so names from a lost context are dropped instead of deleted. A failed
 * program build is remembered for its generation and not tried again.
 */
#include "platform/gfx/gl/GlGammaPass.h"

#include <cstring>
#include <vector>

#include <QOpenGLFunctions_3_3_Core>

namespace {

// A quad over the viewport from the vertex number alone; the picture's row 0
// is its top, the framebuffer counts rows from the bottom.
constexpr const char* kVertexSource = R"(#version 330 core
out vec2 uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each channel's byte looked up in its row of the ramp texture (red, green,
// blue in the texture's red, green and blue).
constexpr const char* kFragmentSource = R"(#version 330 core
uniform sampler2D picture;
uniform sampler2D ramp;
in vec2 uv;
out vec4 color;
void main()
{
    ivec3 level = clamp(ivec3(floor(texture(picture, uv).rgb * 255.0 + 0.5)), ivec3(0), ivec3(255));
    color = vec4(texelFetch(ramp, ivec2(level.r, 0), 0).r, texelFetch(ramp, ivec2(level.g, 0), 0).g,
                 texelFetch(ramp, ivec2(level.b, 0), 0).b, 1.0);
}
)";

// Returns 0 on failure with the shader already deleted, so the caller only has to delete names
// that are not 0.
GLuint Compile(QOpenGLFunctions_3_3_Core& f, GLenum stage, const char* source)
{
    const GLuint shader = f.glCreateShader(stage);
    f.glShaderSource(shader, 1, &source, nullptr);
    f.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    f.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        f.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

bool GlGammaPass::IsIdentity(const GfxGammaRamp& ramp)
{
    for (uint32_t i = 0; i < 256; ++i) {
        // Multiplying by 257 repeats the byte in both halves: 0x80 gives 0x8080 and 255 gives
        // 65535. The comparison is exact, so a ramp that differs only in its low bytes is not the
        // identity, although Draw would show the same picture.
        const auto level = static_cast<uint16_t>(i * 257);
        if (ramp.red[i] != level || ramp.green[i] != level || ramp.blue[i] != level)
            return false;
    }
    return true;
}

// Drops the names without deleting anything, because in another context the same numbers may
// belong to other objects. Clearing failed gives a new context a fresh try.
void GlGammaPass::Forget()
{
    madeIn = 0;
    failed = false;
    program = vertexArray = rampTexture = pictureSampler = rampSampler = 0;
    pictureLocation = rampLocation = -1;
    rampUploaded = false;
}

// Needs the context current and a generation other than 0, since 0 in madeIn means that there are
// no objects.
bool GlGammaPass::Ensure(QOpenGLFunctions_3_3_Core& f, uint32_t generation)
{
    if (madeIn != generation)
        Forget(); // the objects of an earlier context went with it
    // This must be asked before madeIn is compared, because a failed build sets madeIn too.
    if (failed)
        return false;
    if (madeIn == generation)
        return true;

    const GLuint vertex = Compile(f, GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = Compile(f, GL_FRAGMENT_SHADER, kFragmentSource);
    GLint linked = GL_FALSE;
    // When a stage did not compile, linked stays GL_FALSE, so one branch below handles both
    // compile and link failures.
    if (vertex && fragment) {
        program = f.glCreateProgram();
        f.glAttachShader(program, vertex);
        f.glAttachShader(program, fragment);
        f.glLinkProgram(program);
        f.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    // A shader still attached is only marked for deletion and goes away with the program.
    if (vertex)
        f.glDeleteShader(vertex);
    if (fragment)
        f.glDeleteShader(fragment);
    if (linked != GL_TRUE) {
        if (program)
            f.glDeleteProgram(program);
        program = 0;
        failed = true;
        // Without this the next call would run Forget, clear failed and compile the shaders again
        // at each Draw.
        madeIn = generation;
        return false;
    }
    pictureLocation = f.glGetUniformLocation(program, "picture");
    rampLocation = f.glGetUniformLocation(program, "ramp");

    f.glGenVertexArrays(1, &vertexArray);
    f.glGenTextures(1, &rampTexture);
    f.glGenSamplers(1, &pictureSampler);
    f.glGenSamplers(1, &rampSampler);
    for (GLuint sampler : {pictureSampler, rampSampler}) {
        f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        f.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    f.glActiveTexture(GL_TEXTURE1);
    f.glBindTexture(GL_TEXTURE_2D, rampTexture);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Only storage is made here; the texels are undefined until Draw fills them, which
    // rampUploaded being false makes sure of.
    f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f.glBindTexture(GL_TEXTURE_2D, 0);
    f.glActiveTexture(GL_TEXTURE0);
    madeIn = generation;
    return true;
}

bool GlGammaPass::Draw(QOpenGLFunctions_3_3_Core& f, uint32_t generation, uint32_t texture, const GfxGammaRamp& ramp,
                       int x, int y, int width, int height, bool linear)
{
    if (width <= 0 || height <= 0 || !Ensure(f, generation))
        return false;

    f.glActiveTexture(GL_TEXTURE1);
    f.glBindTexture(GL_TEXTURE_2D, rampTexture);
    // uploaded keeps its old contents through Forget, so the flag is needed besides the
    // comparison: an equal ramp must still go into a new texture.
    if (!rampUploaded || std::memcmp(&uploaded, &ramp, sizeof ramp) != 0) {
        std::vector<uint8_t> texels(256 * 4);
        for (size_t i = 0; i < 256; ++i) {
            // The texture holds 8 bits per channel, so only the upper byte counts: 0xC0FF becomes
            // 0xC0.
            texels[i * 4 + 0] = static_cast<uint8_t>(ramp.red[i] >> 8);
            texels[i * 4 + 1] = static_cast<uint8_t>(ramp.green[i] >> 8);
            texels[i * 4 + 2] = static_cast<uint8_t>(ramp.blue[i] >> 8);
            texels[i * 4 + 3] = 255;
        }
        f.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        uploaded = ramp;
        rampUploaded = true;
    }
    f.glBindSampler(1, rampSampler);
    f.glActiveTexture(GL_TEXTURE0);
    f.glBindTexture(GL_TEXTURE_2D, texture);
    f.glSamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    f.glSamplerParameteri(pictureSampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    f.glBindSampler(0, pictureSampler);

    // State left by earlier draws would otherwise blend, reject, cull or clip the quad. With the
    // depth test off, OpenGL writes no depth either.
    f.glDisable(GL_BLEND);
    f.glDisable(GL_DEPTH_TEST);
    f.glDisable(GL_STENCIL_TEST);
    f.glDisable(GL_CULL_FACE);
    f.glDisable(GL_SCISSOR_TEST);
    f.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The quad fills the whole of clip space, so the viewport alone places it in the rectangle.
    f.glViewport(x, y, width, height);

    f.glUseProgram(program);
    f.glUniform1i(pictureLocation, 0);
    f.glUniform1i(rampLocation, 1);
    // The vertex array has no attributes, but the core profile needs one bound to draw. Vertex
    // numbers 0 to 3 give the corners (0,0), (1,0), (0,1) and (1,1), two triangles as a strip.
    f.glBindVertexArray(vertexArray);
    f.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    f.glBindVertexArray(0);
    f.glUseProgram(0);
    // A sampler object left bound would override the parameters of whatever texture is used on
    // that unit next.
    f.glBindSampler(0, 0);
    f.glBindSampler(1, 0);
    f.glActiveTexture(GL_TEXTURE1);
    f.glBindTexture(GL_TEXTURE_2D, 0);
    f.glActiveTexture(GL_TEXTURE0);
    f.glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// The names are forgotten in either case, so a second call does nothing and a later Draw makes the
// objects again.
void GlGammaPass::Release(QOpenGLFunctions_3_3_Core& f, uint32_t generation)
{
    if (madeIn == generation && madeIn != 0) {
        if (program)
            f.glDeleteProgram(program);
        if (vertexArray)
            f.glDeleteVertexArrays(1, &vertexArray);
        if (rampTexture)
            f.glDeleteTextures(1, &rampTexture);
        const GLuint samplers[2] = {pictureSampler, rampSampler};
        if (pictureSampler || rampSampler)
            f.glDeleteSamplers(2, samplers);
    }
    Forget();
}
