#include "app/document/undo/SculptOrderAction.h"

SculptOrderAction::SculptOrderAction(uint32_t band, int nameId, bool bottom) : UndoAction(nameId), toBottom(bottom)
{
    records = PriorityReorder::Renumber(PriorityReorder::Kind::Update, band, toBottom);
}

void SculptOrderAction::Redo()
{
    PriorityReorder::Apply(PriorityReorder::Kind::Update, records, true);
}

void SculptOrderAction::Undo()
{
    PriorityReorder::Apply(PriorityReorder::Kind::Update, records, false);
}
