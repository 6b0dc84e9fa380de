#include "engine/effects/Effect.h"

#include "core/base/ClassTable.h"

Effect::Effect(const ObjectHandle& ownHandle) : Control(ownHandle) {}

Effect::~Effect() = default;

bool Effect::IsKindOf(int classId) const
{
    return classId == ClassIds::Effect || Control::IsKindOf(classId);
}

int Effect::GetClassId() const
{
    return ClassIds::Effect;
}

const char* Effect::GetClassName() const
{
    return "Effect";
}

void Effect::SetActive(bool isActive)
{
    active = isActive;
}
