#include "platform/sound/SoundSamples.h"

#include <AL/al.h>

#include <utility>

#include "platform/sound/SoundContext.h"

SoundSamples::SoundSamples(std::shared_ptr<SoundContext> owner, uint32_t buffer, const SoundFormat& sampleFormat,
                           uint32_t bytes)
    : context(std::move(owner)), id(buffer), format(sampleFormat), size(bytes)
{
}

SoundSamples::~SoundSamples()
{
    Release();
}

void SoundSamples::Release()
{
    if (id != 0 && context && context->MakeCurrent()) {
        const ALuint name = id;
        alDeleteBuffers(1, &name);
    }
    id = 0;
}
