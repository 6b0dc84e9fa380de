/*
 * Gives panels and their factory a base behaviour that does nothing: each Create method ignores
 * its arguments and returns null, so callers must be ready to get no panel.
 */
#include "app/document/objects/PropertyPanel.h"

PropertyPanel::~PropertyPanel() = default;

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

bool PropertyPanel::IsEmpty() const
{
    return true;
}

// Matches the header's extern template declaration, which keeps other files from instantiating the
// seam implicitly.
template class Seam<PropertyPanelFactory>;

std::unique_ptr<PropertyPanel> PropertyPanelFactory::CreateForObjects(int, const std::vector<Object*>&)
{
    return nullptr;
}

std::unique_ptr<PropertyPanel> PropertyPanelFactory::CreateForDefaults(int, PropList&)
{
    return nullptr;
}

std::unique_ptr<PropertyPanel> PropertyPanelFactory::CreateEmpty()
{
    return nullptr;
}

std::unique_ptr<PropertyPanel> PropertyPanelFactory::CreateMultiType(const std::vector<Object*>&)
{
    return nullptr;
}
