// The environment settings: the labels and the sky preview that follow the controls, the sound preview on the
// loopback device (its sound follows the time of day for "Default", the volume follows the slider, Cancel stops
// it), and OK through the one time-of-day setter, only when the time changed.

#include "app/dialogs/EnvironmentSettings.h"

#include <cmath>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/controls/ControlEvent.h"
#include "app/controls/RadioButton.h"
#include "app/controls/Slider.h"
#include "app/controls/Thumbnail.h"
#include "app/controls/UISkin.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/TimeOfDaySubscriber.h"
#include "engine/effects/SoundEffect.h"
#include "engine/sound/SoundSystem.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/WaveData.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Counts the time-of-day changes every follower of the setting (the sky, the terrain's lighting) is told of.
class CountingFollower : public TimeOfDaySubscriber
{
public:
    // Keeps each value in the order it arrives, so a test can check how often it was told as well
    // as what it was told.
    void TimeOfDayChanged(int32_t timeOfDay) override { told.push_back(timeOfDay); }
    std::vector<int32_t> told;
};

// Builds a WAV file in memory: 2205 samples at 22050 a second make 0.1 seconds of a 441 Hz tone,
// which is 4410 bytes of mono 16-bit data.
std::vector<uint8_t> ShortSound()
{
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < 2205; ++i) {
        // The peak of 3000 stays far inside the 16-bit range, so the cast after rounding loses
        // nothing.
        const auto v = static_cast<int16_t>(std::lround(3000.0 * std::sin(2.0 * M_PI * 441.0 * i / 22050.0)));
        // PCM samples in a WAV file are stored low byte first. A value of -2 gives 0xFE, then
        // 0xFF, as the shift of a negative value keeps its sign.
        samples.push_back(static_cast<uint8_t>(v));
        samples.push_back(static_cast<uint8_t>(v >> 8));
    }
    return WaveData::Write(SoundFormat::Pcm(1, 22050, 16), samples.data(), samples.size());
}

// Gives each test a scratch data folder with real sound files, settings over a store in memory, a
// skin and, unless withSound is off, a loopback sound device. The helpers below drive the dialog
// through its control ids.
class EnvironmentSettingsTest : public DialogFixture<>
{
protected:
    // Called by the base SetUp once the display is known to take windows. The sound files are
    // written before the data files are opened over the folder, and the settings exist before any
    // test builds its dialog.
    void SetUpDialog() override
    {
        services.MakeScratchFolder(folder);
        // The same tone under four names: the tests tell the sounds apart by path, not by what is
        // heard.
        for (const char* name : {"data/default/default.wav", "data/sound/ambient/morning birds.wav",
                                 "data/sound/ambient/country.wav", "data/sound/ambient/frogs.wav"})
            folder->WriteBytes(name, ShortSound());
        services.OpenDataFiles(files);
        services.CreateRegistries();
        services.InstallSettingsStore(store);
        if (withSound) {
            std::unique_ptr<SoundDevice> device = SoundDevice::OpenLoopback(22050, 2, SoundSampleType::Float32);
            // A failed ASSERT leaves only this function, so the settings and the skin are then not
            // made. GoogleTest skips the test body after a fatal failure in SetUp but still calls
            // TearDown.
            ASSERT_TRUE(device) << "no loopback device";
            services.StartSound(app.GetSoundSystem(), std::move(device));
        } else {
            services.StartSound(app.GetSoundSystem(), nullptr);
        }
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
    }
    // Also runs for a skipped test, where SetUpDialog was not reached. The skin pointer is then
    // empty and the reset does nothing.
    void TearDown() override
    {
        skin.reset();
        SceneFixture::TearDown();
    }

    // The cast is unchecked, so the id must be that of a slider. The same holds for the label and
    // button casts in the helpers below.
    static Slider* SliderOf(EnvironmentSettings& dialog, int id) { return static_cast<Slider*>(dialog.Control(id)); }
    static QString Text(EnvironmentSettings& dialog, int id)
    {
        return static_cast<QLabel*>(dialog.Control(id))->text();
    }
    // The index into kTimeIds is also the time of day the dialog then reports: index 5 gives
    // GetTimeOfDay() 5. Posted events are delivered at once because no event loop runs in the
    // test.
    static void ClickTime(EnvironmentSettings& dialog, int index)
    {
        static_cast<QAbstractButton*>(dialog.Control(EnvironmentSettings::kTimeIds[index]))->click();
        QCoreApplication::sendPostedEvents();
    }
    // click() does nothing on a disabled button, which the test without a sound device relies on.
    static void Click(EnvironmentSettings& dialog, int id)
    {
        static_cast<QAbstractButton*>(dialog.Control(id))->click();
        QCoreApplication::sendPostedEvents();
    }
    // Moves the slider as the user does: the position, then the scroll message to the dialog.
    static void Move(EnvironmentSettings& dialog, int id, int position)
    {
        SliderOf(dialog, id)->SetPos(position);
        SendNotification(SliderOf(dialog, id), ControlEvent::kHScroll, id, ControlEvent::kThumbTrack, position);
    }

    // Read once, in SetUpDialog, so a derived fixture has to change it before it calls the base
    // SetUp.
    bool withSound = true;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    // Declared before the settings made over it. Members are destroyed in reverse order, so the
    // store is still there when the settings go.
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
};

TEST_F(EnvironmentSettingsTest, TheControlsStartFromTheSettingsAndTheirTextsFollow)
{
    // The settings are given before the dialog is built, since the test checks what the controls
    // start from.
    settings->SetWindAmount(0);
    settings->wildlifeAmount = 3;
    settings->soundVolume = 40;
    settings->ambientSound = "data\\sound\\ambient\\country.wav";
    EnvironmentSettings dialog(nullptr);
    // The time of day is left at its starting value of 1, which is why morning is checked here and
    // the morning sky is expected below.
    EXPECT_EQ(static_cast<RadioButton*>(dialog.Control(4052))->GetCheck(), 1) << "morning";
    EXPECT_EQ(Text(dialog, EnvironmentSettings::kWindTextId), "None");
    EXPECT_EQ(Text(dialog, EnvironmentSettings::kWildlifeTextId), "High");
    EXPECT_EQ(Text(dialog, EnvironmentSettings::kVolumeTextId), "40");
    auto* sounds = static_cast<QComboBox*>(dialog.Control(EnvironmentSettings::kSoundId));
    // "None" and "Default" come first, then the three files of the ambient folder: 2 + 3 = 5. The
    // sound in data/default gets no entry of its own.
    ASSERT_EQ(sounds->count(), 5);
    EXPECT_EQ(sounds->itemText(0), "None");
    EXPECT_EQ(sounds->itemText(1), "Default");
    EXPECT_EQ(sounds->currentText(), "country");
    EXPECT_EQ(static_cast<Thumbnail*>(dialog.Control(EnvironmentSettings::kSkyId))->GetName(),
              "data\\skybox\\morning.jpg");
    // Each slider position has its own label, and the label has to change on the scroll message
    // alone, with OK not yet pressed.
    const std::pair<int, const char*> amounts[] = {{0, "None"}, {1, "Low"}, {2, "Medium"}, {3, "High"}};
    for (const auto& [position, label] : amounts) {
        Move(dialog, EnvironmentSettings::kWindId, position);
        EXPECT_EQ(Text(dialog, EnvironmentSettings::kWindTextId), label);
    }
    ClickTime(dialog, 5);
    EXPECT_EQ(static_cast<Thumbnail*>(dialog.Control(EnvironmentSettings::kSkyId))->GetName(),
              "data\\skybox\\evening.jpg");
    EXPECT_EQ(dialog.GetTimeOfDay(), 5);
    // The dialog already reports 5 while the settings still hold 1: the choice stays in the dialog
    // until it is accepted.
    EXPECT_EQ(settings->GetTimeOfDay(), 1) << "nothing before OK";
}

TEST_F(EnvironmentSettingsTest, DefaultFollowsTheTimeOfDayAndNoneStopsThePreview)
{
    settings->ambientSound = "Default";
    EnvironmentSettings dialog(nullptr);
    ClickTime(dialog, 2);
    // SelectedSound gives the file that "Default" stands for at this time of day, not the word
    // itself.
    EXPECT_EQ(dialog.SelectedSound(), "data\\sound\\ambient\\country.wav");
    Click(dialog, EnvironmentSettings::kPlayId);
    ASSERT_NE(dialog.GetPreview(), nullptr);
    // Play and Stop take each other's place. The dialog is never shown here, so isVisible would be
    // false for both; isHidden tells which of them was hidden explicitly.
    EXPECT_TRUE(dialog.Control(EnvironmentSettings::kPlayId)->isHidden());
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kStopId)->isHidden());
    ASSERT_NE(dialog.GetPreview()->GetBuffer(), nullptr);
    EXPECT_TRUE(dialog.GetPreview()->GetBuffer()->IsPlaying());
    // Another time of day with its own sound: the preview starts again with it.
    ClickTime(dialog, 1);
    // Compared with the dialog's own selection, so the test pins no file name for this time of
    // day, only that the playing sound follows the choice.
    EXPECT_EQ(dialog.GetPlayingSound(), dialog.SelectedSound());
    ASSERT_NE(dialog.GetPreview(), nullptr);
    // Evening's preset has its own sound (frogs): the preview switches to it.
    ClickTime(dialog, 5);
    EXPECT_EQ(dialog.GetPlayingSound(), "data\\sound\\ambient\\frogs.wav");
    ASSERT_NE(dialog.GetPreview(), nullptr);
    EXPECT_TRUE(dialog.Control(EnvironmentSettings::kPlayId)->isEnabled());
    // "None" always stops it and disables Play.
    static_cast<QComboBox*>(dialog.Control(EnvironmentSettings::kSoundId))->setCurrentIndex(0);
    // Entry 0 is "None". Stopping drops the preview object itself, and Play comes back in view but
    // cannot be pressed.
    EXPECT_EQ(dialog.GetPreview(), nullptr);
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kPlayId)->isEnabled());
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kPlayId)->isHidden());
    EXPECT_TRUE(dialog.Control(EnvironmentSettings::kStopId)->isHidden());
}

TEST_F(EnvironmentSettingsTest, TheVolumeSliderSetsTheTextAndThePlayingVolume)
{
    settings->ambientSound = "data\\sound\\ambient\\morning birds.wav";
    EnvironmentSettings dialog(nullptr);
    Click(dialog, EnvironmentSettings::kPlayId);
    ASSERT_NE(dialog.GetPreview(), nullptr);
    SoundBuffer* buffer = dialog.GetPreview()->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    // Taken at the starting volume, before the slider moves. Only the order of the two values is
    // compared later, not the device's scale.
    const int32_t loud = buffer->GetVolume();
    Move(dialog, EnvironmentSettings::kVolumeId, 25);
    EXPECT_EQ(Text(dialog, EnvironmentSettings::kVolumeTextId), "25");
    EXPECT_EQ(dialog.GetPreview()->Volume, 25);
    // The buffer is fetched again through the preview, so the check does not depend on the pointer
    // kept above still being the one in use.
    EXPECT_LT(dialog.GetPreview()->GetBuffer()->GetVolume(), loud) << "quieter at once";
    Move(dialog, EnvironmentSettings::kVolumeId, 0);
    EXPECT_EQ(Text(dialog, EnvironmentSettings::kVolumeTextId), "0");
    // Slider position 0 has to reach the bottom of the buffer's range, not just a low volume.
    EXPECT_EQ(dialog.GetPreview()->GetBuffer()->GetVolume(), SoundBuffer::kVolumeMin);
    Click(dialog, EnvironmentSettings::kStopId);
    EXPECT_EQ(dialog.GetPreview(), nullptr);
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kPlayId)->isHidden());
}

TEST_F(EnvironmentSettingsTest, CancelStopsTheSoundAndChangesNothing)
{
    CountingFollower follower;
    settings->ambientSound = "data\\sound\\ambient\\morning birds.wav";
    EnvironmentSettings dialog(nullptr);
    Click(dialog, EnvironmentSettings::kPlayId);
    ASSERT_NE(dialog.GetPreview(), nullptr);
    // Every value set here differs from the one it started with (3 against 1, 10 against 100, 0
    // against 2), so a change that leaked through would be seen below.
    ClickTime(dialog, 3);
    Move(dialog, EnvironmentSettings::kVolumeId, 10);
    Move(dialog, EnvironmentSettings::kWildlifeId, 0);
    dialog.reject();
    EXPECT_EQ(dialog.GetPreview(), nullptr);
    // The expected 1, 100 and 2 are the values the settings start with; this test sets only the
    // ambient sound itself.
    EXPECT_EQ(settings->GetTimeOfDay(), 1);
    EXPECT_EQ(settings->soundVolume, 100);
    EXPECT_EQ(settings->wildlifeAmount, 2);
    EXPECT_EQ(settings->ambientSound, "data\\sound\\ambient\\morning birds.wav");
    EXPECT_TRUE(follower.told.empty());
    EXPECT_FALSE(scene->IsModified());
}

TEST_F(EnvironmentSettingsTest, OkSetsTheTimeOfDayOnceOnlyWhenItChangedAndMarksTheLandscape)
{
    CountingFollower follower;
    {
        EnvironmentSettings dialog(nullptr);
        // OK with nothing changed tells no follower, yet still marks the scene as modified.
        dialog.accept();
        EXPECT_TRUE(follower.told.empty()) << "the same time re-shades nothing";
        EXPECT_TRUE(scene->IsModified());
    }
    // Cleared so that the check at the end can only pass through the second dialog.
    scene->SetModifiedFlag(false);
    EnvironmentSettings dialog(nullptr);
    ClickTime(dialog, 4);
    Move(dialog, EnvironmentSettings::kVolumeId, 70);
    Move(dialog, EnvironmentSettings::kWindId, 3);
    Move(dialog, EnvironmentSettings::kWildlifeId, 1);
    static_cast<QComboBox*>(dialog.Control(EnvironmentSettings::kSoundId))->setCurrentIndex(0);
    dialog.accept();
    // Comparing the whole list checks the count and the value together: {4, 4} would fail as
    // surely as {3}.
    EXPECT_EQ(follower.told, std::vector<int32_t>({4})) << "one change reaches every follower once";
    EXPECT_EQ(settings->GetTimeOfDay(), 4);
    EXPECT_EQ(settings->soundVolume, 70);
    EXPECT_EQ(settings->GetWindAmount(), 3);
    EXPECT_EQ(settings->wildlifeAmount, 1);
    // The choice is stored as the word "None", not as an empty path.
    EXPECT_EQ(settings->ambientSound, "None");
    EXPECT_TRUE(scene->IsModified());
    EXPECT_FALSE(scene->IsPristine());
}

// The same fixture with no sound device, to see the dialog when nothing can be played.
class EnvironmentWithoutSoundTest : public EnvironmentSettingsTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which reads the flag while it starts the sound
        // system.
        withSound = false;
        EnvironmentSettingsTest::SetUp();
    }
};

TEST_F(EnvironmentWithoutSoundTest, PlayAndStopAreDisabled)
{
    // A real sound is chosen, so Play is disabled for want of a device and not because "None" is
    // selected.
    settings->ambientSound = "data\\sound\\ambient\\morning birds.wav";
    EnvironmentSettings dialog(nullptr);
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kPlayId)->isEnabled());
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kPlayId)->isHidden());
    EXPECT_FALSE(dialog.Control(EnvironmentSettings::kStopId)->isEnabled());
    EXPECT_TRUE(dialog.Control(EnvironmentSettings::kStopId)->isHidden());
    Click(dialog, EnvironmentSettings::kPlayId);
    EXPECT_EQ(dialog.GetPreview(), nullptr);
}

} // namespace
