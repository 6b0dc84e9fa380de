/*
 * A control that records what is done to it: each handler adds a "name:event" line to one journal
 * shared by all instances, so the order of calls across several controls can be read from it.
 * Drawing, requests, updates, notifications and destruction then run a hook if one is set, after
 * their line is in, so whatever the hook triggers is journalled later. Mouse and key handlers go
 * through Took, which gives the same preset answer for them all.
 */
#include "support/TestControl.h"

#include "support/TestClass.h"

#include <string>

// Zero means not registered yet; once an id is set, further Register calls just answer it.
int TestControl::classId = 0;
std::vector<std::string> TestControl::journal;
int TestControl::liveCount = 0;

TestControl::TestControl(const ObjectHandle& ownHandle) : Control(ownHandle)
{
    ++liveCount;
}

TestControl::~TestControl()
{
    // Count and journal are updated before the hook, which thus sees this control as already gone.
    --liveCount;
    journal.push_back(name + ":Destroy");
    if (onDestroy)
        onDestroy();
}

int TestControl::Register()
{
    return RegisterTestClass<TestControl>("TestControl", classId);
}

bool TestControl::Took(const char* event)
{
    journal.push_back(name + ":" + event);
    return takesEvents;
}

void TestControl::Draw(DrawContext& context)
{
    journal.push_back(name + ":Draw");
    if (onDraw)
        onDraw(context);
}

void TestControl::HandleRequest(const ControlMessage& message)
{
    // Code 3 with value 7 on a control named "ok" gives "ok:Request 3 7".
    journal.push_back(name + ":Request " + std::to_string(message.code) + " " + std::to_string(message.value));
    if (onRequest)
        onRequest(message);
}

void TestControl::Update()
{
    journal.push_back(name + ":Update");
    if (onUpdate)
        onUpdate(*this);
}

void TestControl::ReleaseDeviceObjects()
{
    journal.push_back(name + ":Release");
}
void TestControl::RestoreDeviceObjects()
{
    journal.push_back(name + ":Restore");
}
bool TestControl::OnLButtonDown(const ScreenPoint&)
{
    return Took("LButtonDown");
}
bool TestControl::OnLButtonUp(const ScreenPoint&)
{
    return Took("LButtonUp");
}
bool TestControl::OnMButtonDown(const ScreenPoint&)
{
    return Took("MButtonDown");
}
bool TestControl::OnMButtonUp(const ScreenPoint&)
{
    return Took("MButtonUp");
}
bool TestControl::OnRButtonDown(const ScreenPoint&)
{
    return Took("RButtonDown");
}
bool TestControl::OnRButtonUp(const ScreenPoint&)
{
    return Took("RButtonUp");
}
bool TestControl::OnMouseWheel(int lines)
{
    // The journal line leaves out the number; wheel lines and key codes share this list in order
    // of arrival.
    values.push_back(lines);
    return Took("MouseWheel");
}
bool TestControl::OnMouseMove(const ScreenPoint&)
{
    return Took("MouseMove");
}
bool TestControl::OnKeyDown(int virtualKey)
{
    values.push_back(virtualKey);
    return Took("KeyDown");
}
bool TestControl::OnKeyUp(int virtualKey)
{
    values.push_back(virtualKey);
    return Took("KeyUp");
}

void TestControl::OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c)
{
    journal.push_back(name + ":Notify");
    if (onNotify)
        onNotify(sender, a, b, c);
}

bool TestControl::IsKindOf(int id) const
{
    // Extra ids let the control pass for classes it does not derive from.
    for (int kind : extraKinds) {
        if (id == kind)
            return true;
    }
    return id == classId || Control::IsKindOf(id);
}
