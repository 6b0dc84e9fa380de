/*
 * Builds a two-column grid of check boxes from one fixed table and turns their states into the
 * scene's list of hidden classes. The constructor fills the boxes in table order, and the lookups
 * pair row i with box i, so the two sequences must stay aligned. A box in state 0 means shown and
 * state 1 means hidden. The bulk buttons change only the boxes; accept() is where the scene, its
 * terrain and the settings are written.
 */
#include "ui/dialogs/ShowHideDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassTable.h"
#include "objects/terrain/Terrain.h"

namespace {

// The rows of each column.
constexpr int kLeftRows = 20;
// In dialog units, from the top of one row to the next. A box is 10 units high, which leaves a gap
// of 2.
constexpr int kRowHeight = 12;

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order also fixes the layout: of the 39 rows, 20 go left and 19 right. A 41st
// row would run past the bottom edge of the group box.
const std::vector<ShowHideDlg::Row>& ShowHideDlg::Rows()
{
    // Box ids must be unique, since Box() returns the first match, and must differ from the button
    // ids, since OnControlEvent() tells commands apart by id. The class ids are held as pointers
    // and read only when used.
    static const std::vector<Row> rows = {
        {&ClassIds::Building, 4108, "Houses"},
        {&ClassIds::Deck, 4109, "Decks"},
        {&ClassIds::DeckStairs, 4110, "Deck stairs"},
        {&ClassIds::Patio, 4141, "Patios"},
        {&ClassIds::PatioStairs, 4142, "Patio stairs"},
        {&ClassIds::Door, 4125, "Doors"},
        {&ClassIds::BuildingLight, 4134, "House lights"},
        {&ClassIds::Fence, 4126, "Fences"},
        {&ClassIds::FenceGate, 4136, "Fence gates"},
        {&ClassIds::RetWall, 4127, "Retaining walls"},
        {&ClassIds::Window, 4129, "Windows"},
        {&ClassIds::Accessory, 4116, "Accessories"},
        {&ClassIds::Edging, 4118, "Edging"},
        {&ClassIds::Hedge, 4138, "Hedges"},
        {&ClassIds::Picture, 4120, "Pictures"},
        {&ClassIds::Light, 4121, "Lights"},
        {&ClassIds::Fountain, 4103, "Fountains"},
        {&ClassIds::Pond, 4113, "Ponds"},
        {&ClassIds::Waterfall, 4115, "Waterfalls"},
        {&ClassIds::SprinklerHead, 4139, "Sprinkler heads"},
        {&ClassIds::Path, 4123, "Paths"},
        {&ClassIds::Region, 4104, "Regions"},
        {&ClassIds::Rock, 4105, "Rocks"},
        {&ClassIds::Slope, 4117, "Slopes"},
        {&ClassIds::HeightGrid, 4119, "Height grids"},
        {&ClassIds::HeightMap, 4106, "Height maps"},
        {&ClassIds::RockBorder, 4133, "Rock borders"},
        {&ClassIds::LiveviewCamera, 4130, "Liveview cameras"},
        {&ClassIds::LotBoundary, 4131, "Lot boundaries"},
        {&ClassIds::AreaGrader, 4132, "Area graders"},
        {&ClassIds::PathGrader, 4135, "Path graders"},
        {&ClassIds::Plant, 4124, "Plants"},
        {&ClassIds::Dimension, 4111, "Dimensions"},
        {&ClassIds::Text, 4128, "Text"},
        {&ClassIds::Overlay, 4137, "Overlays"},
        {&ClassIds::Column, 4122, "Columns"},
        {&ClassIds::JumpingJet, 4112, "Jumping jets"},
        {&ClassIds::Stream, 4114, "Streams"},
        {&ClassIds::SprinklerLine, 4140, "Sprinkler lines"},
    };
    return rows;
}

ShowHideDlg::ShowHideDlg(QWidget* parent) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Show/hide objects"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    // 14 + 20 * 12 + 30 gives 284 units: the group box ends at 256, the buttons run from 262 to
    // 276, and 8 units remain below them.
    const int height = 14 + kLeftRows * kRowHeight + 30;
    setFixedSize(DialogX(260), DialogY(height));
    (new Groupbox(false, this))->Create(this, DialogRect(7, 4, 246, kLeftRows * kRowHeight + 12), 0, QString());
    const Scene* scene = Scene::Get();
    const std::vector<Row>& rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Index 19 is the last on the left, at y = 11 + 19 * 12 = 239; index 20 starts the right
        // column at x = 134, y = 11.
        const int column = i < static_cast<size_t>(kLeftRows) ? 0 : 1;
        const int row = column == 0 ? static_cast<int>(i) : static_cast<int>(i) - kLeftRows;
        auto* box = new Checkbox(this);
        box->Create(this, DialogRect(14 + column * 120, 11 + row * kRowHeight, 112, 10), rows[i].boxId,
                    QString::fromUtf8(rows[i].label));
        // Without a scene no class counts as hidden, so the boxes start checked.
        const bool hidden = scene && scene->GetObjects().IsClassHidden(*rows[i].classId);
        box->SetState(hidden ? 1 : 0);
        boxes.push_back(box);
    }
    const int buttons = kLeftRows * kRowHeight + 22;
    (new ::Button(false, this))->Create(this, DialogRect(7, buttons, 46, 14), kShowAllId, QStringLiteral("Show all"));
    (new ::Button(false, this))->Create(this, DialogRect(57, buttons, 46, 14), kHideAllId, QStringLiteral("Hide all"));
    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(107, buttons, 46, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(157, buttons, 46, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(207, buttons, 46, 14), kHelpId, QStringLiteral("Help"));
}

// Returns null for an id outside the table, so callers have to test the result as accept() does.
// The second bound keeps the index inside the boxes while fewer of them exist than rows.
Checkbox* ShowHideDlg::Box(int boxId) const
{
    const std::vector<Row>& rows = Rows();
    for (size_t i = 0; i < rows.size() && i < boxes.size(); ++i)
        if (rows[i].boxId == boxId)
            return boxes[i];
    return nullptr;
}

// Empty when all boxes are checked. With only Fences and Doors unchecked the result is the Door
// id, then the Fence id, whatever the order of the clicks.
std::vector<int32_t> ShowHideDlg::HiddenClasses() const
{
    std::vector<int32_t> hidden;
    const std::vector<Row>& rows = Rows();
    for (size_t i = 0; i < rows.size() && i < boxes.size(); ++i)
        if (boxes[i]->GetState() != 0)
            hidden.push_back(*rows[i].classId);
    return hidden;
}

// Nothing reaches the scene from here, so "Hide all" followed by Cancel leaves the landscape as it
// was.
void ShowHideDlg::SetAll(bool shown)
{
    for (Checkbox* box : boxes)
        box->SetState(shown ? 0 : 1);
}

void ShowHideDlg::accept()
{
    const std::vector<int32_t> hidden = HiddenClasses();
    Scene* scene = Scene::Get();
    if (scene) {
        // Hidden ground shaping stops applying: the whole terrain is built again.
        if (auto* terrain = dynamic_cast<Terrain*>(scene->GetTerrain()))
            terrain->InvalidateCells();
        scene->SetHiddenClasses(hidden);
    }
    // 4111 is the Dimensions row. State 0 turns the automatic dimensions on; an unchecked or
    // missing box turns them off. The same unchecked box also puts the Dimension class in the
    // hidden list above.
    if (Settings* settings = Settings::Get()) {
        const Checkbox* dimensions = Box(4111);
        settings->SetAutoDimensions(dimensions && dimensions->GetState() == 0);
    }
    SkinDialog::accept();
}

bool ShowHideDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    if (event.Id() == kShowAllId || event.Id() == kHideAllId) {
        SetAll(event.Id() == kShowAllId);
        return true;
    }
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

void ShowHideDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here. Other keys must reach the base class, or the dialog would lose its
    // standard Qt handling such as Escape to close.
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
