#include "app/document/objects/SceneHost.h"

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
