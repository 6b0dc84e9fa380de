/*
 * Chooses the panel for a selection or an add tool by looking the class id up in a list of makers,
 * and falls back to a plain PropDlg. InstallPanels fills that list; the Create methods then pass
 * the new panel through Created, which makes its group windows.
 */
#include "ui/panels/PanelFactory.h"

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "ui/panels/GroupPanel.h"
#include "ui/panels/MultiTypePanel.h"
#include "ui/panels/plants/PlantPanels.h"
#include "ui/panels/structures/StructurePanels.h"
#include "ui/panels/terrain/TerrainPanels.h"
#include "ui/panels/walkthrough/WalkthroughPanels.h"
#include "ui/panels/water/WaterPanels.h"

namespace {

std::unique_ptr<PropertyPanel> Created(std::unique_ptr<PropDlg> panel)
{
    // CreateControls is virtual, so it runs here on the finished object and not in a constructor,
    // where an override such as MultiTypePanel's would not be reached.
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

void PanelFactory::Register(const int& classId, std::unique_ptr<PanelMaker> maker)
{
    // Addresses are compared, not ids: before the class table is filled several id variables may
    // hold the same number.
    for (auto& [id, made] : makers)
        if (id == &classId) {
            made = std::move(maker);
            return;
        }
    makers.emplace_back(&classId, std::move(maker));
}

PanelMaker* PanelFactory::Find(int classId) const
{
    // A registered class whose id is still 0 would match a search for 0.
    if (classId == 0)
        return nullptr;
    for (const auto& [id, maker] : makers)
        if (*id == classId)
            return maker.get();
    return nullptr;
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateForObjects(int classId, const std::vector<Object*>& selection)
{
    if (selection.empty() || classId == 0)
        return CreateEmpty();
    if (PanelMaker* maker = Find(classId))
        return Created(maker->ForObjects(selection));
    return Created(std::make_unique<PropDlg>(selection));
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateForDefaults(int classId, PropList& defaults)
{
    if (classId == 0)
        return CreateEmpty();
    if (PanelMaker* maker = Find(classId))
        return Created(maker->ForDefaults(classId, defaults));
    return Created(std::make_unique<PropDlg>(&defaults, classId));
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateEmpty()
{
    return Created(std::make_unique<PropDlg>(nullptr, 0));
}

std::unique_ptr<PropertyPanel> PanelFactory::CreateMultiType(const std::vector<Object*>&)
{
    return Created(std::make_unique<MultiTypePanel>());
}

void InstallPanels()
{
    static const bool installed = [] {
        PanelFactory::Register<GroupPanel>(ClassIds::Group);
        InstallTerrainPanels();
        InstallPlantPanels();
        InstallStructurePanels();
        InstallWaterPanels();
        InstallWalkthroughPanels();
        return true;
    }();
    (void)installed;
    // Static, so the installation outlives this call.
    static ScopedInstall<PropertyPanelFactory> install(&PanelFactory::Instance());
}
