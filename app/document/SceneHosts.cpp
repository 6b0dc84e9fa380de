/*
 * Connects the layers that ask about the scene to the scene itself, mostly by forwarding each call
 * to one Scene method. The constructor installs this one object under six interfaces, and from
 * then on calls arrive through those. A few answers go further: they set the scene's flags
 * directly, turn objects into handles, filter lists or reach the shell for window work.
 */
#include "app/document/SceneHosts.h"

#include <algorithm>

#include "app/document/BackPicture.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectHandle.h"
#include "core/base/Program.h"
#include "core/base/TickPath.h"

Scene::Host::Host(Scene& owner) : scene(owner)
{
    // The installs follow the order in which the header declares the members. Members are
    // destroyed in reverse declaration order, so keep the two in step or the hosts no longer end
    // in the reverse of their start.
    sceneHostInstall.Install(this);
    liveviewHostInstall.Install(this);
    settingsListenerInstall.Install(this);
    undoHostInstall.Install(this);
    logHostInstall.Install(this);
    documentOpenerInstall.Install(this);
}

void Scene::Host::SelectionChanged()
{
    scene.changed = true;
}

void Scene::Host::ObjectChanged(Object& object)
{
    scene.NotifyChanged(&object);
}

BRELLOW_TICK_PATH bool Scene::Host::IsWalkthroughRunning() const
{
    return scene.IsLiveviewRunning();
}

bool Scene::Host::IsSubObjectMode() const
{
    return scene.IsSubObjectMode();
}

bool Scene::Host::IsClassHidden(int32_t classId) const
{
    return scene.GetObjects().IsClassHidden(classId);
}

void Scene::Host::DeleteObjectLater(Object& object)
{
    scene.DeleteObject(&object, false);
}

void Scene::Host::AddObjectLater(Object& object)
{
    scene.AddObject(&object, false);
}

bool Scene::Host::HasObject(const Object& object) const
{
    return scene.HasObject(&object);
}

BRELLOW_TICK_PATH Object* Scene::Host::GetTerrain() const
{
    return scene.GetTerrain();
}

void Scene::Host::SetTerrain(Object& ground)
{
    // The scene keeps a handle rather than the address of the object.
    scene.terrain = ground.handle;
}

void Scene::Host::TerrainChanged()
{
    // Only raises the flag that IsTerrainChanged reads back; nothing is rebuilt during this call.
    scene.terrainChanged = true;
}

bool Scene::Host::IsRecordingMovie() const
{
    return scene.IsRecordingMovie();
}

uint32_t Scene::Host::GetFileVersion() const
{
    return scene.GetFileVersion();
}

void Scene::Host::AddSceneDependent(Control& control)
{
    scene.AddDependent(&control);
}

void Scene::Host::GetObjectsInUpdateOrder(std::vector<Object*>& out) const
{
    // The caller's vector is refilled, not appended to, and null entries are dropped. A list of A,
    // null, B gives A, B, so a position in the result need not match the index in the scene's
    // list.
    out.clear();
    const SceneObjectList& list = scene.objects;
    for (int i = 0; i < list.GetCount(); ++i)
        if (Object* object = list.GetUpdateObject(i))
            out.push_back(object);
}

void Scene::Host::GetObjectsOfKindInUpdateOrder(int classId, std::vector<Object*>& out) const
{
    // Class id 0 stands for no filter here and gives every object.
    if (classId == 0) {
        GetObjectsInUpdateOrder(out);
        return;
    }
    const std::vector<Object*>& found = scene.objects.GetUpdateObjectsOfKind(classId);
    out.assign(found.begin(), found.end());
}

void Scene::Host::DrawBackPicture(DrawContext& context)
{
    scene.backPictures->Draw(context);
}

BRELLOW_TICK_PATH bool Scene::Host::IsTerrainChanged() const
{
    return scene.terrainChanged;
}

bool Scene::Host::IsOpening() const
{
    return scene.opening;
}

void Scene::Host::AddMaterialItem(const std::string& category, const std::string& item, float quantity,
                                  int32_t unitKind)
{
    scene.AddMaterialItem(category, item, quantity, unitKind);
}

Effect* Scene::Host::CreateEffect(const std::string& name, const Vec3& position, const Vec3& direction, Object& owner)
{
    return scene.CreateEffect(name, position, direction, owner.handle);
}

bool Scene::Host::AttachEffect(Effect& effect, Control* owner)
{
    // A null owner becomes an empty handle, so the effect is attached to nothing; the answer is
    // true either way.
    scene.AttachEffect(&effect, owner ? ObjectHandle(owner) : ObjectHandle());
    return true;
}

void Scene::Host::RemoveEffectsOf(const Object& object)
{
    scene.RemoveEffectsOf(&object);
}

PerchList* Scene::Host::GetPerchList() const
{
    return scene.GetPerchList();
}

void Scene::Host::GetSceneBounds(Box& out) const
{
    scene.GetBounds(out, true, true);
}

void Scene::Host::AutoDimensionsChanged(bool shown)
{
    // Id 0 means the class has no id yet, and it must not get into the hidden list.
    if (ClassIds::Dimension == 0)
        return;
    // Works on a copy and hands it back only when it differs. With hidden classes {5} and a
    // dimension id of 9, shown = false gives {5, 9}; a second call with false finds 9 present and
    // returns without touching the scene, so the id is never added twice.
    std::vector<int32_t> hidden = scene.GetObjects().GetHiddenClasses();
    const auto at = std::find(hidden.begin(), hidden.end(), ClassIds::Dimension);
    if (shown && at != hidden.end())
        hidden.erase(at);
    else if (!shown && at == hidden.end())
        hidden.push_back(ClassIds::Dimension);
    else
        return;
    scene.SetHiddenClasses(std::move(hidden));
}

void Scene::Host::StopWalkthrough()
{
    scene.StopLiveview();
}

void Scene::Host::MinimizeMainFrame()
{
    SceneShell::Get().MinimizeMainFrame();
}

void Scene::Host::StepDone(bool modifiesScene, bool redraw)
{
    // The step's value is passed on as it is, so a step can also mark the document unmodified.
    scene.SetModified(modifiesScene);
    if (redraw)
        SceneShell::Get().MarkViewportDirty();
}

bool Scene::Host::HoldFlush()
{
    // Once the program is terminating the log is no longer held back, even if the walkthrough
    // still counts as running.
    return scene.IsLiveviewRunning() && !Program::IsTerminating();
}

bool Scene::Host::OpenDocumentFile(const std::string& path)
{
    return scene.OpenDocumentFile(path);
}
