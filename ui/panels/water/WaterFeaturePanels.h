#pragma once

#include "ui/panels/plants/ModelPanels.h"

// The model panels of the water features placed as models: each its own help topics.
class FountainPanel : public ModelPanel
{
public:
    static constexpr int kToolHelpId = 162;
    static constexpr int kObjectHelpId = 582;
    using ModelPanel::ModelPanel;
    int GetHelpId() const override;
};

class WaterfallPanel : public ModelPanel
{
public:
    static constexpr int kToolHelpId = 161;
    static constexpr int kObjectHelpId = 581;
    using ModelPanel::ModelPanel;
    int GetHelpId() const override;
};
