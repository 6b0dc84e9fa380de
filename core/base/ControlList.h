#pragma once

#include <vector>

#include "core/math/ScreenPoint.h"

class Control;
class DrawContext;

// An ordered list of controls through which the application drives its
// top-level controls each frame and offers them input; the object table is one
// too. Entries may be null: every operation skips them. Every walk re-reads
// the list's length, so a member may add entries while it is being called.
// The list does not own its controls.
class ControlList
{
public:
    ControlList() = default;
    ControlList(const ControlList&) = delete;
    ControlList& operator=(const ControlList&) = delete;

    // Appends the control (null allowed) and returns its position.
    int Add(Control* control);
    // Position of the first entry equal to control, or -1.
    int IndexOf(const Control* control) const;
    void Clear();

    int GetCount() const { return static_cast<int>(controls.size()); }
    // The entry at position; null for an empty slot or a position out of range.
    Control* GetAt(int position) const;
    void SetAt(int position, Control* control);

    // Update of every member, first to last.
    void Update();
    // Draw of every member, last to first (the application's list holds the
    // view and then the scene, so the scene queues its drawing before the view
    // renders the frame).
    void Draw(DrawContext& context);
    // The matching operation of every member, first to last.
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();

    // Offer the event to the members first to last; the first member that
    // takes it ends the walk. True when one took it.
    bool OnLButtonDown(const ScreenPoint& point);
    bool OnLButtonUp(const ScreenPoint& point);
    bool OnMButtonDown(const ScreenPoint& point);
    bool OnMButtonUp(const ScreenPoint& point);
    bool OnRButtonDown(const ScreenPoint& point);
    bool OnRButtonUp(const ScreenPoint& point);
    bool OnMouseWheel(int lines);
    bool OnMouseMove(const ScreenPoint& point);
    bool OnKeyDown(int virtualKey);
    bool OnKeyUp(int virtualKey);

private:
    template <class Event>
    bool Offer(Event&& event);

    std::vector<Control*> controls;
};
