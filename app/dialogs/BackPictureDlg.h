#pragma once

#include <functional>
#include <string>

#include "app/controls/SkinDialog.h"
#include "app/document/BackPictureSettings.h"

class QKeyEvent;
class QLineEdit;

// The background picture shown behind the design and the camera that matches it: the picture (a click on the well
// imports one into "data\picture\imported\"), whether it is shown, and the camera's height, field of view and
// angle, each as a slider and a typed value. Every change goes into the settings at once and the view follows it
// while the dialog is open; Cancel puts the picture, its flag and the camera back as they were. Grid snapping is
// on while the dialog exists and as before afterwards.
class BackPictureDlg : public SkinDialog
{
public:
    static constexpr int kEnableId = 4328;
    static constexpr int kPictureId = 4307;
    static constexpr int kHeightSliderId = 4330;
    static constexpr int kHeightId = 4072;
    static constexpr int kFovSliderId = 4331;
    static constexpr int kFovId = 4073;
    static constexpr int kAngleSliderId = 4291;
    static constexpr int kAngleId = 4327;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 964;
    // The ranges of the three values (a length in inches, two angles in degrees).
    static constexpr float kMinHeight = 12.0f;
    static constexpr float kMaxHeight = 360.0f;
    static constexpr float kMinFov = 20.0f;
    static constexpr float kMaxFov = 90.0f;
    static constexpr float kMinAngle = 0.0f;
    static constexpr float kMaxAngle = 85.0f;
    // Where imported pictures go (a data name).
    static constexpr const char* kImportFolder = "data\\picture\\imported\\";
    // String-table texts: not a picture; a file that could not be written.
    static constexpr int kNotAPictureMessage = 3526;
    static constexpr int kWriteErrorMessage = 1101;

    // applyView makes the view take the settings' camera again and repaint at once (none: nothing to follow).
    BackPictureDlg(QWidget* parent, std::function<void()> applyView = {});
    ~BackPictureDlg() override;

    QWidget* Control(int id) const;
    const BackPictureSettings& GetWorking() const { return working; }

    // The field lost the focus: its value is clamped (letters read as the lowest value) and written back.
    void LeaveField(int id);
    // Imports the picture file as the background picture (what a click on the well does after the file dialog).
    bool ImportPicture(const std::string& path);
    // The data name and the file on disk of the imported copy of a picture.
    static std::string ImportedName(const std::string& path);
    static std::string ImportedPath(const std::string& path);

    void accept() override;
    void reject() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Asks for a picture file; false when the user cancelled.
    virtual bool PromptPicture(std::string& path);

private:
    void ReadControls();
    void Apply();
    void SliderMoved(int id);
    QLineEdit* EditOf(int id) const;

    BackPictureSettings working;
    BackPictureSettings initial;
    bool savedGridSnap = true;
    std::function<void()> applyView;
};
