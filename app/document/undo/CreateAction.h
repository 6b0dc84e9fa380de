#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "core/base/ObjectHandle.h"

class Object;

// The creation of one object by an add tool, named by the tool's prompt string. Construction shows the object's
// class when it is hidden and selects the object; Redo deselects everything and adds the object at once; Undo
// removes it at once, makes the Move tool current and selects the previous selection again. An action destroyed
// while its object is out of the scene gives the object to the deferred deletion.
class CreateAction : public UndoAction
{
public:
    CreateAction(const std::vector<Object*>& previousSelection, Object* object, int nameId);
    ~CreateAction() override;

    void Redo() override;
    void Undo() override;

    bool IsInScene() const { return inScene; }

private:
    ObjectHandle object;
    bool inScene = false;
    std::vector<ObjectHandle> previousSelection;
};
