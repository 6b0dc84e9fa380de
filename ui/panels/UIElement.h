#pragma once

#include <string>
#include <vector>

class QWidget;

// What the property panel and each of its group windows are besides a window: the property id they show, their
// parent element and their children. Values travel down it (SetValue, pushed by the panel without a report) and the
// user's changes travel up it (OnControl) to the panel, which turns them into property changes.
//
// "final" says the change is complete (a typed value committed, a click, the end of a slider drag); a change that
// is not final is an intermediate value of a drag. "notify" asks the element to report the value it was given to
// its parent; the panel's pushes never set it.
class UIElement
{
public:
    // ownsChildren: the children are deleted with the element (the panel's list only).
    UIElement(int id, UIElement* parentElement, bool ownsChildren = false);
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;
    virtual ~UIElement();

    // A button, toggle, check box or radio of the element's rows was clicked. Base: nothing.
    virtual void OnButton(int id);
    // The element's text.
    virtual std::string GetValue();
    // Stores the text as the element's text and repaints; then, with a parent, a text that is not empty and notify
    // set, reports it to the parent (OnControl with the own id).
    virtual void SetValue(const std::string& text, bool final, bool notify);
    // A report from a child; base: passed unchanged to the parent.
    virtual void OnControl(int id, const std::string& text, bool final);
    virtual QWidget* GetWnd() = 0;
    // The panel's window: the parent's answer (the panel answers its own).
    virtual QWidget* GetPanel();
    virtual void Enable(bool enable) = 0;
    virtual bool IsEnabled() = 0;
    virtual void AddChild(UIElement* element);
    virtual bool IsSection() const;
    virtual void Layout();
    // How far the element's row moves from where the rows before it end (a button of the right column: up).
    virtual int GetRowOffset() const;
    virtual bool CanFocus() const;
    // The keyboard focus moves on from the element (Enter or Tab in a number edit): passed to the parent.
    virtual void FocusNext(UIElement* from);
    // A number edit joins the panel's focus cycle: passed to the parent.
    virtual void RegisterFocusable(UIElement* element);
    virtual void SetFocus();

    int GetId() const { return uiId; }
    UIElement* GetParent() const { return uiParent; }
    const std::vector<UIElement*>& GetChildren() const { return uiChildren; }

protected:
    // Deletes the owned children, last first (a section's rows before the section whose window holds theirs).
    void DeleteChildren();

    int uiId;
    UIElement* uiParent;
    std::vector<UIElement*> uiChildren;
    bool ownsChildren;
    std::string uiText;
};
