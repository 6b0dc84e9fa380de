/*
 * Keeps the flag that SetActive stores; subclasses read it in their own Simulate.
 */
#include "engine/effects/Effect.h"

Effect::Effect(const ObjectHandle& ownHandle) : Control(ownHandle) {}

Effect::~Effect() = default;

void Effect::SetActive(bool isActive)
{
    active = isActive;
}
