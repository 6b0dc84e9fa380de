// The program's start-up (App::InitInstance) and teardown (App::Teardown), in
// the order the program's parts depend on each other.

#include "app/shell/AppStartup.h"

#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/controls/Bitmap.h"
#include "app/controls/UISkin.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CommandTable.h"
#include "app/shell/AppDrawHost.h"
#include "app/shell/AppLightmapHost.h"
#include "app/shell/AppRenderHost.h"
#include "app/shell/AppShellParts.h"
#include "app/shell/AppWin.h"
#include "app/shell/CursorTable.h"
#include "app/shell/PromptDlg.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/io/Clipboard.h"
#include "core/base/ClassRegistry.h"
#include "core/base/LogFile.h"
#include "core/image/ImageUtils.h"
#include "core/io/DataFileSystem.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "engine/device/Device.h"
#include "engine/device/FrameworkEffect.h"
#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "engine/draw/DrawHost.h"
#include "engine/lightmap/LightmapHost.h"
#include "engine/sound/SoundSystem.h"
#include "engine/text/FontCache.h"
#include "engine/text/GlyphScreenFont.h"
#include "platform/crash/CrashHandler.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/process/Process.h"
#include "platform/settings/QtSettingsStore.h"
#include "platform/widgets/WindowUtils.h"

namespace {

using AppStartup::kProductName;
using AppStartup::kVersionMajor;
using AppStartup::kVersionMinor;
// String-table text: the desktop is too small.
constexpr int kDesktopTooSmallMessage = 3517;

// The icon's sides, in pixels, each a picture of its own.
constexpr int kIconSides[] = {16, 32, 48, 256};

QString IconPath(int side)
{
    return QString(":/brellow/icons/206-%1.png").arg(side);
}

std::vector<QImage> ReadIconPictures()
{
    std::vector<QImage> pictures;
    for (int side : kIconSides)
        pictures.emplace_back(IconPath(side));
    return pictures;
}

// Valid from the beginning of the reading until the icon is set.
std::future<std::vector<QImage>>& IconPictures()
{
    static std::future<std::vector<QImage>> pictures;
    return pictures;
}

// Valid from the beginning of the font database's reading until the interface font is set.
std::future<void>& FontDatabaseReading()
{
    static std::future<void> reading;
    return reading;
}

std::function<QSize()>& DesktopSizeOverride()
{
    static std::function<QSize()> size;
    return size;
}

} // namespace

namespace AppStartup {

void SetDesktopSizeForTests(std::function<QSize()> size)
{
    DesktopSizeOverride() = std::move(size);
}

QSize DesktopSize()
{
    if (DesktopSizeOverride())
        return DesktopSizeOverride()();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

Control* CreateScene(App& app)
{
    // The scene becomes the program's scene as it is made; it goes into the
    // control list after the view, so the view sees input first.
    Scene* scene = Scene::Create();
    if (!scene)
        return nullptr;
    app.GetControlList().Add(scene);
    app.SetScene(scene);
    AppShellParts& parts = AppShellParts::Of(app);
    parts.sceneShellInstall.Install(&parts.sceneShell);
    parts.toolHostInstall.Install(&parts.toolHost);
    parts.clipboardInstall.Install(&parts.clipboard);
    // The drawing functions' overlay lines and labels, and the curves' ground,
    // come from the scene and the font cache from now on.
    parts.drawHost = std::make_unique<AppDrawHost>();
    parts.drawHostInstall.Install(parts.drawHost.get());
    parts.groundHeightHost = std::make_unique<SceneGroundHeightHost>();
    parts.groundHeightHostInstall.Install(parts.groundHeightHost.get());
    // The lightmap bake's scene, lamps, progress dialog and wait cursor.
    parts.lightmapHost = std::make_unique<AppLightmapHost>();
    parts.lightmapHostInstall.Install(parts.lightmapHost.get());
    return scene;
}

void BeginReadingIcon()
{
    IconPictures() = std::async(std::launch::async, ReadIconPictures);
}

void SetApplicationIcon()
{
    std::future<std::vector<QImage>>& reading = IconPictures();
    if (!reading.valid() || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    const std::vector<QImage> pictures = reading.get();
    QIcon icon;
    for (size_t i = 0; i < std::size(kIconSides); ++i) {
        const QSize size(kIconSides[i], kIconSides[i]);
        // A picture of another size is left to the icon's own reading, which keeps its place.
        if (i < pictures.size() && pictures[i].size() == size)
            icon.addPixmap(QPixmap::fromImage(pictures[i]));
        else
            icon.addFile(IconPath(kIconSides[i]), size);
    }
    QApplication::setWindowIcon(icon);
}

void BeginReadingFontDatabase()
{
    // Asking whether the interface font's family is there fills the database and reads that family's styles.
    FontDatabaseReading() = std::async(std::launch::async, [] { QFontDatabase::hasFamily(kUIFontFamily); });
}

void AwaitFontDatabase()
{
    if (FontDatabaseReading().valid())
        FontDatabaseReading().get();
}

bool MayHaveSessionBus(const char* address, const char* runtimeFolder)
{
    if (address && *address)
        return true;
    if (!runtimeFolder || !*runtimeFolder)
        return false;
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(runtimeFolder) / "bus", ignored);
}

void KeepMenuBarInFrameWithoutSessionBus()
{
    if (!MayHaveSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")))
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

std::string SessionBusAddressToSet(const char* address, const char* runtimeFolder)
{
    if ((address && *address) || !runtimeFolder || !*runtimeFolder)
        return std::string();
    return "unix:path=" + (std::filesystem::path(runtimeFolder) / "bus").string();
}

void LookForSessionBusInRuntimeFolderOnly()
{
    const std::string address =
        SessionBusAddressToSet(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
    if (!address.empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

void InstallCrashHandler(const std::string& homeFolder)
{
    CrashHandler::Setup setup;
    setup.homeFolder = homeFolder;
    const std::string program = Process::ProgramPath();
    const size_t slash = program.rfind('/');
    setup.programName = slash == std::string::npos ? "brellow" : program.substr(slash + 1);
    setup.company = kMakerName;
    setup.product = kProductName;
    setup.description = std::string(kProductName) + " landscape designer";
    setup.version[0] = static_cast<uint16_t>(kVersionMajor);
    setup.version[1] = static_cast<uint16_t>(kVersionMinor);
    setup.logLine = &LogFile::WriteFromSignal;
    CrashHandler::Install(setup);
}

} // namespace AppStartup

void AppCursorMover::MoveCursor(const ScreenPoint& screenPoint)
{
    QCursor::setPos(screenPoint.x, screenPoint.y);
}

int AppMessageBoxes::ShowMessage(const std::string& text, uint32_t type, QWidget* parent)
{
    return ShowCaptionedMessage(text, {}, type, parent);
}

int AppMessageBoxes::ShowCaptionedMessage(const std::string& text, const std::string& caption, uint32_t type,
                                          QWidget* parent)
{
    MainFrame* frame = App::Get().GetMainFrame();
    PromptDlg dialog(text, type, parent ? parent : (frame ? frame->GetWidget() : nullptr), caption);
    return dialog.exec();
}

bool App::InitInstance()
{
    AppShellParts& parts = AppShellParts::Of(*this);

    // 1. One running copy: a second one gives up quietly after a second.
    if (!parts.instanceLock.Acquire(AppStartup::kInstanceLockName, AppStartup::kInstanceLockWaitMs))
        return false;
    // 14. The font database, read meanwhile.
    AppStartup::BeginReadingFontDatabase();
    // 2. The busy cursor until the end of the start-up.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // 16. The sound system, its output opening meanwhile (the sound library's mixer takes a while to set up);
    // it is set up on the main frame's window once that exists (24.).
    GetSoundSystem().BeginOpen();
    // The skin's pieces, taken in turn as the skin is made (9.), then the bars' icon strip and its mask, the largest
    // of the frame's pictures, are decoded meanwhile too; the frame takes those as it builds its bars (22.).
    std::vector<uint32_t> preloaded = UISkin::PictureIds();
    preloaded.push_back(AppWin::kIconStrip);
    preloaded.push_back(AppWin::kIconMask);
    const BitmapPreload framePictures(std::move(preloaded));

    // 4. The program's settings file ("Software\Quillmoor\Brellow Tavik").
    if (&SettingsStore::Get() != parts.settingsStore.get()) {
        parts.settingsStoreInstall.Restore();
        parts.settingsStore = std::make_unique<QtSettingsStore>();
        // A settings file that cannot be written (a full disk) is told in the log, once.
        parts.settingsStore->SetLog([](const std::string& line) { App::Log("%s", line.c_str()); });
        parts.settingsStoreInstall.Install(parts.settingsStore.get());
    }
    // 5. The program's icon, read meanwhile; it is set with the main frame (22.), or with a message before it.
    AppStartup::BeginReadingIcon();

    // 6. The data file system fixes the home folder; 7. the help pages are there.
    parts.dataFiles = std::make_unique<DataFileSystem>(Settings::InstallFolderQuery());
    parts.helpPath = HomeFolder() + "help/";
    // 15. The descriptions of the content folders are found meanwhile: the walk of the data tree asks the disk of
    // every entry.
    std::future<std::vector<std::string>> resourceInfoFiles = std::async(std::launch::async, ResourceInfo::ListFiles);

    // 8. The log, in the home folder. A home folder that cannot be written
    // leaves the program without a log.
    LogFile::Get().Open(nullptr);
    Log("Command line: '%s'", commandLine.text.c_str());

    // 9. The interface skin of the stored colour scheme. 10. The recent-file
    // list comes with the menus.
    parts.skin = std::make_unique<UISkin>();

    // 11. The font families and the font list text, listed when first wanted.
    AskForFontList();

    // 12. The cursors.
    CursorTable::Load(*this);

    // 13. Hardware rendering may be switched off in the settings.
    if (SettingsStore::Get().GetInt(Settings::kSection, "HWAccelAllowed", 1) == 0)
        commandLine.softwareRendering = true;

    // 15. The descriptions of the content folders (before the interface font, which waits for the font database).
    SetResourceInfo(std::make_unique<ResourceInfo>());
    resourceInfo->LoadFiles(resourceInfoFiles.get());

    // 14. The interface font and its line height, on which the fixed layouts rely.
    AppStartup::AwaitFontDatabase();
    QFont font(AppStartup::kUIFontFamily);
    font.setPixelSize(AppStartup::kUIFontPixels);
    QApplication::setFont(font);
    parts.uiLineHeight = FontLineHeight(font);
    if (parts.uiLineHeight != AppStartup::kUILineHeight)
        Log("Warning: the interface font's line height is %d pixels instead of %d", parts.uiLineHeight,
            AppStartup::kUILineHeight);

    // 17. Every class's initialisation.
    ClassRegistry::Get().InitClasses();

    // 18. The font cache, and the device's overlay fonts over the same text
    // layer (before the device exists).
    SetFontCache(std::make_unique<FontCache>());
    parts.screenFontsInstall.Install(&parts.screenFonts);

    // 19. The effect pool shared by every shader.
    if (!FrameworkEffect::Pool())
        CheckHResult(E_OUTOFMEMORY);

    // 20. The resource registries (shaders are never unloaded).
    CreateResourceRegistries();

    // The engine's and the viewport's questions to the application, before
    // the device exists; the cursor mover of the endless drags.
    parts.renderHost = std::make_unique<AppRenderHost>();
    parts.renderHostInstall.Install(parts.renderHost.get());
    parts.viewportHostInstall.Install(&parts.viewportHost);
    parts.cursorMoverInstall.Install(&parts.cursorMover);
    parts.messageBoxesInstall.Install(&parts.messageBoxes);

    // 22. The main frame, with the program's icon; making it makes the view, the viewport and the device.
    AppStartup::SetApplicationIcon();
    parts.frame = std::make_unique<AppWin>();
    parts.frame->CreateChildren();

    // 23. The view joins the control list.
    if (View* view = View::Current()) {
        controlList.Add(view);
        viewHandle = view->handle;
    }

    // 24. Sound on the main frame's window.
    GetSoundSystem().Init();

    // 25. The settings.
    parts.settings = std::make_unique<Settings>(SettingsStore::Get(), commandLine.walkthroughInWindow);

    // 26. The textures the program keeps for the whole run.
    LoadUITextures();

    // 27. The scene, after the view in the control list.
    AppStartup::CreateScene(*this);

    // 28.
    Log("Welcome to %s, version %d.%02d (build %s)", kProductName, kVersionMajor, kVersionMinor, buildStamp.c_str());

    // 29. A new landscape.
    if (Scene* document = Scene::Get())
        document->NewDocument();

    // 30. The desktop must hold the fixed layouts; then the frame is shown where
    // it was left.
    const QSize desktop = AppStartup::DesktopSize();
    if (desktop.width() < AppStartup::kMinDesktopWidth || desktop.height() < AppStartup::kMinDesktopHeight)
        FatalById(kDesktopTooSmallMessage, "");
    parts.frame->RestorePlacement();

    // 31. The command line's landscape is opened, through the one way every
    // landscape opens; without one the welcome menu follows once the loop runs, when "ShowIntro" is set.
    if (Scene* document = Scene::Get(); document && !commandLine.file.empty())
        document->OpenDocumentFile(commandLine.file);
    else if (const Settings* settings = Settings::Get(); settings && settings->IsShowIntro())
        QTimer::singleShot(0, parts.frame.get(), [] { AppCommands::Execute(CommandTable::kWelcomeMenu); });

    // 32.
    QApplication::restoreOverrideCursor();
    return true;
}

void App::Teardown()
{
    if (teardownDone)
        return;
    teardownDone = true;
    AppShellParts* parts = static_cast<AppShellParts*>(shellParts.get());

    // 1. No more log lines, message boxes or input.
    Program::SetTerminating(true);
    // 2. The next copy of the program may start.
    if (parts)
        parts->instanceLock.Release();
    // 3. The main frame with the view's window.
    if (View* view = View::Current()) {
        const int position = controlList.IndexOf(view);
        if (position >= 0)
            controlList.SetAt(position, nullptr);
        // 6. The view's slot of the object table goes with its window.
        ObjectTable::Get().DeleteObject(view);
    }
    viewHandle = ObjectHandle();
    SetMainFrame(nullptr);
    if (parts)
        parts->frame.reset();
    // 4. The undo actions go here once they exist. 5. The font cache, with
    // the drawing functions' way to it and to the scene.
    if (parts)
        parts->RemoveSceneHosts();
    SetFontCache(nullptr);
    // 7. Every object left, the queued ones first.
    ObjectTable::Get().DeleteAllObjects();
    controlList.Clear();
    scene = nullptr;
    // 8. The settings and the effect pool.
    if (parts)
        parts->settings.reset();
    FrameworkEffect::ReleasePool();
    // 10. Sound.
    DeleteSoundSystem();
    // 11. The textures kept for the run.
    ReleaseUITextures();
    // 12. The device, then the registries with every resource; the graphics
    // device and API stay alive until the resources have let go of their
    // objects.
    if (parts)
        parts->viewportHostInstall.Restore();
    GfxDevice* graphicsDevice = device ? device->D3DDevice : nullptr;
    GfxApi* graphicsApi = device ? device->Direct3D : nullptr;
    if (graphicsDevice)
        graphicsDevice->AddRef();
    if (graphicsApi)
        graphicsApi->AddRef();
    device.reset();
    if (parts)
        parts->screenFontsInstall.Restore();
    DeleteResourceRegistries();
    if (graphicsDevice)
        graphicsDevice->Release();
    if (graphicsApi)
        graphicsApi->Release();
    // 13. The data file system and the content descriptions.
    if (parts) {
        parts->renderHostInstall.Restore();
        parts->renderHost.reset();
        parts->skin.reset();
        parts->dataFiles.reset();
    }
    resourceInfo.reset();
    // 14. The cursors.
    DestroyCursors();
    if (parts) {
        parts->cursorMoverInstall.Restore();
        parts->messageBoxesInstall.Restore();
    }
    // 15. The screen saver and power saving may run again; the settings file
    // last.
    while (GetPowerSaveGuard().IsHolding())
        GetPowerSaveGuard().Release();
    if (parts) {
        parts->settingsStoreInstall.Restore();
        parts->settingsStore.reset();
    }
}
