/*
 * Stands in for a scene that is not there: notifications and queued requests are dropped,
 * questions get false, 0 or null, and output parameters are reset. The methods keep no state, so a
 * real host must override whatever it wants remembered.
 */
#include "app/document/objects/SceneHost.h"

#include "core/math/Box.h"

#include <algorithm>

#include "app/document/objects/Object.h"

template class Seam<SceneHost>;

void SceneHost::SelectionChanged() {}

void SceneHost::ObjectChanged(Object&) {}

bool SceneHost::IsWalkthroughRunning() const
{
    return false;
}

bool SceneHost::IsSubObjectMode() const
{
    return false;
}

bool SceneHost::IsClassHidden(int32_t) const
{
    return false;
}

void SceneHost::DeleteObjectLater(Object&) {}

void SceneHost::AddObjectLater(Object&) {}

bool SceneHost::HasObject(const Object&) const
{
    return false;
}

Object* SceneHost::GetTerrain() const
{
    return nullptr;
}

void SceneHost::SetTerrain(Object&) {}

void SceneHost::TerrainChanged() {}

bool SceneHost::IsRecordingMovie() const
{
    return false;
}

uint32_t SceneHost::GetFileVersion() const
{
    return 0;
}

void SceneHost::AddSceneDependent(Control&) {}

void SceneHost::GetObjectsInUpdateOrder(std::vector<Object*>& out) const
{
    // Drops what a reused vector still held, so the caller never sees objects from an earlier
    // call.
    out.clear();
}

void SceneHost::GetObjectsOfKindInUpdateOrder(int classId, std::vector<Object*>& out) const
{
    // A virtual call, so a host that overrides only GetObjectsInUpdateOrder gets its own list
    // filtered here.
    GetObjectsInUpdateOrder(out);
    // The filter calls IsKindOf through each pointer, so the list must hold no null. remove_if
    // keeps the update order of those that stay.
    if (classId != 0)
        out.erase(
            std::remove_if(out.begin(), out.end(), [classId](Object* object) { return !object->IsKindOf(classId); }),
            out.end());
}

void SceneHost::DrawBackPicture(DrawContext&) {}

bool SceneHost::IsTerrainChanged() const
{
    return false;
}

bool SceneHost::IsOpening() const
{
    return false;
}

void SceneHost::AddMaterialItem(const std::string&, const std::string&, float, int32_t) {}

Effect* SceneHost::CreateEffect(const std::string&, const Vec3&, const Vec3&, Object&)
{
    return nullptr;
}

bool SceneHost::AttachEffect(Effect&, Control*)
{
    return false;
}

void SceneHost::RemoveEffectsOf(const Object&) {}

PerchList* SceneHost::GetPerchList() const
{
    return nullptr;
}

void SceneHost::GetSceneBounds(Box& out) const
{
    out = Box();
}
