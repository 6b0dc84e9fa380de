#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/objects/KeptRecord.h"
#include "core/base/ObjectHandle.h"

class Object;

// The objects of a paste ("Paste"), with the records of it kept as text (KeptRecords). Construction shows their
// classes when hidden and selects them; Redo makes the Move tool current, deselects everything and adds them and
// the kept records; Undo takes them out again, makes the Move tool current and selects the previous selection. An
// action destroyed while its objects are out of the scene (also one never pushed) gives them to the deferred
// deletion.
class PasteAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 57637;

    PasteAction(const std::vector<Object*>& previousSelection, const std::vector<Object*>& pasted,
                KeptRecords kept = {});
    ~PasteAction() override;

    void Redo() override;
    void Undo() override;

    bool IsInScene() const { return inScene; }

private:
    bool inScene = false;
    std::vector<ObjectHandle> previousSelection;
    std::vector<ObjectHandle> pasted;
    KeptRecords kept;
};
