#pragma once

#include <memory>
#include <vector>

#include "app/base/UndoAction.h"
#include "tools/transform/TransformRecord.h"

// One drag of the Move, Rotate or Scale tool as one step of the undo stack, named after the tool's command ("Move",
// "Rotate", "Scale"): Redo applies every record's final change, Undo puts every object back where the drag began.
// It owns the records.
class TransformAction : public UndoAction
{
public:
    TransformAction(std::vector<std::unique_ptr<TransformRecord>> records, int commandId);
    ~TransformAction() override;

    void Redo() override;
    void Undo() override;

    const std::vector<std::unique_ptr<TransformRecord>>& GetRecords() const { return records; }

private:
    std::vector<std::unique_ptr<TransformRecord>> records;
};
