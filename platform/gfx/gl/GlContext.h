#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLDebugLogger;
class QOpenGLFunctions_3_3_Core;
class QWindow;

// What an OpenGL context tells about the machine: read once from a context.
struct GlContextInfo
{
    std::string renderer; // GL_RENDERER
    std::string vendor;   // GL_VENDOR
    std::string version;  // GL_VERSION
    int32_t maxTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    int32_t maxRenderbufferSize = 0;
    int32_t maxSamples = 0;      // GL_MAX_SAMPLES
    int32_t maxColorSamples = 0; // of GL_RGBA8 renderbuffers
    int32_t maxDepthSamples = 0; // of depth renderbuffers
    int32_t maxTextureUnits = 0; // GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS
    int32_t maxVertexAttribs = 0;
    float maxAnisotropy = 0.0f; // 0 without anisotropic filtering
    bool s3tc = false;          // DXT textures are uploaded as they are
    bool debugOutput = false;   // KHR_debug messages reach us
    uint64_t videoMemory = 0;   // bytes; 0 when the driver does not say
};

// The platform glue of the OpenGL backend: one OpenGL 3.3 core context over Qt, with an
// off-screen surface to render on (every picture is drawn into framebuffer objects) and the
// windows it presents into. It needs the program's Qt GUI application object; without one no
// context is made and the backend offers no device.
//
// Checking mode (for tests and diagnosis): the context is a debug context whose KHR_debug
// messages of error severity are collected, and CheckErrors drains glGetError after the
// backend's calls. Errors are kept until TakeErrors.
class GlContext
{
public:
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Whether a context can be tried at all: a Qt GUI application object exists and its
    // platform supports OpenGL.
    static bool PlatformReady();
    // A new OpenGL 3.3 core context, current on its off-screen surface; null (and a reason) when
    // none can be made.
    static std::unique_ptr<GlContext> Create(bool checking, std::string* error = nullptr);
    // The facts of a throw-away context; false when none can be made. With a probe helper set, the helper makes the
    // context in a process of its own and tells its facts; one that cannot be started (or does not answer) leaves
    // the probe to this process.
    static bool Probe(GlContextInfo* info, std::string* error = nullptr);
    // The argument that starts a program as the probe helper (RunProbeHelper).
    static constexpr const char* kProbeArgument = "--opengl-probe";
    // Names the program that, started with kProbeArgument alone, runs RunProbeHelper (empty: none, the default). A
    // driver once loaded stays in the process for its life, whatever context and surface are released: its
    // libraries and its worker threads. A probe in a helper leaves nothing of a driver that is then refused; only
    // the device that is chosen loads it here.
    static void SetProbeHelper(std::string program);
    // Starts the helper now, so that it probes while the program starts; the next Probe takes its answer. Nothing
    // without a helper, or when one was started already.
    static void StartProbe();
    // Ends a helper started for a probe that will not be asked for (the software device was chosen); nothing when
    // none runs.
    static void CancelProbe();
    // The helper's side: makes the throw-away context (a Qt GUI application of its own) and writes its facts, or
    // why there is none, to the standard output. Answers the helper's exit code: 0 when a context was made.
    static int RunProbeHelper(int argc, char** argv);
    // The facts as the helper writes them ("key=value" lines) and as they are read back: ReadFacts answers false
    // (and why) when the text holds no renderer.
    static std::string WriteFacts(const GlContextInfo& info);
    static bool ReadFacts(const std::string& text, GlContextInfo& info, std::string* error = nullptr);
    // Whether the environment asks for checking mode (BRELLOW_GL_CHECK set to anything but "0").
    static bool CheckingRequested();

    // Makes the context current on its off-screen surface. False when the context is gone.
    bool MakeCurrent();
    // Makes it current on the window for presenting; false when the window cannot show GL.
    bool MakeCurrent(QWindow* window);
    void SwapBuffers(QWindow* window);
    // False once the context was lost (a driver reset) or released.
    bool IsValid() const;
    // Ends the context (the device's loss test): every GL object of it is gone.
    void Destroy();

    QOpenGLFunctions_3_3_Core& Gl() const { return *functions; }
    const GlContextInfo& Info() const { return info; }
    bool HasExtension(const char* name) const;
    // The framebuffer object name that stands for the window's own framebuffer (0 on most
    // platforms).
    uint32_t WindowFramebuffer() const;

    bool Checking() const { return checking; }
    // In checking mode: drains glGetError into the error list with the place it was seen.
    void CheckErrors(const char* where);
    // The errors seen so far (and forgets them).
    std::vector<std::string> TakeErrors();
    size_t ErrorCount() const { return errors.size(); }
    // Adds an error by hand (the debug logger and CheckErrors use it).
    void AddError(std::string message) { errors.push_back(std::move(message)); }

private:
    GlContext() = default;
    bool Initialize(bool checkingMode, std::string* error);
    void ReadInfo();

    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLDebugLogger> logger;
    QOpenGLFunctions_3_3_Core* functions = nullptr;
    GlContextInfo info;
    bool checking = false;
    std::vector<std::string> errors;
};
