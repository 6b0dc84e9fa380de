// The skinned buttons, toggles, check boxes, radio buttons and group boxes: the mouse as the user moves it, the
// posted commands, the lost capture, the radio groups and their data exchange, and the group box's frame and mask.

#include <QMouseEvent>
#include <QPainter>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/SkinDialog.h"
#include "app/controls/Toggle.h"
#include "app/controls/UIValues.h"
#include "tests/app/controls/ControlsFixture.h"

namespace {

// Plays mouse input into the skinned controls and checks their faces, states and masks and the
// commands their parent receives. Mouse sends each event synchronously, so a control's own state
// can be read straight after it, while commands are posted and reach the parent's log only once
// Deliver has run. A count taken without Deliver therefore says nothing about what was sent. The
// radio tests add two neighbouring groups to the same parent, and the group box test compares
// drawn pixels with the dialog's background pattern.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // The buttons still down after the event: none on a release, the given one on a press or a
    // move, so every move here is a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move is caused by no button, so it names none and shows the drag only through the held
    // buttons.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class ButtonsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // setup would go on.
        if (IsSkipped())
            return;
        parent.resize(300, 200);
        parent.show();
    }

    size_t Commands() const { return parent.Of(ControlEvent::kCommand).size(); }

    NotificationLog parent;
};

TEST_F(ButtonsTest, AButtonSendsItsCommandOnlyWhenReleasedInside)
{
    struct Case
    {
        const char* name;
        std::vector<QPoint> moves; // after the press at (10, 10)
        QPoint release;
        size_t commands;
    };
    // The button is 80 wide, so x = 200 lies outside it and x = 20 inside. Only the place of the
    // release decides, not whether the cursor left in between.
    const Case cases[] = {
        {"click", {}, QPoint(10, 10), 1},
        {"out and released outside", {QPoint(200, 10)}, QPoint(200, 10), 0},
        {"out, back in, released inside", {QPoint(200, 10), QPoint(20, 10)}, QPoint(20, 10), 1},
    };
    for (const Case& c : cases) {
        // The cases share one parent, and the check below reads the first entry, which must belong
        // to this case.
        parent.entries.clear();
        Button button;
        button.Create(&parent, QRect(0, 0, 80, 24), 77, QStringLiteral("OK"));
        Mouse(&button, QEvent::MouseButtonPress, QPoint(10, 10));
        EXPECT_EQ(button.CurrentFace(), UISkin::Face::Pressed) << c.name;
        for (QPoint move : c.moves) {
            Mouse(&button, QEvent::MouseMove, move);
            // Held outside, the button shows its normal face.
            EXPECT_EQ(button.CurrentFace(), button.rect().contains(move) ? UISkin::Face::Pressed : UISkin::Face::Normal)
                << c.name;
        }
        Mouse(&button, QEvent::MouseButtonRelease, c.release);
        // Posted: the parent hears it after the current event.
        EXPECT_EQ(Commands(), 0u) << c.name;
        Deliver();
        // Stops the test on a wrong count, because the next check indexes the log.
        ASSERT_EQ(Commands(), c.commands) << c.name;
        if (c.commands) {
            EXPECT_EQ(parent.entries[0].id, 77) << c.name;
        }
    }
}

TEST_F(ButtonsTest, ALostCaptureClearsHoverAndPress)
{
    // Either event must end the press, though no mouse release has reached the button.
    for (QEvent::Type lost : {QEvent::WindowDeactivate, QEvent::WindowBlocked}) {
        Button button;
        button.Create(&parent, QRect(0, 0, 80, 24), 5, QStringLiteral("Go"));
        Mouse(&button, QEvent::MouseButtonPress, QPoint(10, 10));
        ASSERT_TRUE(button.IsPressed());
        QEvent event(lost);
        QApplication::sendEvent(&button, &event);
        EXPECT_FALSE(button.IsPressed());
        EXPECT_FALSE(button.IsInside());
        EXPECT_FALSE(button.IsTracking());
        EXPECT_EQ(button.CurrentFace(), UISkin::Face::Normal);
        // The point is inside the button, so this would count as a click if the press had
        // survived.
        Mouse(&button, QEvent::MouseButtonRelease, QPoint(10, 10));
        Deliver();
        EXPECT_EQ(Commands(), 0u) << "the release after a lost capture";
    }
    Button disabled;
    disabled.Create(&parent, QRect(0, 30, 80, 24), 6, QStringLiteral("No"));
    disabled.setEnabled(false);
    EXPECT_EQ(disabled.CurrentFace(), UISkin::Face::Disabled);
}

TEST_F(ButtonsTest, AToggleFlipsAndNotifiesOnThePress)
{
    Toggle toggle;
    toggle.Create(&parent, QRect(0, 0, 80, 24), 9, QStringLiteral("Snap"));
    Mouse(&toggle, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_TRUE(toggle.IsChecked());
    Deliver();
    EXPECT_EQ(Commands(), 1u);
    Mouse(&toggle, QEvent::MouseButtonRelease, QPoint(5, 5));
    Deliver();
    EXPECT_EQ(Commands(), 1u) << "the release adds nothing";
    // Unlike the push button, a toggle acts on the press, so its state is already back to
    // unchecked with no release sent.
    Mouse(&toggle, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_FALSE(toggle.IsChecked());
}

TEST_F(ButtonsTest, ACheckBoxClickChecksAnUncheckedOrMixedBoxAndClearsACheckedOne)
{
    struct Case
    {
        int before;
        int after;
    };
    // A mixed box behaves like an unchecked one: the first click checks it, and only a checked box
    // is cleared.
    for (const Case& c :
         {Case{MarkButton::kMixed, MarkButton::kChecked}, Case{MarkButton::kUnchecked, MarkButton::kChecked},
          Case{MarkButton::kChecked, MarkButton::kUnchecked}}) {
        parent.entries.clear();
        Checkbox box;
        box.Create(&parent, QRect(0, 0, 120, 16), 12, QStringLiteral("Show"));
        box.SetState(c.before);
        Mouse(&box, QEvent::MouseButtonPress, QPoint(4, 4));
        EXPECT_TRUE(box.IsPressedInside());
        Mouse(&box, QEvent::MouseButtonRelease, QPoint(4, 4));
        // Read before Deliver: the release changes the state at once, while the command is still
        // waiting.
        EXPECT_EQ(box.GetState(), c.after) << c.before;
        Deliver();
        EXPECT_EQ(Commands(), 1u) << c.before;
    }
    // Released outside, nothing changes.
    Checkbox box;
    box.Create(&parent, QRect(0, 0, 120, 16), 12, QStringLiteral("Show"));
    Mouse(&box, QEvent::MouseButtonPress, QPoint(4, 4));
    // The box is 120 wide, so x = 250 drags the cursor off it.
    Mouse(&box, QEvent::MouseMove, QPoint(250, 4));
    Mouse(&box, QEvent::MouseButtonRelease, QPoint(250, 4));
    EXPECT_EQ(box.GetState(), MarkButton::kUnchecked);
    // The exchange's flag gives the direction: false writes the value into the control, true reads
    // it back. The value is turned to false in between, so the final true can only come from the
    // box.
    bool value = true;
    DDX_Checkbox(DataExchange{false}, box, value);
    EXPECT_EQ(box.GetState(), MarkButton::kChecked);
    value = false;
    DDX_Checkbox(DataExchange{true}, box, value);
    EXPECT_TRUE(value);
}

class RadioGroupsTest : public ButtonsTest
{
protected:
    void SetUp() override
    {
        ButtonsTest::SetUp();
        if (IsSkipped())
            return;
        // Two groups in template order: a, b, c from a group start, then d, e from the next.
        for (int i = 0; i < 5; ++i) {
            radios[i] = new RadioButton();
            // The last argument opens a new group at i = 0 and i = 3. Membership follows the order
            // of creation, so ids 100 to 102 form one group and 103 and 104 the other.
            radios[i]->Create(&parent, QRect(0, i * 18, 120, 16), 100 + i, QString(QChar('a' + i)), i == 0 || i == 3);
        }
    }
    // Stays null when the setup is skipped.
    RadioButton* radios[5] = {};
};

TEST_F(RadioGroupsTest, SelectingARadioClearsItsGroupAndNoRadioOfTheNextGroup)
{
    // Asked of a middle and of a last radio: any member yields its whole group, not just the part
    // after it.
    EXPECT_EQ(radios[1]->Group().size(), 3u);
    EXPECT_EQ(radios[4]->Group().size(), 2u);
    radios[4]->SetCheck(1);
    radios[0]->SetCheck(1);
    // Radios 0 and 4 are checked at this point, one in each group.
    Mouse(radios[1], QEvent::MouseButtonPress, QPoint(4, 4));
    Mouse(radios[1], QEvent::MouseButtonRelease, QPoint(4, 4));
    // The click on radio 1 clears radio 0 of its own group, while radio 4 keeps its check.
    const int expected[5] = {0, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(radios[i]->GetCheck(), expected[i]) << i;
    Deliver();
    // Only the click is heard: the two SetCheck calls before it posted no command.
    ASSERT_EQ(Commands(), 1u);
    EXPECT_EQ(parent.entries[0].id, 101);
    // The value 2 is kept as given, not reduced to 0 or 1.
    radios[2]->SetCheck(2);
    EXPECT_EQ(radios[2]->GetCheck(), 2);
}

TEST_F(RadioGroupsTest, TheDataExchangeOfARadioGroup)
{
    // A value the read cannot return for a group of three, so the 0 must have been written. A
    // result of 0 is ambiguous: it stands for the first radio as well as for none.
    int index = 5;
    DDX_RadioButton(DataExchange{true}, *radios[0], index);
    EXPECT_EQ(index, 0) << "none selected";
    // Indexes count within the group, here 0 to 2. The loop below looks at all five radios, so a
    // write running on into the next group would show too.
    index = 7;
    DDX_RadioButton(DataExchange{false}, *radios[0], index);
    for (RadioButton* radio : radios)
        EXPECT_EQ(radio->GetCheck(), 0) << "an index beyond the group changes nothing";
    index = 2;
    DDX_RadioButton(DataExchange{false}, *radios[0], index);
    EXPECT_EQ(radios[2]->GetCheck(), 1);
    // Overwrites the 2 just written to the group, so the read has to find it from the radios.
    index = -1;
    DDX_RadioButton(DataExchange{true}, *radios[0], index);
    EXPECT_EQ(index, 2);
    DDX_RadioButton(DataExchange{true}, *radios[3], index);
    EXPECT_EQ(index, 0) << "the next group has none selected";
}

TEST_F(ButtonsTest, AThinTitledGroupBoxDrawsFromHalfALineBrokenUnderItsTitle)
{
    // The box sits at (10, 10) in the dialog. Its frame, title and mask are in its own
    // coordinates, so the dialog's points and the picture's pixels below are 10 larger each way.
    SkinDialog dialog;
    dialog.resize(300, 200);
    Groupbox box(false);
    box.Create(&dialog, QRect(10, 10, 200, 120), 4218, QStringLiteral("Options"));
    Button inside;
    inside.Create(&dialog, QRect(40, 50, 80, 24), 1, QStringLiteral("In"));
    dialog.show();
    Deliver();
    // The frame's top edge runs at the height of the title's middle: with a line height of 13 it
    // starts at y = 6.
    const int half = UIValues::LineHeight() / 2;
    EXPECT_EQ(box.FrameRect().top(), half);
    const QRect title = box.TitleRect();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(title.left(), UIValues::LineHeight() + 3);
    // The mask: the band and the title, nothing of the inside nor above the frame beside the title.
    const QRegion region = box.Region();
    EXPECT_TRUE(region.contains(QPoint(1, 60)));
    EXPECT_TRUE(region.contains(QPoint(198, 60)));
    EXPECT_TRUE(region.contains(QPoint(100, half + 1)));
    EXPECT_TRUE(region.contains(title.center()));
    EXPECT_FALSE(region.contains(QPoint(100, 60)));
    EXPECT_FALSE(region.contains(QPoint(title.right() + 20, 1)));
    // A click inside reaches the control below, or the dialog.
    EXPECT_EQ(dialog.childAt(QPoint(60, 60)), &inside);
    // The point is within the box's rectangle but outside its mask, and childAt passes over
    // masked-out parts, so it finds no child there.
    EXPECT_EQ(dialog.childAt(QPoint(150, 100)), nullptr);
    // This is (1, 60) in the box, on its left band, where the box itself takes the mouse.
    EXPECT_EQ(dialog.childAt(QPoint(11, 70)), &box);
    // Drawn: the band shades the pattern except under the title.
    const QImage picture = dialog.grab().toImage();
    const QPoint origin = UISkin::ScreenOrigin(&dialog);
    // The top byte is masked off so that only the colour is compared with the pattern, which is
    // looked up relative to the dialog's origin.
    auto differs = [&](int x, int y) { return (picture.pixel(x, y) & 0xFFFFFFu) != TileAt(x, y, origin); };
    int shadedBeyondTitle = 0;
    // Runs along the top band, one pixel below its upper edge, from 8 pixels past the title to x =
    // 199. With the title's right edge at 60 that is 122 pixels, so over 100 shaded ones mean a
    // band with hardly a gap. A title reaching beyond 81 would leave too few pixels to pass.
    for (int x = 10 + title.right() + 8; x < 200; ++x)
        shadedBeyondTitle += differs(x, 10 + half + 1);
    EXPECT_GT(shadedBeyondTitle, 100);
    // Beside the title's text, within its widened rectangle, the band is broken.
    EXPECT_FALSE(differs(10 + title.left() - 2, 10 + half + 1)) << "under the title the frame is broken";
    // The same point as in the childAt check above: where the mask lets the mouse through, nothing
    // is drawn either.
    EXPECT_FALSE(differs(150, 100)) << "the inside shows the dialog";
    // Without a title the frame starts at the very top.
    box.SetText(QString());
    EXPECT_EQ(box.FrameRect().top(), 0);
    // The rectangle becomes empty as well, so code that uses its edges has to test for that first,
    // as this test does above.
    EXPECT_TRUE(box.TitleRect().isEmpty());
}

} // namespace
