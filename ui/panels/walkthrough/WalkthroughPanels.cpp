/*
 * Registers the camera path's panel with PanelFactory under the LiveviewCamera class id.
 */
#include "ui/panels/walkthrough/WalkthroughPanels.h"

#include "core/base/ClassTable.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/walkthrough/LiveviewCameraPanel.h"

void InstallWalkthroughPanels()
{
    PanelFactory::Register<LiveviewCameraPanel>(ClassIds::LiveviewCamera);
}
