/*
 * Keeps the selection exclusive within a group by working out the group anew from the parent's
 * child list on each use. Select stores the checked state and then clears the other members found
 * by Group; DDX_RadioButton uses the same list to turn a selection into a position and back. Group
 * starts are marked by a dynamic property, which a widget of another kind can carry too.
 */
#include "app/controls/RadioButton.h"

#include <algorithm>

#include "app/controls/ControlEvent.h"

namespace {

// The radio button's well and its marks: selected, not selected, mixed, disabled.
constexpr uint32_t kWell = 2112;
constexpr uint32_t kMarks[4] = {2114, 2115, 2116, 2113};
constexpr const char* kGroupProperty = "brellowGroupStart";

// The parent's child windows in their order.
std::vector<QWidget*> Siblings(const QWidget* window)
{
    std::vector<QWidget*> out;
    const QWidget* parent = window->parentWidget();
    if (!parent)
        return out;
    // Child order decides the groups, and in Qt raise() and lower() change that order.
    for (QObject* child : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            out.push_back(widget);
    return out;
}

} // namespace

void SetGroupStart(QWidget* window, bool start)
{
    if (window)
        window->setProperty(kGroupProperty, start);
}

bool IsGroupStart(const QWidget* window)
{
    return window && window->property(kGroupProperty).toBool();
}

RadioButton::RadioButton(QWidget* parent) : MarkButton(kWell, kMarks, parent) {}

bool RadioButton::Create(QWidget* parent, const QRect& rect, int id, const QString& text, bool groupStart)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    setText(text);
    SetGroupStart(this, groupStart);
    show();
    return true;
}

int RadioButton::GetCheck() const
{
    switch (GetState()) {
    case kChecked:
        return 1;
    case kMixed:
        return 2;
    default:
        return 0;
    }
}

void RadioButton::SetCheck(int check)
{
    if (check == 1)
        Select();
    else
        StoreState(check == 2 ? kMixed : kUnchecked);
}

void RadioButton::OnClick()
{
    Select();
}

void RadioButton::Select()
{
    if (!StoreState(kChecked))
        return;
    // SetCheck(0) only stores a state and does not come back to Select, so there is no recursion.
    for (RadioButton* member : Group())
        if (member != this)
            member->SetCheck(0);
}

std::vector<RadioButton*> RadioButton::Group() const
{
    std::vector<RadioButton*> members;
    const std::vector<QWidget*> siblings = Siblings(this);
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    // Without a parent the sibling list is empty, and the button is a group of its own.
    if (self == siblings.end())
        return {const_cast<RadioButton*>(this)};
    // Back to the window that starts the group (the first sibling when none does).
    auto first = self;
    // For A (start), B, a label, C (start), D, asked from B: the walk goes back to A, then
    // collects A and B, passes over the label and stops at C.
    while (first != siblings.begin() && !IsGroupStart(*first))
        --first;
    for (auto it = first; it != siblings.end(); ++it) {
        if (it != first && IsGroupStart(*it))
            break;
        if (auto* radio = dynamic_cast<RadioButton*>(*it))
            members.push_back(radio);
    }
    return members;
}

void DDX_RadioButton(const DataExchange& exchange, RadioButton& first, int& index)
{
    const std::vector<RadioButton*> group = first.Group();
    if (exchange.saveAndValidate) {
        index = 0;
        // A mixed member (2) does not count as selected: checks 0, 2, 1 give index 2.
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i]->GetCheck() == 1) {
                index = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    if (index >= 0 && static_cast<size_t>(index) < group.size())
        group[static_cast<size_t>(index)]->SetCheck(1);
}
