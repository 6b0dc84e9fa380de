#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "core/base/ObjectHandle.h"

class Object;

// The dissolving of groups ("Ungroup"). Redo detaches every listed group's members and takes the group out of the
// scene at once; Undo puts the groups back and attaches their members again. Objects that are no groups, and
// groups that have gone, are skipped. An action destroyed while its groups are out of the scene gives them to the
// deferred deletion.
class UngroupAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5015;

    explicit UngroupAction(const std::vector<Object*>& groups);
    ~UngroupAction() override;

    void Redo() override;
    void Undo() override;

    bool IsInScene() const { return inScene; }

private:
    std::vector<ObjectHandle> groups;
    bool inScene = true;
};
