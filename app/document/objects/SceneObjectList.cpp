#include "app/document/objects/SceneObjectList.h"

#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Program.h"
#include "core/base/TickPath.h"
#include "core/io/DataStream.h"
#include "core/io/PropertyStream.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/RayQuery.h"
#include "engine/lightmap/LightmapWorkers.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/LightingJob.h"
#include "platform/process/LargePages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// A water course's batches of probes come a few hundred microseconds apart, each a little longer: the threads look
// for the next that long before they sleep.
constexpr std::chrono::microseconds kProbeWorkersAwake(500);

// The threads ground probes are shared out to, for every list: one batch at a time uses them, another meanwhile (on
// another thread) is tested on its own thread, with the same hits.
SharedLightmapWorkers& ProbeWorkers()
{
    static SharedLightmapWorkers workers(SceneObjectList::kMostProbeThreads, kProbeWorkersAwake);
    return workers;
}

std::atomic<size_t> fewestSharedProbes{SceneObjectList::kFewestSharedProbes};
std::atomic<uint64_t> sharedProbeBatches{0};
// The probes a thread takes at a time: a run of a water course's grid lies close together and meets the same meshes.
constexpr size_t kProbesPerChunk = 16;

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

// The class of a stored record when it is one an object block may make: registered, built, and a scene object
// class. The class table's rows that are no scene objects (the scene, the view, effects, tools) are never made from
// a file: their construction has effects on the program that no landscape may trigger. Classes registered beyond
// the table (none in the program) are taken as scene object classes; anything else they make is refused after.
int StoredObjectClass(const char* name)
{
    const ClassDescriptor* descriptor = ClassRegistry::Get().FindByName(name);
    if (!descriptor)
        return 0;
    if (const auto* row = dynamic_cast<const ClassTableEntry*>(descriptor); row && !row->CanCreate())
        return 0;
    const int id = descriptor->GetClassId();
    // The walkthrough's wildlife (the actor row and the rows of its kinds) lives only while the walkthrough runs and
    // is never written: a record of it is refused like an unknown class.
    const bool actorRow = id == ClassIds::Actor || (id >= ClassIds::Bird && id <= ClassIds::FishFood);
    const bool sceneObjectRow = id == ClassIds::Skybox || (id >= ClassIds::Accessory && id <= ClassIds::Window);
    return (sceneObjectRow && !actorRow) || id > ClassTable::kClassCount ? id : 0;
}

} // namespace

// ---- Membership and order

namespace {

bool ByPriority(const SceneObjectList::Entry& a, const SceneObjectList::Entry& b)
{
    return a.priority < b.priority;
}

} // namespace

void SceneObjectList::MergePending(std::vector<Entry>& order, std::vector<Entry>& pending)
{
    if (pending.empty())
        return;
    if (pending.size() == 1) {
        // One object (the usual frame's addition): in front of the first entry whose priority is greater than or
        // equal to its own, found by bisection of the sorted order.
        const Entry entry = pending.front();
        pending.clear();
        auto position = std::partition_point(order.begin(), order.end(),
                                             [&entry](const Entry& e) { return e.priority < entry.priority; });
        order.insert(position, entry);
        return;
    }
    // Many at once (a landscape loading): the result of inserting them one after the other, in one merge. Among
    // equal priorities the later insertion comes first, and every new entry in front of the old ones.
    std::reverse(pending.begin(), pending.end());
    std::stable_sort(pending.begin(), pending.end(), ByPriority);
    std::vector<Entry> merged;
    merged.reserve(order.size() + pending.size());
    std::merge(pending.begin(), pending.end(), order.begin(), order.end(), std::back_inserter(merged), ByPriority);
    order.swap(merged);
    pending.clear();
}

BRELLOW_TICK_PATH const std::vector<SceneObjectList::Entry>& SceneObjectList::Updates() const
{
    // Read at every step of every pass: the usual case, nothing pending, costs no call.
    if (!pendingUpdates.empty()) {
        ++orderVersion;
        MergePending(updateList, pendingUpdates);
    }
    return updateList;
}

const std::vector<SceneObjectList::Entry>& SceneObjectList::Renders() const
{
    MergePending(renderList, pendingRenders);
    return renderList;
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
    if (object) {
        const Object::UpdateNeed need = object->GetUpdateNeed();
        const bool withGround = need == Object::UpdateNeed::kWhileGroundDirty;
        pendingUpdates.push_back(
            Entry{object->GetUpdatePriority(), object, need != Object::UpdateNeed::kEveryTick, withGround});
        ++memberCounts[object];
    }
}

void SceneObjectList::InsertByRenderPriority(Object* object)
{
    if (object)
        pendingRenders.push_back(Entry{object->GetRenderPriority(), object});
}

void SceneObjectList::Remove(Object* object)
{
    if (!object)
        return;
    Updates();
    Renders();
    ++orderVersion;
    const size_t before = updateList.size();
    RemoveFrom(updateList, object);
    RemoveFrom(renderList, object);
    if (updateList.size() != before) {
        auto count = memberCounts.find(object);
        if (count != memberCounts.end() && --count->second <= 0)
            memberCounts.erase(count);
    }
}

void SceneObjectList::RemoveMany(const std::vector<Object*>& objects, std::vector<Object*>* found)
{
    if (objects.empty())
        return;
    std::unordered_map<const Object*, bool> wanted;
    wanted.reserve(objects.size());
    for (const Object* object : objects) {
        if (object)
            wanted.emplace(object, false);
    }
    // One pass per order; each listed object loses its first entry only.
    auto removeFirsts = [&wanted](std::vector<Entry>& list, bool markFound) {
        std::unordered_map<const Object*, bool> taken;
        auto rest = std::remove_if(list.begin(), list.end(), [&](const Entry& entry) {
            auto listed = wanted.find(entry.object);
            if (listed == wanted.end() || !taken.emplace(entry.object, true).second)
                return false;
            if (markFound)
                listed->second = true;
            return true;
        });
        list.erase(rest, list.end());
    };
    Updates();
    Renders();
    ++orderVersion;
    removeFirsts(updateList, true);
    removeFirsts(renderList, false);
    for (Object* object : objects) {
        auto listed = wanted.find(object);
        if (listed == wanted.end() || !listed->second)
            continue;
        // An object listed twice was found once.
        listed->second = false;
        auto count = memberCounts.find(object);
        if (count != memberCounts.end() && --count->second <= 0)
            memberCounts.erase(count);
        if (found)
            found->push_back(object);
    }
}

bool SceneObjectList::Contains(const Object* object) const
{
    return object && memberCounts.count(object) != 0;
}

int SceneObjectList::GetCount() const
{
    return static_cast<int>(Updates().size());
}

Object* SceneObjectList::GetUpdateObject(int index) const
{
    return Updates()[static_cast<size_t>(index)].object;
}

const std::vector<Object*>& SceneObjectList::GetUpdateObjectsOfKind(int classId) const
{
    const std::vector<Entry>& order = Updates();
    auto [found, added] = kindLists.try_emplace(classId);
    KindList& list = found->second;
    if (added || list.orderVersion != orderVersion) {
        list.orderVersion = orderVersion;
        list.objects.clear();
        for (const Entry& entry : order)
            if (entry.object && entry.object->IsKindOf(classId))
                list.objects.push_back(entry.object);
    }
    return list.objects;
}

Object* SceneObjectList::GetRenderObject(int index) const
{
    return Renders()[static_cast<size_t>(index)].object;
}

int SceneObjectList::IndexOf(const Object* object) const
{
    if (!object)
        return -1;
    for (size_t i = 0; i < Updates().size(); ++i) {
        if (updateList[i].object == object)
            return static_cast<int>(i);
    }
    return -1;
}

void SceneObjectList::SortByUpdatePriority()
{
    Updates();
    ++orderVersion;
    for (Entry& entry : updateList)
        entry.priority = entry.object ? entry.object->GetUpdatePriority() : 0;
    std::stable_sort(updateList.begin(), updateList.end(), ByPriority);
}

void SceneObjectList::SortByRenderPriority()
{
    Renders();
    for (Entry& entry : renderList)
        entry.priority = entry.object ? entry.object->GetRenderPriority() : 0;
    std::stable_sort(renderList.begin(), renderList.end(), ByPriority);
}

void SceneObjectList::DeleteAll()
{
    // The orders are emptied first, so no deletion finds a freed object in them.
    Updates();
    ++orderVersion;
    std::vector<Entry> objects;
    objects.swap(updateList);
    Clear();
    for (const Entry& entry : objects) {
        if (entry.object)
            ObjectTable::Get().DeleteObject(entry.object);
    }
}

void SceneObjectList::Clear()
{
    ++orderVersion;
    updateList.clear();
    renderList.clear();
    pendingUpdates.clear();
    pendingRenders.clear();
    memberCounts.clear();
    kept.clear();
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
    for (size_t i = 0; i < Updates().size(); ++i) {
        Object* object = updateList[i].object;
        if (!object)
            continue;
        if (object->IsAttached()) {
            Object* host = object->GetHost();
            if (host && IndexOf(host) >= 0)
                continue;
        }
        object->Move(object->GetTransform(), object->GetPosition(), displacement);
        object->NoteBoundsChanged();
    }
}

// ---- Passes

BRELLOW_TICK_PATH bool SceneObjectList::IsGroundDirty(const SceneHost& host)
{
    const Object* ground = host.GetTerrain();
    return ground && ground->IsDirty();
}

BRELLOW_TICK_PATH void SceneObjectList::FetchAhead(size_t i, bool everyTickOnly) const
{
    if (i + kFetchAhead < updateList.size()) {
        const Entry& ahead = updateList[i + kFetchAhead];
        if (ahead.object && !(everyTickOnly && ahead.quietWhenIdle))
            ahead.object->FetchAhead();
    }
}

BRELLOW_TICK_PATH const std::vector<SceneObjectList::Awake>& SceneObjectList::AwakePositions() const
{
    Updates();
    if (!awakePositionsMade || awakeOrderVersion != orderVersion) {
        awakePositions.clear();
        wakersWithDirtyGround = false;
        for (size_t i = 0; i < updateList.size(); ++i) {
            if (updateList[i].object && !updateList[i].quietWhenIdle)
                awakePositions.push_back(Awake{static_cast<uint32_t>(i), updateList[i].object});
            if (updateList[i].object && updateList[i].wakesWithDirtyGround)
                wakersWithDirtyGround = true;
        }
        awakeOrderVersion = orderVersion;
        awakePositionsMade = true;
    }
    return awakePositions;
}

template <class Step>
bool SceneObjectList::PassAwake(size_t& next, Step&& step)
{
    const std::vector<Awake>& awake = AwakePositions();
    const uint64_t version = orderVersion;
    for (size_t k = 0; k < awake.size(); ++k) {
        // The next object the pass reaches, not the entry a few places on: that is most likely a quiet one.
        if (k + 1 < awake.size())
            awake[k + 1].object->FetchAhead();
        next = awake[k].position + 1;
        if (step(*awake[k].object) || OrderChangedSince(version))
            return false;
    }
    return true;
}

BRELLOW_TICK_PATH void SceneObjectList::UpdateAll()
{
    // Only an Update can tell the host the ground changed, so the flag is read again after each one.
    const SceneHost& host = SceneHost::Get();
    bool terrainChanged = host.IsTerrainChanged();
    size_t i = 0;
    // While the ground stays as it was, and is not marked dirty, the pass reaches the objects that are not quiet
    // alone; once the ground changes, the ground is marked dirty (an object's mark may be its) or the order changes,
    // the pass goes on over every entry after the last one reached.
    AwakePositions();
    const bool withGround = wakersWithDirtyGround;
    if (!terrainChanged && !(withGround && IsGroundDirty(host))) {
        uint64_t marks = Object::GetDirtyMarks();
        const bool idle = PassAwake(i, [&host, &terrainChanged, &marks, withGround](Object& object) {
            object.Update();
            terrainChanged = host.IsTerrainChanged();
            if (terrainChanged)
                return true;
            if (!withGround || Object::GetDirtyMarks() == marks)
                return false;
            marks = Object::GetDirtyMarks();
            return IsGroundDirty(host);
        });
        if (idle)
            return;
    }
    for (; i < Updates().size(); ++i) {
        const Entry& entry = updateList[i];
        // The objects that work while the ground is dirty are reached on every tick the pass comes here, as the
        // ground's mark cannot be told apart from another object's.
        if (!entry.object || (entry.quietWhenIdle && !entry.wakesWithDirtyGround && !terrainChanged))
            continue;
        FetchAhead(i, !terrainChanged);
        entry.object->Update();
        // The pass over a new ground (the first after an open among them) builds every object's memory as the heap
        // grows: its new stretches in large pages as they come.
        KeepHeapInLargePages();
        terrainChanged = host.IsTerrainChanged();
    }
}

BRELLOW_TICK_PATH void SceneObjectList::UpdateIfDirtyAll()
{
    Updates();
    // The quiet objects were all clean when the last pass began or were cleared by it (Object's own UpdateIfDirty);
    // none can be dirty again without a mark, nor a dirty one join without a change of the order.
    const uint64_t marks = Object::GetDirtyMarks();
    const bool quietAreClean = cleanPassDone && marks == cleanPassMarks && orderVersion == cleanPassOrderVersion;
    cleanPassMarks = marks;
    cleanPassOrderVersion = orderVersion;
    cleanPassDone = true;
    size_t i = 0;
    // The objects that are not quiet alone, until the order changes; then the pass goes on over every entry after the
    // last one reached.
    if (quietAreClean && PassAwake(i, [](Object& object) {
            object.UpdateIfDirty();
            return false;
        }))
        return;
    for (; i < Updates().size(); ++i) {
        const Entry& entry = updateList[i];
        if (!entry.object || (entry.quietWhenIdle && quietAreClean))
            continue;
        FetchAhead(i, quietAreClean);
        entry.object->UpdateIfDirty();
    }
}

void SceneObjectList::DeselectAll()
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        if (Object* object = updateList[i].object)
            object->SetSelected(false);
    }
}

void SceneObjectList::AddToMaterialList()
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        if (Object* object = updateList[i].object)
            object->AddToMaterialList();
    }
}

void SceneObjectList::DrawAll(DrawContext& context)
{
    for (size_t i = 0; i < Renders().size(); ++i) {
        if (Object* object = FilterVisible(renderList[i].object))
            object->Draw(context);
    }
}

void SceneObjectList::DrawLightPassAll(DrawContext& context, const LightEffect& light)
{
    for (size_t i = 0; i < Renders().size(); ++i) {
        if (Object* object = FilterVisible(renderList[i].object))
            object->DrawLightPass(context, light);
    }
}

void SceneObjectList::BeginLiveviewAll()
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        if (Object* object = FilterVisible(updateList[i].object))
            object->BeginLiveview();
    }
}

void SceneObjectList::PrepareLiveviewAll()
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        if (Object* object = FilterVisible(updateList[i].object))
            object->PrepareLiveview();
    }
}

void SceneObjectList::EndLiveviewAll()
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        if (Object* object = FilterVisible(updateList[i].object))
            object->EndLiveview();
    }
}

void SceneObjectList::ReleaseLightingAll()
{
    for (size_t i = 0; i < Renders().size(); ++i) {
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
    for (size_t i = 0; i < Renders().size(); ++i) {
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
    for (size_t i = 0; i < Updates().size(); ++i) {
        Object* object = updateList[i].object;
        if (object && object->IsSelected() && (includeExcluded || !object->HasFlag(Object::kFlagExcluded)))
            out.push_back(object);
    }
}

int SceneObjectList::CountSelected(bool includeExcluded) const
{
    int count = 0;
    for (size_t i = 0; i < Updates().size(); ++i) {
        const Object* object = updateList[i].object;
        if (object && object->IsSelected() && (includeExcluded || !object->HasFlag(Object::kFlagExcluded)))
            ++count;
    }
    return count;
}

void SceneObjectList::GetSelectedPoints(std::vector<ControlPointRef>& out) const
{
    out.clear();
    for (size_t e = 0; e < Updates().size(); ++e) {
        Object* object = FilterVisible(updateList[e].object);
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
    for (size_t e = 0; e < Updates().size(); ++e) {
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
    std::vector<uint32_t> positions = std::move(sparePositions);
    sparePositions.clear();
    // Given back on every way out, so that the next pick finds it.
    struct GiveBack
    {
        std::vector<uint32_t>& spare;
        std::vector<uint32_t>& taken;
        ~GiveBack()
        {
            if (taken.capacity() > spare.capacity())
                spare = std::move(taken);
        }
    } giveBack{sparePositions, positions};
    // A first-hit query that comes with a hit stops after the first object, whichever it is.
    if ((firstHit && query.HasHit()) || !PreparePickIndex() || !pickIndex.Collect(query, positions)) {
        PickFrom(query, 0);
        return;
    }
    const uint64_t version = orderVersion;
    const uint64_t generation = Object::GetBoundsGeneration();
    for (uint32_t position : positions) {
        if (position >= Updates().size())
            return;
        Object* object = FilterVisible(updateList[position].object);
        // An object beyond the nearest hit so far cannot take its place.
        if (!object || !pickIndex.MayHitBefore(position, query))
            continue;
        object->HitTest(query);
        if (firstHit && query.HasHit())
            return;
        // A hit test that changed the order or moved an object: the index no longer answers for what follows,
        // and the rest of the pass asks every object, as the plain pass would from here.
        Updates();
        if (orderVersion != version || Object::GetBoundsGeneration() != generation) {
            PickFrom(query, static_cast<size_t>(position) + 1);
            return;
        }
    }
}

void SceneObjectList::PickBatch(std::vector<RayQuery>& queries)
{
    bool batchable = queries.size() > 1;
    for (size_t i = 0; batchable && i < queries.size(); ++i)
        batchable = ScenePickIndex::IsBatchable(queries[i]) &&
                    !((queries[i].flags & RayQuery::kFirstHit) != 0 && queries[i].HasHit());
    BatchLists lists = std::move(spareBatch);
    spareBatch = {};
    struct GiveBack
    {
        BatchLists& spare;
        BatchLists& taken;
        ~GiveBack() { spare = std::move(taken); }
    } giveBack{spareBatch, lists};
    if (!batchable || !PreparePickIndex() ||
        !pickIndex.CollectBatch(queries, lists.positions, lists.starts, lists.members, lists.segments)) {
        for (RayQuery& query : queries)
            Pick(query);
        return;
    }
    if (PickBatchShared(queries, lists))
        return;
    lists.done.assign(queries.size(), 0);
    const uint64_t version = orderVersion;
    const uint64_t generation = Object::GetBoundsGeneration();
    for (size_t k = 0; k < lists.positions.size(); ++k) {
        const uint32_t position = lists.positions[k];
        if (position >= Updates().size())
            return;
        Object* object = FilterVisible(updateList[position].object);
        if (!object)
            continue;
        const uint32_t end = lists.starts[k + 1];
        for (uint32_t m = lists.starts[k]; m < end; ++m) {
            const uint32_t i = lists.members[m];
            RayQuery& query = queries[i];
            if (lists.done[i] || !pickIndex.MayHitBefore(position, query, lists.segments[i]))
                continue;
            object->HitTest(query);
            if ((query.flags & RayQuery::kFirstHit) != 0 && query.HasHit())
                lists.done[i] = 1;
            Updates();
            if (orderVersion == version && Object::GetBoundsGeneration() == generation)
                continue;
            // A hit test that changed the order or moved an object: as in Pick, every query goes on asking every
            // object from where it stands, those this object still has to answer from this object.
            for (uint32_t later = m + 1; later < end; ++later)
                lists.done[lists.members[later]] |= 2;
            for (size_t j = 0; j < queries.size(); ++j)
                if ((lists.done[j] & 1) == 0)
                    PickFrom(queries[j], (lists.done[j] & 2) != 0 ? position : static_cast<size_t>(position) + 1);
            return;
        }
    }
}

bool SceneObjectList::PickBatchShared(std::vector<RayQuery>& queries, BatchLists& lists)
{
    const size_t count = queries.size();
    if (count < std::max<size_t>(fewestSharedProbes.load(std::memory_order_relaxed), 2) ||
        !Mesh::SharedRayTests::Allowed())
        return false;
    // A filter or a notify may do anything, on any thread.
    for (const RayQuery& query : queries)
        if (query.purpose != RayQuery::kPurposeGround || query.filter || query.notify)
            return false;
    // Each object readied here, on this thread, is only read by the tests; one that may do more keeps the batch
    // on this thread, as does readying that changed the order or a box.
    const uint64_t version = orderVersion;
    const uint64_t generation = Object::GetBoundsGeneration();
    const size_t held = Updates().size();
    lists.objects.clear();
    for (const uint32_t position : lists.positions) {
        if (position >= held)
            return false;
        Object* object = FilterVisible(updateList[position].object);
        if (object && !object->ReadyForSharedGroundProbes())
            return false;
        lists.objects.push_back(object);
    }
    Updates();
    if (orderVersion != version || Object::GetBoundsGeneration() != generation)
        return false;
    SharedLightmapWorkers& shared = ProbeWorkers();
    std::unique_lock<std::mutex> lock(shared.Mutex(), std::try_to_lock);
    LightmapWorkers* workers = lock.owns_lock() ? shared.Get() : nullptr;
    if (!workers)
        return false;
    // Each query's objects in the order the batch asks them.
    lists.queryStarts.assign(count + 1, 0);
    for (const uint32_t i : lists.members)
        ++lists.queryStarts[i + 1];
    for (size_t i = 0; i < count; ++i)
        lists.queryStarts[i + 1] += lists.queryStarts[i];
    lists.queryObjects.resize(lists.members.size());
    lists.queryFill.assign(lists.queryStarts.begin(), lists.queryStarts.end() - 1);
    for (size_t k = 0; k < lists.positions.size(); ++k)
        for (uint32_t m = lists.starts[k]; m < lists.starts[k + 1]; ++m)
            lists.queryObjects[lists.queryFill[lists.members[m]]++] = static_cast<uint32_t>(k);
    const auto probe = [this, &queries, &lists](size_t first, size_t last, int32_t) {
        Mesh::SharedRayTests sharing;
        for (size_t i = first; i < last; ++i) {
            RayQuery& query = queries[i];
            const bool firstHit = (query.flags & RayQuery::kFirstHit) != 0;
            for (uint32_t j = lists.queryStarts[i]; j < lists.queryStarts[i + 1]; ++j) {
                const uint32_t k = lists.queryObjects[j];
                Object* object = lists.objects[k];
                if (!object || !pickIndex.MayHitBefore(lists.positions[k], query, lists.segments[i]))
                    continue;
                object->HitTest(query);
                if (firstHit && query.HasHit())
                    break;
            }
        }
    };
    workers->Run(count, kProbesPerChunk, probe);
    Mesh::SharedRayTests::Settle();
    sharedProbeBatches.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void SceneObjectList::SetProbeThreads(int32_t count)
{
    ProbeWorkers().SetThreads(count);
}

uint64_t SceneObjectList::GetSharedProbeBatches()
{
    return sharedProbeBatches.load(std::memory_order_relaxed);
}

void SceneObjectList::SetFewestSharedProbes(size_t count)
{
    fewestSharedProbes.store(count != 0 ? count : kFewestSharedProbes, std::memory_order_relaxed);
}

void SceneObjectList::PickEveryObject(RayQuery& query)
{
    PickFrom(query, 0);
}

void SceneObjectList::PickFrom(RayQuery& query, size_t first)
{
    const bool firstHit = (query.flags & RayQuery::kFirstHit) != 0;
    for (size_t i = first; i < Updates().size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (!object)
            continue;
        object->HitTest(query);
        if (firstHit && query.HasHit())
            return;
    }
}

bool SceneObjectList::PreparePickIndex()
{
    const std::vector<Entry>& order = Updates();
    const uint64_t generation = Object::GetBoundsGeneration();
    if (pickIndexBuilt && pickIndexOrderVersion == orderVersion) {
        if (pickIndexBoundsGeneration == generation)
            return true;
        // Boxes told by their objects move their entries; a change that named no object builds the index again.
        std::vector<const Object*> changed;
        bool follows = Object::GetBoundsChangesSince(pickIndexBoundsGeneration, changed);
        for (size_t i = 0; follows && i < changed.size(); ++i)
            follows = pickIndex.Update(changed[i]);
        if (follows) {
            pickIndexBoundsGeneration = generation;
            return true;
        }
        pickIndexBuilt = false;
    }
    // Boxes told by their objects between the two picks do not put the build off: the index follows them.
    if (!pickIndexWanted || wantedOrderVersion != orderVersion ||
        !Object::AreBoundsChangesNamedSince(wantedBoundsGeneration)) {
        pickIndexWanted = true;
        wantedOrderVersion = orderVersion;
        wantedBoundsGeneration = generation;
        return false;
    }
    std::vector<Object*> objects;
    objects.reserve(order.size());
    for (const Entry& entry : order)
        objects.push_back(entry.object);
    // The generation read before the boxes: a box changed while they are read leaves the index out of date.
    pickIndex.Build(objects);
    pickIndexBuilt = true;
    pickIndexOrderVersion = orderVersion;
    pickIndexBoundsGeneration = generation;
    pickIndexWanted = false;
    return true;
}

void SceneObjectList::PickSelectedPoints(RayQuery& query)
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (object && object->IsSelected())
            object->HitTestPoints(query);
    }
}

void SceneObjectList::PickSelectedOutlines(RayQuery& query)
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (object && object->IsSelected())
            object->HitTestOutline(query);
    }
}

void SceneObjectList::PickSelectedSegments(RayQuery& query)
{
    for (size_t i = 0; i < Updates().size(); ++i) {
        Object* object = FilterVisible(updateList[i].object);
        if (object && object->IsSelected())
            object->HitTestSegments(query);
    }
}

void SceneObjectList::SelectInRect(const ScreenRect& rect, std::vector<Object*>& out) const
{
    // Members are asked as well as their groups: each group's rectangle is worked out once.
    Group::WalkPass pass;
    for (size_t e = 0; e < Updates().size(); ++e) {
        Object* object = FilterVisible(updateList[e].object);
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
    for (size_t i = 0; i < Renders().size(); ++i) {
        Object* object = renderList[i].object;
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

// ---- Records kept as text

size_t SceneObjectList::FindKeptRecord(const ObjectHandle& handle) const
{
    return kept.Find(handle);
}

void SceneObjectList::AddKeptRecords(const KeptRecords& records)
{
    kept.Append(records);
}

void SceneObjectList::RemoveKeptRecords(const KeptRecords& records)
{
    kept.Remove(records);
}

KeptRecords SceneObjectList::TakeKeptRecords()
{
    KeptRecords taken;
    std::swap(taken, kept);
    return taken;
}

// ---- The "[SceneObjects]" block

namespace {

uint64_t HandleKey(const ObjectHandle& handle)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(handle.Index)) << 32) | handle.Magic;
}

// "Control class %s not found" once for each class name of a load (up to a bound), and the further records of
// classes not found counted in one line at the end: a hostile file of many such records does not flood the log.
class MissingClasses
{
public:
    void Note(const char* name)
    {
        if (logged.size() < static_cast<size_t>(SceneObjectList::kMaxLoggedClassNames) && logged.insert(name).second) {
            Program::Log("Control class %s not found", name);
            return;
        }
        ++further;
    }
    ~MissingClasses()
    {
        if (further > 0)
            Program::Log("Control class not found for %d further records", further);
    }

private:
    std::unordered_set<std::string> logged;
    int further = 0;
};

} // namespace

void SceneObjectList::Save(PropertyStream& stream) const
{
    stream.WriteInt("[SceneObjects]", 0);
    // The block's records in the order they are written: an object (null for a kept record) or a kept record's
    // index. Each object's record is followed by the kept records that followed it when they were read.
    std::vector<std::pair<Object*, size_t>> order;
    std::unordered_map<uint64_t, std::vector<size_t>> keptAfter;
    std::vector<bool> placed(kept.size(), false);
    const auto placeKept = [&](size_t i) {
        order.emplace_back(nullptr, i);
        placed[i] = true;
    };
    for (size_t i = 0; i < kept.size(); ++i) {
        if (const ObjectHandle anchor = kept.GetAnchor(i); anchor.IsNull())
            placeKept(i);
        else
            keptAfter[HandleKey(anchor)].push_back(i);
    }
    for (const Entry& entry : Updates()) {
        Object* object = entry.object;
        if (!object || !object->HasFlag(Object::kFlagPersistent))
            continue;
        order.emplace_back(object, 0);
        if (!keptAfter.empty())
            if (const auto found = keptAfter.find(HandleKey(object->handle)); found != keptAfter.end())
                for (size_t i : found->second)
                    if (!placed[i])
                        placeKept(i);
    }
    // The records whose object is not written (deleted, or not in this block) keep their order after the others.
    for (size_t i = 0; i < kept.size(); ++i)
        if (!placed[i])
            placeKept(i);
    // A reader that skips a record of a class it cannot make looks for the next "[Class]" line and, finding none,
    // reads the hidden classes right after the last record it read: a kept record at the end of the block would
    // cost it the list. The block's last object is written after the kept records that would end it.
    if (!order.empty() && !order.back().first) {
        const auto last = std::find_if(order.rbegin(), order.rend(), [](const auto& item) { return item.first; });
        if (last != order.rend()) {
            const auto at = std::prev(last.base());
            std::rotate(at, std::next(at), order.end());
        }
    }

    for (const auto& [object, i] : order) {
        if (object) {
            stream.WriteValue("[Class]", object->GetClassName());
            object->handle.Save(stream);
            object->Save(stream);
            continue;
        }
        ObjectHandle parent;
        if (const ObjectHandle parentObject = kept.GetParentObject(i); !parentObject.IsNull())
            if (Object* resolved = Object::ResolveObject(parentObject);
                resolved && Contains(resolved) && resolved->HasFlag(Object::kFlagPersistent))
                parent = resolved->handle;
        kept.Write(i, stream, parent);
    }
    stream.WriteInt("FilterCount", static_cast<int32_t>(hiddenClasses.size()));
    for (size_t i = 0; i < hiddenClasses.size(); ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
        stream.WriteInt(key, hiddenClasses[i]);
    }
}

KeptRecords::Lines SceneObjectList::ReadParentLines(PropertyStream& stream, uint32_t start, uint32_t handleStart,
                                                    bool hasHandle, ObjectHandle& parent)
{
    KeptRecords::Lines lines;
    const uint32_t handleEnd = stream.Tell();
    // The handle of the object it belongs to follows its own, as in every record.
    parent = ObjectHandle();
    uint32_t parentEnd = handleEnd;
    if (hasHandle) {
        const bool hasIndex = stream.ReadInt("Index", parent.Index, -1);
        const bool hasMagic = hasIndex && stream.ReadUInt("Magic", parent.Magic, 0);
        if (hasIndex && hasMagic)
            parentEnd = stream.Tell();
        else
            parent = ObjectHandle();
        stream.Seek(parentEnd);
    }
    lines.handleStart = handleStart - start;
    lines.handleEnd = handleEnd - start;
    lines.parentEnd = parentEnd - start;
    return lines;
}

KeptRecords::Lines SceneObjectList::ReadKeptLinesAgain(PropertyStream& stream, uint32_t start)
{
    // The reads of the load, from the record's "[Class]" line on: they find the same lines in the same bytes.
    const uint32_t position = stream.Tell();
    stream.Seek(start);
    char value[PropertyStream::kLineSize];
    stream.ReadValue("[Class]", value, sizeof value);
    const uint32_t handleStart = stream.Tell();
    ObjectHandle saved;
    stream.ReadInt("Index", saved.Index, 0);
    stream.ReadUInt("Magic", saved.Magic, 0);
    ObjectHandle parent;
    const KeptRecords::Lines lines = ReadParentLines(stream, start, handleStart, true, parent);
    stream.Seek(position);
    return lines;
}

void SceneObjectList::ReadKeptRecord(KeptRecords& records, PropertyStream& stream, uint32_t start, uint32_t handleStart,
                                     const ObjectHandle& saved, bool hasHandle, const ObjectHandle& anchor)
{
    ObjectHandle parent;
    const KeptRecords::Lines lines = ReadParentLines(stream, start, handleStart, hasHandle, parent);
    // Its lines run to the next record's line. The block's last record runs to the block's "FilterCount" line (the
    // last one before the next block's line, an empty line or the end of the data, where every reader stops), or
    // else to that line: a record of its own "FilterCount" key stays whole wherever a save puts it.
    DataStream* data = stream.GetStream();
    char line[PropertyStream::kLineSize];
    uint32_t end = 0;
    uint32_t filterCount = 0;
    bool filterCountSeen = false;
    for (;;) {
        const uint32_t lineStart = data->Tell();
        if (data->ReadLine(line, sizeof line) == 0) {
            end = filterCountSeen ? filterCount : lineStart;
            break;
        }
        if (PropertyStream::IsKeyOf(line, "[Class]")) {
            end = lineStart;
            break;
        }
        if (line[0] == '[') {
            end = filterCountSeen ? filterCount : lineStart;
            break;
        }
        if (PropertyStream::IsKeyOf(line, "FilterCount")) {
            filterCount = lineStart;
            filterCountSeen = true;
        }
    }
    data->Seek(end);
    // A file may hold millions of records of a few bytes: a run of them without a handle shares one frame.
    records.AddRead(start, end - start, lines, hasHandle ? saved : ObjectHandle(), parent, anchor);
}

void SceneObjectList::SettleKeptHandles(KeptRecords& records, const KeptHandleIndex& index, const LoadTarget& target,
                                        PropertyStream& stream) const
{
    // The handles of the records kept before (the list's and the scene's): a flat list, since a landscape may keep
    // hundreds of thousands.
    std::vector<uint64_t> before;
    const auto takeAll = [&before](const KeptRecords& from) {
        for (size_t i = 0; i < from.size(); ++i)
            if (const ObjectHandle handle = from.GetHandle(i); !handle.IsNull())
                before.push_back(HandleKey(handle));
    };
    takeAll(kept);
    if (target.sceneObjects && target.sceneObjects != this)
        takeAll(target.sceneObjects->kept);
    std::sort(before.begin(), before.end());
    // All but the first of the records of this load saved under one handle take new ones.
    const std::vector<bool> later = index.Repeated();

    // Kept as it was read unless an object has it now, a record kept before or an earlier one of this load has it,
    // or a new object could get it. The new magics are taken once every handle kept is reserved, so none of them is
    // one that a record of the load keeps.
    ObjectTable& table = ObjectTable::Get();
    std::vector<bool> renumber(records.size(), false);
    for (size_t i = 0; i < records.size(); ++i) {
        const ObjectHandle saved = records.GetSavedHandle(i);
        if (saved.IsNull())
            continue;
        renumber[i] = table.FindObject(saved) || later[i] ||
                      std::binary_search(before.begin(), before.end(), HandleKey(saved)) ||
                      !table.ReserveMagicsThrough(saved.Magic);
    }
    for (size_t i = 0; i < records.size(); ++i)
        if (renumber[i])
            records.Renumber(i, ObjectHandle(records.GetSavedHandle(i).Index, table.TakeMagic()),
                             ReadKeptLinesAgain(stream, records.GetStart(i)));
}

std::vector<Object*> SceneObjectList::Load(PropertyStream& stream, const LoadTarget& target)
{
    std::vector<Object*> loaded;
    const uint32_t start = stream.Tell();
    if (!stream.SeekKey("[SceneObjects]")) {
        stream.Seek(start);
        return loaded;
    }
    char value[PropertyStream::kLineSize];
    stream.ReadValue("[SceneObjects]", value, sizeof value);

    KeptRecords keptNow;
    ObjectHandle lastAdded;
    // The one-per-scene objects made so far: the scene's list does not hold them until every record is read.
    std::vector<Object*> onePerScene;
    {
        MissingClasses missing;
        uint32_t position = stream.Tell();
        while (stream.SeekKey("[Class]")) {
            const uint32_t recordStart = stream.Tell();
            if (!stream.ReadValue("[Class]", value, sizeof value))
                break;
            const uint32_t handleStart = stream.Tell();
            // A key that is not there leaves its word 0, so that such a handle never resolves.
            ObjectHandle saved;
            const bool hasIndex = stream.ReadInt("Index", saved.Index, 0);
            const bool hasMagic = stream.ReadUInt("Magic", saved.Magic, 0);
            const char* name = std::strcmp(value, "Tree") == 0 ? "Plant" : value;
            const bool present = (std::strcmp(name, "Terrain") == 0 && target.hasTerrain) ||
                                 (std::strcmp(name, "Skybox") == 0 && target.hasSkybox);
            const int classId = present ? 0 : StoredObjectClass(name);
            Control* made = classId != 0 ? ObjectTable::Get().CreateObject(classId) : nullptr;
            if (made && (!made->IsSceneObject() || (ClassIds::Actor != 0 && made->IsKindOf(ClassIds::Actor)))) {
                ObjectTable::Get().DeleteObject(made);
                made = nullptr;
            }
            if (made) {
                auto* object = static_cast<Object*>(made);
                stream.AddRemap(saved, object);
                object->Load(stream);
                // An open of many objects grows the heap far past its first stretch: each new one in large pages.
                KeepHeapInLargePages();
                bool duplicate = false;
                if (object->HasFlag(Object::kFlagOnePerScene) && target.sceneObjects) {
                    for (const Entry& entry : target.sceneObjects->Updates()) {
                        if (entry.object && entry.object->IsKindOf(object->GetClassId())) {
                            duplicate = true;
                            break;
                        }
                    }
                    if (target.sceneObjects == this)
                        for (const Object* earlier : onePerScene)
                            duplicate = duplicate || earlier->IsKindOf(object->GetClassId());
                    if (!duplicate)
                        onePerScene.push_back(object);
                }
                if (duplicate) {
                    // Its saved handle then maps to nothing rather than to a deleted object.
                    stream.AddRemap(saved, nullptr);
                    ObjectTable::Get().DeleteObject(object);
                } else {
                    loaded.push_back(object);
                    lastAdded = object->handle;
                }
            } else if (!present) {
                missing.Note(name);
                // A handle that could name something: the records of the block may refer to it.
                const bool hasHandle = hasIndex && hasMagic && saved.Index >= 0 && saved.Magic != 0;
                ReadKeptRecord(keptNow, stream, recordStart, handleStart, saved, hasHandle, lastAdded);
            }
            position = stream.Tell();
        }
        stream.Seek(position);
    }
    // Into the list once every record is read: one merge instead of one insertion an object. Objects of equal
    // priority keep the file's order: each new one goes in front of its equals, so the file's last goes in first.
    for (auto object = loaded.rbegin(); object != loaded.rend(); ++object)
        Add(*object);

    // The stream answers for the kept handles of this load while its objects and records resolve their references.
    const KeptHandleIndex keptHandles(keptNow);
    SettleKeptHandles(keptNow, keptHandles, target, stream);
    keptNow.GiveText(stream, target.text);
    stream.AddKeptHandles(&keptHandles);
    for (Object* object : loaded)
        object->ResolveReferences(stream);
    keptNow.ResolveParents(stream);
    stream.RemoveKeptHandles(&keptHandles);
    // Member lists come from outside: one parent per object, and no group that contains itself.
    Group::SettleMembers(loaded);

    int32_t count = 0;
    stream.ReadInt("FilterCount", count, 0);
    count = std::clamp(count, 0, kMaxStoredHiddenClasses);
    std::vector<int32_t> hidden;
    for (int32_t i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
        int32_t classId = 0;
        if (!stream.ReadInt(key, classId, 0))
            break;
        hidden.push_back(classId);
    }
    hiddenClasses = std::move(hidden);
    if (kept.empty())
        kept = std::move(keptNow);
    else
        kept.Append(keptNow);
    return loaded;
}
