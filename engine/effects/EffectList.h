#pragma once

#include <vector>

class DrawContext;
class Effect;

// The live effects of the scene, in the order they were added. The list does not own its
// effects: they live in the application's object table, and the list hands the ones it lets go of
// to the application's deferred deletion. The scene appends and removes single effects.
class EffectList
{
public:
    EffectList();
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;
    // Clear.
    ~EffectList();

    // Once a frame: every effect simulates in order; those that end are queued for deletion and
    // leave the list at once, and the ones after them are still simulated in the same pass.
    void Simulate();
    // Draws every effect, first to last.
    void Draw(DrawContext& context);
    // Queues every effect for deletion and empties the list; while the application is ending it
    // does nothing at all (the application deletes every object itself then).
    void Clear();

    // Appends (null: nothing).
    void Add(Effect* effect);
    // Removes the effect at index, keeping the order of the rest; nothing for an index outside
    // the list. The effect is not deleted.
    void RemoveAt(int index);
    int GetCount() const { return static_cast<int>(effects.size()); }
    // Null outside the list.
    Effect* GetAt(int index) const;

private:
    std::vector<Effect*> effects;
};
