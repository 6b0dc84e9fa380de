#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "core/base/ObjectHandle.h"

class Object;

// The deletion of objects ("Delete", or "Cut"): the given objects and the dependents each of them reports at
// construction. Redo takes them all out of the scene, Undo puts them back; objects that have gone are skipped. An
// action destroyed while its objects are out of the scene gives them to the deferred deletion.
class DeleteAction : public UndoAction
{
public:
    static constexpr int kCutStringId = 57635;

    DeleteAction(const std::vector<Object*>& objects, int nameId);
    ~DeleteAction() override;

    void Redo() override;
    void Undo() override;

    bool IsInScene() const { return inScene; }
    int GetObjectCount() const { return static_cast<int>(objects.size()); }

private:
    std::vector<ObjectHandle> objects;
    bool inScene = true;
};
