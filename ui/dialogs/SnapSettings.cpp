/*
 * Edits the snap switches, the snap angle, the grid spacing and the grid colour as a working copy
 * of the program's settings. The constructor loads the controls, and the edit fields then hold the
 * two numbers as text, with no numeric member beside them. The same read and format helpers serve
 * both the clean-up when a field loses focus and the final read in accept(). The colour is the
 * exception: it is kept in gridColor, and the swatch only displays it. Angles are degrees in the
 * dialog and radians in the settings.
 */
#include "ui/dialogs/SnapSettings.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ColorSwatch.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/text/Units.h"
#include "ui/panels/ValueGroups.h"

namespace {

// The inverse of kDegreesToRadians: the constructor multiplies by this one, accept() by the other.
// Changing one alone would shift the stored angle at each OK.
constexpr float kRadiansToDegrees = 57.295776f;

// The finite test has to come first, because std::clamp hands a NaN back unchanged. Positive
// infinity also gives the lower limit, not the upper. For the grid range, 1000 becomes 600 and 0
// becomes 1.
float Held(float value, float low, float high)
{
    if (!std::isfinite(value))
        return low;
    return std::clamp(value, low, high);
}

} // namespace

SnapSettings::SnapSettings(QWidget* parent) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Snap and grid settings"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(218), DialogY(142));
    const Settings* settings = Settings::Get();
    // The fallbacks of 90 degrees and 48 units apply only without settings. A stored value is
    // shown as it is, even outside the range; it is held only once the field is read.
    const float angle = settings ? settings->angleSnapSize * kRadiansToDegrees : 90.0f;
    const float grid = settings ? settings->gridSize : 48.0f;
    gridColor = settings ? settings->GetGridColor() : Settings::kDefaultGridColor;

    (new Groupbox(false, this))->Create(this, DialogRect(7, 5, 204, 40), 4097, QStringLiteral("Angle"));
    angleBox = new Checkbox(this);
    angleBox->Create(this, DialogRect(15, 16, 120, 10), kAngleSnapId, QStringLiteral("Angle snap enabled"));
    // State 0 is checked, so the test yields 0 for an enabled snap. Without settings the box
    // starts unchecked.
    angleBox->SetState(settings && settings->angleSnap ? 0 : 1);
    (new StaticText(true, this))->Create(this, DialogRect(15, 29, 60, 10), 0, QStringLiteral("Snap angle:"));
    angleEdit = new Edit(this);
    angleEdit->Create(this, DialogRect(80, 27, 60, 12), kAngleEditId, QString::fromStdString(AngleText(angle)));

    (new Groupbox(false, this))->Create(this, DialogRect(7, 49, 204, 66), 4073, QStringLiteral("Grid"));
    gridBox = new Checkbox(this);
    gridBox->Create(this, DialogRect(15, 60, 120, 10), kGridSnapId, QStringLiteral("Grid snap enabled"));
    gridBox->SetState(settings && settings->gridSnap ? 0 : 1);
    (new StaticText(true, this))->Create(this, DialogRect(15, 75, 60, 10), 0, QStringLiteral("Grid size:"));
    gridEdit = new Edit(this);
    gridEdit->Create(this, DialogRect(80, 73, 60, 12), kGridEditId, QString::fromStdString(GridText(grid)));
    (new StaticText(true, this))->Create(this, DialogRect(15, 95, 60, 10), 0, QStringLiteral("Grid color:"));
    swatch = new ColorSwatch(this);
    // The swatch gets the colour without its top byte, while gridColor keeps it. So OK without a
    // new choice stores the old alpha again: 0x80336699 is shown as 0x336699 and saved as
    // 0x80336699.
    swatch->Create(this, DialogRect(80, 90, 57, 20), gridColor & 0x00FFFFFFu, kSwatchId);
    // Routes the focus events of both fields through eventFilter() below.
    angleEdit->installEventFilter(this);
    gridEdit->installEventFilter(this);

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(53, 122, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(107, 122, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(161, 122, 50, 14), kHelpId, QStringLiteral("Help"));
}

float SnapSettings::ReadGrid(const std::string& text)
{
    return Held(ParseValue(UnitKind::Length, text), kMinGrid, kMaxGrid);
}

float SnapSettings::ReadAngle(const std::string& text)
{
    return Held(ParseValue(UnitKind::Angle, text), kMinAngle, kMaxAngle);
}

std::string SnapSettings::GridText(float units)
{
    return FormatValue(UnitKind::Length, units, 1);
}

std::string SnapSettings::AngleText(float degrees)
{
    return FormatValue(UnitKind::Angle, degrees, 1);
}

// The picker works on a local copy, so a cancelled choice leaves gridColor and its alpha
// untouched. A chosen colour gets the top byte 0xFF: 0x336699 becomes 0xFF336699.
void SnapSettings::ChooseColor()
{
    uint32_t color = gridColor;
    if (!PanelDialogs::Get().PickColor(this, color))
        return;
    gridColor = color | 0xFF000000u;
    swatch->SetColor(gridColor & 0x00FFFFFFu);
}

void SnapSettings::accept()
{
    // Both fields are read again here because Enter can trigger the default button while a field
    // still has the focus, before its text was held to the range. A typed 45 is stored as about
    // 0.7854 radians.
    const float grid = ReadGrid(gridEdit->text().toStdString());
    const float angle = ReadAngle(angleEdit->text().toStdString()) * kDegreesToRadians;
    if (Settings* settings = Settings::Get()) {
        settings->angleSnap = angleBox->GetState() == 0;
        settings->angleSnapSize = angle;
        settings->gridSnap = gridBox->GetState() == 0;
        settings->gridSize = grid;
        settings->SetGridColor(gridColor);
    }
    // Marks the scene on each OK, whether or not a value differs from before.
    if (Scene* scene = Scene::Get())
        scene->SetModified(true);
    SkinDialog::accept();
}

bool SnapSettings::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    if (event.Id() == kSwatchId) {
        ChooseColor();
        return true;
    }
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

bool SnapSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field: its text read, held to the range and written back.
    if (event->type() == QEvent::FocusOut) {
        if (watched == gridEdit)
            gridEdit->setText(QString::fromStdString(GridText(ReadGrid(gridEdit->text().toStdString()))));
        else if (watched == angleEdit)
            angleEdit->setText(QString::fromStdString(AngleText(ReadAngle(angleEdit->text().toStdString()))));
    }
    // The event is passed on after the text is rewritten. Returning true instead would stop the
    // field from handling its own loss of focus.
    return SkinDialog::eventFilter(watched, event);
}

void SnapSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
