// The undo actions of the document on a scene: selections and what they do to the document flags, deletion with
// dependents, creation and paste, point deletion, the order commands, actions whose objects have gone, and the
// deletion of the objects an action alone holds when it is trimmed from the stack.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/undo/CreateAction.h"
#include "app/document/undo/DeleteAction.h"
#include "app/document/undo/DeletePointsAction.h"
#include "app/document/undo/PasteAction.h"
#include "app/document/undo/ReorderAction.h"
#include "app/document/undo/SculptOrderAction.h"
#include "app/document/undo/SelectAction.h"
#include "app/document/undo/SelectPointsAction.h"
#include "core/base/ClassTable.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

using Objects = std::vector<Object*>;

// The order tests build their scene with Band and then look at it from two sides: Priorities reads
// the numbers stored in the objects, RenderNames the order in which the scene lists them.
class UndoActionsTest : public SceneFixture
{
protected:
    // Objects in the order band with these render priorities, named r0, r1 ...
    std::vector<TestObject*> Band(const std::vector<uint32_t>& offsets)
    {
        std::vector<TestObject*> band;
        for (size_t i = 0; i < offsets.size(); ++i) {
            TestObject* object = Make("r" + std::to_string(i));
            // Render and update priority start out equal, so a test can move one order and compare
            // it with a known start. Offsets {5, 9, 20} give kOrderBand + 5, + 9 and + 20.
            object->renderPriority = Scene::kOrderBand + offsets[i];
            object->updatePriority = Scene::kOrderBand + offsets[i];
            scene->AddObject(object);
            band.push_back(object);
        }
        // Committed once, after the whole band is in, so that the order can be read right away.
        scene->CommitChanges(true);
        return band;
    }
    std::vector<std::string> RenderNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            names.push_back(static_cast<TestObject*>(scene->GetObjects().GetRenderObject(i))->name);
        return names;
    }
    static std::vector<uint32_t> Priorities(const std::vector<TestObject*>& objects)
    {
        std::vector<uint32_t> priorities;
        for (const TestObject* object : objects)
            priorities.push_back(object->renderPriority - Scene::kOrderBand);
        return priorities;
    }
};

// ---- Selection

TEST_F(UndoActionsTest, SetSelectionRecordsOneStepOnlyWhenTheSelectionChanged)
{
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    // Select leaves no undo step by itself, which is why the stack is still empty below.
    scene->Select({a});
    Objects before = Selection();
    // The argument is the selection as it was before the change, not the one wanted. Here it
    // equals the current selection, so there is nothing to record.
    scene->SetSelection(before);
    EXPECT_FALSE(app.GetUndoName().has_value());

    // The object is selected directly first; SetSelection then compares {a} from before with {a,
    // b} now and records the difference.
    b->SetSelected(true);
    scene->SetSelection(before);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Select"));
    EXPECT_EQ(Selection(), Objects({a, b}));
    EXPECT_FALSE(scene->IsModified());

    app.Undo();
    EXPECT_EQ(Selection(), Objects({a}));
    app.Redo();
    EXPECT_EQ(Selection(), Objects({a, b}));
    EXPECT_FALSE(scene->IsModified());
    // Undo and redo move along the stack without adding to it.
    EXPECT_EQ(app.GetUndoStack().GetCount(), 1);
}

TEST_F(UndoActionsTest, UndoOfASelectionMakesTheMoveToolCurrent)
{
    TestObject* a = Add("a");
    scene->SetTool(ClassIds::RotateTool);
    a->SetSelected(true);
    // The previous selection is empty and a is selected by now, so this records a step from {} to
    // {a}.
    scene->SetSelection({});
    app.Undo();
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
}

TEST_F(UndoActionsTest, SelectAllWithEverythingSelectedRecordsNothingAndSkipsHiddenClasses)
{
    TestObject* a = Add("a");
    TestOutline* hidden = Add<TestOutline>("hidden");
    scene->GetObjects().SetClassHidden(TestOutline::classId, true);
    scene->SelectAll(true);
    EXPECT_EQ(Selection(), Objects({a}));
    EXPECT_EQ(app.GetUndoStack().GetCount(), 1);
    // The selection is already everything that can be selected, so the count stays at 1. Clearing
    // it afterwards is a change and brings the count to 2.
    scene->SelectAll(true);
    EXPECT_EQ(app.GetUndoStack().GetCount(), 1);
    scene->SelectAll(false);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(app.GetUndoStack().GetCount(), 2);
    (void)hidden;
}

TEST_F(UndoActionsTest, SelectAllInSubObjectModeSelectsThePointsOfTheSelectedObjects)
{
    TestOutline* shape = Add<TestOutline>("shape");
    shape->SetPoints(4);
    scene->Select({shape});
    scene->SetSubObjectMode(true);
    // In this mode the object selection is only the source of the points: the shape has four, and
    // all four become selected.
    scene->SelectAll(true);
    std::vector<ControlPointRef> points;
    scene->GetSelectedPoints(points);
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Select"));
    app.Undo();
    // The vector still holds four points from the earlier call; the call replaces its contents, so
    // empty here means none selected.
    scene->GetSelectedPoints(points);
    EXPECT_TRUE(points.empty());
    app.Redo();
    scene->GetSelectedPoints(points);
    EXPECT_EQ(points.size(), 4u);
    EXPECT_FALSE(scene->IsModified());
}

// ---- Deletion

TEST_F(UndoActionsTest, DeleteSelectionRemovesTheObjectsAndUndoRestoresTheirDependents)
{
    TestObject* a = Add("a");
    TestObject* stairs = Add("stairs");
    TestObject* c = Add("c");
    TestObject* excluded = Add("excluded");
    excluded->SetFlag(Object::kFlagExcluded, true);
    a->dependents = {stairs};
    // Both are selected, but the excluded one survives the deletion. The unselected stairs go
    // along with a as its dependent.
    scene->Select({a, excluded});
    scene->DeleteSelection();
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Delete"));
    EXPECT_EQ(Names(), std::vector<std::string>({"c", "excluded"}));
    EXPECT_TRUE(scene->IsModified());
    // The dependents were those reported at construction.
    a->dependents.clear();
    app.Undo();
    // The restored objects return to their old places, ahead of c, rather than to the end of the
    // list.
    EXPECT_EQ(Names(), std::vector<std::string>({"a", "stairs", "c", "excluded"}));
    app.Redo();
    EXPECT_EQ(Names(), std::vector<std::string>({"c", "excluded"}));
    (void)c;
}

TEST_F(UndoActionsTest, DeleteInSubObjectModeWithNoPointSelectedDeletesTheObjectsAndLeavesTheMode)
{
    TestOutline* shape = Add<TestOutline>("shape");
    shape->SetPoints(4);
    scene->Select({shape});
    scene->SetSubObjectMode(true);
    // With no point selected there is nothing to delete on the points, so the command falls back
    // to the selected object and switches the mode off.
    scene->DeleteSelection();
    EXPECT_FALSE(scene->IsSubObjectMode());
    EXPECT_FALSE(scene->HasObject(shape));
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Delete"));
}

TEST_F(UndoActionsTest, AnActionTrimmedFromTheStackDeletesItsObjectsLater)
{
    TestObject* a = Add("a");
    // Resolving the handle tells whether the object is alive; the raw pointer cannot once it is
    // deleted.
    const ObjectHandle handle = a->handle;
    app.AddUndoAction(std::make_unique<DeleteAction>(Objects{a}, 5002));
    EXPECT_NE(handle.Resolve(), nullptr);
    // Undone: the objects are back, and dropping the action leaves them alone.
    app.Undo();
    // A new step after an undo discards the undone deletion. Its object is back in the scene and
    // belongs there, so nothing goes to the pending deletions.
    app.AddUndoAction(std::make_unique<SelectAction>(Objects{}, Objects{a}));
    EXPECT_NE(handle.Resolve(), nullptr);
    EXPECT_EQ(app.GetPendingDeletionCount(), 0);
    // Performed and trimmed: the objects it alone holds go to the deferred deletion.
    app.AddUndoAction(std::make_unique<DeleteAction>(Objects{a}, 5002));
    app.ClearUndo();
    // The handle stops resolving as soon as the action is dropped, while the object still waits as
    // pending until RunPendingDeletions.
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(app.GetPendingDeletionCount(), 1);
    app.RunPendingDeletions();
}

TEST_F(UndoActionsTest, AnActionWhoseObjectHasGoneSkipsIt)
{
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    app.AddUndoAction(std::make_unique<DeleteAction>(Objects{a, b}, 5002));
    // a dies outside the stack.
    app.DeleteObject(a);
    app.Undo();
    EXPECT_EQ(Names(), std::vector<std::string>({"b"}));
    app.Redo();
    EXPECT_TRUE(Names().empty());
    app.ClearUndo();
    // With a gone, the redone deletion holds b alone, so clearing the stack leaves one pending
    // deletion.
    EXPECT_EQ(app.GetPendingDeletionCount(), 1);

    TestObject* c = Add("c");
    TestObject* d = Add("d");
    scene->Select({c});
    d->SetSelected(true);
    // Records a step from {c} to {c, d}. Once d is deleted, redoing it can select only c.
    scene->SetSelection({c});
    scene->DeleteObject(d, true);
    app.RunPendingDeletions();
    app.Undo();
    app.Redo();
    EXPECT_EQ(Selection(), Objects({c}));
}

TEST_F(UndoActionsTest, CreateSelectsTheNewObjectAndUndoRestoresThePreviousSelection)
{
    TestObject* a = Add("a");
    scene->Select({a});
    TestObject* created = Make("new");
    // Hidden on purpose: pushing the creation has to show the class again, or the new object would
    // stay out of sight.
    scene->GetObjects().SetClassHidden(TestObject::classId, true);
    // Selection() is read before the push, while it is still {a}; that is what undo brings back.
    app.AddUndoAction(std::make_unique<CreateAction>(Selection(), created, 5002));
    EXPECT_FALSE(scene->GetObjects().IsClassHidden(TestObject::classId));
    EXPECT_TRUE(scene->HasObject(created));
    EXPECT_EQ(Selection(), Objects({created}));
    scene->SetTool(ClassIds::RotateTool);
    app.Undo();
    EXPECT_FALSE(scene->HasObject(created));
    EXPECT_EQ(Selection(), Objects({a}));
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    // After the undo the action alone holds the object, so clearing the stack deletes it. The
    // handle is copied first because created can't be read afterwards.
    const ObjectHandle handle = created->handle;
    app.ClearUndo();
    EXPECT_EQ(handle.Resolve(), nullptr);
}

TEST_F(UndoActionsTest, PasteAddsThePastedObjectsSelectedAndAPasteNeverPushedDeletesThem)
{
    TestObject* a = Add("a");
    scene->Select({a});
    TestObject* p = Make("p");
    app.AddUndoAction(std::make_unique<PasteAction>(Selection(), Objects{p}));
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Paste"));
    EXPECT_EQ(Selection(), Objects({p}));
    app.Undo();
    EXPECT_EQ(Selection(), Objects({a}));
    EXPECT_FALSE(scene->HasObject(p));

    TestObject* q = Make("q");
    const ObjectHandle handle = q->handle;
    {
        // Leaves its block without being pushed. The object was never in the scene, so the
        // action's destructor has to give it up for deletion.
        PasteAction unused(Objects{}, Objects{q});
    }
    EXPECT_EQ(handle.Resolve(), nullptr);
}

// ---- Points

TEST_F(UndoActionsTest, DeletingTwoPointsOfAThreePointOutlineRemovesTheWholeObject)
{
    TestOutline* shape = Add<TestOutline>("shape");
    shape->SetPoints(3);
    // Two of three points would leave a single one, so the action takes the whole object out
    // instead. The points themselves stay untouched, which is why the count below is still 3.
    app.AddUndoAction(std::make_unique<DeletePointsAction>(
        std::vector<ControlPointRef>{ControlPointRef(shape, 0), ControlPointRef(shape, 2)}));
    EXPECT_FALSE(scene->HasObject(shape));
    EXPECT_EQ(shape->GetNumPoints(), 3);
    app.Undo();
    EXPECT_TRUE(scene->HasObject(shape));
    EXPECT_EQ(shape->Xs(), std::vector<float>({0, 1, 2}));
}

TEST_F(UndoActionsTest, DeletingPointsRemovesThemLastFirstAndUndoPutsThemBack)
{
    TestOutline* shape = Add<TestOutline>("shape");
    shape->SetPoints(6);
    shape->refuseIndex = 4;
    scene->Select({shape});
    scene->SetSubObjectMode(true);
    // The points are given out of order on purpose. Going from the highest index down, 4 is
    // refused, then 3 and 1 are removed, leaving {0, 2, 4, 5}. Removing 1 first would shift the
    // rest, and index 3 would then hit the point with x = 4.
    scene->SelectPoints({ControlPointRef(shape, 1), ControlPointRef(shape, 4), ControlPointRef(shape, 3)});
    scene->DeleteSelection();
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Delete"));
    // Point 4 was refused and stays.
    EXPECT_EQ(shape->Xs(), std::vector<float>({0, 2, 4, 5}));
    EXPECT_GE(shape->shapeChanges, 1);
    app.Undo();
    EXPECT_EQ(shape->Xs(), std::vector<float>({0, 1, 2, 3, 4, 5}));
    app.Redo();
    EXPECT_EQ(shape->Xs(), std::vector<float>({0, 2, 4, 5}));
}

// ---- Order

TEST_F(UndoActionsTest, BringToTopOfObjectsAlreadyOnTopInOrderRecordsNothing)
{
    std::vector<TestObject*> band = Band({1, 2, 3});
    scene->Select({band[2]});
    // r2 is last already and the renumbering would give 1, 2, 3 again, so no priority changes and
    // no step is recorded.
    scene->BringToTop();
    EXPECT_FALSE(app.GetUndoName().has_value());
    // All or none selected: nothing either.
    scene->Select({band[0], band[1], band[2]});
    scene->BringToTop();
    scene->SelectNone();
    scene->SendToBottom();
    EXPECT_FALSE(app.GetUndoName().has_value());
}

TEST_F(UndoActionsTest, BringToTopWithGapsRecordsTheRenumbering)
{
    std::vector<TestObject*> band = Band({5, 9, 20});
    scene->Select({band[2]});
    // The order stays as it is, but 5, 9, 20 become 1, 2, 3. Changed numbers are enough for a
    // step, and undo restores the gaps.
    scene->BringToTop();
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Bring to Top"));
    EXPECT_EQ(Priorities(band), std::vector<uint32_t>({1, 2, 3}));
    app.Undo();
    EXPECT_EQ(Priorities(band), std::vector<uint32_t>({5, 9, 20}));
}

TEST_F(UndoActionsTest, ReorderUndoAndRedoRestoreThePrioritiesAndTheRenderOrder)
{
    std::vector<TestObject*> band = Band({1, 2, 3, 4});
    TestObject* other = Make("other");
    // This object has the default priority and is drawn after the band. Bringing to the top moves
    // objects within the band only, so it stays last throughout.
    other->renderPriority = Object::kDefaultRenderPriority;
    scene->AddObject(other, true);
    scene->Select({band[0], band[2]});
    scene->BringToTop();
    // The unselected objects are numbered first and both groups keep their inner order: r1 = 1, r3
    // = 2, r0 = 3, r2 = 4.
    EXPECT_EQ(Priorities(band), std::vector<uint32_t>({3, 1, 4, 2}));
    EXPECT_EQ(RenderNames(), std::vector<std::string>({"r1", "r3", "r0", "r2", "other"}));
    app.Undo();
    EXPECT_EQ(Priorities(band), std::vector<uint32_t>({1, 2, 3, 4}));
    EXPECT_EQ(RenderNames(), std::vector<std::string>({"r0", "r1", "r2", "r3", "other"}));
    app.Redo();
    EXPECT_EQ(RenderNames(), std::vector<std::string>({"r1", "r3", "r0", "r2", "other"}));

    scene->Select({band[3]});
    // Starts from the redone order r1, r3, r0, r2: r3 moves to the front and the others keep their
    // sequence.
    scene->SendToBottom();
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Send to Bottom"));
    EXPECT_EQ(RenderNames(), std::vector<std::string>({"r3", "r1", "r0", "r2", "other"}));
    EXPECT_TRUE(scene->IsModified());
}

TEST_F(UndoActionsTest, SculptOrderWorksOnTheUpdatePriorities)
{
    std::vector<TestObject*> band = Band({1, 2, 3});
    scene->Select({band[0]});
    scene->SculptToTop();
    // Names lists the objects by update priority, so the sculpting commands show up here.
    EXPECT_EQ(Names(), std::vector<std::string>({"r1", "r2", "r0"}));
    EXPECT_EQ(band[0]->updatePriority, Scene::kOrderBand + 3);
    app.Undo();
    EXPECT_EQ(Names(), std::vector<std::string>({"r0", "r1", "r2"}));
    scene->Select({band[2]});
    scene->SculptToBottom();
    EXPECT_EQ(Names(), std::vector<std::string>({"r2", "r0", "r1"}));
}

TEST_F(UndoActionsTest, AReorderOfAnObjectThatHasGoneSkipsIt)
{
    std::vector<TestObject*> band = Band({1, 2, 3});
    scene->Select({band[0]});
    scene->BringToTop();
    app.Undo();
    scene->DeleteObject(band[1], true);
    app.RunPendingDeletions();
    app.Redo();
    // The step recorded r1 = 1, r2 = 2, r0 = 3. Redo sets those numbers on the objects that remain
    // and doesn't close the gap r1 leaves at 1.
    EXPECT_EQ(band[0]->renderPriority, Scene::kOrderBand + 3);
    EXPECT_EQ(band[2]->renderPriority, Scene::kOrderBand + 2);
}

} // namespace
