/*
 * Answers two questions about a command id: what state its menu item has, and what to do when the
 * command arrives. Gather copies the scene, selection, view and settings into a Context, and
 * StateOf derives the item from it, except for the recent-file entries, which read the list
 * itself. Execute gathers afresh and asks StateOf before entering its switch, so an outdated menu
 * cannot start a case that is now disabled. StateOf asks an installed Handler first, and Execute
 * looks for one before its switch.
 */
#include "app/shell/AppCommands.h"

#include <map>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QImage>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/RecentFileList.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/shell/AppStartup.h"
#include "app/shell/AppWin.h"
#include "app/shell/CommandTable.h"
#include "app/shell/TestCommands.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/base/ClassTable.h"
#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/process/QtDesktopOpener.h"

namespace {

using CT = CommandTable;

// String-table texts: the technical-support message and the program's information.
constexpr int kSupportMessage = 3520;
constexpr int kAboutMessage = 6111;
// Help commands of ShowHelp: contents, index, search.
constexpr int kHelpContentsCommand = 1;
constexpr int kHelpIndexCommand = 2;
constexpr int kHelpSearchCommand = 3;

Scene* CurrentScene()
{
    return Scene::Get();
}

// Also false without a scene, so callers that go on to use the scene test it separately.
bool Walkthrough()
{
    const Scene* scene = CurrentScene();
    return scene && scene->IsLiveviewRunning();
}

void MarkViewportDirty()
{
    if (View* view = View::Current())
        if (Viewport* viewport = view->GetViewport())
            viewport->SetDirty();
}

void UpdateCommandUI()
{
    if (MainFrame* frame = App::Get().GetMainFrame())
        frame->UpdateCommandUI();
}

void SetTool(int classId)
{
    if (Scene* scene = CurrentScene())
        scene->SetTool(classId);
}

// Move, Rotate, Scale: their point forms in sub-object mode.
void SetTransformTool(int objectTool, int pointTool)
{
    // The mode is read when the tool is chosen; a later change of mode does not swap the tool
    // here.
    Scene* scene = CurrentScene();
    if (scene)
        scene->SetTool(scene->IsSubObjectMode() ? pointTool : objectTool);
}

// Switches the view first, then puts the move tool in place of one the new mode cannot use.
// Without a view nothing happens; with a view but no scene the mode still changes and only the
// tool step is skipped.
void SetViewMode(int mode)
{
    View* view = View::Current();
    Scene* scene = CurrentScene();
    if (!view)
        return;
    view->SetViewMode(mode);
    if (!scene)
        return;
    const int tool = scene->GetToolClassId();
    const Settings* settings = Settings::Get();
    const bool backPicture = settings && settings->GetBackPicture().enabled;
    // Top-down takes this branch even when a back picture is enabled, so pan and zoom survive
    // there. In any other mode the picture rules out all three camera tools.
    if (mode == View::kTopDown) {
        // Orbiting has no meaning seen from above.
        if (tool == ClassIds::OrbitTool)
            scene->SetTool(ClassIds::MoveTool);
    } else if (backPicture &&
               (tool == ClassIds::PanTool || tool == ClassIds::OrbitTool || tool == ClassIds::ZoomTool)) {
        // The picture's camera is fixed.
        scene->SetTool(ClassIds::MoveTool);
    }
}

void ShowHelp(int command, int data)
{
    if (AppWin* frame = AppWin::Get())
        frame->ShowHelp(command, data);
}

void OpenWebPage(const std::string& address)
{
    // Tested before the frame is touched, so an empty address does not minimize the window.
    if (address.empty())
        return;
    if (AppWin* frame = AppWin::Get()) {
        frame->showMinimized();
        frame->OpenExternal(address);
    }
}

QWidget* FrameWidget()
{
    MainFrame* frame = App::Get().GetMainFrame();
    return frame ? frame->GetWidget() : nullptr;
}

// The wallpaper picture: the view as it stands, one file in the screen shots' folder that each setup replaces.
constexpr int kScreenShotFolderKind = 2;
constexpr const char* kWallpaperFileName = "Wallpaper.bmp";

// Renders the view, copies it into an Image32, writes that as a BMP and opens the folder holding
// it. Each failure is logged and ends the work, so the folder opens only after a successful write.
void SetupWallpaper(View& view)
{
    // The copy loop reads rows as QRgb, which needs this 32-bit format. Converting a null picture
    // gives a null picture, so the one test below covers a failed rendering too.
    const QImage picture = view.RenderPicture().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        App::Log("Setup wallpaper: the view could not be rendered");
        return;
    }
    const Settings* settings = Settings::Get();
    const std::string folder =
        settings ? settings->GetFolder(kScreenShotFolderKind) : Settings::GetDefaultFolder(kScreenShotFolderKind);
    if (folder.empty()) {
        App::Log("Setup wallpaper: there is no folder for screen shots");
        return;
    }
    Image32 image(static_cast<uint32_t>(picture.width()), static_cast<uint32_t>(picture.height()));
    for (uint32_t y = 0; y < image.Height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(static_cast<int>(y)));
        // The top byte of an RGB32 pixel is not a usable alpha, so it is replaced by full opacity:
        // 0x00336699 is stored as 0xFF336699.
        for (uint32_t x = 0; x < image.Width(); ++x)
            image.At(x, y) = 0xFF000000u | (row[x] & 0x00FFFFFFu);
    }
    // Plain concatenation: the folder must already end in a separator for the file to land inside
    // it.
    const std::string path = folder + kWallpaperFileName;
    std::string error;
    const GfxResult result = ImageCodec::SaveFile(path, image, ImageFileFormat::Bmp, {}, &error);
    if (GfxFailed(result)) {
        App::Log("Setup wallpaper: cannot write %s: %s", path.c_str(), error.c_str());
        return;
    }
    QtDesktopOpener::Open(folder);
}

// Commands whose actions are not in this build: the add tools, the settings and other dialogs, the wizards.
bool IsPendingCommand(int id)
{
    if (id >= CT::kFirstAddCommand && id <= CT::kLastAddCommand)
        return true;
    switch (id) {
    case CT::kWelcomeMenu:
    case CT::kPrintSetup:
    case CT::kPrintToScale:
    case CT::kWalkthrough:
    case CT::kCreateMovie:
    case CT::kSnapSettings:
    case CT::kTerrainSettings:
    case CT::kEnvironmentSettings:
    case CT::kPlantGrowth:
    case CT::kScreenSaver:
    case CT::kProgramSettings:
    case CT::kBackPicture:
    case CT::kShowHide:
    case 3141:
    case 3142:
    case 3143:
    case 3203:
    case 3204:
    case 3205:
    case CT::kPlantZones:
    case CT::kMaterialList:
        return true;
    default:
        return false;
    }
}

} // namespace

// Works without settings, view or scene: the members fed by whatever is absent keep their
// defaults, such as viewMode -1, which checks no view item.
AppCommands::Context AppCommands::Gather()
{
    Context c;
    Scene* scene = CurrentScene();
    c.hasScene = scene != nullptr;
    if (const Settings* settings = Settings::Get()) {
        c.gridSnap = settings->gridSnap;
        c.angleSnap = settings->angleSnap;
        c.autoDimensions = settings->GetAutoDimensions();
        c.backPicture = settings->GetBackPicture().enabled;
    }
    if (const View* view = View::Current()) {
        c.viewMode = view->GetViewMode();
        c.topDown = view->IsTopDown();
    }
    c.undoName = App::Get().GetUndoName();
    c.redoName = App::Get().GetRedoName();
    // Everything below reads the scene. Returning here leaves the selection counts at zero and
    // canPaste false, which disables the commands that depend on them.
    if (!scene)
        return c;
    c.walkthrough = scene->IsLiveviewRunning();
    c.subObjectMode = scene->IsSubObjectMode();
    c.canPaste = scene->CanPaste();
    std::vector<Object*> selection;
    scene->GetSelection(selection, false);
    c.selected = static_cast<int>(selection.size());
    // One matching object is enough for each flag, whatever else is selected. Top-level objects
    // are counted instead, because grouping asks for at least two.
    for (const Object* object : selection) {
        c.regionSelected = c.regionSelected || object->IsKindOf(ClassIds::Region);
        c.sculptorSelected = c.sculptorSelected || object->GetUpdateBand() == Scene::kOrderBand;
        if (object->IsTopLevel())
            ++c.topLevelSelected;
        // A group qualifies when its parent cannot be found among the application's objects, so a
        // group nested in an existing object does not enable ungrouping by itself.
        c.parentlessGroupSelected = c.parentlessGroupSelected ||
                                    (object->IsKindOf(ClassIds::Group) && !App::Get().FindObject(object->GetParent()));
    }
    return c;
}

namespace {

// A function-local map exists from its first use, even if a handler is installed while other
// static objects are still being built. The pointers are not owned: whoever installs a handler
// must keep it alive until it is removed or replaced.
std::map<int, AppCommands::Handler*>& Handlers()
{
    static std::map<int, AppCommands::Handler*> handlers;
    return handlers;
}

} // namespace

AppCommands::State AppCommands::Handler::StateOf(int, const Context&)
{
    return State();
}

AppCommands::Handler* AppCommands::SetHandler(int id, Handler* handler)
{
    auto& handlers = Handlers();
    const auto found = handlers.find(id);
    // Taken before the map changes, since both the assignment and the erase below lose the old
    // pointer, which ScopedHandler needs to restore it.
    Handler* previous = found == handlers.end() ? nullptr : found->second;
    if (handler)
        handlers[id] = handler;
    else if (found != handlers.end())
        handlers.erase(found);
    return previous;
}

AppCommands::Handler* AppCommands::FindHandler(int id)
{
    const auto& handlers = Handlers();
    const auto found = handlers.find(id);
    return found == handlers.end() ? nullptr : found->second;
}

// The ids must be distinct: a repeated id would record this handler as its own predecessor, and
// the destructor would then leave it installed.
AppCommands::ScopedHandler::ScopedHandler(std::initializer_list<int> ids, Handler* handler)
{
    for (int id : ids)
        previous[id] = SetHandler(id, handler);
}

// An id that had no handler was recorded as null, and SetHandler removes the entry for null.
// Scopes that share an id must end in the reverse of their starting order, or the older scope
// would remove the newer one's handler and the newer one would later bring back the older.
AppCommands::ScopedHandler::~ScopedHandler()
{
    for (const auto& [id, handler] : previous)
        SetHandler(id, handler);
}

// Each case sets only what differs from a default State, which is enabled, unchecked and without a
// text of its own.
AppCommands::State AppCommands::StateOf(int id, const Context& c)
{
    if (Handler* handler = FindHandler(id))
        return handler->StateOf(id, c);
    State s;
    if (IsRecentFileCommand(id)) {
        // An entry of the list, "&1 path"; with no recent files the first reads "Recent File", disabled.
        s.text = RecentFileText(id);
        s.enabled = !s.text.empty();
        return s;
    }
    // Commands that act on whole objects are off in sub-object mode.
    const bool objectMode = !c.subObjectMode;
    switch (id) {
    case CT::kUndo:
        // With the undo name "Move" the item reads "&Undo Move", a tab and the shortcut; without a
        // name only the verb remains and the item is disabled. An empty name that is present still
        // enables it.
        s.text = "&Undo " + c.undoName.value_or("") + "\tCtrl+Z";
        s.enabled = c.undoName.has_value();
        return s;
    case CT::kRedo:
        s.text = "&Redo " + c.redoName.value_or("") + "\tCtrl+Shift+Z";
        s.enabled = c.redoName.has_value();
        return s;
    case CT::kDimensions:
        s.checked = c.autoDimensions;
        return s;
    case CT::kGridSnap:
        s.checked = c.gridSnap;
        return s;
    case CT::kAngleSnap:
        s.checked = c.angleSnap;
        return s;
    case CT::kTopDown:
    case CT::kPerspective:
        // Relies on the view commands' ids running in the order of the view modes: with viewMode 1
        // the checked item is the one whose id is kTopDown + 1. A negative mode, the default when
        // there is no view, checks none.
        s.checked = c.viewMode >= 0 && id == CT::kTopDown + c.viewMode;
        return s;
    case CT::kWalkthrough:
        s.checked = c.viewMode >= 0 && id == CT::kTopDown + c.viewMode;
        // Disabled whatever the mode, so without a handler Execute stops before its switch.
        s.enabled = false;
        return s;
    case CT::kCut:
    case CT::kCopy:
        s.enabled = c.selected > 0 && objectMode;
        return s;
    case CT::kPaste:
        s.enabled = c.canPaste && objectMode;
        return s;
    case CT::kBringToTop:
    case CT::kSendToBottom:
        s.enabled = c.regionSelected && objectMode;
        return s;
    case CT::kSculptToTop:
    case CT::kSculptToBottom:
        s.enabled = c.sculptorSelected && objectMode;
        return s;
    case CT::kDelete:
        // Unlike cut and copy, deleting does not ask for object mode and stays available in
        // sub-object mode.
        s.enabled = c.selected > 0;
        return s;
    case CT::kGroup:
        // Counts top-level objects, not the whole selection: three selected objects with only one
        // at top level give 1, and the item is disabled.
        s.enabled = c.topLevelSelected >= 2 && objectMode;
        return s;
    case CT::kUngroup:
        s.enabled = c.parentlessGroupSelected && objectMode;
        return s;
    case CT::kOrbit:
        // These are the conditions under which SetViewMode takes the orbit tool away, so the two
        // must change together.
        s.enabled = !c.topDown && !c.backPicture;
        return s;
    default:
        s.enabled = !IsPendingCommand(id);
        return s;
    }
}

// Passes the id through stages that can each end the call: later recent-file entries, unknown ids,
// an installed handler, test commands, the enabled state and last the switch. True means the id
// was dealt with, which includes doing nothing.
bool AppCommands::Execute(int id)
{
    if (IsRecentFileCommand(id) && id != CT::kRecentFile) {
        // The entries after the first have no row of their own: they open their entry like the first.
        if (Scene* scene = CurrentScene(); scene && !RecentFileText(id).empty()) {
            // A non-empty text has shown that the index lies within the list, so the subscript
            // needs no test of its own: kRecentFile + 2 opens entries[2].
            const std::vector<std::string> entries = RecentFileList().GetEntries();
            scene->OpenDocumentFile(entries[static_cast<size_t>(id - CT::kRecentFile)]);
        }
        return true;
    }
    // Built on the first call and kept, so ids added to the command table later would not be
    // recognized.
    static const std::vector<int> known = CommandTable::AllCommands();
    if (std::find(known.begin(), known.end(), id) == known.end())
        return false;
    // Gathered on arrival, because the selection, the undo name or the mode may have changed since
    // the menus were last updated.
    const Context context = Gather();
    // A command with a handler ends here even when the handler reports it disabled; the built-in
    // case below never runs as a fallback.
    if (Handler* handler = FindHandler(id)) {
        if (handler->StateOf(id, context).enabled)
            handler->Execute(id);
        return true;
    }
    // Test commands run before the enabled test, so StateOf does not hold them back.
    if (TestCommands::Handles(id)) {
        TestCommands::Execute(id);
        return true;
    }
    if (!StateOf(id, context).enabled)
        return true;
    Scene* scene = CurrentScene();
    // Read once for the guards below. The guard is repeated in each case that needs it because
    // exit, the tools, the view modes, the snap and dimension toggles and the about box go without
    // it.
    const bool walkthrough = Walkthrough();
    switch (id) {
    case CT::kNew:
        // The order of the tests matters: the save question is asked only when no walkthrough runs
        // and a scene exists, and a false answer keeps the current document.
        if (!walkthrough && scene && scene->QuerySaveChanges())
            scene->NewDocument();
        return true;
    case CT::kOpen:
    case CT::kOpenSample:
        // One operation: the save question, the dialog of sample landscapes, the open.
        if (!walkthrough && scene && scene->QuerySaveChanges()) {
            // The save question is already settled here; if the dialog then fails or gives no
            // path, no open follows.
            std::string path;
            if (PromptOpenSample(path, FrameWidget()) && !path.empty())
                scene->Open(path);
        }
        return true;
    case CT::kSave:
        if (!walkthrough && scene)
            scene->Save();
        return true;
    case CT::kSaveAs:
        if (!walkthrough && scene)
            scene->SaveAs();
        return true;
    case CT::kRecentFile:
        if (!walkthrough && scene) {
            const std::vector<std::string> entries = RecentFileList().GetEntries();
            if (!entries.empty())
                scene->OpenDocumentFile(entries.front());
        }
        return true;
    case CT::kPrintScreenShot:
        // A screen shot taken during the walkthrough, chosen in the picture dialog.
        if (!walkthrough)
            if (View* view = View::Current()) {
                std::string path;
                if (PromptOpenBitmap(path, FrameWidget()) && !path.empty())
                    view->PrintScreenShot(path);
            }
        return true;
    case CT::kZoomToSelection:
        if (!walkthrough)
            if (View* view = View::Current())
                view->ZoomToObjects(true);
        return true;
    case CT::kCut:
        if (!walkthrough && scene)
            scene->Cut();
        return true;
    case CT::kCopy:
        if (!walkthrough && scene)
            scene->Copy();
        return true;
    case CT::kPaste:
        if (!walkthrough && scene)
            scene->Paste();
        return true;
    case CT::kGroup:
        if (!walkthrough && scene)
            scene->GroupSelection();
        return true;
    case CT::kUngroup:
        if (!walkthrough && scene)
            scene->UngroupSelection();
        return true;
    case CT::kExit:
        if (MainFrame* frame = App::Get().GetMainFrame())
            frame->PostClose();
        return true;
    case CT::kUndo:
        if (!walkthrough)
            App::Get().Undo();
        return true;
    case CT::kRedo:
        if (!walkthrough)
            App::Get().Redo();
        return true;
    case CT::kDelete:
        if (!walkthrough && scene)
            scene->DeleteSelection();
        return true;
    case CT::kSelectAll:
    case CT::kSelectNone:
        // Both commands share the call, and the comparison tells them apart: kSelectNone passes
        // false.
        if (!walkthrough && scene)
            scene->SelectAll(id == CT::kSelectAll);
        return true;
    case CT::kBringToTop:
        if (!walkthrough && scene)
            scene->BringToTop();
        return true;
    case CT::kSendToBottom:
        if (!walkthrough && scene)
            scene->SendToBottom();
        return true;
    case CT::kSculptToTop:
        if (!walkthrough && scene)
            scene->SculptToTop();
        return true;
    case CT::kSculptToBottom:
        if (!walkthrough && scene)
            scene->SculptToBottom();
        return true;
    case CT::kMove:
        SetTransformTool(ClassIds::MoveTool, ClassIds::SubMoveTool);
        return true;
    case CT::kRotate:
        SetTransformTool(ClassIds::RotateTool, ClassIds::SubRotateTool);
        return true;
    case CT::kScale:
        SetTransformTool(ClassIds::ScaleTool, ClassIds::SubScaleTool);
        return true;
    case CT::kPan:
        SetTool(ClassIds::PanTool);
        return true;
    case CT::kZoom:
        SetTool(ClassIds::ZoomTool);
        return true;
    case CT::kOrbit:
        SetTool(ClassIds::OrbitTool);
        return true;
    case CT::kGridSnap:
        if (Settings* settings = Settings::Get()) {
            // The setting changes before the refresh, because Gather reads it for the check mark.
            settings->gridSnap = !settings->gridSnap;
            UpdateCommandUI();
            MarkViewportDirty();
        }
        return true;
    case CT::kAngleSnap:
        if (Settings* settings = Settings::Get()) {
            // Unlike the grid and dimension toggles, this one does not mark the viewport dirty.
            settings->angleSnap = !settings->angleSnap;
            UpdateCommandUI();
        }
        return true;
    case CT::kDimensions:
        if (Settings* settings = Settings::Get()) {
            settings->SetAutoDimensions(!settings->GetAutoDimensions());
            UpdateCommandUI();
            MarkViewportDirty();
        }
        return true;
    case CT::kTopDown:
        SetViewMode(View::kTopDown);
        return true;
    case CT::kPerspective:
        SetViewMode(View::kPerspective);
        return true;
    case CT::kContextHelp:
        if (scene && !walkthrough)
            scene->ShowContextHelp();
        return true;
    case CT::kHelpContents:
        if (scene && !walkthrough)
            ShowHelp(kHelpContentsCommand, 0);
        return true;
    case CT::kHelpIndex:
        if (scene && !walkthrough)
            ShowHelp(kHelpIndexCommand, 0);
        return true;
    case CT::kHelpSearch:
        if (scene && !walkthrough)
            ShowHelp(kHelpSearchCommand, 0);
        return true;
    case CT::kTutorials:
        if (scene && !walkthrough)
            OpenWebPage(TutorialsAddress());
        return true;
    case CT::kUpdates:
        if (scene && !walkthrough)
            OpenWebPage(UpdatesAddress());
        return true;
    case CT::kWebsite:
        if (scene && !walkthrough)
            OpenWebPage(WebsiteAddress());
        return true;
    case CT::kTechnicalSupport:
        if (scene && !walkthrough)
            App::MessageBox(kSupportMessage, "", App::kMbOk | App::kMbIconInformation,
                            App::Get().GetMainFrame() ? App::Get().GetMainFrame()->GetWidget() : nullptr);
        return true;
    case CT::kWallpaper:
        if (!walkthrough)
            if (View* view = View::Current())
                SetupWallpaper(*view);
        return true;
    case CT::kAbout: {
        // A long build stamp is cut to fit: snprintf writes at most 255 characters and the ending
        // zero. The minor number is padded to two digits, so 2 and 5 would read "version 2.05".
        char version[256];
        std::snprintf(version, sizeof version, "version %d.%02d (build %s)", AppStartup::kVersionMajor,
                      AppStartup::kVersionMinor, App::Get().GetBuildStamp().c_str());
        App::MessageBox(kAboutMessage, version, App::kMbOk | App::kMbIconInformation,
                        App::Get().GetMainFrame() ? App::Get().GetMainFrame()->GetWidget() : nullptr);
        return true;
    }
    // A category id is answered as handled although nothing runs; any other known id without a
    // case answers false.
    default:
        // The category tabs show their add bars once the bars exist.
        return id >= CT::kCategoryBuilding && id <= CT::kCategoryUtilities;
    }
}

std::string AppCommands::TutorialsAddress()
{
    return std::string();
}

std::string AppCommands::UpdatesAddress()
{
    return std::string();
}

std::string AppCommands::WebsiteAddress()
{
    return std::string();
}

bool AppCommands::IsRecentFileCommand(int id)
{
    // The upper end is exclusive: with kMaxRecentFiles at 4, kRecentFile + 3 is the last id that
    // matches.
    return id >= CT::kRecentFile && id < CT::kRecentFile + kMaxRecentFiles;
}

// Doubles as the test for an entry's existence: StateOf and Execute both take an empty text to
// mean there is none. Without a scene it is empty even if the list has entries, as nothing could
// open them.
std::string AppCommands::RecentFileText(int id)
{
    if (!IsRecentFileCommand(id) || !CurrentScene())
        return std::string();
    const std::vector<std::string> entries = RecentFileList().GetEntries();
    // The range test above rules out a negative difference, which the unsigned cast would turn
    // into a huge index.
    const size_t index = static_cast<size_t>(id - CT::kRecentFile);
    if (index >= entries.size())
        return std::string();
    // Labels count from one while the index counts from zero, so kRecentFile + 2 shows entries[2]
    // after "&3 ".
    return "&" + std::to_string(index + 1) + " " + entries[index];
}
