/*
 * Runs and draws the scene's effects through a vector of plain pointers. Entries leave it either
 * by ending in Simulate or by Clear, which both queue the object for deletion, or by RemoveAt,
 * which leaves the object to the caller.
 */
#include "engine/effects/EffectList.h"

#include "core/base/Program.h"
#include "core/base/ObjectTable.h"
#include "engine/effects/Effect.h"

EffectList::EffectList() = default;

EffectList::~EffectList()
{
    Clear();
}

void EffectList::Simulate()
{
    size_t i = 0;
    // The size is read anew on each turn. With A, B, C and B ending at index 1, C moves to index 1
    // and is simulated next.
    while (i < effects.size()) {
        Effect* effect = effects[i];
        if (effect->Simulate()) {
            ++i;
            continue;
        }
        ObjectTable::Get().DeleteObjectLater(effect);
        // The later effects move up: the same index is looked at again.
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void EffectList::Draw(DrawContext& context)
{
    for (Effect* effect : effects)
        effect->Draw(context);
}

void EffectList::Clear()
{
    // The pointers are left in the vector here, untouched.
    if (Program::IsTerminating())
        return;
    for (Effect* effect : effects)
        ObjectTable::Get().DeleteObjectLater(effect);
    effects.clear();
}

void EffectList::Add(Effect* effect)
{
    if (effect)
        effects.push_back(effect);
}

void EffectList::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        effects.erase(effects.begin() + index);
}

Effect* EffectList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? effects[static_cast<size_t>(index)] : nullptr;
}
