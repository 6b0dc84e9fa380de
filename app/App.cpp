#include "app/App.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/ClassRegistry.h"
#include "core/Control.h"
#include "core/LogFile.h"
#include "engine/sound/SoundSystem.h"
#include "platform/resources/StringTable.h"

namespace {

// Log and fatal messages are formatted into buffers of this size; longer
// messages are cut.
constexpr size_t kMessageSize = 4096;

} // namespace

App::FatalHandler App::fatalHandler = nullptr;

App::App() = default;

App::~App()
{
    terminating = true;
    DeleteAllObjects();
    // Sounds still held by the registries go quiet with the device.
    soundSystem.reset();
}

App& App::Get()
{
    static App app;
    return app;
}

// ---- Log and fatal errors ----

void App::Log(const char* format, ...)
{
    if (Get().terminating || !format)
        return;
    char text[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    LogFile::Get().Write(text);
}

void App::Fatal(const char* format, ...)
{
    char text[kMessageSize];
    text[0] = '\0';
    if (format && *format) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
    }
    FatalText(text);
}

void App::FatalById(int id, const char* argument)
{
    std::string text = FormatStringResource(id, argument);
    FatalText(text.c_str());
}

void App::FatalText(const char* message)
{
    App& app = Get();
    if (app.terminating) {
        // A fatal error while one is being reported, or during the teardown:
        // the process is ending already. Returning is not possible for a
        // caller that relies on the error never coming back, and running the
        // exit sequence a second time is not allowed, so end it here.
        std::_Exit(1);
    }
    app.terminating = true;

    if (!message || !*message) {
        LogFile::Get().Write("Terminating without message");
        message = "";
    } else {
        LogFile::Get().Write(message);
    }

    FatalHandler handler = fatalHandler ? fatalHandler : DefaultFatalHandler;
    try {
        handler(message);
    } catch (...) {
        // The handler gave the error back to its caller: the program goes on.
        app.terminating = false;
        throw;
    }
    std::exit(1);
}

void App::DefaultFatalHandler(const char* message)
{
    // No message, no box.
    if (*message)
        std::fprintf(stderr, "Error: %s\n", message);
}

App::FatalHandler App::SetFatalHandler(FatalHandler handler)
{
    return std::exchange(fatalHandler, handler);
}

std::string App::FormatStringResource(int id, const char* argument)
{
    const std::string format = LoadString(id);
    std::string text;
    text.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (argument)
                    text += argument;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

// ---- Object table ----

ObjectHandle App::AllocHandle()
{
    int32_t index;
    if (!freeIndices.empty()) {
        index = freeIndices.back();
        freeIndices.pop_back();
    } else {
        index = objectTable.Add(nullptr);
    }
    uint32_t magic = nextMagic++;
    // Magic 0 marks objects that must not resolve; never hand it out, even
    // after the serial number wraps.
    if (nextMagic == 0)
        nextMagic = 1;
    return ObjectHandle(index, magic);
}

Control* App::FindObject(const ObjectHandle& handle) const
{
    if (handle.Magic == 0)
        return nullptr;
    Control* object = objectTable.GetAt(handle.Index);
    if (!object || object->handle.Index != handle.Index || object->handle.Magic != handle.Magic)
        return nullptr;
    return object;
}

Control* App::CreateObject(int classId)
{
    ObjectHandle handle = AllocHandle();
    Control* object = ClassRegistry::Get().CreateById(classId, handle.Index, handle.Magic);
    objectTable.SetAt(handle.Index, object);
    return object;
}

Control* App::CreateObjectByName(const char* className)
{
    ObjectHandle handle = AllocHandle();
    Control* object = ClassRegistry::Get().CreateByName(className, handle.Index, handle.Magic);
    objectTable.SetAt(handle.Index, object);
    return object;
}

void App::DeleteObject(Control* object)
{
    if (!object)
        return;
    // An object deleted at once is no longer waiting for its deletion.
    if (pendingSet.erase(object)) {
        for (size_t i = pendingDeletions.size(); i-- > 0;) {
            if (pendingDeletions[i] == object) {
                pendingDeletions.erase(pendingDeletions.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    int32_t index = object->handle.Index;
    // Only an object that is really in its slot gives the slot back.
    if (objectTable.GetAt(index) == object) {
        objectTable.SetAt(index, nullptr);
        freeIndices.push_back(index);
    }
    delete object;
}

void App::DeleteObjectLater(Control* object)
{
    if (!object || !pendingSet.insert(object).second)
        return;
    pendingDeletions.push_back(object);
    object->handle.Magic = 0;
}

void App::RunPendingDeletions()
{
    while (!pendingDeletions.empty()) {
        Control* object = pendingDeletions.back();
        pendingDeletions.pop_back();
        pendingSet.erase(object);
        if (!object)
            continue;
        int32_t index = object->handle.Index;
        if (objectTable.GetAt(index) == object) {
            objectTable.SetAt(index, nullptr);
            freeIndices.push_back(index);
        }
        delete object;
    }
}

void App::DeleteAllObjects()
{
    RunPendingDeletions();
    for (int i = 0; i < objectTable.GetCount(); ++i)
        DeleteObjectLater(objectTable.GetAt(i));
    RunPendingDeletions();
}

// ---- Control list and input ----

bool App::OnLButtonDown(const ScreenPoint& point) { return controlList.OnLButtonDown(point); }
bool App::OnLButtonUp(const ScreenPoint& point) { return controlList.OnLButtonUp(point); }
bool App::OnMButtonDown(const ScreenPoint& point) { return controlList.OnMButtonDown(point); }
bool App::OnMButtonUp(const ScreenPoint& point) { return controlList.OnMButtonUp(point); }
bool App::OnRButtonDown(const ScreenPoint& point) { return controlList.OnRButtonDown(point); }
bool App::OnRButtonUp(const ScreenPoint& point) { return controlList.OnRButtonUp(point); }
bool App::OnMouseWheel(int lines) { return controlList.OnMouseWheel(lines); }

bool App::OnMouseMove(const ScreenPoint& point)
{
    if (terminating)
        return true;
    return controlList.OnMouseMove(point);
}

bool App::OnKeyDown(int virtualKey) { return controlList.OnKeyDown(virtualKey); }
bool App::OnKeyUp(int virtualKey) { return controlList.OnKeyUp(virtualKey); }

// ---- Device reset ----

void App::ReleaseDeviceObjects()
{
    for (size_t i = 0; i < deviceObjectHooks.size(); ++i) {
        if (deviceObjectHooks[i].release)
            deviceObjectHooks[i].release();
    }
    objectTable.ReleaseDeviceObjects();
}

void App::RestoreDeviceObjects()
{
    for (size_t i = 0; i < deviceObjectHooks.size(); ++i) {
        if (deviceObjectHooks[i].restore)
            deviceObjectHooks[i].restore();
    }
    objectTable.RestoreDeviceObjects();
}

void App::AddDeviceObjectHooks(std::function<void()> release, std::function<void()> restore)
{
    deviceObjectHooks.push_back({std::move(release), std::move(restore)});
}

// ---- Tests ----

void App::ResetForTests()
{
    // Objects are deleted as in the teardown: while terminating.
    terminating = true;
    DeleteAllObjects();
    controlList.Clear();
    objectTable.Clear();
    freeIndices.clear();
    pendingDeletions.clear();
    pendingSet.clear();
    nextMagic = 1;
    generatedNameCounter = 0;
    terminating = false;
    frameStartTime = 0;
    timeStep = 0.0f;
    runningTime = 0.0f;
    frameNumber = 0;
    deviceObjectHooks.clear();
}
