#pragma once

#include "core/base/Control.h"

// The base of every editing tool, as the scene sees it: the scene holds one current tool, passes it the input the
// view does not take, updates it every frame after the objects and draws it after them. A tool is a registered
// class, created by class id through the object table (Scene::SetTool) and deleted through it when another tool
// becomes current. The tool classes themselves (selection, transforms, control points, navigation, the
// walkthrough, the add tools) derive from it and add the view navigation every tool shares.
//
// Tool is abstract: its row in the class table creates nothing.
class Tool : public Control
{
public:
    explicit Tool(const ObjectHandle& handle);
    ~Tool() override;

    BRELLOW_CLASS(Tool, Control);

    // After the objects' updates, every frame. Base: nothing.
    virtual void AfterUpdate();
    // Right after the tool was made current: SetCursor.
    virtual void Activate();
    // The scene rebuilds the property panel for the selection while such a tool is current. Base: false.
    virtual bool WorksOnSelection() const;
    // The scene rebuilt the panel for a changed selection (and kept this tool). Base: nothing.
    virtual void OnSelectionChanged();
    // The tool's cursor on the view: the arrow (cursor 0) for the base.
    virtual void SetCursor();
    // The tool's menu command: its string gives the status-line prompt and the name of its undo records.
    virtual int GetCommandId() const = 0;
    // A right click without a drag opens the context menu. Base: false.
    virtual bool AllowsContextMenu() const;
    // The help topic while the tool is current; 0 (base): the panel's, else the general one.
    virtual int GetHelpContextId() const;
};
