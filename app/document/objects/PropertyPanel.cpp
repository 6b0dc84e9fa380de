#include "app/document/objects/PropertyPanel.h"

#include <utility>

namespace {

PropertyPanel::Factory& InstalledFactory()
{
    static PropertyPanel::Factory factory;
    return factory;
}

} // namespace

PropertyPanel::~PropertyPanel() = default;

PropertyPanel::Factory PropertyPanel::InstallFactory(Factory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<PropertyPanel> PropertyPanel::CreateForObjects(int classId, const std::vector<Object*>& selection)
{
    const Factory& factory = InstalledFactory();
    return factory ? factory(classId, selection) : nullptr;
}

int PropertyPanel::GetClassId() const
{
    return 0;
}

bool PropertyPanel::IsDefaultPropsMode() const
{
    return false;
}

void PropertyPanel::SetObjects(const std::vector<Object*>&) {}

int PropertyPanel::GetHelpContextId() const
{
    return 0;
}
