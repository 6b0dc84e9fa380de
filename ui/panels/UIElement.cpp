/*
 * Supplies the default behaviour of the element tree. Reports, focus moves and the search for the
 * panel's window climb from parent to parent, and end without effect, or with null, where there is
 * no parent. The constructor stores the parent but does not enter the element among its children;
 * that takes a separate AddChild call.
 */
#include "ui/panels/UIElement.h"

#include <algorithm>

#include <QWidget>

UIElement::UIElement(int elementId, UIElement* parentElement, bool owns)
    : uiId(elementId), uiParent(parentElement), ownsChildren(owns)
{
}

UIElement::~UIElement()
{
    DeleteChildren();
}

void UIElement::DeleteChildren()
{
    // The member list is emptied before the first delete, so code that runs during a child's
    // destruction finds no dangling entries in it.
    std::vector<UIElement*> list;
    list.swap(uiChildren);
    if (ownsChildren)
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            delete *it;
}

void UIElement::OnButton(int) {}

std::string UIElement::GetValue()
{
    return uiText;
}

void UIElement::SetValue(const std::string& value, bool final, bool notify)
{
    uiText = value;
    if (QWidget* window = GetWnd())
        window->update();
    if (uiParent && !value.empty() && notify)
        uiParent->OnControl(uiId, value, final);
}

void UIElement::OnControl(int childId, const std::string& value, bool final)
{
    if (uiParent)
        uiParent->OnControl(childId, value, final);
}

QWidget* UIElement::GetPanel()
{
    return uiParent ? uiParent->GetPanel() : nullptr;
}

void UIElement::AddChild(UIElement* element)
{
    uiChildren.push_back(element);
}

bool UIElement::IsSection() const
{
    return false;
}

void UIElement::Layout() {}

int UIElement::GetRowOffset() const
{
    return 0;
}

bool UIElement::CanFocus() const
{
    return false;
}

void UIElement::FocusNext(UIElement* from)
{
    if (uiParent)
        uiParent->FocusNext(from);
}

void UIElement::RegisterFocusable(UIElement* element)
{
    if (uiParent)
        uiParent->RegisterFocusable(element);
}

void UIElement::SetFocus() {}
