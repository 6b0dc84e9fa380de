#include "engine/window/InputTarget.h"

namespace {

InputTarget defaultTarget;
InputTarget* installedTarget = nullptr;

} // namespace

InputTarget::~InputTarget() = default;

InputTarget& InputTarget::Get()
{
    return installedTarget ? *installedTarget : defaultTarget;
}

InputTarget* InputTarget::Install(InputTarget* target)
{
    InputTarget* previous = installedTarget;
    installedTarget = target == &defaultTarget ? nullptr : target;
    return previous;
}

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
