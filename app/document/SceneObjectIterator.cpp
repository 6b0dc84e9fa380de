/*
 * Steps through a scene object list by index, with all the Next methods sharing one position.
 * Mixing them therefore continues a single walk: objects passed over by a class search are not
 * offered again.
 */
#include "app/document/SceneObjectIterator.h"

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassTable.h"

SceneObjectIterator::SceneObjectIterator() : list(Scene::Get() ? &Scene::Get()->GetObjects() : nullptr) {}

SceneObjectIterator::SceneObjectIterator(const SceneObjectList* objectList) : list(objectList) {}

Object* SceneObjectIterator::Next()
{
    if (!list || index >= list->GetCount())
        return nullptr;
    // A stored null entry also comes back as null, so null from here does not prove the end;
    // NextSceneObject skips such entries.
    return list->GetUpdateObject(index++);
}

Object* SceneObjectIterator::NextSceneObject()
{
    while (list && index < list->GetCount()) {
        if (Object* object = list->GetUpdateObject(index++))
            return object;
    }
    return nullptr;
}

Object* SceneObjectIterator::NextActor()
{
    return NextOfClass(ClassIds::Actor);
}

Object* SceneObjectIterator::NextLiveviewCamera()
{
    return NextOfClass(ClassIds::LiveviewCamera);
}

Object* SceneObjectIterator::NextOfClass(int classId)
{
    while (Object* object = NextSceneObject()) {
        // With class id 0 nothing matches, and the walk runs to its end.
        if (classId != 0 && object->IsKindOf(classId))
            return object;
    }
    return nullptr;
}
