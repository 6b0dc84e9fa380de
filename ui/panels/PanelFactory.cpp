#include "ui/panels/PanelFactory.h"

#include "app/document/objects/Object.h"
#include "ui/panels/PropDlg.h"

namespace {

std::unique_ptr<PropertyPanel> Created(std::unique_ptr<PropDlg> panel)
{
    if (panel)
        panel->CreateControls();
    return panel;
}

} // namespace

PanelFactory& PanelFactory::Instance()
{
    static PanelFactory factory;
    return factory;
}

void PanelFactory::Register(int classId, std::unique_ptr<PanelMaker> maker)
{
    makers[classId] = std::move(maker);
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateForObjects(int classId, const std::vector<Object*>& selection)
{
    if (selection.empty() || classId == 0)
        return CreateEmpty();
    if (auto found = makers.find(classId); found != makers.end())
        return Created(found->second->ForObjects(selection));
    return Created(std::make_unique<PropDlg>(selection));
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateForDefaults(int classId, PropList& defaults)
{
    if (classId == 0)
        return CreateEmpty();
    if (auto found = makers.find(classId); found != makers.end())
        return Created(found->second->ForDefaults(classId, defaults));
    return Created(std::make_unique<PropDlg>(&defaults, classId));
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateEmpty()
{
    return Created(std::make_unique<PropDlg>(nullptr, 0));
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateMultiType(const std::vector<Object*>&)
{
    return CreateEmpty();
}

void InstallPanels()
{
    static ScopedInstall<PropertyPanelFactory> install(&PanelFactory::Instance());
}
