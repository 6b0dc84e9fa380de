#pragma once

#include <vector>

#include "ui/panels/terrain/GroundPanels.h"

class UIElement;

// A pond's panel: the region's rules, and in object mode its rock border, which in control-point editing applies to
// the selected segments and is open only while a pond has one.
class PondPanel : public RegionPanel
{
public:
    static constexpr int kToolHelpId = 159;
    static constexpr int kObjectHelpId = 579;

    PondPanel(PropList* defaults, int panelClassId);
    explicit PondPanel(const std::vector<Object*>& selection);

    // The groups, then the "Rock border" check box looked up once, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;

private:
    // The "Rock border" check box; null when the list has none.
    UIElement* rockBorder = nullptr;
};

// A stream's panel: the path's rules.
class StreamPanel : public PathPanel
{
public:
    static constexpr int kToolHelpId = 160;
    static constexpr int kObjectHelpId = 580;

    StreamPanel(PropList* defaults, int panelClassId);
    explicit StreamPanel(const std::vector<Object*>& selection);

    int GetHelpId() const override;
};
