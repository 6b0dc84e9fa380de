/*
 * A MarkButton with the check box's pictures, whose state is changed by clicks, SetState and the
 * dialog's data exchange, each through StoreState.
 */
#include "app/controls/Checkbox.h"

#include "app/controls/ControlEvent.h"

namespace {

// The check box's well and its marks: checked, unchecked, mixed, disabled.
constexpr uint32_t kWell = 2085;
constexpr uint32_t kMarks[4] = {2087, 2088, 2097, 2086};

} // namespace

Checkbox::Checkbox(QWidget* parent) : MarkButton(kWell, kMarks, parent) {}

bool Checkbox::Create(QWidget* parent, const QRect& rect, int id, const QString& text)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    setText(text);
    show();
    return true;
}

void Checkbox::SetState(int value)
{
    StoreState(value);
}

void Checkbox::OnClick()
{
    StoreState(GetState() == kChecked ? kUnchecked : kChecked);
}

void DDX_Checkbox(const DataExchange& exchange, Checkbox& box, bool& value)
{
    // Three states go into a bool: a mixed box saves as false, the same as an unchecked one, and
    // loading sets only checked or unchecked.
    if (exchange.saveAndValidate)
        value = box.GetState() == MarkButton::kChecked;
    else
        box.SetState(value ? MarkButton::kChecked : MarkButton::kUnchecked);
}
