// The side panel over a selection and over a class's defaults: merging the objects' lists, the edit protocol (one
// undo step per finished change, a drag applied live inside one edit bracket), the layout of its sections and the
// focus cycle of its number edits, and the factory's answer for each mode.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "support/FatalError.h"
#include "tests/ui/PanelFixture.h"
#include "ui/panels/PanelGroups.h"

namespace {

using Objects = std::vector<Object*>;

// ---- Merging

TEST_F(PanelTest, MergedValuesShowWhatTheObjectsShareAndEmptyWhereTheyDiffer)
{
    // Each entry of values becomes the length of one object in the selection, in order; merged is
    // the text the panel's own list must then hold for that property.
    struct Case
    {
        std::vector<std::string> values;
        std::string merged;
    };
    // A "(NOSEL)" value takes no part in the comparison: paired with 5.000000 it leaves 5.000000
    // whichever object comes first. When no object has a real value, the result is empty, just as
    // for 1 against 2.
    const Case cases[] = {
        {{"1.000000", "2.000000"}, ""},        {{"3.000000", "3.000000"}, "3.000000"},
        {{"(NOSEL)", "5.000000"}, "5.000000"}, {{"5.000000", "(NOSEL)"}, "5.000000"},
        {{"(NOSEL)", "(NOSEL)"}, ""},
    };
    for (const Case& c : cases) {
        Objects objects;
        for (size_t i = 0; i < c.values.size(); ++i) {
            PropRecordingObject* object = AddObject("o" + std::to_string(i));
            // Set before Open, because the panel merges the values the objects hold when it is
            // built.
            object->values[kLength] = c.values[i];
            objects.push_back(object);
        }
        Open(objects);
        const PropList& list = *panel->GetPropList();
        EXPECT_EQ(list[list.Find(kLength)].value, c.merged) << c.values[0] << " " << c.values[1];
        auto* group = GroupOf<UIFloatGroup>(kLength);
        ASSERT_NE(group, nullptr);
        if (c.merged.empty()) {
            // Differing values: an empty edit and the slider at its start.
            EXPECT_TRUE(group->GetEdit()->text().isEmpty());
            EXPECT_EQ(group->GetSlider()->GetPos(), 0);
        }
        // Open builds the new panel before its assignment destroys the old one, so the old panel
        // is dropped here, before the next case adds its objects.
        panel.reset();
    }
}

TEST_F(PanelTest, ListsOfDifferentLengthsOrTypesAreMergedAndATypeOutsideTheRangeIsFatal)
{
    PropRecordingObject* a = AddObject("a");
    PropList shorter = Standard();
    PropList cut;
    // Keeps the title, section, length, name and visible entries, so the second object has 5
    // properties against the first one's 15.
    for (int i = 0; i < 5; ++i)
        cut.Add(shorter[i]);
    // Index 3 is the name entry, so the two lists now disagree on its type as well as on their
    // length.
    cut[3].type = Prop::kTypeStatic;
    PropRecordingObject* b = AddObject("b", cut);
    Open({a, b});
    // The merged list keeps the full 15 entries: neither the entries the second object lacks nor
    // the one with another type are dropped.
    EXPECT_EQ(panel->GetPropList()->GetCount(), Standard().GetCount());
    panel.reset();

    PropList bad = Standard();
    bad[4].type = 17;
    PropRecordingObject* c = AddObject("c", bad);
    // Built without Open to separate the two stages: the constructor must accept the bad list,
    // since a throw here would escape the try block. The type is rejected only when the groups are
    // made.
    panel = std::make_unique<PropDlg>(Objects{c});
    try {
        panel->CreateControls();
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Invalid property type 17");
    }
}

// ---- Edit protocol

TEST_F(PanelTest, ADragAppliesLiveAndRecordsOneStepInsideOneEditBracket)
{
    PropRecordingObject* a = AddObject("a");
    PropRecordingObject* b = AddObject("b");
    // The two lengths differ, so a single undo has to give each object back its own value, not a
    // shared one.
    b->values[kLength] = "24.000000";
    Open({a, b});
    auto* slider = GroupOf<UIFloatGroup>(kLength)->GetSlider();
    const int before = UndoCount();
    // Empties the journal, so that its first entry afterwards comes from the drag and not from the
    // setup.
    TakeJournal();
    // Positions 2, 4 and so on to 20, all flagged as still dragging. One slider position is worth
    // 12 units, so the last one leaves 20 * 12 = 240 in the objects while the undo count stays
    // put.
    for (int step = 1; step <= 10; ++step)
        slider->MoveTo(step * 2, true);
    EXPECT_EQ(UndoCount(), before);
    EXPECT_TRUE(a->IsBeingEdited());
    EXPECT_EQ(a->values[kLength], Prop::FormatFloat(20 * 12.0f));
    // The false flag finishes the drag: only now is the step recorded and the bracket closed on
    // both objects.
    slider->MoveTo(30, false);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_FALSE(a->IsBeingEdited());
    EXPECT_FALSE(b->IsBeingEdited());
    const std::vector<std::string> journal = TakeJournal();
    // Guards the indexing below, which needs two entries at each end. All objects enter the edit
    // before any value is set, and leave it after the last one.
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal.front(), "a:BeginEdit0");
    EXPECT_EQ(journal[1], "b:BeginEdit0");
    EXPECT_EQ(journal[journal.size() - 2], "a:EndEdit");
    EXPECT_EQ(journal.back(), "b:EndEdit");
    EXPECT_EQ(a->values[kLength], Prop::FormatFloat(30 * 12.0f));
    // One undo crosses the whole drag, from 360 back to the 12 and 24 held before the first move,
    // not to an intermediate position such as 240.
    app.Undo();
    EXPECT_EQ(a->values[kLength], "12.000000");
    EXPECT_EQ(b->values[kLength], "24.000000");
}

TEST_F(PanelTest, ATypedValueIsOneStepWithoutAnEditBracketAndTheSameTextAgainNothing)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* edit = GroupOf<UIFloatGroup>(kLength)->GetEdit();
    const int before = UndoCount();
    const int marks = shell.dirtyMarks;
    TakeJournal();
    // Feet and inches become plain inches: 5 * 12 + 6 = 66. The commit also rewrites the edit in
    // the normal form, 5'-6".
    edit->setText(QStringLiteral("5'6\""));
    edit->Commit();
    EXPECT_EQ(UndoCount(), before + 1);
    // Comparing the whole journal proves that a typed value makes one Set call, with no BeginEdit
    // or EndEdit around it.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a:Set 10=66.000000"}));
    EXPECT_EQ(edit->text().toStdString(), "5'-6\"");
    EXPECT_GT(shell.dirtyMarks, marks);
    // The same text again, and the current value reported again: nothing recorded, nothing refreshed.
    const int marksAfter = shell.dirtyMarks;
    edit->Commit();
    // Goes straight to the panel, past the edit, so the panel itself has to notice that the value
    // equals the current one.
    panel->OnControl(kLength, "66.000000", true);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(shell.dirtyMarks, marksAfter);
}

TEST_F(PanelTest, AToolModePanelChangesTheDefaultsAndRecordsNothing)
{
    // Declared before the panel so that it outlives it: the panel works on this very list rather
    // than on a copy.
    PropList defaults = Standard();
    std::unique_ptr<PropertyPanel> toolPanel = PanelFactory::Instance().CreateForDefaults(77, defaults);
    auto* tool = dynamic_cast<PropDlg*>(toolPanel.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsDefaultPropsMode());
    EXPECT_EQ(tool->GetClassId(), 77);
    const int before = UndoCount();
    tool->OnControl(kName, "new name", true);
    // Read from the caller's list, which shows the change was written through at once. No object
    // is involved, so there is nothing to undo.
    EXPECT_EQ(defaults.GetString(kName, ""), "new name");
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(PanelTest, ASelectionOfTheSameClassKeepsTheGroupWindows)
{
    PropRecordingObject* a = AddObject("a");
    PropRecordingObject* b = AddObject("b");
    b->values[kName] = "bee";
    Open({a});
    UIElement* group = panel->FindGroup(kName);
    panel->SetObjects({b});
    // The same pointer means the group was reused and only refilled. The edit below must then show
    // the new object's text in place of "abc".
    EXPECT_EQ(panel->FindGroup(kName), group);
    EXPECT_EQ(GroupOf<UIStringGroup>(kName)->GetEdit()->text(), QStringLiteral("bee"));
}

TEST_F(PanelTest, APanelDestroyedMidDragLeavesNoObjectInsideItsEditAndTheDragUndoable)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* slider = GroupOf<UIFloatGroup>(kLength)->GetSlider();
    const int before = UndoCount();
    slider->MoveTo(40, true);
    slider->MoveTo(50, true);
    // Both moves were flagged as dragging and no finishing move arrives, so the panel's
    // destruction has to end the edit and record the step, keeping the last position, 50 * 12 =
    // 600.
    panel.reset();
    EXPECT_FALSE(a->IsBeingEdited());
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(a->values[kLength], Prop::FormatFloat(50 * 12.0f));
    app.Undo();
    EXPECT_EQ(a->values[kLength], "12.000000");
}

TEST_F(PanelTest, TheSameSelectionAgainKeepsADragOneStepAndATypedTextIsCommittedWhenThePanelGoes)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* slider = GroupOf<UIFloatGroup>(kLength)->GetSlider();
    const int before = UndoCount();
    slider->MoveTo(40, true);
    // Setting the selection it already has must not end the open drag; otherwise the move to 50
    // would be recorded as a second step.
    panel->SetObjects({a});
    EXPECT_TRUE(a->IsBeingEdited());
    slider->MoveTo(50, false);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_FALSE(a->IsBeingEdited());

    // An edit reports the keyboard focus only in the active window, and the text typed below has
    // to be pending in a focused edit.
    ShowActive();
    auto* count = GroupOf<UIFloatGroup>(kCount)->GetEdit();
    count->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(count->hasFocus());
    count->setText(QStringLiteral("8"));
    // Nothing has committed the "8" yet; destroying the panel does, as a step of its own after the
    // drag's.
    panel.reset();
    EXPECT_EQ(a->values[kCount], "8.000000");
    EXPECT_EQ(UndoCount(), before + 2);
}

TEST_F(PanelTest, AnotherPropertyChangedDuringADragIsItsOwnStepAndNeverEntersTheDrag)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* slider = GroupOf<UIFloatGroup>(kLength)->GetSlider();
    const int before = UndoCount();
    slider->MoveTo(40, true);
    // Arrives while the length drag is still open. It is recorded at once, so the count rises by
    // one although the drag itself has recorded nothing yet.
    panel->OnControl(kName, "other", true);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(a->values[kName], "other");
    slider->MoveTo(45, true);
    // The position is the same as in the move before; the false flag alone must be enough to
    // finish the drag.
    slider->MoveTo(45, false);
    EXPECT_EQ(UndoCount(), before + 2);
    EXPECT_EQ(a->values[kLength], Prop::FormatFloat(45 * 12.0f));
    EXPECT_EQ(a->values[kName], "other");
    // The drag finished last, so it is undone first, and in one go: the length returns to 12, not
    // to the 480 it had when the name changed. The second undo then takes back the name.
    app.Undo();
    EXPECT_EQ(a->values[kLength], "12.000000");
    EXPECT_EQ(a->values[kName], "other");
    app.Undo();
    EXPECT_EQ(a->values[kName], "abc");
}

// ---- Layout and focus

PropList ManySections(const std::string& stateName)
{
    // A title and six sections of eight number rows, 55 entries in all. Row ids are 200 + s * 10 +
    // r, so with r below 10 they stay distinct: section 5, row 7 is 257.
    PropList list;
    list.Add(Prop(1, "Edit Many", Prop::kTypeTitle, "", ""));
    for (int s = 0; s < 6; ++s) {
        list.Add(Prop(100 + s, "Part " + std::to_string(s), Prop::kTypeSection, "1", stateName));
        for (int r = 0; r < 8; ++r)
            list.Add(Prop::IntNumber(200 + s * 10 + r, r, 0, 10, "Row"));
    }
    return list;
}

TEST_F(PanelTest, SectionsThatDoNotFitCollapseAllButTheOpenOneInTwoPasses)
{
    PropList defaults = ManySections("");
    PropDlg tool(&defaults, 5);
    tool.CreateControls();
    auto* first = dynamic_cast<UIGroup*>(tool.FindGroup(100));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tool.GetOpenSection(), first);
    tool.show();
    QApplication::processEvents();
    // Counted after the show and its events, so that only the passes caused by the resize are
    // measured.
    const int before = tool.GetLayoutPasses();
    tool.resize(PropDlg::kWidth, 600);
    EXPECT_EQ(tool.GetLayoutPasses() - before, 2);
    for (int s = 0; s < 6; ++s) {
        auto* section = dynamic_cast<UIGroup*>(tool.FindGroup(100 + s));
        EXPECT_EQ(section->IsExpanded(), s == 0) << s;
    }
}

TEST_F(PanelTest, TheFirstCollapsibleSectionOpensAndSavesItsStateAndLaterPanelsKeepIt)
{
    PropList defaults = ManySections("Test");
    {
        // The inner scope destroys this panel before the next is made, leaving the settings store
        // to carry the section states across.
        PropDlg tool(&defaults, 5);
        tool.CreateControls();
        // Every section with a state name starts closed the first time; the first is opened and says so.
        EXPECT_EQ(store.GetInt("Settings", "UIGroup_Part 0_Test", -1), 1);
        EXPECT_EQ(store.GetInt("Settings", "UIGroup_Part 1_Test", -1), -1);
        EXPECT_FALSE(dynamic_cast<UIGroup*>(tool.FindGroup(101))->IsExpanded());
        dynamic_cast<UIGroup*>(tool.FindGroup(101))->Open(true);
    }
    PropDlg later(&defaults, 5);
    later.CreateControls();
    EXPECT_TRUE(dynamic_cast<UIGroup*>(later.FindGroup(101))->IsExpanded());
}

TEST_F(PanelTest, EnterAndTabWalkTheNumberEditsAndTheLastReachesTheFirstEnabledOne)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    ShowActive();
    auto* length = GroupOf<UIFloatGroup>(kLength)->GetEdit();
    auto* count = GroupOf<UIFloatGroup>(kCount)->GetEdit();
    // Only the length and count edits are in the cycle; the name's text edit is not.
    ASSERT_EQ(panel->GetFocusList().size(), 2u);
    count->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Sent directly to the edit and handled before the call returns, so the focus can be checked
    // on the next line. From the last edit, Tab wraps to the first.
    QApplication::sendEvent(count, &tab);
    EXPECT_EQ(panel->focusWidget(), length);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(length, &enter);
    EXPECT_EQ(panel->focusWidget(), count);
    // A disabled edit is passed over.
    GroupOf<UIFloatGroup>(kLength)->Enable(false);
    // With the length edit disabled, the walk wraps past it and comes back to the count edit, the
    // only enabled one left.
    QApplication::sendEvent(count, &tab);
    EXPECT_EQ(panel->focusWidget(), count);
}

// ---- The factory

TEST_F(PanelTest, TheFactoryAnswersEachMode)
{
    PropRecordingObject* a = AddObject("a");
    std::unique_ptr<PropertyPanel> objects = PanelFactory::Instance().CreateForObjects(a->GetClassId(), {a});
    auto* plain = dynamic_cast<PropDlg*>(objects.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsDefaultPropsMode());
    EXPECT_EQ(plain->GetClassId(), a->GetClassId());
    EXPECT_EQ(plain->GetHelpContextId(), 635);
    EXPECT_NE(plain->FindGroup(kLength), nullptr);

    PropList defaults = Standard();
    std::unique_ptr<PropertyPanel> tool = PanelFactory::Instance().CreateForDefaults(a->GetClassId(), defaults);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsDefaultPropsMode());
    // The same address, not an equal copy: the panel edits the list it was given.
    EXPECT_EQ(dynamic_cast<PropDlg*>(tool.get())->GetPropList(), &defaults);

    std::vector<std::unique_ptr<PropertyPanel>> empties;
    // Class 0 stands for no class, so even with a full list of defaults the answer is the same
    // empty panel that CreateEmpty gives.
    empties.push_back(PanelFactory::Instance().CreateForDefaults(0, defaults));
    empties.push_back(PanelFactory::Instance().CreateEmpty());
    for (const std::unique_ptr<PropertyPanel>& empty : empties) {
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->IsEmpty());
        EXPECT_EQ(empty->GetClassId(), 0);
        EXPECT_EQ(empty->GetHelpContextId(), 0);
    }
    // A selection of several classes: no class and no properties, only its title, with the plain panel's topic.
    std::unique_ptr<PropertyPanel> mixed = PanelFactory::Instance().CreateMultiType({a});
    auto* multi = dynamic_cast<PropDlg*>(mixed.get());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetClassId(), 0);
    EXPECT_EQ(multi->GetPropList(), nullptr);
    EXPECT_EQ(multi->GetChildren().size(), 1u);
    EXPECT_EQ(multi->GetHelpContextId(), 635);
    // Objects ask the installed factory for the objects mode.
    std::unique_ptr<PropertyPanel> asked = a->CreatePanel({a});
    EXPECT_NE(dynamic_cast<PropDlg*>(asked.get()), nullptr);
}

} // namespace
