/*
 * Shows a lone title row: without a property list the base makes no groups, so it is added here.
 */
#include "ui/panels/MultiTypePanel.h"

#include "core/text/StringResource.h"
#include "ui/panels/PanelGroups.h"

MultiTypePanel::MultiTypePanel() : PropDlg(nullptr, 0) {}

void MultiTypePanel::CreateControls()
{
    PropDlg::CreateControls();
    uiChildren.push_back(
        new UITitleGroup(this, 0, QRect(0, 0, kWidth, 1), StringResourceFirstLine(kTitleStringId), GetClassId()));
}
