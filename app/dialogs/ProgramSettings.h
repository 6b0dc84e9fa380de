#pragma once

#include <string>

#include "app/controls/SkinDialog.h"

class QKeyEvent;
class QWidget;

// The program-wide options that live in the settings store: the unit of measurement, hardware acceleration (with
// the hardware options behind "Hardware settings..."), auto-save and its period, highlighting of the object under
// the cursor and the colour scheme. The scheme applies at once while the dialog is open (Cancel brings the one it
// started with back); on OK the rest is stored, each value only when the user changed what the dialog showed (the
// check box of acceleration shows off while the software device runs, also when the program chose it itself, which
// is no wish of the user's to keep). Switching the unit marks the landscape changed so every panel shows its lengths
// in the new unit in the next frame. F1 and "Help" open its help topic.
class ProgramSettings : public SkinDialog
{
public:
    // Control ids of the template.
    static constexpr int kMetricId = 4238;
    static constexpr int kEnglishId = 4239;
    static constexpr int kAccelerationId = 4243;
    static constexpr int kMinutesId = 4242;
    static constexpr int kAutoSaveId = 4098;
    static constexpr int kHighlightId = 4250;
    static constexpr int kSchemeId = 4293;
    static constexpr int kHardwareId = 4260;
    static constexpr int kAdapterId = 4246;
    static constexpr int kEveryId = 4244;
    static constexpr int kMinutesLabelId = 4245;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 84;
    // String-table texts: no hardware device; a change that applies at the next start.
    static constexpr int kNoAcceleratorMessage = 3513;
    static constexpr int kNextStartMessage = 3514;
    static constexpr int kSchemeCount = 8;

    // What the dialog needs to know of the graphics device: the software device is in use, it was forced (the
    // "software" flag, or acceleration off at start-up), and the adapter's description.
    struct DeviceFacts
    {
        bool software = true;
        bool softwareForced = false;
        std::string adapter;
        // The program's device and command line.
        static DeviceFacts Current();
    };

    explicit ProgramSettings(QWidget* parent, const DeviceFacts& facts = DeviceFacts::Current());
    ~ProgramSettings() override;

    // The control with the id.
    QWidget* Control(int id) const;

    // The members, as the controls were last read.
    int GetUnitChoice() const { return unitChoice; }
    bool GetAcceleration() const { return acceleration; }
    int GetMinutes() const { return minutes; }
    bool GetAutoSave() const { return autoSave; }
    bool GetHighlighting() const { return highlighting; }
    int GetScheme() const { return scheme; }

    // The field lost the focus: the minutes are clamped to 1 .. 60 (letters read as 1) and written back.
    void LeaveField(int id);
    // Reads the controls into the members and runs the enabling step (the scheme applies when it changed).
    void ReadControls();

    void accept() override;
    void reject() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Runs the hardware settings modally over this dialog.
    virtual void RunHardwareSettings();

private:
    void WriteControls();
    void EnableControls();
    void AccelerationClicked();

    DeviceFacts facts;
    int unitChoice = 1;
    bool acceleration = true;
    int minutes = 10;
    bool autoSave = false;
    bool highlighting = true;
    int scheme = 5;
    int initialScheme = 5;
    // The values as the dialog first showed them.
    struct Shown
    {
        int unitChoice = 1;
        bool acceleration = true;
        int minutes = 10;
        bool autoSave = false;
        bool highlighting = true;
    } shown;
};
