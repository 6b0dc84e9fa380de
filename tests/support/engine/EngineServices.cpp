/*
 * Records what a test sets up and undoes it in one fixed order, whatever order the setup calls
 * came in. Each setup method leaves a flag, a pointer or a previous value, and End acts only on
 * those that were left. Objects owned by the test are held as pointers to its unique_ptr members,
 * so the test may replace or delete them earlier, but those members must still exist when End
 * runs.
 */
#include "support/engine/EngineServices.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/base/ObjectTable.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/sound/SoundSystem.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/settings/UserFolders.h"
#include "platform/sound/SoundDevice.h"
#include "support/LogCapture.h"
#include "tests/core/DataTestSupport.h"

EngineServices::EngineServices() = default;

// In a destructor the virtual steps resolve to this class, so a derived class with steps of its
// own must call End in its own destructor; this call then returns at once.
EngineServices::~EngineServices()
{
    End();
}

void EngineServices::UseRenderList()
{
    renderList = true;
}

void EngineServices::UseObjectTable()
{
    objects = true;
}

void EngineServices::CaptureLog(std::unique_ptr<LogCapture>& captured)
{
    captured = std::make_unique<LogCapture>();
    log = &captured;
}

void EngineServices::MakeScratchFolder(std::unique_ptr<ScratchFolder>& made)
{
    made = std::make_unique<ScratchFolder>();
    made->MakeFolder("data/default");
    folder = &made;
}

void EngineServices::UseScratchUserFolders(const bool* named)
{
    // The query reads folder and named each time it is asked, so a scratch folder made later still
    // counts. It answers with an empty string while there is no folder, or while named is given
    // and points to false.
    SetUserFolderQuery([this, named](UserFolder which) -> std::string {
        if (!folder || !*folder || (named && !*named))
            return std::string();
        return (*folder)->Path(which == UserFolder::Pictures ? "user/Pictures" : "user/Documents");
    });
    userFolders = true;
}

void EngineServices::KeepHomeFolder()
{
    // Only the first call records the home and the working folder; a second would otherwise save
    // the test's own home as the one to return to.
    if (previousHome)
        return;
    previousHome = HomeFolder();
    std::error_code ignored;
    previousFolder = std::filesystem::current_path(ignored).string();
}

void EngineServices::UseRepositoryHome()
{
    KeepHomeFolder();
    SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
}

void EngineServices::KeepEnvironment(const std::string& name)
{
    // A variable that was unset is stored as nullopt and still counts as kept, so its first state
    // is not overwritten by a value the test set.
    if (previousEnvironment.count(name))
        return;
    const char* value = std::getenv(name.c_str());
    previousEnvironment[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

void EngineServices::SetEnvironment(const std::string& name, const std::string& value)
{
    KeepEnvironment(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void EngineServices::AllowProcessorGl()
{
    // The 0 passed to setenv leaves a value already in the environment as it is, while
    // SetEnvironment replaces it.
    KeepEnvironment("BRELLOW_SOFTWARE_GL");
    ::setenv("BRELLOW_SOFTWARE_GL", "1", 0);
}

void EngineServices::OpenDataFiles(std::unique_ptr<DataFileSystem>& made)
{
    made = std::make_unique<DataFileSystem>();
    files = &made;
}

void EngineServices::CreateRegistries()
{
    Resources::Get().CreateRegistries();
    registries = true;
}

void EngineServices::InstallRenderHost(RenderHost& host)
{
    renderHost.Install(&host);
}

void EngineServices::SetApiFactory(std::function<GfxApi*(GfxBackend)> factory)
{
    GfxSetApiFactory(std::move(factory));
    apiFactory = true;
}

void EngineServices::InstallScreenFonts(ScreenFontFactory& factory)
{
    screenFonts.Install(&factory);
}

void EngineServices::StartSound(SoundSystem& system, std::unique_ptr<SoundDevice> output)
{
    system.Init(std::move(output));
    sound = &system;
}

void EngineServices::KeepDevice(std::function<void()> deleter)
{
    deleteDevice = std::move(deleter);
}

void EngineServices::DeleteObjects()
{
    if (objects)
        ObjectTable::Get().Reset();
}

void EngineServices::End()
{
    if (ended)
        return;
    // Set before the steps run, so a call to End from within one of them returns at once.
    ended = true;
    // 1. Queued render items point into the meshes of objects and resources.
    if (renderList) {
        RenderList::Get().Clear();
        RenderList::Get().flushing = false;
    }
    // 2, 3. The objects, then what the layers above keep.
    DeleteObjects();
    EndAbove();
    // 4.
    if (sound)
        sound->Shutdown();
    // 5. The device lets go of its shaders and fonts before the registries and the factories go.
    if (deleteDevice)
        deleteDevice();
    screenFonts.Restore();
    // 6.
    if (registries)
        Resources::Get().DeleteRegistries();
    // 7.
    if (apiFactory) {
        FrameworkEffect::ReleasePool();
        GfxSetApiFactory({});
    }
    renderHost.Restore();
    // 8.
    if (files)
        files->reset();
    // 9.
    if (userFolders)
        SetUserFolderQuery({});
    if (folder)
        folder->reset();
    if (previousHome) {
        std::error_code ignored;
        std::filesystem::current_path(previousFolder, ignored);
        SetHomeFolder(*previousHome);
    }
    for (const auto& [name, value] : previousEnvironment) {
        // A value puts the variable back and nullopt removes it: one that was unset before
        // SetEnvironment gave it "1" is unset again, not left empty.
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // 10.
    if (log)
        log->reset();
    // Comes after the log capture has gone, so what a derived class restores here is not captured
    // by it.
    EndLast();
}
