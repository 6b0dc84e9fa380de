#include "engine/EngineClasses.h"

#include "core/base/ClassTable.h"
#include "engine/effects/Effect.h"
#include "engine/effects/LightEffect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/water/WaterRippleEmitter.h"

void InstallEngineClasses()
{
    // The base of lamps, sprays, ripples and sounds is abstract: its row creates nothing.
    ClassTable::Install("Effect", nullptr);
    ClassTable::Install("LightEffect", CreateInstance<LightEffect>);
    ClassTable::Install("ParticleEmitter", CreateInstance<ParticleEmitter>);
    ClassTable::Install("SoundEffect", CreateInstance<SoundEffect>);
    ClassTable::Install("WaterRippleEmitter", CreateInstance<WaterRippleEmitter>);
}
