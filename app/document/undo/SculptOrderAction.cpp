#include "app/document/undo/SculptOrderAction.h"

#include "app/document/Scene.h"
#include "app/document/objects/TerrainAccess.h"

namespace {

// A new sculpting order changes how the modifiers stack wherever they overlap: the whole terrain is rebuilt.
void RebuildTerrain(bool recorded)
{
    Scene* scene = Scene::Get();
    if (!recorded || !scene)
        return;
    if (TerrainAccess* terrain = TerrainAccess::Of(scene->GetTerrain()))
        terrain->InvalidateAll();
}

} // namespace

SculptOrderAction::SculptOrderAction(uint32_t band, int nameId, bool bottom) : UndoAction(nameId), toBottom(bottom)
{
    records = PriorityReorder::Renumber(PriorityReorder::Kind::Update, band, toBottom);
}

void SculptOrderAction::Redo()
{
    PriorityReorder::Apply(PriorityReorder::Kind::Update, records, true);
    RebuildTerrain(!records.empty());
}

void SculptOrderAction::Undo()
{
    PriorityReorder::Apply(PriorityReorder::Kind::Update, records, false);
    RebuildTerrain(!records.empty());
}
