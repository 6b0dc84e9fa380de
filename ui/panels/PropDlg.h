#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "app/document/objects/PropertyPanel.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectHandle.h"
#include "ui/panels/UIElement.h"

class PropChangeAction;
class UIGroup;
struct Prop;

// The side panel: one group window per property record, stacked in list order under the title, in sections that
// collapse when they do not fit. It works in two modes:
// - tool mode: it edits a list in place (an add tool's class defaults, before any object exists); a change only
//   rewrites the list's value text. The empty panel is a tool-mode panel without a list.
// - object mode: it edits the selected objects of one class through the merge of their lists, and every finished
//   change becomes one undoable property change for all of them at once. A drag applies every intermediate value
//   at once, with the objects inside BeginEdit(0) .. EndEdit, and records one step when it ends.
// Per-class panels derive from it and override its hooks (CreateControls, SetObjects, GetHelpId, Refresh,
// OnButton).
class PropDlg : public QWidget, public PropertyPanel, public UIElement
{
public:
    // The panel window's designed size and the rectangle the groups are made in.
    static constexpr int kWidth = 227;
    static constexpr int kHeight = 1625;
    static constexpr int kPlacementLeft = 3;
    static constexpr int kPlacementTop = 5;
    static constexpr int kPlacementRight = 224;
    // The plain panel's help topic.
    static constexpr int kHelpId = 635;

    // Tool mode over list (not owned; null: the empty panel) for the class.
    PropDlg(PropList* list, int classId);
    // Object mode over the selection (at least one object, all of one class).
    explicit PropDlg(const std::vector<Object*>& selection);
    ~PropDlg() override;

    // Makes the group windows (once, after construction): merges in object mode, one group per record by its
    // type (a type outside 0 to 16 is fatal), and opens the first collapsible section when none is open.
    virtual void CreateControls();
    // Object mode: these objects (of the panel's class) from now on; merged again and refreshed, the groups stay.
    void SetObjects(const std::vector<Object*>& selection) override;
    virtual int GetHelpId() const;
    // Pushes every record's value into its group, silently; then the view redraws.
    virtual void Refresh();

    // PropertyPanel
    int GetClassId() const override { return classId; }
    bool IsDefaultPropsMode() const override { return toolMode; }
    int GetHelpContextId() const override;

    // UIElement
    QWidget* GetWnd() override { return this; }
    QWidget* GetPanel() override { return this; }
    void Enable(bool) override {}
    bool IsEnabled() override { return true; }
    // The edit entry point: a group's report of a change of property id.
    void OnControl(int id, const std::string& text, bool final) override;
    // Places the sections under the title; sections that do not fit collapse except the open one.
    void Layout() override;
    void FocusNext(UIElement* from) override;
    void RegisterFocusable(UIElement* element) override;

    // The group of the property id (first match), or null.
    UIElement* FindGroup(int id);
    // Sets the record's value and the group's (reported, so groups that report it back are ignored as unchanged).
    void SetPropValue(int id, const std::string& text);
    // No list, or an empty one.
    bool IsEmpty() const override;
    PropList* GetPropList() { return props; }
    // The selected objects that still exist (object mode).
    std::vector<Object*> GetSelection() const;
    UIGroup* GetOpenSection() const { return openSection; }
    void SetOpenSection(UIGroup* section) { openSection = section; }
    bool IsCreating() const { return creating; }
    bool IsEditBegun() const { return editBegun; }
    bool HasPendingChange() const { return pendingChange != nullptr; }
    const std::vector<UIElement*>& GetFocusList() const { return focusList; }
    // How many layout passes ran (a pass that collapses runs a second one).
    int GetLayoutPasses() const { return layoutPasses; }

protected:
    // Object mode: the list becomes the merge of the selected objects' lists.
    void MergeProps();

    // ---- What the per-class panels share: their enable rules, recomputed at every Refresh and never stored ----

    // The help topic of the mode: the add tool's (tool mode) or the selection's (object mode).
    int HelpIdOfMode(int toolHelpId, int objectHelpId) const { return toolMode ? toolHelpId : objectHelpId; }
    // Enables or disables the group of the id; a list without that id leaves the rule alone.
    void EnableGroup(int id, bool enable);
    static void EnableGroup(UIElement* group, bool enable);
    // The check box group of the id shows checked (not unchecked, not mixed); false without that group.
    bool IsChecked(int id);
    static bool IsChecked(UIElement* group);
    // The "Edit points" toggle of the id: disabled in tool mode; in object mode enabled, and down exactly while the
    // scene edits control points.
    void ApplyEditPointsRule(int id);
    // Whether a per-point value is open to edit: always outside control-point editing, where it applies to the
    // whole object; in it, only while at least one control point is selected.
    static bool PerPointValuesOpen();
    // Whether a selected object of the panel's class has a selected segment (one whose two ends are selected).
    bool HasSelectedSegment() const;
    // The scene edits control points.
    static bool IsEditingPoints();
    // A press of the "Edit points" toggle of the id: up goes down and the scene into control-point editing, down
    // goes up and the scene out of it; a disabled toggle is left alone. Then Refresh. The scene's mode outlives the
    // panel: no panel switches it off when it goes.
    void ToggleEditPoints(int id);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void CreateGroup(const Prop& prop);
    // BeginEdit(0) on every selected object once per run.
    void BeginObjectsEdit();
    void EndObjectsEdit();
    // Hands the pending run to the undo stack (which applies it) and ends the objects' edit.
    void FinishPendingChange();

    PropList* props = nullptr;
    std::unique_ptr<PropList> ownedProps;
    std::vector<ObjectHandle> selection;
    bool toolMode;
    int classId = 0;
    bool creating = true;
    bool editBegun = false;
    std::unique_ptr<PropChangeAction> pendingChange;
    UIGroup* currentSection = nullptr;
    UIGroup* openSection = nullptr;
    std::vector<UIElement*> focusList;
    int layoutPasses = 0;
};
