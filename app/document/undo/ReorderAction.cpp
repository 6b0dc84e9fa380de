/*
 * Fixes the old and new render priorities at construction; Redo and Undo replay those records
 * whatever is selected by then.
 */
#include "app/document/undo/ReorderAction.h"

ReorderAction::ReorderAction(uint32_t band, int nameId) : UndoAction(nameId), toBottom(nameId == kToBottomStringId)
{
    records = PriorityReorder::Renumber(PriorityReorder::Kind::Render, band, toBottom);
}

void ReorderAction::Redo()
{
    PriorityReorder::Apply(PriorityReorder::Kind::Render, records, true);
}

void ReorderAction::Undo()
{
    PriorityReorder::Apply(PriorityReorder::Kind::Render, records, false);
}
