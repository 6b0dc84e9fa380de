#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "core/base/ObjectHandle.h"

class Group;
class Object;

// The grouping of objects ("Group"). Construction makes the new group of the objects and selects it; Redo attaches
// the members to the group and adds it to the scene at once; Undo detaches them and takes the group out again. An
// action destroyed while its group is out of the scene gives the group to the deferred deletion.
class GroupAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5014;

    explicit GroupAction(const std::vector<Object*>& objects);
    ~GroupAction() override;

    void Redo() override;
    void Undo() override;

    bool IsInScene() const { return inScene; }
    // The group made (null once it has gone).
    Group* GetGroup() const;

private:
    ObjectHandle group;
    bool inScene = false;
};
