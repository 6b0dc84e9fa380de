#pragma once

#include <cstdint>
#include <string>

#include "app/controls/SkinDialog.h"

class QKeyEvent;
class SoundEffect;

// The walkthrough's environment, saved with the landscape: the time of day with a preview of its sky, the wind, the
// wildlife, the sound volume and the ambient sound with a preview that plays while the dialog is open. Nothing
// changes before OK; OK sets the time of day through the one setter that the sky and the terrain's lighting
// follow (only when it changed), stores the rest and marks the landscape modified. Cancel and closing stop the
// preview.
class EnvironmentSettings : public SkinDialog
{
public:
    // Control ids of the template: the six times of day in order, the sliders and their texts, the sound list,
    // the sky preview, the preview's buttons.
    static constexpr int kTimeIds[6] = {4228, 4052, 4053, 4054, 4055, 4056};
    static constexpr int kVolumeId = 4231;
    static constexpr int kVolumeTextId = 4233;
    static constexpr int kWindId = 4234;
    static constexpr int kWindTextId = 4235;
    static constexpr int kWildlifeId = 4236;
    static constexpr int kWildlifeTextId = 4237;
    static constexpr int kSoundId = 4232;
    static constexpr int kSkyId = 4229;
    static constexpr int kPlayId = 3;
    static constexpr int kStopId = 4;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 83;
    // The sky pictures: folder + the preset's name + extension.
    static constexpr const char* kSkyFolder = "data\\skybox\\";

    explicit EnvironmentSettings(QWidget* parent);
    ~EnvironmentSettings() override;

    QWidget* Control(int id) const;
    int GetTimeOfDay() const { return timeOfDay; }
    int GetVolume() const { return volume; }
    int GetWind() const { return wind; }
    int GetWildlife() const { return wildlife; }
    int GetSoundIndex() const { return soundIndex; }
    // The preview playing, or null.
    SoundEffect* GetPreview() const { return preview; }
    const std::string& GetPlayingSound() const { return playingSound; }
    // The sound file the selection means ("None" for none).
    std::string SelectedSound() const;
    // The sky picture the preview shows.
    std::string SkyPicture() const;

    // Reads the controls into the members, then the step after every transfer.
    void ReadControls();

    void accept() override;
    void reject() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void WriteControls();
    void AfterTransfer();
    void SoundStep();
    void Play();
    void StopPreview();
    bool HasSound() const;

    int timeOfDay = 1;
    int volume = 100;
    int wind = 2;
    int wildlife = 2;
    int soundIndex = 1;
    SoundEffect* preview = nullptr;
    // The sound file the preview plays.
    std::string playingSound;
};
