#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/document/objects/PropertyPanel.h"

class PropDlg;

// How one object class makes its panels: over a selection of its objects, and over its default list for its add
// tool. A family of panels registers one per class; a class without one gets the plain panel.
class PanelMaker
{
public:
    virtual ~PanelMaker() = default;
    virtual std::unique_ptr<PropDlg> ForObjects(const std::vector<Object*>& selection) = 0;
    virtual std::unique_ptr<PropDlg> ForDefaults(int classId, PropList& defaults) = 0;
};

// The program's panel factory: a registry of makers keyed by class id, with the plain panel for every class that
// has none, the empty panel, and (until a panel of its own) the empty panel for a selection of several classes.
// Every panel it answers has made its group windows.
class PanelFactory : public PropertyPanelFactory
{
public:
    // The factory InstallPanels installed.
    static PanelFactory& Instance();

    // The class's maker from now on (replacing one before).
    void Register(int classId, std::unique_ptr<PanelMaker> maker);
    bool IsRegistered(int classId) const { return makers.count(classId) != 0; }

    std::unique_ptr<PropertyPanel> CreateForObjects(int classId, const std::vector<Object*>& selection) override;
    std::unique_ptr<PropertyPanel> CreateForDefaults(int classId, PropList& defaults) override;
    std::unique_ptr<PropertyPanel> CreateEmpty() override;
    std::unique_ptr<PropertyPanel> CreateMultiType(const std::vector<Object*>& selection) override;

private:
    std::map<int, std::unique_ptr<PanelMaker>> makers;
};

// Installs the program's panel factory (once; later calls do nothing). The programs with windows and the panels'
// tests call it; headless programs install none and get no panels.
void InstallPanels();
