#include "app/document/objects/SceneObjectList.h"

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/RayQuery.h"
#include "engine/render/LightingJob.h"

#include <algorithm>

namespace {

// The screen rectangle an object or point fills in before it is asked: inverted, so that an answer that leaves
// it alone lies inside no selection rectangle.
constexpr ScreenRect kUnsetRect{0x7FFFFFFF, 0x7FFFFFFF, static_cast<int32_t>(0x80000001u),
                                static_cast<int32_t>(0x80000001u)};

// Left and top edges inside, right and bottom edges outside.
bool PointInRect(const ScreenRect& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool RectInside(const ScreenRect& inner, const ScreenRect& outer)
{
    return PointInRect(outer, inner.left, inner.top) && PointInRect(outer, inner.right, inner.bottom);
}

bool IsTerrainObject(const Object* object)
{
    return object->IsTerrain() || (ClassIds::Terrain != 0 && object->IsKindOf(ClassIds::Terrain));
}

} // namespace

// ---- Membership and order

void SceneObjectList::Insert(std::vector<Entry>& list, Object* object, uint32_t priority)
{
    // The order is sorted by the kept priorities, so the first entry whose priority is greater than or equal to
    // the new one is found by bisection.
    auto position =
        std::partition_point(list.begin(), list.end(), [priority](const Entry& e) { return e.priority < priority; });
    list.insert(position, Entry{priority, object});
}

void SceneObjectList::RemoveFrom(std::vector<Entry>& list, const Object* object)
{
    auto found = std::find_if(list.begin(), list.end(), [object](const Entry& e) { return e.object == object; });
    if (found != list.end())
        list.erase(found);
}

void SceneObjectList::Add(Object* object)
{
    if (!object)
        return;
    InsertByUpdatePriority(object);
    InsertByRenderPriority(object);
}

void SceneObjectList::InsertByUpdatePriority(Object* object)
{
    if (object)
        Insert(updateList, object, object->GetUpdatePriority());
}

void SceneObjectList::InsertByRenderPriority(Object* object)
{
    if (object)
        Insert(renderList, object, object->GetRenderPriority());
}

void SceneObjectList::Remove(Object* object)
{
    if (!object)
        return;
    RemoveFrom(updateList, object);
    RemoveFrom(renderList, object);
}

int SceneObjectList::IndexOf(const Object* object) const
{
    if (!object)
        return -1;
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (updateList[i].object == object)
            return static_cast<int>(i);
    }
    return -1;
}

void SceneObjectList::SortByUpdatePriority()
{
    for (Entry& entry : updateList)
        entry.priority = entry.object ? entry.object->GetUpdatePriority() : 0;
    std::stable_sort(updateList.begin(), updateList.end(),
                     [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
}

void SceneObjectList::SortByRenderPriority()
{
    for (Entry& entry : renderList)
        entry.priority = entry.object ? entry.object->GetRenderPriority() : 0;
    std::stable_sort(renderList.begin(), renderList.end(),
                     [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
}

void SceneObjectList::DeleteAll()
{
    // The orders are emptied first, so no deletion finds a freed object in them.
    std::vector<Entry> objects;
    objects.swap(updateList);
    renderList.clear();
    for (const Entry& entry : objects) {
        if (entry.object)
            ObjectTable::Get().DeleteObject(entry.object);
    }
}

void SceneObjectList::Clear()
{
    updateList.clear();
    renderList.clear();
}

// ---- Hidden classes

void SceneObjectList::SetClassHidden(int32_t classId, bool hidden)
{
    auto found = std::find(hiddenClasses.begin(), hiddenClasses.end(), classId);
    if (hidden && found == hiddenClasses.end())
        hiddenClasses.push_back(classId);
    else if (!hidden && found != hiddenClasses.end())
        hiddenClasses.erase(found);
}

bool SceneObjectList::IsClassHidden(int32_t classId) const
{
    return std::find(hiddenClasses.begin(), hiddenClasses.end(), classId) != hiddenClasses.end();
}

bool SceneObjectList::IsVisible(const Object* object) const
{
    return hiddenClasses.empty() || !IsClassHidden(object->GetClassId());
}

Object* SceneObjectList::FilterVisible(Object* object) const
{
    return object && IsVisible(object) ? object : nullptr;
}

void SceneObjectList::MoveAll(const Vec3& displacement)
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        Object* object = updateList[i].object;
        if (!object)
            continue;
        if (object->IsAttached()) {
            Object* host = object->GetHost();
            if (host && IndexOf(host) >= 0)
                continue;
        }
        object->Move(object->GetTransform(), object->GetPosition(), displacement);
    }
}

// ---- Passes

void SceneObjectList::UpdateAll()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = updateList[i].object)
            object->Update();
    }
}

void SceneObjectList::UpdateIfDirtyAll()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = updateList[i].object)
            object->UpdateIfDirty();
    }
}

void SceneObjectList::DeselectAll()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = updateList[i].object)
            object->SetSelected(false);
    }
}

void SceneObjectList::AddToMaterialList()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = updateList[i].object)
            object->AddToMaterialList();
    }
}

void SceneObjectList::DrawAll(DrawContext& context)
{
    for (size_t i = 0; i < renderList.size(); ++i) {
        if (Object* object = FilterVisible(renderList[i].object))
            object->Draw(context);
    }
}

void SceneObjectList::DrawLightPassAll(DrawContext& context, const LightEffect& light)
{
    for (size_t i = 0; i < renderList.size(); ++i) {
        if (Object* object = FilterVisible(renderList[i].object))
            object->DrawLightPass(context, light);
    }
}

void SceneObjectList::BeginLiveviewAll()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = FilterVisible(updateList[i].object))
            object->BeginLiveview();
    }
}

void SceneObjectList::PrepareLiveviewAll()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = FilterVisible(updateList[i].object))
            object->PrepareLiveview();
    }
}

void SceneObjectList::EndLiveviewAll()
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        if (Object* object = FilterVisible(updateList[i].object))
            object->EndLiveview();
    }
}

void SceneObjectList::ReleaseLightingAll()
{
    for (size_t i = 0; i < renderList.size(); ++i) {
        if (Object* object = renderList[i].object)
            object->ReleaseLighting();
    }
}

void SceneObjectList::ComputeLightingAll(LightingJob& job)
{
    uint32_t flag = 0;
    if (job.IsCasterPass())
        flag = Object::kFlagCastsShadows;
    else if (job.IsReceiverPass())
        flag = Object::kFlagReceivesLightmaps;
    else
        return;
    for (size_t i = 0; i < renderList.size(); ++i) {
        Object* object = FilterVisible(renderList[i].object);
        if (!object || !object->HasFlag(flag))
            continue;
        object->ComputeLighting(job);
        if (job.IsCancelled())
            return;
    }
}

// ---- Selection and picking

void SceneObjectList::GetSelection(std::vector<Object*>& out, bool includeExcluded) const
{
    out.clear();
    for (const Entry& entry : updateList) {
        Object* object = entry.object;
        if (object && object->IsSelected() && (includeExcluded || !object->HasFlag(Object::kFlagExcluded)))
            out.push_back(object);
    }
}

int SceneObjectList::CountSelected(bool includeExcluded) const
{
    int count = 0;
    for (const Entry& entry : updateList) {
        const Object* object = entry.object;
        if (object && object->IsSelected() && (includeExcluded || !object->HasFlag(Object::kFlagExcluded)))
            ++count;
    }
    return count;
}

void SceneObjectList::GetSelectedPoints(std::vector<ControlPointRef>& out) const
{
    out.clear();
    for (const Entry& entry : updateList) {
        Object* object = FilterVisible(entry.object);
        if (!object || !object->IsSelected())
            continue;
        const int count = object->GetNumPoints();
        for (int i = 0; i < count; ++i) {
            if (object->IsPointSelected(i))
                out.emplace_back(object, i);
        }
    }
}

void SceneObjectList::ClearPointSelection()
{
    for (size_t e = 0; e < updateList.size(); ++e) {
        Object* object = FilterVisible(updateList[e].object);
        if (!object || !object->IsSelected())
            continue;
        const int count = object->GetNumPoints();
        for (int i = 0; i < count; ++i)
            object->SetPointSelected(i, false);
    }
}

void SceneObjectList::Pick(RayQuery& query)
{
    const bool firstHit = (query.flags & RayQuery::kFirstHit) != 0;
    for (size_t i = 0; i < updateList.size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (!object)
            continue;
        object->HitTest(query);
        if (firstHit && query.HasHit())
            return;
    }
}

void SceneObjectList::PickSelectedPoints(RayQuery& query)
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (object && object->IsSelected())
            object->HitTestPoints(query);
    }
}

void SceneObjectList::PickSelectedOutlines(RayQuery& query)
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (object && object->IsSelected())
            object->HitTestOutline(query);
    }
}

void SceneObjectList::PickSelectedSegments(RayQuery& query)
{
    for (size_t i = 0; i < updateList.size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (object && object->IsSelected())
            object->HitTestSegments(query);
    }
}

void SceneObjectList::SelectInRect(const ScreenRect& rect, std::vector<Object*>& out) const
{
    for (const Entry& entry : updateList) {
        Object* object = FilterVisible(entry.object);
        if (!object)
            continue;
        ScreenRect objectRect = kUnsetRect;
        if (object->GetScreenRect(objectRect) && RectInside(objectRect, rect))
            out.push_back(object);
    }
}

void SceneObjectList::GetPointsInRect(const ScreenRect& rect, std::vector<ControlPointRef>& out) const
{
    std::vector<Object*> selection;
    GetSelection(selection, true);
    for (Object* object : selection) {
        if (!IsVisible(object))
            continue;
        const int count = object->GetNumPoints();
        for (int i = 0; i < count; ++i) {
            ScreenRect pointRect = kUnsetRect;
            if (object->GetPointScreenRect(i, pointRect) && RectInside(pointRect, rect))
                out.emplace_back(object, i);
        }
    }
}

void SceneObjectList::GetBounds(Box& out, bool includeExcluded, bool includeTerrain) const
{
    out.Reset();
    for (const Entry& entry : renderList) {
        Object* object = entry.object;
        if (!object)
            continue;
        if (!includeTerrain && IsTerrainObject(object))
            continue;
        if (!includeExcluded && (object->HasFlag(Object::kFlagExcluded) || !object->HasFlag(Object::kFlagPersistent)))
            continue;
        const Box& box = object->GetBounds();
        const Vec3 size = box.max - box.min;
        if (size.x < 1e-6f && size.y < 1e-6f && size.z < 1e-6f)
            continue;
        out.Extend(box);
    }
}
