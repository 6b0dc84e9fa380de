// The value controls: the slider's drag, track click, clamping and bad sizes, its spin buttons' visibility and
// repeat on an injected clock, the splitter's limits and report, and the colour swatch.

#include <QMouseEvent>
#include <QPointer>

#include "app/controls/ColorSwatch.h"
#include "app/controls/ControlClock.h"
#include "app/controls/Slider.h"
#include "app/controls/Splitter.h"
#include "tests/app/controls/ControlsFixture.h"

namespace {

// Builds the event from a point in the widget's own coordinates and delivers it with sendEvent, so
// the handler has finished when this returns and neither the real cursor nor the window stack
// matters.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    // Qt lists in buttons() what is still down after the event, so a release carries none while a
    // press or a move carries the left button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A slider that keeps what it told its owner.
class RecordingSlider : public Slider
{
public:
    using Slider::Slider;
    struct Move
    {
        int32_t value;
        bool dragging;
        // The defaulted comparison is what lets EXPECT_EQ compare whole vectors of moves, order
        // and length included.
        bool operator==(const Move&) const = default;
    };
    std::vector<Move> moves;

protected:
    // Records first and then forwards to Slider, so the control still does its own work for every
    // recorded move.
    void OnSliderMoved(int32_t value, bool isDragging) override
    {
        moves.push_back({value, isDragging});
        Slider::OnSliderMoved(value, isDragging);
    }
};

// Time stands still until a test writes now, which makes the repeat timing exact and free of real
// waiting.
class TestClock : public ControlClock
{
public:
    uint32_t NowMs() override { return now; }
    uint32_t now = 1000;
};

class ValuesTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // A skip raised in the base SetUp only ends that function, so it has to be asked for here.
        // TearDown still runs after a skip, and then restores with nothing installed.
        if (IsSkipped())
            return;
        clockInstall.Install(&clock);
        parent.resize(400, 300);
        parent.show();
    }
    void TearDown() override
    {
        clockInstall.Restore();
        ControlsTest::TearDown();
    }

    TestClock clock;
    // Declared after clock and so destroyed before it: the installed pointer never outlives its
    // target.
    ScopedInstall<ControlClock> clockInstall;
    // Controls made in a test body are destroyed before this fixture member, so the parent never
    // tries to delete a child that lives on the stack.
    NotificationLog parent;
};

using Move = RecordingSlider::Move;

TEST_F(ValuesTest, DraggingBeyondTheEndsGivesTheLimitsAndThenStopsNotifying)
{
    // 133 wide: the track is 100 pixels from x 16.
    RecordingSlider slider;
    // A pixel on this track is one step of the 0 to 100 range, so x 66 means 66 - 16 = 50.
    slider.Create(&parent, QRect(10, 10, 133, 18), 21);
    Mouse(&slider, QEvent::MouseButtonPress, QPoint(66, 5));
    for (int x : {-50, -80, 16, 500, 600})
        Mouse(&slider, QEvent::MouseMove, QPoint(x, 5));
    Mouse(&slider, QEvent::MouseButtonRelease, QPoint(600, 5));
    // The press gives 50 and x -50 gives 0; -80 and 16 are 0 again and stay silent. 500 gives 100,
    // 600 repeats it silently, and the release reports 100 once more with dragging off.
    const std::vector<Move> expected = {{50, true}, {0, true}, {100, true}, {100, false}};
    EXPECT_EQ(slider.moves, expected);
    EXPECT_FALSE(slider.IsDragging());
    // Each change is posted to the parent as the slider's scroll message with the thumb-tracking code.
    Deliver();
    const auto scrolls = parent.Of(ControlEvent::kHScroll);
    ASSERT_EQ(scrolls.size(), 4u);
    EXPECT_EQ(scrolls[0].id, 21);
    EXPECT_EQ(scrolls[0].code, ControlEvent::kThumbTrack);
}

TEST_F(ValuesTest, ATrackClickNotifiesWithDraggingAndTheReleaseWithout)
{
    RecordingSlider slider;
    slider.Create(&parent, QRect(10, 10, 133, 18), 22);
    // SetPos makes no entry in moves: the list expected below starts with the click's 75, which is
    // 91 - 16.
    slider.SetPos(10);
    Mouse(&slider, QEvent::MouseButtonPress, QPoint(91, 5));
    Mouse(&slider, QEvent::MouseButtonRelease, QPoint(91, 5));
    EXPECT_EQ(slider.moves, (std::vector<Move>{{75, true}, {75, false}}));
    // A click on the thumb's own place changes nothing: only the release tells.
    slider.moves.clear();
    Mouse(&slider, QEvent::MouseButtonPress, QPoint(91, 5));
    Mouse(&slider, QEvent::MouseButtonRelease, QPoint(91, 5));
    EXPECT_EQ(slider.moves, (std::vector<Move>{{75, false}}));
}

// The last argument of Create chooses whether SetPos clamps. Without clamping the value 150 is
// kept as it is, and only the drawn thumb is held to the track.
TEST_F(ValuesTest, ClampingAndNonClampingSetPos)
{
    Slider clamped;
    clamped.Create(&parent, QRect(10, 10, 133, 18), 1, true);
    clamped.SetPos(150);
    EXPECT_EQ(clamped.GetPos(), 100);
    clamped.SetPos(-5);
    EXPECT_EQ(clamped.GetPos(), 0);
    Slider loose;
    loose.Create(&parent, QRect(10, 40, 133, 18), 2, false);
    loose.SetPos(150);
    EXPECT_EQ(loose.GetPos(), 150);
    EXPECT_EQ(loose.ThumbOffset(loose.GetPos()), 100) << "the thumb at the track's end";
    int value = 0;
    // DataExchange{true} copies from the control into the variable and {false} from the variable
    // into the control; the unclamped 150 passes through unchanged.
    DDX_Slider(DataExchange{true}, loose, value);
    EXPECT_EQ(value, 150);
    value = 30;
    DDX_Slider(DataExchange{false}, clamped, value);
    EXPECT_EQ(clamped.GetPos(), 30);
    // Drawn: the thumb's blue stands at the track's end, over x 16 + 100.
    Deliver();
    const QImage picture = loose.grab().toImage();
    const QColor centre(picture.pixel(116, 8));
    // Blue is weighed against red with a margin instead of matching one exact colour, so the
    // knob's shading may vary.
    EXPECT_GT(centre.blue(), centre.red() + 40) << "the thumb's knob";
}

TEST_F(ValuesTest, ASliderWithNoRangeOrNoRoomNeitherDividesByZeroNorMoves)
{
    struct Case
    {
        int width;
        int32_t maximum;
        int32_t afterDrag;
    };
    // The first two cases and the last have no range and must end at 0. Taking the same 33 pixels
    // off the width as above, 33 leaves no track and 20 less than none, so a drag cannot be turned
    // into a value and 40 must stay.
    for (const Case& c : {Case{133, 0, 0}, Case{133, -1, 0}, Case{33, 100, 40}, Case{20, 100, 40}, Case{1, 0, 0}}) {
        RecordingSlider slider;
        slider.Create(&parent, QRect(10, 10, c.width, 18), 3);
        slider.SetMax(c.maximum);
        slider.SetPos(c.maximum > 0 ? 40 : 0);
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(c.width / 2, 5));
        // On a slider with room this move past the right end would give the maximum, 100, so a 40
        // left standing shows the drag was ignored.
        Mouse(&slider, QEvent::MouseMove, QPoint(c.width + 50, 5));
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(c.width + 50, 5));
        EXPECT_EQ(slider.GetPos(), c.afterDrag) << c.width << " " << c.maximum;
        EXPECT_EQ(slider.ThumbOffset(slider.GetPos()), c.maximum > 0 ? slider.ThumbOffset(40) : 0);
        // Grabbing paints the control, which runs the drawing code with the same empty range or
        // track.
        EXPECT_FALSE(slider.grab().isNull());
    }
}

TEST_F(ValuesTest, TheSpinButtonsKeepTheirVisibilityWhileAnythingHoldsTheMouse)
{
    Slider slider;
    slider.Create(&parent, QRect(10, 10, 133, 18), 4);
    const QPoint inside = slider.mapToGlobal(QPoint(60, 5));
    const QPoint outside = slider.mapToGlobal(QPoint(60, 100));
    // HoverTick takes global coordinates and is called directly, so the test waits for no timer
    // and moves no cursor.
    slider.HoverTick(inside);
    EXPECT_TRUE(slider.ButtonsShown());
    EXPECT_TRUE(slider.IncreaseButton().isVisible());
    EXPECT_TRUE(slider.DecreaseButton().isVisible());
    QWidget holder(&parent);
    holder.setGeometry(300, 200, 20, 20);
    // Qt lets only visible widgets grab the mouse, so show comes before grabMouse.
    holder.show();
    holder.grabMouse();
    slider.HoverTick(outside);
    EXPECT_TRUE(slider.ButtonsShown()) << "another window holds the mouse";
    // Released before the drag starts, so that the dragged thumb alone has to keep the buttons
    // shown in the next check.
    holder.releaseMouse();
    // While the thumb is dragged.
    Mouse(&slider, QEvent::MouseButtonPress, QPoint(60, 5));
    slider.HoverTick(outside);
    EXPECT_TRUE(slider.ButtonsShown()) << "the thumb is dragged";
    Mouse(&slider, QEvent::MouseButtonRelease, QPoint(60, 5));
    // Same point as before, but now nothing holds the mouse, so this tick hides both buttons.
    slider.HoverTick(outside);
    EXPECT_FALSE(slider.ButtonsShown());
    EXPECT_FALSE(slider.IncreaseButton().isVisible());
    EXPECT_FALSE(slider.DecreaseButton().isVisible());
}

TEST_F(ValuesTest, ASpinClickStepsOnceAndHoldingRepeatsAfter200MsThenAboutEvery60)
{
    RecordingSlider slider;
    slider.Create(&parent, QRect(10, 10, 133, 18), 5);
    slider.SetPos(50);
    SpinButton& up = slider.IncreaseButton();
    Mouse(&up, QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(&up, QEvent::MouseButtonRelease, QPoint(5, 5));
    // With no tick between them, press and release together make one step, 50 to 51, reported with
    // dragging off.
    EXPECT_EQ(slider.moves, (std::vector<Move>{{51, false}}));
    slider.moves.clear();
    // Held from 1000 ms with ticks every 30 ms up to 2000 ms.
    SpinButton& down = slider.DecreaseButton();
    // Set before the press, because the 200 ms delay counts from there. Ticks fall at 1030, 1060
    // and so on; 1180 is too early and 1210 is the first beyond 1200.
    clock.now = 1000;
    Mouse(&down, QEvent::MouseButtonPress, QPoint(5, 5));
    std::vector<uint32_t> stepTimes;
    for (clock.now = 1030; clock.now <= 2000; clock.now += SpinButton::kTickMs) {
        // Comparing the count around each tick tells which ticks stepped, and the clock value then
        // gives the time of the step.
        const size_t before = slider.moves.size();
        down.Tick();
        if (slider.moves.size() > before)
            stepTimes.push_back(clock.now);
    }
    Mouse(&down, QEvent::MouseButtonRelease, QPoint(5, 5));
    ASSERT_GE(stepTimes.size(), 2u);
    EXPECT_EQ(stepTimes[0], 1210u) << "the first tick more than 200 ms after the press";
    for (size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_EQ(stepTimes[i] - stepTimes[i - 1], 60u) << i;
    // Steps at 1210, 1270 and so on to 1990 make 14, and the release adds the fifteenth move.
    EXPECT_EQ(slider.moves.size(), stepTimes.size() + 1);
    for (size_t i = 0; i + 1 < slider.moves.size(); ++i)
        EXPECT_TRUE(slider.moves[i].dragging) << i;
    EXPECT_FALSE(slider.moves.back().dragging) << "the release steps once more";
    // The count starts at 51, where the click on the other button left it: 51 - 15 = 36.
    EXPECT_EQ(slider.GetPos(), 51 - static_cast<int32_t>(slider.moves.size()));
    // A tick after the release does nothing.
    clock.now += 1000;
    const size_t after = slider.moves.size();
    down.Tick();
    EXPECT_EQ(slider.moves.size(), after);
}

// An upright bar is limited by the x of the two points and a level one by the y; the other
// coordinate has no effect on the result.
TEST_F(ValuesTest, ASplitterDraggedPastItsLimitsStopsThereAndReportsTheCoordinate)
{
    struct Case
    {
        QRect bar;
        QPoint lower;
        QPoint upper;
        QPoint dragTo; // the parent's coordinates
        intptr_t reported;
    };
    const Case cases[] = {
        {QRect(100, 0, 6, 300), QPoint(50, 0), QPoint(300, 300), QPoint(-100, 50), 50},
        {QRect(100, 0, 6, 300), QPoint(50, 0), QPoint(300, 300), QPoint(1000, 50), 300},
        {QRect(100, 0, 6, 300), QPoint(50, 0), QPoint(300, 300), QPoint(180, 50), 180},
        {QRect(0, 150, 400, 6), QPoint(0, 40), QPoint(400, 260), QPoint(30, 5), 40},
        {QRect(0, 150, 400, 6), QPoint(0, 40), QPoint(400, 260), QPoint(30, 290), 260},
    };
    for (const Case& c : cases) {
        // The parent is shared by all cases, and entries[0] below must belong to this one.
        parent.entries.clear();
        Splitter splitter;
        splitter.Create(&parent, c.bar, 70);
        splitter.SetLimits(c.lower, c.upper);
        splitter.show();
        Mouse(&splitter, QEvent::MouseButtonPress, QPoint(2, 2));
        ASSERT_NE(splitter.TrackingLine(), nullptr);
        // Mouse wants the bar's own coordinates: (180, 50) less the corner (100, 0) is (80, 50).
        // The report is 180 even though the bar was gripped 2 pixels in, so the grip is not
        // subtracted.
        Mouse(&splitter, QEvent::MouseMove, c.dragTo - c.bar.topLeft());
        // The line is 3 pixels thick with the reported coordinate in its middle, so 180 covers 179
        // to 181, and it runs the bar's full length in the parent's coordinates.
        const QRect line = splitter.TrackingLine()->geometry();
        if (splitter.IsVertical())
            EXPECT_EQ(line, QRect(static_cast<int>(c.reported) - 1, c.bar.top(), 3, c.bar.height()));
        else
            EXPECT_EQ(line, QRect(c.bar.left(), static_cast<int>(c.reported) - 1, c.bar.width(), 3));
        Mouse(&splitter, QEvent::MouseButtonRelease, c.dragTo - c.bar.topLeft());
        // Sent: the parent has it at once.
        ASSERT_EQ(parent.Of(ControlEvent::kCommand).size(), 1u);
        EXPECT_EQ(parent.entries[0].id, 70);
        EXPECT_EQ(parent.entries[0].value, c.reported);
        EXPECT_EQ(splitter.TrackingLine(), nullptr) << "the line goes with the release";
    }
}

TEST_F(ValuesTest, TheSwatchShowsItsColourInTheWellAndTellsOfAClick)
{
    ColorSwatch red;
    red.Create(&parent, QRect(10, 10, 86, 30), 0x00FF0000u, 80);
    ColorSwatch empty;
    empty.Create(&parent, QRect(10, 50, 86, 30), 0, 81);
    Deliver();
    const QImage a = red.grab().toImage();
    // The colour is given as 0xRRGGBB, and the mask drops the alpha byte that QImage::pixel puts
    // on top.
    EXPECT_EQ(a.pixel(43, 15) & 0xFFFFFFu, 0xFF0000u) << "red, not blue";
    EXPECT_EQ(a.pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NE(a.pixel(2, 2) & 0xFFFFFFu, 0xFF0000u) << "the well's rim";
    const QImage b = empty.grab().toImage();
    EXPECT_EQ(b, empty.Picture()) << "the empty well";
    // Colour 0 stands for no colour: the swatch paints its empty picture and not a black well.
    EXPECT_NE(b.pixel(43, 15) & 0xFFFFFFu, 0u);
    // The press alone sends the command; no release follows here.
    Mouse(&red, QEvent::MouseButtonPress, QPoint(20, 10));
    ASSERT_EQ(parent.Of(ControlEvent::kCommand).size(), 1u) << "sent at once";
    EXPECT_EQ(parent.entries[0].id, 80);
}

} // namespace
