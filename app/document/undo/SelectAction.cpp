/*
 * Holds the selections before and after a change as handles and turns them back into objects at
 * each Redo or Undo. No object pointer is kept between calls, so an object may disappear in the
 * meantime. The two static converters also serve PasteAction for its own lists.
 */
#include "app/document/undo/SelectAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"

SelectAction::SelectAction(const std::vector<Object*>& first, const std::vector<Object*>& second)
    : UndoAction(kNameStringId), firstSelection(HandlesOf(first)), secondSelection(HandlesOf(second))
{
}

void SelectAction::Redo()
{
    if (Scene* scene = Scene::Get())
        scene->Select(Resolve(secondSelection));
}

void SelectAction::Undo()
{
    if (Scene* scene = Scene::Get()) {
        scene->Select(Resolve(firstSelection));
        scene->SetTool(ClassIds::MoveTool);
    }
}

bool SelectAction::ModifiesScene() const
{
    return false;
}

// The result can be shorter than the input, even empty, so positions in the two lists need not
// match.
std::vector<Object*> SelectAction::Resolve(const std::vector<ObjectHandle>& handles)
{
    std::vector<Object*> objects;
    objects.reserve(handles.size());
    for (const ObjectHandle& handle : handles) {
        if (Object* object = Object::ResolveObject(handle))
            objects.push_back(object);
    }
    return objects;
}

// Null entries are dropped here.
std::vector<ObjectHandle> SelectAction::HandlesOf(const std::vector<Object*>& objects)
{
    std::vector<ObjectHandle> handles;
    handles.reserve(objects.size());
    for (const Object* object : objects) {
        if (object)
            handles.push_back(object->handle);
    }
    return handles;
}
