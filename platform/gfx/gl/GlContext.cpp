/*
 * Makes an OpenGL 3.3 core context on an off-screen surface, reads the driver's limits from it and
 * makes it current there or on a window. Create runs Initialize, which has to succeed before the
 * object is handed out. The same facts can come from a helper process: StartProbe launches it,
 * Probe collects its answer and CancelProbe ends it, all three sharing one record of the running
 * helper. The facts cross the pipe as text, written by WriteFacts and parsed by ReadFacts. In
 * checking mode GL errors gather in a list until TakeErrors empties it.
 */
#include "platform/gfx/gl/GlContext.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLDebugLogger>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <QWindow>

#include "platform/process/Spawn.h"

namespace {

// The program that probes in a process of its own (empty: the probe runs here), and how long it may take.
std::string& ProbeHelper()
{
    // A static inside the function is built on first use, so a caller that runs during static
    // initialisation still finds a constructed string.
    static std::string program;
    return program;
}
constexpr int kProbeHelperTimeoutMs = 30000;

// A helper started ahead of its Probe.
struct StartedProbe
{
    // The pid and the descriptor mean something only while running is true. Probe and CancelProbe
    // clear running as they take the process over, so one helper is not finished twice.
    pid_t pid = 0;
    int outputFd = -1;
    bool running = false;
};
StartedProbe& Started()
{
    // No lock guards this record, so StartProbe, Probe and CancelProbe must not run at the same
    // time on different threads.
    static StartedProbe started;
    return started;
}

// Extension constants that the 3.3 headers may lack.
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF; // GL_MAX_TEXTURE_MAX_ANISOTROPY(_EXT)
constexpr GLenum kGpuMemoryTotalNvx = 0x9048;       // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX (KiB)
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;    // GL_TEXTURE_FREE_MEMORY_ATI (KiB, 4 values)

QSurfaceFormat ContextFormat(bool checking)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Everything is drawn into framebuffer objects; the window's own buffer only receives the
    // finished picture, so it needs no depth or stencil.
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    // Interval 0 asks that a buffer swap does not wait for the display's vertical refresh.
    format.setSwapInterval(0);
    if (checking)
        format.setOption(QSurfaceFormat::DebugContext);
    return format;
}

const char* ErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "GL error";
    }
}

} // namespace

GlContext::~GlContext()
{
    if (!QGuiApplication::instance()) {
        // The platform is gone: tearing the context down now would reach freed platform code.
        // The process is ending; leave the objects to it.
        (void)logger.release();
        (void)surface.release();
        (void)context.release();
        return;
    }
    Destroy();
}

bool GlContext::PlatformReady()
{
    // The cast also turns down a plain QCoreApplication, as a console program has, because that
    // one brings no window platform.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool GlContext::CheckingRequested()
{
    const char* value = std::getenv("BRELLOW_GL_CHECK");
    // Unset, empty and "0" leave checking off. The text is compared exactly, so "1" turns it on,
    // and so do "00" and "no".
    return value && *value && std::strcmp(value, "0") != 0;
}

std::unique_ptr<GlContext> GlContext::Create(bool checkingMode, std::string* error)
{
    // Qt's context and surface classes need the GUI application object, so this test comes before
    // either is made.
    if (!PlatformReady()) {
        if (error)
            *error = "no Qt GUI application";
        return nullptr;
    }
    // The constructor is private and std::make_unique cannot reach it, hence the plain new. When
    // Initialize fails, the unique_ptr frees the object on return.
    std::unique_ptr<GlContext> created(new GlContext());
    if (!created->Initialize(checkingMode, error))
        return nullptr;
    return created;
}

namespace {

bool ProbeHere(GlContextInfo* out, std::string* error)
{
    // This context lives until the function returns; the facts are copied out before it is
    // destroyed.
    std::unique_ptr<GlContext> probe = GlContext::Create(false, error);
    if (!probe)
        return false;
    if (out)
        *out = probe->Info();
    return true;
}

// One value of the facts: blanks and line ends of the driver's texts become single blanks.
std::string OneLine(const std::string& text)
{
    std::string line;
    // Each line-end character becomes one blank, so CR LF gives two. A value has to stay on one
    // line because ReadFacts splits the text at '\n'.
    for (const char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    return line;
}

template <class Number>
void ReadNumber(std::string_view text, Number& value)
{
    // Parsing goes into a local, so a bad text leaves the field at its default. The whole text
    // must be the number: "4096" is taken, but "4096 ", an empty text or a value too large for the
    // type is not.
    Number read{};
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (failure == std::errc() && end == text.data() + text.size())
        value = read;
}

} // namespace

void GlContext::StartProbe()
{
    StartedProbe& started = Started();
    const std::string helper = ProbeHelper();
    // Starting a second helper while one runs would overwrite its pid and descriptor, and that
    // process could no longer be awaited or ended.
    if (started.running || helper.empty() || ::access(helper.c_str(), X_OK) != 0)
        return;
    // A failed start leaves running false, which sends Probe to ProbeHere.
    started.running = Spawn::StartCapturing({helper, kProbeArgument}, started.pid, started.outputFd);
}

void GlContext::CancelProbe()
{
    StartedProbe& started = Started();
    if (!started.running)
        return;
    started.running = false;
    ::kill(started.pid, SIGKILL);
    ::close(started.outputFd);
    // The kill comes first so that this wait is short. A child that is not awaited would stay in
    // the process table as a zombie.
    Spawn::Wait(started.pid);
}

bool GlContext::Probe(GlContextInfo* out, std::string* error)
{
    const std::string helper = ProbeHelper();
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0)
        return ProbeHere(out, error);
    // This does nothing when a helper was started ahead of time, and that helper's answer is used;
    // otherwise one starts now.
    StartProbe();
    StartedProbe& started = Started();
    if (!started.running) {
        // A helper that cannot be started leaves the probe to this process.
        return ProbeHere(out, error);
    }
    // Cleared before the answer is collected, so this helper serves one Probe and a later Probe
    // starts another.
    started.running = false;
    // The helper's answer stands: a driver that fails or ends it (a crash, a hang) is not tried here again.
    std::string output;
    std::string why;
    const int code =
        Spawn::FinishCapturing(started.pid, started.outputFd, output, kProbeHelperTimeoutMs, "the OpenGL probe", &why);
    GlContextInfo info;
    // Both must hold: exit code 0 and a text with a renderer line. The caller's facts are written
    // only then, so a failed probe leaves them as they were.
    if (code == 0 && ReadFacts(output, info, &why)) {
        if (out)
            *out = info;
        return true;
    }
    // A positive code, such as the 1 from RunProbeHelper, comes with an "error=" line instead of
    // facts. ReadFacts is called here just to move that reason into why.
    if (code > 0) {
        GlContextInfo none;
        ReadFacts(output, none, &why);
    } else if (why.empty()) {
        why = "the OpenGL probe did not end normally";
    }
    if (error)
        *error = why;
    return false;
}

void GlContext::SetProbeHelper(std::string program)
{
    ProbeHelper() = std::move(program);
}

int GlContext::RunProbeHelper(int argc, char** argv)
{
    // PlatformReady refuses a context without an application object, so the helper makes its own
    // before it probes.
    QGuiApplication application(argc, argv);
    GlContextInfo info;
    std::string error;
    int code = 0;
    if (ProbeHere(&info, &error)) {
        std::fputs(WriteFacts(info).c_str(), stdout);
    } else {
        std::printf("error=%s\n", OneLine(error).c_str());
        code = 1;
    }
    // _Exit does not flush stdio buffers, so the text has to be pushed out here. A failed write
    // turns into code 1, and Probe then does not take a cut-off answer as facts.
    if (std::fflush(stdout) != 0)
        code = 1;
    // The answer is read once the helper has ended: it ends at once, leaving the driver's and the platform's
    // teardown (a second on a processor renderer) to the system.
    std::_Exit(code);
}

std::string GlContext::WriteFacts(const GlContextInfo& info)
{
    std::string text;
    // The keys have to match those in ReadFacts. A key unknown there is skipped without an error,
    // and its field would stay at the default.
    auto put = [&text](const char* key, const std::string& value) { text += std::string(key) + "=" + value + "\n"; };
    // std::to_chars ignores the locale and writes a float in the shortest form that reads back to
    // the same value: 16.0f becomes "16".
    auto number = [](auto value) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    };
    put("renderer", OneLine(info.renderer));
    put("vendor", OneLine(info.vendor));
    put("version", OneLine(info.version));
    put("maxTextureSize", number(info.maxTextureSize));
    put("maxCubeMapSize", number(info.maxCubeMapSize));
    put("maxRenderbufferSize", number(info.maxRenderbufferSize));
    put("maxSamples", number(info.maxSamples));
    put("maxColorSamples", number(info.maxColorSamples));
    put("maxDepthSamples", number(info.maxDepthSamples));
    put("maxTextureUnits", number(info.maxTextureUnits));
    put("maxVertexAttribs", number(info.maxVertexAttribs));
    put("maxAnisotropy", number(info.maxAnisotropy));
    put("s3tc", info.s3tc ? "1" : "0");
    put("debugOutput", info.debugOutput ? "1" : "0");
    put("videoMemory", number(info.videoMemory));
    return text;
}

bool GlContext::ReadFacts(const std::string& text, GlContextInfo& info, std::string* error)
{
    // Values gather in a local that is copied to info at the end, so a text that fails leaves info
    // untouched. Fields the text does not name keep their defaults.
    GlContextInfo read;
    bool renderer = false;
    std::string why;
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its line end. It then reaches to the end of the text, and start
        // becomes size + 1, which ends the loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // The split is at the first '=', so "renderer=A=B" gives the value "A=B". A line without
        // one, such as a message some library printed, is passed over.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "renderer") {
            read.renderer = value;
            renderer = true;
        } else if (key == "vendor") {
            read.vendor = value;
        } else if (key == "version") {
            read.version = value;
        } else if (key == "maxTextureSize") {
            ReadNumber(value, read.maxTextureSize);
        } else if (key == "maxCubeMapSize") {
            ReadNumber(value, read.maxCubeMapSize);
        } else if (key == "maxRenderbufferSize") {
            ReadNumber(value, read.maxRenderbufferSize);
        } else if (key == "maxSamples") {
            ReadNumber(value, read.maxSamples);
        } else if (key == "maxColorSamples") {
            ReadNumber(value, read.maxColorSamples);
        } else if (key == "maxDepthSamples") {
            ReadNumber(value, read.maxDepthSamples);
        } else if (key == "maxTextureUnits") {
            ReadNumber(value, read.maxTextureUnits);
        } else if (key == "maxVertexAttribs") {
            ReadNumber(value, read.maxVertexAttribs);
        } else if (key == "maxAnisotropy") {
            ReadNumber(value, read.maxAnisotropy);
        } else if (key == "s3tc") {
            read.s3tc = value == "1";
        } else if (key == "debugOutput") {
            read.debugOutput = value == "1";
        } else if (key == "videoMemory") {
            ReadNumber(value, read.videoMemory);
        } else if (key == "error") {
            why = value;
        }
    }
    // The test is on the line being there, not on its text: "renderer=" with an empty value still
    // counts as an answer.
    if (!renderer) {
        if (error)
            *error = why.empty() ? "the OpenGL probe told nothing" : why;
        return false;
    }
    info = read;
    return true;
}

bool GlContext::Initialize(bool checkingMode, std::string* error)
{
    checking = checkingMode;
    // Undoes whatever was made so far, in the reverse order of making, so the logger goes before
    // the context it listens to.
    auto fail = [&](const char* reason) {
        if (error)
            *error = reason;
        logger.reset();
        surface.reset();
        context.reset();
        functions = nullptr;
        return false;
    };
    const QSurfaceFormat format = ContextFormat(checking);
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create())
        return fail("the OpenGL context cannot be created");
    // A driver may give another version than the one asked for, so the format obtained is tested:
    // 2.1 and 3.2 are refused, 3.3 and 4.6 pass.
    const QSurfaceFormat got = context->format();
    if (got.renderableType() != QSurfaceFormat::OpenGL ||
        (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3)))
        return fail("OpenGL 3.3 is not available");
    // The surface takes the format obtained, not the one requested, because Qt needs the formats
    // of surface and context to be compatible.
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(got);
    surface->create();
    if (!surface->isValid())
        return fail("no off-screen surface");
    // The function lookup, ReadInfo and the logger below all need the context to be current.
    if (!context->makeCurrent(surface.get()))
        return fail("the OpenGL context cannot be made current");
    functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context.get());
    if (!functions || !functions->initializeOpenGLFunctions())
        return fail("the OpenGL 3.3 core functions are missing");
    ReadInfo();
    if (checking && context->hasExtension(QByteArrayLiteral("GL_KHR_debug"))) {
        // A logger that cannot start is dropped without failing Initialize; errors are then found
        // by CheckErrors alone.
        logger = std::make_unique<QOpenGLDebugLogger>();
        if (logger->initialize()) {
            info.debugOutput = true;
            // The lambda holds this object's address, so Destroy stops and frees the logger before
            // anything else goes.
            QObject::connect(logger.get(), &QOpenGLDebugLogger::messageLogged,
                             [this](const QOpenGLDebugMessage& message) {
                                 // Errors and undefined behaviour count; notes on performance do not.
                                 if (message.type() == QOpenGLDebugMessage::ErrorType ||
                                     message.type() == QOpenGLDebugMessage::UndefinedBehaviorType ||
                                     message.type() == QOpenGLDebugMessage::DeprecatedBehaviorType)
                                     AddError("GL debug: " + message.message().toStdString());
                             });
            // Synchronous messages arrive inside the GL call that caused them, so they stand in
            // the list before CheckErrors looks at that call.
            logger->startLogging(QOpenGLDebugLogger::SynchronousLogging);
        } else {
            logger.reset();
        }
    }
    // Whatever the driver said while we were setting up is not the program's error.
    while (functions->glGetError() != GL_NO_ERROR) {
    }
    return true;
}

void GlContext::ReadInfo()
{
    QOpenGLFunctions_3_3_Core& gl = *functions;
    auto text = [&](GLenum name) {
        // glGetString answers null on an error, and a std::string must not be built from null.
        const GLubyte* s = gl.glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    info.renderer = text(GL_RENDERER);
    info.vendor = text(GL_VENDOR);
    info.version = text(GL_VERSION);
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    gl.glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &info.maxCubeMapSize);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &info.maxRenderbufferSize);
    gl.glGetIntegerv(GL_MAX_SAMPLES, &info.maxSamples);
    gl.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits);
    gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &info.maxVertexAttribs);
    // Per-format sample counts need OpenGL 4.2; 3.3 promises GL_MAX_SAMPLES for every format.
    info.maxColorSamples = info.maxSamples;
    info.maxDepthSamples = info.maxSamples;
    if (context->hasExtension(QByteArrayLiteral("GL_EXT_texture_filter_anisotropic")) ||
        context->hasExtension(QByteArrayLiteral("GL_ARB_texture_filter_anisotropic"))) {
        // Without the extension the query itself would be a GL error, so it is skipped and
        // maxAnisotropy stays 0.
        GLfloat anisotropy = 0.0f;
        gl.glGetFloatv(kMaxTextureMaxAnisotropy, &anisotropy);
        info.maxAnisotropy = anisotropy;
    }
    info.s3tc = context->hasExtension(QByteArrayLiteral("GL_EXT_texture_compression_s3tc"));
    if (context->hasExtension(QByteArrayLiteral("GL_NVX_gpu_memory_info"))) {
        GLint kib = 0;
        gl.glGetIntegerv(kGpuMemoryTotalNvx, &kib);
        // The driver counts in KiB. The value is widened to 64 bits before the multiplication:
        // 8388608 KiB are 8589934592 bytes, which 32 bits cannot hold. A negative answer becomes
        // 0, meaning not known.
        info.videoMemory = static_cast<uint64_t>(kib > 0 ? kib : 0) * 1024;
    } else if (context->hasExtension(QByteArrayLiteral("GL_ATI_meminfo"))) {
        GLint values[4] = {};
        gl.glGetIntegerv(kTextureFreeMemoryAti, values);
        // This extension tells the memory free at the moment, not the card's total, so the figure
        // can differ from one run to the next.
        info.videoMemory = static_cast<uint64_t>(values[0] > 0 ? values[0] : 0) * 1024;
    }
    while (gl.glGetError() != GL_NO_ERROR) {
    }
}

bool GlContext::MakeCurrent()
{
    if (!context || !surface || !context->isValid())
        return false;
    // Spares a context switch when nothing would change. The surface is compared too, because
    // after presenting the same context is current on a window.
    if (QOpenGLContext::currentContext() == context.get() && context->surface() == surface.get())
        return true;
    return context->makeCurrent(surface.get());
}

bool GlContext::MakeCurrent(QWindow* window)
{
    if (!context || !window || !context->isValid())
        return false;
    // A window without a platform handle has not been created in the window system yet, so there
    // is nothing to make the context current on.
    if (window->surfaceType() != QSurface::OpenGLSurface || !window->handle())
        return false;
    return context->makeCurrent(window);
}

void GlContext::SwapBuffers(QWindow* window)
{
    if (context && window)
        context->swapBuffers(window);
}

bool GlContext::IsValid() const
{
    return context && context->isValid();
}

void GlContext::Destroy()
{
    // The logger has to be shut down in its own context, so that is made current first. A second
    // call, as from the destructor after a simulated loss, finds null pointers and changes
    // nothing.
    if (context && context->isValid() && surface)
        context->makeCurrent(surface.get());
    if (logger) {
        logger->stopLogging();
        logger.reset();
    }
    if (context)
        context->doneCurrent();
    context.reset();
    surface.reset();
    functions = nullptr;
}

bool GlContext::HasExtension(const char* name) const
{
    return context && context->hasExtension(QByteArray(name));
}

uint32_t GlContext::WindowFramebuffer() const
{
    return context ? context->defaultFramebufferObject() : 0;
}

void GlContext::CheckErrors(const char* where)
{
    if (!checking || !functions || !IsValid())
        return;
    // Each glGetError returns and clears one flag, and several may be set. The limit of 16 ends
    // the loop on a driver that keeps reporting errors, as a lost context can.
    for (int i = 0; i < 16; ++i) {
        const GLenum e = functions->glGetError();
        if (e == GL_NO_ERROR)
            break;
        // snprintf cuts a longer text to 159 characters and still ends it with a null.
        char line[160];
        std::snprintf(line, sizeof line, "%s after %s", ErrorName(e), where ? where : "?");
        AddError(line);
    }
}

std::vector<std::string> GlContext::TakeErrors()
{
    std::vector<std::string> taken;
    // The swap hands over the list and leaves errors empty, without copying the strings.
    taken.swap(errors);
    return taken;
}
