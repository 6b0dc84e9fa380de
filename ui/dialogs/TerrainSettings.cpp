/*
 * Lets the user pick the terrain's texture, size and resolution, and applies them together on OK.
 * Size and resolution are handled as indices from 0 to 2 into fixed tables; sliders, labels and
 * Apply() share these indices. Slider moves and the material picker change only the dialog's
 * members and controls. Apply() then compares the choice with the stored settings, so an unchanged
 * size and resolution does not resize the terrain.
 */
#include "ui/dialogs/TerrainSettings.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/Slider.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/objects/CompassAccess.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/base/ClassTable.h"
#include "core/text/StringResource.h"
#include "core/text/Units.h"
#include "objects/terrain/Terrain.h"
#include "ui/panels/ValueGroups.h"

namespace {

// Indexed by resolutionIndex without a check, so that index must stay within 0 to 2.
constexpr int kResolutionLabels[3] = {1120, 1121, 1122}; // "Low (coarse)", "Medium", "High (fine)"

// Finds the table entry equal to the value within 1e-6, and falls back to the middle entry when
// none matches. For values of 16 and more the tolerance is smaller than the spacing of floats, so
// only an exact match counts there.
int IndexIn(const float (&values)[3], float value)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(values[i] - value) < 1e-6f)
            return i;
    return 1;
}

} // namespace

TerrainSettings::TerrainSettings(QWidget* parent) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Terrain material"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(250), DialogY(196));
    // A stored size or resolution outside the tables appears as the middle step. OK then stores
    // that step, since Apply() sees a difference from the old value.
    if (const Settings* settings = Settings::Get()) {
        sizeIndex = SizeIndexOf(settings->terrainSize);
        resolutionIndex = ResolutionIndexOf(settings->terrainRes);
    }
    const Terrain* terrain = SceneTerrain();
    // Without a terrain the default texture is shown, and Apply() has nothing to set it on.
    material = terrain ? terrain->GetTextureName() : std::string(Terrain::kDefaultTexture);

    (new Groupbox(false, this))->Create(this, DialogRect(7, 5, 236, 84), 4099, QStringLiteral("Material"));
    image = new TextureImage(true, true, this);
    image->Create(this, DialogRect(15, 16, 64, 64), kImageId);
    image->LoadImageFile(material);
    auto* hint = new StaticText(true, this);
    hint->Create(this, DialogRect(86, 30, 150, 20), 0, QStringLiteral("Click to change the terrain material."));
    hint->setWordWrap(true);

    (new Groupbox(false, this))->Create(this, DialogRect(7, 93, 236, 76), 4288, QStringLiteral("Size and Resolution"));
    (new StaticText(true, this))->Create(this, DialogRect(15, 106, 50, 10), 0, QStringLiteral("Size:"));
    sizeSlider = new Slider(this);
    sizeSlider->Create(this, DialogRect(66, 104, 90, 14), kSizeSliderId, true);
    // Positions run from 0 to 2, one for each table entry. The same holds for the resolution
    // slider.
    sizeSlider->SetMax(2);
    (new StaticText(true, this))->Create(this, DialogRect(160, 106, 80, 10), kSizeLabelId, QString());
    (new StaticText(true, this))->Create(this, DialogRect(15, 124, 50, 10), 0, QStringLiteral("Resolution:"));
    resolutionSlider = new Slider(this);
    resolutionSlider->Create(this, DialogRect(66, 122, 90, 14), kResolutionSliderId, true);
    resolutionSlider->SetMax(2);
    (new StaticText(true, this))->Create(this, DialogRect(160, 124, 80, 10), kResolutionLabelId, QString());
    auto* caution = new StaticText(true, this);
    caution->Create(this, DialogRect(15, 140, 224, 24), 4287,
                    QStringLiteral("Caution: a larger terrain or a finer resolution takes more memory and time."));
    caution->setWordWrap(true);

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(85, 176, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(139, 176, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(193, 176, 50, 14), kHelpId, QStringLiteral("Help"));
    // Has to come last: it moves both sliders and fills the two labels that were created empty
    // above.
    SetIndices(sizeIndex, resolutionIndex);
}

int TerrainSettings::SizeIndexOf(float size)
{
    return IndexIn(kSizes, size);
}

int TerrainSettings::ResolutionIndexOf(float resolution)
{
    return IndexIn(kResolutions, resolution);
}

// The side is rounded to a multiple of 300 units for display only; Apply() uses the exact table
// value. A size of 1000 would give 1000 / 300 = 3.33, rounded to 3, and be shown as 900.
std::string TerrainSettings::SizeLabel(int index)
{
    const float size = kSizes[std::clamp(index, 0, 2)];
    const float shown = std::round(size / 300.0f) * 300.0f;
    const std::string side = FormatValue(UnitKind::Length, shown, 0);
    return side + " x " + side;
}

// Out-of-range arguments are clamped before they are stored, which keeps the unchecked table
// lookups in ShowLabels() and Apply() in bounds. For example, (5, -1) becomes (2, 0).
void TerrainSettings::SetIndices(int size, int resolution)
{
    sizeIndex = std::clamp(size, 0, 2);
    resolutionIndex = std::clamp(resolution, 0, 2);
    sizeSlider->SetPos(sizeIndex);
    resolutionSlider->SetPos(resolutionIndex);
    ShowLabels();
}

// Labels are looked up by object name, which has to be the control's id written as a number. A
// label that is not found is skipped.
void TerrainSettings::ShowLabels()
{
    if (auto* label = findChild<QLabel*>(QString::number(kSizeLabelId)))
        label->setText(QString::fromStdString(SizeLabel(sizeIndex)));
    if (auto* label = findChild<QLabel*>(QString::number(kResolutionLabelId)))
        label->setText(QString::fromStdString(StringResourceFirstLine(kResolutionLabels[resolutionIndex])));
}

void TerrainSettings::ChooseMaterial()
{
    // Starts from the current material, and a cancelled choice returns before the member or the
    // preview changes. The terrain keeps its old texture until Apply().
    std::string chosen = material;
    if (!PanelDialogs::Get().ChooseArtwork(this, 0, {kTerrainFolder}, StringResourceFirstLine(kTerrainTitleId),
                                           static_cast<uint32_t>(ClassIds::Terrain), chosen))
        return;
    material = chosen;
    image->LoadImageFile(material);
}

// Returns true when the size or resolution changed, not for a new material alone. Without settings
// the resize is skipped, but the material is still applied. Without a terrain the new size is
// still stored in the settings.
bool TerrainSettings::Apply()
{
    Settings* settings = Settings::Get();
    Scene* scene = Scene::Get();
    Terrain* terrain = SceneTerrain();
    float size = kSizes[sizeIndex];
    const float resolution = kResolutions[resolutionIndex];
    // The background picture's camera needs more ground than the smallest terrain.
    if (settings && settings->IsBackPictureEnabled() && size == kSizes[0])
        size = kSizes[1];
    bool resized = false;
    if (settings &&
        (std::fabs(size - settings->terrainSize) >= 1e-6f || std::fabs(resolution - settings->terrainRes) >= 1e-6f)) {
        // Must be worked out before terrainSize is overwritten, or the difference would always be
        // zero.
        const bool sizeChanged = std::fabs(size - settings->terrainSize) >= 1e-6f;
        // Stored first: the terrain and a reopened landscape take their size from the settings.
        settings->terrainSize = size;
        settings->terrainRes = resolution;
        if (terrain) {
            terrain->SetSize(size, resolution);
            terrain->InvalidateCells();
        }
        // The north arrow stands beside the ground again.
        if (CompassAccess* north = CompassAccess::Of(scene ? scene->GetCompass() : nullptr)) {
            // Runs after the terrain has its new size; the position is reset first so that the
            // rebuild uses it.
            north->ResetPosition();
            north->Rebuild();
        }
        if (scene)
            scene->SetModified(true);
        resized = true;
        // Stays true once set, so a later call that changes only the resolution does not clear it.
        sizeChangedOnOk = sizeChangedOnOk || sizeChanged;
    }
    // An unchanged name is skipped, so the texture is set only when it differs.
    if (terrain && material != terrain->GetTextureName())
        terrain->SetTextureName(material);
    if (scene)
        scene->SetModified(true);
    return resized;
}

void TerrainSettings::accept()
{
    Apply();
    SkinDialog::accept();
}

bool TerrainSettings::OnControlEvent(const ControlEvent& event)
{
    // A move of either slider reads both. The sliders already stand at their new positions, so
    // only the indices and labels follow, without SetIndices().
    if (event.Message() == ControlEvent::kHScroll &&
        (event.Id() == kSizeSliderId || event.Id() == kResolutionSliderId)) {
        sizeIndex = std::clamp(sizeSlider->GetPos(), 0, 2);
        resolutionIndex = std::clamp(resolutionSlider->GetPos(), 0, 2);
        ShowLabels();
        return true;
    }
    if (event.Message() != ControlEvent::kCommand)
        return false;
    // A click on the preview image arrives as a command with its id. Commands not handled here go
    // to the shared button handler with this dialog's help topic.
    if (event.Id() == kImageId) {
        ChooseMaterial();
        return true;
    }
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

void TerrainSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
