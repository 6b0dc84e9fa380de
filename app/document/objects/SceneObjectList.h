#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/document/objects/ControlPointRef.h"
#include "app/document/objects/KeptRecord.h"
#include "app/document/objects/ScenePickIndex.h"
#include "core/math/Box.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"

class DrawContext;
class LightEffect;
class LightingJob;
class Object;
class PropertyStream;
struct RayQuery;
class SceneHost;

// The objects of one landscape, held twice: once in update order and once in render order, with the classes the
// user has hidden. The scene owns one; copy, paste and the wizards build temporary ones. Every pass over the
// objects (update, change notification, drawing, walkthrough preparation, the lightmap bake), every pick and
// rectangle selection goes through it.
//
// The list does not own its objects (the object table does). An object is in both orders or in neither. Each
// order is ascending by the object's priority (unsigned); an object goes in front of the objects of equal
// priority already there, so of two equal ones the later added comes first. The list keeps, with every entry, the
// priority the object had when it was inserted or last sorted: after priorities change, SortByUpdatePriority and
// SortByRenderPriority put the orders right again. An object counts as visible when its class is not hidden. The
// passes skip null entries and read the length at every step.
class SceneObjectList
{
public:
    SceneObjectList() = default;
    SceneObjectList(const SceneObjectList&) = delete;
    SceneObjectList& operator=(const SceneObjectList&) = delete;

    // ---- Membership and order ----

    // Inserts into both orders (null: nothing).
    void Add(Object* object);
    // Inserts before the first object whose priority is greater than or equal to the object's, else at the end.
    void InsertByUpdatePriority(Object* object);
    void InsertByRenderPriority(Object* object);
    // Removes the object's first entry from each order; an object that is not there is ignored.
    void Remove(Object* object);
    // Removes the first entry of each listed object from each order, in one pass over each order (a landscape's
    // thousands of objects leave at once); objects that are not there are ignored. When found is given, the listed
    // objects that were in the update order are appended to it, in the order of objects.
    void RemoveMany(const std::vector<Object*>& objects, std::vector<Object*>* found = nullptr);
    // The object is in the update order (without a search).
    bool Contains(const Object* object) const;
    // The object's position in the update order, or -1.
    int IndexOf(const Object* object) const;
    // Re-reads every object's priority and sorts the order by it (objects of equal priority keep their order).
    void SortByUpdatePriority();
    void SortByRenderPriority();
    // Deletes every object through the object table at once, empties both orders and drops the kept records; the
    // hidden classes stay.
    void DeleteAll();
    // Forgets every object (deletes none) and every kept record; the hidden classes stay.
    void Clear();

    int GetCount() const;
    bool IsEmpty() const { return GetCount() == 0; }
    // The object at a position of each order (no range check).
    Object* GetUpdateObject(int index) const;
    Object* GetRenderObject(int index) const;
    // The objects of the update order of the class or a class derived from it (Control::IsKindOf), in that order;
    // found once for each change of the order, so that each of a landscape's thousands of objects looking for its
    // few neighbours of one class walks no other objects.
    const std::vector<Object*>& GetUpdateObjectsOfKind(int classId) const;

    // ---- Hidden classes ----

    const std::vector<int32_t>& GetHiddenClasses() const { return hiddenClasses; }
    void SetHiddenClasses(std::vector<int32_t> classIds) { hiddenClasses = std::move(classIds); }
    // Hides or shows a class; hiding a hidden class or showing a shown one changes nothing.
    void SetClassHidden(int32_t classId, bool hidden);
    bool IsClassHidden(int32_t classId) const;
    // The object when its class is visible; null otherwise and for null.
    Object* FilterVisible(Object* object) const;

    // Moves every object by the displacement (Object::Move from its current transform and position), except an
    // attached object whose host is in this list: its host moves it.
    void MoveAll(const Vec3& displacement);

    // ---- Passes ----

    // Update order, every object; except that objects whose class says they have nothing to do on such a tick
    // (Object::GetUpdateNeed) are left out of UpdateAll while the ground has not changed (and, for those that work
    // while the ground is marked dirty, while it is not), and out of UpdateIfDirtyAll while no object has been
    // marked dirty and the order has not changed since its last pass.
    void UpdateAll();
    void UpdateIfDirtyAll();
    void DeselectAll();
    void AddToMaterialList();
    // Render order, visible classes.
    void DrawAll(DrawContext& context);
    void DrawLightPassAll(DrawContext& context, const LightEffect& light);
    // Update order, visible classes.
    void BeginLiveviewAll();
    void PrepareLiveviewAll();
    void EndLiveviewAll();
    // Render order, every object.
    void ReleaseLightingAll();
    // One pass of the lightmap bake, in render order over the visible classes: passes 0 and 2 take the objects
    // that cast shadows, passes 1 and 3 those that receive lightmaps, any other pass none. Stops at once when the
    // job is cancelled after an object.
    void ComputeLightingAll(LightingJob& job);

    // ---- Selection and picking ----

    // Empties out, then appends the selected objects in update order, leaving out the excluded ones unless
    // includeExcluded is set. Hidden classes are not filtered.
    void GetSelection(std::vector<Object*>& out, bool includeExcluded) const;
    // How many objects GetSelection would give.
    int CountSelected(bool includeExcluded) const;
    // Empties out, then appends every selected point of the selected objects of visible classes, by object in
    // update order and by point in point order.
    void GetSelectedPoints(std::vector<ControlPointRef>& out) const;
    // Deselects every point of the selected objects of visible classes.
    void ClearPointSelection();
    // Hit tests of the visible objects in update order; the query keeps the nearest hit. With the query's
    // first-hit flag the pass stops after the first object that recorded a hit. Objects whose pick is bounded by
    // their box (Object::IsPickBoundedByBox) are passed over when the query's segment misses the box, or misses it
    // before the nearest hit so far: a grid over their boxes, rebuilt when the order changed and following the boxes
    // their objects told changed, finds the others. The hit and the first-hit stop are those of PickEveryObject.
    void Pick(RayQuery& query);
    // Picks each query of a batch as Pick would, with the same hits: queries straight up or down near each other
    // (a water course's grid of ground probes) find the objects near them together, and each object is asked for
    // every query of the batch it may meet before the next object is asked.
    // Ground probes (RayQuery::kPurposeGround, without filter or notify) of a batch large enough, whose objects all
    // read only in their hit tests (Object::ReadyForSharedGroundProbes), are shared out in runs to worker threads,
    // each probe asking its objects in the same order as alone.
    void PickBatch(std::vector<RayQuery>& queries);
    // The threads a batch of ground probes is tested on, the calling thread included (0: one a core, at most
    // kMostProbeThreads; 1: the calling thread alone), and the fewest probes of a batch shared out (0: the
    // default). For tests that ask for small batches and several thread counts.
    static constexpr int32_t kMostProbeThreads = 8;
    static constexpr size_t kFewestSharedProbes = 64;
    static void SetProbeThreads(int32_t count);
    static void SetFewestSharedProbes(size_t count);
    // The batches shared out to threads so far, by every list.
    static uint64_t GetSharedProbeBatches();
    // The same, asking every visible object.
    void PickEveryObject(RayQuery& query);
    // The same over the selected objects of visible classes: their control points, outlines or segments.
    void PickSelectedPoints(RayQuery& query);
    void PickSelectedOutlines(RayQuery& query);
    void PickSelectedSegments(RayQuery& query);
    // Appends (out is not emptied) every visible object whose screen rectangle lies inside rect: both its
    // top-left and its bottom-right corner inside (left and top edges inside, right and bottom edges outside).
    void SelectInRect(const ScreenRect& rect, std::vector<Object*>& out) const;
    // Appends every point of the selected objects of visible classes (excluded ones too) whose screen rectangle
    // lies inside rect by the same rule.
    void GetPointsInRect(const ScreenRect& rect, std::vector<ControlPointRef>& out) const;
    // The box around the objects in render order, starting from the empty box. Left out: terrain objects unless
    // includeTerrain; excluded or non-persistent objects unless includeExcluded; objects whose box is smaller than
    // 0.000001 on every axis (the empty box among them).
    void GetBounds(Box& out, bool includeExcluded, bool includeTerrain) const;

    // ---- Records kept as text ----

    // The records of the block whose class this build cannot make (KeptRecords), in the order they were read.
    const KeptRecords& GetKeptRecords() const { return kept; }
    // How many records of the files those are (a run of records without a handle shares one frame).
    size_t CountKeptRecords() const { return kept.CountRecords(); }
    // The place of the kept record written under the handle, or KeptRecords::npos.
    size_t FindKeptRecord(const ObjectHandle& handle) const;
    // Adds records (after the others) and takes them out again (the same texts at the same places).
    void AddKeptRecords(const KeptRecords& records);
    void RemoveKeptRecords(const KeptRecords& records);
    // The kept records, handed over; the list keeps none.
    KeptRecords TakeKeptRecords();

    // ---- The "[SceneObjects]" block ----

    // The most hidden class ids a stored block may list; a larger stored count reads as this.
    static constexpr int32_t kMaxStoredHiddenClasses = 65536;
    // The most class names a load logs as not found; the records of other names and the further records of a
    // logged name are counted in one line at the end.
    static constexpr int kMaxLoggedClassNames = 64;

    // Writes the block: "[SceneObjects]" = 0; for every persistent object in update order "[Class]" = its class
    // name, its own handle ("Index", "Magic") and its own keys (Object::Save), each followed by the kept records
    // that followed it when they were read (those read before every object first, those whose object is not
    // written last); then "FilterCount" and the hidden class ids as "0", "1", ...
    void Save(PropertyStream& stream) const;

    // What a block is loaded against: the scene it goes into.
    struct LoadTarget
    {
        // The scene's own list: a one-per-scene object whose class is there already is dropped (null: none is).
        const SceneObjectList* sceneObjects = nullptr;
        // The scene has its terrain, its sky box: such records are skipped.
        bool hasTerrain = false;
        bool hasSkybox = false;
        // The bytes the stream reads, when the caller can share them: records kept from them may keep them instead
        // of a copy of their own (null: a record's bytes are copied).
        std::shared_ptr<const std::string> text;
    };
    // Reads a block into this list and answers the objects made, in load order. The block's line is sought; each
    // "[Class]" record makes a new object of its class under a new handle ("Tree" records make a "Plant"), whose
    // saved handle the stream's remap table maps to it, and the object reads its keys. The objects made join the
    // list once every record is read, those of equal priority in the file's order (so that a save writes them back
    // in it) and in front of the list's objects of their priority. Skipped, with the records
    // after them read as usual: a "Terrain" or "Skybox" record the scene has already; a one-per-scene object the
    // scene has. The record of a class that is not registered, not built yet or no scene object is kept as text
    // (KeptRecords): its lines up to the next record's, or for the block's last up to the block's "FilterCount" line
    // (else the next block's line, an empty line or the end); "Control class %s not found" is logged once per class
    // name (at most kMaxLoggedClassNames names), and the further records in one line at the end. A kept record's
    // handle that an object or another kept record has, or that a new object could get, is given a new magic.
    // Then every object made and every record kept resolves its references, groups drop the member handles that
    // another group (or they themselves) listed already and those that would close a cycle (Group::SettleMembers),
    // and "FilterCount" (negative reads 0, at most kMaxStoredHiddenClasses) hidden class ids are read, as far as
    // they are there. The kept records join the list's after the ones it has.
    std::vector<Object*> Load(PropertyStream& stream, const LoadTarget& target);

    // An object in one order, with the priority it was inserted or last sorted by.
    struct Entry
    {
        uint32_t priority;
        Object* object;
        // In the update order: the object's class needs its Update only when the ground changed or (with
        // wakesWithDirtyGround) while the ground is marked dirty, and UpdateIfDirty only when it is dirty
        // (Object::UpdateNeed::kWhenTerrainChanged, kWhileGroundDirty).
        bool quietWhenIdle = false;
        bool wakesWithDirtyGround = false;
    };

private:
    // Merges the entries inserted since the order was last read into it, as inserting them one by one would.
    static void MergePending(std::vector<Entry>& order, std::vector<Entry>& pending);
    static void RemoveFrom(std::vector<Entry>& list, const Object* object);
    // Each order, with every insertion merged in: everything that reads an order reads it through these.
    const std::vector<Entry>& Updates() const;
    const std::vector<Entry>& Renders() const;
    bool IsVisible(const Object* object) const;
    // The plain pass from a position of the update order on.
    void PickFrom(RayQuery& query, size_t first);
    // Reads the rest of a record whose class cannot be made, from its "[Class]" line at start on, into records.
    static void ReadKeptRecord(KeptRecords& records, PropertyStream& stream, uint32_t start, uint32_t handleStart,
                               const ObjectHandle& saved, bool hasHandle, const ObjectHandle& anchor);
    // Reads a kept record's parent lines (only after a handle of its own) from where its own handle's lines end;
    // answers where its handle lines are from start, and the parent read (null: none).
    static KeptRecords::Lines ReadParentLines(PropertyStream& stream, uint32_t start, uint32_t handleStart,
                                              bool hasHandle, ObjectHandle& parent);
    // Where the handle lines of the record with a handle at start are, read again; the stream stays where it was.
    static KeptRecords::Lines ReadKeptLinesAgain(PropertyStream& stream, uint32_t start);
    // Gives every record of records a handle no object of the table and no other kept record has (the scene's,
    // the list's and those before it); index is the load's index of their saved handles.
    void SettleKeptHandles(KeptRecords& records, const KeptHandleIndex& index, const LoadTarget& target,
                           PropertyStream& stream) const;
    // Whether the pick index may answer: built over the current order, its entries moved for the boxes their
    // objects told changed (Object::NoteBoundsChanged) since. The first pick after another change (of the order, or
    // a box change that named no object) asks every object; a second one with no such change in between builds the
    // index, so that such a change before every pick costs no rebuilds.
    bool PreparePickIndex();

    // How many objects ahead of the one it reaches a pass over the update order asks the caches for.
    static constexpr size_t kFetchAhead = 8;
    // Asks the caches for the object kFetchAhead places after the update order's entry i (Object::FetchAhead),
    // unless the pass leaves that object out (everyTickOnly: only the objects whose class needs every tick).
    void FetchAhead(size_t i, bool everyTickOnly) const;
    // An entry that is not quiet: its position in the update order and its object.
    struct Awake
    {
        uint32_t position;
        Object* object;
    };
    // The entries of the update order that are not quiet, in order, made again after a change of the order: an idle
    // pass steps over them alone, with their objects beside their positions, instead of reading the entries of a
    // large landscape (which lie apart in the order).
    const std::vector<Awake>& AwakePositions() const;
    // Steps over the entries that are not quiet in order, telling step each one's object, and sets next to the
    // position after the last one stepped. Answers true when every such entry was stepped; false, at once, when step
    // answers true (the pass must go on over every entry from next) or the order changed meanwhile.
    template <class Step>
    bool PassAwake(size_t& next, Step&& step);
    // Whether the scene's ground (the host's GetTerrain) is marked dirty.
    static bool IsGroundDirty(const SceneHost& host);
    // Whether the update order may have changed since it was read at version (a change, or insertions waiting).
    bool OrderChangedSince(uint64_t version) const { return orderVersion != version || !pendingUpdates.empty(); }

    // Insertions wait in the pending lists until an order is next read, so that a landscape's thousands of
    // objects go in with one merge instead of one move of the order's tail each.
    mutable std::vector<Entry> updateList;
    mutable std::vector<Entry> renderList;
    mutable std::vector<Entry> pendingUpdates;
    mutable std::vector<Entry> pendingRenders;
    std::vector<int32_t> hiddenClasses;
    KeptRecords kept;
    // How many entries each object has in the update order (with the pending ones).
    std::unordered_map<const Object*, int> memberCounts;
    // Counts the changes of the update order (merges, removals, sorts, clears).
    mutable uint64_t orderVersion = 0;
    // AwakePositions' list and the order version it was made at, and whether the order holds an entry that wakes
    // while the ground is marked dirty.
    mutable std::vector<Awake> awakePositions;
    mutable bool wakersWithDirtyGround = false;
    mutable uint64_t awakeOrderVersion = 0;
    mutable bool awakePositionsMade = false;
    // The dirty marks (Object::GetDirtyMarks) and the order version the last UpdateIfDirtyAll began at: when both
    // are still the same, every object it cleared is still clean, and no object joined since.
    uint64_t cleanPassMarks = 0;
    uint64_t cleanPassOrderVersion = 0;
    bool cleanPassDone = false;
    // GetUpdateObjectsOfKind's lists by class id, each with the order version it was found at.
    struct KindList
    {
        uint64_t orderVersion = 0;
        std::vector<Object*> objects;
    };
    mutable std::unordered_map<int, KindList> kindLists;
    // The grid under Pick, the order version it was built at and the box generation it follows, and those the
    // last pick that found it out of date saw.
    ScenePickIndex pickIndex;
    bool pickIndexBuilt = false;
    uint64_t pickIndexOrderVersion = 0;
    uint64_t pickIndexBoundsGeneration = 0;
    bool pickIndexWanted = false;
    uint64_t wantedOrderVersion = 0;
    uint64_t wantedBoundsGeneration = 0;
    // The list of positions a pick asks, kept from one pick to the next (the ground probes of an open come by the
    // million); a pick made from within a hit test finds it taken and makes its own.
    std::vector<uint32_t> sparePositions;
    // The same for a batch: the positions it asks, the queries of each, the queries' segments and which are done.
    struct BatchLists
    {
        std::vector<uint32_t> positions;
        std::vector<uint32_t> starts;
        std::vector<uint32_t> members;
        std::vector<ScenePickIndex::Segment> segments;
        std::vector<uint8_t> done;
        // For a batch shared out to threads: the object at each position, and each query's objects (their places
        // in positions, in order) from queryStarts[i] on.
        std::vector<Object*> objects;
        std::vector<uint32_t> queryStarts;
        std::vector<uint32_t> queryObjects;
        std::vector<uint32_t> queryFill;
    };
    // Tests the batch on the threads when it may be; false (nothing asked) otherwise.
    bool PickBatchShared(std::vector<RayQuery>& queries, BatchLists& lists);
    BatchLists spareBatch;
};
