/*
 * Shows one of a fixed set of zone maps, picked from a list, and stores the pick in the settings
 * on acceptance. The region index ties everything together: it is the list row, the index into the
 * table of names and files, and the stored setting. The constructor takes it from the settings,
 * selects the row and loads the map; from then on a change in the list goes through ReadControls
 * to AfterTransfer, which loads the matching picture. The setting is written only in accept().
 */
#include "app/dialogs/PlantZoneDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UIValues.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/text/StringResource.h"

namespace {

// One row of the region list. The stored setting is an index into the table below, so moving
// entries would make a remembered region open another map.
struct ZoneMap
{
    // Id of the string resource whose first line is shown in the list.
    int nameId;
    const char* file;
};

// The list's order.
constexpr ZoneMap kRegions[PlantZoneDlg::kRegionCount] = {
    {1536, "plantzone_us_east.jpg"},     {1535, "plantzone_us_west.jpg"}, {1539, "plantzone_canada_east.jpg"},
    {1538, "plantzone_canada_west.jpg"}, {1537, "plantzone_alaska.jpg"},
};

} // namespace

PlantZoneDlg::PlantZoneDlg(QWidget* parent) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("USDA Plant Hardiness Zones"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(411), DialogY(316));
    // Without settings the region keeps its initial 0.
    if (const Settings* settings = Settings::Get())
        region = settings->GetPlantZoneMap();
    // A stored value outside the list (negative ones too) opens on the first region.
    if (static_cast<uint32_t>(region) >= static_cast<uint32_t>(kRegionCount))
        region = 0;

    (new StaticText(true, this))->Create(this, DialogRect(7, 8, 34, 10), 0, QStringLiteral("Region:"));
    regions = new QComboBox(this);
    regions->setObjectName(QString::number(kRegionListId));
    regions->setFont(UIValues::Font());
    regions->setGeometry(DialogRect(44, 6, 130, 12));
    for (const ZoneMap& entry : kRegions)
        regions->addItem(QString::fromStdString(StringResourceFirstLine(entry.nameId)));
    (new Groupbox(true, this))->Create(this, DialogRect(7, 22, 397, 268), kGroupId, QString());
    map = new TextureImage(false, false, this);
    map->Create(this, DialogRect(12, 27, 387, 258), kMapId);

    auto* close = new ::Button(false, this);
    close->Create(this, DialogRect(300, 296, 50, 14), 1, QStringLiteral("Close"));
    close->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(354, 296, 50, 14), kHelpId, QStringLiteral("Help"));

    {
        // Selects the row silently; the first map is loaded by the explicit call below instead.
        const QSignalBlocker quiet(regions);
        regions->setCurrentIndex(region);
    }
    // Needs both the region settled and the map control created, as it loads the picture straight
    // into that control.
    AfterTransfer();
    // Connected last, so neither filling the list nor the initial selection runs ReadControls
    // while the dialog is still being built.
    connect(regions, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
}

std::string PlantZoneDlg::MapFile(int32_t index)
{
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295, which is not
    // below 5.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kRegionCount))
        return std::string();
    return kRegions[index].file;
}

// Takes over the list's row and reloads the map, even when the row is unchanged.
void PlantZoneDlg::ReadControls()
{
    // A combo box reports -1 when nothing is selected; the last valid region then stays.
    if (regions->currentIndex() >= 0)
        region = regions->currentIndex();
    AfterTransfer();
}

void PlantZoneDlg::AfterTransfer()
{
    // A map that cannot be read leaves the well empty (and is logged); the dialog stays usable.
    map->LoadImageFile(std::string(kMapFolder) + MapFile(region));
}

// Reads the list once more so that the stored region is the one selected at this moment, then
// saves it before the dialog closes. With no settings object the choice is simply not remembered.
void PlantZoneDlg::accept()
{
    ReadControls();
    if (Settings* settings = Settings::Get())
        settings->SetPlantZoneMap(region);
    SkinDialog::accept();
}

// Passes commands to the shared button handling with this dialog's help topic; other messages are
// reported as not handled.
bool PlantZoneDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

void PlantZoneDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
