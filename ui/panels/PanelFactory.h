#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/document/objects/PropertyPanel.h"
#include "ui/panels/PropDlg.h"

// How one object class makes its panels: over a selection of its objects, and over its default list for its add
// tool. A family of panels registers one per class; a class without one gets the plain panel.
class PanelMaker
{
public:
    virtual ~PanelMaker() = default;
    virtual std::unique_ptr<PropDlg> ForObjects(const std::vector<Object*>& selection) = 0;
    virtual std::unique_ptr<PropDlg> ForDefaults(int classId, PropList& defaults) = 0;
};

// The maker of a panel class through its two constructors: over a selection (object mode) and over the class's
// default list (tool mode). A panel without a tool mode (the group's) leaves its class's add tool the plain panel.
template <class Panel>
class PanelMakerOf : public PanelMaker
{
public:
    std::unique_ptr<PropDlg> ForObjects(const std::vector<Object*>& selection) override
    {
        return std::make_unique<Panel>(selection);
    }
    std::unique_ptr<PropDlg> ForDefaults(int classId, PropList& defaults) override
    {
        if constexpr (std::is_constructible_v<Panel, PropList*, int>)
            return std::make_unique<Panel>(&defaults, classId);
        else
            return std::make_unique<PropDlg>(&defaults, classId);
    }
};

// The program's panel factory: a registry of makers keyed by class id, with the plain panel for every class that
// has none, the empty panel, and the panel of a selection of several classes. Every panel it answers has made its
// group windows.
class PanelFactory : public PropertyPanelFactory
{
public:
    // The factory InstallPanels installed.
    static PanelFactory& Instance();

    // The panel class of an object class from now on, in one line of its family's installer:
    //     PanelFactory::Register<PondPanel>(ClassIds::Pond);
    // The installers run before the class table gives the ids, so the factory keeps the class's id variable and
    // reads it whenever a panel is asked for (a number that is no such variable is refused when compiling).
    template <class Panel>
    static void Register(const int& classId)
    {
        Instance().Register(classId, std::make_unique<PanelMakerOf<Panel>>());
    }
    template <class Panel>
    static void Register(int&& classId) = delete;
    // The class's maker from now on (replacing one before), keyed by the class's id variable as above.
    void Register(const int& classId, std::unique_ptr<PanelMaker> maker);
    void Register(int&& classId, std::unique_ptr<PanelMaker> maker) = delete;
    bool IsRegistered(int classId) const { return Find(classId) != nullptr; }

    std::unique_ptr<PropertyPanel> CreateForObjects(int classId, const std::vector<Object*>& selection) override;
    std::unique_ptr<PropertyPanel> CreateForDefaults(int classId, PropList& defaults) override;
    std::unique_ptr<PropertyPanel> CreateEmpty() override;
    // MultiTypePanel: "Multiple Types Selected" and nothing else.
    std::unique_ptr<PropertyPanel> CreateMultiType(const std::vector<Object*>& selection) override;

private:
    // The maker registered for the class id now, or null (and null for 0, a class not registered).
    PanelMaker* Find(int classId) const;

    std::vector<std::pair<const int*, std::unique_ptr<PanelMaker>>> makers;
};

// Installs the program's panel factory with every family's panels (once; later calls do nothing): each family of
// panels (ui/panels/<family>/) has one installer that registers its classes' panels, called from here. The
// programs with windows and the panels' tests call it; headless programs install none and get no panels.
void InstallPanels();
