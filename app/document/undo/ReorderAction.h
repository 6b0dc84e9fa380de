#pragma once

#include <cstdint>
#include <vector>

#include "app/document/undo/PriorityReorder.h"
#include "app/base/UndoAction.h"

// "Bring to Top" (string 3003) or "Send to Bottom" (3004) of the selected objects of a render band: construction
// renumbers the band at once and records every object's old and new render priority; Redo and Undo give the
// recorded objects that still exist their new or old priority and sort the drawing order again. An action that
// recorded nothing (IsEmpty) is not pushed.
class ReorderAction : public UndoAction
{
public:
    static constexpr int kToTopStringId = 3003;
    static constexpr int kToBottomStringId = 3004;

    // To the bottom exactly when nameId is 3004.
    ReorderAction(uint32_t band, int nameId);

    void Redo() override;
    void Undo() override;

    bool IsEmpty() const { return records.empty(); }
    bool IsToBottom() const { return toBottom; }
    const std::vector<PriorityReorder::Record>& GetRecords() const { return records; }

private:
    std::vector<PriorityReorder::Record> records;
    bool toBottom;
};
