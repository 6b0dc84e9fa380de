/*
 * Default answers for an input target nobody has replaced, and the one instantiation of its seam,
 * which the header declares extern. The walkthrough window ignores the answers to events; only
 * IsActive steers it, so here mouse moves stop there.
 */
#include "engine/window/InputTarget.h"

template class Seam<InputTarget>;

bool InputTarget::IsActive() const
{
    return false;
}

bool InputTarget::OnLButtonDown(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnLButtonUp(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnMButtonDown(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnMButtonUp(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnRButtonDown(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnRButtonUp(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnMouseMove(const ScreenPoint&)
{
    return false;
}

bool InputTarget::OnMouseWheel(int)
{
    return false;
}

bool InputTarget::OnKeyDown(int)
{
    return false;
}

bool InputTarget::OnKeyUp(int)
{
    return false;
}
