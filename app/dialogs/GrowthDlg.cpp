/*
 * Grows all the plants of the landscape while the user drags a slider, and takes the growth back
 * on Cancel. A move goes from OnControlEvent() to ReadControls() and AfterTransfer(), which writes
 * Settings::plantGrowth and then has the scene regrow. The setting must be written first, since
 * the plants are told to apply it anew. appliedPosition records what the plants last grew to, and
 * initialGrowth what reject() has to restore.
 */
#include "app/dialogs/GrowthDlg.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/Slider.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/text/Units.h"

namespace {

// The label shows every growth the slider offers in full: 20 years is the most, so no "+" is ever shown.
constexpr float kLargestShown = 9999999.0f;
// Positions 0 to 11 are single months; from 12 on each position is a whole year.
constexpr int kMonthsPositions = 12;

} // namespace

GrowthDlg::GrowthDlg(QWidget* parent) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Plant Growth"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(285), DialogY(104));
    if (const Settings* settings = Settings::Get())
        initialGrowth = settings->plantGrowth;
    position = PositionOfGrowth(initialGrowth);
    // Starting equal to position keeps the AfterTransfer() call at the end of the constructor from
    // regrowing the scene just because the dialog opened.
    appliedPosition = position;

    (new Groupbox(false, this))->Create(this, DialogRect(7, 5, 271, 74), kGroupId, QStringLiteral("Plant Growth"));
    auto* text = new StaticText(true, this);
    text->Create(this, DialogRect(15, 16, 255, 40), 0,
                 QStringLiteral("Drag the slider below to grow all of the plants in the landscape.\n\nNote: The size "
                                "of each plant is determined by its 'Starting age' added to this growth amount."));
    text->setWordWrap(true);
    (new StaticText(true, this))->Create(this, DialogRect(15, 60, 66, 10), 0, QStringLiteral("Growth amount:"));
    auto* slider = new Slider(this);
    slider->Create(this, DialogRect(82, 58, 140, 14), kSliderId, true);
    slider->SetMax(kLastPosition);
    (new StaticText(true, this))->Create(this, DialogRect(226, 60, 48, 10), kGrowthTextId, QStringLiteral("20 years"));

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(118, 84, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(172, 84, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(226, 84, 50, 14), kHelpId, QStringLiteral("Help"));

    // The first transfer puts the position into the slider; the step after it stores the growth of that position.
    slider->SetPos(position);
    AfterTransfer();
}

// Slider position to months: 5 gives 5, 12 gives (12 - 11) * 12 = 12, and 13 gives 24. Positions
// out of range are clamped first.
int32_t GrowthDlg::GrowthOfPosition(int32_t at)
{
    const int32_t limited = std::clamp(at, 0, kLastPosition);
    return limited < kMonthsPositions ? limited : (limited - (kMonthsPositions - 1)) * 12;
}

// Inverse of GrowthOfPosition() for growths the slider can show. Others round down to a full year:
// 30 months give 30 / 12 + 11 = 13, which stands for 24 months. Negative growth gives 0.
int32_t GrowthDlg::PositionOfGrowth(int32_t months)
{
    if (months < kMonthsPositions)
        return std::max(months, 0);
    return std::min(months / 12 + (kMonthsPositions - 1), kLastPosition);
}

QWidget* GrowthDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void GrowthDlg::ReadControls()
{
    if (auto* slider = dynamic_cast<Slider*>(Control(kSliderId)))
        position = std::clamp(slider->GetPos(), 0, kLastPosition);
    AfterTransfer();
}

// Updates the label and the setting on every call, but regrows only when the position differs from
// the applied one, so repeated scroll events at one position cost no new growth.
void GrowthDlg::AfterTransfer()
{
    const int32_t growth = GrowthOfPosition(position);
    if (auto* label = dynamic_cast<QLabel*>(Control(kGrowthTextId)))
        label->setText(QString::fromStdString(FormatDuration(static_cast<float>(growth), kLargestShown)));
    if (Settings* settings = Settings::Get())
        settings->plantGrowth = growth;
    if (position != appliedPosition) {
        appliedPosition = position;
        Regrow();
    }
}

void GrowthDlg::Regrow()
{
    // Every plant applies the growth again, and the view repaints at once.
    if (Scene* scene = Scene::Get())
        scene->NotifyGlobalChange();
}

void GrowthDlg::accept()
{
    ReadControls();
    if (Settings* settings = Settings::Get())
        settings->plantGrowth = GrowthOfPosition(position);
    if (appliedPosition != position) {
        appliedPosition = position;
        Regrow();
    }
    SkinDialog::accept();
}

// Restores the exact months saved at opening, not the rounded value of a slider position. The
// scene regrows only if the plants stand at another position than the initial one.
void GrowthDlg::reject()
{
    if (Settings* settings = Settings::Get())
        settings->plantGrowth = initialGrowth;
    if (PositionOfGrowth(initialGrowth) != appliedPosition) {
        appliedPosition = PositionOfGrowth(initialGrowth);
        Regrow();
    }
    SkinDialog::reject();
}

// Reacts to scrolls of the growth slider alone; commands go to the shared handler for the dialog
// buttons, whose answer tells whether the event was used.
bool GrowthDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kHScroll && event.Id() == kSliderId) {
        ReadControls();
        return true;
    }
    if (event.Message() != ControlEvent::kCommand)
        return false;
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

// F1 shows the dialog's help topic; other keys keep the base class's handling.
void GrowthDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
