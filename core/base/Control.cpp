#include "core/base/Control.h"

#include <unordered_set>

#include "core/base/ClassTable.h"
#include "core/base/TickPath.h"

namespace {

// Below this many dependents a search of the list is as quick as a set.
constexpr int kKeyedDependents = 32;

uint64_t KeyOf(const ObjectHandle& handle)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(handle.Index)) << 32) | handle.Magic;
}

} // namespace

struct Control::DependentKeys
{
    std::unordered_set<uint64_t> keys;
};

Control::Control(const ObjectHandle& ownHandle) : handle(ownHandle) {}

Control::~Control() = default;

void Control::Draw(DrawContext&) {}
BRELLOW_TICK_PATH void Control::Update() {}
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
    const ObjectHandle otherHandle(other);
    if (dependents.GetCount() < kKeyedDependents) {
        if (!dependents.Contains(otherHandle))
            dependents.Add(otherHandle);
        return;
    }
    // The set follows the list; it is made again whenever the two disagree (each handle is in the list once).
    if (!dependentKeys || dependentKeys->keys.size() != static_cast<size_t>(dependents.GetCount())) {
        dependentKeys = std::make_unique<DependentKeys>();
        dependentKeys->keys.reserve(static_cast<size_t>(dependents.GetCount()) * 2);
        for (const ObjectHandle& known : dependents)
            dependentKeys->keys.insert(KeyOf(known));
    }
    if (dependentKeys->keys.insert(KeyOf(otherHandle)).second)
        dependents.Add(otherHandle);
}

void Control::NotifyDependents(uintptr_t a, uintptr_t b, uintptr_t c)
{
    // The length is read at every step: a dependent may add dependents while
    // it is notified, and those are reached in the same walk. Dependents that
    // no longer resolve stay in place until the outermost walk ends, so that
    // a walk started by a dependent moves no entry under the walk around it.
    ++notifyDepth;
    for (int i = 0; i < dependents.GetCount(); ++i) {
        Control* dependent = dependents[i].Resolve();
        if (!dependent) {
            droppedDependents = true;
            continue;
        }
        dependent->OnNotify(this, a, b, c);
    }
    if (--notifyDepth > 0 || !droppedDependents)
        return;
    droppedDependents = false;
    HandleList kept;
    for (const ObjectHandle& known : dependents) {
        if (known.Resolve())
            kept.Add(known);
        else if (dependentKeys)
            dependentKeys->keys.erase(KeyOf(known));
    }
    dependents = std::move(kept);
}
