#pragma once

#include <cstdint>
#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/undo/PriorityReorder.h"

// The sculpting order of the terrain-shaping objects (their update priorities): the same as ReorderAction on the
// update band, to the bottom when asked. An action that recorded nothing (IsEmpty) is not pushed.
class SculptOrderAction : public UndoAction
{
public:
    SculptOrderAction(uint32_t band, int nameId, bool toBottom);

    void Redo() override;
    void Undo() override;

    bool IsEmpty() const { return records.empty(); }
    bool IsToBottom() const { return toBottom; }
    const std::vector<PriorityReorder::Record>& GetRecords() const { return records; }

private:
    std::vector<PriorityReorder::Record> records;
    bool toBottom;
};
