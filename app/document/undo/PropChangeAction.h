#pragma once

#include <string>
#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/properties/PropBlob.h"
#include "core/base/ObjectHandle.h"

class Object;

// One finished change of one property on every selected object ("Property Change"). It records each object's value
// text and raw value from before the change when it is made; Redo gives every object the new text, Undo gives each
// its own old text and raw value back. Both run in the control-point editing mode the scene had when the change was
// made and put the scene's mode back afterwards, so a change made on the selected points is undone on those points
// whatever mode the scene is in by then. Objects are held by handle; one that has gone is skipped.
class PropChangeAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5004;

    // Records the objects' current values of the property (still the old ones) and the scene's mode.
    PropChangeAction(const std::vector<Object*>& selection, int propertyId);

    void SetNewValue(const std::string& text) { newValue = text; }
    const std::string& GetNewValue() const { return newValue; }
    int GetPropertyId() const { return propertyId; }
    size_t GetEntryCount() const { return entries.size(); }

    void Redo() override;
    void Undo() override;

private:
    struct Entry
    {
        ObjectHandle handle;
        std::string oldValue;
        PropBlob oldBlob;
    };

    // Runs apply in the recorded mode and restores the scene's own afterwards.
    template <class Apply>
    void InRecordedMode(Apply apply);

    int propertyId;
    std::string newValue;
    std::vector<Entry> entries;
    bool subObjectMode = false;
};
