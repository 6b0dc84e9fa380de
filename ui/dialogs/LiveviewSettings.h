#pragma once

#include <string>
#include <vector>

#include "app/controls/SkinDialog.h"
#include "engine/device/Device.h"

class QKeyEvent;
class QWidget;

// The walkthrough's settings, shown before every walkthrough: who moves the camera (the user with the mouse and the
// keys, or one of the landscape's camera paths), how the mouse looks (inverted, levelling while walking), the
// full-screen resolution among the device's modes and the shadow quality. Without a camera path "Automatic" cannot
// be chosen. OK stores the values (the eye and mouse options in the program's settings store as well); Cancel
// changes nothing. F1 and "Help" open its help topic.
class LiveviewSettings : public SkinDialog
{
public:
    static constexpr int kAutomaticId = 4050;
    static constexpr int kManualId = 4051;
    static constexpr int kInvertId = 4052;
    static constexpr int kAutoLevelId = 4053;
    static constexpr int kCameraId = 4064;
    static constexpr int kCameraLabelId = 4065;
    static constexpr int kResolutionId = 4262;
    static constexpr int kResolutionTextId = 4263;
    static constexpr int kShadowId = 4258;
    static constexpr int kShadowTextId = 4259;
    static constexpr int kCameraGroupId = 4205;
    static constexpr int kDisplayGroupId = 4100;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 288;
    // "No shadows", "Low", "Medium", "High".
    static constexpr int kFirstShadowString = 1114;

    // The modes offered and the names of the landscape's camera paths in scene order; by default the device's modes
    // and the cameras of the current scene.
    explicit LiveviewSettings(QWidget* parent);
    LiveviewSettings(QWidget* parent, std::vector<DisplayResolution> modes, std::vector<std::string> cameras);
    ~LiveviewSettings() override;

    QWidget* Control(int id) const;

    // The values as the controls were last read.
    int GetCameraMode() const { return cameraMode; }
    int GetCameraIndex() const { return cameraIndex; }
    bool GetInvertMouse() const { return invertMouse; }
    bool GetAutoLevel() const { return autoLevel; }
    int GetResolutionIndex() const { return resolutionIndex; }
    int GetShadowQuality() const { return shadowQuality; }
    const std::string& GetResolutionText() const { return resolutionText; }
    const std::string& GetShadowText() const { return shadowText; }

    // Reads the controls and shows what follows from them.
    void ReadControls();

    void accept() override;

    // The device's modes, and the names of the current scene's camera paths in scene order (a path without a name
    // is "Camera" and its number).
    static std::vector<DisplayResolution> DeviceModes();
    static std::vector<std::string> SceneCameraNames();

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void WriteControls();
    // After every exchange: the manual mode without cameras, the controls shown for the mode and the labels.
    void Follow();

    std::vector<DisplayResolution> modes;
    std::vector<std::string> cameras;
    int cameraMode = 0;
    int cameraIndex = -1;
    bool invertMouse = false;
    bool autoLevel = true;
    int resolutionIndex = 0;
    int shadowQuality = 2;
    std::string resolutionText;
    std::string shadowText;
};
