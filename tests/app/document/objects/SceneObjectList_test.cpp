// The scene object list: the two orders and their ties, removal, re-sorting and deletion, the per-frame and
// walkthrough passes with the hidden classes, the lightmap passes, selection, picking, rectangle selection and the
// scene bounds.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "engine/render/DrawContext.h"
#include "engine/render/LightingJob.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

// Drives one SceneObjectList with test objects that write each call they get into a shared
// journal. A test sets an object's priorities and flags, adds it to the list, runs one or more
// passes, and compares either the names read back by index or the journal with what it expects.
// The journal is static, so it gathers the calls of all objects, and a test that checks several
// passes apart clears it between them. Googletest builds a new fixture for each test, so each
// starts with an empty list.
class SceneObjectListTest : public ObjectFixture
{
protected:
    // The names of the objects in update (or render) order.
    std::vector<std::string> UpdateOrder() const
    {
        // The downcast here and in the two helpers below is unchecked, so a list read by name may
        // hold nothing but TestObject and classes derived from it.
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(static_cast<TestObject*>(list.GetUpdateObject(i))->name);
        return names;
    }
    std::vector<std::string> RenderOrder() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(static_cast<TestObject*>(list.GetRenderObject(i))->name);
        return names;
    }
    TestObject* Add(const std::string& name, uint32_t update = Object::kDefaultUpdatePriority,
                    uint32_t render = Object::kDefaultRenderPriority)
    {
        TestObject* object = Make(name);
        // The priorities must be set before the object is added: the list places it by the values
        // it finds then, and a later change moves nothing until a sort.
        object->updatePriority = update;
        object->renderPriority = render;
        list.Add(object);
        return object;
    }
    std::vector<std::string> Journal() const { return TestObject::journal; }
    // One tick of the frame's passes (the ground then as it was), and what it asked of the objects.
    std::vector<std::string> Tick()
    {
        // Clearing first makes the answer cover this tick alone. UpdateAll runs before
        // UpdateIfDirtyAll, so a mark or a ground change made by an object's Update can already
        // count in the dirty pass of the same tick.
        TestObject::journal.clear();
        list.UpdateAll();
        list.UpdateIfDirtyAll();
        // Reset after both passes, so that a ground change set before the tick, or by an Update
        // within it, counts for one tick and the next can be idle again.
        host.terrainChanged = false;
        return Journal();
    }
    static std::vector<std::string> NamesOf(const std::vector<Object*>& objects)
    {
        std::vector<std::string> names;
        for (Object* object : objects)
            names.push_back(static_cast<TestObject*>(object)->name);
        return names;
    }

    // As a member of the derived fixture the list is destroyed before the members of
    // ObjectFixture.
    SceneObjectList list;
};

using Names = std::vector<std::string>;

TEST_F(SceneObjectListTest, OrdersAscendByPriorityAndTheLaterOfEqualOnesComesFirst)
{
    // In update order d (1) leads, then e and b share 3 and e was added later, then c and a share
    // 5 and c was added later. In render order d and a have the high bit set; compared as signed
    // numbers they would be negative and come first.
    Add("a", 5, 0x90000000u);
    Add("b", 3, 2);
    Add("c", 5, 2);
    Add("d", 1, 0x80000000u);
    Add("e", 3, 1);
    EXPECT_EQ(UpdateOrder(), (Names{"d", "e", "b", "c", "a"}));
    // Render priorities compare unsigned: the high bit sorts last.
    EXPECT_EQ(RenderOrder(), (Names{"e", "c", "b", "d", "a"}));
    EXPECT_EQ(list.IndexOf(list.GetUpdateObject(2)), 2);
}

// The objects of one class in update order follow every change of the order: insertions, removals and sorts.
TEST_F(SceneObjectListTest, ObjectsOfAKindFollowTheUpdateOrder)
{
    // Each call asks the list anew. Asking between the changes below matters, because an answer
    // the list had kept from an earlier call would show up as stale after the next insertion, sort
    // or removal.
    const auto kind = [this](int classId) { return NamesOf(list.GetUpdateObjectsOfKind(classId)); };
    ASSERT_NE(TestGroup::classId, 0);
    ASSERT_NE(TestObject::classId, 0);
    Add("a", 5);
    TestGroup* g1 = Make<TestGroup>("g1");
    g1->updatePriority = 4;
    list.Add(g1);
    Add("b", 3);
    EXPECT_EQ(kind(TestGroup::classId), (Names{"g1"}));
    // The groups are test objects too, by derivation.
    EXPECT_EQ(kind(TestObject::classId), (Names{"b", "g1", "a"}));
    TestGroup* g2 = Make<TestGroup>("g2");
    g2->updatePriority = 6;
    list.Add(g2);
    EXPECT_EQ(kind(TestGroup::classId), (Names{"g1", "g2"}));
    // The new priority takes effect with the sort: g2 goes from 6, behind g1 at 4, to 1, in front
    // of it.
    g2->updatePriority = 1;
    list.SortByUpdatePriority();
    EXPECT_EQ(kind(TestGroup::classId), (Names{"g2", "g1"}));
    list.Remove(g1);
    EXPECT_EQ(kind(TestGroup::classId), (Names{"g2"}));
    list.Clear();
    EXPECT_TRUE(kind(TestGroup::classId).empty());
}

TEST_F(SceneObjectListTest, OrdersMatchTheirDefinitionOverRandomInsertions)
{
    // Judge: ascending by priority, and among equal priorities the later insertion first.
    std::mt19937 random(17);
    struct Inserted
    {
        uint32_t update;
        uint32_t render;
        // The number of the insertion, which decides between equal priorities.
        int order;
        std::string name;
    };
    std::vector<Inserted> inserted;
    for (int i = 0; i < 300; ++i) {
        // Six update priorities and four render priorities over 300 objects make ties plentiful.
        // Two of the render values, 0x80000000 and 0xC0000000, have the high bit set, so the
        // unsigned comparison is tested here too.
        const uint32_t update = 0x0E000000u + static_cast<uint32_t>(random() % 6) * 0x01000000u;
        const uint32_t render = static_cast<uint32_t>(random() % 4) * 0x40000000u;
        inserted.push_back({update, render, i, "o" + std::to_string(i)});
        Add(inserted.back().name, update, render);
        // Reading the list now and then: objects go in one at a time, in runs, and all at once.
        if (random() % 8 == 0) {
            EXPECT_EQ(list.GetCount(), i + 1);
        }
    }
    auto expected = [&](bool byUpdate) {
        std::vector<Inserted> sorted = inserted;
        std::sort(sorted.begin(), sorted.end(), [byUpdate](const Inserted& a, const Inserted& b) {
            const uint32_t ka = byUpdate ? a.update : a.render;
            const uint32_t kb = byUpdate ? b.update : b.render;
            // No two insertion numbers are equal, so this order has no ties left and std::sort,
            // which is not stable, can give one result only.
            return ka != kb ? ka < kb : a.order > b.order;
        });
        Names names;
        for (const Inserted& i : sorted)
            names.push_back(i.name);
        return names;
    };
    EXPECT_EQ(UpdateOrder(), expected(true));
    EXPECT_EQ(RenderOrder(), expected(false));
}

TEST_F(SceneObjectListTest, RemoveTakesTheObjectOutOfBothOrdersAndIgnoresAnAbsentOne)
{
    // The render priorities run against the update priorities, so a is first in one order and last
    // in the other, and its removal is checked at both ends.
    TestObject* a = Add("a", 1, 3);
    Add("b", 2, 2);
    Add("c", 3, 1);
    TestObject* stranger = Make("stranger");
    // Neither an object that was never added nor a null pointer may disturb the list; the count
    // stays at 3.
    list.Remove(stranger);
    list.Remove(nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.IndexOf(stranger), -1);
    list.Remove(a);
    EXPECT_EQ(UpdateOrder(), (Names{"b", "c"}));
    EXPECT_EQ(RenderOrder(), (Names{"c", "b"}));
    EXPECT_EQ(list.IndexOf(a), -1);
    // A second removal finds nothing and leaves the two others alone.
    list.Remove(a);
    EXPECT_EQ(list.GetCount(), 2);
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(SceneObjectListTest, SortingRereadsThePriorities)
{
    TestObject* a = Add("a", 1, 1);
    TestObject* b = Add("b", 2, 2);
    Add("c", 3, 3);
    // After the sorts a, at 4, is last in update order behind b (2) and c (3), and b, at 0, is
    // first in render order before a (1) and c (3).
    a->updatePriority = 4;
    b->renderPriority = 0;
    EXPECT_EQ(UpdateOrder(), (Names{"a", "b", "c"})) << "nothing moves until the list is sorted";
    list.SortByUpdatePriority();
    list.SortByRenderPriority();
    EXPECT_EQ(UpdateOrder(), (Names{"b", "c", "a"}));
    EXPECT_EQ(RenderOrder(), (Names{"b", "a", "c"}));
    // Later insertions go by the new order.
    Add("d", 3, 1);
    // The new d ties with c at update priority 3 and with a at render priority 1, and as the later
    // one it goes in front of each. It finds its place among the sorted values, not among those
    // the objects were first added with.
    EXPECT_EQ(UpdateOrder(), (Names{"b", "d", "c", "a"}));
    EXPECT_EQ(RenderOrder(), (Names{"b", "d", "a", "c"}));
}

TEST_F(SceneObjectListTest, DeleteAllDeletesTheObjectsAndKeepsTheHiddenClasses)
{
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    // The handles are copied out before the deletion, since a and b dangle after it; looking the
    // handles up in the table is how the test can tell that the objects are gone.
    const ObjectHandle ha = a->handle;
    const ObjectHandle hb = b->handle;
    // The hidden classes are kept by class id, not by object: no group is in the list here, and
    // the entry still outlives DeleteAll.
    list.SetClassHidden(TestGroup::classId, true);
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(table.FindObject(ha), nullptr);
    EXPECT_EQ(table.FindObject(hb), nullptr);
    EXPECT_EQ(list.GetHiddenClasses(), (std::vector<int32_t>{TestGroup::classId}));
}

TEST_F(SceneObjectListTest, HiddenClassesAreLeftOutOfDrawingButNotOutOfUpdating)
{
    // The two orders are opposite, a first in update order and the group first in render order, so
    // the journal shows which order a pass follows as well as whom it reaches.
    Add("a", 1, 2);
    TestGroup* group = Make<TestGroup>("group");
    group->updatePriority = 2;
    group->renderPriority = 1;
    list.Add(group);
    list.SetClassHidden(TestGroup::classId, true);
    // Hiding a class twice must leave one entry, so that showing it once, further down, is enough.
    list.SetClassHidden(TestGroup::classId, true);
    EXPECT_EQ(list.GetHiddenClasses().size(), 1u);
    // No device is current: the context only carries the matrices.
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 640, 480));
    EXPECT_EQ(list.FilterVisible(group), nullptr);
    EXPECT_EQ(list.FilterVisible(nullptr), nullptr);
    EXPECT_NE(list.FilterVisible(list.GetUpdateObject(0)), nullptr);

    list.UpdateAll();
    list.DrawAll(context);
    list.BeginLiveviewAll();
    list.PrepareLiveviewAll();
    list.EndLiveviewAll();
    list.ReleaseLightingAll();
    list.AddToMaterialList();
    // Drawing and the three liveview passes leave the hidden group out. Updating, releasing the
    // lighting and adding to the material list still reach it; the release goes in render order,
    // the group first, and the material list in update order.
    EXPECT_EQ(Journal(),
              (Names{"a:Update", "group:Update", "a:Draw", "a:BeginLiveview", "a:PrepareLiveview", "a:EndLiveview",
                     "group:ReleaseLighting", "a:ReleaseLighting", "a:AddToMaterialList", "group:AddToMaterialList"}));

    TestObject::journal.clear();
    list.SetClassHidden(TestGroup::classId, false);
    list.DrawAll(context);
    EXPECT_EQ(Journal(), (Names{"group:Draw", "a:Draw"})) << "render order";
}

TEST_F(SceneObjectListTest, UpdateIfDirtyAllTellsTheSceneOfEachChangedObject)
{
    TestObject* a = Add("a", 1);
    Add("b", 2);
    TestObject* c = Add("c", 3);
    // c is marked before a, but the scene is told of a first: the pass goes by update order, not
    // by the order of the marks. The unmarked b is not reported.
    c->SetDirty();
    a->SetDirty();
    list.UpdateIfDirtyAll();
    EXPECT_EQ(host.changed, (std::vector<Object*>{a, c}));
    EXPECT_FALSE(a->IsDirty());
}

// An object whose Update works only when the ground changed and whose dirty check is Object's own (recorded).
class QuietObject : public TestObject
{
public:
    explicit QuietObject(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(QuietObject, TestObject);
    // By this answer the list may pass over the object's Update while the ground is unchanged, and
    // over its UpdateIfDirty while no new mark has been made.
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
};

// Quiet objects are left out of the idle ticks, and reached on every tick on which they might have work.
TEST_F(SceneObjectListTest, QuietObjectsAreLeftOutOnlyOfTicksOnWhichTheyHaveNothingToDo)
{
    QuietObject::Register();
    TestObject* a = Add("a", 1);
    QuietObject* quiet = Make<QuietObject>("q");
    quiet->updatePriority = 2;
    list.Add(quiet);
    Add("b", 3);
    QuietObject* joining = Make<QuietObject>("j");
    joining->updatePriority = 4;
    // The two passes open separately for a quiet object: a mark brings q into the dirty pass but
    // not into Update, and a ground change brings it into Update but not into the dirty pass. The
    // plain objects a and b are reached by both passes on each tick.
    const Names idle{"a:Update", "b:Update", "a:UpdateIfDirty", "b:UpdateIfDirty"};
    const Names dirtyPass{"a:Update", "b:Update", "a:UpdateIfDirty", "q:UpdateIfDirty", "b:UpdateIfDirty"};
    const Names groundPass{"a:Update", "q:Update", "b:Update", "a:UpdateIfDirty", "b:UpdateIfDirty"};

    EXPECT_EQ(Tick(), dirtyPass) << "the first pass knows nothing of the objects' marks";
    EXPECT_EQ(Tick(), idle);
    EXPECT_EQ(Tick(), idle);

    host.changed.clear();
    quiet->SetDirty();
    EXPECT_EQ(Tick(), dirtyPass) << "marked itself";
    EXPECT_EQ(host.changed, (std::vector<Object*>{quiet}));
    EXPECT_FALSE(quiet->IsDirty());
    EXPECT_EQ(Tick(), idle);
    // The mark is set through the flag this time, not through SetDirty, and on an object that is
    // not quiet; either way the next dirty pass has to ask the quiet objects as well.
    a->SetFlag(Object::kFlagDirty, true);
    EXPECT_EQ(Tick(), dirtyPass) << "another object marked";
    EXPECT_EQ(Tick(), idle);

    host.terrainChanged = true;
    EXPECT_EQ(Tick(), groundPass) << "the ground changed before the tick";
    // The hook runs inside a's Update, before q's turn comes. The list therefore has to look at
    // the ground when it reaches q; a look at the start of the pass would miss the change.
    a->onUpdate = [this] { host.terrainChanged = true; };
    EXPECT_EQ(Tick(), groundPass) << "an earlier object's Update changed the ground";
    // The hook would otherwise change the ground on every following tick, and none would be idle.
    a->onUpdate = nullptr;
    EXPECT_EQ(Tick(), idle);

    // Marked while outside the list: it joins dirty after passes that could not reach it.
    joining->SetDirty();
    // This tick uses up the news of the mark without reaching the object, as the idle tick after
    // it shows. Adding the object must therefore open the dirty pass again, or its mark would stay
    // unseen.
    Tick();
    EXPECT_EQ(Tick(), idle);
    host.changed.clear();
    list.Add(joining);
    Tick();
    EXPECT_EQ(host.changed, (std::vector<Object*>{joining}));
    EXPECT_EQ(Tick(), idle);

    // Added by an Update on an idle tick: the same pass reaches it, after the object that added it.
    TestObject* late = nullptr;
    a->onUpdate = [this, &late] {
        // The hook runs on each tick, so the check keeps it from adding a second object. At
        // priority 5 the new one falls behind everything else, where the running pass has yet to
        // come. The insertion also opens the dirty pass to q and j, but not Update, as the ground
        // is unchanged.
        if (!late)
            late = Add("late", 5);
    };
    EXPECT_EQ(Tick(), (Names{"a:Update", "b:Update", "late:Update", "a:UpdateIfDirty", "q:UpdateIfDirty",
                             "b:UpdateIfDirty", "j:UpdateIfDirty", "late:UpdateIfDirty"}));
    a->onUpdate = nullptr;
    EXPECT_EQ(Tick(), (Names{"a:Update", "b:Update", "late:Update", "a:UpdateIfDirty", "b:UpdateIfDirty",
                             "late:UpdateIfDirty"}));
}

// An object whose Update works only while the ground is marked dirty and whose dirty check is Object's own.
class GroundObject : public TestObject
{
public:
    explicit GroundObject(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(GroundObject, TestObject);
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhileGroundDirty; }
};

// The objects that work while the ground is marked dirty are left out of the ticks that begin with a clean ground,
// up to a mark that makes it dirty, and reached on every other tick.
TEST_F(SceneObjectListTest, ObjectsThatWorkOnADirtyGroundAreLeftOutOnlyWhileItIsClean)
{
    GroundObject::Register();
    TestObject* a = Add("a", 1);
    GroundObject* outline = Make<GroundObject>("o");
    outline->updatePriority = 2;
    list.Add(outline);
    TestObject* b = Add("b", 3);
    // Outside the list, so that no pass clears its mark.
    TestTerrain* ground = Make<TestTerrain>("g");
    // The passes learn of the ground through the host, so marks on this object count for as long
    // as the host names it.
    host.ground = ground;
    const Names idle{"a:Update", "b:Update", "a:UpdateIfDirty", "b:UpdateIfDirty"};
    // A fresh mark on the ground opens both passes to o: its Update because the ground is dirty,
    // its dirty check because there is a new mark. While the mark merely stands, nothing is new
    // and only Update stays open, which is the third list.
    const Names all{"a:Update", "o:Update", "b:Update", "a:UpdateIfDirty", "o:UpdateIfDirty", "b:UpdateIfDirty"};
    const Names dirtyGround{"a:Update", "o:Update", "b:Update", "a:UpdateIfDirty", "b:UpdateIfDirty"};

    EXPECT_EQ(Tick(), (Names{"a:Update", "b:Update", "a:UpdateIfDirty", "o:UpdateIfDirty", "b:UpdateIfDirty"}));
    EXPECT_EQ(Tick(), idle);

    ground->SetDirty();
    EXPECT_EQ(Tick(), all) << "the ground marked before the tick";
    EXPECT_EQ(Tick(), dirtyGround) << "the ground still marked";
    ground->SetFlag(Object::kFlagDirty, false);
    EXPECT_EQ(Tick(), idle);

    // The ground is clean when this tick begins and is marked before o's turn, so o must be
    // reached in the same pass.
    a->onUpdate = [ground] { ground->SetDirty(); };
    EXPECT_EQ(Tick(), all) << "an earlier object's Update marked the ground";
    ground->SetFlag(Object::kFlagDirty, false);
    // A mark on an object other than the ground opens the dirty pass to o but leaves its Update
    // out, since the ground itself is clean.
    a->onUpdate = [b] { b->SetDirty(); };
    EXPECT_EQ(Tick(), (Names{"a:Update", "b:Update", "a:UpdateIfDirty", "o:UpdateIfDirty", "b:UpdateIfDirty"}))
        << "an earlier object's Update marked another object";
    EXPECT_FALSE(b->IsDirty());
    a->onUpdate = nullptr;
    EXPECT_EQ(Tick(), idle);

    // A reported ground change reaches o even though the ground carries no mark.
    host.terrainChanged = true;
    EXPECT_EQ(Tick(), dirtyGround) << "the ground changed before the tick";
    EXPECT_EQ(Tick(), idle);

    ground->SetDirty();
    host.ground = nullptr;
    // This tick uses up the news of the mark. The ground object is still marked afterwards, but
    // the host no longer names it, so the next tick is idle.
    Tick();
    EXPECT_EQ(Tick(), idle) << "no ground";
}

// A class that says its objects are quiet must say it again in any class below it that writes its own Update or
// UpdateIfDirty; the class table makes no instance of one that does not.
struct UpdatingBelowQuiet : QuietObject
{
    void Update() override {}
};
struct CheckingBelowQuiet : QuietObject
{
    void UpdateIfDirty() override {}
};
struct SayingItAgain : UpdatingBelowQuiet
{
    // The answer stands in a class below the one that wrote Update, so it was given with that
    // Update in view, and the check accepts it.
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
};
// A broken rule stops the build of this test, before anything runs.
static_assert(UpdateNeedFollowsUpdates<TestObject>() && UpdateNeedFollowsUpdates<QuietObject>());
static_assert(!UpdateNeedFollowsUpdates<UpdatingBelowQuiet>() && !UpdateNeedFollowsUpdates<CheckingBelowQuiet>());
static_assert(UpdateNeedFollowsUpdates<SayingItAgain>());

TEST_F(SceneObjectListTest, LightingPassesReachTheirFlagAndStopOnCancel)
{
    TestObject* both = Add("both", 1, 1);
    TestObject* receiver = Add("receiver", 2, 2);
    receiver->SetFlag(Object::kFlagCastsShadows, false);
    TestObject* caster = Add("caster", 3, 3);
    caster->SetFlag(Object::kFlagReceivesLightmaps, false);
    TestObject* neither = Add("neither", 4, 4);
    neither->SetFlag(Object::kFlagCastsShadows | Object::kFlagReceivesLightmaps, false);
    TestGroup* hidden = Make<TestGroup>("hidden");
    // The hidden group keeps its default flags, the same as those of "both", so its absence from
    // each pass below comes from its hidden class alone.
    list.Add(hidden);
    list.SetClassHidden(TestGroup::classId, true);
    (void)both;

    // Passes 0 and 2 reach the objects that cast shadows, passes 1 and 3 those that receive
    // lightmaps. A number outside 0 to 3 reaches nobody.
    const struct
    {
        int pass;
        Names reached;
    } cases[] = {
        {0, {"both:Lighting0", "caster:Lighting0"}},
        {1, {"both:Lighting1", "receiver:Lighting1"}},
        {2, {"both:Lighting2", "caster:Lighting2"}},
        {3, {"both:Lighting3", "receiver:Lighting3"}},
        {4, {}},
        {5, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        TestObject::journal.clear();
        LightingJob job(c.pass);
        list.ComputeLightingAll(job);
        EXPECT_EQ(Journal(), c.reached);
    }

    TestObject::journal.clear();
    // "both" comes first in either order and cancels the job from within its own call. Pass 1
    // would go on to "receiver", so that name missing from the journal proves the stop.
    both->cancelLighting = true;
    LightingJob job(1);
    list.ComputeLightingAll(job);
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_EQ(Journal(), (Names{"both:Lighting1"})) << "the pass stops at once";
}

TEST_F(SceneObjectListTest, SelectionLeavesOutExcludedObjectsUnlessAsked)
{
    TestObject* a = Add("a", 1);
    TestObject* b = Add("b", 2);
    Add("c", 3);
    TestGroup* d = Make<TestGroup>("d");
    d->updatePriority = 4;
    list.Add(d);
    list.SetClassHidden(TestGroup::classId, true);
    a->SetSelected(true);
    b->SetSelected(true);
    d->SetSelected(true);
    b->SetFlag(Object::kFlagExcluded, true);

    // The vector starts with an entry of its own; if it were not emptied, a would appear twice.
    std::vector<Object*> out{a};
    list.GetSelection(out, false);
    EXPECT_EQ(NamesOf(out), (Names{"a", "d"})) << "emptied first; hidden classes are not filtered";
    list.GetSelection(out, true);
    EXPECT_EQ(NamesOf(out), (Names{"a", "b", "d"}));
    EXPECT_EQ(list.CountSelected(false), 2);
    EXPECT_EQ(list.CountSelected(true), 3);

    list.DeselectAll();
    EXPECT_EQ(list.CountSelected(true), 0);
}

TEST_F(SceneObjectListTest, SelectedPointsComeByObjectThenByPoint)
{
    TestObject* a = Add("a", 1);
    TestObject* b = Add("b", 2);
    TestObject* unselected = Add("u", 3);
    TestGroup* hidden = Make<TestGroup>("h");
    hidden->updatePriority = 4;
    list.Add(hidden);
    list.SetClassHidden(TestGroup::classId, true);
    a->pointSelected = {false, true, true};
    b->pointSelected = {true, false};
    unselected->pointSelected = {true};
    hidden->pointSelected = {true};
    a->SetSelected(true);
    b->SetSelected(true);
    hidden->SetSelected(true);

    // The reference put in beforehand belongs to an unselected object and must be gone from the
    // answer. A point counts when it is selected itself, its object is selected and the object's
    // class is visible; u fails on the second and h on the third.
    std::vector<ControlPointRef> points{ControlPointRef(unselected, 0)};
    list.GetSelectedPoints(points);
    EXPECT_EQ(points, (std::vector<ControlPointRef>{{a, 1}, {a, 2}, {b, 0}}));

    list.ClearPointSelection();
    EXPECT_EQ(a->pointSelected, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(b->pointSelected, (std::vector<bool>{false, false}));
    EXPECT_EQ(unselected->pointSelected, (std::vector<bool>{true})) << "only selected objects";
    EXPECT_EQ(hidden->pointSelected, (std::vector<bool>{true})) << "only visible classes";
}

TEST_F(SceneObjectListTest, PickKeepsTheNearestHitOrStopsAtTheFirstObjectThatHit)
{
    // Three boxes on a vertical ray from above: the far one first in update order.
    TestObject* low = Add("low", 1);
    low->bounds = Box(Vec3(-1, 0, -1), Vec3(1, 1, 1));
    TestObject* miss = Add("miss", 2);
    miss->bounds = Box(Vec3(5, 0, 5), Vec3(6, 9, 6));
    TestObject* high = Add("high", 3);
    high->bounds = Box(Vec3(-1, 5, -1), Vec3(1, 6, 1));
    TestGroup* hidden = Make<TestGroup>("hidden");
    // The hidden box is the highest, its top at 9, so it would win at a distance of 11 if it were
    // asked.
    hidden->bounds = Box(Vec3(-1, 8, -1), Vec3(1, 9, 1));
    hidden->updatePriority = 4;
    list.Add(hidden);
    list.SetClassHidden(TestGroup::classId, true);

    RayQuery nearest(Vec3(0, 20, 0), Vec3(0, -20, 0), RayQuery::kObjects);
    list.Pick(nearest);
    EXPECT_EQ(nearest.hitObject, high);
    // The ray starts at height 20 and meets the top of "high" at 6, hence 14; "low" is met at 19.
    // Finding the nearest means asking every visible object, as the journal shows.
    EXPECT_NEAR(nearest.hitDistance, 14.0f, 1e-4f);
    EXPECT_EQ(Journal(), (Names{"low:HitTest", "miss:HitTest", "high:HitTest"}));

    TestObject::journal.clear();
    RayQuery first(Vec3(0, 20, 0), Vec3(0, -20, 0), RayQuery::kObjects | RayQuery::kFirstHit);
    list.Pick(first);
    EXPECT_EQ(first.hitObject, low) << "the first object that hit, not the nearest";
    EXPECT_EQ(Journal(), (Names{"low:HitTest"}));

    TestObject::journal.clear();
    RayQuery none(Vec3(50, 20, 50), Vec3(50, -20, 50), RayQuery::kObjects | RayQuery::kFirstHit);
    list.Pick(none);
    EXPECT_FALSE(none.HasHit());
    // Without a hit there is nothing to stop at, so even a first-hit query asks all three visible
    // objects.
    EXPECT_EQ(Journal().size(), 3u);
}

TEST_F(SceneObjectListTest, PickSelectedAsksOnlySelectedVisibleObjects)
{
    TestObject* a = Add("a", 1);
    Add("b", 2);
    TestObject* c = Add("c", 3);
    TestGroup* hidden = Make<TestGroup>("hidden");
    list.Add(hidden);
    list.SetClassHidden(TestGroup::classId, true);
    a->SetSelected(true);
    c->SetSelected(true);
    hidden->SetSelected(true);
    RayQuery query(Vec3(0, 20, 0), Vec3(0, -20, 0), RayQuery::kObjects);
    list.PickSelectedPoints(query);
    list.PickSelectedOutlines(query);
    list.PickSelectedSegments(query);
    // Each of the three passes goes through the selected objects in update order. b is left out as
    // unselected, the group as hidden although it is selected.
    EXPECT_EQ(Journal(), (Names{"a:HitTestPoints", "c:HitTestPoints", "a:HitTestOutline", "c:HitTestOutline",
                                "a:HitTestSegments", "c:HitTestSegments"}));
}

TEST_F(SceneObjectListTest, SelectInRectTakesRectanglesStrictlyInside)
{
    const ScreenRect selection(100, 100, 200, 200);
    const struct
    {
        const char* name;
        bool answers;
        ScreenRect rect;
        bool taken;
    } cases[] = {
        {"inside", true, {120, 130, 150, 160}, true},
        {"on the left and top edges", true, {100, 100, 150, 150}, true},
        {"one short of the right and bottom edges", true, {150, 150, 199, 199}, true},
        {"touching the right edge", true, {150, 150, 200, 199}, false},
        {"touching the bottom edge", true, {150, 150, 199, 200}, false},
        {"beyond the left edge", true, {99, 150, 150, 160}, false},
        {"covering it", true, {50, 50, 250, 250}, false},
        {"no rectangle", false, {120, 130, 150, 160}, false},
    };
    Names expected;
    uint32_t priority = 1;
    for (const auto& c : cases) {
        // Rising priorities keep the objects in the order of the table, so the expected names can
        // be gathered in the same loop.
        TestObject* object = Add(c.name, priority++);
        object->hasScreenRect = c.answers;
        object->screenRect = c.rect;
        if (c.taken)
            expected.push_back(c.name);
    }
    TestGroup* hidden = Make<TestGroup>("hidden");
    hidden->hasScreenRect = true;
    hidden->screenRect = ScreenRect(120, 130, 150, 160);
    list.Add(hidden);
    list.SetClassHidden(TestGroup::classId, true);

    TestObject* before = Make("before");
    // This object is not in the list, so it can be in the result only because it was there before
    // the call.
    std::vector<Object*> out{before};
    list.SelectInRect(selection, out);
    expected.insert(expected.begin(), "before");
    EXPECT_EQ(NamesOf(out), expected) << "appended, not emptied";
}

TEST_F(SceneObjectListTest, PointsInRectComeFromTheSelectionExcludedObjectsIncluded)
{
    TestObject* a = Add("a", 1);
    TestObject* b = Add("b", 2);
    TestObject* unselected = Add("u", 3);
    // No point is selected anywhere in this test: it is the object that must be selected, not the
    // point. The second rectangle of a ends at 200 on the right and falls out by the same edge
    // rule as for whole objects.
    a->pointSelected = {false, false, false};
    a->pointRects = {{110, 110, 120, 120}, {150, 150, 200, 160}, {190, 190, 199, 199}};
    b->pointSelected = {false};
    b->pointRects = {{120, 120, 130, 130}};
    b->SetFlag(Object::kFlagExcluded, true);
    unselected->pointSelected = {false};
    unselected->pointRects = {{120, 120, 130, 130}};
    a->SetSelected(true);
    b->SetSelected(true);

    std::vector<ControlPointRef> out;
    list.GetPointsInRect(ScreenRect(100, 100, 200, 200), out);
    EXPECT_EQ(out, (std::vector<ControlPointRef>{{a, 0}, {a, 2}, {b, 0}}));
}

TEST_F(SceneObjectListTest, BoundsLeaveOutTheTerrainExcludedAndEmptyObjects)
{
    TestTerrain* terrain = Make<TestTerrain>("terrain");
    terrain->bounds = Box(Vec3(0, 0, 0), Vec3(100, 5, 100));
    list.Add(terrain);
    Box box;
    list.GetBounds(box, false, false);
    EXPECT_EQ(box, Box()) << "the empty box";
    list.GetBounds(box, false, true);
    EXPECT_EQ(box, terrain->bounds);

    TestObject* shed = Add("shed");
    shed->bounds = Box(Vec3(10, 0, 10), Vec3(20, 8, 12));
    TestObject* excluded = Add("excluded");
    excluded->bounds = Box(Vec3(-50, 0, 0), Vec3(-40, 1, 1));
    excluded->SetFlag(Object::kFlagExcluded, true);
    TestObject* wildlife = Add("wildlife");
    wildlife->bounds = Box(Vec3(0, 0, 300), Vec3(1, 1, 301));
    wildlife->SetFlag(Object::kFlagPersistent, false);
    // The point has no extent on any axis and counts as empty. Lying at 500, it would stretch
    // every box below if it were taken in.
    TestObject* point = Add("point");
    point->bounds = Box(Vec3(500, 500, 500), Vec3(500, 500, 500));
    TestObject* empty = Add("empty");
    empty->bounds = Box();
    TestObject* flat = Add("flat");
    flat->bounds = Box(Vec3(30, 0, 30), Vec3(31, 0, 30));

    // The box still holds the terrain's bounds from the call before, so this also shows that the
    // answer replaces it. The shed gives the low corner and the height of 8, the flat object the
    // far corner at x 31 and z 30.
    list.GetBounds(box, false, false);
    EXPECT_EQ(box, Box(Vec3(10, 0, 10), Vec3(31, 8, 30))) << "a box flat on two axes still counts";
    // The second argument takes in both the excluded object, which moves the low corner to x -50
    // and z 0, and the one that is not persistent, which moves the far z to 301. The third adds
    // the terrain, which widens x to 100 but, at height 5, leaves 8 as the top.
    list.GetBounds(box, true, false);
    EXPECT_EQ(box, Box(Vec3(-50, 0, 0), Vec3(31, 8, 301)));
    list.GetBounds(box, true, true);
    EXPECT_EQ(box, Box(Vec3(-50, 0, 0), Vec3(100, 8, 301)));
}

TEST_F(SceneObjectListTest, MoveAllLeavesAttachedObjectsToTheirHosts)
{
    TestObject* deck = Add("deck");
    TestObject* stairs = Add("stairs");
    // If the list moved both, an attached object would be shifted twice, once by itself and once
    // by its host. The test objects do not carry what is attached to them, so the stairs simply
    // stay where they were.
    stairs->host = deck;
    TestObject* outsideHost = Make("outside");
    TestObject* gate = Add("gate");
    gate->host = outsideHost;
    for (TestObject* object : {deck, stairs, gate})
        object->transform.TranslateXYZ(1, 2, 3);

    list.MoveAll(Vec3(10, 0, -5));
    // All three start at (1, 2, 3), and the move by (10, 0, -5) gives (11, 2, -2).
    Matrix moved;
    moved.TranslateXYZ(11, 2, -2);
    Matrix still;
    still.TranslateXYZ(1, 2, 3);
    EXPECT_EQ(deck->transform, moved);
    EXPECT_EQ(stairs->transform, still) << "its host in the list moves it";
    EXPECT_EQ(gate->transform, moved) << "its host is not in the list";
}

} // namespace
