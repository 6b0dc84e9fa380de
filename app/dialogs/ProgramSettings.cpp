/*
 * Moves option values from the settings store into members, from there into the controls, and
 * back. The constructor loads the members, takes a snapshot of them and builds the controls; user
 * actions then pass through ReadControls, which updates the members and ends in EnableControls.
 * The colour scheme does not wait for OK: EnableControls writes it to the store and the skin once
 * it differs, so reject has to restore the first one. accept writes only the members that differ
 * from the snapshot.
 */
#include "app/dialogs/ProgramSettings.h"

#include <algorithm>
#include <charconv>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/StaticText.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/dialogs/HardwareSettings.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "platform/resources/StringTable.h"
#include "engine/device/Device.h"

namespace {

constexpr int kUnitsGroupId = 4247;
constexpr int kGraphicsGroupId = 4248;
constexpr int kAutoSaveGroupId = 4101;
constexpr int kInterfaceGroupId = 4102;
// The message box types: a plain box, an information box.
constexpr uint32_t kPlainBox = 0;
constexpr uint32_t kInformationBox = 0x40;

bool Checked(const QWidget* box)
{
    const auto* check = dynamic_cast<const Checkbox*>(box);
    return check && check->GetState() == MarkButton::kChecked;
}

void SetChecked(QWidget* box, bool on)
{
    if (auto* check = dynamic_cast<Checkbox*>(box))
        check->SetState(on ? MarkButton::kChecked : MarkButton::kUnchecked);
}

// A whole number at the start of the text (after blanks); letters or nothing read as the lower limit.
int ParseMinutes(const QString& text, int lowest)
{
    const std::string s = text.trimmed().toStdString();
    long value = lowest;
    const char* first = s.data();
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
    if (!s.empty() && s[0] == '+')
        ++first;
    // Reading stops at the first character that is no digit: "15 min" gives 15 and "12.5" gives
    // 12.
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    // A number too large for a long leaves value untouched, so the sign picks the limit: the
    // lowest for a negative number, otherwise 60, the upper limit ReadControls clamps to.
    if (error == std::errc::result_out_of_range)
        return s[0] == '-' ? lowest : 60;
    if (error != std::errc() || end == first)
        return lowest;
    return static_cast<int>(std::clamp<long>(value, -1000000, 1000000));
}

} // namespace

ProgramSettings::DeviceFacts ProgramSettings::DeviceFacts::Current()
{
    DeviceFacts facts;
    // Having no device at all counts as software, which keeps the acceleration box off and the
    // hardware button disabled.
    facts.software = !CurrentDevice || CurrentDevice->IsSoftware();
    facts.softwareForced = App::Get().GetCommandLine().softwareRendering;
    if (CurrentDevice && !facts.software)
        facts.adapter = CurrentDevice->GetAdapterDescription();
    return facts;
}

ProgramSettings::ProgramSettings(QWidget* parent, const DeviceFacts& deviceFacts)
    : SkinDialog(parent), facts(deviceFacts)
{
    setWindowTitle(QStringLiteral("Program Settings"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(251), DialogY(198));
    if (const Settings* settings = Settings::Get()) {
        unitChoice = settings->IsMetric() ? 0 : 1;
        // Under the software device the box shows off whatever the store says. The snapshot takes
        // this shown value, so OK keeps the stored wish unless the user changes the box.
        acceleration = settings->IsHWAccelAllowed() && !facts.software;
        minutes = static_cast<int>(settings->GetAutoSaveFreq());
        autoSave = settings->IsAutoSaveEnabled();
        highlighting = settings->IsHighlighting();
        scheme = settings->GetUIColorScheme();
    }
    initialScheme = scheme;
    // Taken before the controls exist, so it holds the values first shown. The scheme is left out
    // because reject has initialScheme for it.
    shown = Shown{unitChoice, acceleration, minutes, autoSave, highlighting};

    auto group = [this](int id, const char* text, QRect rect) {
        (new Groupbox(false, this))->Create(this, rect, id, QString::fromUtf8(text));
    };
    // The program's font is wider than the one the template was drawn for: the auto-save row takes room from the
    // units, and the labels and the hardware button are as wide as their texts.
    group(kUnitsGroupId, "Unit of measurement", DialogRect(7, 7, 104, 44));
    group(kAutoSaveGroupId, "Auto file save", DialogRect(116, 7, 128, 44));
    group(kGraphicsGroupId, "3D Graphics", DialogRect(7, 55, 237, 64));
    group(kInterfaceGroupId, "User Interface", DialogRect(7, 123, 237, 48));

    auto* metric = new RadioButton(this);
    metric->Create(this, DialogRect(17, 19, 80, 10), kMetricId, QStringLiteral("Metric"), true);
    (new RadioButton(this))->Create(this, DialogRect(17, 33, 80, 10), kEnglishId, QStringLiteral("English"));

    (new Checkbox(this))->Create(this, DialogRect(124, 19, 90, 10), kAutoSaveId, QStringLiteral("Enabled"));
    (new StaticText(true, this))
        ->Create(this, DialogRect(122, 35, 64, 10), kEveryId, QStringLiteral("Auto save every:"));
    auto* edit = new Edit(this);
    edit->Create(this, DialogRect(187, 33, 20, 12), kMinutesId, QString());
    edit->setMaxLength(6);
    edit->installEventFilter(this);
    // Return in the field ends editing without a loss of focus, which the event filter would not
    // see. When both paths run, the second reads a number already clamped and changes nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this] { LeaveField(kMinutesId); });
    (new StaticText(true, this))->Create(this, DialogRect(209, 35, 32, 10), kMinutesLabelId, QStringLiteral("minutes"));

    (new Checkbox(this))
        ->Create(this, DialogRect(17, 67, 120, 10), kAccelerationId, QStringLiteral("Hardware acceleration"));
    auto* adapter = new StaticText(true, this);
    adapter->Create(this, DialogRect(17, 81, 160, 32), kAdapterId,
                    QStringLiteral("No compatible hardware accelerator found.\nUsing software renderer."));
    adapter->setWordWrap(true);
    if (!facts.software && !facts.adapter.empty())
        adapter->setText(QString::fromStdString(facts.adapter));
    (new ::Button(false, this))
        ->Create(this, DialogRect(156, 67, 82, 14), kHardwareId, QStringLiteral("Hardware settings..."));

    (new Checkbox(this))
        ->Create(this, DialogRect(17, 135, 160, 10), kHighlightId, QStringLiteral("Highlight object under cursor"));
    (new StaticText(true, this))->Create(this, DialogRect(17, 153, 56, 10), 0, QStringLiteral("Color scheme:"));
    auto* combo = new QComboBox(this);
    // Control looks children up by object name, so the combo box is given its id as its name here.
    combo->setObjectName(QString::number(kSchemeId));
    combo->setGeometry(DialogRect(76, 151, 100, 12));
    // Items are added in scheme order, which lets WriteControls and ReadControls use the combo
    // index as the scheme number.
    for (int32_t i = 0; i < kSchemeCount; ++i) {
        uint32_t bitmapId = 0;
        uint32_t nameId = 0;
        GetColorSchemeResources(i, &bitmapId, &nameId);
        combo->addItem(QString::fromUtf8(LoadString(static_cast<int>(nameId))));
    }

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(86, 177, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(140, 177, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(194, 177, 50, 14), kHelpId, QStringLiteral("Help"));

    WriteControls();
    // Connected only after the controls are filled: adding the first item to an empty combo box
    // already changes its index, and ReadControls would then overwrite the members from blank
    // controls.
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
    (void)metric;
}

ProgramSettings::~ProgramSettings() = default;

QWidget* ProgramSettings::Control(int id) const
{
    // Only direct children are searched, so a control must be a child of the dialog itself, not of
    // the group box around it. An unknown id gives null.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void ProgramSettings::WriteControls()
{
    if (auto* metric = dynamic_cast<RadioButton*>(Control(kMetricId)))
        metric->SetCheck(unitChoice == 0 ? 1 : 0);
    if (auto* english = dynamic_cast<RadioButton*>(Control(kEnglishId)))
        english->SetCheck(unitChoice == 1 ? 1 : 0);
    SetChecked(Control(kAccelerationId), acceleration);
    SetChecked(Control(kAutoSaveId), autoSave);
    SetChecked(Control(kHighlightId), highlighting);
    if (auto* edit = dynamic_cast<QLineEdit*>(Control(kMinutesId)))
        edit->setText(QString::number(minutes));
    if (auto* combo = dynamic_cast<QComboBox*>(Control(kSchemeId))) {
        const QSignalBlocker quiet(combo);
        // A scheme number outside the list selects nothing. ReadControls ignores the index -1, so
        // a stored 9, with eight schemes listed, stays 9 until the user picks another.
        combo->setCurrentIndex(scheme >= 0 && scheme < kSchemeCount ? scheme : -1);
    }
    EnableControls();
}

void ProgramSettings::ReadControls()
{
    if (const auto* metric = dynamic_cast<const RadioButton*>(Control(kMetricId)))
        unitChoice = metric->GetCheck() == 1 ? 0 : 1;
    acceleration = Checked(Control(kAccelerationId));
    autoSave = Checked(Control(kAutoSaveId));
    highlighting = Checked(Control(kHighlightId));
    // An empty field gives 1, "90" gives 60 and "-5" gives 1. The field keeps its text here;
    // LeaveField and accept write the number back.
    if (const auto* edit = dynamic_cast<const QLineEdit*>(Control(kMinutesId)))
        minutes = std::clamp(ParseMinutes(edit->text(), 1), 1, 60);
    if (const auto* combo = dynamic_cast<const QComboBox*>(Control(kSchemeId)); combo && combo->currentIndex() >= 0)
        scheme = combo->currentIndex();
    EnableControls();
}

void ProgramSettings::EnableControls()
{
    for (const int id : {kEveryId, kMinutesLabelId, kMinutesId})
        if (QWidget* control = Control(id))
            control->setEnabled(autoSave);
    if (QWidget* hardware = Control(kHardwareId))
        hardware->setEnabled(acceleration && !facts.software);
    Settings* settings = Settings::Get();
    // The store holds the scheme in force, so comparing with it lets this run after every click
    // and touch the skin only on a real change.
    if (settings && settings->GetUIColorScheme() != scheme) {
        settings->SetUIColorScheme(scheme);
        if (UISkin* skin = UISkin::Get())
            skin->SetColorScheme(scheme);
        update();
    }
}

void ProgramSettings::LeaveField(int id)
{
    if (id != kMinutesId)
        return;
    ReadControls();
    if (auto* edit = dynamic_cast<QLineEdit*>(Control(kMinutesId)))
        edit->setText(QString::number(minutes));
}

void ProgramSettings::AccelerationClicked()
{
    ReadControls();
    // With software forced this test fails: the user's choice is kept and announced below as one
    // for the next start.
    if (facts.software && !facts.softwareForced) {
        // The hardware device failed at start-up: there is nothing to switch to.
        acceleration = false;
        // ReadControls has already taken over the checked box, so member and box are both set
        // back. The member then equals the snapshot again and accept leaves the stored value
        // alone.
        SetChecked(Control(kAccelerationId), false);
        EnableControls();
        App::MessageBox(kNoAcceleratorMessage, nullptr, kPlainBox, this);
        return;
    }
    App::MessageBox(kNextStartMessage, nullptr, kInformationBox, this);
}

void ProgramSettings::RunHardwareSettings()
{
    HardwareSettings dialog(this);
    dialog.exec();
}

bool ProgramSettings::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    if (HandleDialogButton(*this, event.Id(), kHelpTopic))
        return true;
    switch (event.Id()) {
    case kAccelerationId:
        AccelerationClicked();
        return true;
    // The combo box has no case here because its own signal calls ReadControls.
    case kAutoSaveId:
    case kHighlightId:
    case kMetricId:
    case kEnglishId:
        ReadControls();
        return true;
    case kHardwareId:
        RunHardwareSettings();
        return true;
    default:
        return false;
    }
}

bool ProgramSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == Control(kMinutesId))
        LeaveField(kMinutesId);
    return SkinDialog::eventFilter(watched, event);
}

void ProgramSettings::accept()
{
    // Read once more, because Return can trigger OK while the field still holds a number not yet
    // read.
    ReadControls();
    if (auto* edit = dynamic_cast<QLineEdit*>(Control(kMinutesId)))
        edit->setText(QString::number(minutes));
    if (Settings* settings = Settings::Get()) {
        // What the user left as shown stays as stored.
        if (acceleration != shown.acceleration)
            settings->SetHWAccelAllowed(acceleration);
        if (autoSave != shown.autoSave)
            settings->SetAutoSaveEnabled(autoSave);
        if (minutes != shown.minutes)
            settings->SetAutoSaveFreq(static_cast<float>(minutes));
        if (highlighting != shown.highlighting)
            settings->SetHighlighting(highlighting);
        // The second test asks the store itself: when the unit there already matches, the scene is
        // not marked modified for nothing.
        if (unitChoice != shown.unitChoice && (unitChoice == 0) != settings->IsMetric()) {
            settings->SetMetric(unitChoice == 0);
            // Every panel shows its lengths in the new unit in the next frame.
            if (Scene* scene = Scene::Get())
                scene->SetModified(true);
        }
    }
    SkinDialog::accept();
}

void ProgramSettings::reject()
{
    Settings* settings = Settings::Get();
    // The scheme is the one value this dialog writes before OK, so it is the one to undo; the
    // other choices live only in the members and are dropped.
    if (settings && settings->GetUIColorScheme() != initialScheme) {
        settings->SetUIColorScheme(initialScheme);
        if (UISkin* skin = UISkin::Get())
            skin->SetColorScheme(initialScheme);
    }
    SkinDialog::reject();
}

void ProgramSettings::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event keeps F1 from travelling on to a parent widget.
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
