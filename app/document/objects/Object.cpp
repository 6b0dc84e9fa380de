/*
 * Supplies the behaviour a scene object has until its class overrides it, and holds the state
 * objects share. A move, a point edit or a dirty mark raises one global count and logs the object,
 * so a pick index can later ask which boxes changed since the count it was built at. Load takes in
 * the parent handle as saved, and ResolveReferences must follow once the block is loaded to turn
 * it into a handle of this session. Default property lists are filled by the class
 * initialisations, which start from the base class's rows. Point operations go to the Shape from
 * GetShape and then report the change.
 */
#include "app/document/objects/Object.h"

#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/objects/Shape.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/base/TickPath.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Every box change of every object, counted; the pick indexes compare it with the count they were built at.
std::atomic<uint64_t> boundsGeneration{0};

// The box changes an object told of its own (NoteBoundsChanged), each with the count it made, in the order told: a
// pick index moves those objects' entries instead of building itself again. The log holds every such change from
// loggedFrom on; it is emptied when it reaches kMaxLoggedChanges, after which an index behind it builds itself again.
// The last change that named no object (BoundsChanged) is kept apart. Boxes change on the document's thread only.
struct LoggedChange
{
    uint64_t generation;
    // Serves to identify the object: destroying an object does not take its entries out of the
    // log, so the address can outlast it.
    const Object* object;
};
constexpr size_t kMaxLoggedChanges = size_t{1} << 18;
// Ascending by generation, which the binary search in GetBoundsChangesSince needs. Numbers may be
// skipped where BoundsChanged took one.
std::vector<LoggedChange> changeLog;
uint64_t loggedFrom = 1;
uint64_t lastUnnamedChange = 0;

} // namespace

Object::Object(const ObjectHandle& ownHandle) : Control(ownHandle) {}

Object::~Object() = default;

// The key is the variable's address, not its value: a copy of the id passed here would get a
// separate, empty list.
PropList& Object::DefaultPropsOf(const int& classIdVariable)
{
    // A map's element never moves while others are added.
    static std::map<const int*, PropList> lists;
    static std::mutex guard;
    // Covers the lookup and the insertion only; the rows of the list handed out are not guarded by
    // it.
    const std::lock_guard<std::mutex> lock(guard);
    return lists[&classIdVariable];
}

namespace {

// The designed copies, by the address of the list they were taken of (the lists never move).
std::map<const PropList*, PropList>& DesignedLists()
{
    // A local static is built at its first use, so a class initialisation that runs early still
    // finds the map ready.
    static std::map<const PropList*, PropList> lists;
    return lists;
}

std::mutex& DesignedGuard()
{
    static std::mutex guard;
    return guard;
}

} // namespace

const PropList* Object::FindDesignedDefaults(const PropList& list)
{
    const std::lock_guard<std::mutex> lock(DesignedGuard());
    const auto found = DesignedLists().find(&list);
    // The pointer stays good after the lock is released, since map elements do not move and none
    // is erased here.
    return found == DesignedLists().end() ? nullptr : &found->second;
}

void Object::KeepDesignedDefaults(const PropList& list)
{
    const std::lock_guard<std::mutex> lock(DesignedGuard());
    DesignedLists()[&list] = list;
}

BRELLOW_TICK_PATH Object* Object::ResolveObject(const ObjectHandle& handle)
{
    Control* control = handle.Resolve();
    // The cast relies on IsSceneObject: a control that is not an Object must never answer true to
    // it.
    return control && control->IsSceneObject() ? static_cast<Object*>(control) : nullptr;
}

void Object::InitClass()
{
    // Every derived class's initialisation comes through here again, hence the test for an empty
    // list. This list is neither registered nor given a designed copy, so FindDesignedDefaults
    // answers null for it.
    PropList& list = DefaultProps();
    if (list.IsEmpty())
        list.Add(TitleRow(1, PanelMode::kTool, kObjectNameStringId));
}

void Object::InitClassDefaults(int classId, PropList& list, int displayNameId, const Prop* records, int count)
{
    // Object's list as InitClass builds it is a title alone, so there are no base rows to copy: a
    // table of 3 records gives a list of 4 rows, the title first.
    InitClassDefaults<Object>(classId, list, 1, displayNameId,
                              [records, count](PropList& own) { own.Append(records, count); });
}

bool Object::AddDefaultsHead(PropList& list, int titleId, int displayNameId, const PropList& baseList)
{
    // The false answer also keeps the caller from appending its own rows again, so values changed
    // since the first initialisation survive later calls.
    if (!list.IsEmpty())
        return false;
    list.Add(TitleRow(titleId, PanelMode::kTool, displayNameId));
    // Starts at 1 because row 0 is the base's own title, which the new title replaces; every base
    // list must therefore begin with its title. A base list of 5 rows adds 4 here.
    for (int i = 1; i < baseList.GetCount(); ++i)
        list.Add(baseList[i]);
    return true;
}

void Object::RegisterClassDefaults(int classId, PropList& list)
{
    RegisterDefaultProps(classId, &list);
}

// ---- Control

BRELLOW_TICK_PATH bool Object::IsSceneObject() const
{
    return true;
}

bool Object::IsTerrain() const
{
    return false;
}

void Object::Load(PropertyStream& stream)
{
    parent.Load(stream);
    SetDirty();
}

void Object::Save(PropertyStream& stream)
{
    parent.Save(stream);
}

// ---- Loading

void Object::ResolveReferences(PropertyStream& stream)
{
    // A parent kept as text (its class cannot be made here) stays the parent written back.
    ObjectHandle kept;
    // Both lookups take the handle as it was saved, so parent must not be changed between Load and
    // here. When neither knows it, it is cleared, because its saved numbers could otherwise match
    // an unrelated object of this session.
    if (Control* mapped = stream.RemapHandle(parent))
        parent = ObjectHandle(mapped);
    else if (stream.FindKeptHandle(parent, kept))
        parent = kept;
    else
        parent = ObjectHandle();
}

// ---- Picking and the screen

void Object::HitTest(RayQuery&) {}

bool Object::ReadyForSharedGroundProbes()
{
    return false;
}

bool Object::IsPickBoundedByBox() const
{
    return false;
}

bool Object::GetPickPlan(Box&)
{
    return false;
}

bool Object::IsPickedOnlyBySelection() const
{
    return false;
}

void Object::BoundsChanged()
{
    lastUnnamedChange = boundsGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Object::NoteBoundsChanged()
{
    // fetch_add returns the count before this change, so adding 1 gives the change its own number.
    // The first change is 1, which is where loggedFrom starts.
    const uint64_t generation = boundsGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    if (changeLog.size() >= kMaxLoggedChanges) {
        // After 262144 named changes and no others, change 262145 empties the log and becomes its
        // first entry. An index built at 262144 can still be served; one built at 262143 lacks a
        // change and must rebuild.
        changeLog.clear();
        loggedFrom = generation;
    }
    changeLog.push_back(LoggedChange{generation, this});
}

bool Object::AreBoundsChangesNamedSince(uint64_t generation)
{
    // The first change a caller needs is generation + 1, so the log must reach back to that one.
    // An unnamed change numbered 10 is already part of an index built at 10, but spoils one built
    // at 9.
    return generation >= GetBoundsGeneration() || (lastUnnamedChange <= generation && loggedFrom <= generation + 1);
}

bool Object::GetBoundsChangesSince(uint64_t generation, std::vector<const Object*>& out)
{
    if (generation >= GetBoundsGeneration())
        return true;
    if (!AreBoundsChangesNamedSince(generation))
        return false;
    // Finds the first entry numbered above generation. With entries 5, 6 and 8, a caller at 6 gets
    // only the object of 8. The results are added to out, which is not cleared first.
    auto first = std::upper_bound(changeLog.begin(), changeLog.end(), generation,
                                  [](uint64_t g, const LoggedChange& change) { return g < change.generation; });
    for (; first != changeLog.end(); ++first)
        out.push_back(first->object);
    return true;
}

uint64_t Object::GetBoundsGeneration()
{
    return boundsGeneration.load(std::memory_order_relaxed);
}

// The outline operations go to the editable outline the class answers from GetShape; an object without one
// answers their neutral values.
void Object::HitTestPoints(RayQuery& query)
{
    if (const Shape* shape = GetShape())
        shape->HitTestPoints(query, this);
}

void Object::HitTestOutline(RayQuery& query)
{
    if (const Shape* shape = GetShape())
        shape->HitTestCurve(query, this);
}

void Object::HitTestSegments(RayQuery& query)
{
    if (const Shape* shape = GetShape())
        shape->HitTestSegments(query, this);
}

bool Object::GetScreenRect(ScreenRect&)
{
    return false;
}

bool Object::GetPointScreenRect(int index, ScreenRect& rect)
{
    const Shape* shape = GetShape();
    return shape && shape->GetPointScreenRect(index, &rect);
}

// ---- Changes and order

BRELLOW_TICK_PATH void Object::UpdateIfDirty()
{
    if (!HasFlag(kFlagDirty))
        return;
    // Cleared before the scene is told, so that a mark set while the scene handles the change is
    // kept for the next pass.
    ClearDirty();
    SceneHost::Get().ObjectChanged(*this);
}

Object::UpdateNeed Object::GetUpdateNeed() const
{
    return UpdateNeed::kEveryTick;
}

uint32_t Object::GetUpdatePriority() const
{
    return kDefaultUpdatePriority;
}

uint32_t Object::GetRenderPriority() const
{
    return kDefaultRenderPriority;
}

void Object::SetUpdatePriority(uint32_t) {}
void Object::SetRenderPriority(uint32_t) {}

uint32_t Object::GetUpdateBand() const
{
    // The band stays in the top byte and is not shifted down: priority 0x0E000012 gives
    // 0x0E000000. It follows a class's own GetUpdatePriority without another override.
    return GetUpdatePriority() & kBandMask;
}

uint32_t Object::GetRenderBand() const
{
    return GetRenderPriority() & kBandMask;
}

void Object::OnAddedToScene() {}
void Object::OnRemovedFromScene() {}
void Object::CollectDependents(std::vector<Object*>&, int) {}

Object* Object::GetHost()
{
    return nullptr;
}

bool Object::IsAttached() const
{
    return false;
}

// ---- Walkthrough

void Object::BeginLiveview() {}
void Object::PrepareLiveview() {}
void Object::EndLiveview() {}

// ---- Panels, terrain, parents

std::unique_ptr<PropertyPanel> Object::CreatePanel(const std::vector<Object*>& selection)
{
    // This object's class id picks the kind of panel, while the panel covers the whole selection.
    return PropertyPanelFactory::Get().CreateForObjects(GetClassId(), selection);
}

void Object::ApplyToTerrain(Terrain&, int16_t*) {}

void Object::PrepareTerrainChange(const Terrain&) {}

bool Object::PreparesTerrainChange() const
{
    return false;
}

int Object::ModifiesTerrain() const
{
    return 0;
}

void Object::SetParent(Control* newParent)
{
    // Stores this object's side only: the container is not told and the object is not marked
    // dirty.
    parent = ObjectHandle(newParent);
}

// ---- Lightmap bake

void Object::ComputeLighting(LightingJob&) {}
void Object::ReleaseLighting() {}
void Object::DrawLightPass(DrawContext&, const LightEffect&) {}
void Object::SaveLighting(DataStream&) {}

bool Object::LoadLighting(DataStream&)
{
    return true;
}

// ---- Selection and editing

void Object::SetSelected(bool select)
{
    // Returns before the parent is looked at, so selecting a member that is already selected does
    // not select its group again.
    if (select == HasFlag(kFlagSelected))
        return;
    // A class whose pick follows the selection (a selected model is picked by its screen rectangle, beyond its box)
    // answers IsPickBoundedByBox anew: the scene's pick index hears of it as of a box change.
    const bool boundedBefore = IsPickBoundedByBox();
    // Must be set before the group is followed, since a cycle of parents ends by finding the flag
    // already changed.
    SetFlag(kFlagSelected, select);
    if (IsPickBoundedByBox() != boundedBefore)
        NoteBoundsChanged();
    // A member's selection is its group's: the group follows. A cycle of parents ends at the first object that
    // is already in the state, so it cannot recurse for ever.
    Control* container = parent.Resolve();
    if (container && container != this && container->IsSceneObject() && container->IsKindOf(ClassIds::Group))
        static_cast<Object*>(container)->SetSelected(select);
    // Runs after the group's own call, so for a member in a group the scene hears twice, the
    // group's change first.
    SceneHost::Get().SelectionChanged();
}

bool Object::IsSelected() const
{
    return HasFlag(kFlagSelected);
}

BRELLOW_TICK_PATH bool Object::IsBeingEdited() const
{
    return editCounter > 0;
}

void Object::BeginEdit(int)
{
    ++editCounter;
}

void Object::EndEdit()
{
    // Each BeginEdit needs exactly one EndEdit. The counter is not held at 0: one EndEdit too many
    // leaves -1, and the next BeginEdit brings it only to 0, which still reads as not being
    // edited.
    --editCounter;
}

BRELLOW_TICK_PATH bool Object::IsDirty() const
{
    return HasFlag(kFlagDirty);
}

void Object::SetDirty()
{
    SetFlag(kFlagDirty, true);
    // Told on every call, even when the object was dirty already, since its box may have changed
    // again since the last mark.
    NoteBoundsChanged();
}

void Object::ClearDirty()
{
    SetFlag(kFlagDirty, false);
}

// ---- Placement

Vec3 Object::GetPosition()
{
    const Box& bounds = GetBounds();
    return (bounds.min + bounds.max) * 0.5f;
}

Vec3 Object::GetSize()
{
    return Vec3(1.0f, 1.0f, 1.0f);
}

float Object::GetAngle()
{
    return 0.0f;
}

void Object::Move(const Matrix& start, const Vec3&, const Vec3& displacement)
{
    Matrix transform = start;
    transform.Translate(displacement);
    SetTransform(transform);
    NoteBoundsChanged();
}

void Object::Rotate(const Matrix& start, const Vec3& centre, const Vec3&, float angle, float extraAngle)
{
    Matrix transform = start;
    // Moving the centre to the origin and back keeps it fixed while the rest turns around it.
    transform.Translate(-centre);
    transform.RotateY(angle + extraAngle);
    transform.Translate(centre);
    SetTransform(transform);
    NoteBoundsChanged();
}

void Object::Scale(const Matrix& start, const Vec3& centre, const Vec3&, const Vec3& factors, const Vec3& extraFactors)
{
    Matrix transform = start;
    transform.Translate(-centre);
    // The two factors are added, not multiplied, so an extra factor of 0 changes nothing. With 1.2
    // and 0.3 the scale is 1.5: about a centre at x = 10, a point at x = 12 ends at 13.
    transform.ScaleBy(factors + extraFactors);
    transform.Translate(centre);
    SetTransform(transform);
    NoteBoundsChanged();
}

// ---- Control points of an outline

Shape* Object::GetShape()
{
    return nullptr;
}

void Object::OnShapeChanged()
{
    NoteBoundsChanged();
}

void Object::SetPointSelected(int index, bool select)
{
    if (Shape* shape = GetShape())
        shape->SetPointSelected(index, select);
}

bool Object::IsPointSelected(int index)
{
    const Shape* shape = GetShape();
    return shape && shape->IsPointSelected(index);
}

int Object::GetNumPoints()
{
    const Shape* shape = GetShape();
    return shape ? shape->GetNumPoints() : 0;
}

int Object::GetMinPoints()
{
    const Shape* shape = GetShape();
    return shape ? shape->GetMinPoints() : 0;
}

void Object::ClearPointSelection()
{
    if (Shape* shape = GetShape())
        shape->ClearPointSelection();
}

Vec3 Object::GetPoint(int index)
{
    const Shape* shape = GetShape();
    return shape ? shape->GetPoint(index) : Vec3(0.0f, 0.0f, 0.0f);
}

bool Object::SetPoint(int index, const Vec3& position, bool notify)
{
    Shape* shape = GetShape();
    if (!shape || !shape->SetPoint(index, position))
        return false;
    // Told here as well as in the base's OnShapeChanged, because notify may be false and an
    // override may not call the base. With notify and the base's version, one edit therefore logs
    // two changes.
    NoteBoundsChanged();
    if (notify)
        OnShapeChanged();
    return true;
}

void Object::InsertPoint(int index, const ShapePoint& point, bool notify)
{
    Shape* shape = GetShape();
    if (!shape)
        return;
    shape->InsertPoint(index, point);
    NoteBoundsChanged();
    if (notify)
        OnShapeChanged();
}

int Object::InsertPointAt(RayQuery& query, int)
{
    Shape* shape = GetShape();
    if (!shape)
        return -1;
    const int index = shape->InsertPointAt(query);
    // Index 0 is a hit like any other; only a negative index means the ray missed and nothing
    // changed. There is no notify argument, so OnShapeChanged follows every insertion.
    if (index >= 0) {
        NoteBoundsChanged();
        OnShapeChanged();
    }
    return index;
}

bool Object::DeletePoint(int index, bool notify)
{
    Shape* shape = GetShape();
    if (!shape || !shape->DeletePoint(index))
        return false;
    NoteBoundsChanged();
    if (notify)
        OnShapeChanged();
    return true;
}

std::unique_ptr<ShapePoint> Object::CopyPoint(int index)
{
    const Shape* shape = GetShape();
    return shape ? shape->CopyPoint(index) : nullptr;
}

bool Object::PointsMoveInPlane()
{
    return true;
}

bool Object::PointsMoveVertically()
{
    return false;
}

// ---- Properties

void Object::SetPropertyText(int, const std::string&, const PropBlob*) {}
void Object::GetPropertyText(int, std::string&, PropBlob*) {}
void Object::GetProps(PropList&) {}

Prop Object::TitleRow(int id, PanelMode mode, int displayNameId)
{
    const int format = mode == PanelMode::kTool ? ObjectStringIds::kAddTitle : ObjectStringIds::kEditTitle;
    return Prop(id, PanelTitle(format, displayNameId), Prop::kTypeTitle, "", "");
}

void Object::AddTitleRow(PropList& list, int id, PanelMode mode, int displayNameId)
{
    // A derived class has to add its title before it calls its base's GetProps, or the base's
    // title is already in place.
    if (list.IsEmpty())
        list.Add(TitleRow(id, mode, displayNameId));
}

Prop Object::OptionsRow(int id, std::string params, std::string label)
{
    return Prop(id, StringResourceFirstLine(ObjectStringIds::kOptions), Prop::kTypeSection, std::move(params),
                std::move(label));
}
void Object::SetCustomMaterials(const CustomMaterialList&) {}
void Object::GetCustomMaterials(CustomMaterialList&) {}
void Object::AddToMaterialList() {}

// ---- State

bool Object::IsTopLevel() const
{
    // Tests the stored index without resolving the handle, so an object whose parent was deleted,
    // or is kept only as text, does not count as top level.
    return parent.Index == -1 && HasFlag(kFlagPersistent);
}

void Object::MergeProps(const std::vector<Object*>& selection, PropList& out)
{
    out.Clear();
    // A flag rather than a position, because null entries are skipped: for null, A, B the list
    // starts from A and B is merged in.
    bool first = true;
    for (Object* object : selection) {
        if (!object)
            continue;
        if (first) {
            object->GetProps(out);
            first = false;
            continue;
        }
        // Fresh for each object: rows left from the one before would be merged again, and
        // AddTitleRow would add no title to a list that is not empty.
        PropList other;
        object->GetProps(other);
        out.Merge(other, object->GetClassName());
    }
    out.FinishMerge();
}
