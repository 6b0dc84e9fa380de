/*
 * Repeats or takes back a finished drag through the records it was given; each record works from
 * its state at the press, so running Redo on objects already moved does not add the change twice.
 */
#include "tools/transform/TransformAction.h"

#include "app/document/SceneShell.h"

TransformAction::TransformAction(std::vector<std::unique_ptr<TransformRecord>> dragRecords, int commandId)
    : UndoAction(commandId), records(std::move(dragRecords))
{
}

TransformAction::~TransformAction() = default;

void TransformAction::Redo()
{
    for (const std::unique_ptr<TransformRecord>& record : records)
        record->Apply();
    SceneShell::Get().MarkViewportDirty();
}

void TransformAction::Undo()
{
    for (const std::unique_ptr<TransformRecord>& record : records)
        record->Revert();
    SceneShell::Get().MarkViewportDirty();
}
