#pragma once

#include <functional>
#include <memory>
#include <vector>

class Object;

// A property panel as the document sees it: the side panel that shows and edits the properties of the selected
// objects. The interface layer's panels derive from it, and the interface layer installs the factory through which
// objects make their panels (Object::CreatePanel). With no factory installed, as in the document's own tests,
// there are no panels.
class PropertyPanel
{
public:
    // Makes the panel of an object class over the selection (object mode), or answers null.
    using Factory = std::function<std::unique_ptr<PropertyPanel>(int classId, const std::vector<Object*>& selection)>;

    PropertyPanel() = default;
    PropertyPanel(const PropertyPanel&) = delete;
    PropertyPanel& operator=(const PropertyPanel&) = delete;
    virtual ~PropertyPanel();

    // Installs the factory (an empty one: none) and answers the one installed before.
    static Factory InstallFactory(Factory factory);
    // The installed factory's panel for the class over the selection; null without a factory.
    static std::unique_ptr<PropertyPanel> CreateForObjects(int classId, const std::vector<Object*>& selection);

    // The class whose objects the panel edits; 0 for a panel of no one class (the empty and the multi-type panel).
    virtual int GetClassId() const;
    // The panel shows its class's default properties (an add tool's panel), not a selection.
    virtual bool IsDefaultPropsMode() const;
    // Shows and edits these objects from now on (a selection of the panel's own class). Base: nothing.
    virtual void SetObjects(const std::vector<Object*>& objects);
    // The help topic of the panel; 0 when its property list is empty.
    virtual int GetHelpContextId() const;
};
