#include "engine/EngineClasses.h"

#include "core/base/ClassTable.h"
#include "engine/effects/Effect.h"
#include "engine/effects/SoundEffect.h"

void InstallEngineClasses()
{
    // The base of lamps, sprays, ripples and sounds is abstract: its row creates nothing.
    ClassTable::Install("Effect", nullptr);
    ClassTable::Install("SoundEffect", CreateInstance<SoundEffect>);
}
