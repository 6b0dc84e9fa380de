#pragma once

#include "core/math/ScreenPoint.h"
#include "platform/seam/Seam.h"

// Where the program's windows send their mouse and key input: the
// application, which offers each event to its controls (the view, then the
// scene) until one takes it. The application installs itself as the target
// when it is made; until then (and in tests that install nothing) the
// default target takes nothing and counts the program as inactive.
//
// Points are in the back buffer's pixels (the walkthrough window maps its own
// points there first); keys are virtual-key numbers. Each answer says whether
// a control took the event.
class InputTarget : public Seam<InputTarget>
{
public:
    // The program is the active application (the main frame keeps the flag);
    // mouse moves reach nobody while it is not.
    virtual bool IsActive() const;

    virtual bool OnLButtonDown(const ScreenPoint& point);
    virtual bool OnLButtonUp(const ScreenPoint& point);
    virtual bool OnMButtonDown(const ScreenPoint& point);
    virtual bool OnMButtonUp(const ScreenPoint& point);
    virtual bool OnRButtonDown(const ScreenPoint& point);
    virtual bool OnRButtonUp(const ScreenPoint& point);
    virtual bool OnMouseMove(const ScreenPoint& point);
    virtual bool OnMouseWheel(int lines);
    virtual bool OnKeyDown(int virtualKey);
    virtual bool OnKeyUp(int virtualKey);
};

extern template class Seam<InputTarget>;
