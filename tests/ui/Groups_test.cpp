// The group windows of the panel: what each shows of a value, what it reports of a user's change, the values typed
// into them from outside (letters, other units, values far beyond the range, non-finite numbers), and their sizes.

#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "app/controls/CameraView.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ColorSwatch.h"
#include "app/controls/StaticText.h"
#include "tests/ui/PanelFixture.h"
#include "ui/panels/PanelGroups.h"

namespace {

// The rows run in order on one object, so each starts from the value the row before left. The
// length shown as 1' is 12 stored inches: 5'6" gives 5 * 12 + 6 = 66, a bare 7 counts as feet and
// gives 84, 2000' is 24000 and is cut to 1200, and 2m is 200 / 2.54 = 78.740158. The count keeps
// its plain number and stops at 10.
TEST_F(PanelTest, ANumberInFeetAndInchesIsReportedAsAPlainNumberAndLimitedToItsRange)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    EXPECT_EQ(GroupOf<UIFloatGroup>(kLength)->GetEdit()->text().toStdString(), "1'");
    struct Case
    {
        // The property the text is typed into; it selects both the group and the stored value that
        // is compared.
        int id;
        const char* typed;
        // An empty text here is a marker for "unchanged", not an expected empty value. The second
        // 5'6" uses it because committing the same length again must leave 66 alone.
        const char* stored;
    };
    // Typed texts and what the property gets ("": nothing changes). A length is read in feet and inches or in
    // metres; what neither reads, and every number that is not finite, reads as 0 and is then limited.
    const Case cases[] = {
        {kLength, "5'6\"", "66.000000"},
        {kLength, "5'6\"", ""},
        {kLength, "2000'", "1200.000000"},
        {kLength, "-3", "0.000000"},
        {kLength, "7", "84.000000"},
        {kLength, "abc", "0.000000"},
        {kLength, "", ""},
        {kLength, "2m", "78.740158"},
        {kLength, "1e30", "0.000000"},
        {kCount, "7", "7.000000"},
        {kCount, "99", "10.000000"},
        {kCount, "nan", "0.000000"},
        {kCount, "4", "4.000000"},
        {kCount, "inf", "0.000000"},
        {kCount, "4", "4.000000"},
        {kCount, "1e39", "0.000000"},
        {kCount, "-1e39", "0.000000"},
        {kCount, "3x", "3.000000"},
    };
    // Keep the order when adding rows. The 4 typed between the non-finite texts puts a value other
    // than 0 back, so that the following return to 0 can be seen; the row for -1e39 starts at 0
    // already.
    for (const Case& c : cases) {
        auto* edit = GroupOf<UIFloatGroup>(c.id)->GetEdit();
        // A copy, taken before the commit, so that the comparison for unchanged rows is not made
        // against the string being written.
        const std::string before = a->values[c.id];
        edit->setText(QString::fromUtf8(c.typed));
        edit->Commit();
        const std::string after = a->values[c.id];
        if (*c.stored) {
            EXPECT_EQ(after, c.stored) << c.typed;
        } else {
            EXPECT_EQ(after, before) << c.typed;
        }
        // std::stof throws on a text with no number at its start and on one outside the range of
        // float, so a stored text of that sort ends the test here too.
        EXPECT_TRUE(std::isfinite(std::stof(after))) << c.typed;
    }
}

// The expected scale is a hundredth of the slider's range: 10 gives 0.1, 100 gives 1, 1000 gives
// 10. A range of no width, 5 to 5, has no hundredth to use and falls back to 1. The step is 10
// positions at scale 0.1, which is one whole unit of the value, and 1 position otherwise.
TEST_F(PanelTest, TheSliderScaleAndStepFollowTheSliderRange)
{
    struct Case
    {
        float sliderMin, sliderMax;
        float scale;
        int step;
    };
    // The value is 5 in every row, so the positions come to 50, 5, 1 and 0. In the third row 5 /
    // 10 is 0.5, which lround takes away from zero to 1.
    const Case cases[] = {{0, 10, 0.1f, 10}, {0, 100, 1.0f, 1}, {0, 1000, 10.0f, 1}, {5, 5, 1.0f, 1}};
    for (const Case& c : cases) {
        PropList list = Standard();
        // Replaces the count's record at its own index, so the rest of the list keeps its order.
        // The value may run from 0 to 1000 whatever the slider's range is, which keeps the two
        // ranges apart.
        list[list.Find(kCount)] =
            Prop::FloatNumber(kCount, 0, 5.0f, 2, 0.0f, 1000.0f, "Count", c.sliderMin, c.sliderMax);
        PropRecordingObject* a = AddObject("a", list);
        Open({a});
        auto* slider = GroupOf<UIFloatGroup>(kCount)->GetSlider();
        EXPECT_FLOAT_EQ(slider->GetScale(), c.scale);
        EXPECT_EQ(slider->GetStep(), c.step);
        EXPECT_EQ(slider->GetPos(), static_cast<int>(std::lround((5.0f - c.sliderMin) / c.scale)));
        // Closes this round's panel before the next round opens one over a new object; the slider
        // pointer taken above is not to be used after this.
        panel.reset();
    }
}

// With 7 in one object and another count in the other there is no common value, so the slider
// rests at 0. Moving it still writes one value to both objects and does not shift each from where
// it was.
TEST_F(PanelTest, MovingTheSliderOverDifferingValuesSetsEveryObject)
{
    PropRecordingObject* a = AddObject("a");
    PropRecordingObject* b = AddObject("b");
    b->values[kCount] = "7.000000";
    Open({a, b});
    auto* slider = GroupOf<UIFloatGroup>(kCount)->GetSlider();
    EXPECT_EQ(slider->GetPos(), 0);
    // Position 30 at a scale of 0.1 is the value 3.
    slider->MoveTo(30, false);
    EXPECT_EQ(a->values[kCount], "3.000000");
    EXPECT_EQ(b->values[kCount], "3.000000");
}

// Committing an empty name is treated as no change: the old name stays and no undo step is made. A
// long text makes exactly one undo step, however much of it is kept.
TEST_F(PanelTest, AStringClearedReportsNothingAndALongTextIsKeptAsThePropertyAllows)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* edit = GroupOf<UIStringGroup>(kName)->GetEdit();
    // Taken after the panel is open, so only the steps made by the two commits count.
    const int before = UndoCount();
    edit->setText(QString());
    edit->Commit();
    EXPECT_EQ(a->values[kName], "abc");
    EXPECT_EQ(UndoCount(), before);
    edit->setText(QString(10000, QLatin1Char('x')));
    edit->Commit();
    EXPECT_EQ(UndoCount(), before + 1);
    // Only an upper bound is checked, because the property itself may keep less than the 10000
    // characters typed.
    EXPECT_LE(a->values[kName].size(), 10000u);
}

// The second object is made to differ so that the box starts out mixed. A click on a mixed box
// means checked for both objects, and the next click clears it. The radio group switches both ways
// too: a click on one that is already set clears it.
TEST_F(PanelTest, CheckBoxesAndRadiosReportWhatAClickMakesOfThem)
{
    PropRecordingObject* a = AddObject("a");
    PropRecordingObject* b = AddObject("b");
    b->values[kVisible] = "0";
    Open({a, b});
    auto* check = GroupOf<UICheckbox>(kVisible);
    EXPECT_EQ(check->GetBox()->GetState(), MarkButton::kMixed);
    check->GetBox()->click();
    // Runs the waiting events before the values are read, so that a report posted by the click,
    // and not made during it, is counted as well.
    QApplication::processEvents();
    EXPECT_EQ(a->values[kVisible], "1");
    EXPECT_EQ(b->values[kVisible], "1");
    check->GetBox()->click();
    QApplication::processEvents();
    EXPECT_EQ(a->values[kVisible], "0");

    a->values[kRadio] = "1";
    b->values[kRadio] = "1";
    // The radio values were written straight into the objects, behind the panel's back, so the
    // objects are handed over again to make the panel read them. The radio group is looked up only
    // after that.
    panel->SetObjects({a, b});
    auto* radio = GroupOf<UIRadio>(kRadio);
    EXPECT_EQ(radio->GetState(), MarkButton::kChecked);
    radio->click();
    QApplication::processEvents();
    EXPECT_EQ(a->values[kRadio], "0");
    radio->click();
    QApplication::processEvents();
    EXPECT_EQ(a->values[kRadio], "1");
}

// The stored 7 lies past the last option, whose index is 2. On opening, nothing is selected; a
// refresh moves the selection to 2. Negative, non-numeric and empty texts select nothing.
TEST_F(PanelTest, AListIndexBeyondTheOptionsShowsTheLastAfterTheNextRefreshAndABadOneNothing)
{
    PropRecordingObject* a = AddObject("a");
    a->values[kKind] = "7";
    Open({a});
    auto* list = GroupOf<UIListboxGroup>(kKind);
    EXPECT_EQ(list->GetList()->currentIndex(), -1);
    panel->Refresh();
    EXPECT_EQ(list->GetList()->currentIndex(), 2);
    // The first of these starts from the selected option 2 and so shows that a selection is
    // cleared; the other two start from an empty one and show that it stays so.
    for (const char* bad : {"-1", "x", ""}) {
        list->SetValue(bad, true, false);
        EXPECT_EQ(list->GetSelection(), -1) << bad;
        EXPECT_EQ(list->GetList()->currentIndex(), -1) << bad;
    }
    // Choosing must also work from the empty selection which the loop leaves behind.
    list->Choose(1);
    EXPECT_EQ(a->values[kKind], "1");
}

// The property holds the colour as the decimal text of a 32-bit number with alpha in its top byte.
// The swatch shows 0x80102030 as 0x102030, without the alpha. A cancelled choice keeps the 0x80,
// while an accepted 0x00445566 is stored with its alpha raised to 0xFF.
TEST_F(PanelTest, AChosenColourIsOpaqueAndACancelledOneChangesNothing)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* color = GroupOf<UIColorGroup>(kColor);
    EXPECT_EQ(color->GetSwatch()->GetColor(), 0x102030u);
    dialogs.ok = false;
    color->Choose();
    EXPECT_EQ(a->values[kColor], std::to_string(0x80102030u));
    dialogs.ok = true;
    dialogs.chosenColor = 0x00445566;
    color->Choose();
    EXPECT_EQ(a->values[kColor], std::to_string(0xFF445566u));
    // A colour text that is not a number reads as the integer parse gives.
    color->SetValue("12abc", true, false);
    // The digits before the first letter count, so 12abc shows as 12.
    EXPECT_EQ(color->GetSwatch()->GetColor(), 12u);
}

// Each round adds a picture property of another type to the standard list and follows a press on
// the thumbnail through the group to the chooser. The request must carry the kind that belongs to
// the type, the folders, the title, the class number and the current file.
TEST_F(PanelTest, AClickOnACatalogPictureOpensTheChooserOverTheRecordsFoldersTitleAndClass)
{
    services.CreateRegistries();
    // The group is found by this id, so it must differ from the ids in the standard list.
    constexpr int kPicture = 30;
    const struct
    {
        uint32_t type;
        int kind;
    } cases[] = {{Prop::kTypeTexture, 0}, {Prop::kTypeModel, 3}, {Prop::kTypeStyle, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PropList list = Standard();
        // The two folders come as one text parted by a comma; the chooser's request below shows
        // them as separate entries.
        list.Add(Prop(kPicture, "data\\x\\old.jpg", c.type, "Picture", "data\\x\\,data\\y\\", "Things", 42));
        PropRecordingObject* a = AddObject("a", list);
        Open({a});
        auto* group = GroupOf<UIPictureGroup>(kPicture);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetKind(), c.kind);
        // The thumbnail hands its click to the group as a press at its centre.
        dialogs.asked.clear();
        dialogs.ok = false;
        dialogs.chosenItem = "data\\y\\new.jpg";
        Thumbnail* thumbnail = group->GetThumbnail();
        // One event object serves both presses. sendEvent delivers it before returning and does
        // not take ownership, so it can live on the stack.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), thumbnail->mapToGlobal(QPointF(10, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thumbnail, &press);
        // Stops the test when nothing was asked, since the next check reads the first entry.
        ASSERT_EQ(dialogs.asked.size(), 1u);
        // Within the folder list each backslash is doubled in the text itself, hence four in the
        // source; the current file at the end has single ones.
        EXPECT_EQ(dialogs.asked[0],
                  std::to_string(c.kind) + "|{ \"data\\\\x\\\\\", \"data\\\\y\\\\\" }|Things|42|data\\x\\old.jpg");
        EXPECT_EQ(a->values[kPicture], "data\\x\\old.jpg") << "Cancel changes nothing";
        dialogs.ok = true;
        const int undos = UndoCount();
        // Opens the chooser without the thumbnail. This is the second request, which the last
        // count of this round relies on.
        group->Choose();
        EXPECT_EQ(a->values[kPicture], "data\\y\\new.jpg");
        EXPECT_EQ(UndoCount(), undos + 1);
        // A disabled picture chooses nothing.
        group->Enable(false);
        QApplication::sendEvent(thumbnail, &press);
        // Still two, the cancelled and the accepted request: the press on the disabled group added
        // none.
        EXPECT_EQ(dialogs.asked.size(), 2u);
    }
}

// The preview marks further lines with three dots and is cut to 299 characters. The cut comes
// last: 350 letters and a second line would make 353 characters with the dots, and the 299 kept
// are all letters.
TEST_F(PanelTest, TheTextGroupShowsTheFirstLineAndEditsTheWholeTextInTheDialog)
{
    EXPECT_EQ(UITextGroup::PreviewOf("first line\nsecond"), "first line...");
    EXPECT_EQ(UITextGroup::PreviewOf(std::string(400, 'y')), std::string(299, 'y'));
    EXPECT_EQ(UITextGroup::PreviewOf(std::string(350, 'y') + "\nz"), std::string(299, 'y'));
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* notes = GroupOf<UITextGroup>(kNotes);
    EXPECT_EQ(notes->GetPreview(), QStringLiteral("first line..."));
    dialogs.editedText = "one\ntwo\nthree";
    notes->EditText();
    // The dialog is given the stored text with both lines, not the shortened preview.
    EXPECT_EQ(dialogs.askedText, "first line\nsecond");
    EXPECT_EQ(a->values[kNotes], "one\ntwo\nthree");
    dialogs.ok = false;
    notes->EditText();
    EXPECT_EQ(a->values[kNotes], "one\ntwo\nthree");
}

// The values here are set on the groups directly, and the last two checks show that the object's
// own properties were never written.
TEST_F(PanelTest, InformationAndCameraGroupsShowWhatTheyAreGivenAndNeverReport)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    auto* info = GroupOf<UIInfoGroup>(kInfo);
    EXPECT_EQ(info->GetLine(0)->text(), QStringLiteral("one"));
    EXPECT_EQ(info->GetLine(1)->text(), QStringLiteral("two"));
    // A value with no comma fills only the first line, and the second must lose its earlier text.
    info->SetValue("alone", true, true);
    EXPECT_EQ(info->GetLine(0)->text(), QStringLiteral("alone"));
    EXPECT_TRUE(info->GetLine(1)->text().isEmpty());
    auto* camera = GroupOf<UICameraGroup>(kCamera);
    // The landscape is seen through the group's camera view, under the label.
    CameraView* view = camera->GetView();
    ASSERT_NE(view, nullptr);
    // The view starts at 17 and is 160 high, so it ends at 177, the height the size test expects
    // of the whole group.
    EXPECT_EQ(view->geometry(), QRect(0, 17, 214, 160));
    EXPECT_FALSE(view->HasViewpoint());
    // Five numbers make a viewpoint: the first three are the position and the last two the angles,
    // in the order ViewMatrix takes them below.
    camera->SetValue("1,2,3,0.5,-0.25", true, false);
    EXPECT_TRUE(camera->HasViewpoint());
    EXPECT_TRUE(view->HasViewpoint());
    const ViewMatrix wanted(Vec3(1, 2, 3), 0.5f, -0.25f);
    EXPECT_EQ(view->GetView().matrix, wanted.matrix);
    EXPECT_EQ(view->GetView().GetEye(), wanted.GetEye());
    for (const char* none : {"1,2,3,4", "", "1,2,3,nan,5"}) {
        // A good viewpoint is set first each time, so the checks show that the bad text removes
        // it: four numbers are too few, and one that is not finite spoils all five.
        camera->SetValue("1,2,3,0.5,-0.25", true, false);
        camera->SetValue(none, true, true);
        EXPECT_FALSE(camera->HasViewpoint()) << none;
        EXPECT_FALSE(view->HasViewpoint()) << none;
    }
    camera->Enable(false);
    EXPECT_FALSE(camera->IsEnabled());
    EXPECT_FALSE(view->isEnabled());
    EXPECT_FALSE(camera->GetLabel()->isEnabled());
    camera->Enable(true);
    EXPECT_TRUE(camera->IsEnabled());
    // Unchanged, although the group has shown another text since.
    EXPECT_EQ(a->values[kInfo], "one,two");
    EXPECT_EQ(a->values[kCamera], "");
}

// A toggle's caption is not a state to be read back. In the second form the value is empty, and a
// refresh that simply showed the value would wipe the caption.
TEST_F(PanelTest, AToggleShowsItsCaptionFromTheValueOrTheParametersAndKeepsItOnRefresh)
{
    // Both forms stand in the classes' records: the caption as the value, or in the parameters with no value.
    for (const Prop& record : {Prop(kToggle, "Edit points", Prop::kTypeToggle, "", ""),
                               Prop(kToggle, "", Prop::kTypeToggle, "Edit points", "")}) {
        PropList list = Standard();
        list[list.Find(kToggle)] = record;
        Open({AddObject("a", list)});
        auto* toggle = GroupOf<UIToggleGroup>(kToggle);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->text().toStdString(), "Edit points") << record.value;
        panel->Refresh();
        EXPECT_EQ(toggle->text().toStdString(), "Edit points") << record.value;
    }
}

// The sizes are fixed pixels, so a change of layout has to be made here as well.
TEST_F(PanelTest, GroupsHaveTheirDesignedSizes)
{
    PropRecordingObject* a = AddObject("a");
    Open({a});
    struct Case
    {
        int id;
        int height;
    };
    for (const Case& c : {Case{kLength, 18}, Case{kName, 26}, Case{kKind, 21}, Case{kColor, 30}, Case{kVisible, 16},
                          Case{kNotes, 24}, Case{kInfo, 42}, Case{kStatic, 16}, Case{kRadio, 22}, Case{kButton, 24},
                          Case{kToggle, 24}, Case{kCamera, 177}}) {
        QWidget* window = panel->FindGroup(c.id)->GetWnd();
        EXPECT_EQ(window->height(), c.height) << c.id;
        EXPECT_EQ(window->x(), PropDlg::kPlacementLeft) << c.id;
    }
    for (int id : {kLength, kName, kKind}) {
        auto* group = dynamic_cast<UIGroupWindow*>(panel->FindGroup(id));
        EXPECT_EQ(group->GetLabel()->geometry(), QRect(0, 0, 86, 16)) << id;
    }
    // The label takes 0 to 86, the slider 86 to 172, and the field starts 3 further on at 175 and
    // ends at 215.
    EXPECT_EQ(GroupOf<UIFloatGroup>(kLength)->GetEdit()->geometry(), QRect(175, 1, 40, 16));
    EXPECT_EQ(GroupOf<UIFloatGroup>(kLength)->GetSlider()->geometry(), QRect(86, 0, 86, 18));
    EXPECT_EQ(GroupOf<UIColorGroup>(kColor)->GetSwatch()->geometry(), QRect(86, 0, 86, 30));
    // The title is the panel's width and at least 36 + 6 high; the rows of a section follow one another 5 apart.
    QWidget* title = panel->FindGroup(kTitle)->GetWnd();
    EXPECT_EQ(title->width(), PropDlg::kWidth);
    EXPECT_GE(title->height(), 42);
    // 18 is the height of the length group from the table above.
    EXPECT_EQ(panel->FindGroup(kName)->GetWnd()->y(), panel->FindGroup(kLength)->GetWnd()->y() + 18 + 5);
}

} // namespace
