#include "ui/panels/structures/FencePanels.h"

#include "app/base/App.h"
#include "app/dialogs/FileDialogs.h"
#include "core/text/StringResource.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/fences/Fence.h"

namespace {

constexpr int kCannotSaveStringId = 1100; // "Error opening %s"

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
