// The base of every scene object: its state at construction, its class test, the transforms that start from the
// matrix handed in, selection with groups, the parent handle through save, load and remapping, change
// notification, the neutral point operations and the default property list.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/MemoryDataStream.h"
#include "support/FatalError.h"
#include "tests/app/document/MemoryText.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

// An object that overrides only what the base leaves to every class.
class PlainObject : public Object
{
public:
    explicit PlainObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return transform; }
    void SetTransform(const Matrix& matrix) override { transform = matrix; }

    // The centre is ((-2 + 6) / 2, (0 + 10) / 2, (4 + 8) / 2), which is (2, 5, 6), the position a
    // new object is expected to report.
    Box bounds{Vec3(-2, 0, 4), Vec3(6, 10, 8)};
    Matrix transform;
};

// A start matrix that is neither the identity nor a plain translation.
Matrix StartMatrix()
{
    Matrix start;
    start.RotateY(0.3f);
    // The scale differs on each axis and follows a turn, so a transform that works in the wrong
    // order or ignores the start matrix gives a visibly different result.
    start.ScaleXYZ(1.5f, 2.0f, 0.5f);
    start.TranslateXYZ(10.0f, -3.0f, 7.0f);
    return start;
}

// Compares element by element with a tolerance, for results that reach the same matrix by other
// arithmetic and may differ by rounding.
void ExpectNear(const Matrix& actual, const Matrix& expected)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.At(r, c), expected.At(r, c), 1e-4f) << "row " << r << " column " << c;
    }
}

using ObjectTest = ObjectFixture;

TEST_F(ObjectTest, ANewObjectIsPersistentLitUnselectedAndWithoutParent)
{
    PlainObject object(ObjectHandle(7, 1234));
    // 0x2C has the bits 0x20, 0x08 and 0x04 set, and the three HasFlag checks below name the flags
    // expected in a new object.
    EXPECT_EQ(object.GetFlags(), 0x2Cu);
    EXPECT_FALSE(object.IsSelected());
    EXPECT_FALSE(object.IsDirty());
    EXPECT_TRUE(object.HasFlag(Object::kFlagReceivesLightmaps));
    EXPECT_TRUE(object.HasFlag(Object::kFlagCastsShadows));
    EXPECT_TRUE(object.HasFlag(Object::kFlagPersistent));
    EXPECT_EQ(object.GetEditCounter(), 0);
    EXPECT_FALSE(object.IsBeingEdited());
    // Index -1 with magic 0 is the handle of no parent; it is also what SaveWritesTheParentHandle
    // expects in the file.
    EXPECT_EQ(object.GetParent(), ObjectHandle(-1, 0));
    EXPECT_EQ(object.handle, ObjectHandle(7, 1234));
    EXPECT_TRUE(object.IsTopLevel());

    EXPECT_EQ(object.GetUpdatePriority(), 0x0E000000u);
    EXPECT_EQ(object.GetRenderPriority(), 0x07000000u);
    EXPECT_EQ(object.GetUpdateBand(), 0x0E000000u);
    EXPECT_EQ(object.GetRenderBand(), 0x07000000u);
    // The setter may be called on any object, but the base discards the value; a class that wants
    // another priority has to override the getter.
    object.SetUpdatePriority(0x01020304u);
    EXPECT_EQ(object.GetUpdatePriority(), 0x0E000000u) << "the base priorities are fixed";

    EXPECT_TRUE(object.IsSceneObject());
    EXPECT_FALSE(object.IsTerrain());
    EXPECT_FALSE(object.IsAttached());
    EXPECT_EQ(object.GetHost(), nullptr);
    EXPECT_EQ(object.ModifiesTerrain(), 0);
    EXPECT_EQ(object.GetClassId(), ClassIds::Object);
    EXPECT_STREQ(object.GetClassName(), "Object");
    EXPECT_EQ(object.GetSize(), Vec3(1, 1, 1));
    EXPECT_EQ(object.GetAngle(), 0.0f);
    EXPECT_EQ(object.GetPosition(), Vec3(2, 5, 6)) << "the centre of the bounds";
    ScreenRect rect;
    EXPECT_FALSE(object.GetScreenRect(rect));
    MemoryDataStream lighting;
    // An empty stream is enough for success, so an object without lighting data of its own does
    // not make loading fail.
    EXPECT_TRUE(object.LoadLighting(lighting));
}

TEST_F(ObjectTest, BandsAreTheTopByteOfThePriorities)
{
    TestObject* object = Make("a");
    object->updatePriority = 0x0D123456u;
    // The lower bytes hold set bits on purpose: 0xFF00FF00 must give 0xFF000000, with nothing of
    // the second 0xFF left over. The bands are taken from the values this class reports, not from
    // the fixed ones of the base.
    object->renderPriority = 0xFF00FF00u;
    EXPECT_EQ(object->GetUpdateBand(), 0x0D000000u);
    EXPECT_EQ(object->GetRenderBand(), 0xFF000000u);
}

TEST_F(ObjectTest, IsKindOfHoldsForItsOwnAndItsAncestorsIdsOnly)
{
    PlainObject plain(ObjectHandle(1, 1));
    TestObject* object = Make("object");
    TestGroup* group = Make<TestGroup>("group");
    const int count = ClassRegistry::Get().GetCount();
    // The test classes are registered behind the program's own; if they were missing, the loop
    // would not reach their ids.
    ASSERT_GT(count, ClassTable::kClassCount);
    // The count itself is included because an id is one more than the index of its entry. The
    // values -1 and 0 lie below the first id and must match no class.
    for (int id = -1; id <= count; ++id) {
        SCOPED_TRACE(id);
        // Object and Control are both ancestors of every class tried here, so these two ids hold
        // for all three objects.
        const bool base = id == ClassIds::Object || id == ClassIds::Control;
        EXPECT_EQ(plain.IsKindOf(id), base);
        EXPECT_EQ(object->IsKindOf(id), base || id == TestObject::classId);
        // TestGroup answers to the group id as well as to that of TestObject, which is what makes
        // it count as a group in the selection tests.
        EXPECT_EQ(group->IsKindOf(id),
                  base || id == TestObject::classId || id == TestGroup::classId || id == ClassIds::Group);
    }
}

TEST_F(ObjectTest, RotateByTwoAnglesEqualsRotateByTheirSum)
{
    PlainObject split(ObjectHandle(1, 1));
    PlainObject whole(ObjectHandle(2, 2));
    const Vec3 centre(3.0f, 1.0f, -2.0f);
    const struct
    {
        float angle;
        float extra;
    } cases[] = {{0.4f, 0.7f}, {-1.0f, 2.5f}, {3.0f, 0.0f}, {0.0f, -0.25f}};
    for (const auto& c : cases) {
        // The third argument differs between the two calls, (9, 9, 9) against zero, and must have
        // no influence. The angles are added first, for example 0.4 + 0.7 = 1.1, so both objects
        // go through the same arithmetic and can be compared exactly.
        split.Rotate(StartMatrix(), centre, Vec3(9, 9, 9), c.angle, c.extra);
        whole.Rotate(StartMatrix(), centre, Vec3(), c.angle + c.extra, 0.0f);
        EXPECT_EQ(split.transform, whole.transform) << c.angle << " + " << c.extra;
    }
}

TEST_F(ObjectTest, RotateTurnsTheWorldPointsAboutTheCentre)
{
    PlainObject object(ObjectHandle(1, 1));
    const Vec3 centre(3.0f, 1.0f, -2.0f);
    const float angle = 0.9f;
    object.Rotate(StartMatrix(), centre, Vec3(), angle, 0.2f);
    // Judge: every point placed by the start matrix, turned about the vertical line through the centre.
    Matrix turn;
    turn.RotateY(angle + 0.2f);
    for (const Vec3& local : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 2, -3), Vec3(-4, 1, 5)}) {
        const Vec3 world = local.TransformCoord(StartMatrix());
        // Reaches the expected point without the matrix under test: the centre is moved to the
        // origin, the point is turned there, and the centre is added back.
        const Vec3 expected = (world - centre).TransformCoord(turn) + centre;
        const Vec3 actual = local.TransformCoord(object.transform);
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
        EXPECT_NEAR(actual.y, world.y, 1e-4f) << "a turn about the vertical keeps the height";
    }
}

TEST_F(ObjectTest, ScaleStretchesAboutTheCentre)
{
    PlainObject object(ObjectHandle(1, 1));
    const Vec3 centre(3.0f, 1.0f, -2.0f);
    object.Scale(StartMatrix(), centre, Vec3(), Vec3(2.0f, 0.5f, 1.0f), Vec3(0.5f, 0.0f, -0.5f));
    for (const Vec3& local : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 2, -3)}) {
        const Vec3 world = local.TransformCoord(StartMatrix());
        const Vec3 d = world - centre;
        // The factor and the extra are added per axis: 2.0 + 0.5 = 2.5, 0.5 + 0 = 0.5 and 1.0 -
        // 0.5 = 0.5. A point at (2, 4, 6) from the centre therefore ends at (5, 2, 3) from it. The
        // stretch follows the world axes, after the start matrix has placed the point.
        const Vec3 expected = centre + Vec3(d.x * 2.5f, d.y * 0.5f, d.z * 0.5f);
        const Vec3 actual = local.TransformCoord(object.transform);
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }
}

TEST_F(ObjectTest, TransformsStartFromTheMatrixHandedInNeverFromTheCurrentOne)
{
    PlainObject object(ObjectHandle(1, 1));
    Matrix moved = StartMatrix();
    moved.Translate(Vec3(5, 0, -1));
    // Called every frame of a drag with the change so far: the result does not pile up.
    for (int frame = 0; frame < 3; ++frame) {
        // Pushes the current transform away before each call, so a Move that built on it would be
        // off by at least 100 on every axis.
        object.transform.TranslateXYZ(100.0f, 100.0f, 100.0f);
        // The last argument is the whole change since the drag began. The second one, (1, 2, 3),
        // leaves no trace in the expected matrix.
        object.Move(StartMatrix(), Vec3(1, 2, 3), Vec3(5, 0, -1));
        EXPECT_EQ(object.transform, moved);
    }
    object.transform.RotateY(1.0f);
    // A turn by 0 has to bring back the start matrix and discard the turn made on the line above.
    object.Rotate(StartMatrix(), Vec3(), Vec3(), 0.0f, 0.0f);
    ExpectNear(object.transform, StartMatrix());
    object.transform.ScaleXYZ(3.0f, 3.0f, 3.0f);
    // Factor 1 plus extra 0 is no stretch at all, but going to the centre (4, 4, 4) and back may
    // round, hence the comparison with a tolerance.
    object.Scale(StartMatrix(), Vec3(4, 4, 4), Vec3(), Vec3(1, 1, 1), Vec3(0, 0, 0));
    ExpectNear(object.transform, StartMatrix());
}

TEST_F(ObjectTest, SelectingTellsTheSceneOnlyWhenTheStateChanges)
{
    TestObject* object = Make("a");
    object->SetSelected(true);
    EXPECT_TRUE(object->IsSelected());
    EXPECT_EQ(host.selectionChanges, 1);
    object->SetSelected(true);
    EXPECT_EQ(host.selectionChanges, 1) << "already selected: nothing happens";
    object->SetSelected(false);
    EXPECT_FALSE(object->IsSelected());
    EXPECT_EQ(host.selectionChanges, 2);
    object->SetSelected(false);
    EXPECT_EQ(host.selectionChanges, 2);
    // The flags are back at their initial value, so selecting and deselecting leaves nothing
    // behind, not even the dirty flag.
    EXPECT_EQ(object->GetFlags(), 0x2Cu);
}

TEST_F(ObjectTest, SelectingAMemberSelectsItsGroup)
{
    TestGroup* outer = Make<TestGroup>("outer");
    TestGroup* group = Make<TestGroup>("group");
    TestObject* member = Make("member");
    TestObject* other = Make("other");
    // Builds the chain member, group, outer, with other as a second member of the inner group.
    group->SetParent(outer);
    member->SetParent(group);
    other->SetParent(group);

    member->SetSelected(true);
    EXPECT_TRUE(group->IsSelected());
    EXPECT_TRUE(outer->IsSelected()) << "groups nest";
    EXPECT_FALSE(other->IsSelected()) << "the other members are not selected by it";
    // One change each for the member, its group and the outer group.
    EXPECT_EQ(host.selectionChanges, 3);

    other->SetSelected(true);
    // Only the member itself adds to the count, because the walk upwards finds a group that is
    // already in the wanted state.
    EXPECT_EQ(host.selectionChanges, 4) << "the group is already selected";

    // One member leaving is enough to deselect both groups, although the other member was selected
    // just before.
    member->SetSelected(false);
    EXPECT_FALSE(group->IsSelected());
    EXPECT_FALSE(outer->IsSelected());
}

TEST_F(ObjectTest, OnlyAGroupParentFollowsTheSelection)
{
    TestObject* container = Make("container");
    TestObject* member = Make("member");
    // The container is a plain object and not a kind of group, so being a parent alone does not
    // pass the selection on.
    member->SetParent(container);
    member->SetSelected(true);
    EXPECT_FALSE(container->IsSelected());
}

TEST_F(ObjectTest, SelectionToleratesAParentThatIsGoneOrACycle)
{
    TestGroup* gone = Make<TestGroup>("gone");
    TestObject* member = Make("member");
    member->SetParent(gone);
    // The member keeps the handle of the deleted group. Since the parent is held by handle and not
    // by pointer, selecting has to cope with one that no longer leads to an object.
    table.DeleteObject(gone);
    member->SetSelected(true);
    EXPECT_TRUE(member->IsSelected());

    // Two groups that name each other as parent (a damaged file): selection still ends.
    TestGroup* a = Make<TestGroup>("a");
    TestGroup* b = Make<TestGroup>("b");
    a->SetParent(b);
    b->SetParent(a);
    // From a the selection goes to b, whose parent is a again. By then a is selected already, so
    // there is no further change to pass on.
    a->SetSelected(true);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    b->SetSelected(false);
    EXPECT_FALSE(a->IsSelected());
}

TEST_F(ObjectTest, SaveWritesTheParentHandle)
{
    TestObject* object = Make("a");
    MemoryText none;
    object->Save(none.out);
    EXPECT_EQ(none.Rewind(), "Index=-1\nMagic=0\n");

    TestGroup* group = Make<TestGroup>("group");
    object->SetParent(group);
    // The parent is remembered by its handle, and the same two numbers appear in the saved text.
    EXPECT_EQ(object->GetParent(), group->handle);
    EXPECT_FALSE(object->IsTopLevel());
    MemoryText some;
    object->Save(some.out);
    EXPECT_EQ(some.Rewind(),
              "Index=" + std::to_string(group->handle.Index) + "\nMagic=" + std::to_string(group->handle.Magic) + "\n");
    // A null parent is allowed and puts the handle back to (-1, 0).
    object->SetParent(nullptr);
    EXPECT_EQ(object->GetParent(), ObjectHandle(-1, 0));
}

TEST_F(ObjectTest, ARecordWithoutAParentReadsZeroesMarksDirtyAndResolvesToNone)
{
    TestObject* object = Make("a");
    MemoryText text;
    // The record starts with a key of the derived class and has no Index or Magic, so the base
    // must look for its keys without consuming this one.
    text.out.WriteString("Name", "tree");
    text.Rewind();
    object->Load(text.in);
    // A missing parent is not the same as a saved empty one: it reads (0, 0), whereas a saved one
    // reads (-1, 0).
    EXPECT_EQ(object->GetParent(), ObjectHandle(0, 0)) << "each missing word reads 0";
    EXPECT_TRUE(object->IsDirty());
    EXPECT_EQ(text.reading.Tell(), 0u) << "the class's own key is still next";
    // References are resolved in a second step after loading, and a handle for which the stream
    // knows no object becomes no parent.
    object->ResolveReferences(text.in);
    EXPECT_EQ(object->GetParent(), ObjectHandle(-1, 0));
}

TEST_F(ObjectTest, ResolveReferencesMapsTheSavedParentToTheLoadedObject)
{
    TestGroup* group = Make<TestGroup>("group");
    TestObject* member = Make("member");
    MemoryText text;
    ObjectHandle(41, 9001).Save(text.out);
    // Two parent records stand one after the other: the member reads the first, the stranger the
    // second. Only the first gets a mapping below.
    ObjectHandle(42, 9002).Save(text.out);
    text.Rewind();
    // Ties the handle in the file to the object created for it, whose own handle is a different
    // one.
    text.in.AddRemap(ObjectHandle(41, 9001), group);

    member->Load(text.in);
    // After Load the parent is still the handle from the file, so it must not be used to find an
    // object until ResolveReferences has run.
    EXPECT_EQ(member->GetParent(), ObjectHandle(41, 9001));
    member->ResolveReferences(text.in);
    EXPECT_EQ(member->GetParent(), group->handle);

    TestObject* stranger = Make("stranger");
    stranger->Load(text.in);
    stranger->ResolveReferences(text.in);
    EXPECT_EQ(stranger->GetParent(), ObjectHandle(-1, 0)) << "a parent that was not in the block";
}

TEST_F(ObjectTest, UpdateIfDirtyTellsTheSceneOnce)
{
    TestObject* object = Make("a");
    object->UpdateIfDirty();
    EXPECT_TRUE(host.changed.empty());
    object->SetDirty();
    EXPECT_TRUE(object->IsDirty());
    // The first call reports the change and clears the flag, so the second has nothing to tell.
    object->UpdateIfDirty();
    object->UpdateIfDirty();
    ASSERT_EQ(host.changed.size(), 1u);
    EXPECT_EQ(host.changed[0], object);
    EXPECT_FALSE(object->IsDirty());
    object->SetDirty();
    // Clearing the flag drops the change without telling the scene, which is why the count stays
    // at 1.
    object->ClearDirty();
    object->UpdateIfDirty();
    EXPECT_EQ(host.changed.size(), 1u);
}

TEST_F(ObjectTest, WithoutAnOutlineThePointOperationsAnswerNeutralValues)
{
    PlainObject plain(ObjectHandle(1, 1));
    Object* object = &plain;
    EXPECT_EQ(object->GetShape(), nullptr);
    EXPECT_EQ(object->GetNumPoints(), 0);
    EXPECT_EQ(object->GetMinPoints(), 0);
    // Index 0 is already out of range for an object without points, so these calls also show that
    // a bad index is tolerated.
    EXPECT_FALSE(object->IsPointSelected(0));
    EXPECT_EQ(object->GetPoint(0), Vec3(0, 0, 0));
    EXPECT_FALSE(object->SetPoint(0, Vec3(1, 2, 3), true));
    EXPECT_FALSE(object->DeletePoint(0, true));
    EXPECT_EQ(object->CopyPoint(0), nullptr);
    RayQuery query(Vec3(0, 10, 0), Vec3(0, -10, 0), RayQuery::kEverything);
    // The answer -1 means that no point was inserted.
    EXPECT_EQ(object->InsertPointAt(query, 0), -1);
    // These calls return nothing; they only have to do no harm, and the three hit tests have to
    // leave the query without a hit.
    object->InsertPoint(0, ShapePoint{}, true);
    object->SetPointSelected(0, true);
    object->ClearPointSelection();
    object->HitTestPoints(query);
    object->HitTestOutline(query);
    object->HitTestSegments(query);
    EXPECT_FALSE(query.HasHit());
    ScreenRect rect;
    EXPECT_FALSE(object->GetPointScreenRect(0, rect));
    EXPECT_TRUE(object->PointsMoveInPlane());
    EXPECT_FALSE(object->PointsMoveVertically());
}

TEST_F(ObjectTest, EditsNest)
{
    TestObject* object = Make("a");
    object->BeginEdit(1);
    // The edit state is a counter: two begins need two ends, whatever argument they were given.
    object->BeginEdit(0);
    EXPECT_TRUE(object->IsBeingEdited());
    object->EndEdit();
    EXPECT_TRUE(object->IsBeingEdited());
    object->EndEdit();
    EXPECT_FALSE(object->IsBeingEdited());
}

// Keeps what the factory was asked for, so the test can read it back from the panel it receives.
class RecordedPanel : public PropertyPanel
{
public:
    RecordedPanel(int id, size_t count) : classId(id), selectionSize(count) {}
    int classId;
    size_t selectionSize;
};

TEST_F(ObjectTest, CreatePanelAsksTheInstalledFactory)
{
    TestObject* object = Make("a");
    std::vector<Object*> selection{object};
    // No factory is installed yet, and callers have to expect null in that case.
    EXPECT_EQ(object->CreatePanel(selection), nullptr) << "no interface layer: no panel";

    struct RecordingFactory : PropertyPanelFactory
    {
        std::unique_ptr<PropertyPanel> CreateForObjects(int classId, const std::vector<Object*>& objects) override
        {
            return std::make_unique<RecordedPanel>(classId, objects.size());
        }
    } factory;
    // Declared outside the block so that the panel outlives the installed factory, which is taken
    // out again at the closing brace.
    std::unique_ptr<PropertyPanel> panel;
    {
        ScopedInstall<PropertyPanelFactory> install(&factory);
        panel = object->CreatePanel(selection);
    }
    ASSERT_NE(panel, nullptr);
    // The cast holds because the recording factory makes no other kind of panel. The id is that of
    // the object's actual class, not of Object.
    EXPECT_EQ(static_cast<RecordedPanel&>(*panel).classId, TestObject::classId);
    EXPECT_EQ(static_cast<RecordedPanel&>(*panel).selectionSize, 1u);
}

TEST_F(ObjectTest, ObjectsDefaultListIsItsAddTitle)
{
    Object::InitClass();
    // The second call must not add the title again, since the list belongs to the class and not to
    // an object.
    Object::InitClass();
    const PropList& list = Object::DefaultProps();
    ASSERT_EQ(list.GetCount(), 1) << "built once";
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(list[0].type, Prop::kTypeTitle);
    EXPECT_EQ(list[0].value, "Add Object");
    EXPECT_EQ(list[0].params, "");
    EXPECT_EQ(list[0].label, "");
    // The program's class initialisation reaches it through the Object row.
    EXPECT_TRUE(ClassTable::GetEntries()[ClassIds::Object - 1].GetClassId() == ClassIds::Object);
    // Entries are stored by class id minus one, because the ids start at 1.
    EXPECT_FALSE(ClassTable::GetEntries()[ClassIds::Object - 1].CanCreate()) << "abstract";
}

// ---- Merging the properties of a selection

Prop Value(int id, const char* value, uint32_t type = Prop::kTypeString)
{
    // Parameters and label stay empty, so two records can differ only in id, value and type.
    return Prop(id, value, type, "", "");
}

class MergeTest : public ObjectFixture
{
protected:
    TestObject* WithProps(const char* name, std::vector<Prop> records)
    {
        TestObject* object = Make(name);
        // Fills the list that the test object hands out as its properties, which is what
        // MergeProps collects from each selected object.
        for (const Prop& prop : records)
            object->props.Add(prop);
        return object;
    }
    std::vector<std::string> Values(const PropList& list)
    {
        std::vector<std::string> values;
        for (const Prop& prop : list)
            values.push_back(prop.value);
        return values;
    }
};

TEST_F(MergeTest, ValuesThatDifferMergeToEmptyAndNoValueTakesTheOther)
{
    // By position: 1 against 2 differs and becomes empty, (NOSEL) against 2 takes the 2, x against
    // x stays, two (NOSEL) show empty, and 7 against (NOSEL) keeps the 7.
    const std::vector<Object*> selection{
        WithProps("a", {Value(1, "1"), Value(2, "(NOSEL)"), Value(3, "x"), Value(4, "(NOSEL)"), Value(5, "7")}),
        WithProps("b", {Value(1, "2"), Value(2, "2"), Value(3, "x"), Value(4, "(NOSEL)"), Value(5, "(NOSEL)")}),
    };
    PropList merged;
    Object::MergeProps(selection, merged);
    EXPECT_EQ(Values(merged), (std::vector<std::string>{"", "2", "x", "", "7"}));
}

TEST_F(MergeTest, ADifferenceStaysEmptyWhateverFollows)
{
    // The first two values differ, so the result is empty from b on. Neither the empty value of c
    // nor the 1 of d, which equals the first value, may bring one back. An emptied entry is thus
    // not the same as (NOSEL), which would take the next value.
    const std::vector<Object*> selection{
        WithProps("a", {Value(1, "1")}),
        WithProps("b", {Value(1, "2")}),
        WithProps("c", {Value(1, "")}),
        WithProps("d", {Value(1, "1")}),
    };
    PropList merged;
    Object::MergeProps(selection, merged);
    EXPECT_EQ(Values(merged), (std::vector<std::string>{""}));

    const std::vector<Object*> one{WithProps("e", {Value(1, "(NOSEL)"), Value(2, "5")})};
    // The list still holds the one entry of the previous merge and now has two, so each call
    // replaces the content and does not append.
    Object::MergeProps(one, merged);
    EXPECT_EQ(Values(merged), (std::vector<std::string>{"", "5"})) << "a lone (NOSEL) shows empty";

    // An empty selection leaves an empty list, not the result of the call before.
    Object::MergeProps({}, merged);
    EXPECT_TRUE(merged.IsEmpty());
}

TEST_F(MergeTest, ListsOfAnotherLengthOrTypeAreLoggedAndMergedAsFarAsTheyGo)
{
    LogCapture log;
    // The first object sets the expected length of 3. The second is compared at positions 1 and 2,
    // where the type and the value of 2 disagree, and the 3 stays as it was. The third turns
    // position 1 empty, 1 against 4, and its fourth property is left out.
    const std::vector<Object*> selection{
        WithProps("a", {Value(1, "1"), Value(2, "2"), Value(3, "3")}),
        WithProps("b", {Value(1, "1"), Value(2, "9", Prop::kTypeNumber)}),
        WithProps("c", {Value(1, "4"), Value(2, "2"), Value(3, "3"), Value(4, "4")}),
    };
    PropList merged;
    EXPECT_NO_THROW(Object::MergeProps(selection, merged));
    EXPECT_EQ(Values(merged), (std::vector<std::string>{"", "", "3"}));
    // The length is reported before the properties of that object are compared, so for the second
    // object the count comes first and the type after it.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Class TestObject: GetProps() returned 2, expected 3",
                               "Class TestObject: Inconsistent property types",
                               "Class TestObject: GetProps() returned 4, expected 3",
                           }));
}

TEST_F(MergeTest, ATypeOutsideTheKnownOnesIsFatal)
{
    for (uint32_t type : {17u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        // One object is enough: the type is checked even where there is nothing to compare it
        // with. The valid first record shows that later ones are checked too.
        const std::vector<Object*> selection{WithProps("a", {Value(1, "1"), Value(2, "1", type)})};
        PropList merged;
        try {
            Object::MergeProps(selection, merged);
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalError& error) {
            // The message prints the type as a signed number, so 0xFFFFFFFF appears as -1.
            EXPECT_EQ(std::string(error.what()), "Invalid property type " + std::to_string(static_cast<int>(type)));
        }
        // Takes back the terminating state after the fatal error, so that the next pass and the
        // tests that follow do not start in it.
        Program::SetTerminating(false);
    }
}

} // namespace
