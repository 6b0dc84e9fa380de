#pragma once

#include <string_view>
#include <vector>

#include "core/math/Vec3.h"
#include "engine/effects/EffectDefinition.h"

class Effect;

// Every effect definition of the data folder, loaded once by the scene: objects ask it for an
// effect by definition name, at a position and in a direction (world space).
class EffectLibrary
{
public:
    // Where the definitions are: ".txt" files, loose and in packages.
    static constexpr const char* kFolder = "data\\effect\\";

    // Empties the library and reads every definition file of the folder as the data file system
    // lists them (loose files first, then each package; a file present in both is read twice).
    // Files that cannot be opened or are not definitions are left out silently. Returns true.
    bool Load();
    void Clear();
    // Appends a definition (Load, and tests).
    void Add(EffectDefinition definition);

    // A new effect from the first definition of that name (case ignored) whose "Type" names a
    // kind of effect ("Particle", "Light", "Sound", case ignored; a definition of another type is
    // passed over). The effect is in the application's object table, in no list and without an
    // owner. Null when no definition fits or its kind of effect cannot be made.
    Effect* CreateEffects(std::string_view name, const Vec3& position, const Vec3& direction);

    const std::vector<EffectDefinition>& GetDefinitions() const { return definitions; }

private:
    std::vector<EffectDefinition> definitions;
};
