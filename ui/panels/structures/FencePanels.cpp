#include "ui/panels/structures/FencePanels.h"

#include <algorithm>
#include <memory>

#include "app/base/App.h"
#include "app/dialogs/FileDialogs.h"
#include "core/image/DibSection.h"
#include "core/image/ImageUtils.h"
#include "core/text/StringResource.h"
#include "engine/preview/PreviewCache.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/fences/Fence.h"

namespace {

constexpr int kCannotSaveStringId = 1100; // "Error opening %s"

// The picture of a style without a preview, written as the preview of the style file (previews are 24-bit).
void WriteDefaultPreview(const std::string& style)
{
    const int side = PreviewCache::kSide;
    const std::unique_ptr<DibSection> picture = LoadImageBitmap(PreviewCache::kDefaultStylePreview, side, side);
    std::unique_ptr<DibSection> preview = DibSection::Create(side, side, 24);
    if (!picture || !preview || picture->Width() != side || picture->Height() != side)
        return;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            std::copy_n(picture->Row(y) + 4 * x, 3, preview->Row(y) + 3 * x);
    PreviewCache::WritePreview(style, *preview);
}

} // namespace

// ---- Fence

FencePanel::FencePanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

FencePanel::FencePanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void FencePanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int FencePanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void FencePanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Fence::kPropEditPoints);
}

void FencePanel::OnButton(int id)
{
    if (id == Fence::kPropEditPoints)
        ToggleEditPoints(id);
    else if (id == Fence::kPropSaveStyle)
        SaveStyle();
    Refresh();
}

bool FencePanel::SaveStyle()
{
    Fence* fence = nullptr;
    for (Object* object : GetSelection())
        if (object && object->IsKindOf(ClassIds::Fence)) {
            fence = static_cast<Fence*>(object);
            break;
        }
    if (!fence)
        return false;
    std::string path;
    if (!PromptSaveStyle(StringResourceFirstLine(Fence::kStylesStringId), Fence::kStyleFolder, path, this))
        return false;
    std::string error;
    if (!fence->WriteStyleFile(path, &error)) {
        App::ErrorBox(kCannotSaveStringId, path.c_str(), this);
        return false;
    }
    // The style chooser shows a style only beside its preview picture: a new style gets the picture of a style
    // without one, so that it can be picked again (a preview already there is kept).
    if (!PreviewCache::LoadPreviewFile(path))
        WriteDefaultPreview(path);
    return true;
}

// ---- Fence gate

int FenceGatePanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

// ---- Lot boundary

LotBoundaryPanel::LotBoundaryPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

LotBoundaryPanel::LotBoundaryPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void LotBoundaryPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int LotBoundaryPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void LotBoundaryPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(LotBoundary::kPropEditPoints);
}

void LotBoundaryPanel::OnButton(int id)
{
    if (id == LotBoundary::kPropEditPoints)
        ToggleEditPoints(id);
    Refresh();
}
