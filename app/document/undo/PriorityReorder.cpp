/*
 * Collects the objects of one band, orders them by priority, moves the selected ones to one end
 * and numbers them consecutively from band + 1. Renumber writes the new priorities and returns old
 * and new values, which Apply later replays in either direction. Renumber makes no sorting call on
 * the scene; that is Apply's part.
 */
#include "app/document/undo/PriorityReorder.h"

#include <algorithm>

#include "app/document/Scene.h"
#include "app/document/SceneObjectIterator.h"
#include "app/document/objects/Object.h"

namespace {

uint32_t BandOf(const Object& object, PriorityReorder::Kind kind)
{
    return kind == PriorityReorder::Kind::Render ? object.GetRenderBand() : object.GetUpdateBand();
}

uint32_t PriorityOf(const Object& object, PriorityReorder::Kind kind)
{
    return kind == PriorityReorder::Kind::Render ? object.GetRenderPriority() : object.GetUpdatePriority();
}

void SetPriority(Object& object, PriorityReorder::Kind kind, uint32_t priority)
{
    if (kind == PriorityReorder::Kind::Render)
        object.SetRenderPriority(priority);
    else
        object.SetUpdatePriority(priority);
}

} // namespace

std::vector<PriorityReorder::Record> PriorityReorder::Renumber(Kind kind, uint32_t band, bool toBottom)
{
    std::vector<Object*> members;
    size_t selected = 0;
    SceneObjectIterator walk;
    while (Object* object = walk.NextSceneObject()) {
        if (BandOf(*object, kind) != band)
            continue;
        members.push_back(object);
        if (object->IsSelected())
            ++selected;
    }
    // With none or all of the band selected, there is nothing to move past.
    if (members.empty() || selected == 0 || selected == members.size())
        return {};

    // Equal priorities keep the order in which the scene walk met them, and the partition below
    // preserves the order inside both halves. With band 100 and A 101, B 102 (selected), C 103,
    // moving to the top gives A 101, C 102, B 103; moving to the bottom gives B 101, A 102, C 103.
    std::stable_sort(members.begin(), members.end(),
                     [kind](const Object* a, const Object* b) { return PriorityOf(*a, kind) < PriorityOf(*b, kind); });
    // To the top: the others keep their order and the selected follow them; to the bottom the reverse.
    std::stable_partition(members.begin(), members.end(),
                          [toBottom](const Object* object) { return object->IsSelected() == toBottom; });

    std::vector<Record> records;
    records.reserve(members.size());
    bool anyChange = false;
    uint32_t next = band;
    for (Object* object : members) {
        ++next;
        const uint32_t old = PriorityOf(*object, kind);
        anyChange = anyChange || old != next;
        records.push_back(Record{object->handle, old, next});
    }
    // No priority has been written up to here, so an empty result means an untouched scene.
    if (!anyChange)
        return {};
    for (size_t i = 0; i < members.size(); ++i)
        SetPriority(*members[i], kind, records[i].newPriority);
    return records;
}

void PriorityReorder::Apply(Kind kind, const std::vector<Record>& records, bool useNew)
{
    for (const Record& record : records) {
        if (Object* object = Object::ResolveObject(record.object))
            SetPriority(*object, kind, useNew ? record.newPriority : record.oldPriority);
    }
    // Sorting waits until every record is applied, so it sees the complete set of priorities.
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    if (kind == Kind::Render)
        scene->GetObjects().SortByRenderPriority();
    else
        scene->GetObjects().SortByUpdatePriority();
}
