/*
 * Passes one call on to a row of controls through raw pointers that are not deleted here. Updates
 * and device calls run from the front and drawing from the back, while the input methods share
 * Offer, which stops at the first control that answers true. The walks go by index and not by
 * iterator, because a control that adds entries while it is called may make the vector reallocate.
 */
#include "core/base/ControlList.h"

#include <cstddef>

#include "core/base/Control.h"
#include "core/base/TickPath.h"

int ControlList::Add(Control* control)
{
    controls.push_back(control);
    return static_cast<int>(controls.size()) - 1;
}

int ControlList::IndexOf(const Control* control) const
{
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == control)
            return static_cast<int>(i);
    }
    return -1;
}

void ControlList::Clear()
{
    controls.clear();
}

BRELLOW_TICK_PATH Control* ControlList::GetAt(int position) const
{
    // ObjectTable::FindObject leans on this test: it passes a handle's index on unchecked.
    if (position < 0 || static_cast<size_t>(position) >= controls.size())
        return nullptr;
    return controls[static_cast<size_t>(position)];
}

void ControlList::SetAt(int position, Control* control)
{
    // Replaces an existing entry and never grows the list; at() throws for a position outside it,
    // a negative one included.
    controls.at(static_cast<size_t>(position)) = control;
}

BRELLOW_TICK_PATH void ControlList::Update()
{
    for (size_t i = 0; i < controls.size(); ++i) {
        if (Control* control = controls[i])
            control->Update();
    }
}

void ControlList::Draw(DrawContext& context)
{
    // The test comes before the subtraction, so three entries give i = 2, 1, 0 and an empty list
    // ends at once. Entries added meanwhile lie behind the walk and wait for the next Draw.
    for (size_t i = controls.size(); i-- > 0;) {
        // A Draw that shortened the list leaves i past the new end.
        if (i >= controls.size())
            continue;
        if (Control* control = controls[i])
            control->Draw(context);
    }
}

void ControlList::ReleaseDeviceObjects()
{
    for (size_t i = 0; i < controls.size(); ++i) {
        if (Control* control = controls[i])
            control->ReleaseDeviceObjects();
    }
}

void ControlList::RestoreDeviceObjects()
{
    for (size_t i = 0; i < controls.size(); ++i) {
        if (Control* control = controls[i])
            control->RestoreDeviceObjects();
    }
}

// The callers' lambdas may capture by reference, since they run only before this returns.
template <class Event>
bool ControlList::Offer(Event&& event)
{
    for (size_t i = 0; i < controls.size(); ++i) {
        if (Control* control = controls[i]) {
            if (event(*control))
                return true;
        }
    }
    return false;
}

bool ControlList::OnLButtonDown(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnLButtonDown(point); });
}

bool ControlList::OnLButtonUp(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnLButtonUp(point); });
}

bool ControlList::OnMButtonDown(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnMButtonDown(point); });
}

bool ControlList::OnMButtonUp(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnMButtonUp(point); });
}

bool ControlList::OnRButtonDown(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnRButtonDown(point); });
}

bool ControlList::OnRButtonUp(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnRButtonUp(point); });
}

bool ControlList::OnMouseWheel(int lines)
{
    return Offer([&](Control& c) { return c.OnMouseWheel(lines); });
}

bool ControlList::OnMouseMove(const ScreenPoint& point)
{
    return Offer([&](Control& c) { return c.OnMouseMove(point); });
}

bool ControlList::OnKeyDown(int virtualKey)
{
    return Offer([&](Control& c) { return c.OnKeyDown(virtualKey); });
}

bool ControlList::OnKeyUp(int virtualKey)
{
    return Offer([&](Control& c) { return c.OnKeyUp(virtualKey); });
}
