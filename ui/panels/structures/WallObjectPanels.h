#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The panel of what hangs on house walls: the model, the width, the height and the elevation (and a house light's
// colour), in the add tool's panel and over a selection. The kinds differ only in their help topics.
class WallObjectPanel : public PropDlg
{
public:
    WallObjectPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}
    explicit WallObjectPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}
};

class WindowPanel : public WallObjectPanel
{
public:
    static constexpr int kToolHelpId = 97;
    static constexpr int kObjectHelpId = 533;
    using WallObjectPanel::WallObjectPanel;
    int GetHelpId() const override;
};

class DoorPanel : public WallObjectPanel
{
public:
    static constexpr int kToolHelpId = 96;
    static constexpr int kObjectHelpId = 505;
    using WallObjectPanel::WallObjectPanel;
    int GetHelpId() const override;
};

class BuildingLightPanel : public WallObjectPanel
{
public:
    static constexpr int kToolHelpId = 716;
    static constexpr int kObjectHelpId = 717;
    using WallObjectPanel::WallObjectPanel;
    int GetHelpId() const override;
};
