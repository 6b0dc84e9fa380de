#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

class UIElement;

// The panel of the placed models (accessories, and as its thin kinds plants, rocks, columns and lights): its tilts
// about x and z grey out while the model aligns itself to the terrain, and "Edit materials..." repaints the parts of
// the selected models when they all show one model file.
class ModelPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 138;
    static constexpr int kObjectHelpId = 567;

    ModelPanel(PropList* defaults, int panelClassId);
    explicit ModelPanel(const std::vector<Object*>& selection);

    // The groups, then "Align to terrain" and the two tilts looked up once, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    // "Edit materials...": in object mode, the materials dialog over the selection's gathered materials.
    virtual void OnPanelAction(int id);

private:
    // Every selected object shows the model file of the first (names compared exactly).
    bool OneModelFile() const;

    // "Align to terrain", "Rotate about X" and "Rotate about Z"; null where the list has none.
    UIElement* align = nullptr;
    UIElement* rotateX = nullptr;
    UIElement* rotateZ = nullptr;
};

// The thin kinds of the model panel: each its own help topics.
class PlantPanel : public ModelPanel
{
public:
    static constexpr int kToolHelpId = 423;
    static constexpr int kObjectHelpId = 571;
    using ModelPanel::ModelPanel;
    int GetHelpId() const override;
};

class RockPanel : public ModelPanel
{
public:
    static constexpr int kToolHelpId = 140;
    static constexpr int kObjectHelpId = 569;
    using ModelPanel::ModelPanel;
    int GetHelpId() const override;
};

class ColumnPanel : public ModelPanel
{
public:
    static constexpr int kToolHelpId = 778;
    static constexpr int kObjectHelpId = 779;
    using ModelPanel::ModelPanel;
    int GetHelpId() const override;
};

class LightPanel : public ModelPanel
{
public:
    static constexpr int kToolHelpId = 784;
    static constexpr int kObjectHelpId = 568;
    using ModelPanel::ModelPanel;
    int GetHelpId() const override;
};

// A standing picture's panel: for the add tool, its height follows its width while "Scale evenly" is checked.
class PicturePanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 102;
    static constexpr int kObjectHelpId = 538;

    PicturePanel(PropList* defaults, int panelClassId);
    explicit PicturePanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
};
