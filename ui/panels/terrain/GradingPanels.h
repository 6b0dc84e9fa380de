#pragma once

#include <vector>

#include "ui/panels/PropDlg.h"

// The panels of the sculpting objects: height grids, height maps, slopes and the area and path graders.

// A height grid's panel: "Edit points" picks the grid's points, whose "Height" is per point; the add tool's height is
// the grid's start and stays greyed.
class HeightGridPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 150;
    static constexpr int kObjectHelpId = 573;

    HeightGridPanel(PropList* defaults, int panelClassId);
    explicit HeightGridPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};

// A height map's panel: the add tool's width and length come from the drag and stay greyed.
class HeightMapPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 151;
    static constexpr int kObjectHelpId = 574;

    HeightMapPanel(PropList* defaults, int panelClassId);
    explicit HeightMapPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
};

// A slope's panel: "Edit points" for its arrow's ends.
class SlopePanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 149;
    static constexpr int kObjectHelpId = 572;

    SlopePanel(PropList* defaults, int panelClassId);
    explicit SlopePanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};

// An area grader's panel: "Edit points", and "Corner sharpness" per point.
class AreaGraderPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 787;
    static constexpr int kObjectHelpId = 788;

    AreaGraderPanel(PropList* defaults, int panelClassId);
    explicit AreaGraderPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};

// A path grader's panel: "Edit points", and "Corner sharpness", "Width" and "Height" per point.
class PathGraderPanel : public PropDlg
{
public:
    static constexpr int kToolHelpId = 789;
    static constexpr int kObjectHelpId = 790;

    PathGraderPanel(PropList* defaults, int panelClassId);
    explicit PathGraderPanel(const std::vector<Object*>& selection);

    // The groups, then Refresh.
    void CreateControls() override;
    int GetHelpId() const override;
    void Refresh() override;
    void OnButton(int id) override;
    virtual void OnPanelAction(int id);
};
