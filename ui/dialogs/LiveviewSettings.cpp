/*
 * Edits the walkthrough's settings in a modal dialog: camera control, mouse behaviour, screen
 * resolution and shadow quality. The constructor copies Settings into members and corrects them,
 * Build creates the controls, and WriteControls shows the members in them. A change by the user
 * runs ReadControls, which copies the controls back into the members and calls Follow to adjust
 * visibility and labels. Settings is written in accept alone, so leaving the dialog any other way
 * keeps the old values.
 */
#include "ui/dialogs/LiveviewSettings.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/Slider.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/SceneObjectIterator.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "platform/resources/StringTable.h"

namespace {

bool Checked(const QWidget* box)
{
    // A missing control, or one that is not a Checkbox, reads as not checked.
    const auto* check = dynamic_cast<const Checkbox*>(box);
    return check && check->GetState() == MarkButton::kChecked;
}

void SetChecked(QWidget* box, bool on)
{
    if (auto* check = dynamic_cast<Checkbox*>(box))
        check->SetState(on ? MarkButton::kChecked : MarkButton::kUnchecked);
}

void Show(QWidget* control, bool on)
{
    if (control)
        control->setVisible(on);
}

} // namespace

std::vector<DisplayResolution> LiveviewSettings::DeviceModes()
{
    // The list returned has at least one entry, which the resolution slider and the lookups by
    // index depend on.
    if (CurrentDevice && !CurrentDevice->DisplayModes.empty())
        return CurrentDevice->DisplayModes;
    // Without a device the smallest mode every device offers.
    return {DisplayResolution{640, 480}};
}

std::vector<std::string> LiveviewSettings::SceneCameraNames()
{
    // A name's position in this list is the camera index stored in the settings, so each camera
    // must add exactly one entry, even if it has no name of its own.
    std::vector<std::string> names;
    SceneObjectIterator walk;
    while (Object* camera = walk.NextLiveviewCamera()) {
        // A camera path's name is its text property.
        std::string name;
        PropList props;
        camera->GetProps(props);
        // The first usable string property ends the search, even when its text is empty.
        for (const Prop& prop : props)
            if (prop.type == Prop::kTypeString && !prop.HasNoSel()) {
                name = prop.value;
                break;
            }
        // The number is the camera's place in the list: after two entries, a nameless third
        // becomes "Camera 3".
        if (name.empty())
            name = "Camera " + std::to_string(names.size() + 1);
        names.push_back(name);
    }
    return names;
}

LiveviewSettings::LiveviewSettings(QWidget* parent) : LiveviewSettings(parent, DeviceModes(), SceneCameraNames()) {}

LiveviewSettings::LiveviewSettings(QWidget* parent, std::vector<DisplayResolution> offered,
                                   std::vector<std::string> cameraNames)
    : SkinDialog(parent), modes(std::move(offered)), cameras(std::move(cameraNames))
{
    // The lists can come from the caller, so an empty one is filled here as well; Follow takes an
    // element of modes without asking.
    if (modes.empty())
        modes.push_back(DisplayResolution{640, 480});
    if (const Settings* settings = Settings::Get()) {
        // The range matches the slider's four positions and the four texts that Follow loads.
        shadowQuality = std::clamp(settings->shadowQuality, 0, 3);
        invertMouse = settings->IsLVViewInverted();
        autoLevel = settings->IsLVViewAutoLevel();
        cameraMode = settings->lvCameraEnabled ? 1 : 0;
        const DisplayResolution wanted{settings->fullScreenRes.x, settings->fullScreenRes.y};
        const auto found = std::find(modes.begin(), modes.end(), wanted);
        // A stored resolution that is not offered selects the first mode, and OK then stores that
        // one.
        resolutionIndex = found == modes.end() ? 0 : static_cast<int>(found - modes.begin());
        cameraIndex = settings->lvCameraIndex;
    }
    const int count = static_cast<int>(cameras.size());
    // The scene may have lost cameras since the index was stored: 4 with two cameras left becomes
    // 0, and with none it becomes -1. That value stands for "no camera" and forces manual control.
    if (cameraIndex < 0 || cameraIndex >= count)
        cameraIndex = count > 0 ? 0 : -1;
    if (cameraIndex < 0)
        cameraMode = 0;
    // The controls must exist before WriteControls looks them up by id.
    Build();
    WriteControls();
}

LiveviewSettings::~LiveviewSettings() = default;

void LiveviewSettings::Build()
{
    setWindowTitle(QStringLiteral("Liveview Walkthrough Settings"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(230), DialogY(184));

    (new Groupbox(false, this))
        ->Create(this, DialogRect(7, 7, 216, 76), kCameraGroupId, QStringLiteral("Camera control"));
    (new RadioButton(this))
        ->Create(this, DialogRect(17, 19, 200, 10), kManualId, QStringLiteral("Manual (using mouse and keyboard)"),
                 true);
    (new RadioButton(this))
        ->Create(this, DialogRect(17, 32, 200, 10), kAutomaticId, QStringLiteral("Automatic (using liveview camera)"));
    (new Checkbox(this))
        ->Create(this, DialogRect(17, 49, 200, 10), kInvertId,
                 QStringLiteral("Invert (moving mouse forward looks down)"));
    (new Checkbox(this))
        ->Create(this, DialogRect(17, 63, 200, 10), kAutoLevelId, QStringLiteral("Auto level when moving"));
    (new StaticText(true, this))
        ->Create(this, DialogRect(17, 51, 50, 10), kCameraLabelId, QStringLiteral("Camera name:"));
    // The object name carries the id, which is how Control finds this plain Qt widget. It shares
    // its place with the invert box, and Follow shows just one of the two.
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(kCameraId));
    combo->setGeometry(DialogRect(70, 49, 140, 12));
    for (const std::string& name : cameras)
        combo->addItem(QString::fromStdString(name));

    (new Groupbox(false, this))
        ->Create(this, DialogRect(7, 88, 216, 70), kDisplayGroupId, QStringLiteral("Display options"));
    (new StaticText(true, this))->Create(this, DialogRect(17, 100, 90, 10), 0, QStringLiteral("Screen resolution:"));
    (new StaticText(true, this))->Create(this, DialogRect(120, 100, 90, 10), kResolutionTextId, QString());
    auto* resolution = new Slider(this);
    resolution->Create(this, DialogRect(15, 110, 200, 14), kResolutionId);
    // Positions are indexes into modes, so the last one is the size less one; a single mode leaves
    // the slider only 0.
    resolution->SetMax(static_cast<int32_t>(modes.size()) - 1);
    (new StaticText(true, this))->Create(this, DialogRect(17, 127, 90, 10), 0, QStringLiteral("Shadow quality:"));
    (new StaticText(true, this))->Create(this, DialogRect(120, 127, 90, 10), kShadowTextId, QString());
    auto* shadow = new Slider(this);
    shadow->Create(this, DialogRect(15, 137, 200, 14), kShadowId);
    shadow->SetMax(3);

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(65, 164, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(119, 164, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(173, 164, 50, 14), kHelpId, QStringLiteral("Help"));

    // Connected last on purpose: adding the first item selects it and raises this signal, and
    // ReadControls would then replace the loaded members with the values of controls not yet
    // filled.
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
}

QWidget* LiveviewSettings::Control(int id) const
{
    // Finds a direct child whose object name is the id in decimal. The result is null when there
    // is none, so callers test it or cast with dynamic_cast.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void LiveviewSettings::WriteControls()
{
    if (auto* manual = dynamic_cast<RadioButton*>(Control(kManualId)))
        manual->SetCheck(cameraMode == 0 ? 1 : 0);
    if (auto* automatic = dynamic_cast<RadioButton*>(Control(kAutomaticId)))
        automatic->SetCheck(cameraMode == 0 ? 0 : 1);
    SetChecked(Control(kInvertId), invertMouse);
    SetChecked(Control(kAutoLevelId), autoLevel);
    if (auto* combo = dynamic_cast<QComboBox*>(Control(kCameraId))) {
        // Without the blocker, setting the index would run ReadControls while the sliders still
        // stand at their starting positions, and the stored resolution and shadow quality would be
        // lost.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(cameraIndex);
    }
    if (auto* slider = dynamic_cast<Slider*>(Control(kResolutionId)))
        slider->SetPos(resolutionIndex);
    if (auto* slider = dynamic_cast<Slider*>(Control(kShadowId)))
        slider->SetPos(shadowQuality);
    // Visibility and labels depend on the values just shown, so they are brought in line last.
    Follow();
}

void LiveviewSettings::ReadControls()
{
    // Every control is read, whichever one changed. A radio button, list or slider that cannot be
    // found leaves its member as it was.
    if (const auto* automatic = dynamic_cast<const RadioButton*>(Control(kAutomaticId)))
        cameraMode = automatic->GetCheck() == 1 ? 1 : 0;
    invertMouse = Checked(Control(kInvertId));
    autoLevel = Checked(Control(kAutoLevelId));
    // Qt reports -1 when nothing is selected; with cameras present that becomes the first one, so
    // -1 keeps its meaning of having none.
    if (const auto* combo = dynamic_cast<const QComboBox*>(Control(kCameraId)))
        cameraIndex = cameras.empty() ? -1 : std::max(0, combo->currentIndex());
    const int lastMode = static_cast<int>(modes.size()) - 1;
    // The clamp keeps the index valid for accept, which uses it on modes directly.
    if (const auto* slider = dynamic_cast<const Slider*>(Control(kResolutionId)))
        resolutionIndex = std::clamp(static_cast<int>(slider->GetPos()), 0, lastMode);
    if (const auto* slider = dynamic_cast<const Slider*>(Control(kShadowId)))
        shadowQuality = std::clamp(static_cast<int>(slider->GetPos()), 0, 3);
    Follow();
}

void LiveviewSettings::Follow()
{
    // Automatic control needs a camera. Without one the mode falls back to manual, and both
    // buttons are set so that the dialog shows what will be stored.
    if (cameraIndex < 0 && cameraMode != 0) {
        cameraMode = 0;
        if (auto* manual = dynamic_cast<RadioButton*>(Control(kManualId)))
            manual->SetCheck(1);
        if (auto* automatic = dynamic_cast<RadioButton*>(Control(kAutomaticId)))
            automatic->SetCheck(0);
    }
    if (QWidget* automatic = Control(kAutomaticId))
        automatic->setEnabled(cameraIndex >= 0);
    const bool automaticMode = cameraMode != 0;
    // The camera list and the mouse options occupy the same area, so exactly one group is visible
    // at a time.
    Show(Control(kCameraId), automaticMode);
    Show(Control(kCameraLabelId), automaticMode);
    Show(Control(kInvertId), !automaticMode);
    Show(Control(kAutoLevelId), !automaticMode);

    const DisplayResolution& mode = modes[static_cast<size_t>(std::clamp<int>(resolutionIndex, 0, modes.size() - 1))];
    char text[48];
    // Two ints take at most 11 characters each, so with the separator and the final zero 26 of the
    // 48 bytes are enough.
    std::snprintf(text, sizeof text, "%d x %d", mode.width, mode.height);
    resolutionText = text;
    // The texts are expected at consecutive string ids: quality 2 loads the string at
    // kFirstShadowString + 2.
    shadowText = LoadString(kFirstShadowString + shadowQuality);
    if (auto* label = dynamic_cast<StaticText*>(Control(kResolutionTextId)))
        label->setText(QString::fromStdString(resolutionText));
    if (auto* label = dynamic_cast<StaticText*>(Control(kShadowTextId)))
        label->setText(QString::fromStdString(shadowText));
}

bool LiveviewSettings::OnControlEvent(const ControlEvent& event)
{
    // Slider movement arrives as a scroll event and is handled before the ids are looked at.
    if (event.Message() == ControlEvent::kHScroll) {
        ReadControls();
        return true;
    }
    if (event.Message() != ControlEvent::kCommand)
        return false;
    // The dialog's buttons get the command first; what they do not take is matched against the
    // options below. The camera list is missing there because its own signal calls ReadControls.
    if (HandleDialogButton(*this, event.Id(), kHelpTopic))
        return true;
    switch (event.Id()) {
    case kManualId:
    case kAutomaticId:
    case kInvertId:
    case kAutoLevelId:
        ReadControls();
        return true;
    default:
        return false;
    }
}

void LiveviewSettings::accept()
{
    // Reads the controls once more, so that what is stored is what the dialog shows.
    ReadControls();
    if (Settings* settings = Settings::Get()) {
        const DisplayResolution& mode = modes[static_cast<size_t>(resolutionIndex)];
        settings->fullScreenRes = ScreenPoint(mode.width, mode.height);
        settings->shadowQuality = shadowQuality;
        settings->SetLVViewInverted(invertMouse);
        settings->SetLVViewAutoLevel(autoLevel);
        // With this set, LiveviewTool ignores the walking keys and the mouse look, and Draw shows
        // neither hint nor help.
        settings->lvCameraEnabled = cameraMode > 0;
        settings->lvCameraIndex = cameraIndex;
    }
    // The base class closes the dialog even when there are no settings to write.
    SkinDialog::accept();
}

void LiveviewSettings::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here, so it does not travel on to the parent; other keys keep the base
    // dialog's handling.
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
