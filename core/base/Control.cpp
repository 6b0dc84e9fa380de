#include "core/base/Control.h"

#include "core/base/ClassTable.h"

Control::Control(const ObjectHandle& ownHandle) : handle(ownHandle) {}

Control::~Control() = default;

void Control::Draw(DrawContext&) {}
void Control::Update() {}
void Control::SetupDraw(DrawContext&, Material&) {}
void Control::ReleaseDeviceObjects() {}
void Control::RestoreDeviceObjects() {}

bool Control::OnLButtonDown(const ScreenPoint&)
{
    return false;
}
bool Control::OnLButtonUp(const ScreenPoint&)
{
    return false;
}
bool Control::OnMButtonDown(const ScreenPoint&)
{
    return false;
}
bool Control::OnMButtonUp(const ScreenPoint&)
{
    return false;
}
bool Control::OnRButtonDown(const ScreenPoint&)
{
    return false;
}
bool Control::OnRButtonUp(const ScreenPoint&)
{
    return false;
}
bool Control::OnMouseWheel(int)
{
    return false;
}
bool Control::OnMouseMove(const ScreenPoint&)
{
    return false;
}
bool Control::OnKeyDown(int)
{
    return false;
}
bool Control::OnKeyUp(int)
{
    return false;
}

void Control::HandleRequest(const ControlMessage&) {}
void Control::OnNotify(Control*, uintptr_t, uintptr_t, uintptr_t) {}

// The root of the class identities: the one class that writes its own, since it has no base to ask.
int Control::GetClassId() const
{
    return ClassIds::Control;
}

const char* Control::GetClassName() const
{
    return ClassTable::GetName(ClassIds::Control);
}

bool Control::IsKindOf(int classId) const
{
    return classId == ClassIds::Control;
}

bool Control::IsSceneObject() const
{
    return false;
}
bool Control::IsTerrain() const
{
    return false;
}

void Control::Load(PropertyStream&) {}
void Control::Save(PropertyStream&) {}

void Control::AddDependent(const Control* other)
{
    ObjectHandle otherHandle(other);
    if (!dependents.Contains(otherHandle))
        dependents.Add(otherHandle);
}

void Control::NotifyDependents(uintptr_t a, uintptr_t b, uintptr_t c)
{
    // The length is read at every step: a dependent may add dependents while
    // it is notified, and those are reached in the same walk.
    int i = 0;
    while (i < dependents.GetCount()) {
        Control* dependent = dependents[i].Resolve();
        if (!dependent) {
            dependents.RemoveAt(i);
            continue;
        }
        dependent->OnNotify(this, a, b, c);
        ++i;
    }
}
