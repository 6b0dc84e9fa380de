/*
 * Owns one OpenAL buffer and deletes it with the object. Release and Reload work through id, where
 * 0 means that no OpenAL buffer is held.
 */
#include "platform/sound/SoundSamples.h"

#include <AL/al.h>

#include <utility>

#include "platform/sound/SoundContext.h"

SoundSamples::SoundSamples(std::shared_ptr<SoundContext> owner, uint32_t buffer, const SoundFormat& sampleFormat,
                           uint32_t bytes, int32_t alFormat)
    : context(std::move(owner)), id(buffer), format(sampleFormat), size(bytes), libraryFormat(alFormat)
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
    // The id is cleared even when nothing could be deleted, so a second Release, such as the
    // destructor's, does nothing.
    id = 0;
}

void SoundSamples::Reload()
{
    if (id != 0 || kept.empty() || !context || !context->MakeCurrent())
        return;
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR)
        return;
    alBufferData(name, libraryFormat, kept.data(), static_cast<ALsizei>(kept.size()),
                 static_cast<ALsizei>(format.samplesPerSec));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &name);
        return;
    }
    // The id is set only after loading succeeded; a failure leaves 0, and Reload can be tried
    // again.
    id = name;
}
