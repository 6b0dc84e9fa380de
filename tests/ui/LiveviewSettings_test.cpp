// The walkthrough settings: what the dialog starts from (the full-screen mode found among the offered ones, or the
// first; a camera index outside the list; no camera at all), what it shows for each mode (the camera list or the
// mouse options, the labels of the sliders), a resolution slider over a single mode, and OK and Cancel.

#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/controls/Checkbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/Slider.h"
#include "app/document/Settings.h"
#include "tests/ui/PanelFixture.h"
#include "ui/dialogs/LiveviewSettings.h"

namespace {

// The order matters: the dialog's resolution index and the slider's position are indices into this
// list, from 0 for 640 x 480 to 3 for 1280 x 1024.
const std::vector<DisplayResolution> kModes = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

// Adds settings over a store in memory. The dialog is not given them as an argument, yet it starts
// from them and writes to them on OK, so they must exist before a dialog is made and outlive it.
class LiveviewSettingsTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A skip inside the base's SetUp only leaves that function, so it has to be asked for here
        // before going on.
        if (IsSkipped())
            return;
        settings = std::make_unique<Settings>(settingsStore);
    }
    void TearDown() override
    {
        // The settings go first, in the reverse of the order in which they were set up.
        settings.reset();
        PanelTest::TearDown();
    }
    static void Press(LiveviewSettings& dialog, int id)
    {
        auto* button = dynamic_cast<QPushButton*>(dialog.Control(id));
        // Fatal only for this helper: a missing button is reported and not clicked, but the
        // calling test goes on.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Gives null when the control is missing or is no slider.
    static Slider* SliderOf(LiveviewSettings& dialog, int id) { return dynamic_cast<Slider*>(dialog.Control(id)); }

    // Declared before the settings that are built on it, so it is destroyed after them.
    MemorySettingsStore settingsStore;
    std::unique_ptr<Settings> settings;
};

// One row of the start test: the settings and cameras the dialog is given, then what it must show.
struct StartCase
{
    // Becomes the last part of the test's name, so it may hold only letters and digits and must
    // differ from row to row.
    const char* name;
    ScreenPoint fullScreen;
    bool cameraEnabled;
    int cameraIndex;
    std::vector<std::string> cameras;
    // What the dialog starts with.
    int resolutionIndex;
    std::string resolutionText;
    int cameraMode;
    // The camera after correction, or -1 when there is none to choose.
    int shownCameraIndex;
    bool automaticEnabled;
};

// Joins the fixture with the parameter, so that the plain tests of LiveviewSettingsTest do not
// need one.
class LiveviewSettingsStartTest : public LiveviewSettingsTest, public testing::WithParamInterface<StartCase>
{
};

} // namespace

// The settings are filled before the dialog is built, since it takes its starting state from them
// in its constructor.
TEST_P(LiveviewSettingsStartTest, TheDialogStartsFromTheSettings)
{
    const StartCase& c = GetParam();
    settings->fullScreenRes = c.fullScreen;
    settings->lvCameraEnabled = c.cameraEnabled;
    settings->lvCameraIndex = c.cameraIndex;
    LiveviewSettings dialog(nullptr, kModes, c.cameras);
    EXPECT_EQ(dialog.GetResolutionIndex(), c.resolutionIndex);
    EXPECT_EQ(dialog.GetResolutionText(), c.resolutionText);
    EXPECT_EQ(SliderOf(dialog, LiveviewSettings::kResolutionId)->GetPos(), c.resolutionIndex);
    // Four modes give the positions 0 to 3.
    EXPECT_EQ(SliderOf(dialog, LiveviewSettings::kResolutionId)->GetMax(), 3);
    EXPECT_EQ(dialog.GetCameraMode(), c.cameraMode);
    EXPECT_EQ(dialog.GetCameraIndex(), c.shownCameraIndex);
    EXPECT_EQ(dialog.Control(LiveviewSettings::kAutomaticId)->isEnabled(), c.automaticEnabled);
    // The camera list in automatic mode, the mouse options in manual mode.
    const bool automatic = c.cameraMode == 1;
    // isHidden is asked because the dialog itself is never shown here: isVisible would be false
    // for every control, whatever the mode.
    EXPECT_EQ(!dialog.Control(LiveviewSettings::kCameraId)->isHidden(), automatic);
    EXPECT_EQ(!dialog.Control(LiveviewSettings::kCameraLabelId)->isHidden(), automatic);
    EXPECT_EQ(!dialog.Control(LiveviewSettings::kInvertId)->isHidden(), !automatic);
    EXPECT_EQ(!dialog.Control(LiveviewSettings::kAutoLevelId)->isHidden(), !automatic);
}

// An index outside the list, 5 of two cameras or -5 of one, becomes 0 while the automatic mode
// stays on. With no camera the index is -1, and the mode is manual even though the settings ask
// for automatic. A size that is not offered, 1000 x 700, starts at index 0.
INSTANTIATE_TEST_SUITE_P(
    Settings, LiveviewSettingsStartTest,
    testing::Values(
        StartCase{"OfferedMode", ScreenPoint(1024, 768), false, 0, {"Camera 1"}, 2, "1024 x 768", 0, 0, true},
        StartCase{"UnmatchedModeStartsAtTheFirst", ScreenPoint(1000, 700), false, 0, {}, 0, "640 x 480", 0, -1, false},
        StartCase{
            "AutomaticWithACamera", ScreenPoint(800, 600), true, 1, {"Front", "Back"}, 1, "800 x 600", 1, 1, true},
        StartCase{"IndexBeyondTheCamerasTakesTheFirst",
                  ScreenPoint(800, 600),
                  true,
                  5,
                  {"Front", "Back"},
                  1,
                  "800 x 600",
                  1,
                  0,
                  true},
        StartCase{"NegativeIndexTakesTheFirst", ScreenPoint(800, 600), true, -5, {"Front"}, 1, "800 x 600", 1, 0, true},
        StartCase{"NoCameraForcesManual", ScreenPoint(800, 600), true, 0, {}, 1, "800 x 600", 0, -1, false}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// One mode leaves the slider a range of no width, from 0 to 0, where the thumb's offset cannot
// come from dividing by the range; it must be 0. The stored 1920 x 1080 is not offered, so OK
// replaces it with the only mode there is.
TEST_F(LiveviewSettingsTest, ASingleModeShowsTheSliderAtItsStart)
{
    settings->fullScreenRes = ScreenPoint(1920, 1080);
    LiveviewSettings dialog(nullptr, {{640, 480}}, {});
    Slider* slider = SliderOf(dialog, LiveviewSettings::kResolutionId);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMax(), 0);
    EXPECT_EQ(slider->GetPos(), 0);
    EXPECT_EQ(slider->ThumbOffset(0), 0);
    EXPECT_EQ(dialog.GetResolutionText(), "640 x 480");
    Press(dialog, 1);
    EXPECT_EQ(settings->fullScreenRes, ScreenPoint(640, 480));
}

// The controls are set from code, and ReadControls then takes their state into the dialog before
// the texts and the shown controls are checked. Until OK is pressed the changes belong to the
// dialog; the settings are compared only afterwards.
TEST_F(LiveviewSettingsTest, TheSlidersShowTheirLabelsAndOkStoresEveryValue)
{
    settings->fullScreenRes = ScreenPoint(800, 600);
    settings->shadowQuality = 2;
    settings->SetLVViewInverted(false);
    settings->SetLVViewAutoLevel(true);
    LiveviewSettings dialog(nullptr, kModes, {"Front", "Back"});
    // Quality 2 is Medium; position 0, set next, is No shadows.
    EXPECT_EQ(dialog.GetShadowText(), "Medium");
    SliderOf(dialog, LiveviewSettings::kShadowId)->SetPos(0);
    SliderOf(dialog, LiveviewSettings::kResolutionId)->SetPos(3);
    dynamic_cast<Checkbox*>(dialog.Control(LiveviewSettings::kInvertId))->SetState(MarkButton::kChecked);
    dynamic_cast<Checkbox*>(dialog.Control(LiveviewSettings::kAutoLevelId))->SetState(MarkButton::kUnchecked);
    dialog.ReadControls();
    EXPECT_EQ(dialog.GetShadowText(), "No shadows");
    EXPECT_EQ(dialog.GetResolutionText(), "1280 x 1024");
    // Automatic, the second camera.
    dynamic_cast<RadioButton*>(dialog.Control(LiveviewSettings::kManualId))->SetCheck(0);
    // Both radio buttons are set by hand, the manual one off and this one on, so that only one
    // mode is marked when the controls are read.
    dynamic_cast<RadioButton*>(dialog.Control(LiveviewSettings::kAutomaticId))->SetCheck(1);
    dynamic_cast<QComboBox*>(dialog.Control(LiveviewSettings::kCameraId))->setCurrentIndex(1);
    // The second reading switches the mode, which brings up the camera list and hides the mouse
    // options.
    dialog.ReadControls();
    EXPECT_FALSE(dialog.Control(LiveviewSettings::kCameraId)->isHidden());
    EXPECT_TRUE(dialog.Control(LiveviewSettings::kInvertId)->isHidden());
    // The button with id 1 is OK; Cancel has id 2.
    Press(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings->fullScreenRes, ScreenPoint(1280, 1024));
    EXPECT_EQ(settings->shadowQuality, 0);
    EXPECT_TRUE(settings->IsLVViewInverted());
    EXPECT_FALSE(settings->IsLVViewAutoLevel());
    EXPECT_TRUE(settings->lvCameraEnabled);
    EXPECT_EQ(settings->lvCameraIndex, 1);
}

// The changed controls are read into the dialog before Cancel, so the test shows that values the
// dialog has already taken over are still dropped.
TEST_F(LiveviewSettingsTest, CancelChangesNothing)
{
    settings->fullScreenRes = ScreenPoint(800, 600);
    settings->shadowQuality = 2;
    settings->lvCameraEnabled = false;
    settings->lvCameraIndex = 0;
    LiveviewSettings dialog(nullptr, kModes, {"Front"});
    SliderOf(dialog, LiveviewSettings::kShadowId)->SetPos(3);
    SliderOf(dialog, LiveviewSettings::kResolutionId)->SetPos(0);
    dynamic_cast<RadioButton*>(dialog.Control(LiveviewSettings::kAutomaticId))->SetCheck(1);
    dialog.ReadControls();
    Press(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings->fullScreenRes, ScreenPoint(800, 600));
    EXPECT_EQ(settings->shadowQuality, 2);
    EXPECT_FALSE(settings->lvCameraEnabled);
}

// The settings ask for automatic, but the camera list is empty. OK then stores what the dialog
// fell back to, manual mode and index -1, over the earlier choice.
TEST_F(LiveviewSettingsTest, WithoutCamerasAutomaticCannotBeChosen)
{
    settings->lvCameraEnabled = true;
    LiveviewSettings dialog(nullptr, kModes, {});
    EXPECT_FALSE(dialog.Control(LiveviewSettings::kAutomaticId)->isEnabled());
    // Even when its button is set from outside, the mode falls back to manual.
    dynamic_cast<RadioButton*>(dialog.Control(LiveviewSettings::kAutomaticId))->SetCheck(1);
    dialog.ReadControls();
    EXPECT_EQ(dialog.GetCameraMode(), 0);
    Press(dialog, 1);
    EXPECT_FALSE(settings->lvCameraEnabled);
    EXPECT_EQ(settings->lvCameraIndex, -1);
}
