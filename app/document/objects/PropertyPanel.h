#pragma once

#include <memory>
#include <vector>

#include "platform/seam/Seam.h"

class Object;
class PropList;

// A property panel as the document sees it: the side panel that shows and edits the properties of the selected
// objects. The interface layer's panels derive from it, and the interface layer installs the factory through which
// objects make their panels (PropertyPanelFactory, Object::CreatePanel).
class PropertyPanel
{
public:
    PropertyPanel() = default;
    PropertyPanel(const PropertyPanel&) = delete;
    PropertyPanel& operator=(const PropertyPanel&) = delete;
    virtual ~PropertyPanel();

    // The class whose objects the panel edits; 0 for a panel of no one class (the empty and the multi-type panel).
    virtual int GetClassId() const;
    // The panel shows its class's default properties (an add tool's panel), not a selection.
    virtual bool IsDefaultPropsMode() const;
    // Shows and edits these objects from now on (a selection of the panel's own class). Base: nothing.
    virtual void SetObjects(const std::vector<Object*>& objects);
    // The help topic of the panel; 0 when its property list is empty.
    virtual int GetHelpContextId() const;
    // The panel shows no properties (the empty panel). Base: true.
    virtual bool IsEmpty() const;
};

// Where objects get their panels. The interface layer installs its factory; until then, as in the document's own
// tests, the default factory makes no panels.
class PropertyPanelFactory : public Seam<PropertyPanelFactory>
{
public:
    // The panel of an object class over the selection (object mode), or null. Default: null.
    virtual std::unique_ptr<PropertyPanel> CreateForObjects(int classId, const std::vector<Object*>& selection);
    // The panel of an add tool (tool mode): it edits the class's default list in place, before any object exists.
    // Default: null.
    virtual std::unique_ptr<PropertyPanel> CreateForDefaults(int classId, PropList& defaults);
    // The empty panel (no selection), and the panel of a selection of several classes. Default: null.
    virtual std::unique_ptr<PropertyPanel> CreateEmpty();
    virtual std::unique_ptr<PropertyPanel> CreateMultiType(const std::vector<Object*>& selection);
};

extern template class Seam<PropertyPanelFactory>;
