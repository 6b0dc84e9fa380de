// Copy, cut and paste of objects through the clipboard, and grouping: the clipboard's bytes, copies of groups that
// stay apart from each other, the paste offset and its undo, what a paste refuses, and the group commands with the
// group's own rules (empty groups, nested groups, bounds, highlighting).

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassTable.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/TestPlaced.h"

namespace {

// Drives the scene's clipboard and group commands and checks what they leave in the content, the
// clipboard, the undo list and the message boxes. A test builds its objects with Placed, sets the
// selection with SelectOnly, runs a command, then compares. PlacedNamed and Groups search the
// content again at each call, so they also find objects that a paste, an undo or a redo has made.
// The settings and their store are in place before the base SetUp runs, and the message boxes are
// installed after it and restored before the base TearDown.
class SceneClipboardTest : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        // TestPlaced must be registered before a test runs: Placed creates it by class id, and
        // pasted text names it in its [Class] line.
        SceneFixture::SetUpTestSuite();
        TestPlaced::Register();
    }
    void SetUp() override
    {
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        SceneFixture::SetUp();
        messageBoxesInstall.Install(&messageBoxes);
        scene->NewDocument();
        // Pins the paste offset for the tests that do not choose their own grid size.
        settings->gridSize = 48.0f;
    }
    void TearDown() override
    {
        messageBoxesInstall.Restore();
        SceneFixture::TearDown();
    }

    // Adding an object this way neither selects it nor leaves an undo step; the tests for an empty
    // selection and for grouping a single object rely on that. The cast is unchecked and holds
    // because the class id is TestPlaced's own.
    TestPlaced* Placed(const std::string& name, const Vec3& position)
    {
        auto* object = static_cast<TestPlaced*>(app.CreateObject(TestPlaced::classId));
        object->name = name;
        object->position = position;
        scene->AddObject(object, true);
        return object;
    }
    // Goes through the content in order and skips groups and other classes by the failed cast. A
    // copy keeps the name of its source, so the size of the result tells how many copies exist.
    std::vector<TestPlaced*> PlacedNamed(const std::string& name)
    {
        std::vector<TestPlaced*> found;
        for (int i = 0; i < ContentCount(); ++i)
            if (auto* placed = dynamic_cast<TestPlaced*>(ContentAt(i)))
                if (placed->name == name)
                    found.push_back(placed);
        return found;
    }
    // Nested groups are listed beside the outer ones, since each group is an entry of the content
    // in its own right.
    std::vector<Group*> Groups()
    {
        std::vector<Group*> found;
        for (int i = 0; i < ContentCount(); ++i)
            if (Group* group = Group::Cast(ContentAt(i)))
                found.push_back(group);
        return found;
    }
    // Replaces the selection rather than adding to it.
    void SelectOnly(const std::vector<Object*>& objects) { scene->Select(objects); }

    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    MemoryClipboard clipboard;
    std::vector<std::string> messages;
    // Answers each box with OK and keeps its text, so a refusal can be checked without a window.
    // The lambda writes to messages, which is declared earlier and therefore outlives this member.
    AnsweringMessageBoxes messageBoxes{[this](const std::string& text, uint32_t, QWidget*) {
        messages.push_back(text);
        return App::kIdOk;
    }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
};

// ---- Copy

TEST_F(SceneClipboardTest, CopyWithNothingSelectedLeavesTheClipboardAlone)
{
    Placed("a", Vec3(1, 2, 3));
    // Old content is put in by hand, which does not count as a set, so both an overwrite and a
    // clearing would show below.
    clipboard.format = Scene::kClipboardType;
    clipboard.data = {'o', 'l', 'd'};
    EXPECT_FALSE(scene->Copy());
    TestPlaced* excluded = Placed("x", Vec3(0, 0, 0));
    // An excluded object counts as nothing to copy, even when it is the whole selection.
    excluded->SetFlag(Object::kFlagExcluded, true);
    SelectOnly({excluded});
    EXPECT_FALSE(scene->Copy());
    EXPECT_EQ(clipboard.sets, 0);
    EXPECT_EQ(clipboard.Text(), "old");
}

TEST_F(SceneClipboardTest, CopyPutsOneObjectBlockUnderTheFixedType)
{
    TestPlaced* a = Placed("a", Vec3(1, 2, 3));
    Placed("b", Vec3(4, 5, 6));
    SelectOnly({a});
    ASSERT_TRUE(scene->Copy());
    EXPECT_EQ(clipboard.format, "application/x-brellow-tavik-by-quillmoor-202");
    const std::string text = clipboard.Text();
    // A search backwards from position 0 can only match at the start, so this tests that the text
    // begins with these three lines.
    EXPECT_EQ(text.rfind("FileVersion=202\n[SceneObjects]=0\n[Class]=TestPlaced\n", 0), 0u) << text;
    EXPECT_NE(text.find("Name=a\n"), std::string::npos);
    EXPECT_EQ(text.find("Name=b\n"), std::string::npos);
    EXPECT_EQ(text.find("[Settings]"), std::string::npos);
    // The expected ending is 14 characters long with its line break, so nothing may follow the
    // filter count.
    EXPECT_EQ(text.substr(text.size() - 14), "FilterCount=0\n");
}

TEST_F(SceneClipboardTest, CopyCarriesTheDependentsOfTheSelection)
{
    auto* host = static_cast<TestObject*>(app.CreateObject(TestObject::classId));
    host->name = "host";
    scene->AddObject(host, true);
    TestPlaced* dependent = Placed("dependent", Vec3(0, 0, 0));
    Placed("bystander", Vec3(0, 0, 0));
    // The same dependent is listed twice on purpose: it must still be written once.
    host->dependents = {dependent, dependent};
    SelectOnly({host});
    ASSERT_TRUE(scene->Copy());
    const std::string text = clipboard.Text();
    EXPECT_NE(text.find("[Class]=TestObject"), std::string::npos);
    // First and last match being equal rules out a second occurrence. Two failed searches would be
    // equal too, hence the next check.
    EXPECT_EQ(text.find("Name=dependent"), text.rfind("Name=dependent"));
    EXPECT_NE(text.find("Name=dependent"), std::string::npos);
    EXPECT_EQ(text.find("Name=bystander"), std::string::npos);
}

// ---- Paste

TEST_F(SceneClipboardTest, PastedObjectsLieOneGridStepAwayAndUndoRestoresTheSelection)
{
    TestPlaced* a = Placed("a", Vec3(10, 2, 20));
    TestPlaced* other = Placed("other", Vec3(0, 0, 0));
    SelectOnly({a});
    ASSERT_TRUE(scene->Copy());
    SelectOnly({other});
    // Changed after the copy, so the offset has to come from the grid size at the time of the
    // paste: x goes from 10 to 40 and z from 20 to 50, while y stays at 2.
    settings->gridSize = 30.0f;
    scene->Paste();
    const std::vector<TestPlaced*> copies = PlacedNamed("a");
    ASSERT_EQ(copies.size(), 2u);
    // The order of the two in the content is not assumed.
    TestPlaced* pasted = copies[0] == a ? copies[1] : copies[0];
    EXPECT_FLOAT_EQ(pasted->position.x, 40.0f);
    EXPECT_FLOAT_EQ(pasted->position.y, 2.0f);
    EXPECT_FLOAT_EQ(pasted->position.z, 50.0f);
    EXPECT_NE(pasted->handle, a->handle);
    EXPECT_EQ(Selection(), (std::vector<Object*>{pasted}));

    // Undo brings back the selection that stood just before the paste, which is the other object
    // and not the one that was copied.
    app.Undo();
    EXPECT_EQ(PlacedNamed("a").size(), 1u);
    EXPECT_EQ(Selection(), (std::vector<Object*>{other}));
    app.Redo();
    EXPECT_EQ(PlacedNamed("a").size(), 2u);
}

TEST_F(SceneClipboardTest, TwoPastesOfAGroupGiveTwoIndependentGroups)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    TestPlaced* b = Placed("b", Vec3(5, 0, 5));
    SelectOnly({a, b});
    scene->GroupSelection();
    ASSERT_EQ(Groups().size(), 1u);
    Group* original = Groups()[0];
    SelectOnly({original});
    ASSERT_TRUE(scene->Copy());
    scene->Paste();
    // Both pastes read the same bytes, so the handles written there cannot serve as they stand:
    // each paste has to give its objects new ones and point the member lists at them.
    scene->Paste();
    const std::vector<Group*> groups = Groups();
    ASSERT_EQ(groups.size(), 3u);
    // Collects the members of all three groups, six handles in total. A member shared by two
    // groups would appear twice.
    std::vector<ObjectHandle> allMembers;
    for (Group* group : groups) {
        const std::vector<Object*> members = group->ResolveMembers();
        ASSERT_EQ(members.size(), 2u);
        for (Object* member : members) {
            // Every member points back at its own group.
            EXPECT_EQ(member->GetParent(), group->handle);
            allMembers.push_back(member->handle);
        }
    }
    // Sorting brings handles with the same Index together, so that adjacent_find can see a repeat.
    std::sort(allMembers.begin(), allMembers.end(),
              [](const ObjectHandle& x, const ObjectHandle& y) { return x.Index < y.Index; });
    EXPECT_EQ(std::adjacent_find(allMembers.begin(), allMembers.end()), allMembers.end());
    EXPECT_EQ(PlacedNamed("a").size(), 3u);
    // Moving the members of one copy leaves the others.
    TestPlaced* first = PlacedNamed("a")[0];
    first->position = Vec3(999, 0, 0);
    int moved = 0;
    for (TestPlaced* copy : PlacedNamed("a"))
        moved += copy->position.x == 999.0f ? 1 : 0;
    EXPECT_EQ(moved, 1);
}

TEST_F(SceneClipboardTest, PasteRefusesOtherVersionsAndForeignBytesAndChangesNothing)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    SelectOnly({a});
    // In turn: a version other than 202, binary bytes, no bytes at all, and an object block
    // without its version line. The binary string is given its length of 16, since it would
    // otherwise end at its first zero byte.
    const std::string payloads[] = {
        "FileVersion=201\n[SceneObjects]=0\n[Class]=TestPlaced\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nName=z\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        "",
        "[SceneObjects]=0\n[Class]=TestPlaced\nIndex=1\nMagic=1\n",
    };
    for (const std::string& payload : payloads) {
        messages.clear();
        // The format is the right one in each round, so a refusal can only come from the content.
        clipboard.format = Scene::kClipboardType;
        clipboard.data.assign(payload.begin(), payload.end());
        // Compared with the state after the paste, so that a refused paste is seen to add no undo
        // step.
        const int undoable = app.GetUndoName() ? 1 : 0;
        scene->Paste();
        EXPECT_EQ(ContentCount(), 1);
        EXPECT_EQ(Selection(), (std::vector<Object*>{a}));
        EXPECT_EQ(app.GetUndoName() ? 1 : 0, undoable);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  Program::FormatStringResource(Scene::kInvalidFileStringId, scene->GetClipboardFormatName().c_str()));
    }
}

TEST_F(SceneClipboardTest, PasteOfAGroupCycleDropsTheCycleAndKeepsRunning)
{
    // Each object gives its own handle first and its parent's next. Group 2 has group 3 as parent
    // and as member, and group 3 has group 2 as both, so the links run 2, 3, 2 without end. Object
    // 1 is an ordinary member of group 2.
    const std::string payload = "FileVersion=202\n[SceneObjects]=0\n"
                                "[Class]=TestPlaced\nIndex=1\nMagic=1\nIndex=2\nMagic=2\nName=m\n"
                                "[Class]=Group\nIndex=2\nMagic=2\nIndex=3\nMagic=3\nCount=2\nIndex=3\nMagic=3\n"
                                "Index=1\nMagic=1\n"
                                "[Class]=Group\nIndex=3\nMagic=3\nIndex=2\nMagic=2\nCount=1\nIndex=2\nMagic=2\n"
                                "FilterCount=0\n";
    clipboard.format = Scene::kClipboardType;
    clipboard.data.assign(payload.begin(), payload.end());
    scene->Paste();
    ASSERT_EQ(Groups().size(), 2u);
    // There is no result to compare here: the calls only have to return, which they might not do
    // if they followed a cycle left in place.
    for (Group* group : Groups()) {
        (void)group->GetBounds();
        group->SetSelected(false);
        group->SetSelected(true);
    }
    scene->Update();
    scene->SetHighlight(PlacedNamed("m")[0]);
}

TEST_F(SceneClipboardTest, NothingHappensInSubObjectMode)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    SelectOnly({a});
    ASSERT_TRUE(scene->Copy());
    // The clipboard holds a valid block by now, so the paste below would have something to add if
    // the mode did not hold it back.
    const int sets = clipboard.sets;
    scene->SetSubObjectMode(true);
    EXPECT_FALSE(scene->Copy());
    scene->Paste();
    scene->Cut();
    EXPECT_EQ(clipboard.sets, sets);
    EXPECT_EQ(ContentCount(), 1);
}

TEST_F(SceneClipboardTest, CutCopiesThenDeletesAsOneUndoableStep)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    Placed("b", Vec3(0, 0, 0));
    SelectOnly({a});
    scene->Cut();
    EXPECT_NE(clipboard.Text().find("Name=a"), std::string::npos);
    EXPECT_EQ(PlacedNamed("a").size(), 0u);
    // A single undo takes back the whole cut. An absent undo name becomes an empty string and
    // fails the comparison.
    EXPECT_EQ(app.GetUndoName().value_or(""), "Cut");
    app.Undo();
    EXPECT_EQ(PlacedNamed("a").size(), 1u);
}

TEST_F(SceneClipboardTest, CanPasteFollowsTheClipboard)
{
    EXPECT_FALSE(scene->CanPaste());
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    SelectOnly({a});
    ASSERT_TRUE(scene->Copy());
    EXPECT_TRUE(scene->CanPaste());
    // The copied bytes stay where they are; only the clipboard's availability changes, and that
    // alone is enough to refuse.
    clipboard.available = false;
    EXPECT_FALSE(scene->CanPaste());
}

// ---- Groups

TEST_F(SceneClipboardTest, GroupingNeedsTwoTopLevelObjectsAndUndoes)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    TestPlaced* b = Placed("b", Vec3(2, 0, 2));
    // One object is too few: no group appears and no undo step is recorded.
    SelectOnly({a});
    scene->GroupSelection();
    EXPECT_TRUE(Groups().empty());
    EXPECT_FALSE(app.GetUndoName().has_value());

    SelectOnly({a, b});
    scene->GroupSelection();
    ASSERT_EQ(Groups().size(), 1u);
    Group* group = Groups()[0];
    EXPECT_EQ(app.GetUndoName().value_or(""), "Group");
    EXPECT_EQ(a->GetParent(), group->handle);
    EXPECT_TRUE(group->IsSelected());
    const Box box = group->GetBounds();
    // The objects stand at 0 and 2 and reach half a unit to each side, so the group's box runs
    // from -0.5 to 2.5.
    EXPECT_FLOAT_EQ(box.min.x, -0.5f);
    EXPECT_FLOAT_EQ(box.max.z, 2.5f);

    app.Undo();
    EXPECT_TRUE(Groups().empty());
    EXPECT_TRUE(a->GetParent().IsNull());
    app.Redo();
    // The group is looked up again after the redo instead of going through the pointer taken
    // before the undo.
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(b->GetParent(), Groups()[0]->handle);
}

TEST_F(SceneClipboardTest, NestedGroupsUngroupOnlyFromTheOutside)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    TestPlaced* b = Placed("b", Vec3(1, 0, 1));
    TestPlaced* c = Placed("c", Vec3(2, 0, 2));
    SelectOnly({a, b});
    scene->GroupSelection();
    Group* inner = Groups()[0];
    SelectOnly({inner, c});
    scene->GroupSelection();
    ASSERT_EQ(Groups().size(), 2u);
    // The content order of the two groups is not assumed, so the outer one is found as the one
    // that is not inner.
    Group* outer = Groups()[0] == inner ? Groups()[1] : Groups()[0];
    EXPECT_EQ(inner->GetParent(), outer->handle);
    EXPECT_EQ(a->GetParent(), inner->handle);

    // Hovering a member of the inner group highlights the outer group.
    settings->SetHighlighting(true);
    scene->SetHighlight(a);
    EXPECT_EQ(scene->GetHighlighted(), outer->handle);

    // Only the inner group selected: Ungroup does nothing.
    scene->SelectNone();
    // Sets the flag on the inner group directly, without going through Select.
    inner->SetFlag(Object::kFlagSelected, true);
    scene->UngroupSelection();
    EXPECT_EQ(Groups().size(), 2u);

    SelectOnly({outer});
    // Takes away one level only: the outer group goes, while the inner one becomes top level and
    // keeps its own members.
    scene->UngroupSelection();
    EXPECT_EQ(Groups().size(), 1u);
    EXPECT_TRUE(inner->GetParent().IsNull());
    EXPECT_EQ(a->GetParent(), inner->handle);
    app.Undo();
    EXPECT_EQ(Groups().size(), 2u);
    EXPECT_EQ(inner->GetParent(), outer->handle);
}

TEST_F(SceneClipboardTest, GroupWhoseMembersAreAllDeletedGoesNextFrame)
{
    LogCapture log;
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    TestPlaced* b = Placed("b", Vec3(1, 0, 1));
    SelectOnly({a, b});
    scene->GroupSelection();
    ASSERT_EQ(Groups().size(), 1u);
    scene->DeleteObject(a, true);
    scene->DeleteObject(b, true);
    // Carries out the two deletions, so that the next Update meets a group with no members left.
    app.RunPendingDeletions();
    scene->Update();
    EXPECT_EQ(log.CountLines("Deleting empty group"), 1);
    // The first Update reports the empty group; its absence is checked only after a second one.
    scene->Update();
    EXPECT_TRUE(Groups().empty());
}

TEST_F(SceneClipboardTest, MemberlessGroupReportsAZeroBox)
{
    // The group is created but never added to the scene, so it has no members to take bounds from.
    // Its box is then a point at the origin, and it has no screen rectangle to offer.
    Group* group = Group::Cast(app.CreateObject(ClassIds::Group));
    const Box box = group->GetBounds();
    EXPECT_EQ(box, Box(Vec3(0, 0, 0), Vec3(0, 0, 0)));
    ScreenRect rect;
    EXPECT_FALSE(group->GetScreenRect(rect));
}

TEST_F(SceneClipboardTest, GroupSavesCountAndMembersAndReadsThemBack)
{
    TestPlaced* a = Placed("a", Vec3(0, 0, 0));
    TestPlaced* b = Placed("b", Vec3(1, 0, 1));
    SelectOnly({a, b});
    scene->GroupSelection();
    Group* group = Groups()[0];
    SelectOnly({group});
    ASSERT_TRUE(scene->Copy());
    ASSERT_EQ(group->GetMembers().size(), 2u);
    const ObjectHandle first = group->GetMembers()[0];
    const ObjectHandle second = group->GetMembers()[1];
    // The member order may differ from the selection order, so either is accepted, and the
    // expected text follows the order the group holds.
    EXPECT_TRUE((first == a->handle && second == b->handle) || (first == b->handle && second == a->handle));
    char expected[160];
    // The leading pair, -1 and 0, is the null parent of a top-level group. With the longest 32-bit
    // numbers the text takes 95 characters, which fits the buffer.
    std::snprintf(expected, sizeof expected, "Index=-1\nMagic=0\nCount=2\nIndex=%d\nMagic=%u\nIndex=%d\nMagic=%u\n",
                  first.Index, first.Magic, second.Index, second.Magic);
    EXPECT_NE(clipboard.Text().find(expected), std::string::npos) << clipboard.Text();
}

} // namespace
