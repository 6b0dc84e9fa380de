// The scene document: its queues of additions, removals and deletions and what its dependents hear of them, the
// order of its frame update and drawing, the document flags, the tools, the walkthrough flag's hold on the log, the
// devices' drawing of the scene into images, and the operations on objects that have gone.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "app/document/undo/SelectAction.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/LogFile.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "engine/device/HwDevice.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "engine/render/DrawContext.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/ClassRows.h"
#include "support/FatalError.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// What a dependent of the scene heard: (code, object) pairs.
struct Heard
{
    // The low 16 bits of the first notification word. The tests below expect 0 for an addition, 1
    // for a removal, 2 for a changed object and 3 for a change of the whole scene.
    uint32_t code;
    Object* object;
    // The third notification word as it arrived. The defaulted comparison covers it too, so an
    // expected entry has to name it; the entries written out in these tests all hold 4.
    uintptr_t last;
    bool operator==(const Heard&) const = default;
};

// Adds a record of notifications and a journal search to the base fixture. The record keeps bare
// object pointers that are compared by address and not followed, so an entry may outlast its
// object.
class SceneTest : public SceneFixture
{
protected:
    // A dependent of the scene that keeps what it hears.
    std::vector<Heard>& Listen()
    {
        // The listener writes into the fixture's own member and the returned reference is that
        // same member, so a test may drop the result and read it directly. Calling this twice in
        // one test would record each notification twice.
        TestControl* listener = static_cast<TestControl*>(app.CreateObject(TestControl::classId));
        listener->onNotify = [this](Control*, uintptr_t a, uintptr_t b, uintptr_t c) {
            // The first word packs the sender's class id above bit 15 and the code below it: code
            // 2 arrives as (Scene id << 16) | 2. The second word carries the object's address, or
            // null for a change of the whole scene.
            EXPECT_EQ(a >> 16, static_cast<uintptr_t>(ClassIds::Scene));
            heard.push_back(Heard{static_cast<uint32_t>(a & 0xFFFF), reinterpret_cast<Object*>(b), c});
        };
        scene->AddDependent(listener);
        return heard;
    }
    // Matches a whole entry at any position. Tests that care about order or about extra entries
    // compare the full journal instead.
    static bool Has(const Strings& journal, const std::string& entry)
    {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }

    std::vector<Heard> heard;
};

// ---- Construction and class

TEST_F(SceneTest, IsTheProgramsSceneMadeByItsClassWithAnUntitledChangedDocument)
{
    EXPECT_EQ(Scene::Get(), scene);
    EXPECT_TRUE(scene->IsKindOf(ClassIds::Scene));
    EXPECT_TRUE(scene->IsKindOf(ClassIds::Control));
    // The class chain that IsKindOf walks matches Control but not Object, so a query for Object
    // cannot be used to recognise the scene.
    EXPECT_FALSE(scene->IsKindOf(ClassIds::Object));
    EXPECT_FALSE(scene->IsSceneObject());
    EXPECT_STREQ(scene->GetClassName(), "Scene");
    // Class ids start at 1 while the table starts at 0, hence the subtraction.
    ExpectClassIdentity(*scene, ClassTable::GetEntries()[ClassIds::Scene - 1]);
    EXPECT_EQ(scene->GetTitle(), "Untitled");
    EXPECT_TRUE(scene->IsChanged());
    EXPECT_EQ(scene->GetFileVersion(), 202u);
    EXPECT_EQ(scene->GetClipboardFormatName(), "Brellow Tavik by Quillmoor 202");
    EXPECT_EQ(scene->GetTool(), nullptr);

    // The reset takes the scene away, so the fixture's scene pointer must not be used after this
    // line; the last check goes through Scene::Get.
    app.ResetForTests();
    EXPECT_EQ(Scene::Get(), nullptr);
}

// ---- Queues

TEST_F(SceneTest, AnObjectAddedAndRemovedInOneFrameEndsOutsideTheListWithoutItsAddedHook)
{
    // A removal does not cancel the addition queued before it: the object still counts as pending
    // until the commit. The commit then settles both, the object ends outside the list, and its
    // hook does not run because it never became part of the scene.
    TestObject* a = Make("a");
    scene->AddObject(a);
    scene->RemoveObject(a);
    EXPECT_TRUE(scene->IsPendingAddition(a));
    scene->CommitChanges(true);
    EXPECT_FALSE(scene->HasObject(a));
    EXPECT_FALSE(scene->IsPendingAddition(a));
    EXPECT_FALSE(Has(TakeJournal(), "a:AddedToScene"));
    EXPECT_EQ(scene->GetObjects().GetCount(), 0);
}

TEST_F(SceneTest, AnObjectAddedTwiceIsInsertedOnce)
{
    // Covers both ways to add twice. The first two calls meet in the queue before any commit; the
    // later call commits at once while the object is already in the list. Neither may produce a
    // second entry or, in the queued case, a second hook call.
    TestObject* a = Make("a");
    scene->AddObject(a);
    scene->AddObject(a);
    scene->CommitChanges(true);
    EXPECT_EQ(Names(), Strings({"a"}));
    EXPECT_EQ(TakeJournal(), Strings({"a:AddedToScene"}));
    // Added again while it is in the list: still one entry.
    scene->AddObject(a, true);
    EXPECT_EQ(Names(), Strings({"a"}));
}

TEST_F(SceneTest, AnObjectQueuedForDeletionTwiceIsDestroyedOnce)
{
    // Deletion has two stages. The commit takes the object out of the scene and hands it to the
    // application's pending deletions, where its handle already resolves to null; running those
    // deletions then empties that list. Two requests must leave one entry there, or the object
    // would be destroyed twice.
    TestObject* a = Add("a");
    const ObjectHandle handle = a->handle;
    scene->DeleteObject(a);
    scene->DeleteObject(a);
    scene->CommitChanges(true);
    EXPECT_FALSE(scene->HasObject(a));
    EXPECT_EQ(app.GetPendingDeletionCount(), 1);
    EXPECT_EQ(handle.Resolve(), nullptr);
    app.RunPendingDeletions();
    EXPECT_EQ(app.GetPendingDeletionCount(), 0);
}

TEST_F(SceneTest, QueuesAreIgnoredForNullAndWhileAFatalErrorIsInProgress)
{
    scene->AddObject(nullptr, true);
    scene->RemoveObject(nullptr, true);
    scene->DeleteObject(nullptr, true);
    TestObject* a = Make("a");
    // The flag belongs to the whole program, not to this scene, so it is raised for the one call
    // and lowered before the checks. Left raised, it would make later additions vanish as well.
    Program::SetTerminating(true);
    scene->AddObject(a, true);
    Program::SetTerminating(false);
    EXPECT_FALSE(scene->HasObject(a));
    EXPECT_FALSE(scene->IsPendingAddition(a));
}

TEST_F(SceneTest, EverySelectionQueryCommitsFirst)
{
    // Both objects are selected but only queued, so a query that skipped the commit would find
    // nothing. Passing false leaves out excluded objects: the count is 1 for a alone, while the
    // full selection holds a and b.
    TestObject* a = Make("a");
    TestObject* b = Make("b");
    a->SetSelected(true);
    b->SetSelected(true);
    b->SetFlag(Object::kFlagExcluded, true);
    scene->AddObject(a);
    scene->AddObject(b);
    EXPECT_EQ(scene->CountSelected(false), 1);
    EXPECT_EQ(Selection(), std::vector<Object*>({a, b}));

    // Again only queued. Once the query has committed the removal, b is the one selected object
    // left, and as it is excluded the filtered result is empty.
    scene->RemoveObject(a);
    std::vector<Object*> withoutExcluded;
    scene->GetSelection(withoutExcluded, false);
    EXPECT_TRUE(withoutExcluded.empty());
}

TEST_F(SceneTest, DependentsHearRemovalAsChangedThenRemovedAndAdditionAsAddedThenChanged)
{
    // The second argument of true commits at once and notifies. The order is mirrored: an addition
    // gives codes 0 then 2, a removal 2 then 1, so the change notice falls between the added and
    // removed notices in both directions.
    Listen();
    TestObject* a = Make("a");
    scene->AddObject(a, true);
    EXPECT_EQ(heard, (std::vector<Heard>{{0, a, 4}, {2, a, 4}}));
    heard.clear();
    scene->RemoveObject(a, true);
    EXPECT_EQ(heard, (std::vector<Heard>{{2, a, 4}, {1, a, 4}}));
    heard.clear();
    // Without notifications nobody hears.
    scene->AddObject(a);
    // The argument silences the notifications but not the work: the queued object still enters the
    // list.
    scene->CommitChanges(false);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(scene->HasObject(a));
}

TEST_F(SceneTest, AGlobalChangeSendsCodeThreeSetsModifiedClearsPristineAndRedraws)
{
    // A new document gives the known start, pristine and unmodified, and what it announces is
    // cleared before the call under test. The redraw counter is not cleared, so its value of 1 is
    // the total for both calls.
    Listen();
    scene->NewDocument();
    EXPECT_TRUE(scene->IsPristine());
    EXPECT_FALSE(scene->IsModified());
    heard.clear();
    scene->NotifyGlobalChange();
    EXPECT_EQ(heard, (std::vector<Heard>{{3, nullptr, 4}}));
    EXPECT_TRUE(scene->IsModified());
    EXPECT_FALSE(scene->IsPristine());
    EXPECT_EQ(shell.redraws, 1);
}

TEST_F(SceneTest, AnObjectThatMarkedItselfDirtyIsAnnouncedAsChangedByItsUpdate)
{
    // The object is added before the listener exists, so the addition is not in the record. The
    // expected single entry with code 2 therefore comes from marking the object dirty and
    // updating.
    TestObject* a = Add("a");
    Listen();
    a->SetDirty();
    scene->Update();
    EXPECT_EQ(heard, (std::vector<Heard>{{2, a, 4}}));
}

TEST_F(SceneTest, HookThatDeletesAnotherObjectDuringTheCommitIsApplied)
{
    TestObject* a = Add("a");
    TestObject* b = Make("b");
    // b's addition removes a: the removal is applied within the same commit.
    TestControl* listener = static_cast<TestControl*>(app.CreateObject(TestControl::classId));
    // The nested deletion is queued without a commit of its own, and the test calls no second
    // commit. Trace: adding b sends code 0, the listener queues the deletion of a, and the running
    // commit picks that up, leaving b in the list and one pending deletion. A commit that took a
    // fixed copy of its queues at the start would leave a behind.
    listener->onNotify = [this, a, b](Control*, uintptr_t message, uintptr_t object, uintptr_t) {
        if ((message & 0xFFFF) == Scene::kObjectAdded && reinterpret_cast<Object*>(object) == b)
            scene->DeleteObject(a);
    };
    scene->AddDependent(listener);
    scene->AddObject(b, true);
    EXPECT_EQ(Names(), Strings({"b"}));
    EXPECT_EQ(app.GetPendingDeletionCount(), 1);
}

// ---- Frame update and drawing

TEST_F(SceneTest, TheUpdateRunsCommitToolObjectsUpdateIfDirtyAndAfterUpdateAndClearsTerrainChanged)
{
    // The addition of b is left in the queue so that its hook shows the commit comes before the
    // tool and the objects. The higher priority number puts b after a, which makes the expected
    // journal fixed.
    scene->SetTool(ClassIds::MoveTool);
    TestObject* a = Add("a");
    TestObject* b = Make("b");
    b->updatePriority = a->updatePriority + 1;
    scene->AddObject(b);
    scene->terrainChanged = true;
    // Drops the entries made by the setup above, so the comparison below covers the update alone.
    TakeJournal();
    scene->Update();
    EXPECT_EQ(TakeJournal(), Strings({"b:AddedToScene", "tool:Update", "a:Update", "b:Update", "a:UpdateIfDirty",
                                      "b:UpdateIfDirty", "tool:AfterUpdate"}));
    EXPECT_FALSE(scene->terrainChanged);
    EXPECT_FALSE(scene->IsChanged());
}

TEST_F(SceneTest, DrawingRunsObjectsThenToolThenTheOverlayLinesWhichAreEmptiedEachFrame)
{
    // A line is stored as two vertices, start and end, so one call gives two entries and index 1
    // is the end point with z = 3. Drawing must empty the list, because whoever wants a line shown
    // adds it again for each frame.
    scene->SetTool(ClassIds::MoveTool);
    Add("a");
    scene->AddLine(Vec3(0, 0, 0), Vec3(1, 2, 3), 0xFF00FF00u);
    ASSERT_EQ(scene->GetOverlayLines().size(), 2u);
    EXPECT_FLOAT_EQ(scene->GetOverlayLines()[1].z, 3.0f);
    TakeJournal();
    {
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 64, 64));
        scene->DrawScene(context);
    }
    EXPECT_EQ(TakeJournal(), Strings({"a:Draw", "tool:Draw"}));
    EXPECT_TRUE(scene->GetOverlayLines().empty());
    // The control slot draws nothing.
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 64, 64));
    scene->Draw(context);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(SceneTest, InputGoesToTheCurrentToolAndReachesNothingWithoutOne)
{
    // Without a tool the input methods report the input as not handled instead of failing. The
    // same click is reported as handled once a tool is set.
    EXPECT_FALSE(scene->OnLButtonDown(ScreenPoint(1, 2)));
    EXPECT_FALSE(scene->OnKeyDown(65));
    scene->SetTool(ClassIds::MoveTool);
    EXPECT_TRUE(scene->OnLButtonDown(ScreenPoint(1, 2)));
    // The wheel reaches the tool base's navigation, which zooms.
    EXPECT_TRUE(scene->OnMouseWheel(1));
}

// ---- Documents

TEST_F(SceneTest, NewDocumentLogsAndGivesAnUntitledPristineUnmodifiedDocumentWithTheMoveTool)
{
    // The setup gives the old document something for each part that a new one has to reset: a
    // title, the modified flag, an object and an undo step that names that object. The undo step
    // has to go with the object it refers to.
    ScratchFolder folder;
    const std::string logPath = folder.Path("log.txt");
    ASSERT_NE(LogFile::Get().Open(logPath.c_str()), nullptr);
    scene->SetTitle("garden.qdt");
    scene->SetModifiedFlag(true);
    TestObject* old = Add("old");
    const ObjectHandle oldHandle = old->handle;
    app.AddUndoAction(std::make_unique<SelectAction>(std::vector<Object*>{}, std::vector<Object*>{old}));

    scene->NewDocument();
    // Closed before the file is read back, so that the text is complete on disk.
    LogFile::Get().Close();

    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("New document"), std::string::npos);
    EXPECT_NE(text.str().find("Scene::Init"), std::string::npos);
    EXPECT_EQ(scene->GetTitle(), "Untitled");
    EXPECT_TRUE(scene->IsPristine());
    EXPECT_FALSE(scene->IsModified());
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    // The new landscape holds its sky and nothing else (the terrain and the compass come with their classes).
    ASSERT_EQ(scene->GetObjects().GetCount(), 1);
    EXPECT_EQ(scene->GetObjects().GetUpdateObject(0), scene->GetSkybox());
    EXPECT_TRUE(scene->GetSkybox()->IsKindOf(ClassIds::Skybox));
    EXPECT_EQ(oldHandle.Resolve(), nullptr);
    EXPECT_FALSE(app.GetUndoName().has_value());
    // A depth of zero shows that any wait state entered during the change was left again.
    EXPECT_EQ(shell.waitDepth, 0);
    EXPECT_EQ(shell.editorShows, 1);
    ASSERT_NE(shell.GetTestPanel(), nullptr);
    EXPECT_EQ(shell.GetTestPanel()->kind, "empty");
}

// The models of the landscape's objects are unloaded with the landscape; a model something else still holds, and one
// only the registry held before, stay loaded.
TEST_F(SceneTest, NewDocumentUnloadsTheModelsOnlyTheGoneLandscapeHeld)
{
    // The three models differ in who holds them. The first is held by a landscape object and drops
    // back to the registry's single reference, so it is unloaded. The second has the extra
    // reference taken below and stays. The third was not used by the landscape at all, so a low
    // count alone must not be the reason to unload.
    Model* owned = Resources::CreateModel("Owned1");
    Model* shared = Resources::CreateModel("Shared1");
    Model* unheld = Resources::CreateModel("Unheld1");
    TestObject* object = Add("old");
    AssignResource(object->model, static_cast<Resource*>(owned));
    TestObject* other = Add("other");
    AssignResource(other->model, static_cast<Resource*>(shared));
    shared->AddRef();

    scene->NewDocument();

    EXPECT_FALSE(owned->IsLoaded());
    EXPECT_EQ(owned->refCount, 1);
    EXPECT_TRUE(shared->IsLoaded());
    EXPECT_TRUE(unheld->IsLoaded());
    // Gives back the reference taken above for the holder outside the landscape.
    shared->Release();
}

TEST_F(SceneTest, ContextHelpIsTheToolsThenThePanelsThenByTheNumberOfObjects)
{
    // Five requests give four topics. Four objects ask for 792 and a fifth turns that into 635; a
    // panel with its own topic wins over the count, and a tool with one wins over the panel. The
    // request made while the walkthrough runs adds nothing.
    for (int i = 0; i < 4; ++i)
        Add("o" + std::to_string(i));
    scene->ShowContextHelp();
    Add("o4");
    scene->ShowContextHelp();
    shell.SetPanel(std::make_unique<TestPanel>(0, std::vector<Object*>{}, "empty"));
    shell.GetTestPanel()->helpId = 700;
    scene->ShowContextHelp();
    auto* tool = static_cast<TestTool*>(scene->SetTool(ClassIds::MoveTool));
    tool->helpContextId = 900;
    scene->ShowContextHelp();
    scene->SetLiveviewRunning(true);
    scene->ShowContextHelp();
    scene->SetLiveviewRunning(false);
    EXPECT_EQ(shell.helpTopics, (std::vector<int>{792, 635, 700, 900}));
}

TEST_F(SceneTest, TheMaterialListCollectsEveryObjectInUpdateOrder)
{
    // The journal order is the update order of the two objects. The item offered afterwards shows
    // that the list is a target only while BuildMaterialList runs, so a late call cannot write
    // into a list the caller has already taken.
    Add("a");
    Add("b");
    PriceList list;
    TakeJournal();
    scene->BuildMaterialList(list);
    EXPECT_EQ(TakeJournal(), Strings({"a:AddToMaterialList", "b:AddToMaterialList"}));
    // Outside a build nothing is added.
    scene->AddMaterialItem("Plants", "Rose", 2.0f, 0);
    EXPECT_TRUE(list.IsEmpty());
}

// ---- Tools

TEST_F(SceneTest, SetToolKeepsTheSameToolObjectForItsClassAndOnlyResetsItsCursor)
{
    auto* move = static_cast<TestTool*>(scene->SetTool(ClassIds::MoveTool));
    ASSERT_NE(move, nullptr);
    // Marks this very instance. A tool destroyed and made again could land at the same address,
    // but it would not carry the 7. The previous tool stays 0 because asking for the current class
    // is not a switch.
    move->state = 7;
    TakeJournal();
    EXPECT_EQ(scene->SetTool(ClassIds::MoveTool), move);
    EXPECT_EQ(move->state, 7);
    EXPECT_EQ(TakeJournal(), Strings({"tool:SetCursor"}));
    EXPECT_EQ(scene->GetPreviousToolClassId(), 0);
}

TEST_F(SceneTest, TheOldToolIsDeletedAtTheNextFrameEvenWhenReplacedInsideItsOwnHandler)
{
    // The key handler replaces the tool while the old tool's own method is still on the stack. The
    // old object must live until that method returns, so it waits among the pending deletions: two
    // tools are alive after the key press, one after the deletions run. Do not follow the pointer
    // past that point.
    auto* move = static_cast<TestTool*>(scene->SetTool(ClassIds::MoveTool));
    const ObjectHandle moveHandle = move->handle;
    move->onKeyDown = [this] { scene->SetTool(ClassIds::RotateTool); };
    EXPECT_TRUE(scene->OnKeyDown(27));
    // The handler finished on a live object; its handle no longer resolves.
    EXPECT_EQ(move->state, 1);
    EXPECT_EQ(moveHandle.Resolve(), nullptr);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::RotateTool);
    EXPECT_EQ(scene->GetPreviousToolClassId(), ClassIds::MoveTool);
    EXPECT_EQ(TestTool::liveCount, 2);
    app.RunPendingDeletions();
    EXPECT_EQ(TestTool::liveCount, 1);
}

TEST_F(SceneTest, DuringTheWalkthroughOnlyTheWalkthroughToolIsAccepted)
{
    // A refused request returns the tool that stays current, not null, so a caller must check the
    // class of what it gets. Once the walkthrough tool is current it cannot be replaced either
    // until the flag clears.
    Tool* move = scene->SetTool(ClassIds::MoveTool);
    scene->SetLiveviewRunning(true);
    EXPECT_EQ(scene->SetTool(ClassIds::RotateTool), move);
    Tool* walk = scene->SetTool(ClassIds::LiveviewTool);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::LiveviewTool);
    EXPECT_EQ(scene->SetTool(ClassIds::MoveTool), walk);
    scene->SetLiveviewRunning(false);
    EXPECT_EQ(scene->SetTool(ClassIds::MoveTool)->GetClassId(), ClassIds::MoveTool);
}

TEST_F(SceneTest, AToolRequestMakesTheToolOfTheValueCurrent)
{
    // The second field of the message selects the request and the third carries the value. Request
    // 0 sets the tool; request 1 with a different tool id must leave the scale tool in place.
    scene->HandleRequest(ControlMessage{scene->handle, 0, ClassIds::ScaleTool});
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::ScaleTool);
    scene->HandleRequest(ControlMessage{scene->handle, 1, ClassIds::MoveTool});
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::ScaleTool);
}

TEST_F(SceneTest, SubObjectModeSwapsTheTransformToolsForTheirPointFormsAndBack)
{
    struct Case
    {
        // References to the ClassIds variables, so a row reads the id in force when it is used and
        // not a copy.
        int& from;
        int& point;
    };
    const Case cases[] = {{ClassIds::MoveTool, ClassIds::SubMoveTool},
                          {ClassIds::RotateTool, ClassIds::SubRotateTool},
                          {ClassIds::ScaleTool, ClassIds::SubScaleTool}};
    TestTool::worksOnSelection = true;
    TestObject* a = Add("a");
    a->SetSelected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        scene->SetTool(c.from);
        // The mode is switched first and the tool is checked after an update, in both directions.
        // Going back matters as much as going in: leaving the mode has to restore the form the
        // user started from.
        scene->SetSubObjectMode(true);
        scene->Update();
        EXPECT_EQ(scene->GetToolClassId(), c.point);
        scene->SetSubObjectMode(false);
        scene->Update();
        EXPECT_EQ(scene->GetToolClassId(), c.from);
    }
    // Other tools stay.
    scene->SetTool(ClassIds::SelectTool);
    scene->SetSubObjectMode(true);
    EXPECT_FALSE(scene->ToggleSubObjectTool());
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::SelectTool);
}

TEST_F(SceneTest, TheSelectionPanelKeepsAPanelOfTheSameClassAndShowsMixedAndEmptySelections)
{
    TestTool::worksOnSelection = true;
    auto* tool = static_cast<TestTool*>(scene->SetTool(ClassIds::MoveTool));
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    TestGroup* g = Add<TestGroup>("g");

    // One object gives a panel for its class. A second object of that class keeps the same panel
    // and passes it the new list, so the pointer is unchanged and one call is counted.
    scene->Select({a});
    scene->Update();
    TestPanel* panel = shell.GetTestPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->kind, "class");
    EXPECT_EQ(panel->classId, TestObject::classId);
    TakeJournal();

    scene->Select({a, b});
    scene->Update();
    EXPECT_EQ(shell.GetTestPanel(), panel);
    EXPECT_EQ(panel->setObjectsCalls, 1);
    EXPECT_EQ(panel->objects, std::vector<Object*>({a, b}));
    EXPECT_TRUE(Has(TakeJournal(), "tool:SelectionChanged"));

    // An object and a group have no class panel in common, so the mixed panel appears. Such a
    // selection also ends the sub-object mode set on the next line.
    scene->Select({a, g});
    scene->SetSubObjectMode(true);
    scene->Update();
    EXPECT_EQ(shell.GetTestPanel()->kind, "multi");
    EXPECT_FALSE(scene->IsSubObjectMode());

    scene->SelectNone();
    scene->Update();
    EXPECT_EQ(shell.GetTestPanel()->kind, "empty");
    EXPECT_EQ(scene->GetTool(), tool);
}

TEST_F(SceneTest, APlaceholderToolRowLeavesNoToolAndAnIdNoClassHasIsFatal)
{
    // With its row removed, the class id is known but no tool can be made from it, which leaves
    // the scene without a tool and still usable. An id outside the class table is a fatal error
    // instead.
    TestTool::RemoveRows();
    EXPECT_EQ(scene->SetTool(ClassIds::MoveTool), nullptr);
    EXPECT_EQ(scene->GetToolClassId(), 0);
    EXPECT_FALSE(scene->OnLButtonDown(ScreenPoint(0, 0)));
    scene->Update();
    EXPECT_THROW(scene->SetTool(100000), FatalError);
}

// ---- Walkthrough flag

TEST_F(SceneTest, TheWalkthroughFlagHoldsLogLinesUntilItClearsAndTheRenderHostAnswersIt)
{
    ScratchFolder folder;
    const std::string logPath = folder.Path("log.txt");
    ASSERT_NE(LogFile::Get().Open(logPath.c_str()), nullptr);
    auto fileText = [&logPath] {
        std::ifstream log(logPath);
        std::stringstream text;
        text << log.rdbuf();
        return text.str();
    };
    // The file is opened afresh on each look, so the helper sees what has reached the disk and not
    // what is still held. A line logged while the flag is set must be absent first and present
    // once the flag clears.
    SettingsRenderHost host;
    FrameClock::SetFrameNumber(42);
    scene->SetLiveviewRunning(true);
    EXPECT_TRUE(host.IsWalkthroughRunning());
    EXPECT_EQ(scene->GetLiveviewStartFrame(), 42u);
    Program::Log("held line");
    EXPECT_EQ(fileText().find("held line"), std::string::npos);
    scene->SetLiveviewRunning(false);
    EXPECT_FALSE(host.IsWalkthroughRunning());
    EXPECT_NE(fileText().find("held line"), std::string::npos);

    // A fatal error writes out what is held.
    scene->SetLiveviewRunning(true);
    // The flag is still set when the fatal error comes. The held line has to be written out then,
    // since after a fatal error the flag might not be cleared normally.
    Program::Log("second held line");
    EXPECT_THROW(Program::Fatal("fatal line"), FatalError);
    const std::string text = fileText();
    EXPECT_NE(text.find("second held line"), std::string::npos);
    EXPECT_NE(text.find("fatal line"), std::string::npos);
    scene->SetLiveviewRunning(false);
    LogFile::Get().Close();

    app.ResetForTests();
    EXPECT_FALSE(host.IsWalkthroughRunning());
}

TEST_F(SceneTest, AdditionsWaitForTheUpdateWhileTheWalkthroughRuns)
{
    // The second argument asks for an immediate commit, but while the walkthrough runs the object
    // only joins the queue. The next update commits it.
    scene->SetLiveviewRunning(true);
    TestObject* a = Make("a");
    scene->AddObject(a, true);
    EXPECT_FALSE(scene->HasObject(a));
    scene->Update();
    EXPECT_TRUE(scene->HasObject(a));
    scene->SetLiveviewRunning(false);
}

// ---- Drawing into images

TEST_F(SceneTest, RenderToImageOnTheSoftwareDeviceDrawsTheScenesObjects)
{
    Add("a");
    Add("b");
    // The document's part of the render host draws the scene's objects.
    SettingsRenderHost host;
    // Declared after the host, so it is destroyed first and the host is no longer installed when
    // it goes.
    ScopedInstall<RenderHost> install(&host);
    services.SetApiFactory([](GfxBackend) -> GfxApi* {
        MemoryApiOptions options;
        // Gives the memory backend a 64 by 48 window without a display. A null window or rectangle
        // reports failure.
        options.windowRect = [](GfxWindow window, GfxRect* rect) {
            if (!window || !rect)
                return false;
            *rect = GfxRect{0, 0, 64, 48};
            return true;
        };
        return GfxCreateMemoryApi(options);
    });
    services.CreateRegistries();
    {
        SwDevice device;
        // Its address serves as a window handle that is not null; static storage keeps the address
        // valid throughout.
        static int windowTag = 0;
        ASSERT_TRUE(device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr));
        TakeJournal();
        auto picture = device.RenderToImage(ViewMatrix(), nullptr, 32, 32, 0xFF000000u, Matrix(), nullptr);
        EXPECT_NE(picture, nullptr);
    }
    const Strings journal = TakeJournal();
    EXPECT_TRUE(Has(journal, "a:Draw"));
    EXPECT_TRUE(Has(journal, "b:Draw"));

    // Once the scene has gone there is nothing left to draw.
    app.ResetForTests();
    ASSERT_EQ(Scene::Get(), nullptr);
    TakeJournal();
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 32, 32));
    host.DrawSceneObjects(context);
    EXPECT_TRUE(TakeJournal().empty());
}

// ---- Objects that have gone

TEST_F(SceneTest, ASelectionHoldingADeletedObjectDropsItAtTheNextCommit)
{
    // The deletion is queued without a commit; reading the selection commits it, so b alone is
    // returned.
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    scene->Select({a, b});
    scene->DeleteObject(a);
    EXPECT_EQ(Selection(), std::vector<Object*>({b}));
}

TEST_F(SceneTest, TheHighlightClimbsToTheOutermostGroupAndIgnoresObjectsInsideAnythingElse)
{
    MemorySettingsStore store;
    Settings settings(store);
    TestGroup* outer = Add<TestGroup>("outer");
    TestGroup* inner = Add<TestGroup>("inner");
    TestObject* member = Add("member");
    TestObject* host = Add("host");
    TestObject* attached = Add("attached");
    // Two chains are built: member inside inner inside outer, all groups above it, and attached
    // inside a plain object. Highlighting the member climbs to outer. Highlighting the attached
    // object finds a parent that is no group, so the highlight becomes null and outer loses its
    // flag.
    inner->SetParent(outer);
    member->SetParent(inner);
    attached->SetParent(host);

    scene->SetHighlight(member);
    EXPECT_EQ(scene->GetHighlighted(), outer->handle);
    EXPECT_TRUE(outer->HasFlag(Object::kFlagHighlighted));
    scene->SetHighlight(attached);
    EXPECT_TRUE(scene->GetHighlighted().IsNull());
    EXPECT_FALSE(outer->HasFlag(Object::kFlagHighlighted));
    scene->SetHighlight(host);
    EXPECT_TRUE(host->HasFlag(Object::kFlagHighlighted));
    // The highlighted object goes away: the next highlight does not touch it.
    scene->DeleteObject(host, true);
    scene->SetHighlight(member);
    EXPECT_EQ(scene->GetHighlighted(), outer->handle);

    // With highlighting switched off a request is ignored altogether: it neither sets nor clears,
    // so outer stays the highlighted object.
    settings.SetHighlighting(false);
    scene->SetHighlight(host);
    EXPECT_EQ(scene->GetHighlighted(), outer->handle);
    settings.SetHighlighting(true);
}

} // namespace
