#include "app/document/Scene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "app/base/App.h"
#include "app/document/RecentFileList.h"
#include "app/document/SceneHosts.h"
#include "app/document/SceneShell.h"
#include "app/document/BackPicture.h"
#include "app/document/MovieWriter.h"
#include "app/document/Skybox.h"
#include "app/document/Settings.h"
#include "app/document/WildlifeHost.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/objects/CompassAccess.h"
#include "app/document/objects/TerrainAccess.h"
#include "app/document/objects/WalkthroughCamera.h"
#include "app/document/SceneObjectIterator.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/tools/Tool.h"
#include "app/document/undo/DeleteAction.h"
#include "app/document/undo/DeletePointsAction.h"
#include "app/document/undo/GroupAction.h"
#include "app/document/undo/PasteAction.h"
#include "app/document/undo/ReorderAction.h"
#include "app/document/undo/PriorityReorder.h"
#include "app/document/undo/SculptOrderAction.h"
#include "app/document/undo/SelectAction.h"
#include "app/document/undo/SelectPointsAction.h"
#include "app/document/undo/UngroupAction.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/LogFile.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "core/base/TickPath.h"
#include "core/io/ByteSink.h"
#include "core/io/Clipboard.h"
#include "core/io/DataFileSystem.h"
#include "core/io/FileDataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/draw/RegionMask.h"
#include "engine/effects/Effect.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/sound/SoundSystem.h"
#include "platform/fs/DiskFiles.h"
#include "platform/fs/SafeSave.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/resources/StringTable.h"

namespace {

Scene* currentScene = nullptr;

// The point forms of the transform tools, and back.
struct ToolPair
{
    const int& object;
    const int& point;
};
const ToolPair kSubObjectTools[] = {
    {ClassIds::MoveTool, ClassIds::SubMoveTool},
    {ClassIds::RotateTool, ClassIds::SubRotateTool},
    {ClassIds::ScaleTool, ClassIds::SubScaleTool},
};

bool IsCapturing()
{
    return CurrentDevice && CurrentDevice->GetCaptureState() == CaptureCapturing;
}

// A box is valid when its maximum is at least its minimum on every axis.
bool IsValidBox(const Box& box)
{
    return box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z;
}

// Sets a flag for the life of the scope.
class FlagScope
{
public:
    explicit FlagScope(bool& scopeFlag) : flag(scopeFlag) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
};

} // namespace

// ---- Construction

Scene::Scene(const ObjectHandle& ownHandle)
    : Control(ownHandle), title(StringResourceFirstLine(kUntitledStringId)), openTime(FrameClock::GetRunningTime()),
      priceList(std::make_unique<PriceList>()), backPictures(std::make_unique<BackPicture>())
{
    currentScene = this;
    if (!effectLibrary.Load())
        Program::Fatal("Error loading effect library");
    char name[256];
    std::snprintf(name, sizeof name, "%s %d", StringResourceFirstLine(kClipboardNameStringId).c_str(),
                  static_cast<int>(kFileVersion));
    clipboardFormatName = name;
    host = std::make_unique<Host>(*this);
    effectHostInstall.Install(&effectHost);
}

Scene::~Scene()
{
    DiscardMovie();
    // The log is written again whatever the walkthrough was doing.
    if (liveviewRunning)
        SetLiveviewRunning(false);
    HoldPowerSave(false);
    host.reset();
    effectHostInstall.Restore();
    if (currentScene == this)
        currentScene = nullptr;
    // The effects go to the deferred deletion with the list (nothing while the program ends: the object table
    // deletes them itself then).
}

BRELLOW_TICK_PATH Scene* Scene::Get()
{
    return currentScene;
}

Scene* Scene::Create()
{
    Control* created = ObjectTable::Get().CreateObject(ClassIds::Scene);
    return created && created->IsKindOf(ClassIds::Scene) ? static_cast<Scene*>(created) : nullptr;
}

// ---- Control

void Scene::Draw(DrawContext&) {}

BRELLOW_TICK_PATH void Scene::Update()
{
    SceneShell& shell = SceneShell::Get();
    // 1. The walkthrough is drawn every frame; once it has stopped, a recorded movie is finished and reported.
    if (liveviewRunning)
        shell.MarkViewportDirty();
    else if (movieWriter)
        FinishMovie();
    // 2. The panel follows the selection and the tool.
    if (changed) {
        UpdatePanelForSelection();
        shell.MarkViewportDirty();
        shell.UpdateCommandUI();
        changed = false;
    }
    // 3. The queued changes.
    CommitChanges(true);
    // 4. The tool, the objects, the effects, the changes the objects made.
    if (currentTool)
        currentTool->Update();
    // The objects this frame changes are told together after their passes: a change of the ground rebuilds every
    // model standing on it, and each would otherwise be told to every model.
    BeginChanges();
    objects.UpdateAll();
    if (liveviewRunning)
        effects.Simulate();
    objects.UpdateIfDirtyAll();
    EndChanges();
    if (currentTool)
        currentTool->AfterUpdate();
    terrainChanged = false;
    CheckAutoSave(FrameClock::GetRunningTime());
}

bool Scene::OnLButtonDown(const ScreenPoint& point)
{
    return currentTool && currentTool->OnLButtonDown(point);
}
bool Scene::OnLButtonUp(const ScreenPoint& point)
{
    return currentTool && currentTool->OnLButtonUp(point);
}
bool Scene::OnMButtonDown(const ScreenPoint& point)
{
    return currentTool && currentTool->OnMButtonDown(point);
}
bool Scene::OnMButtonUp(const ScreenPoint& point)
{
    return currentTool && currentTool->OnMButtonUp(point);
}
bool Scene::OnRButtonDown(const ScreenPoint& point)
{
    return currentTool && currentTool->OnRButtonDown(point);
}
bool Scene::OnRButtonUp(const ScreenPoint& point)
{
    return currentTool && currentTool->OnRButtonUp(point);
}
bool Scene::OnMouseWheel(int lines)
{
    return currentTool && currentTool->OnMouseWheel(lines);
}
bool Scene::OnMouseMove(const ScreenPoint& point)
{
    return currentTool && currentTool->OnMouseMove(point);
}
bool Scene::OnKeyDown(int virtualKey)
{
    return currentTool && currentTool->OnKeyDown(virtualKey);
}
bool Scene::OnKeyUp(int virtualKey)
{
    return currentTool && currentTool->OnKeyUp(virtualKey);
}

void Scene::HandleRequest(const ControlMessage& message)
{
    if (message.code == 0)
        SetTool(message.value);
}

void Scene::Pick(RayQuery& query)
{
    objects.Pick(query);
}

void Scene::PickBatch(std::vector<RayQuery>& queries)
{
    objects.PickBatch(queries);
}

void Scene::PickSelectedPoints(RayQuery& query)
{
    objects.PickSelectedPoints(query);
}

void Scene::PickSelectedOutlines(RayQuery& query)
{
    objects.PickSelectedOutlines(query);
}

void Scene::PickSelectedSegments(RayQuery& query)
{
    objects.PickSelectedSegments(query);
}

// ---- Documents

Object* Scene::CreateLandscapeObject(int classId)
{
    if (classId == 0)
        return nullptr;
    Control* control = ObjectTable::Get().CreateObject(classId);
    if (!control)
        return nullptr;
    if (!control->IsSceneObject()) {
        ObjectTable::Get().DeleteObject(control);
        return nullptr;
    }
    auto* object = static_cast<Object*>(control);
    objects.Add(object);
    return object;
}

void Scene::Init(bool notify)
{
    Program::Log("Scene::Init");
    SceneShellWaitCursor wait;
    liveviewRunning = false;
    liveviewStartFrame = 0;
    title = StringResourceFirstLine(kUntitledStringId);
    if (DataFileSystem* files = DataFileSystem::Get())
        files->LoadAliases({});
    // The landscape's own objects, each once its class is built.
    if (!GetSkybox()) {
        Object* sky = CreateLandscapeObject(ClassIds::Skybox);
        skybox = ObjectHandle(sky);
        if (sky && sky->IsKindOf(ClassIds::Skybox))
            static_cast<Skybox*>(sky)->Init();
    }
    if (!GetTerrain()) {
        Object* made = CreateLandscapeObject(ClassIds::Terrain);
        terrain = ObjectHandle(made);
        // A terrain the scene made sizes itself by the settings and brings its lightmap pass; a loaded one did so
        // in its Load.
        if (TerrainAccess* ground = TerrainAccess::Of(made))
            ground->AttachToScene();
    }
    if (!GetCompass())
        compass = ObjectHandle(CreateLandscapeObject(ClassIds::Compass));
    // The compass is never stored: it builds itself from the settings the landscape brought (or the defaults).
    if (CompassAccess* north = CompassAccess::Of(GetCompass()))
        north->AttachToScene();
    SceneShell& shell = SceneShell::Get();
    shell.FitCamerasToTerrain(GetTerrain());
    changed = true;
    subObjectMode = false;
    objects.SetHiddenClasses({});
    SetTool(ClassIds::MoveTool);
    shell.SetPanel(shell.CreateEmptyPanel());
    CommitChanges(notify);
    shell.MarkViewportDirty();
}

void Scene::Clear()
{
    // The models the landscape's objects hold: let go with the objects, they would stand loaded until housekeeping
    // found them unused, while the next landscape took fresh memory beside them.
    const std::vector<Model*> held = Resources::HeldModels();
    DiscardMovie();
    RemoveActors();
    RemoveEffectsOf(nullptr);
    SetTool(ClassIds::MoveTool);
    CommitChanges(false);
    objects.DeleteAll();
    skybox = ObjectHandle();
    compass = ObjectHandle();
    terrain = ObjectHandle();
    highlighted = ObjectHandle();
    openTime = FrameClock::GetRunningTime();
    lastAutoSave = openTime;
    RestoreDefaultProps();
    if (DataFileSystem* files = DataFileSystem::Get())
        files->LoadAliases({});
    if (Settings* settings = Settings::Get())
        settings->Reset();
    // Without a default list file the new document's list is empty, not the previous document's.
    priceList->Clear();
    priceList->LoadDefault();
    CommitChanges(false);
    App::Get().ClearUndo();
    Resources::UnloadModelsLetGo(held);
}

void Scene::NewDocument()
{
    SceneShellWaitCursor wait;
    Program::Log("New document");
    Clear();
    Init(true);
    SceneShell& shell = SceneShell::Get();
    shell.ShowEditorControls();
    shell.UpdateCommandUI();
    if (Settings* settings = Settings::Get())
        settings->ResetBackPicture();
    backPictures = std::make_unique<BackPicture>();
    path.clear();
    modified = false;
    pristine = true;
}

// ---- Queued changes

void Scene::AddObject(Object* object, bool commitNow)
{
    if (!object || Program::IsTerminating())
        return;
    if (!queuedAdditions.insert(object).second)
        return;
    pendingAdditions.push_back(object);
    if (!liveviewRunning) {
        if (commitNow)
            CommitChanges(true);
        changed = true;
    }
}

void Scene::RemoveObject(Object* object, bool commitNow)
{
    if (!object || Program::IsTerminating())
        return;
    if (!queuedRemovals.insert(object).second)
        return;
    pendingRemovals.push_back(object);
    if (commitNow)
        CommitChanges(true);
    if (!liveviewRunning)
        changed = true;
}

void Scene::DeleteObject(Object* object, bool commitNow)
{
    if (!object || Program::IsTerminating())
        return;
    // Queued twice, it would be destroyed twice.
    if (!queuedDeletions.insert(object).second)
        return;
    pendingDeletions.push_back(object);
    if (commitNow)
        CommitChanges(true);
    if (!liveviewRunning)
        changed = true;
}

void Scene::CommitRemovals(std::vector<Object*>& queue, std::unordered_set<const Object*>& queued, bool notify,
                           bool deleteThem)
{
    // Hooks may queue more: each round takes what is queued at its start.
    while (!queue.empty()) {
        std::vector<Object*> batch;
        batch.swap(queue);
        queued.clear();
        // Out of both orders in one pass; only objects that were in the list hear that they left it.
        std::vector<Object*> found;
        objects.RemoveMany(batch, &found);
        for (Object* object : found)
            object->OnRemovedFromScene();
        if (notify)
            TellChanged(found, kObjectChanged, kObjectRemoved);
        for (Object* object : batch) {
            if (queuedAdditions.erase(object)) {
                auto pending = std::find(pendingAdditions.begin(), pendingAdditions.end(), object);
                if (pending != pendingAdditions.end())
                    pendingAdditions.erase(pending);
            }
            if (deleteThem)
                ObjectTable::Get().DeleteObjectLater(object);
        }
    }
}

BRELLOW_TICK_PATH void Scene::CommitChanges(bool notify)
{
    const bool any = !pendingRemovals.empty() || !pendingDeletions.empty() || !pendingAdditions.empty();
    if (!any)
        return;
    // Removals and deletions may queue each other; both are done before any addition.
    while (!pendingRemovals.empty() || !pendingDeletions.empty()) {
        CommitRemovals(pendingRemovals, queuedRemovals, notify, false);
        CommitRemovals(pendingDeletions, queuedDeletions, notify, true);
    }
    while (!pendingAdditions.empty()) {
        std::vector<Object*> batch;
        batch.swap(pendingAdditions);
        queuedAdditions.clear();
        std::vector<Object*> added;
        for (Object* object : batch) {
            // Already in the list (added again before its removal was committed): not a second entry.
            if (objects.Contains(object))
                continue;
            objects.Add(object);
            object->OnAddedToScene();
            added.push_back(object);
        }
        if (notify)
            TellChanged(std::move(added), kObjectAdded, kObjectChanged);
        // A hook that removed objects: those go before the next additions.
        while (!pendingRemovals.empty() || !pendingDeletions.empty()) {
            CommitRemovals(pendingRemovals, queuedRemovals, notify, false);
            CommitRemovals(pendingDeletions, queuedDeletions, notify, true);
        }
    }
    SceneShell::Get().MarkViewportDirty();
}

bool Scene::HasObject(const Object* object) const
{
    return objects.Contains(object);
}

bool Scene::IsPendingAddition(const Object* object) const
{
    return queuedAdditions.count(object) != 0;
}

// ---- Selection queries

void Scene::GetSelection(std::vector<Object*>& out, bool includeExcluded)
{
    CommitChanges(true);
    objects.GetSelection(out, includeExcluded);
}

int Scene::CountSelected(bool includeExcluded)
{
    CommitChanges(true);
    return objects.CountSelected(includeExcluded);
}

void Scene::GetSelectedPoints(std::vector<ControlPointRef>& out)
{
    CommitChanges(true);
    objects.GetSelectedPoints(out);
}

Box Scene::GetSelectionBounds()
{
    std::vector<Object*> selection;
    GetSelection(selection, true);
    Box box;
    for (Object* object : selection)
        box.Extend(object->GetBounds());
    if (!selection.empty() && IsValidBox(box))
        return box;
    if (Object* ground = GetTerrain())
        return ground->GetBounds();
    return Box();
}

void Scene::GetBounds(Box& out, bool includeExcluded, bool includeTerrain)
{
    objects.GetBounds(out, includeExcluded, includeTerrain);
}

// ---- Lightmaps

void Scene::RenderObjects(LightingJob& job)
{
    objects.ComputeLightingAll(job);
}

bool Scene::BuildLightmaps()
{
    const Settings* settings = Settings::Get();
    const int32_t quality = settings ? settings->shadowQuality : 0;
    if (quality <= 0)
        return true;
    float ambient[3];
    float diffuse[3];
    settings->GetLightColors(ambient, diffuse);
    LightmapBuilder builder(quality, settings->GetSunDirection(), Vec3(ambient[0], ambient[1], ambient[2]),
                            Vec3(diffuse[0], diffuse[1], diffuse[2]));
    return builder.Build(LoadString(kLightmapCaptionString), nullptr);
}

// ---- Changes and flags

bool Scene::SetModified(bool modifies)
{
    changed = true;
    if (modifies) {
        modified = true;
        pristine = false;
    }
    return true;
}

void Scene::Notify(uint32_t code, Object* object)
{
    // A changed object may have a new box; the pick indexes hear it before anyone picks again.
    if (code == kObjectChanged && object)
        object->NoteBoundsChanged();
    else if (code == kObjectChanged || code == kGlobalChange)
        Object::BoundsChanged();
    const uintptr_t message = (static_cast<uintptr_t>(ClassIds::Scene) << 16) | code;
    NotifyDependents(message, reinterpret_cast<uintptr_t>(object), 4);
}

void Scene::NotifyChanged(Object* object)
{
    if (gatheringChanges > 0 && object) {
        if (gatheredSet.insert(object).second)
            gatheredChanges.push_back(object);
        return;
    }
    Notify(kObjectChanged, object);
}

void Scene::TellChanged(std::vector<Object*> told, uint32_t first, uint32_t second)
{
    // An object queued for deletion since it changed has lost its handle: nobody may hear of it any more.
    told.erase(std::remove_if(told.begin(), told.end(),
                              [](const Object* object) { return object->handle.Resolve() != object; }),
               told.end());
    if (told.size() <= kObjectsToldOneByOne) {
        for (Object* object : told) {
            Notify(first, object);
            if (second != first)
                Notify(second, object);
        }
        return;
    }
    for (Object* object : told)
        object->NoteBoundsChanged();
    const ChangedObjects batch(std::move(told));
    const uintptr_t message = (static_cast<uintptr_t>(ClassIds::Scene) << 16) | kObjectsChanged;
    NotifyDependents(message, reinterpret_cast<uintptr_t>(&batch), 4);
}

BRELLOW_TICK_PATH void Scene::BeginChanges()
{
    ++gatheringChanges;
}

BRELLOW_TICK_PATH void Scene::EndChanges()
{
    if (--gatheringChanges > 0)
        return;
    // Most frame ticks change nothing: the set's clearing would wipe all its buckets every time.
    if (gatheredChanges.empty())
        return;
    // Taken out first: what the dependents change while they hear is told on its own.
    std::vector<Object*> gathered;
    gathered.swap(gatheredChanges);
    gatheredSet.clear();
    TellChanged(std::move(gathered), kObjectChanged, kObjectChanged);
}

void Scene::NotifyGlobalChange()
{
    Notify(kGlobalChange, nullptr);
    modified = true;
    pristine = false;
    SceneShell::Get().RedrawViewport();
}

// ---- Walkthrough

int Scene::CountButterflies(int32_t wildlifeAmount, int32_t timeOfDay)
{
    if (timeOfDay == kNoWildlifeTimeOfDay || wildlifeAmount < 1 || wildlifeAmount > 3)
        return 0;
    return wildlifeAmount * 2;
}

int Scene::CountBirds(int32_t wildlifeAmount, int32_t timeOfDay)
{
    if (timeOfDay == kNoWildlifeTimeOfDay || wildlifeAmount < 1 || wildlifeAmount > 3)
        return 0;
    static constexpr int kBirds[3] = {2, 8, 16};
    return kBirds[wildlifeAmount - 1];
}

Object* Scene::GetActiveCamera() const
{
    Control* camera = activeCamera.Resolve();
    return camera && camera->IsSceneObject() ? static_cast<Object*>(camera) : nullptr;
}

void Scene::ChooseLiveviewCamera()
{
    Settings* settings = Settings::Get();
    if (!settings || !settings->lvCameraEnabled)
        return;
    // Whoever hid the camera paths wants them now.
    if (ClassIds::LiveviewCamera != 0)
        objects.SetClassHidden(ClassIds::LiveviewCamera, false);
    if (settings->lvCameraIndex < 0) {
        settings->lvCameraEnabled = false;
        return;
    }
    // Counted in the order of the scene, as the walkthrough settings list them: only cameras that are in the
    // landscape, each once.
    int32_t count = 0;
    SceneObjectIterator walk;
    while (Object* object = walk.NextLiveviewCamera()) {
        WalkthroughCamera* camera = WalkthroughCamera::Of(object);
        if (!camera)
            continue;
        const bool chosen = count == settings->lvCameraIndex;
        camera->SetActive(chosen);
        if (chosen)
            activeCamera = object->handle;
        ++count;
    }
    if (count <= settings->lvCameraIndex)
        settings->lvCameraEnabled = false;
}

void Scene::CreateWildlife()
{
    const Settings* settings = Settings::Get();
    if (!settings)
        return;
    // The butterflies, then the birds; each set up by the wildlife's library. A class that is not built makes
    // nothing.
    const struct
    {
        int classId;
        int count;
    } kinds[] = {
        {ClassIds::Butterfly, CountButterflies(settings->wildlifeAmount, settings->GetTimeOfDay())},
        {ClassIds::Bird, CountBirds(settings->wildlifeAmount, settings->GetTimeOfDay())},
    };
    for (const auto& kind : kinds) {
        for (int i = 0; i < kind.count && kind.classId != 0; ++i) {
            Control* made = ObjectTable::Get().CreateObject(kind.classId);
            if (!made)
                break;
            if (!made->IsSceneObject()) {
                ObjectTable::Get().DeleteObject(made);
                break;
            }
            auto* object = static_cast<Object*>(made);
            if (!WildlifeHost::Get().SetUpActor(*object)) {
                ObjectTable::Get().DeleteObject(made);
                continue;
            }
            AddObject(object);
        }
    }
}

void Scene::EndLiveviewPasses()
{
    RemoveActors();
    RemoveEffectsOf(nullptr);
    objects.EndLiveviewAll();
    objects.ReleaseLightingAll();
    liveviewEffects.reset();
}

void Scene::HoldPowerSave(bool hold)
{
    if (hold == holdingPowerSave)
        return;
    holdingPowerSave = hold;
    PowerSaveGuard& guard = App::Get().GetPowerSaveGuard();
    if (hold)
        guard.Acquire();
    else
        guard.Release();
}

bool Scene::StartLiveview()
{
    // Once.
    if (liveviewRunning)
        return false;
    // The bake's progress dialog lets window events through: a stop asked for meanwhile (the frame closing) must
    // not take down what this start is still setting up. A quit request cancels the bake, and the start ends it
    // itself.
    const FlagScope starting(liveviewStarting);
    SceneShellWaitCursor wait;
    SceneShell& shell = SceneShell::Get();
    Settings* settings = Settings::Get();
    SoundSystem& sound = App::Get().GetSoundSystem();

    // The camera path, and the screen brought up to date before the long work.
    SetHighlight(nullptr);
    activeCamera = ObjectHandle();
    ChooseLiveviewCamera();
    shell.MarkViewportDirty();
    shell.RedrawViewport();

    // Silence while the objects set up their sounds; the flag (the log holds its lines from here on); the
    // frame's placement; a new list of perches.
    sound.SetMasterVolume(0);
    Program::Log("%s", kStartingLog);
    SetLiveviewRunning(true);
    HoldPowerSave(true);
    savedPlacement.clear();
    shell.SaveFramePlacement(savedPlacement);
    liveviewEffects = std::make_unique<PerchList>();

    // Every object's walkthrough passes: all have begun before any prepares.
    objects.BeginLiveviewAll();
    objects.PrepareLiveviewAll();

    // The effects and the objects settle for a few steps; the camera path must not move meanwhile.
    WalkthroughCamera* camera = WalkthroughCamera::Of(GetActiveCamera());
    if (camera)
        camera->SetActive(false);
    for (int step = 0; step < 4; ++step) {
        objects.UpdateAll();
        objects.UpdateIfDirtyAll();
        effects.Simulate();
    }
    camera = WalkthroughCamera::Of(GetActiveCamera());
    if (camera)
        camera->SetActive(true);

    // The lightmaps; a cancel takes down everything set up so far, before the screen changes.
    bool cancelled = false;
    if (!BuildLightmaps()) {
        cancelled = true;
        SetLiveviewRunning(false);
        activeCamera = ObjectHandle();
        EndLiveviewPasses();
    }

    if (!cancelled) {
        // The walkthrough tool, the screen, the wildlife.
        SetTool(ClassIds::LiveviewTool);
        liveviewFullscreen = settings && settings->liveviewFullScreen && CurrentDevice;
        if (liveviewFullscreen)
            CurrentDevice->SetFullscreen(true);
        else
            shell.HideEditorControls();
        CreateWildlife();
    }

    // The wildlife joins; the sound comes back at its volume.
    CommitChanges(true);
    if (cancelled) {
        Program::Log("%s", kCanceledLog);
        HoldPowerSave(false);
        shell.MarkViewportDirty();
    }
    sound.SetMasterVolume(settings ? settings->soundVolume : 100);
    return !cancelled;
}

void Scene::StopLiveview()
{
    if (!liveviewRunning || liveviewStarting)
        return;
    SceneShell& shell = SceneShell::Get();
    SoundSystem& sound = App::Get().GetSoundSystem();
    sound.SetMasterVolume(0);
    Program::Log("%s", kStoppingLog);
    // The held lines are written out here.
    SetLiveviewRunning(false);
    activeCamera = ObjectHandle();
    EndLiveviewPasses();
    if (liveviewFullscreen) {
        if (CurrentDevice)
            CurrentDevice->SetFullscreen(false);
    } else {
        shell.ShowEditorControls();
    }
    liveviewFullscreen = false;
    SetTool(ClassIds::MoveTool);
    shell.RestoreFramePlacement(savedPlacement);
    HoldPowerSave(false);
    const Settings* settings = Settings::Get();
    sound.SetMasterVolume(settings ? settings->soundVolume : 100);
}

void Scene::SetLiveviewRunning(bool on)
{
    if (on == liveviewRunning)
        return;
    liveviewRunning = on;
    liveviewStartFrame = on ? FrameClock::GetFrameNumber() : 0;
    // The lines held while it ran are written out now.
    if (!on)
        LogFile::Get().Flush();
}

bool Scene::StartMovie(const std::string& fileName, WalkthroughCamera& cameraPath, bool progressLine)
{
    if (liveviewRunning || movieWriter)
        return false;
    auto writer = std::make_unique<MovieWriter>();
    if (!writer->Open(fileName, &cameraPath, progressLine)) {
        Program::Log("Movie %s not started: %s", fileName.c_str(), writer->GetError().c_str());
        App::MessageBox(kMovieErrorStringId, fileName.c_str(), App::kMbIconStop);
        return false;
    }
    movieWriter = std::move(writer);
    if (!StartLiveview()) {
        // A cancelled start records nothing and leaves no file.
        DiscardMovie();
        return false;
    }
    return true;
}

void Scene::AfterFrame()
{
    if (!movieWriter || !liveviewRunning || !CurrentDevice || CurrentDevice->Lost)
        return;
    if (!movieWriter->WriteFrame())
        StopLiveview();
}

void Scene::AbortMovie()
{
    if (liveviewRunning && movieWriter)
        movieWriter->Abort();
}

void Scene::FinishMovie()
{
    PowerSaveGuard& guard = App::Get().GetPowerSaveGuard();
    guard.Acquire();
    const bool aborted = movieWriter->IsAborted();
    // An aborted movie gets no soundtrack and is never put in place.
    const bool finished = !aborted && movieWriter->Finish();
    const std::string fileName = movieWriter->GetFileName();
    if (!finished && !aborted)
        Program::Log("Movie %s failed: %s", fileName.c_str(), movieWriter->GetError().c_str());
    // Closing drops an unfinished file: only its hidden temporary file was ever written, and a file that was at
    // the path before keeps its bytes.
    movieWriter->Close();
    movieWriter.reset();
    if (aborted)
        App::MessageBox(kMovieAbortedStringId, nullptr, App::kMbIconExclamation);
    else if (!finished)
        App::MessageBox(kMovieErrorStringId, fileName.c_str(), App::kMbIconStop);
    else
        SceneShell::Get().ShowMovieDone(fileName);
    guard.Release();
}

void Scene::DiscardMovie()
{
    if (!movieWriter)
        return;
    movieWriter->Close();
    movieWriter.reset();
}

void Scene::RemoveActors()
{
    CommitChanges(true);
    if (!Program::IsTerminating() && ClassIds::Actor != 0) {
        const ControlList& all = ObjectTable::Get().GetObjects();
        for (int i = 0; i < all.GetCount(); ++i) {
            Control* control = all.GetAt(i);
            if (control && control->IsSceneObject() && control->IsKindOf(ClassIds::Actor))
                DeleteObject(static_cast<Object*>(control));
        }
    }
    CommitChanges(true);
}

// ---- Drawing

void Scene::DrawScene(DrawContext& context)
{
    const bool capturing = IsCapturing();
    // The picture stands where the ground would be drawn, without depth, so everything after it is in front: the
    // terrain draws it in its own place; without a terrain it is drawn first.
    if (!GetTerrain())
        backPictures->Draw(context);
    objects.DrawAll(context);
    if (liveviewRunning && !capturing)
        effects.Draw(context);
    context.FlushRenderItems();
    if (!capturing && currentTool)
        currentTool->Draw(context);
    context.FlushRenderItems();
    std::vector<LineVertex> lines;
    lines.swap(overlayLines);
    if (!lines.empty() && CurrentDevice) {
        context.ApplyWorld(Matrix::Identity());
        CurrentDevice->SetRenderMode(RenderModeLine3D);
        CurrentDevice->DrawLineList(lines.data(), static_cast<uint32_t>(lines.size()));
    }
    // The progress line of a movie being recorded (black in the movie itself).
    if (IsRecordingMovie())
        movieWriter->ShowProgress(context);
}

void Scene::AddLine(const Vec3& from, const Vec3& to, uint32_t color)
{
    overlayLines.push_back(LineVertex{from.x, from.y, from.z, color});
    overlayLines.push_back(LineVertex{to.x, to.y, to.z, color});
}

// ---- Effects

void Scene::AttachEffect(Effect* effect, const ObjectHandle& owner)
{
    if (!effect)
        return;
    effect->owner = owner;
    effects.Add(effect);
}

Effect* Scene::CreateEffect(const std::string& name, const Vec3& position, const Vec3& direction,
                            const ObjectHandle& owner)
{
    Effect* effect = effectLibrary.CreateEffects(name, position, direction);
    AttachEffect(effect, owner);
    return effect;
}

void Scene::RemoveEffectsOf(const Object* object)
{
    if (!object) {
        effects.Clear();
        return;
    }
    for (int i = effects.GetCount(); i-- > 0;) {
        Effect* effect = effects.GetAt(i);
        if (effect && effect->owner == object->handle) {
            effects.RemoveAt(i);
            ObjectTable::Get().DeleteObjectLater(effect);
        }
    }
}

void Scene::RemoveEffect(Effect* effect)
{
    for (int i = 0; i < effects.GetCount(); ++i) {
        if (effects.GetAt(i) == effect) {
            effects.RemoveAt(i);
            ObjectTable::Get().DeleteObjectLater(effect);
            return;
        }
    }
}

// ---- Tools and sub-object mode

Tool* Scene::SetTool(int classId)
{
    if (liveviewRunning && classId != ClassIds::LiveviewTool)
        return currentTool;
    if (currentTool && currentTool->GetClassId() == classId) {
        currentTool->SetCursor();
        return currentTool;
    }
    previousToolClassId = currentTool ? currentTool->GetClassId() : 0;
    // A drag of the old tool ends as its release would: no object stays inside its edit, and what the drag changed
    // is recorded.
    if (currentTool) {
        currentTool->EndDrag();
        currentTool->Deactivate();
    }
    // The old tool may be running its own handler: it goes at the start of the next frame, and its handle stops
    // resolving at once.
    ObjectTable::Get().DeleteObjectLater(std::exchange(currentTool, nullptr));
    Control* created = ObjectTable::Get().CreateObject(classId);
    if (created && !(ClassIds::Tool != 0 && created->IsKindOf(ClassIds::Tool))) {
        // Not a tool: a programming error that leaves the scene without a tool rather than with a wrong one.
        Program::Log("Class %d is not a tool", classId);
        ObjectTable::Get().DeleteObject(created);
        created = nullptr;
    }
    currentTool = static_cast<Tool*>(created);
    SceneShell& shell = SceneShell::Get();
    if (currentTool) {
        currentTool->Activate();
        if (currentTool->WorksOnSelection())
            changed = true;
    }
    shell.MarkViewportDirty();
    shell.UpdateCommandUI();
    return currentTool;
}

void Scene::CaptureLost()
{
    if (currentTool)
        currentTool->EndDrag();
}

int Scene::GetToolClassId() const
{
    return currentTool ? currentTool->GetClassId() : 0;
}

bool Scene::ToggleSubObjectTool()
{
    const int current = GetToolClassId();
    if (current == 0)
        return false;
    for (const ToolPair& pair : kSubObjectTools) {
        const int from = subObjectMode ? pair.object : pair.point;
        const int to = subObjectMode ? pair.point : pair.object;
        if (from != 0 && current == from) {
            SetTool(to);
            return true;
        }
    }
    return false;
}

void Scene::SetSubObjectMode(bool on)
{
    if (subObjectMode == on)
        return;
    subObjectMode = on;
    changed = true;
}

void Scene::UpdatePanelForSelection()
{
    if (!currentTool || !currentTool->WorksOnSelection())
        return;
    CommitChanges(true);
    // The top-level selected objects, while they are of one class.
    std::vector<Object*> selection;
    objects.GetSelection(selection, true);
    std::vector<Object*> panelObjects;
    bool mixed = false;
    int classId = 0;
    for (Object* object : selection) {
        if (object->GetParent().Index != -1)
            continue;
        if (panelObjects.empty()) {
            classId = object->GetClassId();
        } else if (object->GetClassId() != classId) {
            mixed = true;
            break;
        }
        panelObjects.push_back(object);
    }
    SceneShell& shell = SceneShell::Get();
    if (panelObjects.empty() || mixed) {
        if (subObjectMode) {
            subObjectMode = false;
            changed = true;
        }
        shell.SetPanel(mixed ? shell.CreateMultiTypePanel(selection) : shell.CreateEmptyPanel());
    } else {
        PropertyPanel* panel = shell.GetPanel();
        if (panel && panel->GetClassId() == classId && !panel->IsDefaultPropsMode())
            panel->SetObjects(panelObjects);
        else
            shell.SetPanel(panelObjects.front()->CreatePanel(panelObjects));
    }
    Tool* before = currentTool;
    if (!ToggleSubObjectTool() && currentTool && currentTool == before)
        currentTool->OnSelectionChanged();
}

void Scene::ShowContextHelp()
{
    if (liveviewRunning)
        return;
    SceneShell& shell = SceneShell::Get();
    if (currentTool && currentTool->GetHelpContextId() != 0) {
        shell.ShowHelp(currentTool->GetHelpContextId());
        return;
    }
    if (PropertyPanel* panel = shell.GetPanel(); panel && panel->GetHelpContextId() != 0) {
        shell.ShowHelp(panel->GetHelpContextId());
        return;
    }
    shell.ShowHelp(objects.GetCount() < 5 ? kHelpNewLandscape : kHelpLandscape);
}

// ---- Selection

void Scene::Select(const std::vector<Object*>& selection)
{
    CommitChanges(true);
    objects.DeselectAll();
    changed = true;
    for (Object* object : selection) {
        if (object)
            object->SetSelected(true);
    }
    changed = true;
}

void Scene::SelectPoints(const std::vector<ControlPointRef>& points)
{
    CommitChanges(true);
    objects.ClearPointSelection();
    changed = true;
    for (const ControlPointRef& point : points) {
        if (point.object)
            point.object->SetPointSelected(point.index, true);
    }
    changed = true;
}

void Scene::SelectNone()
{
    CommitChanges(true);
    objects.DeselectAll();
    changed = true;
}

void Scene::ClearPointSelection()
{
    CommitChanges(true);
    objects.ClearPointSelection();
    changed = true;
}

void Scene::SetSelection(const std::vector<Object*>& previous)
{
    std::vector<Object*> current;
    GetSelection(current, true);
    if (current == previous)
        return;
    Select(previous);
    App::Get().AddUndoAction(std::make_unique<SelectAction>(previous, current));
}

void Scene::SetPointSelection(const std::vector<ControlPointRef>& previous)
{
    std::vector<ControlPointRef> current;
    GetSelectedPoints(current);
    if (current == previous)
        return;
    SelectPoints(previous);
    App::Get().AddUndoAction(std::make_unique<SelectPointsAction>(previous, current));
}

void Scene::SelectAll(bool select)
{
    if (subObjectMode) {
        std::vector<ControlPointRef> before;
        GetSelectedPoints(before);
        std::vector<Object*> selection;
        objects.GetSelection(selection, true);
        for (Object* object : selection) {
            const int count = object->GetNumPoints();
            for (int i = 0; i < count; ++i)
                object->SetPointSelected(i, select);
        }
        SetPointSelection(before);
        return;
    }
    std::vector<Object*> before;
    GetSelection(before, true);
    if (select) {
        for (int i = 0; i < objects.GetCount(); ++i) {
            if (Object* object = objects.FilterVisible(objects.GetUpdateObject(i)))
                object->SetSelected(true);
        }
    } else {
        objects.DeselectAll();
    }
    SetSelection(before);
}

void Scene::DeleteSelection()
{
    if (subObjectMode) {
        std::vector<ControlPointRef> points;
        GetSelectedPoints(points);
        if (!points.empty()) {
            App::Get().AddUndoAction(std::make_unique<DeletePointsAction>(points));
            return;
        }
        subObjectMode = false;
        changed = true;
    }
    std::vector<Object*> selection;
    GetSelection(selection, false);
    if (!selection.empty())
        App::Get().AddUndoAction(std::make_unique<DeleteAction>(selection, kDeleteStringId));
}

void Scene::HitTestScreen(const ScreenRect& rect, std::vector<Object*>& out)
{
    objects.SelectInRect(rect, out);
}

void Scene::HitTestPoints(const ScreenRect& rect, std::vector<ControlPointRef>& out)
{
    objects.GetPointsInRect(rect, out);
}

void Scene::SetHighlight(Object* object)
{
    const Settings* settings = Settings::Get();
    if (!settings || !settings->IsHighlighting())
        return;
    // A member of a group stands for its outermost group; an object inside anything else is not highlighted.
    Object* target = object;
    for (int depth = 0; target && depth < 64; ++depth) {
        Control* parent = target->GetParent().Resolve();
        if (!parent)
            break;
        if (ClassIds::Group != 0 && parent->IsSceneObject() && parent->IsKindOf(ClassIds::Group))
            target = static_cast<Object*>(parent);
        else
            target = nullptr;
    }
    Object* old = Object::ResolveObject(highlighted);
    if (target == old && (target || highlighted.IsNull()))
        return;
    if (old)
        old->SetFlag(Object::kFlagHighlighted, false);
    highlighted = ObjectHandle(target);
    if (target)
        target->SetFlag(Object::kFlagHighlighted, true);
    SceneShell::Get().MarkViewportDirty();
}

// ---- Order

void Scene::PushReorder(int nameId)
{
    CommitChanges(true);
    auto action = std::make_unique<ReorderAction>(kOrderBand, nameId);
    if (!action->IsEmpty())
        App::Get().AddUndoAction(std::move(action));
}

void Scene::PushSculptOrder(int nameId, bool toBottom)
{
    CommitChanges(true);
    auto action = std::make_unique<SculptOrderAction>(kOrderBand, nameId, toBottom);
    if (!action->IsEmpty())
        App::Get().AddUndoAction(std::move(action));
}

void Scene::BringToTop()
{
    PushReorder(kBringToTopStringId);
}

void Scene::SendToBottom()
{
    PushReorder(kSendToBottomStringId);
}

void Scene::SculptToTop()
{
    PushSculptOrder(kSculptToTopStringId, false);
}

void Scene::SculptToBottom()
{
    PushSculptOrder(kSculptToBottomStringId, true);
}

// ---- Lists and hidden classes

void Scene::SetHiddenClasses(std::vector<int32_t> classIds)
{
    objects.SetHiddenClasses(std::move(classIds));
}

// ---- Price and material lists

void Scene::SetPriceList(const PriceList& list)
{
    *priceList = list;
}

void Scene::BuildMaterialList(PriceList& list)
{
    materialListInProgress = &list;
    // Shown in the unit system of the display, costed in that of the landscape's prices.
    list.Clear();
    list.SetCostsMetric(priceList->ArePricesMetric());
    objects.AddToMaterialList();
    list.ComputeTotals();
    materialListInProgress = nullptr;
}

void Scene::AddMaterialItem(const std::string& category, const std::string& item, float quantity, int32_t unitKind)
{
    if (materialListInProgress)
        materialListInProgress->AddMaterialItem(*priceList, category, item, quantity, unitKind);
}

// ---- The landscape's own objects

Object* Scene::GetSkybox() const
{
    return Object::ResolveObject(skybox);
}

void Scene::SetSkybox(Object* sky)
{
    skybox = sky ? ObjectHandle(sky) : ObjectHandle();
}

BRELLOW_TICK_PATH Object* Scene::GetTerrain() const
{
    return Object::ResolveObject(terrain);
}

Object* Scene::GetCompass() const
{
    return Object::ResolveObject(compass);
}

// ---- Landscape files

namespace {

// The price list's line in the file; its value is a header whose note names the unit system of the prices (other
// readers read none of it).
constexpr const char* kPriceListKey = "[PriceList]";
constexpr const char* kPriceListHeader = "Category\tItem\tDescription\tPrice";

} // namespace

void Scene::TellKeptRecords(size_t count)
{
    Program::Log("Kept %zu records of classes this build cannot make", count);
    App::MessageBox(kKeptRecordsStringId, std::to_string(count).c_str(), App::kMbOk | App::kMbIconInformation);
}

bool Scene::IsVersionCompatible(uint32_t version, uint32_t reference)
{
    return version / 10 == reference / 10 && reference % 10 >= version % 10;
}

bool Scene::Open(const std::string& filePath)
{
    const std::string native = NativePath(filePath);
    const DiskFiles::Entry info = DiskFiles::Stat(native);
    FileDataStream file;
    if (info.kind != DiskFiles::Kind::File || info.size > std::numeric_limits<uint32_t>::max() ||
        !file.Open(native.c_str(), "rb")) {
        Program::Log("Opening %s", filePath.c_str());
        App::ErrorBox(kErrorOpeningStringId, filePath.c_str());
        return false;
    }
    const uint32_t size = file.GetSize();
    auto bytes = std::make_shared<std::string>(size, '\0');
    if (size > 0 && file.Read(bytes->data(), size) != size) {
        Program::Log("Opening %s", filePath.c_str());
        App::ErrorBox(kErrorOpeningStringId, filePath.c_str());
        return false;
    }
    file.Close();
    return OpenBytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), bytes, filePath);
}

std::vector<Object*> Scene::LoadObjectBlock(PropertyStream& stream, SceneObjectList& into,
                                            const std::shared_ptr<const std::string>& shared)
{
    // The masks of the regions read fill together once every record is read, on the masks' worker threads.
    RegionMaskBatch masks;
    SceneObjectList::LoadTarget target;
    target.sceneObjects = &objects;
    target.hasTerrain = GetTerrain() != nullptr;
    target.hasSkybox = GetSkybox() != nullptr;
    target.text = shared;
    return into.Load(stream, target);
}

bool Scene::OpenFromMemory(const uint8_t* data, size_t size, const std::string& filePath)
{
    return OpenBytes(data, size, nullptr, filePath);
}

bool Scene::OpenBytes(const uint8_t* data, size_t size, const std::shared_ptr<const std::string>& shared,
                      const std::string& filePath)
{
    Program::Log("Opening %s", filePath.c_str());
    SceneShellWaitCursor wait;
    MemoryDataStream input;
    if (size > std::numeric_limits<uint32_t>::max() || !input.SetView(data, static_cast<uint32_t>(size))) {
        App::ErrorBox(kErrorOpeningStringId, filePath.c_str());
        return false;
    }
    PropertyStream stream(&input);

    // The version decides before anything of the open document changes.
    const uint32_t version = stream.ReadFileVersion();
    int importMessage = 0;
    bool aliases = false;
    if (version / 10 == kFileVersion / 10 && IsVersionCompatible(version, kFileVersion)) {
        // This program's own files.
    } else if (IsVersionCompatible(version, 102)) {
        importMessage = kImportMarlowickStringId;
        aliases = true;
    } else if (IsVersionCompatible(version, 302)) {
        importMessage = kImportOndraStringId;
    } else if (IsVersionCompatible(version, 402)) {
        importMessage = kImportPlimsyStringId;
    } else {
        App::ErrorBox(kInvalidFileStringId, filePath.c_str());
        return false;
    }
    Clear();
    // What the records' own loading tells is told with the whole landscape below.
    BeginChanges();
    fileVersion = version;
    if (aliases)
        if (DataFileSystem* files = DataFileSystem::Get())
            files->LoadAliases(kImportAliasFile);

    // A block that is not there is sought to the end of the text; the blocks after it are still read.
    Settings* settings = Settings::Get();
    uint32_t position = stream.Tell();
    if (settings && !settings->Load(stream))
        stream.Seek(position);

    // The objects that follow the ground build once, in the first update below, on the ground built from every
    // record, rather than once on the ground of no record and again there.
    struct OpeningMark
    {
        explicit OpeningMark(bool& flag) : mark(flag) { mark = true; }
        ~OpeningMark() { mark = false; }
        bool& mark;
    };
    std::optional<OpeningMark> reading(std::in_place, opening);
    const std::vector<Object*> loaded = LoadObjectBlock(stream, objects, shared);
    reading.reset();
    const size_t keptRecords = objects.CountKeptRecords();
    const std::vector<int32_t> hiddenClasses = objects.GetHiddenClasses();
    // The landscape's own objects of the file are the scene's; Init makes those the file lacks.
    for (Object* object : loaded) {
        if (!GetSkybox() && ClassIds::Skybox != 0 && object->IsKindOf(ClassIds::Skybox))
            skybox = object->handle;
        else if (!GetTerrain() && ClassIds::Terrain != 0 && object->IsKindOf(ClassIds::Terrain))
            terrain = object->handle;
        else if (!GetCompass() && ClassIds::Compass != 0 && object->IsKindOf(ClassIds::Compass))
            compass = object->handle;
    }
    Init(false);

    position = stream.Tell();
    if (version == kFileVersion && !LoadDefaultProps(stream))
        stream.Seek(position);
    SceneShell& shell = SceneShell::Get();
    position = stream.Tell();
    if (!shell.LoadViewSettings(stream))
        stream.Seek(position);
    std::string header;
    if (stream.ReadString(kPriceListKey, header)) {
        priceList->Parse(input);
        // A file written before the header named the unit system has its prices in the system of the moment.
        if (const std::optional<bool> metric = PriceList::UnitsOfHeader(header))
            priceList->SetPricesMetric(*metric);
    }

    // Heights are not stored: the first update rebuilds the whole terrain from the loaded modifiers.
    if (TerrainAccess* ground = TerrainAccess::Of(GetTerrain()))
        ground->InvalidateAll();
    // The dependents hear of the whole landscape once, and once more of what the first update changes.
    std::vector<Object*> opened;
    opened.reserve(static_cast<size_t>(objects.GetCount()));
    for (int i = 0; i < objects.GetCount(); ++i) {
        Object* object = objects.GetUpdateObject(i);
        if (!object)
            continue;
        object->OnAddedToScene();
        opened.push_back(object);
    }
    gatheredChanges.clear();
    gatheredSet.clear();
    TellChanged(std::move(opened), kObjectAdded, kObjectChanged);
    title = filePath;
    shell.ShowEditorControls();
    shell.UpdateCommandUI();
    CommitChanges(true);
    // The first update builds the ground from the modifiers and puts every object on it; as at the end of a frame,
    // its changes are told and the ground counts as settled, so that the next frame does not find it changed again
    // and build everything a second time. The whole ground is new: every object that follows it builds, those that
    // left their build to this update among them.
    terrainChanged = true;
    objects.UpdateAll();
    objects.UpdateIfDirtyAll();
    terrainChanged = false;
    CommitChanges(true);
    EndChanges();

    objects.SetHiddenClasses(version == kFileVersion ? hiddenClasses : std::vector<int32_t>{});
    if (settings) {
        const std::vector<int32_t>& hidden = objects.GetHiddenClasses();
        settings->SetAutoDimensions(std::find(hidden.begin(), hidden.end(), ClassIds::Dimension) == hidden.end() ||
                                    ClassIds::Dimension == 0);
    }
    RecentFileList().Add(filePath);
    path = filePath;
    modified = false;
    pristine = false;
    openTime = FrameClock::GetRunningTime();
    lastAutoSave = openTime;

    if (keptRecords > 0)
        TellKeptRecords(keptRecords);
    if (importMessage != 0) {
        App::MessageBox(importMessage, kApplicationTitle, App::kMbOk | App::kMbIconInformation);
        title = StringResourceFirstLine(kUntitledStringId);
        path.clear();
        modified = true;
        pristine = false;
    }
    fileVersion = kFileVersion;
    return true;
}

std::vector<uint8_t> Scene::SaveToMemory()
{
    CommitChanges(true);
    ByteSink sink;
    PropertyStream stream(&sink);
    stream.WriteFileVersion(kFileVersion);
    if (const Settings* settings = Settings::Get())
        settings->Save(stream);
    objects.Save(stream);
    SaveDefaultProps(stream);
    SceneShell::Get().SaveViewSettings(stream);
    stream.WriteValue(kPriceListKey,
                      std::string(kPriceListHeader) + PriceList::UnitsNote(priceList->ArePricesMetric()));
    priceList->WriteItems(sink);
    return std::move(sink.bytes);
}

bool Scene::WriteFile(const std::string& filePath)
{
    SceneShellWaitCursor wait;
    const std::vector<uint8_t> bytes = SaveToMemory();
    SafeSave save(NativePath(filePath));
    save.Write(bytes.data(), bytes.size());
    std::string error;
    if (!save.Commit(&error)) {
        Program::Log("%s", error.c_str());
        // A read-only file or file system is told as such, as the price list's save tells it.
        App::ErrorBox(save.IsRefusedAsReadOnly() ? kReadOnlyStringId : kErrorWritingStringId, filePath.c_str());
        return false;
    }
    return true;
}

void Scene::SavedAs(const std::string& savedPath)
{
    path = savedPath;
    // The title of a saved landscape is its path, as an opened one's is: the frame shows both alike.
    title = savedPath;
    RecentFileList().Add(savedPath);
    modified = false;
    pristine = false;
    SceneShell::Get().UpdateCommandUI();
}

bool Scene::Save()
{
    if (path.empty())
        return SaveAs();
    if (!WriteFile(path))
        return false;
    SavedAs(path);
    return true;
}

bool Scene::SaveAs()
{
    std::string chosen = path;
    if (!SceneShell::Get().PromptSaveLandscape(chosen) || chosen.empty())
        return false;
    if (!WriteFile(chosen))
        return false;
    SavedAs(chosen);
    return true;
}

bool Scene::QuerySaveChanges(int promptId)
{
    if (!modified)
        return true;
    switch (App::MessageBox(promptId, nullptr, App::kMbYesNoCancel | App::kMbIconExclamation)) {
    case App::kIdYes:
        return Save();
    case App::kIdNo:
        return true;
    default:
        return false;
    }
}

bool Scene::OpenDocumentFile(const std::string& filePath)
{
    if (liveviewRunning || !QuerySaveChanges(kSaveChangesStringId))
        return false;
    if (Open(filePath))
        return true;
    RecentFileList().Remove(filePath);
    SceneShell::Get().UpdateCommandUI();
    return false;
}

std::string Scene::GetAutoSavePath()
{
    std::string folder = Settings::GetDefaultFolder(4);
    if (folder.empty())
        folder = MakeAbsolutePath("");
    AppendBackslash(folder);
    return folder + kAutoSaveFileName;
}

BRELLOW_TICK_PATH void Scene::CheckAutoSave(float runningTime)
{
    const Settings* settings = Settings::Get();
    if (!settings || !settings->IsAutoSaveEnabled() || !modified || liveviewRunning) {
        // The interval counts from the last time the document could have been saved.
        if (!modified || liveviewRunning)
            lastAutoSave = runningTime;
        return;
    }
    const float minutes = std::max(1.0f, settings->GetAutoSaveFreq());
    if (runningTime - lastAutoSave < minutes * 60.0f)
        return;
    lastAutoSave = runningTime;
    const std::string autoSavePath = GetAutoSavePath();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(NativePath(autoSavePath)).parent_path(), ignored);
    const std::vector<uint8_t> bytes = SaveToMemory();
    std::string error;
    if (!SafeSave::WriteFile(NativePath(autoSavePath), bytes, &error))
        Program::Log("Auto-save failed: %s", error.c_str());
}

// ---- Clipboard

bool Scene::Copy()
{
    if (subObjectMode)
        return false;
    CommitChanges(true);
    std::vector<Object*> selection;
    GetSelection(selection, false);
    if (selection.empty())
        return false;
    // Only the selected objects report their dependents, not the dependents added.
    std::vector<Object*> copied = selection;
    std::unordered_set<const Object*> listed(copied.begin(), copied.end());
    std::vector<Object*> reported;
    for (Object* object : selection) {
        reported.clear();
        object->CollectDependents(reported, -1);
        for (Object* dependent : reported)
            if (dependent && listed.insert(dependent).second)
                copied.push_back(dependent);
    }
    SceneObjectList block;
    for (Object* object : copied)
        block.Add(object);
    // The records kept as text that copied groups list go with them.
    KeptRecords keptMembers;
    for (Object* object : copied)
        if (const Group* group = Group::Cast(object))
            for (const ObjectHandle& member : group->GetKeptMembers())
                if (const size_t record = objects.FindKeptRecord(member); record != KeptRecords::npos)
                    keptMembers.Append(objects.GetKeptRecords(), record);
    block.AddKeptRecords(keptMembers);
    ByteSink sink;
    PropertyStream stream(&sink);
    stream.WriteFileVersion(kFileVersion);
    block.Save(stream);
    block.Clear();
    const bool copiedOk = Clipboard::Get().SetData(kClipboardType, sink.bytes);
    SceneShell::Get().UpdateCommandUI();
    return copiedOk;
}

void Scene::Cut()
{
    if (!Copy())
        return;
    CommitChanges(true);
    std::vector<Object*> selection;
    GetSelection(selection, false);
    if (!selection.empty())
        App::Get().AddUndoAction(std::make_unique<DeleteAction>(selection, kCutStringId));
}

bool Scene::CanPaste() const
{
    return Clipboard::Get().HasData(kClipboardType);
}

void Scene::Paste()
{
    SceneShellWaitCursor wait;
    if (subObjectMode)
        return;
    std::vector<uint8_t> bytes;
    if (!Clipboard::Get().GetData(kClipboardType, bytes))
        return;
    PasteFromMemory(bytes.data(), bytes.size());
}

bool Scene::PasteFromMemory(const uint8_t* data, size_t size)
{
    if (subObjectMode)
        return false;
    MemoryDataStream input;
    if (size > std::numeric_limits<uint32_t>::max() || !input.SetView(data, static_cast<uint32_t>(size)))
        return false;
    PropertyStream stream(&input);
    if (stream.ReadFileVersion() != kFileVersion) {
        App::ErrorBox(kInvalidFileStringId, clipboardFormatName.c_str());
        return false;
    }
    SceneObjectList block;
    const std::vector<Object*> pasted = LoadObjectBlock(stream, block);
    KeptRecords kept = block.TakeKeptRecords();
    if (pasted.empty() && kept.empty())
        return false;
    const float step = Settings::Get() ? Settings::Get()->gridSize : 48.0f;
    block.MoveAll(Vec3(step, 0.0f, step));
    block.Clear();

    CommitChanges(true);
    std::vector<Object*> previous;
    GetSelection(previous, true);
    const size_t keptRecords = kept.CountRecords();
    App::Get().AddUndoAction(std::make_unique<PasteAction>(previous, pasted, std::move(kept)));
    // The pasted (now selected) objects go to the top of the drawing order of the ground-covering objects and of the
    // sculpting order, unrecorded: the paste's own step puts them back out.
    CommitChanges(true);
    for (PriorityReorder::Kind kind : {PriorityReorder::Kind::Render, PriorityReorder::Kind::Update}) {
        const std::vector<PriorityReorder::Record> records = PriorityReorder::Renumber(kind, kOrderBand, false);
        if (records.empty())
            continue;
        // Applied once more for the scene's order to follow the new numbers.
        PriorityReorder::Apply(kind, records, true);
        if (kind == PriorityReorder::Kind::Update)
            if (TerrainAccess* ground = TerrainAccess::Of(GetTerrain()))
                ground->InvalidateAll();
    }
    if (keptRecords > 0)
        TellKeptRecords(keptRecords);
    return true;
}

// ---- Groups

void Scene::GroupSelection()
{
    CommitChanges(true);
    std::vector<Object*> selection;
    GetSelection(selection, true);
    std::vector<Object*> members;
    for (Object* object : selection)
        if (object->IsTopLevel())
            members.push_back(object);
    if (members.size() >= 2)
        App::Get().AddUndoAction(std::make_unique<GroupAction>(members));
}

void Scene::UngroupSelection()
{
    CommitChanges(true);
    std::vector<Object*> selection;
    GetSelection(selection, true);
    std::vector<Object*> groups;
    for (Object* object : selection)
        if (Group::Cast(object) && object->GetParent().Index == -1)
            groups.push_back(object);
    if (!groups.empty())
        App::Get().AddUndoAction(std::make_unique<UngroupAction>(groups));
}
