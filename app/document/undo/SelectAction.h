#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "core/base/ObjectHandle.h"

class Object;

// A change of the object selection ("Select"): Redo selects exactly the second selection, Undo exactly the first
// and makes the Move tool current. Objects that have gone are left out. It does not modify the landscape.
class SelectAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5005;

    // first: the selection before the change; second: the selection after it.
    SelectAction(const std::vector<Object*>& first, const std::vector<Object*>& second);

    void Redo() override;
    void Undo() override;
    bool ModifiesScene() const override;

    // The objects of the handles that still resolve, in order.
    static std::vector<Object*> Resolve(const std::vector<ObjectHandle>& handles);
    static std::vector<ObjectHandle> HandlesOf(const std::vector<Object*>& objects);

private:
    std::vector<ObjectHandle> firstSelection;
    std::vector<ObjectHandle> secondSelection;
};
