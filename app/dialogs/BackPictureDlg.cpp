/*
 * Runs the settings dialog as a live editor: a working copy is filled from the controls and pushed
 * to the settings, and the view is told after each change. The text fields hold the three camera
 * values; a moved slider only rewrites its field, and Apply parses every field again and sets the
 * sliders from the result. Cancel writes back the copy taken at construction, while grid snapping
 * is restored by the destructor, whichever way the dialog closes.
 */
#include "app/dialogs/BackPictureDlg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/Slider.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/ImportPictureFile.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/text/PathUtils.h"
#include "core/text/Units.h"
#include "engine/resources/Resources.h"

namespace {

constexpr int kOptionsId = 4333;
constexpr uint32_t kErrorBox = 0x10;

// Ties one camera value's text field to its slider, with the unit it is shown in and its inclusive
// limits.
struct Range
{
    int edit;
    int slider;
    UnitKind kind;
    float low;
    float high;
};

// The constructor pairs these rows with its labels by index, so both must stay in the same order.
constexpr Range kRanges[3] = {
    {BackPictureDlg::kHeightId, BackPictureDlg::kHeightSliderId, UnitKind::Length, BackPictureDlg::kMinHeight,
     BackPictureDlg::kMaxHeight},
    {BackPictureDlg::kFovId, BackPictureDlg::kFovSliderId, UnitKind::Angle, BackPictureDlg::kMinFov,
     BackPictureDlg::kMaxFov},
    {BackPictureDlg::kAngleId, BackPictureDlg::kAngleSliderId, UnitKind::Angle, BackPictureDlg::kMinAngle,
     BackPictureDlg::kMaxAngle},
};

// Accepts either id of a pair, so slider and field events find the same row; null for other ids.
const Range* RangeOf(int id)
{
    for (const Range& range : kRanges)
        if (range.edit == id || range.slider == id)
            return &range;
    return nullptr;
}

// A typed value of the kind: a length as a length, an angle as a plain number.
float Parse(const Range& range, const QString& text)
{
    const std::string s = text.toStdString();
    return range.kind == UnitKind::Length ? ParseValue(UnitKind::Length, s) : ParseValue(UnitKind::Number, s);
}

// Below the range, or no number at all, is the lowest value; above it the highest.
float Clamp(const Range& range, float value)
{
    // Without the finite test NaN would pass through, since both comparisons with it are false.
    // Infinity also ends up at the low limit here, not at the high one.
    if (!std::isfinite(value) || value < range.low)
        return range.low;
    return std::min(value, range.high);
}

QString Format(const Range& range, float value)
{
    return QString::fromStdString(FormatValue(range.kind, value, 0));
}

// Returns a reference into the settings, used both to read and to assign. The angle is the
// fall-through case, so a further row in kRanges needs its own branch here.
float& Member(BackPictureSettings& settings, const Range& range)
{
    if (range.edit == BackPictureDlg::kHeightId)
        return settings.cameraHeight;
    if (range.edit == BackPictureDlg::kFovId)
        return settings.fieldOfView;
    return settings.angle;
}

} // namespace

BackPictureDlg::BackPictureDlg(QWidget* parent, std::function<void()> apply)
    : SkinDialog(parent), applyView(std::move(apply))
{
    setWindowTitle(QStringLiteral("Background picture settings"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(285), DialogY(161));
    if (Settings* settings = Settings::Get()) {
        working = settings->GetBackPicture();
        savedGridSnap = settings->gridSnap;
        settings->gridSnap = true;
    }
    // Copied before the final Apply() parses the formatted fields back into working, so Cancel
    // restores the exact stored values and not clamped or reformatted ones.
    initial = working;
    // Comes after gridSnap is switched on, so that the refresh sees the new flag.
    SceneShell::Get().UpdateCommandUI();

    (new Groupbox(false, this))->Create(this, DialogRect(7, 7, 271, 126), kOptionsId, QStringLiteral("Options"));
    (new Checkbox(this))
        ->Create(this, DialogRect(17, 19, 150, 10), kEnableId, QStringLiteral("Enable background picture"));
    (new StaticText(true, this))
        ->Create(this, DialogRect(17, 33, 120, 10), 0, QStringLiteral("Click to import a new picture:"));
    auto* well = new TextureImage(true, true, this);
    well->Create(this, DialogRect(17, 45, 110, 80), kPictureId);
    well->LoadImageFile(working.picture);

    const char* labels[3] = {"Camera height:", "Camera FOV:", "Camera angle:"};
    // Each row lies 32 units below the last: y is 33, 65 and 97, with the slider 11 units under
    // its label.
    for (int i = 0; i < 3; ++i) {
        const Range& range = kRanges[i];
        const int y = 33 + 32 * i;
        (new StaticText(true, this))->Create(this, DialogRect(140, y, 60, 10), 0, QString::fromUtf8(labels[i]));
        auto* edit = new Edit(this);
        edit->Create(this, DialogRect(210, y - 2, 58, 12), range.edit, Format(range, Member(working, range)));
        edit->installEventFilter(this);
        // Together with the event filter this covers both Enter and the loss of focus. LeaveField
        // may then run twice, the second time on text that is already clamped.
        connect(edit, &QLineEdit::editingFinished, this, [this, id = range.edit] { LeaveField(id); });
        auto* slider = new Slider(this);
        slider->Create(this, DialogRect(136, y + 11, 136, 14), range.slider);
        // Slider positions count whole units from the low limit: the field of view runs from 20 to
        // 90, so its maximum is 70 and position 25 means 45 degrees.
        slider->SetMax(static_cast<int32_t>(range.high - range.low));
    }

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(120, 140, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(174, 140, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(228, 140, 50, 14), kHelpId, QStringLiteral("Help"));

    if (auto* enable = dynamic_cast<Checkbox*>(Control(kEnableId)))
        enable->SetState(working.enabled ? MarkButton::kChecked : MarkButton::kUnchecked);
    // Needs all the fields and sliders in place, as it reads the former and positions the latter.
    Apply();
}

BackPictureDlg::~BackPictureDlg()
{
    if (Settings* settings = Settings::Get())
        settings->gridSnap = savedGridSnap;
    SceneShell::Get().UpdateCommandUI();
}

// Finds a control by its object name, the id in decimal, among the dialog's direct children only;
// null when there is none.
QWidget* BackPictureDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QLineEdit* BackPictureDlg::EditOf(int id) const
{
    return dynamic_cast<QLineEdit*>(Control(id));
}

void BackPictureDlg::ReadControls()
{
    if (const auto* enable = dynamic_cast<const Checkbox*>(Control(kEnableId)))
        working.enabled = enable->GetState() == MarkButton::kChecked;
    Apply();
}

// Takes the fields into working, clamped, without touching their text: a half-typed "5" for the
// field of view counts as 20 until LeaveField rewrites it. The settings are stored before
// applyView runs, because the view takes its camera from them.
void BackPictureDlg::Apply()
{
    for (const Range& range : kRanges)
        if (const QLineEdit* edit = EditOf(range.edit))
            Member(working, range) = Clamp(range, Parse(range, edit->text()));
    if (Settings* settings = Settings::Get())
        settings->SetBackPicture(working);
    // The cast drops fractions for the slider only: 45.5 degrees gives position 25, while working
    // keeps 45.5.
    for (const Range& range : kRanges)
        if (auto* slider = dynamic_cast<Slider*>(Control(range.slider)))
            slider->SetPos(static_cast<int32_t>(Member(working, range) - range.low));
    if (applyView)
        applyView();
}

void BackPictureDlg::SliderMoved(int id)
{
    const Range* range = RangeOf(id);
    const auto* slider = dynamic_cast<const Slider*>(Control(id));
    if (!range || !slider)
        return;
    // The new position goes through the field's text, since Apply would otherwise parse the old
    // text and move the slider back.
    if (QLineEdit* edit = EditOf(range->edit))
        edit->setText(Format(*range, static_cast<float>(slider->GetPos()) + range->low));
    ReadControls();
}

void BackPictureDlg::LeaveField(int id)
{
    const Range* range = RangeOf(id);
    QLineEdit* edit = EditOf(id);
    if (!range || !edit)
        return;
    edit->setText(Format(*range, Clamp(*range, Parse(*range, edit->text()))));
    ReadControls();
}

std::string BackPictureDlg::ImportedName(const std::string& path)
{
    return std::string(kImportFolder) + FileNameOfPath(path);
}

// No separator is added after HomeFolder(), so its result has to end in one.
std::string BackPictureDlg::ImportedPath(const std::string& path)
{
    return HomeFolder() + "data/picture/imported/" + FileNameOfPath(path);
}

bool BackPictureDlg::ImportPicture(const std::string& path)
{
    const std::string name = ImportPictureFile(path, kImportFolder, this);
    // An empty name means no import took place; working and the controls are still untouched at
    // this point.
    if (name.empty())
        return false;
    if (auto* well = dynamic_cast<TextureImage*>(Control(kPictureId)))
        well->LoadImageFile(name);
    working.picture = name;
    working.enabled = true;
    // The box has to be checked before ReadControls, which overwrites working.enabled with the
    // box's state.
    if (auto* enable = dynamic_cast<Checkbox*>(Control(kEnableId)))
        enable->SetState(MarkButton::kChecked);
    ReadControls();
    return true;
}

bool BackPictureDlg::PromptPicture(std::string& path)
{
    return PromptOpenImportPicture(working.picture.c_str(), path, this);
}

bool BackPictureDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kHScroll) {
        SliderMoved(event.Id());
        return true;
    }
    if (event.Message() != ControlEvent::kCommand)
        return false;
    if (HandleDialogButton(*this, event.Id(), kHelpTopic))
        return true;
    switch (event.Id()) {
    case kEnableId:
        ReadControls();
        return true;
    case kPictureId: {
        std::string path;
        // A cancelled prompt changes nothing, yet the click still counts as handled.
        if (PromptPicture(path) && !path.empty())
            ImportPicture(path);
        return true;
    }
    default:
        return false;
    }
}

bool BackPictureDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        for (const Range& range : kRanges)
            if (watched == Control(range.edit))
                LeaveField(range.edit);
    // The event is passed on, so the field still does its own focus handling.
    return SkinDialog::eventFilter(watched, event);
}

void BackPictureDlg::accept()
{
    // Picks up text in a field that has not been left yet.
    ReadControls();
    if (Settings* settings = Settings::Get())
        settings->SetBackPicture(working);
    if (Scene* scene = Scene::Get())
        scene->SetModified(true);
    SkinDialog::accept();
}

void BackPictureDlg::reject()
{
    // Undoes the changes already stored while the dialog was open; the view is refreshed
    // afterwards so that it reads the restored values.
    if (Settings* settings = Settings::Get())
        settings->SetBackPicture(initial);
    if (applyView)
        applyView();
    SkinDialog::reject();
}

void BackPictureDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
